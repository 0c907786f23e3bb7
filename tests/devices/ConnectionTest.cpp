// Devices on a TCP port whose connection is still being made: the port is closed at every
// program start, and the first request of a device starts its connection, which a remote peer
// may take a while to let in. Such a request is no failed request of the device; a connection
// refused, or not made within the port's timeout, is.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

#include <gtest/gtest.h>

#include "common/archive/Archive.h"
#include "kalvero/archive/AlarmTables.h"
#include "kalvero/archive/DataModule.h"
#include "kalvero/archive/EventDispatch.h"
#include "kalvero/comm/Ports.h"
#include "kalvero/comm/Reconnect.h"
#include "kalvero/comm/Zadanie.h"
#include "kalvero/devices/Ambro.h"
#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/Modbus.h"
#include "kalvero/devices/Tamsorbus.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/datetime/Clock.h"
#include "platform/datetime/DateTime.h"
#include "tests/devices/TcpSlave.h"
#include "tests/support/FreePort.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SocketSettings.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

namespace kalvero {
namespace {

namespace fs = std::filesystem;
using test_support::LogCapture;

// The 100 ports and the poll clock on one manual clock, for one test.
struct ManualPorts {
    platform::ManualClock clock{platform::EncodeDateTime(2026, 3, 20, 10, 0, 0, 0)};
    ManualPorts()
    {
        clock.setMonotonicMs(10'000'000);
        TPortEnvironment env;
        env.clock = &clock;
        ConstructPorts(env);
        SetPollClock(&clock);
    }
    ~ManualPorts()
    {
        DestroyPorts();
        SetPollClock(nullptr);
    }
};

// Events of the dispatcher go into the alarm history, as the alarm window writes them.
struct HistorySink : TAlarmEventSink {
    explicit HistorySink(TAlarmTables& t) : tables(t) {}
    void AlarmEvent(int32_t id, int32_t state, double t) override { tables.AlarmEvent(id, state, t); }
    TAlarmTables& tables;
};

// sqlite3 shell output of a query on a table file, one line per row.
std::string Query(const fs::path& file, const std::string& sql)
{
    return test_support::CommandOutput("sqlite3 -separator ' ' '" + file.string() + "' '" + sql + "' 2>&1");
}

// A Modbus TCP device on a port that is closed, as at every program start, polled by the
// scheduler in 10 ms steps of the ports' clock, its state changes dispatched into the alarm
// history after every step as the main window's timer does. The peer lets the connection in
// when the row says, counted from the device's first request (which starts the connection);
// the test waits for the system to make it before the next step, so the ports' clock sees it
// made then. Within the port's timeout a connection being made is no failure: no "Brak
// odpowiedzi" (device id + 100), and the values come at the first step after the connection.
// A refusal, or a connection not made within the timeout, is one: the device has no link and
// the history gets one row; the log says it once. The connection attempts stay few, and no
// step waits for a connection.
TEST(SocketConnection, FirstCyclesOfAModbusTcpDevice)
{
    enum class Peer { Accepting, Refusing, Silent };
    struct Case {
        const char* name;
        Peer peer;
        int madeAfterMs; // after the first request, for an accepting peer
    };
    constexpr int kTimeoutMs = 3000;
    const Case cases[] = {
        {"a peer that lets the connection in at once", Peer::Accepting, 0},
        {"a peer that lets it in after 0.3 s", Peer::Accepting, 300},
        {"a peer that lets it in after 1 s", Peer::Accepting, 1000},
        {"a peer that refuses", Peer::Refusing, 0},
        {"a peer that never lets it in", Peer::Silent, 0},
    };
    // Long enough for a connection never made to be given up four times.
    constexpr int64_t kSpanMs = 14000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<devtest::TcpSlave> peer;
        if (c.peer != Peer::Refusing) {
            peer = std::make_unique<devtest::TcpSlave>(c.madeAfterMs > 0 || c.peer == Peer::Silent);
            ASSERT_GT(peer->port, 0);
            auto lock = peer->Lock();
            peer->slave.holding[100] = 7;
            peer->slave.holding[101] = 8;
        }
        ManualPorts ports;
        platform::ManualClock& clock = ports.clock;
        TPort& port = Ports[0];
        const int peerPort = peer ? peer->port : test_support::RefusingPort();
        port.StoreSettings(test_support::LoopbackSocketSettings(ppModbusTcp, peerPort, kTimeoutMs));

        TSystem sys;
        sys.NewProject();
        auto* dev = new TModbus(1);
        dev->SetName("Pompa");
        dev->id = 20;
        dev->port = 0;
        dev->SetPeriod(1);
        for (int reg : {100, 101}) {
            TRegisterRow row{reg, 1, "v", "", 1.0f, 0.0f, nullptr, 0, 0};
            dev->AddChild(new TZmiennaNum(row, 1));
        }
        sys.InsertAfter(dev);
        dev->InvalidateValues(); // as loading the configuration leaves it: communicating

        test_support::TempDir config("connection");
        fs::create_directories(config.path() / "DANE");
        TAlarmTables tables(clock);
        const std::vector<TAlarmRow> alarmRows = BuildAlarmRows(sys);
        ASSERT_TRUE(tables.OpenTables(config.path() / "DANE", &alarmRows)) << tables.error();
        HistorySink sink(tables);
        TScheduler scheduler(sys);
        LogCapture log;

        int64_t firstRequest = -1, valuesAt = -1, noLinkAt = -1, longestStepMs = 0;
        bool made = false;
        for (;;) {
            clock.advanceMs(10);
            const auto begin = std::chrono::steady_clock::now();
            scheduler.Step(clock.now());
            const auto took = std::chrono::steady_clock::now() - begin;
            longestStepMs = std::max<int64_t>(
                longestStepMs, std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
            DispatchEvents(sys, clock.now(), &sink);
            tables.PollHistory();
            const int64_t now = clock.monotonicMs();
            if (firstRequest < 0 && port.ConnectAttempts() > 0)
                firstRequest = now;
            if (firstRequest >= 0 && now - firstRequest >= kSpanMs)
                break;
            if (c.peer == Peer::Accepting && !made && firstRequest >= 0 && now - firstRequest >= c.madeAfterMs) {
                peer->Release();
                ASSERT_TRUE(test_support::WaitUntil([&] { return peer->Connections() > 0; }, std::chrono::seconds(10)));
                made = true;
            }
            TZmienna* first = dev->FirstChild();
            if (valuesAt < 0 && first->TestFlags(zfValid) && first->Next()->TestFlags(zfValid))
                valuesAt = now - firstRequest;
            if (noLinkAt < 0 && dev->CommState() == kCommNoLink)
                noLinkAt = now - firstRequest;
            // A request sent: its reply has the time to come before the next step.
            if (port.TransactionState() == psPending && port.LineHandle() >= 0) {
                pollfd p{port.LineHandle(), POLLIN, 0};
                ::poll(&p, 1, 50);
            }
        }

        const std::string history = tables.HistoryName();
        const std::string noReply = Query(config.path() / "DANE" / archive::tableFileName(history),
                                          "SELECT Id, Event FROM \"" + history + "\" WHERE Id = 120 ORDER BY Count");
        EXPECT_LE(double(port.ConnectAttempts()), 1.0 + double(kSpanMs) / double(ReconnectBackoffMs));
        EXPECT_LT(longestStepMs, 250);
        if (c.peer == Peer::Accepting) {
            EXPECT_EQ(noReply, "");
            EXPECT_EQ(noLinkAt, -1);
            EXPECT_EQ(dev->CommState(), kCommOk);
            EXPECT_EQ(dev->FirstChild()->GetValue(nullptr), 7.0);
            // The request goes out at the step after the connection, after the line's quiet
            // time, and its reply is taken at the next.
            EXPECT_GE(valuesAt, c.madeAfterMs);
            EXPECT_LE(valuesAt, c.madeAfterMs + 60);
            EXPECT_EQ(port.ConnectAttempts(), 1u);
            EXPECT_EQ(log.warnings, 0) << log.last;
        } else {
            EXPECT_EQ(noReply, "120 1\n");
            EXPECT_EQ(dev->CommState(), kCommNoLink);
            EXPECT_EQ(log.warnings, 1) << log.last;
            if (c.peer == Peer::Refusing) {
                // As soon as the retries are made: a few steps.
                EXPECT_GE(noLinkAt, 0);
                EXPECT_LT(noLinkAt, 100);
            } else {
                // Not before the first connection was given up, a timeout after it began.
                EXPECT_GE(noLinkAt, kTimeoutMs);
                EXPECT_NE(log.last.find("timed out"), std::string::npos) << log.last;
            }
        }
    }
}

// Every device that polls through the asynchronous requests, on a port whose peer never lets
// the connection in: while the connection is being made, within the port's timeout from its
// start, each step keeps the device's turn (25) and counts no failure, so the device keeps its
// state and raises no change; the connection not made in time is a failure, and the device
// then has no link after its retries. One connection attempt in all; the turns are driven by
// hand on the ports' clock.
TEST(SocketConnection, PolledDevicesWaitForTheConnectionWithinTheTimeout)
{
    struct Case {
        const char* name;
        int protocol;
        std::function<std::unique_ptr<TSlownik>()> make;
    };
    auto withVariable = [](TSlownik* d) {
        TRegisterRow row{100, 1, "v", "", 1.0f, 0.0f, nullptr, 0, 0};
        d->AddChild(new TZmiennaNum(row, 1));
        return std::unique_ptr<TSlownik>(d);
    };
    const Case cases[] = {
        {"a generic Modbus device", ppModbusTcp, [&] { return withVariable(new TModbus(1)); }},
        {"a register driver", ppModbusTcp,
         [] {
             auto d = std::make_unique<TAmbro>("Ambro", "Regulator Ambro", kKindAmbro);
             d->CreateVariables();
             return std::unique_ptr<TSlownik>(std::move(d));
         }},
        {"a Tamsorbus device", ppTamsorbus, [&] { return withVariable(new TTamsorbus(1)); }},
        {"a device that mirrors another instance over LinkTCP", ppLinkTcp,
         [&] { return withVariable(new TModbus(1)); }},
    };
    constexpr int kTimeoutMs = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devtest::TcpSlave peer(true);
        ASSERT_GT(peer.port, 0);
        ManualPorts ports;
        TPort& port = Ports[0];
        port.StoreSettings(test_support::LoopbackSocketSettings(c.protocol, peer.port, kTimeoutMs));
        std::unique_ptr<TSlownik> dev = c.make();
        dev->port = 0;
        dev->SetPeriod(1);
        dev->InvalidateValues();
        LogCapture log;
        auto step = [&] {
            ports.clock.advanceMs(10);
            return dev->Update(ports.clock.now());
        };
        // The first request starts the connection (a device that plans its blocks first sends
        // it a period after its first step).
        int result = 0;
        for (int i = 0; i < 200 && port.ConnectAttempts() == 0; ++i)
            result = step();
        ASSERT_EQ(port.ConnectAttempts(), 1u);
        const int64_t start = ports.clock.monotonicMs();
        EXPECT_EQ(result, psPending);
        for (bool kept = true; kept && ports.clock.monotonicMs() - start < kTimeoutMs - 10;) {
            result = step();
            kept = result == psPending && dev->CommState() == kCommOk && !dev->TestFlags(zfChanged);
            EXPECT_TRUE(kept) << ports.clock.monotonicMs() - start << " ms after the first request: " << result
                              << ", state " << dev->CommState();
        }
        EXPECT_EQ(log.warnings, 0) << log.last;
        for (int i = 0; i < 10 && dev->CommState() != kCommNoLink; ++i)
            step();
        EXPECT_EQ(dev->CommState(), kCommNoLink);
        EXPECT_TRUE(dev->TestFlags(zfChanged));
        EXPECT_GE(ports.clock.monotonicMs() - start, kTimeoutMs);
        EXPECT_EQ(port.ConnectAttempts(), 1u);
        EXPECT_EQ(log.warnings, 1);
        EXPECT_NE(log.last.find("timed out"), std::string::npos) << log.last;
    }
}

} // namespace
} // namespace kalvero
