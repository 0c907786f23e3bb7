/*
 * Implements the conformance checks that every driver family's test runs against a simulated
 * slave. The poll check seeds each variable's registers, runs one first cycle, and compares the
 * stored values with seed × scale + offset. The parameter-tree check walks the visible groups and
 * items, fills the slave with in-range values, reads each group and writes every item back with
 * the text it shows. Both checks collect problems as text lines instead of failing early.
 */
#include "tests/devices/Conformance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "kalvero/model/ZmiennaNum.h"
#include "platform/ansi/Cp1250.h"
#include "tests/devices/DriverRig.h"

namespace devtest {

using namespace kalvero;

namespace {

// Keeps bits 8 to 23 of a row's type word, e.g. 0x12345678 gives 0x00345600; a row is meant for a
// model when these bits share a bit with the device's model mask.
uint32_t ModelBits(uint32_t word) { return word & 0x00FFFF00u; }

// Puts a value into the slave's register as `area` (null: a 16-bit register) holds it.
void Put(SimSlave& slave, const TRegisterArea* area, int reg, double value)
{
    // A float or 32-bit area counts only when it spans one register number, so its value goes into
    // `wide`; every other case truncates to a 16-bit holding register.
    if (area && area->letter == 'f' && area->registers == 1)
        slave.wide[reg] = FloatBits(float(value));
    else if (area && area->letter == 'l' && area->registers == 1)
        slave.wide[reg] = uint32_t(int32_t(value));
    else
        slave.holding[reg] = uint16_t(int32_t(value));
}

// Returns the first format rule of the family for `type`, or null when the family has none.
const TTypeFormat* RuleOf(const TDriverFamily& f, int type)
{
    for (const TTypeFormat& t : f.formats)
        if (t.type == type)
            return &t;
    return nullptr;
}

// An explicit format rule decides on its own; without one, a type is a list only inside the
// family's list range and only when the family has a list base or list texts.
bool IsList(const TDriverFamily& f, int type)
{
    const TTypeFormat* r = RuleOf(f, type);
    if (r)
        return r->format == TValueFormat::PickList;
    return type >= f.listFirst && type <= f.listLast && (f.listBase || !f.listTexts.empty());
}

// Maps a table row to the register the device uses; with the offset layouts the item count is read
// as a signed 16-bit shift (0xFFFE shifts by -2). FirstItemOffset moves the group so its first
// item lands on `firstRegister`, and it needs a non-empty `items`.
int DeviceRegisterOf(const TDriverFamily& f, const TParamGroup& g, const TRegisterRow& row)
{
    switch (f.groupField) {
    case TGroupField::ItemOffset:
    case TGroupField::DeviceOffset: return row.reg + int(int16_t(g.itemCount));
    case TGroupField::FirstItemOffset: return row.reg + int(g.firstRegister) - g.items[0].reg;
    default: return row.reg;
    }
}

// A row is read-only when any source says so: its own flag, its group's model word, its format
// rule, or its device register inside any read-only span of the family.
bool ReadOnly(const TDriverFamily& f, const TParamGroup& g, const TRegisterRow& row)
{
    const TTypeFormat* rule = RuleOf(f, int(row.type & 0xFF));
    bool readOnly = (row.type & rfReadOnly) || (g.modelWord & gfReadOnly)
                    || (rule && rule->write == TWriteEncoding::ReadOnly);
    const int reg = DeviceRegisterOf(f, g, row);
    for (const TRegisterSpan& s : f.readOnlyRegisters)
        readOnly = readOnly || (reg >= s.first && reg <= s.last);
    return readOnly;
}

// Starts fully open, so each writable row at a register can only narrow it.
struct Range {
    double lo = -1e300;
    double hi = 1e300;
};

} // namespace

double SeedByArea(const TDriverFamily& family, SimSlave& slave, const TZmienna& v)
{
    // The seed is a whole number from 1 to 97 for a non-negative id, e.g. id 200 gives 200 % 97 +
    // 1 = 7; it is stored at the register numbered by the variable's id.
    const int seed = v.id % 97 + 1;
    Put(slave, AreaFor(family.areas, v.id, aPoll), v.id, seed);
    return seed;
}

double SeedByOwnArea(SimSlave& slave, const TZmienna& v)
{
    // The reference `dynamic_cast` throws `std::bad_cast` when the variable's parent is not a
    // `TDriver`.
    return SeedByArea(dynamic_cast<const TDriver&>(*v.Parent()).Family(), slave, v);
}

void PutRaw(SimSlave& slave, int reg, double raw)
{
    if (reg >= 7000)
        slave.wide[reg] = FloatBits(float(raw));
    else
        slave.holding[reg] = uint16_t(int64_t(raw));
}

std::vector<std::string> VisibleGroupNames(TDriver& dev)
{
    std::vector<std::string> names;
    for (const auto& [g, name] : VisibleGroups(dev))
        names.push_back(platform::cp1250ToUtf8(name));
    return names;
}

std::vector<std::string> CheckPollCycle(SimRig& rig, SimSlave& slave, TDriver& dev, const PollSeed& seed)
{
    std::map<int, double> expected;
    for (TZmienna* v = dev.FirstChild(); v; v = v->Next())
        expected[v->id] = seed(slave, *v);
    // Clearing the log before the cycle limits the request check to this cycle's reads.
    slave.log.clear();
    rig.FirstCycle(dev);

    std::vector<std::string> problems = CheckPollReads(slave.log, dev.blockLimit);
    for (TZmienna* v = dev.FirstChild(); v; v = v->Next()) {
        auto* num = dynamic_cast<TZmiennaNum*>(v);
        const std::string at = "variable " + std::to_string(v->id) + ": ";
        if (!num || !v->TestFlags(zfValid)) {
            problems.push_back(at + "no value");
            continue;
        }
        // The tolerance is relative for values of magnitude above 1 and absolute (1e-9) below.
        const double want = expected[v->id] * num->ScaleFactor() + num->offset;
        if (std::fabs(num->Value() - want) > 1e-9 * std::max(1.0, std::fabs(want)))
            problems.push_back(at + std::to_string(num->Value()) + " instead of " + std::to_string(want));
    }
    return problems;
}

std::vector<std::string> CheckParameterTree(SimSlave& slave, TDriver& dev, std::vector<int>& shown)
{
    const TDriverFamily& f = dev.Family();
    std::vector<std::string> problems;
    shown.clear();
    const int stride = f.stride;
    const uint16_t model = dev.ModelMask();

    // The dialog's walk: the shown groups, and the shown items of each.
    struct Node {
        int group;
        int item;
    };
    std::vector<Node> items;
    for (const auto& [g, name] : VisibleGroups(dev)) {
        shown.push_back(g);
        for (int n : VisibleItems(dev, g))
            items.push_back({g, n});
    }

    // Values inside the range of every writable row shown at a register (rows of one register
    // in several groups or models must all take it), and inside the pick list of list rows.
    std::map<int, Range> ranges;
    for (const Node& node : items) {
        const TParamGroup& g = f.groups[size_t(node.group)];
        const TRegisterRow& row = g.items[node.item - 1];
        const int reg = DeviceRegisterOf(f, g, row);
        // The entry is created before the read-only test, so a register of a read-only or
        // empty-range row still gets a value, taken from the open range.
        Range& r = ranges[reg];
        if (ReadOnly(f, g, row) || row.scaleOrMin > row.offsetOrMax)
            continue;
        r.lo = std::max(r.lo, double(row.scaleOrMin));
        r.hi = std::min(r.hi, double(row.offsetOrMax));
        const int type = int(row.type & 0xFF);
        if (IsList(f, type)) {
            const std::string_view list = dev.ListText(dev.ListOf(type));
            // Entries are separated by '\r', so "a\rb\rc" gives 3; an empty list gives 0 and makes
            // the range empty.
            const int entries = int(std::count(list.begin(), list.end(), '\r')) + (list.empty() ? 0 : 1);
            const double first = f.listFromMinimum ? row.scaleOrMin : 0.0;
            r.lo = std::max(r.lo, first);
            r.hi = std::min(r.hi, first + entries - 1);
        }
    }
    for (const auto& [reg, r] : ranges) {
        // Small whole numbers, so every format shows them exactly.
        double lo = std::max(r.lo, -999.0), hi = std::min(r.hi, 9999.0);
        // The clamp empties a range lying wholly outside it (20000 to 30000), so the unclamped
        // limits are used; if the rows themselves conflict, the value is 0.
        if (lo > hi) {
            lo = r.lo;
            hi = r.hi;
        }
        if (lo > hi)
            lo = hi = 0;
        // A range without a whole number in it (0.02 to 0.04) takes its lower limit.
        const double span = std::floor(hi) - std::ceil(lo) + 1;
        // Spreads values over the range by register number: lo 0, hi 9 and register 123 give span
        // 10 and value 3.
        const double value = span >= 1 ? std::ceil(lo) + std::fmod(double(reg), span) : lo;
        Put(slave, AreaFor(f.areas, reg, aGroup), reg, value);
    }

    // The rest of every shown group's registers, so a read starting on a hidden row is
    // answered as the device answers it.
    for (int gi : shown) {
        const TParamGroup& g = f.groups[size_t(gi)];
        // With ReadOffset or DeviceOffset the group's read starts shifted by its signed item
        // count.
        const bool shifted = f.groupField == TGroupField::ReadOffset || f.groupField == TGroupField::DeviceOffset;
        const int start = g.firstRegister + (shifted ? int(int16_t(g.itemCount)) : 0);
        for (int reg = start; reg < start + g.registerCount; ++reg)
            if (!ranges.count(reg))
                Put(slave, AreaFor(f.areas, reg, aGroup), reg, 0);
    }

    int readGroup = -1;
    for (const Node& node : items) {
        const int index = node.group * stride + node.item;
        const std::string at = "item " + std::to_string(index) + ": ";
        // Items are listed group by group, so each group is read once, before its first item.
        if (node.group != readGroup) {
            std::string unused;
            dev.ReadParam(node.group * stride, unused, nullptr);
            readGroup = node.group;
        }
        const TParamGroup& g = f.groups[size_t(node.group)];
        const TRegisterRow& row = g.items[node.item - 1];
        if (!(ModelBits(row.type) & model))
            problems.push_back(at + "shown for a model it is hidden in");
        std::string value, second;
        dev.ReadParam(index, value, &second);
        if (value == "????") {
            problems.push_back(at + "no value after its group was read");
            continue;
        }
        if (row.type & rfSecret) {
            // A secret is never shown, so it cannot be written back as shown.
            if (value != "****")
                problems.push_back(at + "a secret shown as \"" + value + "\"");
            continue;
        }
        // Snapshots of both register maps detect any change the write-back makes.
        const auto holding = slave.holding;
        const auto wide = slave.wide;
        const size_t before = slave.log.size();
        std::string message;
        const int status = dev.WriteParam(index, value.c_str(), message);
        const bool sent = slave.log.size() != before;
        // Read-only takes precedence over an empty range; only the remaining items must be
        // accepted.
        const int want = ReadOnly(f, g, row) ? wsReadOnly : row.scaleOrMin > row.offsetOrMax ? wsLimits : wsWritten;
        if (status != want)
            problems.push_back(at + "\"" + value + "\" written back gives " + std::to_string(status) + ", not "
                               + std::to_string(want) + " (" + message + ")");
        if (want != wsWritten && sent)
            problems.push_back(at + "a refused write sent a request");
        if (want == wsWritten && (slave.holding != holding || slave.wide != wide))
            problems.push_back(at + "\"" + value + "\" written back changed the registers");
    }
    return problems;
}

// Runs the same check without returning the shown groups.
std::vector<std::string> CheckParameterTree(SimSlave& slave, TDriver& dev)
{
    std::vector<int> shown;
    return CheckParameterTree(slave, dev, shown);
}

} // namespace devtest
