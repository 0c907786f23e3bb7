// The drivers built on the analogue-module conventions besides Kovra's own: the SaxelW
// transducer, the Fulko controller and the Ibnar display board. Tables, one poll cycle and the
// parameter tree against the simulated slave, each one's known behaviour, and the Fulko polled
// from the libmodbus slave.
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/Fulko.h"
#include "kalvero/devices/Ibnar.h"
#include "kalvero/devices/Saxel.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"
#include "tests/devices/Conformance.h"
#include "tests/devices/DriverPeer.h"
#include "tests/devices/TableCheck.h"
#include "tests/peers/SlavePattern.h"

namespace kalvero {
namespace {

using devtest::Bytes;
using Block = std::pair<int, int>;

// Converts a UTF-8 literal to CP1250, the encoding in which these tests pass and compare driver
// texts.
std::string Ansi(const char* utf8) { return platform::utf8ToCp1250(utf8); }

// memcpy reads the float's object representation without breaking aliasing rules.
uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Puts the high byte first, as the slave log records register data: 3.5f is 0x40600000 and gives
// 40 60 00 00.
Bytes FloatBytes(float f)
{
    const uint32_t b = FloatBits(f);
    return {uint8_t(b >> 24), uint8_t(b >> 16), uint8_t(b >> 8), uint8_t(b)};
}

// One simulated slave on port 0 and a driver of type T polled on that port. slave binds to rig in
// the initializer list, which works because rig is declared first and is already built.
template <class T> struct Rig {
    devtest::SimRig rig;
    devtest::SimSlave& slave;
    std::unique_ptr<T> dev;
    Rig() : slave(rig.AddSlave(0))
    {
        dev = std::make_unique<T>("Urzadzenie", "");
        dev->port = 0;
        dev->SetPeriod(1);
        dev->CreateVariables();
        dev->InvalidateValues();
    }
    // Returns only the main text and drops ReadParam's second output.
    std::string Read(int index)
    {
        std::string text, second;
        dev->ReadParam(index, text, &second);
        return text;
    }
    // Takes UTF-8, hands CP1250 to the driver and returns its write status, dropping the message.
    int Write(int index, const char* utf8)
    {
        std::string message;
        return dev->WriteParam(index, Ansi(utf8).c_str(), message);
    }
};

// Gives 0 to n - 1, the group indices CheckParameterTree should report as shown.
std::vector<int> Upto(int n)
{
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        v.push_back(i);
    return v;
}

// rows is both the row count of the one kind's table and the variable count its catalogue template
// must have. groups goes to CheckFamilyTables as the group count.
struct FamilyCase {
    const char* name;
    const TDriverFamily& family;
    int32_t kind;
    size_t rows;
    size_t groups;
};

TEST(KovraBased, TablesAndRegistration)
{
    BuildPrototypeRegistry();
    RegisterDeviceClasses();
    TSystem sys;
    sys.Init();
    const std::vector<FamilyCase> cases = {
        {"SaxelW", SaxelFamily(), kKindSaxelW, 26, 5},
        {"Fulko", FulkoFamily(), kKindFulko, 7, 2},
        {"Ibnar", IbnarFamily(), kKindIbnar, 10, 28},
    };
    for (const FamilyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(devtest::CheckFamilyTables(c.family, {{{c.kind, c.rows}}, c.groups}), std::vector<std::string>{});
        // The prototype for the kind must return the very family object under test, compared by
        // address.
        auto* proto = dynamic_cast<TDriver*>(BuildPrototypeRegistry().FindByType(c.kind));
        ASSERT_NE(proto, nullptr);
        EXPECT_EQ(&proto->Family(), &c.family);
        auto* d = dynamic_cast<TDriver*>(sys.Catalogue().FindByPath(c.name, 2));
        ASSERT_NE(d, nullptr);
        size_t n = 0;
        for (TZmienna* v = d->FirstChild(); v; v = v->Next())
            ++n;
        EXPECT_EQ(n, c.rows);
    }
}

TEST(KovraBased, Conformance)
{
    {
        Rig<TSaxelW> s;
        // Each driver is checked on two fresh rigs, one for a poll cycle and its read blocks and
        // one for the parameter tree. This keeps the tree check clear of the cycle's traffic.
        EXPECT_EQ(devtest::CheckPollCycle(s.rig, s.slave, *s.dev,
                                          devtest::SeedByOwnArea),
                  std::vector<std::string>{});
        EXPECT_EQ(devtest::ReadBlocks(s.slave.log, {3}), (std::vector<Block>{{7500, 26}}));
        Rig<TSaxelW> t;
        std::vector<int> shown;
        EXPECT_EQ(devtest::CheckParameterTree(t.slave, *t.dev, shown), std::vector<std::string>{});
        EXPECT_EQ(shown, Upto(5));
    }
    {
        Rig<TFulko> f;
        EXPECT_EQ(devtest::CheckPollCycle(f.rig, f.slave, *f.dev,
                                          [](devtest::SimSlave& sl, const TZmienna& v) {
                                              sl.holding[v.id] = uint16_t(-(v.id % 50) - 1);
                                              return -(v.id % 50) - 1.0;
                                          }),
                  std::vector<std::string>{});
        EXPECT_EQ(devtest::ReadBlocks(f.slave.log, {3}), (std::vector<Block>{{4018, 7}}));
        Rig<TFulko> t;
        std::vector<int> shown;
        EXPECT_EQ(devtest::CheckParameterTree(t.slave, *t.dev, shown), std::vector<std::string>{});
        EXPECT_EQ(shown, Upto(2));
    }
    {
        Rig<TIbnar> b;
        EXPECT_EQ(devtest::CheckPollCycle(b.rig, b.slave, *b.dev,
                                          devtest::SeedByOwnArea),
                  std::vector<std::string>{});
        EXPECT_EQ(devtest::ReadBlocks(b.slave.log, {3}), (std::vector<Block>{{7600, 10}}));
        Rig<TIbnar> t;
        std::vector<int> shown;
        EXPECT_EQ(devtest::CheckParameterTree(t.slave, *t.dev, shown), std::vector<std::string>{});
        EXPECT_EQ(shown, Upto(28));
    }
}

TEST(SaxelEdges, WritesAndValues)
{
    struct Case {
        const char* name;
        int index;
        const char* text;
        int status;
        int reg;
        float sent;
    };
    // A written value goes out as a big-endian float in one function-6 request and reads back as
    // written. A rate is sent as its list position from the minimum, so "57600" becomes 4, and
    // "0.030" is sent as 0.03 and shown with three decimals.
    const std::vector<Case> cases = {
        {"a rate numbered from its minimum", 101, "57600", wsWritten, 7605, 4.0f},
        {"a rate not in the list", 101, "4800", wsLimits, 0, 0},
        {"a mode at its minimum", 102, "RTU8N2", wsWritten, 7606, 4.0f},
        {"a fractional range", 307, "0.030", wsWritten, 7620, 0.03f},
        {"the password, written though never shown", 2, "1234", wsWritten, 7601, 1234.0f},
        {"a measured value", 402, "21.5", wsReadOnly, 0, 0},
        {"no group 5", 500, "1", wsFailed, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig<TSaxelW> s;
        EXPECT_EQ(s.Write(c.index, c.text), c.status);
        if (!c.reg) {
            EXPECT_TRUE(s.slave.log.empty());
            continue;
        }
        ASSERT_EQ(s.slave.log.size(), 1u);
        EXPECT_EQ(s.slave.log[0].function, 6);
        EXPECT_EQ(s.slave.log[0].reg, c.reg);
        EXPECT_EQ(s.slave.log[0].data, FloatBytes(c.sent));
        // The password reads back masked, while the other items return the text just written.
        EXPECT_EQ(s.Read(c.index), c.index == 2 ? "****" : Ansi(c.text));
    }
    Rig<TSaxelW> s;
    // wide holds 32-bit register values. Item n of group 4 shows register 7499 + n, so 402 shows
    // 21.5 from 7501 and 405 shows 0.250 from 7504.
    s.slave.wide[7500] = FloatBits(7);
    s.slave.wide[7501] = FloatBits(21.5f);
    s.slave.wide[7504] = FloatBits(0.25f);
    s.Read(400);
    EXPECT_EQ(s.Read(402), "21.5");
    EXPECT_EQ(s.Read(405), "0.250");
    EXPECT_FALSE(s.dev->SavedInParamFile(2));
    EXPECT_FALSE(s.dev->SavedInParamFile(3));
    EXPECT_TRUE(s.dev->SavedInParamFile(4));
    std::string name;
    EXPECT_EQ(s.dev->ParamName(500, name), 0);
}

TEST(FulkoEdges, WritesAndValues)
{
    struct Case {
        const char* name;
        int index;
        const char* text;
        int status;
        int reg;
        uint16_t sent;
    };
    // Fulko writes are 16-bit: "°F" is sent as its list position 1, a whole number as itself, and
    // tenths times 10, so 23.5 becomes 235 at 4020. 101 is above the power range and sends
    // nothing.
    const std::vector<Case> cases = {
        {"a unit from its list", 11, "°F", wsWritten, 4010, 1},
        {"power above its range", 4, "101", wsLimits, 0, 0},
        {"a whole number", 1, "250", wsWritten, 4000, 250},
        {"the security code, written though never shown", 10, "123", wsWritten, 4009, 123},
        {"tenths", 103, "23.5", wsWritten, 4020, 235},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig<TFulko> f;
        EXPECT_EQ(f.Write(c.index, c.text), c.status);
        if (!c.reg) {
            EXPECT_TRUE(f.slave.log.empty());
            continue;
        }
        ASSERT_EQ(f.slave.log.size(), 1u);
        EXPECT_EQ(f.slave.log[0].function, 6);
        // Holding gives the slave's register after the write rather than the request bytes.
        EXPECT_EQ(f.slave.Holding(c.reg), c.sent);
        EXPECT_EQ(f.Read(c.index), c.index == 10 ? "****" : Ansi(c.text));
    }
    // Ts raw 235 shows 23.5 in the group and polls as 23.5 through its scale.
    Rig<TFulko> f;
    f.slave.holding[4020] = 235;
    f.Read(100);
    EXPECT_EQ(f.Read(103), "23.5");
    f.rig.FirstCycle(*f.dev);
    EXPECT_DOUBLE_EQ(dynamic_cast<TZmiennaNum*>(f.dev->FindById(4020))->Value(), 23.5);
    // The security code, item 10, is kept out of the parameter file.
    EXPECT_FALSE(f.dev->SavedInParamFile(10));
    std::string message;
    // A write by register id is refused with status 0 and a message naming the device.
    EXPECT_EQ(f.dev->WriteParam(-4020, "1", message), 0);
    EXPECT_EQ(message, Ansi("Opcja niedostępna dla Urzadzenie"));
}

TEST(FulkoPeer, PolledByTheThreadFromTheModbusSlave)
{
    auto* dev = new TFulko("Fulko", "");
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
    for (TZmienna* v = dev->FirstChild(); v; v = v->Next()) {
        auto* num = dynamic_cast<TZmiennaNum*>(v);
        // Each value must equal the slave's register read as a signed 16-bit number times the
        // variable's scale factor.
        EXPECT_DOUBLE_EQ(num->Value(), int16_t(SlaveHolding(v->id)) * num->ScaleFactor()) << v->id;
    }
}

TEST(IbnarEdges, GroupsAtOffsetsAndWrites)
{
    Rig<TIbnar> b;
    // Registers 4300 to 4349 hold 0 to 49. Sub-device k owns five registers from 4300 + 5·(k − 1)
    // and shows in group k + 2, so group 4 reads 4305 to 4309 and item 5 shows 9.
    for (int r = 4300; r < 4350; ++r)
        b.slave.holding[r] = uint16_t(r - 4300);
    b.Read(400); // sub-device 2
    EXPECT_EQ(devtest::ReadBlocks(b.slave.log, {3}), (std::vector<Block>{{4305, 5}}));
    EXPECT_EQ(b.Read(401), "5");
    EXPECT_EQ(b.Read(405), "9");

    struct Case {
        const char* name;
        int index;
        const char* text;
        int reg;
        Bytes data;
    };
    // Writes use function 16 with count 1. TypS sends "float" as the two bytes of 6, and the other
    // items send a float's four bytes.
    const std::vector<Case> cases = {
        {"R1 of sub-device 2's registers", 1401, "3.5", 7510, FloatBytes(3.5f)},
        {"TypS of sub-device 10", 1204, "float", 4348, {0x00, 0x06}},
        {"a general register at offset 30", 2610, "-1.5", 7639, FloatBytes(-1.5f)},
        {"a value beyond every 16-bit register", 2701, "123456", 7640, FloatBytes(123456.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.slave.log.clear();
        EXPECT_EQ(b.Write(c.index, c.text), wsWritten);
        ASSERT_EQ(b.slave.log.size(), 1u);
        EXPECT_EQ(b.slave.log[0].function, 16);
        EXPECT_EQ(b.slave.log[0].reg, c.reg);
        EXPECT_EQ(b.slave.log[0].count, 1);
        EXPECT_EQ(b.slave.log[0].data, c.data);
    }

    // Group 0 shows the second interface alone.
    std::string name;
    // Status 4 means hidden and 2 shown. Group 28 lies past the last group, 27, so it gives 0.
    for (int item = 1; item <= 6; ++item)
        EXPECT_EQ(b.dev->ParamName(item, name), item <= 3 ? 4 : 2) << item;
    EXPECT_EQ(b.dev->ParamName(210, name), 4); // the security code
    EXPECT_EQ(b.dev->ParamName(2800, name), 0);
    std::string types;
    b.dev->DataTypeNames(types);
    EXPECT_EQ(types, "---\r---\r---\r---\r---\r---\r---\r---");
}

TEST(IbnarEdges, ValueWritesByRegister)
{
    // Variable 7603 is made writable after the first cycle and addressed by negative register id.
    // 2.25 goes out as a float through function 16 and lands in the variable at once.
    Rig<TIbnar> b;
    b.rig.FirstCycle(*b.dev);
    TZmienna* reg3 = b.dev->FindById(7603);
    reg3->SetFlags(zfWritable, 1);
    b.slave.log.clear();
    std::string message;
    EXPECT_EQ(b.dev->WriteParam(-7603, "2.25", message), wsWritten);
    ASSERT_EQ(b.slave.log.size(), 1u);
    EXPECT_EQ(b.slave.log[0].function, 16);
    EXPECT_EQ(b.slave.log[0].data, FloatBytes(2.25f));
    EXPECT_EQ(reg3->GetValue(nullptr), 2.25);
    // A variable of a 16-bit register is written as a 16-bit integer.
    TRegisterRow row{4022, 2, "Year", "", 1, 0, nullptr, 0, 0};
    auto* year = new TZmiennaNum(row, 2);
    year->SetFlags(zfWritable, 1);
    b.dev->AddChild(year);
    b.slave.log.clear();
    EXPECT_EQ(b.dev->WriteParam(-4022, "2024", message), wsWritten);
    ASSERT_EQ(b.slave.log.size(), 1u);
    EXPECT_EQ(b.slave.log[0].data, (Bytes{0x07, 0xE8}));
}

} // namespace
} // namespace kalvero
