// The Gisko panel meters: tables, one poll cycle and the whole parameter tree of every model
// against the simulated slave (floats in 32-bit register numbers), and the meters' edge cases.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/Gisko.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"
#include "tests/devices/DriverRig.h"
#include "tests/devices/Conformance.h"
#include "tests/devices/SimSlave.h"
#include "tests/devices/TableCheck.h"

namespace kalvero {
namespace {

using devtest::Bytes;
using devtest::Fault;
using Block = std::pair<int, int>;

using devtest::Ansi;

// Copies the float's four bytes into an integer so the simulated slave's 32-bit register holds the
// exact IEEE bit pattern; memcpy reinterprets the bytes without breaking aliasing rules.
uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// One expected meter per row: the variable count the constructed driver must have and the group
// numbers, in order, that the parameter dialog must list for it.
struct Model {
    int32_t kind;
    const char* name;
    size_t variables;
    std::vector<int> groups;
};

// Groups 0 to 4 are common to every model; only GiskoP adds group 5 and only GiskoB adds group 6.
const std::vector<Model> kModelsUnderTest = {
    {kKindGiskoT, "GiskoT", 6, {0, 1, 2, 3, 4}},
    {kKindGiskoS, "GiskoS", 6, {0, 1, 2, 3, 4}},
    {kKindGiskoH, "GiskoH", 6, {0, 1, 2, 3, 4}},
    {kKindGiskoO, "GiskoO", 9, {0, 1, 2, 3, 4}},
    {kKindGiskoP, "GiskoP", 22, {0, 1, 2, 3, 4, 5}},
    {kKindGiskoB, "GiskoB", 6, {0, 1, 2, 3, 4, 6}},
};

// Indexed by group number, so it needs all seven entries even though no model shows both 5 and 6;
// the names are compared through Ansi because the driver reports them in that converted form.
const char* const kGroupNames[] = {
    "Parametry wejściowe", "Parametry alarmów", "Wyjścia analogowe", "Parametry serwisowe",
    "Parametry Kalverou",  "Minima i maksima",  "Ustawienie wartości wyświetlanej",
};

// Puts the link state at kCommOk straight away, because the edge tests show that without link the
// driver neither reads nor writes.
struct GiskoRig : devtest::DriverRig<TGisko> {
    explicit GiskoRig(int32_t kind, const char* name = "GiskoT")
        : DriverRig(std::make_unique<TGisko>(name, "", kind), true)
    {
        dev->SetCommState(kCommOk);
    }
};

// The expectation lists each kind's variable count and the family's seven groups, matching
// kGroupNames.
TEST(GiskoTables, MatchTheMeters)
{
    const devtest::TableExpect expect{
        {{kKindGiskoT, 6}, {kKindGiskoS, 6}, {kKindGiskoH, 6}, {kKindGiskoO, 9}, {kKindGiskoP, 22}, {kKindGiskoB, 6}},
        7};
    EXPECT_EQ(devtest::CheckFamilyTables(GiskoFamily(), expect), std::vector<std::string>{});
    // Register count and item count agree in every group.
    for (const TParamGroup& g : GiskoFamily().groups)
        for (int i = 1; i < g.registerCount; ++i)
            EXPECT_EQ(g.items[i].reg, g.items[i - 1].reg + 1) << g.firstRegister;
}

// Runs a poll cycle, the visible tree and a read-then-write-back of every shown item for each
// model in kModelsUnderTest.
TEST(GiskoConformance, EveryModel)
{
    const TDriverFamily& f = GiskoFamily();
    for (const Model& m : kModelsUnderTest) {
        SCOPED_TRACE(m.name);
        GiskoRig a(m.kind, m.name);

        // One poll cycle: every variable takes its register's float.
        size_t n = 0;
        // Each variable's register gets (id - 7000) / 4, for example id 7503 gives 125.75, which a
        // float holds exactly, so the later EXPECT_DOUBLE_EQ can demand equality; n counts the
        // variables in the same walk.
        for (TZmienna* v = a.dev->FirstChild(); v; v = v->Next(), ++n)
            a.slave.wide[v->id] = Bits(float(v->id - 7000) / 4);
        EXPECT_EQ(n, m.variables);
        a.rig.FirstCycle(*a.dev);
        for (TZmienna* v = a.dev->FirstChild(); v; v = v->Next()) {
            EXPECT_TRUE(v->TestFlags(zfValid)) << v->id;
            EXPECT_DOUBLE_EQ(dynamic_cast<TZmiennaNum*>(v)->Value(), (v->id - 7000) / 4.0) << v->id;
        }
        // The logged reads are checked against the driver's own blockLimit.
        EXPECT_EQ(devtest::CheckPollReads(a.slave.log, a.dev->blockLimit), std::vector<std::string>{});

        // The tree as the dialog shows it.
        std::vector<int> shown;
        // VisibleGroups yields (group number, name) pairs in display order, so `shown` must equal
        // the model's list exactly, order included.
        for (const auto& [g, name] : devtest::VisibleGroups(*a.dev)) {
            shown.push_back(g);
            EXPECT_EQ(name, Ansi(kGroupNames[g]));
        }
        EXPECT_EQ(shown, m.groups);

        // Every item shown, written back as shown: writable ones leave the meter as it was, the
        // measurements (registers below 7600) answer 16 and send nothing.
        for (int g : m.groups) {
            const TParamGroup& group = f.groups[size_t(g)];
            for (int i = 0; i < group.registerCount; ++i) {
                const TRegisterRow& row = group.items[i];
                // A low type byte of 10 or more marks a list item. It gets its first entry's value
                // from scaleOrMin, which the driver can show as a list text. A numeric item gets 7
                // clamped into its range, for example 5 for a range of 0..5. A measurement below
                // 7600 gets 3.
                const bool list = (row.type & 0xFF) >= 10;
                const float raw = row.reg < 7600 ? 3.0f : list ? row.scaleOrMin : std::clamp(7.0f, row.scaleOrMin, row.offsetOrMax);
                // Item i sits at firstRegister + i, which relies on the consecutive-register rule
                // checked in MatchTheMeters.
                a.slave.wide[group.firstRegister + i] = Bits(raw);
            }
            // Index g*100 reads the whole group. Items are numbered from 1, hence items[item - 1]
            // below.
            a.Read(g * 100);
            for (int item : devtest::VisibleItems(*a.dev, g)) {
                const TRegisterRow& row = group.items[item - 1];
                SCOPED_TRACE(row.name);
                const std::string text = a.Read(g * 100 + item);
                ASSERT_NE(text, "????");
                // The snapshot lets the test require that writing the shown text back stores the
                // same float, so the text must round-trip exactly.
                const auto before = a.slave.wide;
                a.slave.log.clear();
                if (row.reg < 7600) {
                    EXPECT_EQ(a.Write(g * 100 + item, text), wsReadOnly);
                    EXPECT_TRUE(a.slave.log.empty());
                    continue;
                }
                EXPECT_EQ(a.Write(g * 100 + item, text), wsWritten) << text;
                EXPECT_EQ(a.slave.wide, before) << text;
                ASSERT_EQ(a.slave.log.size(), 1u);
                // Even a float setting goes out with function 6 in a single logged request, at the
                // item's own register.
                EXPECT_EQ(a.slave.log[0].function, 6);
                EXPECT_EQ(a.slave.log[0].reg, row.reg);
            }
        }
    }
}

TEST(GiskoConformance, RegisteredInTheRegistryAndTheCatalogue)
{
    BuildPrototypeRegistry();
    RegisterDeviceClasses();
    // The earlier call and the class registration come first; this reference is the registry in
    // which the Gisko prototypes must now be found.
    TSlownik& registry = BuildPrototypeRegistry();
    TSystem sys;
    sys.Init();
    for (const Model& m : kModelsUnderTest) {
        SCOPED_TRACE(m.name);
        auto* proto = dynamic_cast<TGisko*>(registry.FindByType(m.kind));
        ASSERT_NE(proto, nullptr);
        // Each model has its own bit starting at bit 8: kKindGiskoT gives 256, and the next kind,
        // if it is kKindGiskoT + 1, gives 512.
        EXPECT_EQ(proto->ModelMask(), 256 << (m.kind - kKindGiskoT));
        auto* d = dynamic_cast<TGisko*>(sys.Catalogue().FindByPath(m.name, 2));
        ASSERT_NE(d, nullptr);
        size_t n = 0;
        for (TZmienna* v = d->FirstChild(); v; v = v->Next())
            ++n;
        EXPECT_EQ(n, m.variables);
        // Every model's catalogue template shares the same poll area: first register 7500, 14
        // block registers and a block limit of 25.
        EXPECT_EQ(d->firstRegister, 7500u);
        EXPECT_EQ(d->blockRegisters, 14);
        EXPECT_EQ(d->blockLimit, 25);
        // Held in a unique_ptr so the copy is deleted. The check requires Clone to keep the TGisko
        // type.
        std::unique_ptr<TZmienna> copy(d->Clone());
        EXPECT_NE(dynamic_cast<TGisko*>(copy.get()), nullptr);
    }
}

TEST(GiskoEdges, ListsWritesAndNoValues)
{
    struct Case {
        const char* what;
        int32_t kind;
        int index;
        float device;       // the register's float before the group read
        const char* text;   // UTF-8: the item's text after the read
        const char* write;  // UTF-8: written afterwards, or null
        int status;
        Bytes sent;         // the value bytes sent with function 6
        const char* after = nullptr; // UTF-8: the item's text after the write, when not `write`
    };
    const std::vector<Case> cases = {
        {"the signal list is the model's own", kKindGiskoS, 2, 2, "-20..+20 mA", nullptr, 0, {}},
        {"a GiskoB's signal list", kKindGiskoB, 2, 1, "mnożenie", "dzielenie", wsWritten, {0, 0, 0, 0}},
        {"a GiskoP's signal list", kKindGiskoP, 2, 15, "czas", "prąd", wsWritten, {0x3F, 0x80, 0, 0}},
        {"a float sent in one register", kKindGiskoT, 9, 0, "0.000", "1.5", wsWritten, {0x3F, 0xC0, 0, 0}, "1.50"},
        {"beyond the item's range", kKindGiskoT, 9, 0, "0.000", "20000", wsLimits, {}},
        {"a text in no entry", kKindGiskoT, 2, 0, "Pt100", "Pt99", wsLimits, {}},
        {"precision by magnitude", kKindGiskoT, 17, 1234.5f, "1234", nullptr, 0, {}},
        {"whole numbers", kKindGiskoT, 1, 12.7f, "13", nullptr, 0, {}},
        {"the no-value marker", kKindGiskoT, 17, 1e20f, "????", nullptr, 0, {}},
        {"a measurement", kKindGiskoP, 406, 1, "1.00", "2", wsReadOnly, {}},
        {"a minimum", kKindGiskoP, 501, 1, "1.00", "2", wsReadOnly, {}},
        {"the shown value of a GiskoB", kKindGiskoB, 601, 0.25f, "0.250", "-3.5", wsWritten, {0xC0, 0x60, 0, 0}, "-3.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GiskoRig a(c.kind);
        // The index splits into group and 1-based item. For example, 601 gives group 6, item 1,
        // and so the register of items[0].
        const TParamGroup& g = GiskoFamily().groups[size_t(c.index / 100)];
        const int reg = g.items[c.index % 100 - 1].reg;
        // Every register of the group is zeroed first, so only the case's register holds anything
        // other than zero.
        for (int r = g.firstRegister; r < g.firstRegister + g.registerCount; ++r)
            a.slave.wide[r] = 0;
        a.slave.wide[reg] = Bits(c.device);
        a.Read(c.index / 100 * 100);
        EXPECT_EQ(a.Read(c.index), Ansi(c.text));
        if (!c.write)
            continue;
        a.slave.log.clear();
        // It starts as "x" so that the checks below prove the driver replaced the message.
        std::string message = "x";
        EXPECT_EQ(a.Write(c.index, Ansi(c.write), &message), c.status);
        if (c.status != wsWritten) {
            EXPECT_TRUE(a.slave.log.empty());
            // A refused write sends nothing, and its message is chosen by the status: 50004 for
            // read-only, 50002 for limits.
            EXPECT_EQ(message, LoadStr(c.status == wsReadOnly ? 50004 : 50002));
            continue;
        }
        ASSERT_EQ(a.slave.log.size(), 1u);
        EXPECT_EQ(a.slave.log[0].function, 6);
        EXPECT_EQ(a.slave.log[0].reg, reg);
        EXPECT_EQ(a.slave.log[0].data, c.sent);
        // A write may read back reformatted, for example "1.5" becomes "1.50", which is why
        // `after` exists.
        EXPECT_EQ(a.Read(c.index), Ansi(c.after ? c.after : c.write));
    }
}

TEST(GiskoEdges, ValueWritesLinkAndValueWithUnit)
{
    GiskoRig a(kKindGiskoP, "GiskoP");
    std::string message;
    // A negative index addresses a variable by its id. GiskoP refuses this with 0 and a message
    // ending in the device's name, and sends nothing.
    EXPECT_EQ(a.Write(-7509, "5", &message), 0);
    EXPECT_EQ(message, Ansi("Opcja niedostępna dla GiskoP"));
    EXPECT_TRUE(a.slave.log.empty());

    // ValueWithUnit: item 0 reads the group, items give value and unit.
    a.slave.wide[7525] = Bits(231.25f);
    a.slave.wide[7600] = Bits(12);
    std::string value, name;
    // Index 500 is item 0 of group 5. It reads the group and returns the no-value 1e20, and only
    // then does 501 return 231.25 formatted as "231.2 V" with the name "Umin".
    EXPECT_EQ(a.dev->ValueWithUnit(500, value, name), 1e20);
    EXPECT_EQ(a.dev->ValueWithUnit(501, value, name), 231.25);
    EXPECT_EQ(value, "231.2 V");
    EXPECT_EQ(name, "Umin");
    a.dev->ValueWithUnit(0, value, name);
    // Item 1 takes register 7600's 12 and shows it with an empty unit, hence the trailing space.
    EXPECT_EQ(a.dev->ValueWithUnit(1, value, name), 12.0);
    EXPECT_EQ(value, "12 ");

    // Without link nothing is read or written.
    a.dev->SetCommState(kCommNoLink);
    a.slave.log.clear();
    EXPECT_EQ(a.Write(9, "1", &message), 0);
    EXPECT_EQ(message, LoadStr(50007));
    EXPECT_EQ(a.dev->ValueWithUnit(501, value, name), 1e20);
    EXPECT_EQ(value, "");
    EXPECT_TRUE(a.slave.log.empty());
}

TEST(GiskoEdges, NeverAnsweringReachesNoLinkAtTheThirdRead)
{
    GiskoRig a(kKindGiskoT);
    a.slave.fault = Fault::Silent;
    a.rig.Step(*a.dev); // no cursor yet: counted as the first failure
    a.rig.Wait(1);
    a.rig.Cycle(*a.dev);
    EXPECT_EQ(a.dev->CommState(), kCommNoLink);
    // The three identical reads are the 6-register GiskoT block at 7500: one from Step and two
    // from the cycle after the wait. Only after the third does the state become kCommNoLink.
    EXPECT_EQ(devtest::ReadBlocks(a.slave.log, {3}), (std::vector<Block>{{7500, 6}, {7500, 6}, {7500, 6}}));
}

} // namespace
} // namespace kalvero
