// The Kelpa, Osvat and Ketru panel meters: tables, one poll cycle and the parameter tree against
// the simulated slave, rows of one register chosen by the model, and the read-only values.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/Kelpa.h"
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

// Tests the TKelpa driver for the Kelpa, Osvat and Ketru meters and for kind 133, which has no
// prototype. Each test builds its own rig, which pairs one driver with a simulated slave whose
// wide registers hold float bits. Values are either seeded here with FloatBits or seeded by the
// conformance helpers. The tests then read or write parameters and check the slave's request log,
// so every case starts from a fresh rig and an empty log.
struct KelpaRig : devtest::DriverRig<TKelpa> {
    explicit KelpaRig(int32_t kind, bool variables = true)
        : DriverRig(std::make_unique<TKelpa>("Miernik", "", kind), variables)
    {
    }
};

TEST(KelpaTables, MatchTheMeters)
{
    // Each pair is a kind and its variable count: Ketru has 11 and the others 8. The trailing 7
    // matches the seven groups, 0 to 6, that the conformance test expects to be shown. An empty
    // vector of messages means every table matched.
    EXPECT_EQ(devtest::CheckFamilyTables(KelpaFamily(), {{{kKindKelpa, 8}, {kKindOsvat, 8}, {kKindKetru, 11}, {133, 8}}, 7}),
              std::vector<std::string>{});
}

TEST(KelpaConformance, PollAndParameterTreeOfEveryModel)
{
    // Kind 133 runs through the same checks, so a kind without a prototype must still poll and
    // build its tree.
    for (int32_t kind : {kKindKelpa, kKindOsvat, kKindKetru, 133}) {
        SCOPED_TRACE(kind);
        {
            KelpaRig k(kind);
            EXPECT_EQ(devtest::CheckPollCycle(k.rig, k.slave, *k.dev,
                                              devtest::SeedByOwnArea),
                      std::vector<std::string>{});
            // A whole cycle is one function-3 request from 7500. It covers 8 registers, or 11 on
            // the Ketru, which is that model's variable count.
            EXPECT_EQ(devtest::ReadBlocks(k.slave.log, {3}),
                      (std::vector<Block>{{7500, kind == kKindKetru ? 11 : 8}}));
        }
        KelpaRig k(kind);
        std::vector<int> shown;
        EXPECT_EQ(devtest::CheckParameterTree(k.slave, *k.dev, shown), std::vector<std::string>{});
        EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    }
}

TEST(KelpaDriver, Registered)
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
    for (const Case& c : std::vector<Case>{{kKindKelpa, "Kelpa", 8}, {kKindOsvat, "Osvat", 8}, {kKindKetru, "Ketru", 11}}) {
        EXPECT_NE(dynamic_cast<TKelpa*>(BuildPrototypeRegistry().FindByType(c.kind)), nullptr) << c.name;
        auto* d = dynamic_cast<TKelpa*>(sys.Catalogue().FindByPath(c.name, 2));
        ASSERT_NE(d, nullptr) << c.name;
        size_t n = 0;
        for (TZmienna* v = d->FirstChild(); v; v = v->Next())
            ++n;
        EXPECT_EQ(n, c.variables) << c.name;
        // The block size is 11 for every model, even for those with 8 variables.
        EXPECT_EQ(d->blockRegisters, 11);
    }
}

// Index is group times 100 plus item, so 306 is group 3, item 6. ParamName returns 2 for a row
// shown on this model and 4 for a hidden row. Rows 3 and 4 swap between Osvat and Kelpa. Indexes
// 22 and 700 name no row, so they give 0.
TEST(KelpaEdges, RowsOfOneRegisterByModel)
{
    struct Case {
        int32_t kind;
        int index;
        int node;
    };
    const std::vector<Case> cases = {
        {kKindOsvat, 3, 4}, {kKindOsvat, 4, 2}, {kKindKelpa, 3, 2}, {kKindKelpa, 4, 4},
        {kKindKetru, 7, 4}, {kKindKetru, 8, 2}, {kKindKetru, 2, 2},
        // A kind without prototype sees the rows of every model but Osvat's and Ketru's.
        {133, 2, 4}, {133, 3, 2}, {133, 4, 4}, {133, 7, 2}, {133, 8, 4}, {133, 306, 2}, {133, 307, 4},
        {kKindKelpa, 22, 0}, {kKindKelpa, 700, 0},
    };
    for (const Case& c : cases) {
        TKelpa dev("Miernik", "", c.kind);
        std::string name;
        EXPECT_EQ(dev.ParamName(c.index, name), c.node) << c.kind << " " << c.index;
    }

    // Both rows of register 7602 take its value; each shows it with its own list.
    KelpaRig k(kKindOsvat);
    k.slave.wide[7600] = FloatBits(1);
    k.slave.wide[7602] = FloatBits(12);
    // Reading group 0 fills the cache that Cached reads back.
    k.Read(0);
    EXPECT_EQ(k.dev->Cached(0, 3), 12);
    EXPECT_EQ(k.dev->Cached(0, 4), 12);
    // The same cached 12 becomes a different entry in each row's own list.
    EXPECT_EQ(k.Read(3), "-10..60mV");
    EXPECT_EQ(k.Read(4), "-600..600V");
    std::string shown, list;
    // A negative index asks for the list. 14 carriage returns separate 15 entries.
    k.dev->ReadParam(-4, shown, &list);
    EXPECT_EQ(std::count(list.begin(), list.end(), '\r'), 14);
}

TEST(KelpaEdges, WritesAndFormats)
{
    struct Case {
        const char* name;
        int index;
        const char* text; // UTF-8
        int status;
        int reg;          // the register written with function 6, 0 none
        float sent;
    };
    const std::vector<Case> cases = {
        {"0.000 to d_P", 10, "0.000", wsWritten, 7607, 3.0f},
        {"a list counted from 0", 302, "RTU 8N1", wsWritten, 7635, 7.0f},
        {"a time at its upper limit", 504, "23.5959", wsWritten, 7663, 23.5959f},
        {"a time past it", 504, "23.596", wsLimits, 0, 0},
        {"Curr1 is read-only", 407, "1", wsReadOnly, 0, 0},
        {"unlimited values", 13, "-1234567", wsWritten, 7610, -1234567.0f},
        {"a text in no entry", 10, "00000", wsLimits, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KelpaRig k(kKindKelpa);
        std::string message;
        // Ansi turns the UTF-8 text into the Cp1250 text that WriteParam parses.
        EXPECT_EQ(k.dev->WriteParam(c.index, Ansi(c.text).c_str(), message), c.status);
        if (c.status == wsReadOnly) {
            EXPECT_EQ(message, LoadStr(50004));
        }
        // A refused write must send nothing at all.
        if (!c.reg) {
            EXPECT_TRUE(k.slave.log.empty());
            continue;
        }
        ASSERT_EQ(k.slave.log.size(), 1u);
        EXPECT_EQ(k.slave.log[0].function, 6);
        EXPECT_EQ(k.slave.log[0].reg, c.reg);
        // The float goes out most significant byte first. For example, 3.0f is 0x40400000, which
        // is sent as 40 40 00 00.
        const uint32_t bits = FloatBits(c.sent);
        EXPECT_EQ(k.slave.log[0].data, (Bytes{uint8_t(bits >> 24), uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)}));
    }

    KelpaRig k(kKindKetru);
    const std::vector<std::pair<int, float>> values = {
        {7500, 12.345f}, {7501, 1.5f}, {7502, 1e21f}, {7507, 13.3045f}, {7510, -250.0f},
    };
    for (const auto& [reg, v] : values)
        k.slave.wide[reg] = FloatBits(v);
    // Reading group 4 loads the cache. Item n of the group shows register 7499 + n, so 401 is 7500
    // and 411 is 7510.
    k.Read(400);
    EXPECT_EQ(k.Read(401), "12.345");
    EXPECT_EQ(k.Read(402), "1.5000");
    EXPECT_EQ(k.Read(403), "????");
    EXPECT_EQ(k.Read(408), "13.3045");
    EXPECT_EQ(k.Read(411), "-250");
}

TEST(KelpaEdges, EveryVariableOfARegisterIsPolled)
{
    // Passing false leaves the model's variables out, so only the four added here are polled.
    KelpaRig k(kKindKelpa, false);
    for (int reg : {7502, 7504, 7506, 7506}) {
        TRegisterRow row{reg, 4, "v", "", 1.0f, 0.0f, nullptr, 0, 0};
        k.dev->AddChild(new TZmiennaNum(row, 4));
        // Each register holds its id minus 7000, so every variable can be checked against its own
        // id.
        k.slave.wide[reg] = FloatBits(float(reg - 7000));
    }
    k.rig.FirstCycle(*k.dev);
    // One block: both variables of 7506 take its value.
    EXPECT_EQ(devtest::ReadBlocks(k.slave.log, {3}), (std::vector<Block>{{7502, 5}}));
    // All four get their value, including both variables on 7506 (506 each).
    for (TZmienna* v = k.dev->FirstChild(); v; v = v->Next())
        EXPECT_EQ(v->GetValue(nullptr), v->id - 7000) << v->id;
}

} // namespace
} // namespace kalvero
