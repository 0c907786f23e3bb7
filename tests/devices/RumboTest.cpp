// The Rumbo transducers on the driver engine: tables, a conformance pass per model, and the
// model-dependent groups, items and lists.
#include <bit>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/Rumbo.h"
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
using Block = std::pair<int, int>;

using devtest::Ansi;

// Builds a TRumbo named "Rumbo" for one model kind on the driver rig. The two-variables test below
// passes false and then adds its own variables by hand.
struct RumboRig : devtest::DriverRig<TRumbo> {
    explicit RumboRig(int32_t kind, bool variables = true)
        : DriverRig(std::make_unique<TRumbo>("Rumbo", "", kind), variables)
    {
    }
};

// These are the visible group names expected per model in the conformance pass. Models H, S and U
// show all eight, and the RumboO list below is the same without its last group.
const std::vector<std::string> kTransducerGroups = {
    "Parametry wejściowe", "Parametry alarmów",  "Wyjścia analogowe", "Parametry serwisowe",
    "Parametry Kalverou",  "Parametry archiwum", "Archiwum",          "Charakterystyka indywidualna"};
const std::vector<std::string> kPulseGroups = {"Parametry wejściowe", "Parametry alarmów",  "Wyjścia analogowe",
                                               "Parametry serwisowe", "Parametry Kalverou", "Parametry archiwum",
                                               "Archiwum"};
// The RumboP list has ten entries and repeats one continuation name, in the order
// VisibleGroupNames must give.
const std::vector<std::string> kNetworkGroups = {
    "Parametry wejściowe", "Parametry alarmów",  "Wyjścia analogowe", "Parametry serwisowe",
    "Parametry serwisowe cd..", "Parametry serwisowe cd..", "Parametry Kalverou", "Parametry archiwum",
    "Archiwum", "Minima i maksima"};

TEST(Rumbo, Tables)
{
    // Each pair is a kind and its number of table rows. The 11 sits where FamilyCase puts its
    // group count in the Saxel, Fulko and Ibnar test. An empty message vector means every table
    // check passed, and the row counts 7 and 26 match the variable counts in the registry test.
    EXPECT_EQ(devtest::CheckFamilyTables(RumboFamily(), {{{kKindRumboH, 7},
                                                          {kKindRumboS, 7},
                                                          {kKindRumboU, 7},
                                                          {kKindRumboO, 7},
                                                          {kKindRumboP, 26},
                                                          {112, 7},
                                                          {115, 7}},
                                                         11}),
              std::vector<std::string>{});
}

TEST(Rumbo, Conformance)
{
    struct Case {
        int32_t kind;
        const std::vector<std::string>* groups;
        std::vector<Block> reads;
    };
    // RumboP's 28 registers from 7500 come in two reads, 25 then 3, which fits the block limit of
    // 25 that the registry test checks. The other models read 8 registers in one block.
    const std::vector<Case> cases = {
        {kKindRumboH, &kTransducerGroups, {{7500, 8}}},
        {kKindRumboS, &kTransducerGroups, {{7500, 8}}},
        {kKindRumboU, &kTransducerGroups, {{7500, 8}}},
        {kKindRumboO, &kPulseGroups, {{7500, 8}}},
        {kKindRumboP, &kNetworkGroups, {{7500, 25}, {7525, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        RumboRig r(c.kind);
        // The cycle is seeded by each variable's own area, and its log, filtered to function 3,
        // gives the read blocks.
        EXPECT_EQ(devtest::CheckPollCycle(r.rig, r.slave, *r.dev, devtest::SeedByOwnArea), std::vector<std::string>{});
        EXPECT_EQ(devtest::ReadBlocks(r.slave.log, {3}), c.reads);
        EXPECT_EQ(devtest::VisibleGroupNames(*r.dev), *c.groups);
        EXPECT_EQ(devtest::CheckParameterTree(r.slave, *r.dev), std::vector<std::string>{});
    }
}

TEST(Rumbo, ModelItemsAndLists)
{
    struct Case {
        int32_t kind;
        int index;
        int nameResult;       // 2 shown, 4 hidden
        const char* list;     // list request after a read of register value 1 (UTF-8)
        const char* value;    // text of value 1
    };
    // Items 16 and 17 swap visibility between RumboH and RumboO. A null value ends the case after
    // the name check, and a null list skips the list comparison.
    const std::vector<Case> cases = {
        {kKindRumboH, 16, 2, "wyłączona\rpotęgowanie\rpierwiastkowanie\rodwrotność", "potęgowanie"},
        {kKindRumboH, 17, 4, nullptr, nullptr},
        {kKindRumboO, 16, 4, nullptr, nullptr},
        {kKindRumboO, 17, 2, "off\ron", "on"},
        {kKindRumboH, 2, 2, "-100..100V\r-600..600V\r-1..1A\r-5..5A", "-600..600V"},
        {kKindRumboS, 2, 2, "-3..3 V\r-10..10 V\r-5..5 mA\r-20..20 mA", "-10..10 V"},
        {kKindRumboP, 2, 2, nullptr, "prąd"},
        {kKindRumboP, 101, 2, nullptr, "prąd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.index));
        RumboRig r(c.kind);
        r.dev->SetCommState(kCommOk);
        std::string name;
        EXPECT_EQ(r.dev->ParamName(c.index, name), c.nameResult);
        if (!c.value)
            continue;
        // Registers 7600 to 7631 are zeroed and 7601, 7615 and 7620 set to 1, so each listed item
        // shows its entry 1, counted from 0. For RumboH item 16, "wyłączona, potęgowanie, ..."
        // gives "potęgowanie".
        for (int reg = 7600; reg < 7632; ++reg)
            devtest::PutRaw(r.slave, reg, 0);
        for (int reg : {7601, 7615, 7620})
            devtest::PutRaw(r.slave, reg, 1);
        // Indices are group times 100 plus item, so 101 is item 1 of group 1, and index / 100 *
        // 100 is the group to read first.
        r.Read(c.index / 100 * 100);
        std::string text, list;
        r.dev->ReadParam(-c.index, text, &list);
        EXPECT_EQ(text, Ansi(c.value));
        if (c.list) {
            EXPECT_EQ(list, Ansi(c.list));
        }
    }
    // "Funkcja arytmetyczna" of a RumboH is "Charakterystyka indywidualna" of a RumboO: 7615.
    EXPECT_EQ(RumboFamily().groups[0].items[15].reg, RumboFamily().groups[0].items[16].reg);
}

TEST(Rumbo, Writes)
{
    struct Case {
        const char* name;
        int32_t kind;
        int index;
        const char* text;
        int status;
        int reg;
        Bytes data;
    };
    // Status 1 is a write sent, 33 a text in no list entry, 16 read-only and 0 no such group. A
    // value goes out as a big-endian float in one function-6 request, and a list choice as its
    // position: "-5..5A" is entry 3 of the RumboH list, so 3.0f, 0x40400000.
    const std::vector<Case> cases = {
        {"a float to an alarm threshold", kKindRumboH, 102, "12.5", 1, 7621, {0x41, 0x48, 0x00, 0x00}},
        {"the network list on a RumboP", kKindRumboP, 2, "prąd", 1, 7601, {0x3F, 0x80, 0x00, 0x00}},
        {"the network list is not a RumboH's", kKindRumboH, 2, "prąd", 33, 0, {}},
        {"the RumboH list", kKindRumboH, 2, "-5..5A", 1, 7601, {0x40, 0x40, 0x00, 0x00}},
        {"a text in no entry", kKindRumboP, 101, "nieznana", 33, 0, {}},
        {"a measured value", kKindRumboH, 606, "1", 16, 0, {}},
        {"a minimum of the network", kKindRumboP, 901, "1", 16, 0, {}},
        {"no group 11", kKindRumboH, 1100, "1", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RumboRig r(c.kind);
        r.dev->SetCommState(kCommOk);
        std::string message;
        EXPECT_EQ(r.dev->WriteParam(c.index, Ansi(c.text).c_str(), message), c.status);
        if (c.status == 16) {
            EXPECT_EQ(message, Ansi("Parametr tylko do odczytu"));
        }
        // Register 0 marks the refusals, which must send nothing.
        if (!c.reg) {
            EXPECT_TRUE(r.slave.log.empty());
            continue;
        }
        ASSERT_EQ(r.slave.log.size(), 1u);
        EXPECT_EQ(r.slave.log[0].function, 6);
        EXPECT_EQ(r.slave.log[0].reg, c.reg);
        EXPECT_EQ(r.slave.log[0].data, c.data);
    }
}

TEST(Rumbo, ValuesAndPoll)
{
    // A measured value of 1e20 or more shows "????"; formats by type.
    RumboRig r(kKindRumboP);
    r.dev->SetCommState(kCommOk);
    // Item n of group 6 shows register 7499 + n: 606 shows 7505, 610 shows 7509 with unit V, 611
    // shows 7510 with four decimals and 608 shows 7507.
    for (int reg = 7500; reg < 7528; ++reg)
        devtest::PutRaw(r.slave, reg, 0);
    devtest::PutRaw(r.slave, 7505, 1e20);
    devtest::PutRaw(r.slave, 7509, 230.25);
    devtest::PutRaw(r.slave, 7510, 1.5);
    devtest::PutRaw(r.slave, 7507, 12.3045);
    r.Read(600);
    EXPECT_EQ(r.Read(606), "????");
    std::string unit;
    EXPECT_EQ(r.Read(610, &unit), "230.25");
    EXPECT_EQ(unit, "V");
    EXPECT_EQ(r.Read(611), "1.5000");
    EXPECT_EQ(r.Read(608), "12.3045");
    // Without link nothing is read.
    r.slave.log.clear();
    r.dev->SetCommState(kCommNoLink);
    EXPECT_EQ(r.Read(600), "");
    EXPECT_TRUE(r.slave.log.empty());

    // Two variables of one register both take the value in one block.
    RumboRig two(kKindRumboH, false);
    // Registers 7500, 7501, 7501 and 7502 hold 500, 501 and 502. The duplicated 7501 must neither
    // split nor lengthen the block, which stays one read of 3 from 7500.
    for (int reg : {7500, 7501, 7501, 7502}) {
        TRegisterRow row{reg, 4, "v", "", 1, 0, nullptr, 0, 0};
        two.dev->AddChild(new TZmiennaNum(row, 4));
        devtest::PutRaw(two.slave, reg, reg - 7000);
    }
    two.rig.FirstCycle(*two.dev);
    EXPECT_EQ(devtest::ReadBlocks(two.slave.log, {3}), (std::vector<Block>{{7500, 3}}));
    // Each variable's id is expected to equal its row's register, so id - 7000 is its seeded raw
    // value.
    for (TZmienna* v = two.dev->FirstChild(); v; v = v->Next())
        EXPECT_EQ(v->GetValue(nullptr), v->id - 7000);
}

TEST(Rumbo, RegisteredWithItsCatalogueTemplates)
{
    BuildPrototypeRegistry();
    RegisterDeviceClasses();
    TSystem sys;
    sys.Init();
    struct Case {
        const char* name;
        size_t variables;
    };
    // Each catalogue template's variable count matches its kind's table rows in the Tables test,
    // and each carries a block limit of 25.
    for (const Case& c : std::vector<Case>{{"RumboH", 7}, {"RumboS", 7}, {"RumboU", 7}, {"RumboO", 7}, {"RumboP", 26}}) {
        auto* d = dynamic_cast<TRumbo*>(sys.Catalogue().FindByPath(c.name, 2));
        ASSERT_NE(d, nullptr) << c.name;
        size_t n = 0;
        for (TZmienna* v = d->FirstChild(); v; v = v->Next())
            ++n;
        EXPECT_EQ(n, c.variables) << c.name;
        EXPECT_EQ(d->blockLimit, 25);
    }
}

} // namespace
} // namespace kalvero
