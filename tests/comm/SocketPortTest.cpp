// A port in socket mode against a scripted TCP peer on loopback: connecting, the LinkTCP text
// exchange, send errors, and the blocking calls on a port whose connection is being made.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "kalvero/comm/ModbusTcp.h"
#include "kalvero/comm/Port.h"
#include "kalvero/comm/PortEnvironment.h"
#include "platform/datetime/Clock.h"
#include "tests/comm/FakeLine.h"
#include "tests/support/FreePort.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/SocketSettings.h"
#include "tests/support/Wait.h"

using namespace kalvero;
using Clock = std::chrono::steady_clock;

namespace {

// Listens on 127.0.0.1 (ephemeral port) and runs `session` for every connection, one at a time.
class ScriptedPeer : public test_support::LoopbackServer {
public:
    explicit ScriptedPeer(std::function<void(int)> session) : LoopbackServer(false, std::move(session)) {}

    // Reads a request text up to its zero byte; false when the client closes or 2 s pass.
    static bool ReadText(int fd, std::string* text = nullptr)
    {
        std::string s;
        auto deadline = Clock::now() + std::chrono::seconds(2);
        while (Clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char c;
            if (::read(fd, &c, 1) != 1)
                return false;
            if (c == 0) {
                if (text)
                    *text = s;
                return true;
            }
            s += c;
        }
        return false;
    }
    // Answers every request of a connection with `reply`.
    static std::function<void(int)> Answer(std::string reply)
    {
        return [reply](int fd) {
            while (ReadText(fd))
                Write(fd, reply);
        };
    }
    static void Write(int fd, const std::string& s) { ::send(fd, s.data(), s.size(), MSG_NOSIGNAL); }
};

// A Modbus TCP device on 127.0.0.1 (ephemeral port) answering as ModbusAnswer does, which lets a
// connection in at once, only after Release() (a held server), or never.
class ModbusTcpPeer : public test_support::LoopbackServer {
public:
    enum class Admits { AtOnce, AfterRelease, Never };

    ModbusTcpPeer(Admits admits, int slaveId)
        : LoopbackServer(admits != Admits::AtOnce, [this, slaveId](int fd) { Serve(*this, fd, slaveId); })
    {
    }

private:
    static void Serve(const LoopbackServer& server, int fd, int slaveId)
    {
        for (;;) {
            commtest::Bytes frame(MbapHeaderSize);
            if (!server.ReadExactly(fd, frame.data(), frame.size()))
                return;
            frame.resize(MbapHeaderSize + size_t(frame[4] << 8 | frame[5]));
            if (!server.ReadExactly(fd, frame.data() + MbapHeaderSize, frame.size() - MbapHeaderSize))
                return;
            commtest::Bytes pdu;
            uint16_t tid = 0;
            if (!commtest::UnframeModbus(TFraming::ModbusTcp, frame, pdu, &tid))
                return;
            const commtest::Bytes out =
                commtest::FrameModbus(TFraming::ModbusTcp, commtest::ModbusAnswer(pdu, slaveId), tid);
            ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        }
    }
};

// The system's waits; each wait for a connection is counted and may set off an action.
class WatchingWaiter : public TPortWaiter {
public:
    void WaitWritable(int fd, int ms) override
    {
        ++connectionWaits;
        if (onConnectionWait)
            onConnectionWait();
        TPortWaiter::WaitWritable(fd, ms);
    }
    std::atomic<int> connectionWaits{0};
    std::function<void()> onConnectionWait;
};

int64_t MsSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

using test_support::LogCapture;

TPortSettings LinkSettings(const std::string& host, int port, int timeout = 300)
{
    TPortSettings s = TPortSettings::Defaults(0);
    s.lineMode = lmSocket;
    s.protocol = ppLinkTcp;
    s.SetHost(host);
    s.socketPort = port;
    s.timeout = timeout;
    return s;
}

// Calls LinkQuery as the client list does (again while it answers 25), also while the
// connection is being made (-2), until the deadline.
int Query(TPort& port, const std::string& request, char* reply, int size, int deadlineMs = 3000)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
    int r;
    do {
        r = port.LinkQuery(request, reply, size);
        if (r != psPending && r != psNotOpen)
            return r;
        pollfd p{port.SocketHandle(), POLLIN, 0};
        ::poll(&p, port.SocketHandle() >= 0 ? 1 : 0, 2);
    } while (Clock::now() < deadline);
    return r;
}

} // namespace

TEST(LinkQuery, ReplyTextInOnePiece)
{
    std::mutex m;
    std::string seen;
    ScriptedPeer peer([&](int fd) {
        std::string req;
        while (ScriptedPeer::ReadText(fd, &req)) {
            {
                std::lock_guard<std::mutex> g(m);
                seen = req;
            }
            ScriptedPeer::Write(fd, "%1 12.5 -3");
        }
    });
    TPort port(0);
    port.SetSettings(LinkSettings("127.0.0.1", peer.port));
    char reply[64];
    std::memset(reply, '#', sizeof reply);
    ASSERT_EQ(Query(port, "$Kocioł.Temp $Kocioł.Moc", reply, sizeof reply), psOk);
    EXPECT_STREQ(reply, "%1 12.5 -3");
    std::lock_guard<std::mutex> g(m);
    EXPECT_EQ(seen, "$Kocioł.Temp $Kocioł.Moc");
}

TEST(LinkQuery, ReplyIsCutToTheBufferAndTerminated)
{
    const std::string text(60, 'v');
    ScriptedPeer peer(ScriptedPeer::Answer(text));
    TPort port(0);
    port.SetSettings(LinkSettings("127.0.0.1", peer.port));
    for (int size : {16, 61, 80}) {
        std::vector<char> reply(size_t(size), '#');
        ASSERT_EQ(Query(port, "?", reply.data(), size), psOk) << size;
        const size_t n = std::min(text.size(), size_t(size - 1));
        EXPECT_EQ(std::string(reply.data()), text.substr(0, n)) << size;
    }
}

// A reply is taken whole however long, up to the bound; one past it fails with a warning in the
// log and the connection closed, so its rest is never taken for the next reply.
TEST(LinkQuery, LongRepliesWholeUpToTheBound)
{
    struct Case {
        const char* name;
        size_t length;
        int status;
    };
    const Case cases[] = {
        {"longer than the receive ring", 5000, psOk},
        {"as long as the bound", LinkReplyLimit, psOk},
        {"past the bound", LinkReplyLimit + 1, psTimeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "%1\r" + std::string(c.length - 7, '7') + "\r1.5";
        ASSERT_EQ(text.size(), c.length);
        ScriptedPeer peer(ScriptedPeer::Answer(text));
        TPort port(0);
        port.SetSettings(LinkSettings("127.0.0.1", peer.port, 2000));
        LogCapture log;
        std::string reply;
        int r;
        auto deadline = Clock::now() + std::chrono::seconds(10);
        do {
            r = port.LinkQuery("#1\r$D.A\r$D.B", reply);
            pollfd p{port.SocketHandle(), POLLIN, 0};
            ::poll(&p, port.SocketHandle() >= 0 ? 1 : 0, 2);
        } while ((r == psPending || r == psNotOpen) && Clock::now() < deadline);
        ASSERT_EQ(r, c.status);
        if (c.status == psOk) {
            EXPECT_EQ(reply, text);
            EXPECT_EQ(log.warnings, 0);
            continue;
        }
        EXPECT_EQ(port.OpenState(), PortClosed);
        EXPECT_EQ(port.TransactionState(), 0);
        ASSERT_EQ(log.warnings, 1);
        EXPECT_NE(log.last.find("exceeds 1048576 bytes"), std::string::npos) << log.last;
    }
}

TEST(LinkQuery, NoReplyTimesOut)
{
    ScriptedPeer peer([](int fd) {
        while (ScriptedPeer::ReadText(fd)) {
        }
    });
    // The port's own clock measures the wait, so a loaded machine cannot stretch it.
    platform::ManualClock clock;
    TPortEnvironment env;
    env.clock = &clock;
    TPort port(0, env);
    port.SetSettings(LinkSettings("127.0.0.1", peer.port, 300));
    char reply[16];
    // Sent once the connection is made; the wait starts there.
    int sent = psNotOpen;
    for (auto deadline = Clock::now() + std::chrono::seconds(3); Clock::now() < deadline;) {
        sent = port.LinkQuery("?", reply, sizeof reply);
        if (sent != psNotOpen)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(sent, psPending);
    clock.advanceMs(300);
    EXPECT_EQ(port.LinkQuery("?", reply, sizeof reply), psPending);
    clock.advanceMs(1);
    EXPECT_EQ(port.LinkQuery("?", reply, sizeof reply), psTimeout);
    EXPECT_EQ(port.TransactionState(), 0);
}

TEST(LinkQuery, StoredRecordIsUsedBeforeTheFirstOpen)
{
    // A configuration only stores the record; the first query must still see a LinkTCP port.
    ScriptedPeer peer(ScriptedPeer::Answer("%1 1"));
    for (const char* host : {"127.0.0.1", "localhost"}) {
        TPort port(0);
        port.StoreSettings(LinkSettings(host, peer.port));
        char reply[16];
        EXPECT_EQ(Query(port, "?", reply, sizeof reply), psOk) << host;
        EXPECT_STREQ(reply, "%1 1");
    }
}

TEST(LinkQuery, OnlyOnLinkTcpSocketPorts)
{
    struct Case {
        int lineMode, protocol;
    } cases[] = {{lmAutoRs485, ppLinkTcp}, {lmSocket, ppModbusTcp}, {lmRtsControl, ppAsciiN81}};
    for (const auto& c : cases) {
        TPort port(0);
        TPortSettings s = LinkSettings("127.0.0.1", 1);
        s.lineMode = c.lineMode;
        s.protocol = c.protocol;
        port.SetSettings(s);
        char reply[4];
        EXPECT_EQ(port.LinkQuery("?", reply, sizeof reply), psNotFit);
    }
}

TEST(SocketPort, RefusedConnectionAndSendError)
{
    int freePort;
    {
        ScriptedPeer probe([](int) {});
        freePort = probe.port;
    }
    TPort refused(0);
    refused.SetSettings(LinkSettings("127.0.0.1", freePort));
    char reply[16];
    EXPECT_EQ(refused.LinkQuery("?", reply, sizeof reply), psNotOpen);

    // A peer that hangs up at once: the query after the failed wait meets a send error, which
    // closes the port; the next query connects again.
    ScriptedPeer peer([](int) {});
    TPort port(0);
    port.SetSettings(LinkSettings("127.0.0.1", peer.port, 150));
    EXPECT_EQ(Query(port, "?", reply, sizeof reply), psTimeout);
    int r;
    auto deadline = Clock::now() + std::chrono::seconds(3);
    do {
        r = Query(port, "?", reply, sizeof reply);
    } while (r == psTimeout && Clock::now() < deadline);
    EXPECT_EQ(r, psLinkSendFailed);
    EXPECT_EQ(port.OpenState(), PortClosed);
    const int before = peer.connections;
    Query(port, "?", reply, sizeof reply);
    EXPECT_GT(peer.connections, before);
}

// A blocking call on a port that is closed (its connection is made by the call) waits for the
// connection within the port's timeout, as it waits for a reply on an open port: a peer that
// lets it in within the timeout answers the very first call. A refusal fails it at once; a
// connection not made in the timeout fails it then, once told in the log. After a failure the
// next call makes no new attempt before the back-off of reconnecting, and waits for nothing.
TEST(SocketPort, BlockingCallWaitsForTheConnectionWithinTheTimeout)
{
    enum class Peer { AtOnce, Slowly, Refusing, Silent };
    struct Case {
        const char* name;
        Peer peer;
        int timeoutMs;
        int status;
    };
    const Case cases[] = {
        {"a peer that accepts at once", Peer::AtOnce, 3000, psSlaveId},
        // Let in when the call has begun to wait: the connection is made about a second later.
        {"a peer that accepts within the timeout", Peer::Slowly, 3000, psSlaveId},
        {"a peer that refuses", Peer::Refusing, 3000, psNotOpen},
        {"a peer that never accepts", Peer::Silent, 1000, psNotOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ModbusTcpPeer> peer;
        if (c.peer != Peer::Refusing)
            peer = std::make_unique<ModbusTcpPeer>(c.peer == Peer::AtOnce   ? ModbusTcpPeer::Admits::AtOnce
                                                   : c.peer == Peer::Slowly ? ModbusTcpPeer::Admits::AfterRelease
                                                                            : ModbusTcpPeer::Admits::Never,
                                                   117);
        WatchingWaiter waiter;
        if (c.peer == Peer::Slowly)
            waiter.onConnectionWait = [&] { peer->Release(); };
        TPortEnvironment env;
        env.waiter = &waiter;
        TPort port(0, env);
        const int peerPort = peer ? peer->port : test_support::RefusingPort();
        port.StoreSettings(test_support::LoopbackSocketSettings(ppModbusTcp, peerPort, c.timeoutMs));
        LogCapture log;

        int id = 0;
        auto t0 = Clock::now();
        EXPECT_EQ(port.ReportSlaveId(1, id), c.status);
        const int64_t first = MsSince(t0);
        EXPECT_EQ(port.ConnectAttempts(), 1u);
        if (c.status == psSlaveId) {
            EXPECT_EQ(id, 117);
            EXPECT_EQ(peer->connections, 1);
            EXPECT_LT(first, c.timeoutMs);
            EXPECT_EQ(log.warnings, 0);
        } else if (c.peer == Peer::Refusing) {
            EXPECT_LT(first, c.timeoutMs / 3);
        } else {
            EXPECT_GE(first, c.timeoutMs);
            EXPECT_GT(waiter.connectionWaits, 0);
            EXPECT_EQ(log.warnings, 1);
            EXPECT_NE(log.last.find("timed out"), std::string::npos) << log.last;
        }

        // The next call, at once.
        const int waitsBefore = waiter.connectionWaits;
        t0 = Clock::now();
        EXPECT_EQ(port.ReportSlaveId(1, id), c.status);
        EXPECT_EQ(port.ConnectAttempts(), 1u);
        EXPECT_EQ(waiter.connectionWaits, waitsBefore);
        if (c.status == psNotOpen) {
            EXPECT_LT(MsSince(t0), c.timeoutMs / 3);
            EXPECT_EQ(log.warnings, 1);
        }
    }
}

// Every blocking call waits for the connection that it starts; an asynchronous call never waits
// (the polling thread serves every port): it is refused while the connection is being made,
// which goes on for its next call.
TEST(SocketPort, BlockingCallsWaitForTheirConnectionAndAsynchronousOnesDoNot)
{
    ModbusTcpPeer peer(ModbusTcpPeer::Admits::AtOnce, 117);
    struct Call {
        const char* name;
        int status;
        std::function<int(TPort&)> run;
    };
    const Call calls[] = {
        {"report slave id", psSlaveId, [](TPort& p) { int id = 0; return p.ReportSlaveId(1, id); }},
        {"read registers", psRegisters, [](TPort& p) { return p.ReadRegisters(1, 100, 4); }},
        {"write registers", psWriteMultiple,
         [](TPort& p) {
             const uint16_t v = 7;
             p.Pack('i', nullptr);
             p.Pack('i', &v);
             return p.WriteRegisters(1, 100, 1);
         }},
        {"write register", psWriteSingle,
         [](TPort& p) {
             const uint16_t v = 7;
             p.Pack('i', nullptr);
             p.Pack('i', &v);
             return p.WriteRegister(1, 100);
         }},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        TPort port(0);
        port.StoreSettings(test_support::LoopbackSocketSettings(ppModbusTcp, peer.port, 3000));
        EXPECT_EQ(c.run(port), c.status);
        EXPECT_EQ(port.ConnectAttempts(), 1u);
    }

    ModbusTcpPeer silent(ModbusTcpPeer::Admits::Never, 117);
    WatchingWaiter waiter;
    TPortEnvironment env;
    env.waiter = &waiter;
    TPort port(0, env);
    port.StoreSettings(test_support::LoopbackSocketSettings(ppModbusTcp, silent.port, 3000));
    const auto t0 = Clock::now();
    EXPECT_EQ(port.ReadRegistersAsync(1, 100, 4), psNotOpen);
    EXPECT_LT(MsSince(t0), 1000);
    EXPECT_EQ(waiter.connectionWaits, 0);
    EXPECT_TRUE(port.Connecting());
}

// An asynchronous call looks at the connection under way at every call, however soon after the
// attempt began: a connection made while no new attempt may start yet (the reopen throttle) is
// taken at the next call. One made in time is used; one still not made when the port's timeout
// has passed since the attempt began is given up by the call, told once, and no new attempt
// starts before the back-off. The port's clock is a manual one; the system makes the
// connections at once.
TEST(SocketPort, AsynchronousCallsLookAtTheConnectionUnderWayAtEveryCall)
{
    for (int afterMs : {20, 60, 300, 900}) {
        SCOPED_TRACE(afterMs);
        ModbusTcpPeer peer(ModbusTcpPeer::Admits::AtOnce, 117);
        platform::ManualClock clock;
        TPortEnvironment env;
        env.clock = &clock;
        TPort port(0, env);
        port.StoreSettings(test_support::LoopbackSocketSettings(ppModbusTcp, peer.port, 3000));
        EXPECT_EQ(port.ReadRegistersAsync(1, 100, 4), psNotOpen);
        EXPECT_TRUE(port.Connecting());
        ASSERT_TRUE(test_support::WaitUntil([&] { return peer.connections > 0; }, std::chrono::seconds(5)));
        ASSERT_EQ(peer.connections, 1);
        clock.advanceMs(afterMs);
        // Open: the read waits for the line's quiet time before it sends.
        EXPECT_EQ(port.ReadRegistersAsync(1, 100, 4), psPending);
        EXPECT_GE(port.OpenState(), 0);
        EXPECT_EQ(port.ConnectAttempts(), 1u);
    }

    ModbusTcpPeer silent(ModbusTcpPeer::Admits::Never, 117);
    platform::ManualClock clock;
    TPortEnvironment env;
    env.clock = &clock;
    TPort port(0, env);
    port.StoreSettings(test_support::LoopbackSocketSettings(ppModbusTcp, silent.port, 1000));
    LogCapture log;
    EXPECT_EQ(port.ReadRegistersAsync(1, 100, 4), psNotOpen);
    clock.advanceMs(999);
    EXPECT_EQ(port.ReadRegistersAsync(1, 100, 4), psNotOpen);
    EXPECT_TRUE(port.Connecting());
    EXPECT_EQ(log.warnings, 0);
    clock.advanceMs(1);
    EXPECT_EQ(port.ReadRegistersAsync(1, 100, 4), psNotOpen);
    EXPECT_FALSE(port.Connecting());
    ASSERT_EQ(log.warnings, 1);
    EXPECT_NE(log.last.find("timed out"), std::string::npos) << log.last;
    clock.advanceMs(ReconnectBackoffMs - 1001);
    EXPECT_EQ(port.ReadRegistersAsync(1, 100, 4), psNotOpen);
    EXPECT_FALSE(port.Connecting());
    EXPECT_EQ(port.ConnectAttempts(), 1u);
    clock.advanceMs(1);
    EXPECT_EQ(port.ReadRegistersAsync(1, 100, 4), psNotOpen);
    EXPECT_TRUE(port.Connecting());
    EXPECT_EQ(port.ConnectAttempts(), 2u);
    EXPECT_EQ(log.warnings, 1);
}
