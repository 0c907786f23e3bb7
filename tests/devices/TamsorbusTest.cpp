// The Tamsorbus device on a simulated bus device: one variable per request, table reads,
// data types, failures and writes.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/comm/Port.h"
#include "kalvero/comm/TamsorbusFrame.h"
#include "kalvero/devices/Tamsorbus.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "tests/devices/SimSlave.h"

namespace kalvero {
namespace {

using devtest::Bytes;
using devtest::Fault;

// Returns the float's bits most significant byte first: 1.5f gives 0x3F, 0xC0, 0x00, 0x00.
Bytes FloatHighFirst(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return {uint8_t(b >> 24), uint8_t(b >> 16), uint8_t(b >> 8), uint8_t(b)};
}

Bytes FloatLowFirst(float f)
{
    // Returns the same four bytes reversed, least significant first.
    Bytes b = FloatHighFirst(f);
    return {b[3], b[2], b[1], b[0]};
}

struct TamsRig {
    devtest::SimRig rig;
    devtest::SimSlave& slave;
    std::unique_ptr<TTamsorbus> dev;

    // Puts one Tamsorbus slave on port 0 with a 100 ms reply timeout. The device polls the same
    // port with period 2, which FirstCycle waits as seconds.
    TamsRig() : slave(rig.AddSlave(0, ppTamsorbus, 100))
    {
        dev = std::make_unique<TTamsorbus>(1);
        dev->port = 0;
        dev->SetPeriod(2);
        dev->InvalidateValues();
    }
    TZmiennaNum& Add(int reg, int type, bool writable = false)
    {
        // The row has scale 1 and offset 0, so read values reach the variable unchanged.
        TRegisterRow row{reg, uint32_t(type), "v", "", 1.0f, 0.0f, nullptr, 0, 0};
        auto* v = new TZmiennaNum(row, type);
        v->SetFlags(zfWritable, writable);
        dev->AddChild(v);
        return *v;
    }
    // Looks the variable up by its register number.
    TZmiennaNum& At(int reg) { return *dynamic_cast<TZmiennaNum*>(dev->FindById(reg)); }
    std::vector<int> ReadRegisters() const
    {
        std::vector<int> r;
        // Keeps only read requests, in the order sent, so writes do not disturb the expected poll
        // order.
        for (const devtest::Request& q : slave.log)
            if (q.function == TamsorbusFnRead)
                r.push_back(q.reg);
        return r;
    }
    std::vector<int> FirstCycle() { return rig.FirstCycle(*dev); }
};

TEST(TamsorbusPoll, TableReadSpreadsOverTheFollowingVariables)
{
    TamsRig t;
    t.Add(10, 6);
    t.Add(11, 1);
    t.Add(12, 4);
    t.Add(20, 2);
    Bytes table;
    // Stores three floats, high byte first, under register 10, the table variable's register.
    for (float f : {1.5f, 2.5f, 3.5f}) {
        Bytes b = FloatHighFirst(f);
        table.insert(table.end(), b.begin(), b.end());
    }
    t.slave.tamsorbus[10] = table;
    t.slave.tamsorbus[20] = {0xFF, 0xF9};
    std::vector<int> results = t.FirstCycle();
    // Only the table register and register 20 are requested. Variables 11 and 12 take their values
    // from the table read at 10.
    EXPECT_EQ(t.ReadRegisters(), (std::vector<int>{10, 20}));
    // Three pending steps, then the step that ends the cycle.
    EXPECT_EQ(results, (std::vector<int>{25, 25, 25, 0}));
    EXPECT_EQ(t.At(10).Value(), 1.0);
    EXPECT_EQ(t.At(11).Value(), 1.5); // whatever the variable's own type
    EXPECT_EQ(t.At(12).Value(), 2.5);
    // 0xFFF9 read as a signed int gives -7.
    EXPECT_EQ(t.At(20).Value(), -7.0);
    EXPECT_GT(t.At(12).TimeStamp(), 0.0);
}

TEST(TamsorbusPoll, DataTypes)
{
    struct Case {
        const char* name;
        int type;
        Bytes data;
        double expected; // NoValue: invalid
    };
    const std::vector<Case> cases = {
        {"unsigned int", 1, {0xFF, 0xFE}, 65534},
        {"int", 2, {0xFF, 0xFE}, -2},
        {"long", 3, {0xFF, 0xFF, 0xFF, 0xFE}, -2},
        {"long from too few bytes", 3, {0x01, 0x02}, NoValue},
        {"---", 4, {0x01, 0x02}, NoValue},
        {"sfloat, least significant byte first", 5, FloatLowFirst(-0.25f), -0.25},
        {"bin", 8, {0xC8}, 200},
        {"a table of ints", 7, {0x00, 0x05}, 1},
        {"an unknown type", 12, {0x01}, NoValue},
    };
    // Each case gets a fresh rig, so neither faults nor values carry over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TamsRig t;
        t.Add(3, c.type);
        t.slave.tamsorbus[3] = c.data;
        t.FirstCycle();
        TZmiennaNum& v = t.At(3);
        if (IsNoValue(c.expected)) {
            EXPECT_FALSE(v.TestFlags(zfValid));
        } else {
            EXPECT_EQ(v.Value(), c.expected);
        }
        // A value the type cannot decode leaves the variable invalid but keeps the link state ok.
        EXPECT_EQ(t.dev->CommState(), kCommOk);
    }
}

TEST(TamsorbusPoll, SilentDeviceFromTheStart)
{
    TamsRig t;
    t.Add(1, 2);
    t.slave.fault = Fault::Silent;
    // The first call finds no cursor: one failed attempt, and nothing sent.
    EXPECT_EQ(t.rig.Step(*t.dev), 0);
    EXPECT_EQ(t.dev->errorCount, 1);
    EXPECT_TRUE(t.slave.log.empty());
    t.rig.Wait(2);
    // After one period, a full cycle sends three unanswered requests and ends with no link.
    EXPECT_EQ(t.rig.Cycle(*t.dev).back(), 0);
    EXPECT_EQ(t.slave.log.size(), 3u);
    EXPECT_EQ(t.dev->CommState(), kCommNoLink);
    // From now on one request per period.
    EXPECT_EQ(t.rig.Step(*t.dev), 0);
    // Within the period nothing more is sent.
    EXPECT_EQ(t.slave.log.size(), 3u);
    t.rig.Wait(2);
    t.rig.Cycle(*t.dev);
    // After the next period, only one more request is sent.
    EXPECT_EQ(t.slave.log.size(), 4u);
    // The device answers again: state 1.
    t.slave.fault = Fault::None;
    t.slave.tamsorbus[1] = {0x00, 0x01};
    t.rig.Wait(2);
    t.rig.Cycle(*t.dev);
    EXPECT_EQ(t.dev->CommState(), kCommOk);
    EXPECT_EQ(t.At(1).Value(), 1.0);
}

TEST(TamsorbusPoll, BusyDeviceIsAskedAgain)
{
    TamsRig t;
    t.Add(1, 2);
    t.slave.tamsorbus[1] = {0x00, 0x09};
    t.slave.exceptionCode = TamsorbusBusy;
    // After two busy answers in a row, the device asks a third time, gets the value and counts no
    // error.
    t.slave.faults = {Fault::Exception, Fault::Exception};
    t.FirstCycle();
    EXPECT_EQ(t.ReadRegisters(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(t.At(1).Value(), 9.0);
    EXPECT_EQ(t.dev->errorCount, 0);
}

TEST(TamsorbusParams, BlockingReadOneRequestEach)
{
    TamsRig t;
    t.Add(1, 2);
    t.Add(2, 6);
    t.Add(3, 8);
    t.slave.tamsorbus[1] = {0x00, 0x2A};
    t.slave.tamsorbus[2] = FloatHighFirst(1.0f);
    t.slave.tamsorbus[3] = {0x07};
    std::string value, list;
    t.dev->ReadParam(0, value, &list);
    // A blocking parameter read sends one request per variable, in order.
    EXPECT_EQ(t.ReadRegisters(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(t.At(1).Value(), 42.0);
    EXPECT_FALSE(t.At(2).TestFlags(zfValid)); // table types give no value here
    EXPECT_EQ(t.At(3).Value(), 7.0);
    // Values read this way keep a zero timestamp.
    EXPECT_EQ(t.At(1).TimeStamp(), 0.0);
    t.dev->ReadParam(3, value, &list);
    std::string shown;
    t.At(3).GetValue(&shown);
    // The text ReadParam gives equals the variable's own shown value.
    EXPECT_EQ(value, shown);
    std::string name;
    EXPECT_EQ(t.dev->ParamName(0, name), 1);
    EXPECT_EQ(name, std::string(LoadStr(51039)));
    EXPECT_EQ(t.dev->ParamName(4, name), 0);

    t.dev->SetCommState(kCommUnknown);
    t.dev->ReadParam(0, value, &list);
    // With the link state unknown, nothing more is sent.
    EXPECT_EQ(t.slave.log.size(), 3u);
}

TEST(TamsorbusParams, Writes)
{
    struct Case {
        const char* name;
        int index;
        const char* text;
        int status;
        int message; // string id; 0 empty
        Bytes data;  // as sent; empty: nothing sent
        // Sets the code the slave answers writes with. Where it is not 1, the case expects the
        // write status to equal it.
        int deviceCode = 1;
    };
    // A negative index names a variable by register: -2 is the writable int at 2, -3 the long, -5
    // the sfloat, -8 the bin, -1 the read-only register, and -9 matches none. "2.6" rounds to 3,
    // and 70000 is sent as 0x00011170.
    const std::vector<Case> cases = {
        {"int, rounded", -2, "2.6", 1, 0, {0x00, 0x03}},
        {"by position", 2, "-1", 1, 0, {0xFF, 0xFF}},
        {"long", -3, "70000", 1, 0, {0x00, 0x01, 0x11, 0x70}},
        {"sfloat", -5, "-0.25", 1, 0, FloatLowFirst(-0.25f)},
        {"bin", -8, "255", 1, 0, {0xFF}},
        {"bin beyond a byte", -8, "256", 33, 50002, {}},
        {"a table type", -6, "1", 0, 50005, {}},
        {"read-only", -1, "1", 16, 50004, {}},
        {"no such register", -9, "1", 9, 50003, {}},
        {"index 0", 0, "1", 9, 50003, {}},
        {"not a number", -2, "x", 33, 50002, {}},
        {"refused by the device", -2, "1", 9, 50003, {0x00, 0x01}, 9},
        {"out of the device's range", -2, "1", 33, 50002, {0x00, 0x01}, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TamsRig t;
        t.Add(1, 2, false);
        t.Add(2, 2, true);
        t.Add(3, 3, true);
        t.Add(5, 5, true);
        t.Add(6, 6, true);
        t.Add(8, 8, true);
        t.slave.tamsorbusWriteCode = c.deviceCode;
        // The message starts non-empty, so each case shows it being overwritten, or cleared when
        // the expected id is 0.
        std::string message = "x";
        EXPECT_EQ(t.dev->WriteParam(c.index, c.text, message), c.status);
        EXPECT_EQ(message, c.message ? std::string(LoadStr(c.message)) : std::string());
        // A rejected write sends nothing at all.
        if (c.data.empty()) {
            EXPECT_TRUE(t.slave.log.empty());
            continue;
        }
        ASSERT_EQ(t.slave.log.size(), 1u);
        EXPECT_EQ(t.slave.log[0].function, TamsorbusFnWrite);
        EXPECT_EQ(t.slave.log[0].data, c.data);
    }
}

TEST(TamsorbusParams, NothingWithoutLink)
{
    TamsRig t;
    t.Add(2, 2, true);
    t.dev->SetCommState(kCommNoLink);
    std::string message;
    // Without a link, a write returns 0 with a message and sends nothing.
    EXPECT_EQ(t.dev->WriteParam(-2, "1", message), 0);
    EXPECT_EQ(message, LoadStr(50007));
    EXPECT_TRUE(t.slave.log.empty());
    std::string names;
    t.dev->DataTypeNames(names);
    // Lists the data type names, separated by CR, in the order of types 1 to 8 used in the cases
    // above.
    EXPECT_EQ(names, "unsigned int\rint\rlong\r---\rsfloat\rtsfloat\rtint\rbin");
}

} // namespace
} // namespace kalvero
