// The Hevik and Gavro energy counters: tables, one poll cycle and the parameter tree against
// the simulated slave, values over two and three registers, rows of one model only, refused
// writes, and polling from the libmodbus slave.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/Hevik.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/ansi/Cp1250.h"
#include "tests/devices/DriverRig.h"
#include "tests/devices/Conformance.h"
#include "tests/devices/DriverPeer.h"
#include "tests/devices/TableCheck.h"
#include "tests/peers/SlavePattern.h"

namespace kalvero {
namespace {

using Block = std::pair<int, int>;

using devtest::Ansi;

// SetLong passes straight to the slave, which stores a 32-bit value across two registers.
struct HevikRig : devtest::DriverRig<THevik> {
    explicit HevikRig(int32_t kind)
        : DriverRig(std::make_unique<THevik>("Licznik", "", kind), true)
    {
    }
    void SetLong(int reg, int32_t v) { slave.SetLong(reg, v); }
};

// Poll seeds: 32-bit values over two registers for types 3 and 5.
double Seed(devtest::SimSlave& s, const TZmienna& v)
{
    // The seed lies in 1..97. For id 4011 it is 4011 % 97 + 1 = 35. A type 3 variable then gets
    // -3500000 and must read as -35000, which is the raw value divided by 100 as "long*100" in
    // DataTypeNames says. Type 5 ("long") keeps -3500000.
    const int seed = v.id % 97 + 1;
    if (v.kind == 3 || v.kind == 5) {
        s.SetLong(v.id, -100000 * seed);
        return v.kind == 3 ? -1000.0 * seed : -100000.0 * seed;
    }
    // Every other type gets the small positive seed in a single 16-bit register.
    s.holding[v.id] = uint16_t(seed);
    return seed;
}

TEST(HevikTables, MatchTheCounters)
{
    // Hevik must build 13 variables and Gavro 10, in five groups, and both catalogue templates
    // must be THevik drivers.
    EXPECT_EQ(devtest::CheckFamilyTables(HevikFamily(), {{{kKindHevik, 13}, {kKindGavro, 10}}, 5}),
              std::vector<std::string>{});
    BuildPrototypeRegistry();
    RegisterDeviceClasses();
    TSystem sys;
    sys.Init();
    for (const char* name : {"Hevik", "Gavro"})
        EXPECT_NE(dynamic_cast<THevik*>(sys.Catalogue().FindByPath(name, 2)), nullptr) << name;
}

TEST(HevikConformance, PollAndParameterTreeOfEveryModel)
{
    struct Case {
        int32_t kind;
        std::vector<Block> reads;
    };
    for (const Case& c : std::vector<Case>{{kKindHevik, {{4000, 27}}}, {kKindGavro, {{4000, 21}}}}) {
        SCOPED_TRACE(c.kind);
        {
            // The poll check runs in its own scope, so the tree walk below starts with a fresh
            // rig, slave and log.
            HevikRig h(c.kind);
            EXPECT_EQ(devtest::CheckPollCycle(h.rig, h.slave, *h.dev, Seed), std::vector<std::string>{});
            EXPECT_EQ(devtest::ReadBlocks(h.slave.log, {3}), c.reads);
        }
        // Every item is read-only here: the tree is walked and each shown item has a value.
        HevikRig h(c.kind);
        std::vector<int> shown;
        for (const auto& [g, name] : devtest::VisibleGroups(*h.dev)) {
            shown.push_back(g);
            h.Read(g * 100);
            for (int n : devtest::VisibleItems(*h.dev, g))
                EXPECT_NE(h.Read(g * 100 + n), "????") << g << " " << n;
        }
        EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4}));
    }
}

TEST(HevikEdges, ValuesShown)
{
    HevikRig h(kKindHevik);
    // These registers supply the date: 2012, 315 and 1430 appear as "2012-03-15 14:30".
    h.slave.holding[4001] = 2012;
    h.slave.holding[4002] = 315;
    h.slave.holding[4003] = 1430;
    h.SetLong(4004, 1234);
    h.SetLong(4011, 1234567);
    h.SetLong(4025, -5);
    h.slave.holding[4041] = 125;
    h.slave.holding[4050] = 2;
    h.slave.holding[4060] = 1;
    h.slave.holding[4061] = 2;
    h.slave.holding[4062] = 7;
    h.slave.holding[4063] = 9;
    // Groups 0, 2, 3 and 4 are read first, because each item's text comes from its group's last
    // read.
    for (int g : {0, 2, 3, 4})
        h.Read(g * 100);
    struct Case {
        int index;
        const char* text;
    };
    // Index 5 pads the long at 4004 to eight digits. Index 7 shows 1234567 divided by 100. Index
    // 404 joins 4060 and 4061 as 1 * 65536 + 2 = 65538.
    const std::vector<Case> cases = {
        {2, "2012-03-15 14:30"},
        {5, "00001234"},
        {7, "12345.67"},
        {21, "-0.05"},
        {201, "12.5"},
        {301, "15 min, podokres 15 min"},
        {404, "65538"},
        // The Gavro's row of 4062 is hidden in a Hevik; the row after it keeps its register.
        {407, "9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(h.Read(c.index), Ansi(c.text)) << c.index;
    std::string name;
    // ParamName returns 4 for a hidden row, as the Jomek cases note. Here item 406 is the
    // Gavro-only row.
    EXPECT_EQ(h.dev->ParamName(406, name), 4);
    EXPECT_EQ(h.dev->ParamName(3, name), 4); // a placeholder

    // The poll stores the energy in kWh.
    h.rig.FirstCycle(*h.dev);
    EXPECT_DOUBLE_EQ(dynamic_cast<TZmiennaNum*>(h.dev->FindById(4011))->Value(), 12345.67);
    EXPECT_DOUBLE_EQ(dynamic_cast<TZmiennaNum*>(h.dev->FindById(4004))->Value(), 1234);
}

TEST(HevikEdges, GavroHidesThePhasesAndEveryWriteIsRefused)
{
    HevikRig g(kKindGavro);
    std::string name;
    // Items 17, 19 and 21 are hidden in a Gavro, while row 406, hidden in a Hevik, is shown (2).
    for (int item : {17, 19, 21})
        EXPECT_EQ(g.dev->ParamName(item, name), 4) << item;
    EXPECT_EQ(g.dev->ParamName(406, name), 2);
    // Every kind of index is refused with 0 and the same message, ending in the device name
    // "Licznik": settings, groups, a negative variable id, 0 and an index past every group.
    for (int index : {1, 7, 301, -4011, 0, 900}) {
        std::string message;
        EXPECT_EQ(g.dev->WriteParam(index, "1", message), 0) << index;
        EXPECT_EQ(message, Ansi("Opcja niedostępna dla Licznik")) << index;
    }
    EXPECT_TRUE(g.slave.log.empty());
    std::string types;
    g.dev->DataTypeNames(types);
    // The names are joined with '\r' in type order, so type 3 is "long*100" and type 5 is "long".
    EXPECT_EQ(types, "unsigned int\rint\rlong*100\rint*10\rlong\rint\rint\rint");
}

TEST(HevikPeer, PolledByTheThreadFromTheModbusSlave)
{
    auto* dev = new THevik("Hevik", "", kKindHevik);
    dev->CreateVariables();
    devtest::DriverPeer peer(dev);
    ASSERT_TRUE(peer.Started());
    auto allValid = [&] {
        for (TZmienna* v = dev->FirstChild(); v; v = v->Next())
            if (!v->TestFlags(zfValid))
                return false;
        return true;
    };
    ASSERT_TRUE(peer.PollUntil(allValid));
    // A two-register value puts its high word first, and the 32 bits are then read as signed, as
    // the driver must do.
    auto wide = [](int reg) { return double(int32_t(uint32_t(SlaveHolding(reg)) << 16 | SlaveHolding(reg + 1))); };
    EXPECT_EQ(dev->FindById(4000)->GetValue(nullptr), SlaveHolding(4000));
    EXPECT_EQ(dev->FindById(4004)->GetValue(nullptr), wide(4004));
    // Every second register from 4011 to 4025 holds a long stored in hundredths.
    for (int reg = 4011; reg <= 4025; reg += 2)
        EXPECT_DOUBLE_EQ(dev->FindById(reg)->GetValue(nullptr), wide(reg) * 0.01) << reg;
}

} // namespace
} // namespace kalvero
