// The Mivra, Sulma and Ronto binary modules: tables, one poll cycle and the parameter tree
// against the simulated slave, output switching by value writes, and polling from the
// libmodbus slave.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/Mivra.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"
#include "tests/devices/DriverRig.h"
#include "tests/devices/Conformance.h"
#include "tests/devices/DriverPeer.h"
#include "tests/devices/TableCheck.h"
#include "tests/peers/SlavePattern.h"

namespace kalvero {
namespace {

using devtest::Bytes;
using devtest::Fault;
using Block = std::pair<int, int>;

using devtest::Ansi;

// Tests the TMivra driver for the Mivra, Sulma and Ronto modules, with 5, 11 and 9 variables.
// These modules use signed 16-bit holding registers rather than floats, so writes carry two bytes.
// Each test builds its own rig with a simulated slave and checks the request log. Parameters are
// written with function 6. Output variables are switched with function 16 once they are made
// writable. The last test hands a device to a DriverPeer and waits until a polling thread has
// marked every variable valid.
struct MivraRig : devtest::DriverRig<TMivra> {
    explicit MivraRig(int32_t kind)
        : DriverRig(std::make_unique<TMivra>("Modul", "", kind), true)
    {
    }
};

TEST(MivraTables, MatchTheModules)
{
    // The 4 matches the four groups, 0 to 3, that the models show between them.
    EXPECT_EQ(devtest::CheckFamilyTables(MivraFamily(), {{{kKindMivra, 5}, {kKindSulma, 11}, {kKindRonto, 9}}, 4}),
              std::vector<std::string>{});
}

TEST(MivraConformance, PollAndParameterTreeOfEveryModel)
{
    struct Case {
        int32_t kind;
        std::vector<int> groups;
        std::vector<Block> reads;
    };
    const std::vector<Case> cases = {
        {kKindMivra, {0, 1}, {{4000, 5}}},
        {kKindSulma, {0, 2}, {{4000, 11}}},
        // Id at 4200 and the outputs from 4205 in one block; 4201 to 4204 are read and dropped.
        {kKindRonto, {0, 3}, {{4200, 13}}},
        {154, {0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The poll check runs only for kinds that read registers.
        if (!c.reads.empty()) {
            MivraRig m(c.kind);
            EXPECT_EQ(devtest::CheckPollCycle(m.rig, m.slave, *m.dev,
                                              [&](devtest::SimSlave& s, const TZmienna& v) {
                                                  // Negative values prove the registers are signed.
                                                  s.holding[v.id] = uint16_t(-(v.id % 50) - 1);
                                                  return -(v.id % 50) - 1.0;
                                              }),
                      std::vector<std::string>{});
            // The Ronto block ends at 4212: one Id register plus eight outputs from 4205.
            EXPECT_EQ(devtest::ReadBlocks(m.slave.log, {3}), c.reads);
        }
        MivraRig m(c.kind);
        std::vector<int> shown;
        EXPECT_EQ(devtest::CheckParameterTree(m.slave, *m.dev, shown), std::vector<std::string>{});
        EXPECT_EQ(shown, c.groups);
    }
}

TEST(MivraDriver, Registered)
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
    for (const Case& c : std::vector<Case>{{kKindMivra, "Mivra", 5}, {kKindSulma, "Sulma", 11}, {kKindRonto, "Ronto", 9}}) {
        EXPECT_NE(dynamic_cast<TMivra*>(BuildPrototypeRegistry().FindByType(c.kind)), nullptr) << c.name;
        auto* d = dynamic_cast<TMivra*>(sys.Catalogue().FindByPath(c.name, 2));
        ASSERT_NE(d, nullptr) << c.name;
        size_t n = 0;
        for (TZmienna* v = d->FirstChild(); v; v = v->Next())
            ++n;
        EXPECT_EQ(n, c.variables) << c.name;
        // The registered prototypes all report 4000 and 5, even the Ronto, whose poll starts at
        // 4200.
        EXPECT_EQ(d->firstRegister, 4000u);
        EXPECT_EQ(d->blockRegisters, 5);
    }
}

TEST(MivraEdges, TreeAndParameterWrites)
{
    struct Case {
        const char* name;
        int32_t kind;
        int index;
        const char* text; // null: a tree query, `status` is the node kind
        int status;
        int reg = 0;
        Bytes data{};
    };
    const std::vector<Case> cases = {
        {"Mivra hides the Sulma's group", kKindMivra, 200, nullptr, 3},
        {"Mivra hides the outputs", kKindMivra, 300, nullptr, 3},
        {"Ronto hides the inputs", kKindRonto, 100, nullptr, 3},
        {"a model without prototype has the first group", 155, 5, nullptr, 2},
        {"115200 to Baud", kKindMivra, 2, "115200", wsWritten, 4201, {0x00, 0x06}},
        {"Zastosuj to OK", kKindSulma, 5, "Zastosuj", wsWritten, 4204, {0x00, 0x01}},
        {"a safe state", kKindRonto, 316, "1", wsWritten, 4220, {0x00, 0x01}},
        {"a safe state beyond 0 and 1", kKindRonto, 316, "2", wsLimits},
        {"a measured row is no parameter to write", kKindMivra, 104, "1", wsLimits},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MivraRig m(c.kind);
        if (!c.text) {
            std::string name;
            EXPECT_EQ(m.dev->ParamName(c.index, name), c.status);
            continue;
        }
        std::string message;
        // Ansi turns the UTF-8 text into the Cp1250 text that WriteParam parses.
        EXPECT_EQ(m.dev->WriteParam(c.index, Ansi(c.text).c_str(), message), c.status);
        // A case with no register must send nothing.
        if (!c.reg) {
            EXPECT_TRUE(m.slave.log.empty());
            continue;
        }
        ASSERT_EQ(m.slave.log.size(), 1u);
        EXPECT_EQ(m.slave.log[0].function, 6);
        EXPECT_EQ(m.slave.log[0].reg, c.reg);
        EXPECT_EQ(m.slave.log[0].data, c.data);
    }
}

TEST(MivraEdges, OutputsSwitchedByValueWrites)
{
    MivraRig m(kKindRonto);
    // One full cycle first brings the link to kCommOk, so the writes below are attempted.
    m.rig.FirstCycle(*m.dev);
    ASSERT_EQ(m.dev->CommState(), kCommOk);
    // Output 3 is register 4207, the third of the outputs from 4205.
    TZmienna* wy3 = m.dev->FindById(4207);
    std::string message;
    // Without the writable flag the variable is read-only.
    EXPECT_EQ(m.dev->WriteParam(-4207, "1", message), wsReadOnly);
    EXPECT_EQ(message, LoadStr(50004));
    wy3->SetFlags(zfWritable, 1);
    m.slave.log.clear();
    // A value write uses function 16 for one register, unlike function 6 for parameters. The
    // slave's register and the variable's value both read 1 right after the write.
    EXPECT_EQ(m.dev->WriteParam(-4207, "1", message), wsWritten);
    ASSERT_EQ(m.slave.log.size(), 1u);
    EXPECT_EQ(m.slave.log[0].function, 16);
    EXPECT_EQ(m.slave.log[0].reg, 4207);
    EXPECT_EQ(m.slave.log[0].count, 1);
    EXPECT_EQ(m.slave.Holding(4207), 1);
    EXPECT_EQ(wy3->GetValue(nullptr), 1);
    // A negative index names a variable by id, and there is none at 4300.
    EXPECT_EQ(m.dev->WriteParam(-4300, "1", message), wsImpossible); // no such variable

    // Three unconfirmed writes in a row, then one failed poll: no link at once.
    m.slave.fault = Fault::Silent;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m.dev->WriteParam(-4207, "0", message), wsImpossible);
    m.slave.log.clear();
    // After the wait, one cycle sends a single request, and that failure ends the link.
    m.rig.Wait(1);
    m.rig.Cycle(*m.dev);
    EXPECT_EQ(m.slave.log.size(), 1u);
    EXPECT_EQ(m.dev->CommState(), kCommNoLink);
    // With no link, the write returns 0 with message 50007 and is never sent.
    EXPECT_EQ(m.dev->WriteParam(-4207, "1", message), 0);
    EXPECT_EQ(message, LoadStr(50007));
}

TEST(MivraPeer, PolledByTheThreadFromTheModbusSlave)
{
    auto* dev = new TMivra("Sulma", "", kKindSulma);
    dev->CreateVariables();
    devtest::DriverPeer peer(dev);
    ASSERT_TRUE(peer.Started());
    // Polling continues until every variable carries zfValid.
    auto allValid = [&] {
        for (TZmienna* v = dev->FirstChild(); v; v = v->Next())
            if (!v->TestFlags(zfValid))
                return false;
        return true;
    };
    ASSERT_TRUE(peer.PollUntil(allValid));
    for (TZmienna* v = dev->FirstChild(); v; v = v->Next())
        EXPECT_EQ(v->GetValue(nullptr), double(int16_t(SlaveHolding(v->id)))) << v->id;
    EXPECT_EQ(dev->CommState(), kCommOk);
}

} // namespace
} // namespace kalvero
