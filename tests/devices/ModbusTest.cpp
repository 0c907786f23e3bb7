// The generic Modbus device on a simulated slave: block planning, data types, retries,
// blocking reads, writes and the LinkTCP branch.
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/comm/Ports.h"
#include "kalvero/devices/Modbus.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "tests/devices/LinkPeer.h"
#include "tests/devices/SimSlave.h"
#include "tests/support/LogCapture.h"

namespace kalvero {
namespace {

using devtest::Fault;
using Block = std::pair<int, int>;

uint32_t FloatBits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

struct Var {
    int reg;
    int type;
    bool polled = true;
    const char* formula = nullptr; // type 9
};

struct ModbusRig {
    devtest::SimRig rig;
    devtest::SimSlave& slave;
    std::unique_ptr<TModbus> dev;

    explicit ModbusRig(int protocol = ppRtuN81) : slave(rig.AddSlave(0, protocol))
    {
        dev = std::make_unique<TModbus>(1);
        dev->SetName("Dev");
        dev->port = 0;
        dev->SetPeriod(1);
        dev->InvalidateValues();
    }
    TZmiennaNum& Add(const Var& v, float scale = 1.0f, float offset = 0.0f)
    {
        TRegisterRow row{v.reg, uint32_t(v.type), "v", "", scale, offset, v.formula, 0, 0};
        auto* n = new TZmiennaNum(row, v.type);
        if (!v.polled)
            n->SetFlags(zfPolled, 0);
        dev->AddChild(n);
        return *n;
    }
    TZmiennaNum& At(int reg) { return *dynamic_cast<TZmiennaNum*>(dev->FindById(reg)); }
    std::vector<Block> Reads() const { return devtest::ReadBlocks(slave.log, {3, 4}); }
    std::vector<int> FirstCycle() { return rig.FirstCycle(*dev); }
};

TEST(ModbusPoll, BlockPlanning)
{
    struct Case {
        const char* name;
        std::vector<Var> vars;
        int blockLimit;
        std::vector<Block> reads;
    };
    std::vector<Var> floats4, floats6;
    for (int i = 0; i < 100; ++i) {
        floats4.push_back({7000 + i, 4});
        floats6.push_back({7000 + 2 * i, 6});
    }
    const std::vector<Case> cases = {
        {"a variable at the limit starts the next block", {{4000, 2}, {4001, 6}, {4010, 1}}, 10,
         {{4000, 3}, {4010, 1}}},
        {"the 32-bit and the 16-bit register groups never share a block", {{7500, 4}, {7502, 1}}, 10,
         {{7500, 1}, {7502, 1}}},
        {"a computed variable is never sent", {{4000, 1}, {4001, 9, true, "1+1"}, {4002, 1}}, 10, {{4000, 3}}},
        {"a variable that is not polled is passed over", {{4000, 1}, {4001, 1, false}, {4005, 1}}, 10, {{4000, 6}}},
        {"an odd gap before a two-register variable", {{4000, 1}, {4002, 6}}, 10, {{4000, 4}}},
        {"input registers by register number", {{30005, 2}, {30006, 2}}, 10, {{5, 2}}},
        {"100 registers of 4 bytes are split to fit the reply", floats4, 100, {{7000, 61}, {7061, 39}}},
        {"two-register values up to the reply's data area", floats6, 125, {{7000, 122}, {7122, 78}}},
        {"nothing polled, nothing read", {{4000, 1, false}, {4001, 9, true, "2"}}, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModbusRig m;
        m.dev->blockLimit = c.blockLimit;
        for (const Var& v : c.vars) {
            m.Add(v);
            if (ModbusType(v.type).wide)
                m.slave.wide[v.reg] = FloatBits(float(v.reg));
            else if (v.type == 6)
                m.slave.SetFloat(v.reg, float(v.reg));
            else
                m.slave.holding[v.reg] = uint16_t(v.reg - 3000);
            if (v.reg >= 30000)
                m.slave.input[v.reg - 30000] = uint16_t(v.reg);
        }
        std::vector<int> results = m.FirstCycle();
        EXPECT_EQ(m.Reads(), c.reads);
        EXPECT_EQ(results.back(), 0);
        for (const Var& v : c.vars) {
            TZmiennaNum& n = m.At(v.reg);
            SCOPED_TRACE(v.reg);
            if (!v.polled) {
                EXPECT_FALSE(n.TestFlags(zfValid)); // untouched
            } else if (v.type == 9) {
                // Computed from its formula, and the block does not overwrite it.
                EXPECT_TRUE(n.TestFlags(zfValid));
                EXPECT_EQ(n.Value(), 2.0);
            } else {
                const double expected = v.reg >= 30000 ? v.reg : (ModbusType(v.type).wide || v.type == 6) ? v.reg : v.reg - 3000;
                EXPECT_EQ(n.Value(), expected);
            }
        }
    }
}

TEST(ModbusPoll, DataTypes)
{
    struct Case {
        const char* name;
        int type;
        std::vector<uint16_t> words; // from register 7000 (16-bit group) ...
        std::vector<uint32_t> wide;  // ... or 32-bit register numbers from 7000
        double expected;             // NoValue: invalid
        float scale = 1.0f;
        float offset = 0.0f;
    };
    const std::vector<Case> cases = {
        {"unsigned int", 1, {0xFFFE}, {}, 65534},
        {"int", 2, {0xFFFE}, {}, -2},
        {"int scaled with offset", 2, {123}, {}, 7.3, 0.1f, -5.0f},
        {"long", 3, {}, {0x00010002}, 65538},
        {"long no-value pattern", 3, {}, {0x60AD78EC}, NoValue},
        {"float", 4, {}, {FloatBits(2.5f)}, 2.5},
        {"Enfloat", 5, {}, {FloatBits(12.0f), FloatBits(345.0f)}, 1200345},
        {"wfloat", 6, {0x3FC0, 0x0000}, {}, 1.5},
        {"wfloat not a number", 6, {0x7FC0, 0x0000}, {}, NoValue},
        {"wlong", 7, {0x0001, 0x86A0}, {}, 100000},
        {"wrfloat, low word first", 8, {0x0000, 0x3FC0}, {}, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModbusRig m;
        m.Add({7000, c.type}, c.scale, c.offset);
        for (size_t i = 0; i < c.words.size(); ++i)
            m.slave.holding[7000 + int(i)] = c.words[i];
        for (size_t i = 0; i < c.wide.size(); ++i)
            m.slave.wide[7000 + int(i)] = c.wide[i];
        m.FirstCycle();
        TZmiennaNum& v = m.At(7000);
        if (IsNoValue(c.expected)) {
            EXPECT_FALSE(v.TestFlags(zfValid));
        } else {
            EXPECT_TRUE(v.TestFlags(zfValid));
            EXPECT_DOUBLE_EQ(v.Value(), c.expected);
        }
        EXPECT_EQ(m.Reads(), (std::vector<Block>{{7000, ModbusType(c.type).registers}}));
    }
}

TEST(ModbusPoll, DeviceThatStopsAnswering)
{
    struct Case {
        Fault fault;
        bool refusedAtOnce; // the device answers, but with nothing the read can take
    };
    const Case cases[] = {
        {Fault::Silent, false},    {Fault::BadCheck, false},      {Fault::WrongAddress, false},
        {Fault::Exception, true}, {Fault::WrongByteCount, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.fault));
        ModbusRig m;
        m.Add({100, 2});
        m.Add({101, 2});
        m.FirstCycle();
        ASSERT_TRUE(m.At(100).TestFlags(zfValid));
        m.dev->SetFlags(zfChanged, 0);
        m.slave.fault = c.fault;
        m.rig.Wait(1);
        const size_t before = m.slave.log.size();
        std::vector<int> results = m.rig.Cycle(*m.dev);
        // The request and three retries, each the step after the previous one failed.
        EXPECT_EQ(m.slave.log.size() - before, 4u);
        EXPECT_NE(results.back(), 25);
        EXPECT_EQ(m.dev->CommState(), kCommNoLink);
        EXPECT_TRUE(m.dev->TestFlags(zfChanged));
        EXPECT_FALSE(m.At(100).TestFlags(zfValid));
        EXPECT_FALSE(m.At(101).TestFlags(zfValid));
        // A block that timed out is tried again at the next turn, without waiting for a
        // period (the timeout spaced the requests); one refused at once a period later.
        m.rig.Cycle(*m.dev);
        EXPECT_EQ(m.slave.log.size() - before, c.refusedAtOnce ? 4u : 5u);
        if (c.refusedAtOnce) {
            m.rig.Wait(1);
            m.rig.Cycle(*m.dev);
            EXPECT_EQ(m.slave.log.size() - before, 5u);
            m.rig.Wait(1);
        }
        // It answers again: state 1 with a change event.
        m.slave.fault = Fault::None;
        m.dev->SetFlags(zfChanged, 0);
        m.rig.Cycle(*m.dev);
        EXPECT_EQ(m.dev->CommState(), kCommOk);
        EXPECT_TRUE(m.dev->TestFlags(zfChanged));
        EXPECT_TRUE(m.At(101).TestFlags(zfValid));
    }
}

// A device that answers every request at once, but with nothing a read can take, is asked no
// more often than one that stays silent: after the first request and its retries, once a
// period, however fast the scheduler comes back.
TEST(ModbusPoll, RefusingDeviceIsAskedOncePerPeriod)
{
    for (Fault fault : {Fault::WrongByteCount, Fault::Exception}) {
        SCOPED_TRACE(int(fault));
        ModbusRig m;
        m.Add({100, 2});
        m.Add({101, 6});
        m.slave.fault = fault;
        std::vector<int64_t> at; // clock of each request
        m.slave.onRequest = [&](devtest::SimSlave&, const devtest::Request&) { at.push_back(m.rig.clock.monotonicMs()); };
        // Five periods of scheduler steps, 10 ms apart.
        for (int i = 0; i < 500; ++i)
            m.rig.Step(*m.dev);
        ASSERT_GE(at.size(), 4u);
        EXPECT_LE(at.size(), 8u);
        for (size_t i = 1; i < at.size(); ++i) {
            const int64_t gap = at[i] - at[i - 1];
            if (i < 4)
                EXPECT_LT(gap, 100) << "retry " << i;
            else
                EXPECT_GE(gap, 1000) << "request " << i;
        }
        EXPECT_EQ(m.dev->CommState(), kCommNoLink);
        // Answering again, it communicates from its next turn on.
        m.slave.fault = Fault::None;
        for (int i = 0; i < 110 && m.dev->CommState() != kCommOk; ++i)
            m.rig.Step(*m.dev);
        EXPECT_EQ(m.dev->CommState(), kCommOk);
        EXPECT_TRUE(m.At(101).TestFlags(zfValid));
    }
}

TEST(ModbusPoll, PortThatCannotBeUsed)
{
    ModbusRig m;
    m.Add({100, 2});
    m.dev->port = 5; // no device behind COM6
    m.FirstCycle();
    m.rig.Cycle(*m.dev);
    EXPECT_EQ(m.dev->CommState(), kCommNoLink);
    m.dev->port = 250; // no such port at all
    m.dev->InvalidateValues();
    m.rig.Wait(1);
    for (int i = 0; i < 5; ++i)
        m.rig.Step(*m.dev);
    EXPECT_EQ(m.dev->CommState(), kCommNoLink);
}

TEST(ModbusParams, NamesAndBlockingRead)
{
    ModbusRig m;
    m.dev->SetDescription("Licznik");
    TZmiennaNum& a = m.Add({10, 2}, 0.5f);
    a.SetDescription("Napiecie");
    m.Add({11, 9, true, "3*2"});
    m.Add({12, 6});
    m.Add({7000, 4});
    m.slave.holding[10] = 40;
    m.slave.SetFloat(12, 0.75f);
    m.slave.wide[7000] = FloatBits(-3.0f);

    std::string text;
    EXPECT_EQ(m.dev->ParamName(0, text), 1);
    EXPECT_EQ(text, "Licznik");
    EXPECT_EQ(m.dev->ParamName(1, text), 2);
    EXPECT_EQ(text, "Napiecie");
    EXPECT_EQ(m.dev->ParamName(5, text), 0);
    EXPECT_EQ(text, "");

    std::string value, list = "x";
    m.dev->ReadParam(0, value, &list);
    EXPECT_EQ(value, "");
    EXPECT_EQ(list, "");
    EXPECT_EQ(m.Reads(), (std::vector<Block>{{10, 4}, {7000, 1}}));
    EXPECT_EQ(m.At(10).Value(), 20.0);
    EXPECT_EQ(m.At(11).Value(), 6.0);
    EXPECT_EQ(m.At(12).Value(), 0.75);
    EXPECT_EQ(m.At(7000).Value(), -3.0);
    // The blocking read leaves the time stamps alone.
    EXPECT_EQ(m.At(10).TimeStamp(), 0.0);
    m.dev->ReadParam(-1, value, nullptr);
    std::string shown;
    m.At(10).GetValue(&shown);
    EXPECT_EQ(value, shown);

    // A read that gets no answer leaves every variable without a value; without link nothing
    // is read.
    m.slave.fault = Fault::Silent;
    m.dev->ReadParam(0, value, nullptr);
    EXPECT_FALSE(m.At(12).TestFlags(zfValid));
    m.dev->SetCommState(kCommNoLink);
    const size_t before = m.slave.log.size();
    m.dev->ReadParam(0, value, nullptr);
    m.dev->ReadParam(1, value, nullptr);
    EXPECT_EQ(value, "");
    EXPECT_EQ(m.slave.log.size(), before);
}

TEST(ModbusParams, Writes)
{
    struct Case {
        const char* name;
        int type;
        const char* text;
        int status;
        int message; // string id, 0 for empty
        std::vector<uint8_t> data;
        int count = 0;
        float scale = 1.0f;
        float offset = 0.0f;
        bool writable = true;
        float minimum = -1e20f;
        float maximum = 1e20f;
        double shown = 0; // the variable's value after a write
    };
    const std::vector<Case> cases = {
        {"scaled", 2, "12.5", 1, 0, {0x00, 0x19}, 1, 0.5f, 0, true, -1e20f, 1e20f, 12.5},
        {"rounded to the nearest, not truncated", 2, "12.9", 1, 0, {0x00, 0x1A}, 1, 0.5f, 0, true, -1e20f, 1e20f, 13},
        {"a tenth with an offset", 2, "7.3", 1, 0, {0x00, 0x7B}, 1, 0.1f, -5, true, -1e20f, 1e20f, 7.3},
        {"negative", 2, "-5", 1, 0, {0xFF, 0xFB}, 1, 1, 0, true, -1e20f, 1e20f, -5},
        {"unsigned beyond 16 bits", 1, "70000", 33, 50002, {}},
        {"unsigned below 0", 1, "-1", 33, 50002, {}},
        {"signed beyond 16 bits", 2, "40000", 33, 50002, {}},
        {"long", 3, "-2", 1, 0, {0xFF, 0xFF, 0xFF, 0xFE}, 1, 1, 0, true, -1e20f, 1e20f, -2},
        {"float", 4, "2.5", 1, 0, {0x40, 0x20, 0x00, 0x00}, 1, 1, 0, true, -1e20f, 1e20f, 2.5},
        {"wfloat", 6, "1.5", 1, 0, {0x3F, 0xC0, 0x00, 0x00}, 2, 1, 0, true, -1e20f, 1e20f, 1.5},
        {"wlong", 7, "100000", 1, 0, {0x00, 0x01, 0x86, 0xA0}, 2, 1, 0, true, -1e20f, 1e20f, 100000},
        {"wrfloat", 8, "1.5", 1, 0, {0x00, 0x00, 0x3F, 0xC0}, 2, 1, 0, true, -1e20f, 1e20f, 1.5},
        {"Enfloat is not written", 5, "1", 0, 50005, {}},
        {"computed", 9, "1", 16, 50004, {}},
        {"read-only", 2, "1", 16, 50004, {}, 0, 1, 0, false},
        {"above the upper limit", 2, "11", 33, 50002, {}, 0, 1, 0, true, 0, 10},
        {"below the lower limit", 2, "-1", 33, 50002, {}, 0, 1, 0, true, 0, 10},
        {"not wholly a number", 2, "1x", 33, 50002, {}},
        {"no number at all", 2, "", 33, 50002, {}},
        {"scale 0", 2, "1", 33, 50002, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModbusRig m;
        m.Add({1, 2});
        TZmiennaNum& v = m.Add({40, c.type, true, c.type == 9 ? "1" : nullptr}, c.scale, c.offset);
        v.SetFlags(zfWritable, c.writable);
        v.minimum = c.minimum;
        v.maximum = c.maximum;
        if (ModbusType(c.type).wide)
            m.slave.wide[40] = 0;
        std::string message = "x";
        EXPECT_EQ(m.dev->WriteParam(-40, c.text, message), c.status);
        EXPECT_EQ(message, c.message ? std::string(LoadStr(c.message)) : std::string());
        if (c.data.empty()) {
            EXPECT_TRUE(m.slave.log.empty());
            continue;
        }
        ASSERT_EQ(m.slave.log.size(), 1u);
        const devtest::Request& r = m.slave.log[0];
        EXPECT_EQ(r.function, 16);
        EXPECT_EQ(r.reg, 40);
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(r.data, c.data);
        EXPECT_DOUBLE_EQ(v.Value(), c.shown);
    }
}

TEST(ModbusParams, WriteTargetsAndRefusals)
{
    ModbusRig m;
    TZmiennaNum& first = m.Add({5, 2});
    m.Add({6, 2});
    first.SetFlags(zfWritable, 1);
    std::string message;
    // A positive index counts the children from 1.
    EXPECT_EQ(m.dev->WriteParam(1, "7", message), 1);
    EXPECT_EQ(m.slave.Holding(5), 7);
    EXPECT_EQ(m.dev->WriteParam(0, "7", message), 9);
    EXPECT_EQ(message, LoadStr(50003));
    EXPECT_EQ(m.dev->WriteParam(-99, "7", message), 9);
    // A device that does not confirm.
    m.slave.fault = Fault::Silent;
    EXPECT_EQ(m.dev->WriteParam(-5, "8", message), 9);
    EXPECT_EQ(m.slave.Holding(5), 8); // it took the value but never said so
    EXPECT_EQ(first.Value(), 7.0);
    // Broadcast: nobody answers, success at once.
    m.dev->address = 0;
    EXPECT_EQ(m.dev->WriteParam(-5, "9", message), 1);
    EXPECT_EQ(m.slave.Holding(5), 9);
    // Without link nothing is sent; in state 0 (not yet polled) writes go out.
    m.dev->address = 1;
    m.slave.fault = Fault::None;
    const size_t before = m.slave.log.size();
    m.dev->SetCommState(kCommNoLink);
    EXPECT_EQ(m.dev->WriteParam(-5, "1", message), 0);
    EXPECT_EQ(message, LoadStr(50007));
    EXPECT_EQ(m.slave.log.size(), before);
    m.dev->SetCommState(kCommUnknown);
    EXPECT_EQ(m.dev->WriteParam(-5, "2", message), 1);
}

TEST(ModbusDevice, ConstructionCloneAndTypes)
{
    TModbus dev(3);
    EXPECT_STREQ(dev.Name(), "Modbus");
    EXPECT_EQ(std::string(dev.Description()), LoadStr(51038));
    EXPECT_EQ(dev.kind, kKindModbus);
    EXPECT_EQ(dev.childKind, 1u);
    EXPECT_EQ(dev.blockLimit, 10);
    EXPECT_EQ(dev.address, 3u);
    TRegisterRow row{7, 2, "x", "", 1, 0, nullptr, 0, 0};
    dev.AddChild(new TZmiennaNum(row, 2));
    dev.port = 4;
    std::unique_ptr<TZmienna> copy(dev.Clone());
    auto* c = dynamic_cast<TModbus*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->port, 4);
    EXPECT_EQ(c->address, 3u);
    EXPECT_NE(c->serial, dev.serial);
    ASSERT_NE(c->FirstChild(), nullptr);
    EXPECT_NE(c->FirstChild(), dev.FirstChild());
    EXPECT_EQ(c->FirstChild()->id, 7);
    std::string names;
    dev.DataTypeNames(names);
    EXPECT_EQ(names, "unsigned int\rint\rlong\rfloat\rEnfloat\rwfloat\rwlong\rwrfloat\rexp");
}

// A generic device of variables (U and I unless named), mirroring the dictionary of `peer` over
// LinkTCP port `index`.
struct LinkRig {
    devtest::SimRig rig;
    TModbus dev{1};

    LinkRig(int index, const devtest::LinkPeer& peer, const std::vector<std::string>& names = {"U", "I"})
    {
        TPortSettings s = TPortSettings::Defaults(index);
        s.protocol = ppLinkTcp;
        s.lineMode = lmSocket;
        s.timeout = 500;
        s.socketPort = peer.port;
        s.SetHost("127.0.0.1");
        Ports[index].StoreSettings(s);
        dev.port = index;
        dev.InvalidateValues();
        int reg = 0;
        for (const std::string& name : names) {
            TRegisterRow row{++reg, 2, name.c_str(), "", 10, 0, nullptr, 0, 0};
            dev.AddChild(new TZmiennaNum(row, 2));
        }
    }
    TZmiennaNum* Value(const char* name) { return dynamic_cast<TZmiennaNum*>(dev.FindByPath(name, 2)); }
    // Steps in real time for the socket; the manual clock moves a little with each.
    bool RunUntil(const std::function<bool()>& done, int seconds = 5)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < end) {
            rig.clock.advanceMs(2);
            dev.Update(rig.clock.now());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
};

TEST(ModbusLink, MirrorsARemoteDictionary)
{
    devtest::LinkPeer peer("%1\r12.5\r7");
    LinkRig r(2, peer);
    ASSERT_TRUE(r.RunUntil([&] { return r.Value("I")->TestFlags(zfValid) != 0; }));
    EXPECT_EQ(peer.firstRequest, "#1\r$Modbus.U\r$Modbus.I");
    // Values received over LinkTCP are stored as received, not scaled.
    EXPECT_EQ(r.Value("U")->Value(), 12.5);
    EXPECT_EQ(r.Value("I")->Value(), 7.0);
    EXPECT_EQ(r.dev.CommState(), kCommOk);

    // The peer stops answering: after the port's timeout, no link and no values.
    peer.silent = true;
    r.dev.SetFlags(zfChanged, 0);
    ASSERT_TRUE(r.RunUntil([&] { return r.dev.CommState() == kCommNoLink; }));
    EXPECT_TRUE(r.dev.TestFlags(zfChanged));
    EXPECT_FALSE(r.Value("U")->TestFlags(zfValid));
}

// A long reply is taken whole, never cut into a wrong last value, up to the port's bound; one
// past it fails.
TEST(ModbusLink, LongRepliesWholeOrFailed)
{
    struct Case {
        const char* name;
        size_t length; // of the reply, "%1\r12.5000...\r75"
        bool communicating;
    };
    const std::vector<Case> cases = {
        {"1000 characters", 1000, true},
        {"more than the receive ring holds", size_t(TReceiveRing::Size) * 3, true},
        {"past the bound", LinkReplyLimit + 1, false},
    };
    int index = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reply = "%1\r12.5";
        reply.append(c.length - reply.size() - 3, '0');
        reply += "\r75";
        ASSERT_EQ(reply.size(), c.length);
        devtest::LinkPeer peer(reply);
        LinkRig r(index++, peer); // a port of its own: no case inherits a connection
        if (c.communicating) {
            ASSERT_TRUE(r.RunUntil([&] { return r.Value("I")->TestFlags(zfValid) != 0; }));
            EXPECT_EQ(r.Value("U")->Value(), 12.5);
            EXPECT_EQ(r.Value("I")->Value(), 75.0);
        } else {
            r.dev.SetCommState(kCommOk);
            ASSERT_TRUE(r.RunUntil([&] { return peer.requests.load() > 0 && r.dev.CommState() == kCommNoLink; }));
            EXPECT_FALSE(r.Value("U")->TestFlags(zfValid));
            EXPECT_FALSE(r.Value("I")->TestFlags(zfValid));
        }
    }
}

// A dictionary longer than one request is asked for in parts that a server of an earlier
// release takes (it refused a request of more than 1024 paths); a server that refuses the
// request leaves the mirror without values, said once in the log.
TEST(ModbusLink, LongDictionaryIsAskedInPartsAnEarlierServerTakes)
{
    constexpr int kVariables = 2000;
    std::mutex m;
    std::vector<int> pathsAsked;
    std::atomic<bool> refuseAll{false};
    // The earlier server: "%Err" for more than 1024 paths, else the value n + 0.5 for "$Modbus.Vn".
    devtest::LinkPeer peer([&](const std::string& request) {
        std::vector<std::string> lines;
        for (size_t pos = 0;;) {
            const size_t end = request.find('\r', pos);
            lines.push_back(request.substr(pos, end == std::string::npos ? end : end - pos));
            if (end == std::string::npos)
                break;
            pos = end + 1;
        }
        {
            std::lock_guard<std::mutex> g(m);
            pathsAsked.push_back(int(lines.size()) - 1);
        }
        if (refuseAll || lines.size() - 1 > 1024 || lines[0] != "#1")
            return std::string("%Err");
        std::string reply = "%1";
        for (size_t i = 1; i < lines.size(); ++i)
            reply += "\r" + std::to_string(std::stoi(lines[i].substr(std::string("$Modbus.V").size()))) + ".5";
        return reply;
    });
    std::vector<std::string> names;
    for (int n = 1; n <= kVariables; ++n)
        names.push_back("V" + std::to_string(n));
    LinkRig r(6, peer, names);
    auto allValid = [&] {
        for (TZmienna* v = r.dev.FirstChild(); v; v = v->Next())
            if (!v->TestFlags(zfValid))
                return false;
        return true;
    };
    ASSERT_TRUE(r.RunUntil(allValid, 10));
    EXPECT_EQ(r.dev.CommState(), kCommOk);
    for (int n : {1, 1024, 1025, 2000})
        EXPECT_EQ(r.Value(("V" + std::to_string(n)).c_str())->Value(), n + 0.5) << n;
    {
        std::lock_guard<std::mutex> g(m);
        ASSERT_GE(pathsAsked.size(), 2u);
        EXPECT_EQ(pathsAsked[0], 1024);
        EXPECT_EQ(pathsAsked[1], kVariables - 1024);
    }

    // Refused from now on: no link, no values, one warning however many exchanges fail.
    test_support::LogCapture log;
    refuseAll = true;
    const int before = peer.requests.load();
    ASSERT_TRUE(r.RunUntil([&] { return r.dev.CommState() == kCommNoLink; }));
    EXPECT_FALSE(r.Value("V1")->TestFlags(zfValid));
    r.rig.Wait(1);
    ASSERT_TRUE(r.RunUntil([&] { return peer.requests.load() >= before + 3; }));
    EXPECT_EQ(log.warnings, 1);
    EXPECT_NE(log.last.find("refused"), std::string::npos) << log.last;
}

} // namespace
} // namespace kalvero
