#include "kalvero/devices/DriverEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_set>

#include "kalvero/comm/Port.h"
#include "kalvero/comm/Ports.h"
#include "kalvero/comm/Zadanie.h"
#include "kalvero/model/Average.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"
#include "platform/cnum/CNumber.h"
#include "platform/datetime/DateTime.h"

namespace kalvero {

namespace {

// Longest pick list texts the parameter read and write look at.
constexpr size_t kListReadChars = 300;
constexpr size_t kListWriteChars = 200;

uint32_t ModelBits(uint32_t word) { return word & 0xFFFFFF00u; }

std::string_view Cut(std::string_view s, size_t n) { return s.substr(0, std::min(s.size(), n)); }

// The low 16 bits of the value truncated toward zero (values beyond the 64-bit range saturate).
uint16_t Low16(double v)
{
    if (!std::isfinite(v))
        return 0;
    const double t = std::clamp(std::trunc(v), -9.0e18, 9.0e18);
    return uint16_t(int64_t(t));
}

double Pow10(int n)
{
    double f = 1.0;
    for (int i = 0; i < n; ++i)
        f *= 10.0;
    return f;
}

} // namespace

// ---- Texts ----------------------------------------------------------------------------------

namespace {

std::mutex prepareMutex;
std::unordered_set<const void*> preparedRows;
std::deque<std::string> convertedTexts; // never shrinks: rows point into it

const char* ToAnsi(const char* utf8)
{
    if (!utf8)
        return nullptr;
    bool ascii = true;
    for (const char* p = utf8; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80)
            ascii = false;
    if (ascii)
        return utf8;
    convertedTexts.push_back(platform::utf8ToCp1250(utf8));
    return convertedTexts.back().c_str();
}

void PrepareRow(TRegisterRow& row)
{
    // Rows may be shared by several families: each row is converted once.
    if (!preparedRows.insert(&row).second)
        return;
    row.name = ToAnsi(row.name);
    row.description = ToAnsi(row.description);
    row.unitOrFormula = ToAnsi(row.unitOrFormula);
}

} // namespace

void PrepareFamily(const TDriverFamily& family)
{
    std::lock_guard<std::mutex> g(prepareMutex);
    for (TRegisterRow& row : family.rows)
        PrepareRow(row);
    for (TParamGroup& group : family.groups) {
        if (preparedRows.insert(&group).second)
            group.name = ToAnsi(group.name);
        int n = 0;
        switch (family.itemCount) {
        case TItemCount::LowByte: n = int(group.modelWord & 0xFF); break;
        case TItemCount::Field: n = group.itemCount; break;
        case TItemCount::FieldOrRegisters: n = group.itemCount ? group.itemCount : group.registerCount; break;
        case TItemCount::Registers: n = group.registerCount; break;
        }
        for (int i = 0; i < n && group.items; ++i)
            PrepareRow(group.items[i]);
    }
}

std::string FormatDeviceDateTime(double seconds)
{
    if (seconds == 0.0)
        return std::string();
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15)
        return "????";
    // Devices count local seconds one hour ahead of the zone the values are shown in.
    const double dt = platform::unixToEst5edt(int64_t(seconds) - 3600);
    if (!platform::isValidDateTime(dt))
        return "????";
    int y, mo, d, h, mi, s, ms;
    platform::DecodeDateTime(dt, y, mo, d, h, mi, s, ms);
    return platform::cformat("%02d/%02d/%02d %02d:%02d", y % 100, mo, d, h, mi);
}

std::string_view PickListEntry(std::string_view list, int first, int number)
{
    int k = first;
    size_t pos = 0;
    for (;;) {
        size_t cr = list.find('\r', pos);
        std::string_view entry = list.substr(pos, cr == std::string_view::npos ? std::string_view::npos : cr - pos);
        if (k == number)
            return entry;
        if (cr == std::string_view::npos)
            return std::string_view();
        pos = cr + 1;
        ++k;
    }
}

int PickListNumber(std::string_view list, int first, std::string_view text)
{
    int k = first;
    size_t pos = 0;
    for (;;) {
        size_t cr = list.find('\r', pos);
        std::string_view entry = list.substr(pos, cr == std::string_view::npos ? std::string_view::npos : cr - pos);
        if (entry == text)
            return k;
        if (cr == std::string_view::npos)
            return -1;
        pos = cr + 1;
        ++k;
    }
}

// ---- TDriver: construction ------------------------------------------------------------------

TDriver::TDriver(const TDriverFamily& family, const char* name, const char* description, int32_t kindCode)
    : TDevice(name, description, kindCode), family_(&family)
{
    PrepareFamily(family);
    firstRegister = family.firstRegister;
    blockRegisters = family.blockCount;
    address = 1;
    blockLimit = family.blockLimit;
    childKind = 1;
    decimalPoint_.store(family.decimalPoint, std::memory_order_relaxed);
    for (const TKindMask& m : family.models)
        if (m.kind == kindCode)
            modelMask_ = m.mask;
}

TDriver::TDriver(const TDriver& o)
    : TDevice(o), family_(o.family_), modelMask_(o.modelMask_), decimalPoint_(o.DecimalPoint())
{
}

TZmienna* TDriver::Clone() const { return new TDriver(*this); }

void TDriver::DataTypeNames(std::string& text)
{
    if (family_->dataTypeNames)
        text.assign(family_->dataTypeNames);
    else
        TSlownik::DataTypeNames(text);
}

void TDriver::CreateVariables()
{
    for (const TRegisterRow& row : family_->rows) {
        if (!(ModelBits(row.type) & modelMask_))
            continue;
        TRegisterRow copy = row;
        copy.type = row.type & 0xFF;
        AddChild(new TZmiennaNum(copy, int32_t(copy.type)));
    }
}

// ---- TDriver: poll ----------------------------------------------------------------------

int TDriver::Update(double now)
{
    const TDriverFamily& f = *family_;
    if (!PollStepDue(f.poll))
        return 0;

    TPort* port = DevicePort();
    auto lock = LockPort(port);

    TPollOutcome outcome = TPollOutcome::NothingToRead;
    if (pollCursor_ && blockRegisters != 0) {
        const int status = port ? port->ReadRegistersAsync(int(address), pollCursor_->id, blockRegisters) : psNotFit;
        if (status == psPending)
            return psPending;
        outcome = TPollOutcome::Failed;
        if (status == psRegisters) {
            StoreBlock(*port, now);
            outcome = TPollOutcome::Stored;
        }
    }
    const int result = FinishPollStep(outcome, f.poll);
    PlanBlock();
    return result;
}

void TDriver::StoreBlock(TPort& port, double now)
{
    const TDriverFamily& f = *family_;
    TZmienna* v = pollCursor_;
    int reg = pollCursor_->id;
    for (int k = 0; k < blockRegisters && v; ++k, ++reg) {
        double value;
        if (f.hooks.pollValue) {
            value = f.hooks.pollValue(*this, port, reg, v);
        } else if (v->kind == 1) {
            value = UnpackedValue<uint16_t>(port, 'i', 0);
        } else {
            value = UnpackedValue<int16_t>(port, 'i', 0);
        }
        if (f.hooks.registerSeen && !IsNoValue(value))
            f.hooks.registerSeen(*this, reg, value);
        // One variable per register; a second one of the same register waits for the next
        // block unless the family fills every variable of the register.
        while (v && v->id == reg) {
            const double stored = f.hooks.storedValue && !IsNoValue(value) ? f.hooks.storedValue(*this, *v, value) : value;
            StoreValue(*v, stored, now, true);
            v = v->Next();
            if (!f.storeEveryVariable)
                break;
        }
    }
    pollCursor_ = v;
}

void TDriver::PlanBlock()
{
    const TDriverFamily& f = *family_;
    blockRegisters = 0;
    if (!pollCursor_)
        return;
    const int base = pollCursor_->id;
    int bytes = 0;
    int counted = base - 1; // last register whose reply bytes are in `bytes`
    for (TZmienna* v = pollCursor_; v; v = v->Next()) {
        const int span = v->id - base;
        if (span < 0) {
            if (f.stopBelowCursor)
                break;
            continue;
        }
        if (span >= blockLimit)
            break;
        // A block whose reply would not fit the data area of the reply record ends here.
        for (int r = counted + 1; r <= v->id && bytes <= kMaxReplyData; ++r)
            bytes += f.hooks.registerBytes ? f.hooks.registerBytes(*this, r) : 2;
        counted = std::max(counted, v->id);
        if (bytes > kMaxReplyData)
            break;
        blockRegisters = span + 1;
    }
}

// ---- TDriver: parameter tree ----------------------------------------------------------------

int TDriver::ItemCount(const TParamGroup& g) const
{
    switch (family_->itemCount) {
    case TItemCount::LowByte: return int(g.modelWord & 0xFF);
    case TItemCount::Field: return g.itemCount;
    case TItemCount::FieldOrRegisters: return g.itemCount ? g.itemCount : g.registerCount;
    case TItemCount::Registers: return g.registerCount;
    }
    return 0;
}

TParamGroup* TDriver::GroupOf(int index, int& item) const
{
    const int stride = family_->stride;
    if (index < 0 || stride <= 0)
        return nullptr;
    const size_t g = size_t(index / stride);
    item = index % stride;
    if (g >= family_->groups.size())
        return nullptr;
    return &family_->groups[g];
}

TRegisterRow* TDriver::ItemRow(const TParamGroup& g, int item) const
{
    // Item numbers are checked against the group: a number past the group's items (or the
    // group node itself) would read a row of another group or one past the table.
    if (item < 1 || item > ItemCount(g) || !g.items)
        return nullptr;
    return &g.items[item - 1];
}

int TDriver::ParamName(int index, std::string& text)
{
    text.clear();
    if (index == 1000000)
        return family_->stride == 200 ? 200 : 0;
    int n = 0;
    TParamGroup* g = GroupOf(index, n);
    if (!g || n > ItemCount(*g))
        return 0;
    if (n == 0) {
        if (!(ModelBits(g->modelWord) & modelMask_))
            return 3;
        text.assign(ParamGroupName(*g));
        return 1;
    }
    const TRegisterRow* row = ItemRow(*g, n);
    if (!row)
        return 0;
    if (!(ModelBits(row->type) & modelMask_))
        return 4;
    text.assign(RegisterRowDescription(*row));
    return 2;
}

void TDriver::ReadParam(int index, std::string& text, std::string* list)
{
    text.clear();
    if (list)
        list->clear();
    const bool listRequest = index < 0;
    if (listRequest)
        index = index == INT_MIN ? INT_MAX : -index;
    int n = 0;
    TParamGroup* g = GroupOf(index, n);
    if (!g || CommState() != kCommOk)
        return;

    if (n == 0) {
        const TDriverFamily& f = *family_;
        TPort* port = DevicePort();
        auto lock = LockPort(port);
        const int status = port ? port->ReadRegisters(int(address), g->firstRegister, g->registerCount) : psNotFit;
        const int count = g->items ? ItemCount(*g) : 0;
        int k = 0;
        for (int i = 0; i < g->registerCount; ++i) {
            const int reg = g->firstRegister + i;
            double value = NoValue;
            if (status == psRegisters) {
                if (f.hooks.groupValue) {
                    value = f.hooks.groupValue(*this, *port, reg);
                } else {
                    int16_t raw = 0;
                    value = port->Unpack('i', raw, 1) == 0 ? double(raw) : NoValue;
                }
                if (f.hooks.registerSeen && !IsNoValue(value))
                    f.hooks.registerSeen(*this, reg, value);
            }
            while (k < count && g->items[k].reg < reg)
                ++k; // a row outside the group's registers keeps its cache
            while (k < count && g->items[k].reg == reg)
                g->items[k++].cache = value;
        }
        return;
    }

    const TRegisterRow* row = ItemRow(*g, n);
    if (!row)
        return;
    const TRegisterRow* next = n < ItemCount(*g) ? row + 1 : nullptr;
    // No value shows "????" alone: neither the unit nor the list.
    if (!FormatValue(*row, next, text, list, listRequest))
        return;
    if (!listRequest && list && row->unitOrFormula)
        list->assign(row->unitOrFormula);
}

bool TDriver::FormatValue(const TRegisterRow& row, const TRegisterRow* next, std::string& text, std::string* list,
                          bool listRequest) const
{
    const TDriverFamily& f = *family_;
    // The cache is formatted as the double it is: a single-precision copy would move a count
    // of seconds (date and time) by up to two minutes.
    const double value = row.cache;
    if (!(std::fabs(value) < 1e20)) {
        text.assign("????");
        return false;
    }
    const int type = int(row.type & 0xFF);
    TValueFormat format = f.defaultFormat;
    if (type >= f.listFirst && type <= f.listLast && f.listBase) {
        format = TValueFormat::PickList;
    } else {
        for (const TTypeFormat& tf : f.formats)
            if (tf.type == type)
                format = tf.format;
    }
    const double v = value;
    switch (format) {
    case TValueFormat::Whole: text = platform::cformat("%0.0f", v); break;
    case TValueFormat::Unsigned: text = platform::cformat("%0.0f", double(Low16(v))); break;
    case TValueFormat::Tenths: text = platform::cformat("%0.1f", v * 0.1); break;
    case TValueFormat::Hundredths: text = platform::cformat("%0.2f", v * 0.01); break;
    case TValueFormat::Tenths32: {
        const uint32_t hi = Low16(v);
        const uint32_t lo = next ? Low16(next->cache) : 0;
        text = platform::cformat("%0.1f", int32_t(hi << 16 | lo) * 0.1);
        break;
    }
    case TValueFormat::DecimalPoint: {
        const int dp = DecimalPoint();
        if (dp < 0 || dp > 2)
            text.assign("????");
        else
            text = platform::cformat(dp == 0 ? "%0.0f" : dp == 1 ? "%0.1f" : "%0.2f", v / Pow10(dp));
        break;
    }
    case TValueFormat::FourStep: {
        const double a = std::fabs(v);
        text = platform::cformat(a < 1 ? "%0.3f" : a < 10 ? "%0.2f" : a < 1000 ? "%0.1f" : "%0.0f", v);
        break;
    }
    case TValueFormat::TwoStep: text = platform::cformat(std::fabs(v) >= 10 ? "%0.5g" : "%0.4f", v); break;
    case TValueFormat::Fixed2: text = platform::cformat("%0.2f", v); break;
    case TValueFormat::Fixed4: text = platform::cformat("%0.4f", v); break;
    case TValueFormat::DateTime: text = FormatDeviceDateTime(v); break;
    case TValueFormat::PickList: {
        const std::string_view entries = Cut(LoadStr(f.listBase + type - 10), kListReadChars);
        if (listRequest && list)
            list->assign(entries);
        const int first = f.listFromMinimum ? int(row.scaleOrMin) : 0;
        if (v == std::floor(v))
            text.assign(PickListEntry(entries, first, int(v)));
        break;
    }
    }
    return true;
}

int TDriver::WriteParam(int index, const char* text, std::string& message)
{
    const TDriverFamily& f = *family_;
    if (index < 0) // value writes to the measured variables are not offered by register drivers
        return UnavailableWrite(Name(), message);
    if (CommState() != kCommOk)
        return NoLinkWrite(message);
    int n = 0;
    TParamGroup* g = GroupOf(index, n);
    if (!g)
        return wsFailed; // the message stays as it was
    TRegisterRow* row = ItemRow(*g, n);
    message.clear();
    if (!row)
        return FinishWrite(wsImpossible, message);

    const int type = int(row->type & 0xFF);
    double value = 0.0;
    bool number = true;
    if (type >= f.listFirst && type <= f.listLast && f.listBase) {
        const std::string_view entries = Cut(LoadStr(f.listBase + type - 10), kListWriteChars);
        const int first = f.listFromMinimum ? int(row->scaleOrMin) : 0;
        value = PickListNumber(entries, first, text ? std::string_view(text) : std::string_view());
    } else {
        number = ParseWriteNumber(text, value);
        TValueFormat format = f.defaultFormat;
        for (const TTypeFormat& tf : f.formats)
            if (tf.type == type)
                format = tf.format;
        if (format == TValueFormat::Tenths)
            value *= 10.0;
        else if (format == TValueFormat::Hundredths)
            value *= 100.0;
        else if (format == TValueFormat::DecimalPoint)
            value *= Pow10(std::clamp(DecimalPoint(), 0, 3));
    }

    // The raw value is rounded, not truncated ("2.3" in tenths is 23), and it must fit both the
    // parameter's range and the 16-bit register.
    int64_t raw = 0;
    int status = wsLimits;
    const double lo = type == 1 ? 0.0 : -32768.0;
    const double hi = type == 1 ? 65535.0 : 32767.0;
    if (number && RoundToRange(value, row->scaleOrMin, row->offsetOrMax, raw) && raw >= lo && raw <= hi)
        status = wsWritten;

    if (status == wsWritten) {
        const int r = SendValues({{'i', raw}}, [&](TPort& port) {
            return f.writeFunction == 16 ? port.WriteRegisters(int(address), row->reg, 1)
                                         : port.WriteRegister(int(address), row->reg);
        });
        if (r != f.writeFunction)
            status = wsImpossible;
    }
    if (status == wsWritten)
        row->cache = double(raw);
    return FinishWrite(status, message);
}

} // namespace kalvero
