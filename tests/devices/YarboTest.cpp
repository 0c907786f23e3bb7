// The Yarbo controller: tables, one poll cycle and the parameter tree against the simulated
// slave, the device's decimal point and input status, the programs' register offsets, value
// writes, and polling from the libmodbus slave.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/Yarbo.h"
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

using devtest::Bytes;
using devtest::Fault;
using Block = std::pair<int, int>;

using devtest::Ansi;

// Every test below builds a fresh rig, so the slave's registers and its request log start anew for
// each case.
struct YarboRig : devtest::DriverRig<TYarbo> {
    explicit YarboRig()
        : DriverRig(std::make_unique<TYarbo>("Yarbo", ""), true)
    {
    }
};

TEST(YarboTables, MatchTheController)
{
    // Checks the family's tables for the Yarbo kind with 10 polled variables and 17 parameter
    // groups; each mismatch would come back as a line of text, so an empty list means they agree.
    EXPECT_EQ(devtest::CheckFamilyTables(YarboFamily(), {{{kKindYarbo, 10}}, 17}), std::vector<std::string>{});
}

TEST(YarboConformance, PollAndParameterTree)
{
    {
        YarboRig y;
        // Status: decimal point 2, both inputs in range; scaled values divided by 100.
        EXPECT_EQ(devtest::CheckPollCycle(y.rig, y.slave, *y.dev,
                                          [](devtest::SimSlave& s, const TZmienna& v) {
                                              // The status register is seeded with 0x8000. Its top
                                              // two bits give decimal point 2 (0x8000 >> 14), and
                                              // its low bits are clear, so both inputs count as in
                                              // range. The variable itself reads back as the
                                              // signed word, -32768.
                                              if (v.id == 4774) {
                                                  s.holding[v.id] = 0x8000;
                                                  return double(int16_t(0x8000));
                                              }
                                              // Every other register gets a negative seed from -1
                                              // to -97 to exercise signed reading; e.g. id 4777
                                              // gives 4777 % 97 = 24, so the seed is -25.
                                              const int seed = -(v.id % 97) - 1;
                                              s.holding[v.id] = uint16_t(seed);
                                              // Kind 4 variables follow the status word's decimal
                                              // point, so at decimal point 2 they are expected at
                                              // a hundredth of the raw value (-25 reads -0.25);
                                              // other kinds read the raw signed word.
                                              return v.kind == 4 ? seed / 100.0 : seed;
                                          }),
                  std::vector<std::string>{});
        // All ten polled variables, from 4774 to 4783, come in with one function 3 read that
        // starts at the status register.
        EXPECT_EQ(devtest::ReadBlocks(y.slave.log, {3}), (std::vector<Block>{{4774, 10}}));
    }
    // A new rig, so the tree check starts from an empty log and untouched registers.
    YarboRig y;
    std::vector<int> shown;
    EXPECT_EQ(devtest::CheckParameterTree(y.slave, *y.dev, shown), std::vector<std::string>{});
    std::vector<int> all;
    for (int g = 0; g < 17; ++g)
        all.push_back(g);
    // The tree must show every one of the 17 groups, 0 to 16, in order.
    EXPECT_EQ(shown, all);
}

TEST(YarboDriver, Registered)
{
    // The registry is built and the device classes are registered before the system initialises,
    // so its catalogue holds the entry looked up below by path.
    BuildPrototypeRegistry();
    RegisterDeviceClasses();
    TSystem sys;
    sys.Init();
    EXPECT_NE(dynamic_cast<TYarbo*>(BuildPrototypeRegistry().FindByType(kKindYarbo)), nullptr);
    auto* d = dynamic_cast<TYarbo*>(sys.Catalogue().FindByPath("Yarbo", 2));
    ASSERT_NE(d, nullptr);
    size_t n = 0;
    for (TZmienna* v = d->FirstChild(); v; v = v->Next())
        ++n;
    EXPECT_EQ(n, 10u);
    // A freshly registered device has decimal point 1 before any poll sets it from the status
    // word.
    EXPECT_EQ(d->DecimalPoint(), 1);
    EXPECT_EQ(dynamic_cast<TZmiennaNum*>(d->FindById(4779))->unit, "%");
    // An unknown kind shows nothing.
    TYarbo other("X", "", 105);
    std::string name;
    EXPECT_EQ(other.ParamName(0, name), 3);
}

TEST(YarboEdges, PolledByStatus)
{
    struct Case {
        const char* name;
        uint16_t status;
        double we1, we2, pv; // NoValue: no valid value
    };
    // The status word's top two bits are the decimal point; bits 0 to 1 and bits 2 to 3 flag the
    // first and the second input as out of range. E.g. 0x8008 >> 14 = 2, so raw 253 shows as 2.53
    // and raw 1000 as 10.0, while the 0x8 leaves the second input without a valid value.
    const std::vector<Case> cases = {
        {"decimal point 1", 0x4000, 25.3, -1.2, 100.0},
        {"decimal point 0", 0x0000, 253, -12, 1000},
        {"first input out of range", 0x4001, NoValue, -1.2, 100.0},
        {"second input out of range", 0x8008, 2.53, NoValue, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        YarboRig y;
        y.slave.holding[4774] = c.status;
        y.slave.holding[4775] = 253;
        // A negative raw value is stored as its 16-bit two's complement, so the driver must read
        // it as signed to get -12, or -1.2 at decimal point 1.
        y.slave.holding[4776] = uint16_t(-12);
        y.slave.holding[4777] = 1000;
        y.slave.holding[4779] = 455;
        y.rig.FirstCycle(*y.dev);
        EXPECT_EQ(y.dev->Status(), c.status);
        // The decimal point taken from the poll is exactly the status word's top two bits.
        EXPECT_EQ(y.dev->DecimalPoint(), c.status >> 14);
        for (const auto& [reg, want] : std::vector<std::pair<int, double>>{{4775, c.we1}, {4776, c.we2}, {4777, c.pv}}) {
            if (IsNoValue(want)) {
                EXPECT_FALSE(y.Var(reg).TestFlags(zfValid)) << reg;
            } else {
                EXPECT_DOUBLE_EQ(y.Var(reg).Value(), want) << reg;
            }
        }
        EXPECT_DOUBLE_EQ(y.Var(4779).Value(), 45.5); // scale 0.1, no decimal point
    }
}

TEST(YarboEdges, ParametersShownAndWritten)
{
    struct Case {
        const char* name;
        int decimalPoint;
        int index;
        const char* text; // UTF-8: written, then shown
        int status;
        int reg;          // the register written with function 6, 0 none
        uint16_t sent;
    };
    // The decimal point converts text to the device word: at 1, "25.5" becomes 255; at 2, "-9.99"
    // becomes -999, sent as 0xFC19. 10000 at decimal point 0 is past the set point's range, and
    // decimal point -1 makes the write impossible; neither sends anything. Program 15's last
    // segment lands on 4773 and program 2's first row on 4102.
    const std::vector<Case> cases = {
        {"sp at decimal point 1", 1, 23, "25.5", wsWritten, 4022, 255},
        {"sp at decimal point 2", 2, 23, "-9.99", wsWritten, 4022, uint16_t(-999)},
        {"sp past its range", 0, 23, "10000", wsLimits, 0, 0},
        {"sp without a decimal point", -1, 23, "1", wsImpossible, 0, 0},
        {"tenths", 1, 3, "12.5", wsWritten, 4002, 125},
        {"a list from its minimum", 1, 1, "Cromel-kopel", wsWritten, 4000, 12},
        {"program 15, last segment", 1, 1648, "y4y3y2y1", wsWritten, 4773, 15},
        {"program 2, first row", 1, 301, "7", wsWritten, 4102, 7},
        {"the hidden item", 1, 52, "1", wsLimits, 0, 0},
        {"measured values take 0 alone", 1, 102, "1.0", wsLimits, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        YarboRig y;
        // The decimal point is set straight on the driver, so these cases need no read of the
        // settings group first.
        y.dev->SetDecimalPoint(c.decimalPoint);
        std::string message;
        EXPECT_EQ(y.dev->WriteParam(c.index, Ansi(c.text).c_str(), message), c.status);
        // A refused write must leave the log empty, so no request reaches the slave.
        if (!c.reg) {
            EXPECT_TRUE(y.slave.log.empty());
            continue;
        }
        // Exactly one single-register write (function 6) must go to the case's register, carrying
        // the converted word.
        ASSERT_EQ(y.slave.log.size(), 1u);
        EXPECT_EQ(y.slave.log[0].function, 6);
        EXPECT_EQ(y.slave.log[0].reg, c.reg);
        EXPECT_EQ(y.slave.Holding(c.reg), c.sent);
        // Reading the item back shows the text that was written, after the same Ansi conversion.
        EXPECT_EQ(y.Read(c.index), Ansi(c.text));
    }
}

TEST(YarboEdges, DecimalPointFromGoodGroupReadsOnly)
{
    YarboRig y;
    // Register 4004 holds the settings group's decimal point, and reading group 0 takes it, so raw
    // 1234 at 4022 shows as 12.34.
    y.slave.holding[4004] = 2;
    y.slave.holding[4022] = 1234;
    y.Read(0);
    EXPECT_EQ(y.dev->DecimalPoint(), 2);
    EXPECT_EQ(y.Read(23), "12.34");
    y.slave.fault = Fault::Silent;
    y.Read(0);
    EXPECT_EQ(y.dev->DecimalPoint(), 2);
    EXPECT_EQ(y.Read(23), "????");
    // The status register in the measured group sets it as well.
    y.slave.fault = Fault::None;
    y.slave.holding[4774] = 0x4000;
    // Index 100 reads the measured group, whose status word 0x4000 gives decimal point 1 (0x4000
    // >> 14).
    y.Read(100);
    EXPECT_EQ(y.dev->DecimalPoint(), 1);
    y.slave.holding[4004] = 3;
    y.Read(0);
    EXPECT_EQ(y.Read(23), "????");
}

TEST(YarboEdges, ValueWrites)
{
    YarboRig y;
    // Decimal point 1 applies to the decimal-point values below, while 4779 keeps its own 0.1
    // scale.
    y.dev->SetDecimalPoint(1);
    struct Case {
        int reg;
        const char* text;
        int status;
        uint8_t function;
        Bytes data;
    };
    // The negative of a register id addresses a value variable directly. 4778 goes out as function
    // 16 with 253 (0x00FD), -2 goes as 0xFFFE with function 6, and 12.5 passes through scale 0.1
    // to go as 125 (0x007D).
    const std::vector<Case> cases = {
        {4778, "25.3", wsWritten, 16, {0x00, 0xFD}}, // 253 at decimal point 1
        {4781, "-2", wsWritten, 6, {0xFF, 0xFE}},
        {4779, "12.5", wsWritten, 6, {0x00, 0x7D}}, // scale 0.1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reg);
        y.dev->FindById(c.reg)->SetFlags(zfWritable, 1);
        // The rig is shared across cases, so the log is cleared each time and the one logged
        // request belongs to this case.
        y.slave.log.clear();
        std::string message;
        EXPECT_EQ(y.dev->WriteParam(-c.reg, c.text, message), c.status);
        ASSERT_EQ(y.slave.log.size(), 1u);
        EXPECT_EQ(y.slave.log[0].function, c.function);
        EXPECT_EQ(y.slave.log[0].data, c.data);
        // After the write the variable itself holds the value that was written.
        EXPECT_DOUBLE_EQ(y.Var(c.reg).Value(), std::stod(c.text));
    }
}

TEST(YarboPeer, PolledByTheThreadFromTheModbusSlave)
{
    // The driver is built with its variables and handed to the peer, which polls it from a thread
    // against a libmodbus slave whose holding registers follow SlaveHolding.
    auto* dev = new TYarbo("Yarbo", "");
    dev->CreateVariables();
    devtest::DriverPeer peer(dev);
    ASSERT_TRUE(peer.Started());
    // The slave's status word: decimal point 2, both inputs out of range.
    const uint16_t status = SlaveHolding(4774);
    ASSERT_EQ(status >> 14, 2);
    ASSERT_NE(status & 0x3, 0);
    ASSERT_NE(status & 0xC, 0);
    auto valid = [&](int reg) { return dev->FindById(reg)->TestFlags(zfValid); };
    // Waits until the first and the last register of the block, 4774 and 4783, are both valid, so
    // that a poll covering the block has landed.
    ASSERT_TRUE(peer.PollUntil([&] { return valid(4774) && valid(4783); }));
    // The status word flags both inputs as out of range, so their values stay invalid.
    EXPECT_FALSE(valid(4775));
    EXPECT_FALSE(valid(4776));
    for (int reg : {4777, 4778})
        EXPECT_DOUBLE_EQ(dev->FindById(reg)->GetValue(nullptr), int16_t(SlaveHolding(reg)) / 100.0) << reg;
    EXPECT_DOUBLE_EQ(dev->FindById(4779)->GetValue(nullptr), int16_t(SlaveHolding(4779)) * 0.1);
    EXPECT_EQ(dev->FindById(4783)->GetValue(nullptr), int16_t(SlaveHolding(4783)));
    EXPECT_EQ(dev->DecimalPoint(), 2);
}

} // namespace
} // namespace kalvero
