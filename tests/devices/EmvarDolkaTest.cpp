// The EmvarM and DolkaM controllers: tables, one poll cycle and the whole parameter tree against
// the simulated slave, the controllers' edge cases, and a poll by the real polling thread from
// the libmodbus slave.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <stdexcept>
#include <typeinfo>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/comm/Ports.h"
#include "kalvero/comm/Zadanie.h"
#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/EmvarDolka.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"
#include "tests/devices/DriverRig.h"
#include "tests/devices/Conformance.h"
#include "tests/devices/SimSlave.h"
#include "tests/devices/TableCheck.h"
#include "tests/peers/Peers.h"
#include "tests/peers/SlavePattern.h"

namespace kalvero {
namespace {

using devtest::Bytes;
using devtest::Fault;
using Block = std::pair<int, int>;

using devtest::Ansi;

// Only kKindEmvar gives a TEmvar; every other kind, DolkaM's or any other, gives a TDolka.
std::unique_ptr<TDriver> Make(int32_t kind)
{
    if (kind == kKindEmvar)
        return std::make_unique<TEmvar>("EmvarM", "Regulator c.w.u.");
    return std::make_unique<TDolka>("DolkaM", "Regulator C.O.");
}

// The driver comes from Make with its variables created, so each test starts from the family's
// full variable list.
struct Rig : devtest::DriverRig<TDriver> {
    explicit Rig(int32_t kind)
        : DriverRig(Make(kind), true)
    {
        // The link is marked as working up front, so the parameter reads and writes of the tests
        // go out to the simulated slave.
        dev->SetCommState(kCommOk);
    }
    using DriverRig::Var;
    // Walks the children in order and returns the first whose name matches exactly; a name with no
    // match throws runtime_error carrying that name.
    TZmiennaNum& Var(const char* name)
    {
        for (TZmienna* v = dev->FirstChild(); v; v = v->Next())
            if (std::string(v->Name()) == name)
                return *dynamic_cast<TZmiennaNum*>(v);
        throw std::runtime_error(name);
    }
};

// One row of expectations per controller, walked by the conformance tests in table order.
struct Controller {
    const char* name;
    int32_t kind;
    // Returns the family tables that the driver of this kind is built from.
    const TDriverFamily& (*family)();
    // The number of poll variables the driver creates.
    size_t variables;
    int status1;                   // register of status 1; status 2 follows, then T1 to T4
    // Its size is also the number of groups, so it serves as the expected group count.
    std::vector<int> items;        // item count of every group
    std::vector<const char*> names; // UTF-8
};

const std::vector<Controller> kControllers = {
    {"EmvarM", kKindEmvar, EmvarFamily, 30, 4172,
     {5, 4, 20, 20, 20, 5, 12, 12, 12, 5, 12, 12, 12, 3, 6, 6, 6, 13, 15, 7, 34},
     {"Parametry PID", "Data i czas", "Dodatkowe dni robocze", "Dodatkowe dni świąteczne", "Dodatkowe dni specjalne",
      "Bloki funkcyjne", "Poprawki do programu roboczego", "Poprawki do programu świątecznego",
      "Poprawki do programu specjalnego", "Priorytet cwu i par. pompy cyrku.", "Program roboczy działania pompy cyrku.",
      "Program świąteczny działania pompy cyrku.", "Program specjalny działania pompy cyrku.",
      "Parametry pompy ładującej", "Program załączeń pompy ładującej - roboczy",
      "Program załączeń pompy ładującej - świąteczny", "Program załączeń pompy ładującej - specjalny",
      "Parametry funkcji dezynfekcji instalacji", "Konfiguracja", "Sterowanie elementami wykonawczymi",
      "Parametry Kalverou"}},
    {"DolkaM", kKindDolka, DolkaFamily, 35, 4141,
     {8, 11, 11, 11, 4, 20, 20, 20, 6, 11, 4, 9, 4, 6, 6, 3, 17, 8, 8, 34},
     {"Parametry PID", "Poprawki do programu roboczego", "Poprawki do programu świątecznego",
      "Poprawki do programu specjalnego", "Data i czas", "Dodatkowe dni robocze", "Dodatkowe dni świąteczne",
      "Dodatkowe dni specjalne", "Ograniczenie temperatury wody powrotu", "Krzywa grzewcza",
      "Różnice temperatur dla czujników", "Bloki funkcyjne", "Parametry priorytetu C.W.U.",
      "Automatyczne wyłączenie ogrzewania", "Konfiguracja", "Regulacja trójstawna i dwustawna dwustopniowa",
      "Ograniczenie mocy lub przepływu", "Korekta c.o. wg temperatury pomieszczenia", "Sterowanie regulatorem",
      "Parametry Kalverou"}},
};

// The table check gets one kind with its variable count and the group count; an empty list means
// it found no problem.
TEST(EmvarDolkaTables, MatchTheControllers)
{
    for (const Controller& c : kControllers) {
        SCOPED_TRACE(c.name);
        const devtest::TableExpect expect{{{c.kind, c.variables}}, c.items.size()};
        EXPECT_EQ(devtest::CheckFamilyTables(c.family(), expect), std::vector<std::string>{});
    }
}

// The device register of an item: the group's first register plus the row's distance from the
// group's first row.
int DeviceRegister(const TParamGroup& g, const TRegisterRow& row) { return g.firstRegister + row.reg - g.items[0].reg; }

// One controller at a time: seeded poll, then the visible tree, then a write-back of every item
// that must leave the slave unchanged.
TEST(EmvarDolkaConformance, PollTreeAndWriteBack)
{
    for (const Controller& c : kControllers) {
        SCOPED_TRACE(c.name);
        Rig a(c.kind);
        const TDriverFamily& f = c.family();

        // One poll cycle. No sensor is flagged out of range here.
        std::map<int, uint16_t> seeds;
        // Counts the variables while seeding, to check the count from the table.
        size_t n = 0;
        for (TZmienna* v = a.dev->FirstChild(); v; v = v->Next(), ++n) {
            const int r = v->id;
            // Status 1 and status 2 get fixed words and every other register gets 4000 minus its
            // number as a signed word, e.g. 4172 gives -172 (0xFF54). The map keeps each word for
            // the checks after the cycle.
            seeds[r] = r == c.status1 ? 0x8203 : r == c.status1 + 1 ? 0xE05B : uint16_t(int16_t(4000 - r));
            a.slave.holding[r] = seeds[r];
        }
        EXPECT_EQ(n, c.variables);
        // One full poll cycle stores every seeded register into its variable.
        a.rig.FirstCycle(*a.dev);
        for (TZmienna* v = a.dev->FirstChild(); v; v = v->Next()) {
            auto* num = dynamic_cast<TZmiennaNum*>(v);
            SCOPED_TRACE(v->Name());
            ASSERT_TRUE(v->TestFlags(zfValid));
            const uint16_t seed = seeds[v->id];
            // For type 8, scale holds the shift and offset the mask: a word of 0x0006 with shift 1
            // and mask 3 gives 3. Other types are the signed word times the scale factor.
            if (v->kind == 8)
                EXPECT_EQ(num->Value(), (seed >> int(num->scale)) & int(num->offset));
            else
                EXPECT_NEAR(num->Value(), int16_t(seed) * num->ScaleFactor(), 1e-9);
        }
        // The log must show only reads within the driver's block limit.
        EXPECT_EQ(devtest::CheckPollReads(a.slave.log, a.dev->blockLimit), std::vector<std::string>{});
        // The poll copies both status words into the driver's state.
        const auto status = a.dev->State<TControllerStatus>();
        EXPECT_EQ(status.status1, 0x8203);
        EXPECT_EQ(status.status2, 0xE05B);

        // The tree as the dialog shows it: every group and every item of the model.
        const auto groups = devtest::VisibleGroups(*a.dev);
        // Groups are compared by position, so the family's order must match the table's.
        ASSERT_EQ(groups.size(), c.items.size());
        for (size_t g = 0; g < groups.size(); ++g) {
            EXPECT_EQ(groups[g].first, int(g));
            // The expected names are UTF-8, so they pass through Ansi before the comparison.
            EXPECT_EQ(groups[g].second, Ansi(c.names[g]));
            EXPECT_EQ(devtest::VisibleItems(*a.dev, int(g)).size(), size_t(c.items[g])) << g;
        }

        // Every item written back as shown leaves the controller as it was. Bits and fields are
        // written with a mask byte; bits above 7 have no room for theirs and are refused.
        for (size_t gi = 0; gi < f.groups.size(); ++gi) {
            const TParamGroup& g = f.groups[gi];
            // In these families the low byte of the model word holds the group's item count.
            const int count = int(g.modelWord & 0xFF);
            // The slave is emptied for each group, so no value or mask mark from the group before
            // can carry over.
            a.slave.holding.clear();
            a.slave.masked.clear();
            for (int i = 0; i < count; ++i) {
                const TRegisterRow& row = g.items[i];
                const int type = int(row.type & 0xFF);
                const int reg = DeviceRegister(g, row);
                // Types 6 and 7 are bit and field items. Their register is marked masked and set
                // to 1, and the else-branch keeps later plain rows of the same register from
                // overwriting that word.
                if (type == 6 || type == 7) {
                    a.slave.masked.insert(reg);
                    a.slave.holding[reg] = 0x0001;
                } else if (!a.slave.masked.count(reg)) {
                    // Type 1 gets 0x0C1E, which reads as 12:30. Types from 10 up get their
                    // minimum, so the first list entry. The rest get 7 pulled into the row's
                    // range, e.g. a range of 20 to 80 gives 20.
                    const float raw = type == 1 ? 0x0C1E : type >= 10 ? row.scaleOrMin
                                                                      : std::clamp(7.0f, row.scaleOrMin, row.offsetOrMax);
                    a.slave.holding[reg] = uint16_t(int(raw));
                }
            }
            // Group gi is node gi*100; reading it fills the cache that the item reads below show.
            a.Read(int(gi) * 100);
            // Items are numbered from 1 under their group node.
            for (int item = 1; item <= count; ++item) {
                const TRegisterRow& row = g.items[item - 1];
                SCOPED_TRACE(std::to_string(gi) + " " + row.name);
                const int index = int(gi) * 100 + item;
                const std::string text = a.Read(index);
                ASSERT_NE(text, "????");
                // The slave's registers before the write, to prove the write changed nothing.
                const auto before = a.slave.holding;
                a.slave.log.clear();
                if (row.type & rfSecret) {
                    // A security code is never shown nor saved, but can be set.
                    EXPECT_EQ(text, "****");
                    EXPECT_FALSE(a.dev->SavedInParamFile(index));
                    EXPECT_EQ(a.Write(index, "1234"), wsWritten);
                    EXPECT_EQ(a.slave.Holding(DeviceRegister(g, row)), 1234);
                    // The code written into the slave is taken back, so the next items compare
                    // against the seeded state.
                    a.slave.holding = before;
                    continue;
                }
                // A bit item keeps its bit number in scaleOrMin; above 7 its mask no longer fits
                // the one mask byte.
                const bool noRoom = (row.type & 0xFF) == 6 && row.scaleOrMin > 7;
                // Writing back the very text shown must produce the word already held; the refused
                // bits must leave the slave untouched too.
                EXPECT_EQ(a.Write(index, text), noRoom ? wsLimits : wsWritten) << text;
                EXPECT_EQ(a.slave.holding, before) << text;
                if (noRoom) {
                    EXPECT_TRUE(a.slave.log.empty());
                    continue;
                }
                // A write is exactly one function 6 request to the item's own device register.
                ASSERT_EQ(a.slave.log.size(), 1u);
                EXPECT_EQ(a.slave.log[0].function, 6);
                EXPECT_EQ(a.slave.log[0].reg, DeviceRegister(g, row));
                // Reading again gives the text written.
                EXPECT_EQ(a.Read(index), text);
            }
        }
    }
}

// Both drivers must be found by type in the prototype registry and by name in the system
// catalogue.
TEST(EmvarDolkaConformance, RegisteredInTheRegistryAndTheCatalogue)
{
    // The registry is built once before the device classes are registered; the second call gives
    // the registry that is then searched.
    BuildPrototypeRegistry();
    RegisterDeviceClasses();
    TSlownik& registry = BuildPrototypeRegistry();
    EXPECT_NE(dynamic_cast<TEmvar*>(registry.FindByType(kKindEmvar)), nullptr);
    EXPECT_NE(dynamic_cast<TDolka*>(registry.FindByType(kKindDolka)), nullptr);
    // A fresh system, whose Init fills the catalogue searched below.
    TSystem sys;
    sys.Init();
    for (const Controller& c : kControllers) {
        SCOPED_TRACE(c.name);
        auto* d = dynamic_cast<TDriver*>(sys.Catalogue().FindByPath(c.name, 2));
        ASSERT_NE(d, nullptr);
        size_t n = 0;
        for (TZmienna* v = d->FirstChild(); v; v = v->Next())
            ++n;
        EXPECT_EQ(n, c.variables);
        // Status 1 is the first variable of each controller.
        EXPECT_EQ(d->FirstChild()->id, c.status1);
        EXPECT_EQ(d->blockLimit, 20);
        EXPECT_EQ(d->ModelMask(), 256);
        std::string types;
        d->DataTypeNames(types);
        // The names are joined with \r and take positions from type 1 up: type 8 is the
        // shift-and-mask field, type 9 the formula.
        EXPECT_EQ(types, "unsigned int\rint\rint\rint\rint\rint\rint\r($X>>A)&B\rExp");
        // A copy keeps the status words.
        d->ChangeState<TControllerStatus>([](TControllerStatus& s) { s.status1 = 0x2000; });
        std::unique_ptr<TZmienna> copy(d->Clone());
        auto* e = dynamic_cast<TDriver*>(copy.get());
        ASSERT_NE(e, nullptr);
        // The clone must have the original's concrete driver class, not only be a TDriver.
        EXPECT_EQ(typeid(*e), typeid(*d));
        EXPECT_EQ(e->State<TControllerStatus>().status1, 0x2000);
    }
}

// Status 1 bits 13 down to 10 mark T1 to T4 out of range, e.g. 0x2000 drops T1, 0x0400 drops T4
// and 0x3C00 drops all four. The two named variables read fields of the status words.
TEST(EmvarDolkaEdges, SensorsOutOfRangeAndStatusFields)
{
    struct Case {
        int32_t kind;
        uint16_t status1;
        uint16_t status2;
        // Whether each of T1 to T4 ends valid.
        std::vector<bool> sensorsValid; // T1 to T4
        // The expected S2b1_0: bits 1 and 0 of status 2, e.g. 0x0003 gives 3.
        double s2b1_0;
        // The expected S1b15: bit 15 of status 1, e.g. 0x8000 gives 1.
        double s1b15;
    };
    const std::vector<Case> cases = {
        {kKindEmvar, 0x2000, 0x0003, {false, true, true, true}, 3, 0},
        {kKindEmvar, 0x0000, 0x0001, {true, true, true, true}, 1, 0},
        {kKindEmvar, 0x8000, 0x0000, {true, true, true, true}, 0, 1},
        {kKindDolka, 0x3C00, 0x0002, {false, false, false, false}, 2, 0},
        {kKindDolka, 0x0400, 0x0003, {true, true, true, false}, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status1);
        Rig a(c.kind);
        // Status 1's register is taken from the driver, so one loop serves both controllers.
        const int s1 = a.dev->FirstChild()->id;
        a.slave.holding[s1] = c.status1;
        a.slave.holding[s1 + 1] = c.status2;
        for (int k = 0; k < 4; ++k)
            a.slave.holding[s1 + 2 + k] = uint16_t(215 + k);
        a.rig.FirstCycle(*a.dev);
        for (int k = 0; k < 4; ++k) {
            TZmienna* t = a.dev->FindById(s1 + 2 + k);
            // Only the status bit decides validity; the temperature words are all in range.
            EXPECT_EQ(t->TestFlags(zfValid), c.sensorsValid[size_t(k)]) << k;
            if (c.sensorsValid[size_t(k)]) {
                EXPECT_NEAR(dynamic_cast<TZmiennaNum*>(t)->Value(), (215 + k) * 0.1, 1e-6);
            }
        }
        EXPECT_EQ(a.Var("S2b1_0").Value(), c.s2b1_0);
        EXPECT_EQ(a.Var("S1b15").Value(), c.s1b15);
    }
}

TEST(EmvarDolkaEdges, ParameterTextsAndWrites)
{
    struct Case {
        const char* what;
        int32_t kind;
        int index;
        int reg;             // the device register of the item
        uint16_t device;     // its value before the group read
        const char* text;    // UTF-8: shown after the read
        const char* write;   // UTF-8: written, or null
        int status;
        int sent;            // the word sent with function 6, or -1
    };
    // The time words pack hours in the high byte and minutes in the low one: 0x0C1E is 12:30 and
    // is sent as 3102.
    const std::vector<Case> cases = {
        {"hours and minutes", kKindEmvar, 104, 4018, 0x0C1E, "12:30", "12:30", wsWritten, 3102},
        {"a date in the third list of days", kKindEmvar, 420, 4078, 0x1F0C, "31:12", "01:01", wsWritten, 0x0101},
        {"a half-parsed time", kKindEmvar, 104, 4018, 0x0C1E, "12:30", "12:", wsLimits, -1},
        {"a time without hours", kKindEmvar, 104, 4018, 0x0C1E, "12:30", ":30", wsLimits, -1},
        {"a time with more after it", kKindEmvar, 104, 4018, 0x0C1E, "12:30", "12:30x", wsLimits, -1},
        {"a time beyond the item's range", kKindEmvar, 104, 4018, 0x0C1E, "12:30", "23:60", wsLimits, -1},
        {"a bit set", kKindEmvar, 503, 4079, 0x0000, "nie", "tak", wsWritten, 0x0404},
        {"a bit cleared", kKindEmvar, 503, 4079, 0x0004, "tak", "nie", wsWritten, 0x0400},
        {"a two-bit field", kKindEmvar, 1904, 4183, 0x0001, "otwieranie", "zamykanie", wsWritten, 0x0302},
        {"a one-bit field", kKindEmvar, 1902, 4181, 0x0000, "położeniem", "przekaźnikami", wsWritten, 0x0202},
        {"a field value outside the list", kKindEmvar, 1904, 4183, 0x0001, "otwieranie", "stop ", wsLimits, -1},
        {"a bit above the mask byte", kKindEmvar, 2002, 4172, 0x8000, "tak", "nie", wsLimits, -1},
        {"an unsigned list item", kKindEmvar, 1810, 4184, 43605, "tak", "nie", wsWritten, 43604},
        {"tenths", kKindEmvar, 1801, 4164, uint16_t(-55), "-5.5", "10.0", wsWritten, 100},
        {"tenths beyond the range", kKindEmvar, 1801, 4164, 0, "0.0", "10.1", wsLimits, -1},
        {"hundredths", kKindEmvar, 1903, 4182, 2550, "25.50", "99.99", wsWritten, 9999},
        {"a list numbered from its minimum", kKindEmvar, 905, 4121, 2, "tryb 3", "tryb 4", wsWritten, 3},
        {"a shared list placed by its group", kKindDolka, 311, 4048, uint16_t(-60), "-60", "60", wsWritten, 60},
        {"a Dolka list", kKindDolka, 1616, 4184, 7, "imp/litr", "Wh/imp", wsWritten, 0},
        {"a Dolka algorithm", kKindDolka, 8, 4155, 2, "4.onF", "Pid", wsWritten, 0},
        {"a Dolka item away from its group", kKindDolka, 1808, 4015, 1, "roboczy", "specjalny", wsWritten, 3},
    };
    // Each case gets a fresh driver and slave, so no earlier write shows through.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig a(c.kind);
        a.slave.holding[c.reg] = c.device;
        // index / 100 * 100 is the item's group node, e.g. 104 gives 100; the group is read before
        // its item is shown.
        a.Read(c.index / 100 * 100);
        EXPECT_EQ(a.Read(c.index), Ansi(c.text));
        if (!c.write)
            continue;
        a.slave.log.clear();
        // The message starts non-empty, so a successful write is seen to clear it.
        std::string message = "x";
        EXPECT_EQ(a.Write(c.index, Ansi(c.write), &message), c.status);
        if (c.sent < 0) {
            EXPECT_TRUE(a.slave.log.empty());
            // A refused text sends nothing and gives the limits message.
            EXPECT_EQ(message, LoadStr(50002));
            continue;
        }
        EXPECT_EQ(message, "");
        ASSERT_EQ(a.slave.log.size(), 1u);
        EXPECT_EQ(a.slave.log[0].function, 6);
        EXPECT_EQ(a.slave.log[0].reg, c.reg);
        EXPECT_EQ(a.slave.Holding(c.reg), uint16_t(c.sent));
    }
}

TEST(EmvarDolkaEdges, GroupReadsByTransfer)
{
    Rig a(kKindEmvar);
    // Group 18 of EmvarM.
    a.Read(1800);
    // Rows follow each other from 4164 up to the code at 4170; the rest start over at 4184.
    EXPECT_EQ(devtest::ReadBlocks(a.slave.log, {3}), (std::vector<Block>{{4164, 11}, {4184, 11}}));
    // A group of one register whose rows lie apart: one transfer for each.
    Rig d(kKindDolka);
    d.Read(1200);
    EXPECT_EQ(devtest::ReadBlocks(d.slave.log, {3}), (std::vector<Block>{{4131, 1}, {4161, 1}, {4162, 1}, {4163, 1}}));
    // A group read that fails leaves its items without value.
    d.slave.fault = Fault::Exception;
    // The failed read must also clear the values stored by the read just before.
    d.Read(1200);
    for (int item = 1; item <= 4; ++item)
        EXPECT_EQ(d.Read(1200 + item), "????") << item;
}

TEST(EmvarDolkaEdges, ValueWrites)
{
    // Each case writes the one variable of its dictionary: a value write finds its variable by
    // register.
    struct Case {
        const char* what;
        TRegisterRow row;
        const char* text;
        int status;
        uint8_t function;
        Bytes data;
        double value; // afterwards
    };
    // A variable row with only register, type, scale and offset set.
    auto row = [](int reg, uint32_t type, float scale, float offset) {
        return TRegisterRow{reg, type, "v", "", scale, offset, nullptr, 0, 0};
    };
    const std::vector<Case> cases = {
        {"a scaled temperature", row(4174, 2, 0.1f, 0), "21.5", wsWritten, 6, {0x00, 0xD7}, 21.5},
        {"a negative percentage", row(4179, 2, 0.01f, 0), "-1.5", wsWritten, 6, {0xFF, 0x6A}, -1.5},
        // A bit field sends its mask and its value at the field's own bits.
        {"a bit set", row(4173, 8, 6, 1), "1", wsWritten, 16, {0x40, 0x40}, 1},
        {"a bit cleared", row(4173, 8, 6, 1), "0", wsWritten, 16, {0x40, 0x00}, 0},
        {"a two-bit field", row(4173, 8, 0, 3), "2", wsWritten, 16, {0x03, 0x02}, 2},
        {"a value outside the field", row(4173, 8, 0, 3), "4", wsLimits, 0, {}, 0},
        {"a shift above 8", row(4172, 8, 9, 1), "1", wsLimits, 0, {}, 0},
        {"a mask past the high byte", row(4172, 8, 8, 1), "1", wsLimits, 0, {}, 0},
        {"a formula", row(4500, 9, 1, 0), "1", wsReadOnly, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh rig and slave for each case, so the log holds that case's request alone.
        devtest::SimRig rig;
        devtest::SimSlave& slave = rig.AddSlave(0);
        TEmvar dev("EmvarM", "");
        dev.port = 0;
        // The variable's kind is the row's type, so the type picks the encoding.
        auto* v = new TZmiennaNum(c.row, int32_t(c.row.type));
        dev.AddChild(v);
        // The variable is writable and its range is wide, so only the encoding itself refuses a
        // value.
        v->SetFlags(zfWritable, 1);
        v->minimum = -1000;
        v->maximum = 1000;
        std::string message;
        // A negative index addresses a variable by its id, which is its register.
        EXPECT_EQ(dev.WriteParam(-v->id, c.text, message), c.status);
        if (c.status != wsWritten) {
            EXPECT_TRUE(slave.log.empty());
            // 50004 is the read-only message and 50002 the limits message.
            EXPECT_EQ(message, LoadStr(c.status == wsReadOnly ? 50004 : 50002));
            continue;
        }
        ASSERT_EQ(slave.log.size(), 1u);
        EXPECT_EQ(slave.log[0].function, c.function);
        EXPECT_EQ(slave.log[0].reg, c.row.reg);
        EXPECT_EQ(slave.log[0].data, c.data);
        // The written value is stored and marked valid at once, without waiting for a poll.
        EXPECT_NEAR(v->Value(), c.value, 1e-9);
        EXPECT_TRUE(v->TestFlags(zfValid));
    }
    // A variable not marked writable: 16.
    Rig a(kKindEmvar);
    std::string message;
    // No variable of the driver was marked writable here.
    EXPECT_EQ(a.Write(-4180, "1", &message), wsReadOnly);
    EXPECT_EQ(message, LoadStr(50004));
}

// A formula variable that counts its recomputations.
class TCountedFormula : public TZmiennaNum {
public:
    // Always built as type 9, the formula type.
    TCountedFormula(const TRegisterRow& row, int& count) : TZmiennaNum(row, 9), count_(count) {}
    // Counts every recomputation before handing it to the normal update.
    int Update(double raw) override
    {
        ++count_;
        return TZmiennaNum::Update(raw);
    }

private:
    // A reference, so the counter must outlive the formula; the test's local int does.
    int& count_;
};

TEST(EmvarDolkaEdges, FormulasAfterEachStoredBlockOnly)
{
    Rig a(kKindDolka);
    int computed = 0;
    // Register 9000 lies far outside the controller's block, so the formula is never read and only
    // computed.
    TRegisterRow row{9000, 9, "f", "", 1, 0, "2+3", 0, 0};
    a.dev->AddChild(new TCountedFormula(row, computed));
    // One block from 4141 and one recomputation after it is stored.
    a.rig.FirstCycle(*a.dev);
    EXPECT_EQ(computed, 1);
    EXPECT_EQ(devtest::ReadBlocks(a.slave.log, {3}), (std::vector<Block>{{4141, 10}}));
    // From now on the slave never answers.
    a.slave.fault = Fault::Silent;
    // Waits out the period, so the next cycle polls.
    a.rig.Wait(1);
    a.rig.Cycle(*a.dev);
    EXPECT_EQ(a.dev->CommState(), kCommNoLink);
    // The silent block stored nothing and recomputed nothing.
    EXPECT_EQ(computed, 1);
}

// ---- The real polling thread and the libmodbus slave ----------------------------------------

TEST(EmvarDolkaPeer, PolledByThePollingThread)
{
    // Each controller gets a fresh TCP slave and a freshly built port table.
    for (const Controller& c : kControllers) {
        SCOPED_TRACE(c.name);
        auto slave = peers::ModbusSlave::StartTcp(1);
        // Stops here if the slave could not be started.
        ASSERT_NE(slave, nullptr);
        TPortEnvironment env;
        SerialPortMap names;
        env.serialPorts = &names;
        // The port table is built with an empty serial port map; only port 0 is set up below.
        ConstructPorts(env);
        TPortSettings s = TPortSettings::Defaults(0);
        s.protocol = ppModbusTcp;
        s.lineMode = lmSocket;
        s.timeout = 1000;
        s.socketPort = slave->port;
        s.SetHost("127.0.0.1");
        // Port 0 is the port the driver uses below.
        Ports[0].StoreSettings(s);
        {
            TSlownik root("System", "", 1);
            std::unique_ptr<TDriver> owned = Make(c.kind);
            // The driver leaves the unique_ptr and is added to root; it is deleted nowhere else in
            // this test.
            TDriver* dev = owned.release();
            dev->port = 0;
            dev->SetPeriod(1);
            dev->CreateVariables();
            // All values start invalid, so any valid flag later comes from the thread's poll.
            dev->InvalidateValues();
            root.AddChild(dev);
            TScheduler scheduler(root);
            TZadanie thread(scheduler);
            thread.Start();
            // The slave's status 1 flags T1 and T2 out of range (bits 13 and 12).
            const uint16_t status1 = SlaveHolding(c.status1);
            // Bits 13 down to 10 must flag exactly T1 and T2.
            ASSERT_EQ(status1 & 0x3C00, 0x3000);
            TZmienna* t3 = dev->FindById(c.status1 + 4);
            // T3 is not flagged, so its valid flag shows that a poll was stored; the wait gives up
            // after 10000.
            ASSERT_TRUE(peers::WaitFor([&] { return t3->TestFlags(zfValid); }, 10000));
            // The thread is stopped before the values are checked, so nothing changes them during
            // the checks.
            thread.Stop();
            for (TZmienna* v = dev->FirstChild(); v; v = v->Next()) {
                SCOPED_TRACE(v->Name());
                auto* num = dynamic_cast<TZmiennaNum*>(v);
                const uint16_t word = SlaveHolding(v->id);
                // T1 and T2 are suppressed by status 1 and stay invalid.
                if (v->id == c.status1 + 2 || v->id == c.status1 + 3) {
                    EXPECT_FALSE(v->TestFlags(zfValid));
                    continue;
                }
                ASSERT_TRUE(v->TestFlags(zfValid));
                if (v->kind == 8)
                    EXPECT_EQ(num->Value(), (word >> int(num->scale)) & int(num->offset));
                else
                    EXPECT_NEAR(num->Value(), int16_t(word) * num->ScaleFactor(), 1e-9);
            }
            EXPECT_EQ(dev->State<TControllerStatus>().status1, status1);
            EXPECT_EQ(dev->CommState(), kCommOk);
        }
        // Ports are rebuilt for each controller, so they are destroyed each time.
        DestroyPorts();
    }
}

} // namespace
} // namespace kalvero
