// A peer that refuses connections, for every kind of list that reaches it over TCP: a link list
// writing into a device on a Modbus TCP port, a device mirrored over a LinkTCP port, and a TCP
// variable list of the link window. However often the lists come, a connection is attempted at
// most once per period, and the log tells the failure once and the connection once when the
// peer comes up. Everything runs on a manual clock: ten seconds are stepped, not waited.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>

#include "kalvero/comm/Ports.h"
#include "kalvero/comm/Zadanie.h"
#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/Modbus.h"
#include "kalvero/links/ClientTcp.h"
#include "kalvero/links/LinkClasses.h"
#include "kalvero/links/OknoTcp.h"
#include "kalvero/model/KindCodes.h"
#include "kalvero/model/Link.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/System.h"
#include "platform/datetime/Clock.h"
#include "platform/datetime/DateTime.h"
#include "tests/links/LinkTestSupport.h"
#include "tests/support/FreePort.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SocketSettings.h"

using namespace kalvero;

namespace {

// Connection attempts towards one port, counted where the system is called (what a trace of the
// process shows): connect() on a socket that is still unbound starts an attempt; a call on a
// bound one only asks how the attempt went.
std::atomic<int> watchedPort{0};
std::atomic<int> attemptsSeen{0};

int PortOf(const sockaddr* a)
{
    if (a->sa_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(a)->sin_port);
    if (a->sa_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(a)->sin6_port);
    return -1;
}

} // namespace

// Takes the place of the C library's connect() for the whole test program.
extern "C" int connect(int fd, const sockaddr* addr, socklen_t len)
{
    if (addr && watchedPort.load() > 0 && PortOf(addr) == watchedPort.load()) {
        sockaddr_storage own{};
        socklen_t ownLen = sizeof own;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &ownLen) == 0
            && PortOf(reinterpret_cast<const sockaddr*>(&own)) == 0)
            ++attemptsSeen;
    }
    return int(::syscall(SYS_connect, fd, addr, len));
}

namespace {

constexpr int kPeriodSeconds = 2;
constexpr int kRunSeconds = 10;
// Attempts a list of that period may make in the run: one at the start and one per period.
constexpr uint64_t kMostAttempts = 1 + kRunSeconds / kPeriodSeconds;

// A peer on a port that nothing listens on yet (connections to it are refused) and that
// starts listening when told; the kernel completes connections into its backlog.
class LatePeer {
public:
    LatePeer() : port(test_support::FreeServerPort()) {}
    ~LatePeer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Listen()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(port));
        return ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0;
    }
    const int port;

private:
    int fd_ = -1;
};

// Port 0 on the manual clock, a system with a generic Modbus device on it and a link list
// writing into that device; both of the same period. The polling thread's scheduler is stepped
// by hand, 10 ms a step.
class PortWorld {
public:
    explicit PortWorld(int protocol)
    {
        clock.setMonotonicMs(10'000'000);
        TPortEnvironment env;
        env.clock = &clock;
        ConstructPorts(env);
        SetPollClock(&clock);
        Ports[0].StoreSettings(test_support::LoopbackSocketSettings(protocol, peer.port, 1000));

        sys.NewProject();
        dev = new TModbus(1);
        dev->SetName("Dev");
        dev->id = 20;
        dev->port = 0;
        dev->SetPeriod(kPeriodSeconds);
        TRegisterRow row{300, 2, "W", "", 1.0f, 0.0f, nullptr, 0, 0};
        auto* w = new TZmiennaNum(row, 2);
        w->SetFlags(zfWritable, 1);
        dev->AddChild(w);
        sys.InsertAfter(dev);
        auto* links = new TLinks();
        links->id = 22;
        links->SetPeriod(kPeriodSeconds);
        link = new TLink();
        link->id = 1;
        std::string config = "$Dev.W\r1234";
        link->ConfigText(config, 0);
        links->AddChild(link);
        sys.InsertAfter(links);
        scheduler = std::make_unique<TScheduler>(sys);
    }
    ~PortWorld()
    {
        scheduler.reset();
        DestroyPorts();
        SetPollClock(nullptr);
    }

    // Steps the scheduler for `ms` of the clock; counts the steps after which the link still
    // waits to write again at the next visit.
    void Run(int64_t ms)
    {
        for (int64_t t = 0; t < ms; t += 10) {
            clock.advanceMs(10);
            scheduler->Step(clock.now());
            retryingSteps += link->RetryPending();
        }
    }

    platform::ManualClock clock{platform::EncodeDateTime(2026, 3, 5, 14, 7, 9, 0)};
    LatePeer peer;
    TSystem sys;
    TModbus* dev = nullptr;
    TLink* link = nullptr;
    std::unique_ptr<TScheduler> scheduler;
    int retryingSteps = 0;
};

TEST(RefusedPort, ListsAttemptOncePerPeriodAndTheLogTellsEachChangeOnce)
{
    linktest::QtApp();
    BuildPrototypeRegistry();
    RegisterDeviceClasses();
    const struct {
        const char* what;
        int protocol;
    } cases[] = {{"Modbus TCP", ppModbusTcp}, {"LinkTCP", ppLinkTcp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PortWorld w(c.protocol);
        ASSERT_GT(w.peer.port, 0);
        test_support::LogCapture log;
        w.Run(kRunSeconds * 1000);
        EXPECT_GE(Ports[0].ConnectAttempts(), 2u);
        EXPECT_LE(Ports[0].ConnectAttempts(), kMostAttempts);
        EXPECT_EQ(w.dev->CommState(), kCommNoLink);
        // A refused write waits for the next period: the connection is not under way any more
        // once the refusal is in (a step or two per attempt).
        EXPECT_LE(w.retryingSteps, int(2 * kMostAttempts));
        EXPECT_EQ(log.warnings, 1);
        EXPECT_NE(log.last.find("COM1 (127.0.0.1:" + std::to_string(w.peer.port) + "): no connection"), std::string::npos)
            << log.last;
        EXPECT_EQ(log.infos, 0);

        // The peer comes up: the next attempt connects, and that is said once.
        ASSERT_TRUE(w.peer.Listen());
        w.Run(ReconnectBackoffMs + kPeriodSeconds * 1000);
        EXPECT_GE(Ports[0].OpenState(), 0);
        EXPECT_EQ(log.warnings, 1);
        EXPECT_EQ(log.infos, 1);
        EXPECT_NE(log.lastInfo.find("connected"), std::string::npos) << log.lastInfo;
    }
}

// A TCP variable list of one variable on a loopback port, added to `tree`.
TClientTCP* AddLocalList(TSystem& tree, int id, int port, int periodSeconds)
{
    auto* list = dynamic_cast<TClientTCP*>(ConstructKind(kKindClientTcp));
    if (!list)
        return nullptr;
    list->id = id;
    list->host = "127.0.0.1";
    list->remotePort = port;
    list->SetPeriod(periodSeconds);
    list->AddChild(linktest::NewVariable("V", 0.0, 1, 8));
    tree.InsertAfter(list);
    return list;
}

// The TCP variable lists of the link window, polled by its timer once a second.
TEST(RefusedLinkTcpServer, ClientListAttemptsOncePerPeriodAndTheLogTellsEachChangeOnce)
{
    linktest::QtApp();
    BuildPrototypeRegistry();
    RegisterLinkClasses();
    LatePeer peer;
    ASSERT_GT(peer.port, 0);
    TSystem tree;
    TClientTCP* list = AddLocalList(tree, 30, peer.port, kPeriodSeconds);
    ASSERT_NE(list, nullptr);

    platform::ManualClock clock(platform::EncodeDateTime(2026, 3, 5, 14, 7, 9, 0));
    clock.setMonotonicMs(10'000'000);
    TOknoTCP okno(tree, clock);
    test_support::LogCapture log;
    okno.OpenClients();
    // Each failed attempt gives the list its reconnect flag back.
    auto settled = [&] { return linktest::WaitFor([&] { return list->ReconnectFlag() == 1; }); };
    ASSERT_TRUE(settled());
    EXPECT_EQ(list->CommState(), kCommNoLink);
    for (int tick = 0; tick < kRunSeconds; ++tick) {
        clock.advanceMs(TOknoTCP::kTimerMs);
        okno.PollClients(clock.now());
        ASSERT_TRUE(settled()) << tick;
    }
    EXPECT_GE(okno.ConnectAttempts(), 2u);
    EXPECT_LE(okno.ConnectAttempts(), kMostAttempts);
    EXPECT_EQ(log.warnings, 1);
    EXPECT_NE(log.last.find("CliTCP (127.0.0.1:" + std::to_string(peer.port) + "): no connection"), std::string::npos)
        << log.last;

    ASSERT_TRUE(peer.Listen());
    const bool connected = linktest::WaitFor([&] {
        clock.advanceMs(TOknoTCP::kTimerMs);
        okno.PollClients(clock.now());
        return list->CommState() == kCommOk;
    });
    EXPECT_TRUE(connected);
    EXPECT_EQ(log.warnings, 1);
    EXPECT_EQ(log.infos, 1);
    okno.CloseClients();
}

// A refusal is one attempt: neither the socket layer nor an event of the refusal may start a
// second one at once. Whatever the list's period, each retry the pacing allows is a single
// connect() of the process, at most one per back-off.
TEST(RefusedLinkTcpServer, EachRetryIsOneConnectionAttempt)
{
    linktest::QtApp();
    BuildPrototypeRegistry();
    RegisterLinkClasses();
    for (const int periodSeconds : {1, 4}) {
        SCOPED_TRACE("period " + std::to_string(periodSeconds) + " s");
        LatePeer peer; // nothing listens: every attempt is refused
        ASSERT_GT(peer.port, 0);
        TSystem tree;
        TClientTCP* list = AddLocalList(tree, 31, peer.port, periodSeconds);
        ASSERT_NE(list, nullptr);
        platform::ManualClock clock(platform::EncodeDateTime(2026, 3, 5, 14, 7, 9, 0));
        clock.setMonotonicMs(10'000'000);
        TOknoTCP okno(tree, clock);
        test_support::LogCapture log;
        attemptsSeen = 0;
        watchedPort = peer.port;
        auto settled = [&] { return linktest::WaitFor([&] { return list->ReconnectFlag() == 1; }); };

        okno.OpenClients();
        ASSERT_TRUE(settled());
        // Let a second attempt of the same retry show if one were coming.
        linktest::WaitFor([] { return false; }, 50);
        EXPECT_EQ(attemptsSeen.load(), 1);
        int retries = 0;
        int lastRetrySecond = 0;
        for (int second = 1; second <= 16; ++second) {
            const int before = attemptsSeen.load();
            clock.advanceMs(TOknoTCP::kTimerMs);
            okno.PollClients(clock.now());
            ASSERT_TRUE(settled()) << second;
            linktest::WaitFor([] { return false; }, 50);
            const int made = attemptsSeen.load() - before;
            EXPECT_LE(made, 1) << "second " << second;
            if (made > 0) {
                EXPECT_GE(second - lastRetrySecond, int(ReconnectBackoffMs / 1000)) << "second " << second;
                EXPECT_GE(second - lastRetrySecond, periodSeconds) << "second " << second;
                lastRetrySecond = second;
                ++retries;
            }
        }
        watchedPort = 0;
        EXPECT_GE(retries, 3);
        EXPECT_EQ(okno.ConnectAttempts(), uint64_t(attemptsSeen.load()));
        EXPECT_EQ(list->CommState(), kCommNoLink);
        EXPECT_EQ(log.warnings, 1);
        okno.CloseClients();
    }
}

} // namespace
