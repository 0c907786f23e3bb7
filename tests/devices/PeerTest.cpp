// The generic Modbus device against the libmodbus slave, polled by the real polling thread over
// TCP and over a pseudo-terminal pair; a parameter write read back by mbpoll; ten ports polled
// together.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include "kalvero/comm/Ports.h"
#include "kalvero/comm/Zadanie.h"
#include "kalvero/devices/Displays.h"
#include "kalvero/devices/Modbus.h"
#include "kalvero/model/Link.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/datetime/Clock.h"
#include "platform/datetime/DateTime.h"
#include "tests/support/FreePort.h"
#include "tests/peers/Peers.h"
#include "tests/peers/SlavePattern.h"

namespace kalvero {
namespace {

struct Expect {
    int reg;
    int type;
    float scale;
    double value;
};

float FloatOfWords(uint16_t hi, uint16_t lo)
{
    const uint32_t bits = uint32_t(hi) << 16 | lo;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The variables read from the slave and what they must show, from the slave's own pattern.
std::vector<Expect> Variables()
{
    const int32_t wlong = int32_t(uint32_t(SlaveHolding(210)) << 16 | SlaveHolding(211));
    return {
        {100, 1, 0.1f, SlaveHolding(100) * 0.1},
        {101, 2, 1.0f, double(int16_t(SlaveHolding(101)))},
        {130, 1, 1.0f, double(SlaveHolding(130))}, // block of 31 registers from 100
        {200, 6, 1.0f, FloatOfWords(SlaveHolding(200), SlaveHolding(201))},
        {210, 7, 2.0f, 2.0 * wlong},
        {30005, 1, 1.0f, double(SlaveInput(5))},
    };
}

// A world of one device on one port, polled by the thread; ports and poll clock are real.
struct PolledDevice {
    SerialPortMap names;
    TSlownik root{"System", "", 1};
    TModbus* dev = nullptr;
    std::unique_ptr<TScheduler> scheduler;
    std::unique_ptr<TZadanie> thread;

    PolledDevice(int port, const TPortSettings& settings)
    {
        TPortEnvironment env;
        env.serialPorts = &names;
        ConstructPorts(env);
        Ports[port].StoreSettings(settings);
        dev = new TModbus(1);
        dev->port = port;
        dev->blockLimit = 40;
        for (const Expect& e : Variables()) {
            TRegisterRow row{e.reg, uint32_t(e.type), "v", "", e.scale, 0.0f, nullptr, 0, 0};
            dev->AddChild(new TZmiennaNum(row, e.type));
        }
        TRegisterRow w{300, 2, "w", "", 0.5f, 0.0f, nullptr, 0, 0};
        auto* writable = new TZmiennaNum(w, 2);
        writable->SetFlags(zfWritable, 1);
        dev->AddChild(writable);
        dev->InvalidateValues();
        root.AddChild(dev);
    }
    void Start()
    {
        scheduler = std::make_unique<TScheduler>(root);
        thread = std::make_unique<TZadanie>(*scheduler);
        thread->Start();
    }
    ~PolledDevice()
    {
        thread.reset();
        DestroyPorts();
    }
    TZmiennaNum& At(int reg) { return *dynamic_cast<TZmiennaNum*>(dev->FindById(reg)); }
    bool AllValid()
    {
        for (TZmienna* v = dev->FirstChild(); v; v = v->Next())
            if (!v->TestFlags(zfValid))
                return false;
        return true;
    }
    void CheckValues()
    {
        for (const Expect& e : Variables())
            EXPECT_DOUBLE_EQ(At(e.reg).Value(), e.value) << e.reg;
        EXPECT_EQ(dev->CommState(), kCommOk);
    }
    // Writes through the dictionary as the GUI does, while polling runs.
    void WriteAndSeeItPolled(const char* text, double shown)
    {
        std::string message;
        EXPECT_EQ(dev->WriteParam(-300, text, message), 1) << message;
        // The dictionary shows the written value at once; the slave keeps it, so the polls go
        // on reading it back.
        TZmiennaNum& v = At(300);
        EXPECT_EQ(v.Value(), shown);
        const uint64_t steps = thread->Steps();
        ASSERT_TRUE(peers::WaitFor([&] { return thread->Steps() > steps + 20; }, 5000));
        EXPECT_TRUE(v.TestFlags(zfValid));
        EXPECT_EQ(v.Value(), shown);
    }
};

TEST(ModbusPeer, PolledOverTcp)
{
    auto slave = peers::ModbusSlave::StartTcp(1);
    ASSERT_NE(slave, nullptr);
    TPortSettings s = TPortSettings::Defaults(0);
    s.protocol = ppModbusTcp;
    s.lineMode = lmSocket;
    s.timeout = 1000;
    s.socketPort = slave->port;
    s.SetHost("127.0.0.1");
    PolledDevice world(0, s);
    world.Start();
    ASSERT_TRUE(peers::WaitFor([&] { return world.AllValid(); }, 10000));
    world.CheckValues();
    EXPECT_EQ(world.At(300).Value(), SlaveHolding(300) * 0.5);

    world.WriteAndSeeItPolled("12.5", 12.5);
    if (!peers::HaveProgram("mbpoll"))
        GTEST_SKIP() << "mbpoll is not installed";
    auto mbpoll = peers::Process::Start({"mbpoll", "-m", "tcp", "-a", "1", "-0", "-r", "300", "-c", "1", "-t", "4",
                                         "-1", "-p", std::to_string(slave->port), "127.0.0.1"});
    ASSERT_NE(mbpoll, nullptr);
    std::string line;
    ASSERT_TRUE(mbpoll->WaitForLine([](const std::string& l) { return l.rfind("[300]:", 0) == 0; }, 5000, &line));
    EXPECT_EQ(std::atoi(line.c_str() + 6), 25);
}

TEST(ModbusPeer, PolledOverAPseudoTerminal)
{
    if (!peers::HaveProgram("socat"))
        GTEST_SKIP() << "socat is not installed";
    peers::TempDir dir;
    auto pty = peers::PtyPair::Start(dir, "com");
    ASSERT_NE(pty, nullptr);
    auto slave = peers::ModbusSlave::StartRtu(pty->b, 1);
    ASSERT_NE(slave, nullptr);
    TPortSettings s = TPortSettings::Defaults(1);
    s.portNumber = 1;
    s.protocol = ppRtuN81;
    s.timeout = 1000;
    PolledDevice world(1, s);
    world.names.Set(1, pty->a);
    world.Start();
    ASSERT_TRUE(peers::WaitFor([&] { return world.AllValid(); }, 15000));
    world.CheckValues();
    world.WriteAndSeeItPolled("-3", -3.0);
}

// A numeric variable that counts the values the polling thread stores into it.
class TCountedVariable : public TZmiennaNum {
public:
    TCountedVariable(const TRegisterRow& row, std::atomic<int>& count) : TZmiennaNum(row, 1), count_(count) {}
    int Update(double raw) override
    {
        count_.fetch_add(1);
        return TZmiennaNum::Update(raw);
    }

private:
    std::atomic<int>& count_;
};

TEST(ModbusPeer, PortsPolledTogetherKeepTheirOwnPace)
{
    // One device of one register per port, each on its own slave: a poll cycle is one read.
    // Ten ports polled together must each keep about the pace of a port polled alone; the
    // quiet time before one port's read must not hold up the others.
    constexpr int kPorts = 10;
    constexpr int kReads = 30;
    std::vector<std::unique_ptr<peers::ModbusSlave>> slaves;
    for (int p = 0; p < kPorts; ++p) {
        slaves.push_back(peers::ModbusSlave::StartTcp(1));
        ASSERT_NE(slaves.back(), nullptr);
    }
    ConstructPorts();
    for (int p = 0; p < kPorts; ++p) {
        TPortSettings s = TPortSettings::Defaults(p);
        s.protocol = ppModbusTcp;
        s.lineMode = lmSocket;
        s.timeout = 1000;
        s.socketPort = slaves[size_t(p)]->port;
        s.SetHost("127.0.0.1");
        Ports[p].StoreSettings(s);
    }
    std::array<std::atomic<int>, kPorts> reads{};
    auto device = [&](int p) {
        auto* dev = new TModbus(1);
        dev->id = p;
        dev->port = p;
        TRegisterRow row{100, 1, "v", "", 1.0f, 0.0f, nullptr, 0, 0};
        dev->AddChild(new TCountedVariable(row, reads[size_t(p)]));
        return dev;
    };
    // Seconds until every port of the tree has made kReads reads, counted from the first read
    // of the slowest to connect; -1 when that takes longer than `limit`.
    auto pace = [&](TSlownik& root, int ports, double limit) {
        TScheduler scheduler(root);
        TZadanie thread(scheduler);
        auto each = [&](int n) {
            for (int p = 0; p < ports; ++p)
                if (reads[size_t(p)].load() < n)
                    return false;
            return true;
        };
        for (auto& r : reads)
            r.store(0);
        thread.Start();
        if (!peers::WaitFor([&] { return each(1); }, 10000))
            return -1.0;
        for (auto& r : reads)
            r.store(0);
        const auto begin = std::chrono::steady_clock::now();
        const bool done = peers::WaitFor([&] { return each(kReads); }, int(limit * 1000));
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        thread.Stop();
        return done ? took : -1.0;
    };

    TSlownik alone("System", "", 1);
    alone.AddChild(device(0));
    const double loneSeconds = pace(alone, 1, 20.0);
    ASSERT_GT(loneSeconds, 0.0);

    TSlownik together("System", "", 1);
    for (int p = 0; p < kPorts; ++p)
        together.AddChild(device(p));
    const double limit = 1.5 * loneSeconds + 0.25;
    const double togetherSeconds = pace(together, kPorts, limit);
    EXPECT_GT(togetherSeconds, 0.0) << kPorts << " ports needed more than " << limit << " s for " << kReads
                                    << " reads each; one port alone needed " << loneSeconds << " s";
    DestroyPorts();
}

TEST(ModbusPeer, DisplayLineLandsInTheRegistersOfSlave247)
{
    // The slave answers the write; the display device never waits for that answer, so the
    // registers the slave keeps are the proof of the frame.
    auto slave = peers::ModbusSlave::StartTcp(247);
    ASSERT_NE(slave, nullptr);
    ConstructPorts();
    TPortSettings s = TPortSettings::Defaults(0);
    s.protocol = ppModbusTcp;
    s.lineMode = lmSocket;
    s.timeout = 1000;
    s.socketPort = slave->port;
    s.SetHost("127.0.0.1");
    Ports[0].StoreSettings(s);
    TSlownik root("System", "", 1);
    auto* display = new TJurvo(0);
    display->SetPeriod(1);
    TRegisterRow row{0, 1, "v", "", 1.0f, 0.0f, nullptr, 0, 0};
    auto* shown = new TZmiennaNum(row, 1);
    shown->id = 1;
    shown->format = "000.0";
    shown->minimum = 0;
    shown->maximum = 100;
    shown->Update(12.34);
    display->AddChild(shown);
    root.AddChild(display);

    modbus_t* reader = modbus_new_tcp("127.0.0.1", slave->port);
    ASSERT_NE(reader, nullptr);
    modbus_set_slave(reader, 247);
    ASSERT_EQ(modbus_connect(reader), 0);
    // Blank cells, then "012.3": 0, 1 and 2 with its point, 3.
    const std::array<uint16_t, 10> expected{0x0000, 0x3F06, 0xDB4F, 0, 0, 0, 0, 0, 0, 0};
    std::array<uint16_t, 10> regs{};
    {
        TScheduler scheduler(root);
        TZadanie thread(scheduler);
        thread.Start();
        EXPECT_TRUE(peers::WaitFor(
            [&] { return modbus_read_registers(reader, 4000, 10, regs.data()) == 10 && regs == expected; }, 10000))
            << std::hex << regs[0] << " " << regs[1] << " " << regs[2];
        thread.Stop();
    }
    EXPECT_EQ(display->CommState(), kCommUnknown);
    modbus_close(reader);
    modbus_free(reader);
    DestroyPorts();
}

// A TCP port is closed at start, and the first write on it is made while its connection is
// still being made (a non-blocking connection is under way after the first call, even to a
// peer that listens): the write waits for the connection. The clock synchroniser's first
// synchronisation and a link's first write reach the peer, not a period later. The ports run
// on a manual clock; the turns are driven by hand.
TEST(ModbusPeer, FirstWritesOnAPortStillConnectingReachThePeer)
{
    const int tcpPort = test_support::FreeServerPort();
    ASSERT_GT(tcpPort, 0);
    platform::ManualClock clock(platform::EncodeDateTime(2026, 3, 5, 14, 7, 9, 0));
    clock.setMonotonicMs(10'000'000);
    TPortEnvironment env;
    env.clock = &clock;
    ConstructPorts(env);
    SetPollClock(&clock);
    struct Cleanup {
        ~Cleanup()
        {
            DestroyPorts();
            SetPollClock(nullptr);
        }
    } cleanup;
    TPortSettings s = TPortSettings::Defaults(0);
    s.protocol = ppModbusTcp;
    s.lineMode = lmSocket;
    s.timeout = 1000;
    s.socketPort = tcpPort;
    s.SetHost("127.0.0.1");
    Ports[0].StoreSettings(s);

    TSystem sys;
    sys.NewProject();
    auto* dev = new TModbus(1);
    dev->SetName("Dev");
    dev->id = 20;
    dev->port = 0;
    TRegisterRow row{300, 2, "W", "", 1.0f, 0.0f, nullptr, 0, 0};
    auto* w = new TZmiennaNum(row, 2);
    w->SetFlags(zfWritable, 1);
    dev->AddChild(w);
    sys.InsertAfter(dev);
    auto* sync = new TLokraSyncTime(0); // broadcast, the time from register 4039 (hhnn, yy, mmdd)
    sync->id = 21;
    sync->port = 0;
    sys.InsertAfter(sync);
    auto* links = new TLinks();
    links->id = 22;
    links->SetPeriod(60);
    auto* link = new TLink();
    link->id = 1;
    std::string config = "$Dev.W\r1234";
    link->ConfigText(config, 0);
    links->AddChild(link);
    sys.InsertAfter(links);

    auto turn = [&] {
        clock.advanceMs(10);
        sync->Update(clock.now());
        links->Update(clock.now());
    };
    auto slave = peers::ModbusSlave::StartTcp(1, tcpPort);
    ASSERT_NE(slave, nullptr);
    turn(); // the first writes make the connection and wait for it
    modbus_t* reader = modbus_new_tcp("127.0.0.1", tcpPort);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(modbus_connect(reader), 0);
    const std::array<uint16_t, 3> synced{1407, 26, 305};
    std::array<uint16_t, 3> clockRegs{};
    uint16_t written = 0;
    int turns = 1;
    auto arrived = [&] {
        return modbus_read_registers(reader, 4039, 3, clockRegs.data()) == 3 && clockRegs == synced
               && modbus_read_registers(reader, 300, 1, &written) == 1 && written == 1234;
    };
    // Each turn 10 ms of the ports' clock: a few turns, far from the next synchronisation
    // (14:10) and the link's next pass (a minute on).
    while (!arrived() && turns < 20) {
        turn();
        ++turns;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(arrived()) << "after " << turns << " turns: clock " << clockRegs[0] << " " << clockRegs[1] << " "
                           << clockRegs[2] << ", link " << written;
    EXPECT_EQ(sync->NextSync(), platform::EncodeDateTime(2026, 3, 5, 14, 10, 0, 0));
    EXPECT_FALSE(link->RetryPending());
    modbus_close(reader);
    modbus_free(reader);
}

} // namespace
} // namespace kalvero
