// The Kovra and Pexa analogue-input modules: tables, one poll cycle and the parameter tree
// against the simulated slave, and the behaviour the modules are known for.
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/Kovra.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"
#include "tests/devices/DriverRig.h"
#include "tests/devices/Conformance.h"
#include "tests/devices/TableCheck.h"

namespace kalvero {
namespace {

using devtest::Bytes;
using Block = std::pair<int, int>;

using devtest::Ansi;

using devtest::FloatBits;

// Tests the TKovra driver for the Kovra (12 variables) and the Pexa (18). Both poll one block of
// 18 float registers from 7500. Each test builds a rig whose simulated slave holds float bits in
// its wide registers. The tests then query the parameter tree, write items, and read back
// formatted values and lists. Besides the driver's registration, the tests check which groups and
// items the Kovra hides. They also check how values are formatted and what happens after a failed
// read or with no link.
struct KovraRig : devtest::DriverRig<TKovra> {
    explicit KovraRig(int32_t kind)
        : DriverRig(std::make_unique<TKovra>(kind == kKindKovra ? "Kovra" : "Pexa", "", kind), true)
    {
    }
};

TEST(KovraTables, MatchTheModules)
{
    // The 10 matches the ten groups, 0 to 9, that the Pexa shows below.
    EXPECT_EQ(devtest::CheckFamilyTables(KovraFamily(), {{{kKindKovra, 12}, {kKindPexa, 18}}, 10}),
              std::vector<std::string>{});
}

TEST(KovraConformance, PollAndParameterTreeOfEveryModel)
{
    struct Case {
        int32_t kind;
        std::vector<int> groups;
    };
    const std::vector<Case> cases = {
        {kKindKovra, {0, 1, 2, 5, 7, 8, 9}},
        {kKindPexa, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        {
            KovraRig k(c.kind);
            EXPECT_EQ(devtest::CheckPollCycle(k.rig, k.slave, *k.dev,
                                              devtest::SeedByOwnArea),
                      std::vector<std::string>{});
            // One block of 18 floats: the Kovra's missing inputs are read and dropped.
            EXPECT_EQ(devtest::ReadBlocks(k.slave.log, {3}), (std::vector<Block>{{7500, 18}}));
        }
        KovraRig k(c.kind);
        std::vector<int> shown;
        EXPECT_EQ(devtest::CheckParameterTree(k.slave, *k.dev, shown), std::vector<std::string>{});
        EXPECT_EQ(shown, c.groups);
    }
}

TEST(KovraDriver, Registered)
{
    BuildPrototypeRegistry();
    RegisterDeviceClasses();
    TSystem sys;
    sys.Init();
    struct Case {
        int32_t kind;
        const char* name;
        size_t variables;
    };
    for (const Case& c : std::vector<Case>{{kKindKovra, "Kovra", 12}, {kKindPexa, "Pexa", 18}}) {
        EXPECT_NE(dynamic_cast<TKovra*>(BuildPrototypeRegistry().FindByType(c.kind)), nullptr) << c.name;
        auto* d = dynamic_cast<TKovra*>(sys.Catalogue().FindByPath(c.name, 2));
        ASSERT_NE(d, nullptr) << c.name;
        size_t n = 0;
        for (TZmienna* v = d->FirstChild(); v; v = v->Next())
            ++n;
        EXPECT_EQ(n, c.variables) << c.name;
        // Both models share the same block: 18 registers from 7500, with a limit of 25.
        EXPECT_EQ(d->blockLimit, 25);
        EXPECT_EQ(d->firstRegister, 7500u);
        EXPECT_EQ(d->blockRegisters, 18);
    }
    // An unknown kind has no model: no variables and every node hidden.
    TKovra other("X", "", 138);
    other.CreateVariables();
    EXPECT_EQ(other.FirstChild(), nullptr);
    std::string name;
    // Index 0 gives a hidden group (3), index 1 a hidden item (4), and 1000 nothing (0).
    EXPECT_EQ(other.ParamName(0, name), 3);
    EXPECT_EQ(other.ParamName(1, name), 4);
    EXPECT_EQ(other.ParamName(1000, name), 0);
}

TEST(KovraEdges, TreeWritesAndReads)
{
    struct Case {
        const char* name;
        int32_t kind;
        int index;
        const char* text; // UTF-8; null: a tree query, `status` is the node kind
        int status;
        int message;      // string id; 0 empty
        int reg = 0;      // the register written with function 6, 0 none
        Bytes data{};
    };
    // The case names tie kind 136 to the Kovra and 137 to the Pexa. Statuses are raw numbers here,
    // and each refusal is paired with the id of its message.
    const std::vector<Case> cases = {
        {"Kovra hides the third input", 136, 300, nullptr, 3, 0},
        {"Kovra hides the fourth input", 136, 400, nullptr, 3, 0},
        {"Kovra hides the outputs", 136, 600, nullptr, 3, 0},
        {"Kovra hides the averaging time of input 2", 136, 203, nullptr, 4, 0},
        {"Pexa shows it", 137, 203, nullptr, 2, 0},
        {"no group 10", 137, 1000, nullptr, 0, 0},
        {"no item past the group", 137, 6, nullptr, 0, 0},
        {"ON to OnW1", 136, 101, "ON", 1, 0, 7605, {0x3F, 0x80, 0x00, 0x00}},
        {"Zastosuj to OK", 136, 5, "Zastosuj", 1, 0, 7604, {0x3F, 0x80, 0x00, 0x00}},
        {"a measured value is read-only", 136, 904, "5", 16, 50004},
        {"Id above its range", 136, 1, "6501", 33, 50002},
        {"a text in no entry", 136, 2, "1200", 33, 50002},
        {"not a number", 136, 1, "12a", 33, 50002},
        {"item 0 is no parameter", 136, 100, "1", 9, 50003},
        {"an item past the group", 136, 6, "1", 9, 50003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KovraRig k(c.kind);
        if (!c.text) {
            std::string name;
            EXPECT_EQ(k.dev->ParamName(c.index, name), c.status);
            continue;
        }
        std::string message;
        // Kovra's "ON" to 101 and "Zastosuj" to 5 are both sent as 1.0f, which is 3F 80 00 00.
        // Item 101 goes to 7605 and item 5 to 7604.
        EXPECT_EQ(k.Write(c.index, Ansi(c.text), &message), c.status);
        // A successful write leaves the message empty.
        EXPECT_EQ(message, c.message ? LoadStr(c.message) : "");
        if (!c.reg) {
            EXPECT_TRUE(k.slave.log.empty());
            continue;
        }
        ASSERT_EQ(k.slave.log.size(), 1u);
        EXPECT_EQ(k.slave.log[0].function, 6);
        EXPECT_EQ(k.slave.log[0].reg, c.reg);
        EXPECT_EQ(k.slave.log[0].data, c.data);
        // Reading the item back after the write gives the written text.
        EXPECT_EQ(k.Read(c.index), Ansi(c.text));
    }
}

TEST(KovraEdges, ValuesShown)
{
    KovraRig k(kKindPexa);
    k.slave.wide[7600] = FloatBits(1);
    // In group 0, item n shows register 7599 + n, so Baud (item 2) is 7601 and Tryb (item 3) is
    // 7602.
    k.slave.wide[7601] = FloatBits(5);   // Baud: beyond the four rates
    k.slave.wide[7602] = FloatBits(7);   // Tryb: the last mode
    k.slave.wide[7605] = FloatBits(1);
    k.slave.wide[7607] = FloatBits(0.5f);
    k.slave.wide[7609] = FloatBits(-12.345f);
    k.slave.wide[7610] = FloatBits(1234.5f);
    k.slave.wide[7611] = FloatBits(123.46f);
    k.slave.wide[7612] = FloatBits(1e21f);
    // Groups 0 and 1 are read once so every case below reads from the cache. In group 1, item n is
    // register 7604 + n, so 105 is 7609.
    k.Read(0);
    k.Read(100);
    struct Case {
        int index;
        const char* text;
        const char* list; // a list request's second text
    };
    const std::vector<Case> cases = {
        {2, "", "2400\r4800\r9600\r19200"},
        {3, "RTU8N1", "OFF\rA8N1\rA7E1\rA7O1\rRTU8N2\rRTU8E1\rRTU8O1\rRTU8N1"},
        {103, "0.500", ""},
        {105, "-12.3", ""},
        {106, "1234", ""},
        {107, "123.5", ""},
        {108, "????", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        std::string shown, list;
        // The list request comes first. Items that are not lists return an empty second text.
        k.dev->ReadParam(-c.index, shown, &list);
        std::string text;
        k.dev->ReadParam(c.index, text, nullptr);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(list, c.list);
    }
    // A failed group read shows no value for the whole group.
    k.slave.fault = devtest::Fault::Silent;
    k.Read(0);
    // Items 2 and 3 showed values before this read, so the failed read also clears values that
    // were cached.
    for (int item = 1; item <= 5; ++item)
        EXPECT_EQ(k.Read(item), "????") << item;
}

TEST(KovraEdges, ValueWritesAreRefused)
{
    KovraRig k(kKindKovra);
    // Even with the writable flag, the write returns 0 with a message naming the Kovra, and
    // nothing reaches the slave.
    k.dev->FindById(7503)->SetFlags(zfWritable, 1);
    std::string message;
    EXPECT_EQ(k.dev->WriteParam(-7503, "1.5", message), 0);
    EXPECT_EQ(message, Ansi("Opcja niedostępna dla Kovra"));
    EXPECT_TRUE(k.slave.log.empty());
    // Without link nothing is read and writes say so.
    k.dev->SetCommState(kCommNoLink);
    EXPECT_EQ(k.Write(1, "5", &message), 0);
    EXPECT_EQ(message, LoadStr(50007));
    // With no link, reading group 0 yields an empty text and sends nothing.
    EXPECT_EQ(k.Read(0), "");
    EXPECT_TRUE(k.slave.log.empty());
}

} // namespace
} // namespace kalvero
