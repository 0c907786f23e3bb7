// The Zilvo controllers: tables, one poll cycle and the parameter tree against the simulated
// slave, offset values with the inputs' and channels' decimal points, the programs' register
// offsets, formula variables, value writes, and polling from the libmodbus slave.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/Zilvo.h"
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

// Defaults to the ZilvoP model with its variables; each test builds its own rig, so the registers
// and the log start fresh.
struct ZilvoRig : devtest::DriverRig<TZilvo> {
    explicit ZilvoRig(int32_t kind = kKindZilvoP, bool variables = true)
        : DriverRig(std::make_unique<TZilvo>("Regulator", "", kind), variables)
    {
    }
};

// Poll seeds: offset values sent with their offset; the channels' status words give them one
// decimal; the other registers signed.
double Seed(devtest::SimSlave& s, const TZmienna& v)
{
    // 6007 and 6008 are the two channels' status words; a value of 1 gives each channel one
    // decimal and no invalid bit.
    if (v.id == 6007 || v.id == 6008) {
        s.holding[v.id] = 1;
        return 1;
    }
    // Kind 4 registers hold offset values, where the raw word is the value plus 9999; e.g. id 6000
    // gives 6000 % 97 + 1 = 84, sent as 10083. Those from 6009 up belong to the channels and take
    // the one decimal, so 84 becomes 8.4; the inputs below 6009 take none.
    const int seed = v.id % 97 + 1;
    if (v.kind == 4) {
        s.holding[v.id] = uint16_t(seed + 9999);
        return v.id >= 6009 ? seed / 10.0 : seed;
    }
    // Every other register is seeded negative to exercise signed reading.
    s.holding[v.id] = uint16_t(-seed);
    return -seed;
}

TEST(ZilvoTables, MatchTheControllers)
{
    // Each of the three models has 13 polled variables, and the family has 20 parameter groups.
    EXPECT_EQ(devtest::CheckFamilyTables(ZilvoFamily(), {{{kKindZilvoS, 13}, {kKindZilvoP, 13}, {kKindZilvoV, 13}}, 20}),
              std::vector<std::string>{});
}

TEST(ZilvoConformance, PollAndParameterTreeOfEveryModel)
{
    std::vector<int> programs;
    for (int g = 0; g < 20; ++g)
        programs.push_back(g);
    struct Case {
        int32_t kind;
        std::vector<int> groups;
    };
    // The S and V models show only groups 0 to 3, while the P model also shows its program groups,
    // all 20.
    const std::vector<Case> cases = {
        {kKindZilvoS, {0, 1, 2, 3}},
        {kKindZilvoP, programs},
        {kKindZilvoV, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        {
            ZilvoRig z(c.kind);
            EXPECT_EQ(devtest::CheckPollCycle(z.rig, z.slave, *z.dev, Seed), std::vector<std::string>{});
            // Every model reads its 13 variables as one function 3 block from 6000.
            EXPECT_EQ(devtest::ReadBlocks(z.slave.log, {3}), (std::vector<Block>{{6000, 13}}));
        }
        ZilvoRig z(c.kind);
        std::vector<int> shown;
        EXPECT_EQ(devtest::CheckParameterTree(z.slave, *z.dev, shown), std::vector<std::string>{});
        EXPECT_EQ(shown, c.groups);
    }
}

TEST(ZilvoDriver, RegisteredWithItsDefaults)
{
    BuildPrototypeRegistry();
    RegisterDeviceClasses();
    TSystem sys;
    sys.Init();
    for (const char* name : {"ZilvoS", "ZilvoP", "ZilvoV"}) {
        auto* d = dynamic_cast<TZilvo*>(sys.Catalogue().FindByPath(name, 2));
        ASSERT_NE(d, nullptr) << name;
        size_t n = 0;
        for (TZmienna* v = d->FirstChild(); v; v = v->Next())
            ++n;
        EXPECT_EQ(n, 13u) << name;
        // Each catalogue entry carries these register defaults and gives input 1 decimal point 1.
        EXPECT_EQ(d->firstRegister, 4774u);
        EXPECT_EQ(d->blockRegisters, 10);
        EXPECT_EQ(d->State().inputPoint[0], 1);
    }
    TZilvo dev("Z", "", kKindZilvoP);
    std::string names;
    dev.DataTypeNames(names);
    // Nine data type names, separated by carriage returns.
    EXPECT_EQ(names, "unsigned int\rint\rint\rpint\rint\rint\rint\rint\rexp");
    // The copy keeps the device's decimal points and status words.
    dev.ChangeState<TZilvoState>([](TZilvoState& s) {
        s.inputPoint[2] = 2;
        s.channel[1] = 5;
    });
    std::unique_ptr<TZmienna> copy(dev.Clone());
    auto* z = dynamic_cast<TZilvo*>(copy.get());
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->State().inputPoint[2], 2);
    EXPECT_EQ(z->State().channel[1], 5);
}

TEST(ZilvoEdges, PolledValuesByStatus)
{
    struct Case {
        const char* name;
        uint16_t status1, status2;
        double pv1, sp2; // NoValue: no valid value
    };
    const std::vector<Case> cases = {
        {"one decimal", 1, 0, 25.0, 5},
        {"two decimals", 2, 1, 2.5, 0.5},
        {"bit 2: invalid", 5, 0, NoValue, 5},
        {"bit 3: invalid", 0, 8, 250, NoValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZilvoRig z(kKindZilvoS);
        // 10249 - 9999 = 250, an input's offset value with no decimal point applied by the poll.
        z.slave.holding[6000] = 10249;
        // Channel 1's status word governs 6009 and channel 2's governs 6012. The low bits set the
        // decimals, so 10249 reads 25.0 at 1 and 2.5 at 2, and 10004 reads 0.5 at 1. A status of 5
        // (bit 2 set) voids 6009, and 8 (bit 3) voids 6012.
        z.slave.holding[6007] = c.status1;
        z.slave.holding[6008] = c.status2;
        z.slave.holding[6009] = 10249;
        z.slave.holding[6012] = 10004;
        z.rig.FirstCycle(*z.dev);
        EXPECT_EQ(z.dev->State().channel[0], c.status1);
        EXPECT_DOUBLE_EQ(z.Var(6000).Value(), 250); // the inputs take no decimal point here
        for (const auto& [reg, want] : std::vector<std::pair<int, double>>{{6009, c.pv1}, {6012, c.sp2}}) {
            if (IsNoValue(want)) {
                EXPECT_FALSE(z.Var(reg).TestFlags(zfValid)) << reg;
            } else {
                EXPECT_TRUE(z.Var(reg).TestFlags(zfValid)) << reg;
                EXPECT_DOUBLE_EQ(z.Var(reg).Value(), want) << reg;
            }
        }
    }
}

TEST(ZilvoEdges, ParametersShownAndWritten)
{
    struct Case {
        const char* name;
        int index;
        const char* text; // UTF-8: written, then shown
        int status;
        int reg;          // the register written with function 6, 0 none
        uint16_t sent;
    };
    // Offset values are scaled by their input's decimal point and then sent plus 9999. At decimal
    // point 1, 25.5 becomes 255 + 9999 = 10254. At input 3's decimal point 2, -1.25 becomes -125 +
    // 9999 = 9874. One item uses 99 instead, so -9.9 in tenths is -99 + 99 = 0. Binary items take
    // digit strings, 10011 being 19, and refuse 100000, which is 32. Program 15's last row lands
    // at 4202 + 1120 = 5322.
    const std::vector<Case> cases = {
        {"offset value at input 1's decimal point", 19, "25.5", wsWritten, 4018, 10254},
        {"input 3's decimal point 2", 21, "-1.25", wsWritten, 4020, 9874},
        {"program 3, segment 1 set point", 706, "1.5", wsWritten, 4290, 10014},
        {"program 15, its last table row", 1978, "y4y3y2y1", wsWritten, 4202 + 1120, 15},
        {"binary digits", 501, "10011", wsWritten, 4125, 19},
        {"binary beyond 31", 501, "100000", wsLimits, 0, 0},
        {"hundredths", 7, "12.34", wsWritten, 4006, 1234},
        {"tenths with offset 99", 238, "-9.9", wsWritten, 4117, 0},
        {"a list from its minimum", 1, "Ni100", wsWritten, 4000, 3},
        {"a measured item takes 0 alone", 301, "25.0", wsLimits, 0, 0},
        {"a program item of the ZilvoP", 401, "1", wsWritten, 5994, 1},
        {"a security code", 213, "1234", wsWritten, 4092, 1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZilvoRig z;
        // Input decimal points 1, 0 and 2.
        z.slave.holding[4015] = 1;
        z.slave.holding[4016] = 0;
        z.slave.holding[4017] = 2;
        // Reading group 0 takes the input decimal points from 4015 to 4017 into the driver's state
        // before the write; the log is then cleared so that only the write is counted.
        z.Read(0);
        z.slave.log.clear();
        std::string message;
        EXPECT_EQ(z.dev->WriteParam(c.index, Ansi(c.text).c_str(), message), c.status);
        if (!c.reg) {
            EXPECT_TRUE(z.slave.log.empty());
            continue;
        }
        ASSERT_EQ(z.slave.log.size(), 1u);
        EXPECT_EQ(z.slave.log[0].function, 6);
        EXPECT_EQ(z.slave.log[0].reg, c.reg);
        EXPECT_EQ(z.slave.Holding(c.reg), c.sent);
        // A security code is written as given but read back masked as "****".
        EXPECT_EQ(z.Read(c.index), c.index == 213 ? "****" : Ansi(c.text));
    }
}

TEST(ZilvoEdges, DecimalPointsComeFromGoodReadsOnly)
{
    ZilvoRig z;
    z.slave.holding[4015] = 1;
    // With input 1's decimal point 1, raw 10249 at 6000 makes index 301 show 250 as 25.0 once
    // groups 0 and 300 are read; index 19's -999.9 is a raw word of 0 less 9999, at one decimal.
    z.slave.holding[6000] = 10249;
    z.Read(0);
    z.Read(300);
    EXPECT_EQ(z.Read(301), "25.0"); // We1 at input 1's decimal point
    EXPECT_EQ(z.Read(19), "-999.9");
    // A failed read shows no values and leaves the decimal points as they were.
    z.slave.fault = Fault::Silent;
    z.Read(0);
    EXPECT_EQ(z.dev->State().inputPoint[0], 1);
    EXPECT_EQ(z.Read(16), "????");
    // Group 300 is not read again and the decimal point is unchanged, so We1 still shows 25.0.
    EXPECT_EQ(z.Read(301), "25.0");
    // A decimal point outside 0 to 2 shows no offset value, and writes none.
    z.slave.fault = Fault::None;
    z.slave.holding[4015] = 3;
    z.Read(0);
    EXPECT_EQ(z.Read(19), "????");
    // uint16_t(-1) is 65535, so the write is reported impossible rather than out of limits.
    z.slave.holding[4015] = uint16_t(-1);
    z.Read(0);
    std::string message;
    EXPECT_EQ(z.dev->WriteParam(19, "1", message), wsImpossible);
}

TEST(ZilvoEdges, TreeOfTheModels)
{
    struct Case {
        int32_t kind;
        int index;
        int node;
    };
    // The node that ParamName returns depends on the model as well as the index: 318 gives 4 on
    // the S but 2 on the P, 1900 gives 3 on the V but 1 on the P, and 2000 and 57 give 0 on the P.
    const std::vector<Case> cases = {
        {kKindZilvoS, 400, 3}, {kKindZilvoS, 500, 3}, {kKindZilvoV, 1900, 3}, {kKindZilvoS, 317, 2},
        {kKindZilvoS, 318, 4}, {kKindZilvoV, 326, 4}, {kKindZilvoP, 318, 2}, {kKindZilvoP, 1900, 1},
        {kKindZilvoP, 6, 4},   {kKindZilvoP, 2000, 0}, {kKindZilvoP, 57, 0},
    };
    for (const Case& c : cases) {
        TZilvo dev("Z", "", c.kind);
        std::string name;
        EXPECT_EQ(dev.ParamName(c.index, name), c.node) << c.kind << " " << c.index;
    }
}

TEST(ZilvoEdges, FormulasAndValueWrites)
{
    ZilvoRig z(kKindZilvoS);
    // A kind 9 row with the formula "2+3" is added at id 6100, outside the registers the device
    // reads.
    TRegisterRow formula{6100, 9, "f", "", 1, 0, "2+3", 0, 0};
    z.dev->AddChild(new TZmiennaNum(formula, 9));
    z.rig.FirstCycle(*z.dev);
    // The formula variable adds nothing to the read, which is still 13 registers from 6000, and
    // the formula evaluates to 5.
    EXPECT_EQ(devtest::ReadBlocks(z.slave.log, {3}), (std::vector<Block>{{6000, 13}}));
    EXPECT_EQ(z.Var(6100).Value(), 5);
    // Clearing its valid flag and letting a period pass shows that the next cycle computes the
    // formula again.
    z.Var(6100).SetFlags(zfValid, 0);
    z.rig.Wait(1);
    z.rig.Cycle(*z.dev);
    EXPECT_TRUE(z.Var(6100).TestFlags(zfValid));

    struct Case {
        int reg;
        const char* text;
        int status;
        uint8_t function;
        Bytes data;
    };
    // 6000 is an offset value, so 25 goes as 25 + 9999 = 10024 (0x2728) with function 16. 6003 is
    // signed, so -2 goes as 0xFFFE with function 6. The formula variable is read-only and 6050 has
    // no variable, so neither sends anything.
    const std::vector<Case> cases = {
        {6000, "25", wsWritten, 16, {0x27, 0x28}}, // 25 + 9999
        {6003, "-2", wsWritten, 6, {0xFF, 0xFE}},
        {6100, "1", wsReadOnly, 0, {}},
        {6050, "1", wsImpossible, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reg);
        // 6050 has no variable, so no flag is set for it and its write finds nothing to change.
        if (TZmienna* v = z.dev->FindById(c.reg))
            v->SetFlags(zfWritable, 1);
        z.slave.log.clear();
        std::string message;
        EXPECT_EQ(z.dev->WriteParam(-c.reg, c.text, message), c.status);
        if (c.status != wsWritten) {
            EXPECT_TRUE(z.slave.log.empty());
            continue;
        }
        ASSERT_EQ(z.slave.log.size(), 1u);
        EXPECT_EQ(z.slave.log[0].function, c.function);
        EXPECT_EQ(z.slave.log[0].data, c.data);
        EXPECT_EQ(z.Var(c.reg).Value(), std::stod(c.text));
    }
}

TEST(ZilvoPeer, PolledByTheThreadFromTheModbusSlave)
{
    auto* dev = new TZilvo("ZilvoP", "", kKindZilvoP);
    dev->CreateVariables();
    devtest::DriverPeer peer(dev);
    ASSERT_TRUE(peer.Started());
    // The slave's status words say: channel 1 invalid (bit 2), channel 2 invalid (bit 3).
    ASSERT_EQ(SlaveHolding(6007) & 0x0C, 0x04);
    ASSERT_EQ(SlaveHolding(6008) & 0x0C, 0x08);
    auto valid = [&](int reg) { return dev->FindById(reg)->TestFlags(zfValid); };
    // Waits until 6000, the start of the block, and 6008, channel 2's status word, are both valid.
    ASSERT_TRUE(peer.PollUntil([&] { return valid(6000) && valid(6008); }));
    for (int reg : {6000, 6001, 6002})
        EXPECT_EQ(dev->FindById(reg)->GetValue(nullptr), SlaveHolding(reg) - 9999.0) << reg;
    for (int reg = 6003; reg <= 6008; ++reg)
        EXPECT_EQ(dev->FindById(reg)->GetValue(nullptr), int16_t(SlaveHolding(reg))) << reg;
    // Both channel status words carry an invalid bit, so every channel value from 6009 to 6012
    // stays invalid while the communication state stays ok.
    for (int reg = 6009; reg <= 6012; ++reg)
        EXPECT_FALSE(valid(reg)) << reg;
    EXPECT_EQ(dev->CommState(), kCommOk);
}

} // namespace
} // namespace kalvero
