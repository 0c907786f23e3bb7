// The LinkTCP server under held connections: idle and trickling clients cannot lock others
// out, one host holds at most its share of the table, and silent connections are closed.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kalvero/links/LinkClasses.h"
#include "kalvero/links/LinkText.h"
#include "kalvero/links/OknoTcp.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "platform/datetime/Clock.h"
#include "tests/links/LinkTestSupport.h"

using namespace kalvero;

namespace {

class ServerLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        linktest::QtApp();
        BuildPrototypeRegistry();
        RegisterLinkClasses();
        TSlownik* d = linktest::AddDictionary(tree, "D", 100, 10);
        d->AddChild(linktest::NewVariable("V", 12.5, 1));
    }

    void TearDown() override
    {
        for (int fd : held)
            ::close(fd);
    }

    std::unique_ptr<TOknoTCP> Serve(const platform::Clock& clock)
    {
        auto okno = std::make_unique<TOknoTCP>(tree, clock);
        EXPECT_TRUE(okno->StartServer("0"));
        port = okno->ServerPort();
        return okno;
    }

    // A connection the server has taken into its table: it answered a request on it (ended by
    // a zero byte, so at once).
    int Hold(const char* from)
    {
        const int fd = linktest::ConnectFrom(port, from);
        EXPECT_GE(fd, 0) << from;
        if (fd < 0)
            return fd;
        held.push_back(fd);
        EXPECT_EQ(linktest::WhileServing([&] { return Ask(fd, std::string("#1\r$D.V", 7) + '\0', "%1\r12.5", 3000); }),
                  "%1\r12.5");
        return fd;
    }

    // Sends a request on fd and waits up to timeoutMs for its whole reply.
    static std::string Ask(int fd, const std::string& request, const std::string& expected, int timeoutMs)
    {
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        char buf[512];
        while (got.size() < expected.size()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd pf{fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&pf, 1, int(left.count())) <= 0)
                break;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            got.append(buf, size_t(n));
        }
        return got;
    }

    TSystem tree;
    int port = 0;
    std::vector<int> held;
};

// 64 idle and 64 one-byte-a-second connections held open, from one host or from many: a normal
// client is still answered within one second, and no held connection grows without bound.
TEST_F(ServerLimits, HeldConnectionsLockNobodyOut)
{
    struct Case {
        const char* name;
        int idleHosts;    // idle connections come from 127.0.0.2 onwards, spread evenly
        int tricklyHosts; // one-byte-a-second ones from the hosts after those
    };
    const Case cases[] = {
        {"one host holds everything", 1, 1},
        {"many hosts fill the table", 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto okno = Serve(platform::systemClock());
        auto host = [](int n) { return "127.0.0." + std::to_string(2 + n); };

        const auto outcome = linktest::WhileServing([&] {
            std::vector<int> idle, trickle;
            for (int i = 0; i < 64; ++i)
                idle.push_back(linktest::ConnectFrom(port, host(i % c.idleHosts).c_str()));
            for (int i = 0; i < 64; ++i)
                trickle.push_back(linktest::ConnectFrom(port, host(c.idleHosts + i % c.tricklyHosts).c_str()));
            // Two seconds of trickling: every slow client sends one byte a second and never
            // reads what comes back.
            const std::string slow = "#1\r$D.V";
            for (size_t round = 0; round < 2; ++round) {
                for (int fd : trickle)
                    ::send(fd, &slow[round], 1, MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
            const auto start = std::chrono::steady_clock::now();
            const int fd = linktest::ConnectFrom(port, "127.0.0.1");
            const std::string reply = fd < 0 ? "<no connection>" : Ask(fd, "#1\r$D.V", "%1\r12.5", 1000);
            const auto took = std::chrono::steady_clock::now() - start;
            ::close(fd);
            for (int x : idle)
                ::close(x);
            for (int x : trickle)
                ::close(x);
            return std::make_pair(reply, took);
        }, 20000);

        EXPECT_EQ(outcome.first, "%1\r12.5");
        EXPECT_LT(outcome.second, std::chrono::seconds(1));
        EXPECT_LE(okno->ConnectionCount(), TOknoTCP::kMaxConnections);
        EXPECT_LE(okno->LargestConnectionBuffer(), TLinkRequestCollector::kMaxRequest + TOknoTCP::kMaxPendingReply);
    }
}

TEST_F(ServerLimits, LongestSilentGivesWay)
{
    platform::ManualClock clock;
    auto okno = Serve(clock);

    // One host: its first connection, silent longest, gives way to its 17th.
    std::vector<int> hostTwo{Hold("127.0.0.2")};
    clock.advanceMs(1000);
    for (size_t i = 1; i < TOknoTCP::kMaxPerAddress; ++i)
        hostTwo.push_back(Hold("127.0.0.2"));
    ASSERT_EQ(okno->ConnectionCount(), TOknoTCP::kMaxPerAddress);
    hostTwo.push_back(Hold("127.0.0.2")); // answered
    EXPECT_TRUE(linktest::ClosedByPeer(hostTwo[0], 2000));
    EXPECT_EQ(okno->ConnectionCount(), TOknoTCP::kMaxPerAddress);

    // A full table of several hosts: the longest silent of all gives way to a newcomer; a
    // connection that spoke since is kept even though it came earlier.
    clock.advanceMs(1000);
    std::vector<int> others;
    for (int h = 3; h < 6; ++h)
        for (size_t i = 0; i < TOknoTCP::kMaxPerAddress; ++i)
            others.push_back(Hold(("127.0.0." + std::to_string(h)).c_str()));
    ASSERT_EQ(okno->ConnectionCount(), TOknoTCP::kMaxConnections);
    clock.advanceMs(1000);
    EXPECT_EQ(linktest::WhileServing([&] { return Ask(hostTwo[1], std::string("#1\r$D.V", 7) + '\0', "%1\r12.5", 3000); }),
              "%1\r12.5");
    Hold("127.0.0.9"); // answered
    EXPECT_EQ(okno->ConnectionCount(), TOknoTCP::kMaxConnections);
    EXPECT_TRUE(linktest::ClosedByPeer(hostTwo[2], 2000));
    EXPECT_FALSE(linktest::ClosedByPeer(hostTwo[1], 50));
    EXPECT_FALSE(linktest::ClosedByPeer(others.front(), 50));
}

TEST_F(ServerLimits, SilentConnectionsAreClosedAfterTheIdleLimit)
{
    platform::ManualClock clock;
    auto okno = Serve(clock);
    EXPECT_EQ(okno->IdleLimitMs(), 600'000); // ten minutes unless set
    okno->SetIdleLimitMs(60'000);

    const int silent = Hold("127.0.0.2");
    const int talker = Hold("127.0.0.3");
    clock.advanceMs(50'000);
    EXPECT_EQ(linktest::WhileServing([&] { return Ask(talker, "#1\r$D.V", "%1\r12.5", 3000); }), "%1\r12.5");
    clock.advanceMs(20'000); // silent: 70 s; the talker: 20 s

    // The check runs by itself (every quarter of the limit, at most every second).
    EXPECT_TRUE(linktest::WaitFor([&] { return okno->ConnectionCount() == 1; }, 3000));
    EXPECT_TRUE(linktest::ClosedByPeer(silent, 2000));
    EXPECT_FALSE(linktest::ClosedByPeer(talker, 50));
}

} // namespace
