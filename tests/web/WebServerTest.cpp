// The web view's HTTP server against hostile clients on loopback: requests too large in
// header count, header bytes or body are refused without the memory they announce; a request
// that does not arrive whole in time is cut; one address cannot take every connection; no more
// than the workers' count of handler calls run at once while the polling goes on; a stop
// returns at once whatever the clients and the handler do.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "kalvero/web/HttpServer.h"
#include "tests/support/HttpClient.h"
#include "tests/support/Wait.h"

namespace kalvero::web {
namespace {

using namespace std::chrono_literals;
using test_support::HttpRequest;
using test_support::TcpClient;

TWebResponse Ok(const TWebRequest&)
{
    TWebResponse r;
    r.body = "ok";
    return r;
}

// Resident and peak memory of this process, in kB.
struct Memory {
    long rss = 0;
    long peak = 0;
};
Memory MemoryNow()
{
    Memory m;
    std::ifstream in("/proc/self/status");
    std::string key;
    long value = 0;
    while (in >> key >> value) {
        if (key == "VmRSS:")
            m.rss = value;
        else if (key == "VmHWM:")
            m.peak = value;
        in.ignore(1 << 10, '\n');
    }
    return m;
}

// Streams `total` bytes of header lines, each `line` long, without holding them: the client
// must not be what uses the memory.
bool SendHeaderLines(TcpClient& c, size_t total, size_t line)
{
    std::string chunk;
    const std::string one = "X: " + std::string(line - 5, 'a') + "\r\n";
    while (chunk.size() < 64 * 1024)
        chunk += one;
    for (size_t sent = 0; sent < total; sent += chunk.size())
        if (!c.Send(chunk))
            return false;
    return c.Send("\r\n");
}

TEST(WebServerBounds, OversizedRequestsAreRefusedWithoutTheirMemory)
{
    THttpServer server(Ok);
    ASSERT_TRUE(server.Start(0));
    const Memory before = MemoryNow();
    struct Case {
        const char* what;
        size_t headerBytes; // streamed header lines
        size_t lineLength;
        std::string request; // or this request whole
        std::vector<int> statuses; // 0: closed without an answer
    } cases[] = {
        {"100,000 headers", 100000 * 6, 6, "", {431, 413}},
        {"10 MiB of headers", 10 << 20, 8000, "", {431, 413}},
        {"more headers than allowed, in few bytes", 0, 0,
         [] {
             std::string extra;
             for (unsigned i = 0; i <= THttpServer::kMaxHeaders; ++i)
                 extra += "H" + std::to_string(i) + ": v\r\n";
             return HttpRequest("GET", "/", extra);
         }(),
         {431}},
        {"as many as allowed", 0, 0,
         [] {
             std::string extra;
             for (unsigned i = 1; i < THttpServer::kMaxHeaders; ++i)
                 extra += "H" + std::to_string(i) + ": v\r\n";
             return HttpRequest("GET", "/", extra); // and Host
         }(),
         {200}},
        {"a body announced too large", 0, 0,
         "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(THttpServer::kMaxBody + 1) + "\r\n\r\n",
         {413}},
        {"a chunked body that grows too large", 0, 0,
         [] {
             std::string r = "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
             const std::string piece(64 * 1024, 'b');
             for (size_t n = 0; n <= THttpServer::kMaxBody; n += piece.size())
                 r += "10000\r\n" + piece + "\r\n";
             return r + "0\r\n\r\n";
         }(),
         {413, 0}},
    };
    for (const Case& c : cases) {
        TcpClient client(server.Port());
        ASSERT_TRUE(client.Connected()) << c.what;
        // The answer may come before the request is sent whole, and the rest then fails.
        std::thread sender([&] {
            if (c.headerBytes > 0 && client.Send("GET / HTTP/1.1\r\nHost: x\r\n"))
                SendHeaderLines(client, c.headerBytes, c.lineLength);
            else if (!c.request.empty())
                client.Send(c.request);
        });
        const auto reply = client.ReadReply(10s);
        const bool closed = !reply && client.ClosedByPeer(0ms);
        client.Shutdown();
        sender.join();
        ASSERT_TRUE(reply || closed) << c.what << ": neither answered nor closed";
        const int status = reply ? reply->status : 0;
        EXPECT_NE(std::find(c.statuses.begin(), c.statuses.end(), status), c.statuses.end())
            << c.what << ": " << status;
    }
    const Memory after = MemoryNow();
    EXPECT_LT(after.rss - before.rss, 20 * 1024) << "kB";
    EXPECT_LT(after.peak - before.rss, 20 * 1024) << "kB at the peak";
}

// Two Content-Length headers that differ leave the body's end in doubt, and what follows
// could pass for a request of its own: refused with 400 and the connection closed. The same
// length twice is one length.
TEST(WebServerBounds, ContentLengthsThatDifferAreRefused)
{
    THttpServer server([](const TWebRequest& r) {
        TWebResponse out;
        out.body = r.document + ":" + r.rawBody.value_or("");
        return out;
    });
    ASSERT_TRUE(server.Start(0));
    struct Case {
        const char* what;
        const char* lengths;
        int status;
        const char* body;
    } cases[] = {
        {"the shorter first", "Content-Length: 5\r\nContent-Length: 41\r\n", 400, ""},
        {"the longer first", "Content-Length: 41\r\nContent-Length: 5\r\n", 400, ""},
        {"the same twice", "Content-Length: 5\r\ncontent-length: 5\r\n", 200, "/a:hello"},
    };
    // 41 bytes: the body and the request behind it.
    const std::string behind = HttpRequest("GET", "/b");
    ASSERT_EQ(5 + behind.size(), 41u);
    for (const Case& c : cases) {
        TcpClient client(server.Port());
        ASSERT_TRUE(client.Send(std::string("POST /a HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n") +
                                c.lengths + "\r\nhello" + behind))
            << c.what;
        const auto r = client.ReadReply(5s);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
        EXPECT_EQ(r->body, c.body) << c.what;
        if (c.status == 400) {
            EXPECT_TRUE(client.ClosedByPeer(2s)) << c.what << ": nothing more is read";
        } else {
            const auto next = client.ReadReply(5s);
            ASSERT_TRUE(next) << c.what;
            EXPECT_EQ(next->body, "/b:") << c.what;
        }
    }
}

// A request must arrive whole within the deadline, counted from the connection's start or the
// end of the previous answer; a client that trickles it, or sends nothing, is cut then.
TEST(WebServerBounds, RequestsThatDoNotArriveInTimeAreCut)
{
    THttpServer server(Ok);
    ASSERT_TRUE(server.Start(0));
    struct Case {
        const char* what;
        std::string first;  // sent at once
        std::string drip;   // then one byte every 500 ms, repeated
    } cases[] = {
        {"headers a byte at a time", "GET / HTTP/1.1\r\n", "X"},
        {"whole headers, the body a byte at a time", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 900\r\n\r\n", "b"},
        {"nothing", "", ""},
        {"idle after an answer", HttpRequest("GET", "/"), ""},
    };
    std::vector<std::unique_ptr<TcpClient>> clients;
    for (const Case& c : cases) {
        clients.push_back(std::make_unique<TcpClient>(server.Port()));
        ASSERT_TRUE(clients.back()->Send(c.first)) << c.what;
    }
    ASSERT_TRUE(clients.back()->ReadReply(2s)) << "the answer that starts the idle time";
    const auto start = std::chrono::steady_clock::now();
    const auto limit = start + std::chrono::seconds(THttpServer::kRequestSeconds) + 2s;
    std::vector<std::optional<std::chrono::steady_clock::duration>> cut(std::size(cases));
    while (std::chrono::steady_clock::now() < limit &&
           std::any_of(cut.begin(), cut.end(), [](const auto& t) { return !t; })) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            if (cut[i])
                continue;
            if (!cases[i].drip.empty() && !clients[i]->Send(cases[i].drip))
                cut[i] = std::chrono::steady_clock::now() - start;
            else if (clients[i]->ClosedByPeer(1ms))
                cut[i] = std::chrono::steady_clock::now() - start;
        }
        std::this_thread::sleep_for(500ms);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_TRUE(cut[i]) << cases[i].what << ": still open";
        EXPECT_GT(*cut[i], std::chrono::seconds(THttpServer::kRequestSeconds) - 1500ms) << cases[i].what;
    }
    EXPECT_TRUE(test_support::WaitUntil([&] { return server.Connections() == 0; }, 2s));
}

TEST(WebServerBounds, OneAddressCannotTakeEveryConnection)
{
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 4 * THttpServer::kMaxConnections) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4 * THttpServer::kMaxConnections);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < 3 * THttpServer::kMaxConnections)
        GTEST_SKIP() << "too few descriptors for the connections: " << files.rlim_cur;
    THttpServer server(Ok);
    ASSERT_TRUE(server.Start(0));
    // Connected silent clients from one address, then from as many as it takes to fill the rest.
    std::vector<std::unique_ptr<TcpClient>> held;
    auto fill = [&](const std::string& from, unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            held.push_back(std::make_unique<TcpClient>(server.Port(), from.c_str()));
    };
    fill("127.0.0.7", THttpServer::kMaxPerAddress);
    ASSERT_TRUE(test_support::WaitUntil([&] { return server.Connections() == THttpServer::kMaxPerAddress; }, 5s));
    TcpClient overAddress(server.Port(), "127.0.0.7");
    EXPECT_TRUE(overAddress.ClosedByPeer(2s)) << "past the address's share";
    const auto other = test_support::HttpExchange(server.Port(), HttpRequest("GET", "/"), 2s, "127.0.0.8");
    ASSERT_TRUE(other) << "another address is served";
    EXPECT_EQ(other->status, 200);

    for (unsigned n = THttpServer::kMaxPerAddress, a = 20; n < THttpServer::kMaxConnections; ++a) {
        const unsigned count = std::min(THttpServer::kMaxPerAddress, THttpServer::kMaxConnections - n);
        fill("127.0.0." + std::to_string(a), count);
        n += count;
    }
    ASSERT_TRUE(test_support::WaitUntil([&] { return server.Connections() == THttpServer::kMaxConnections; }, 5s));
    // Past the total a connection waits in the listen queue until a place is freed.
    TcpClient overAll(server.Port(), "127.0.0.9");
    ASSERT_TRUE(overAll.Send(HttpRequest("GET", "/")));
    EXPECT_FALSE(overAll.ReadReply(1s)) << "past the total";
    EXPECT_EQ(server.Connections(), THttpServer::kMaxConnections);
    held.resize(held.size() - 10);
    const auto again = overAll.ReadReply(3s);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
}

// A handler that holds every call until released, counting those inside at once.
struct Gate {
    TWebResponse Enter(const TWebRequest& r)
    {
        std::unique_lock g(lock);
        ++inside;
        most = std::max(most, inside);
        changed.notify_all();
        changed.wait(g, [&] { return open; });
        --inside;
        TWebResponse out;
        out.body = r.document;
        return out;
    }
    void Open()
    {
        std::lock_guard g(lock);
        open = true;
        changed.notify_all();
    }
    bool WaitInside(int n)
    {
        std::unique_lock g(lock);
        return changed.wait_for(g, 5s, [&] { return inside == n; });
    }
    std::mutex lock;
    std::condition_variable changed;
    int inside = 0;
    int most = 0;
    bool open = false;
};

// Opens the gate before the server, declared after it, waits for its workers.
struct OpenAtEnd {
    Gate& gate;
    ~OpenAtEnd() { gate.Open(); }
};

TEST(WebServerWorkers, AtMostTheWorkersCountOfCallsAtOnceWhileConnectionsGoOn)
{
    Gate gate;
    THttpServer server([&](const TWebRequest& r) { return gate.Enter(r); });
    OpenAtEnd openAtEnd{gate};
    ASSERT_TRUE(server.Start(0));
    constexpr int kRequests = THttpServer::kWorkers + 3;
    std::vector<std::unique_ptr<TcpClient>> clients;
    for (int i = 0; i < kRequests; ++i) {
        clients.push_back(std::make_unique<TcpClient>(server.Port()));
        ASSERT_TRUE(clients.back()->Send(HttpRequest("GET", "/r" + std::to_string(i))));
    }
    ASSERT_TRUE(gate.WaitInside(THttpServer::kWorkers));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(gate.most, THttpServer::kWorkers);
    // The polling thread is not held: what needs no handler is still answered.
    const auto refused = test_support::HttpExchange(server.Port(), HttpRequest("PUT", "/"), 2s);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 405);
    gate.Open();
    for (int i = 0; i < kRequests; ++i) {
        const auto r = clients[i]->ReadReply(5s);
        ASSERT_TRUE(r) << i;
        EXPECT_EQ(r->body, "/r" + std::to_string(i));
    }
    EXPECT_EQ(gate.most, THttpServer::kWorkers);
}

// Password checks are slow on purpose: they take one worker at a time and queue apart, so
// that other requests keep the other workers; past the queue's room a login is handed over
// as refused unchecked and answered at once.
TEST(WebServerWorkers, PasswordChecksTakeOneWorkerAndQueueApart)
{
    Gate gate;
    std::atomic<int> unchecked{0};
    THttpServer server(
        [&](const TWebRequest& r) {
            if (r.document != "/check")
                return Ok(r);
            if (!r.checkAllowed) {
                ++unchecked;
                TWebResponse out;
                out.body = "refused";
                return out;
            }
            return gate.Enter(r);
        },
        [](const TWebRequest& r) { return r.document == "/check"; });
    OpenAtEnd openAtEnd{gate};
    ASSERT_TRUE(server.Start(0));
    std::vector<std::unique_ptr<TcpClient>> checks;
    auto check = [&](int host) {
        const std::string from = "127.0.0." + std::to_string(host);
        checks.push_back(std::make_unique<TcpClient>(server.Port(), from.c_str()));
        return checks.back()->Send(HttpRequest("GET", "/check"));
    };
    ASSERT_TRUE(check(10));
    ASSERT_TRUE(gate.WaitInside(1));
    // An address holds one waiting place: its second login is refused while the first waits,
    // so one client cannot fill the queue and turn away another's login.
    ASSERT_TRUE(check(11));
    ASSERT_TRUE(check(11));
    constexpr int kOver = 3;
    for (size_t i = 1; i < THttpServer::kMaxWaitingChecks + kOver; ++i)
        ASSERT_TRUE(check(11 + static_cast<int>(i)));
    constexpr int kRefused = kOver + 1;
    // Those past the queue's room are answered while the checks wait.
    std::vector<bool> refused(checks.size(), false);
    ASSERT_TRUE(test_support::WaitUntil(
        [&] {
            for (size_t i = 0; i < checks.size(); ++i)
                if (const auto r = refused[i] ? std::nullopt : checks[i]->ReadReply(0ms)) {
                    EXPECT_EQ(r->body, "refused");
                    refused[i] = true;
                }
            return std::count(refused.begin(), refused.end(), true) == kRefused;
        },
        5s));
    EXPECT_TRUE(refused[2]) << "the second login of an address that already waits";
    // The other workers serve everything else meanwhile.
    for (int i = 0; i < 2 * THttpServer::kWorkers; ++i) {
        const auto r = test_support::HttpExchange(server.Port(), HttpRequest("GET", "/now"), 2s);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, "ok");
    }
    EXPECT_EQ(gate.most, THttpServer::kCheckWorkers);
    gate.Open();
    for (size_t i = 0; i < checks.size(); ++i)
        if (!refused[i]) {
            const auto r = checks[i]->ReadReply(5s);
            ASSERT_TRUE(r) << i;
            EXPECT_EQ(r->body, "/check");
        }
    EXPECT_EQ(unchecked, kRefused);
    EXPECT_EQ(gate.most, THttpServer::kCheckWorkers) << "one check at a time";
}

// A password is checked only on the checks' worker: a request the classifier gives no check
// (its address had to wait when it came) is handed over as refused unchecked, so that it is
// not checked on another worker once its address's delay has passed. Without a classifier
// the handler decides alone.
TEST(WebServerWorkers, OnlyTheChecksQueueChecksPasswords)
{
    auto allowed = [](const TWebRequest& r) {
        TWebResponse out;
        out.body = r.checkAllowed ? "allowed" : "unchecked";
        return out;
    };
    const struct {
        bool classifier;
        const char* document;
        const char* body;
    } cases[] = {{true, "/check", "allowed"}, {true, "/other", "unchecked"}, {false, "/other", "allowed"}};
    for (const auto& c : cases) {
        THttpServer server(allowed, c.classifier ? THttpServer::Classifier(
                                                       [](const TWebRequest& r) { return r.document == "/check"; })
                                                 : THttpServer::Classifier());
        ASSERT_TRUE(server.Start(0));
        const auto r = test_support::HttpExchange(server.Port(), HttpRequest("GET", c.document), 2s);
        ASSERT_TRUE(r) << c.document;
        EXPECT_EQ(r->body, c.body) << c.document << (c.classifier ? " with" : " without") << " a classifier";
    }
}

// The stop closes everything at once: the slow clients, a request whose handler call is in
// progress (no answer, and the call's answer dropped when it ends) and a password check
// waiting for its worker; the port is free for a new start right away.
TEST(WebServerStop, ReturnsAtOnceWhateverClientsAndHandlerDo)
{
    Gate gate;
    THttpServer server([&](const TWebRequest& r) { return gate.Enter(r); },
                       [](const TWebRequest& r) { return r.document == "/check"; });
    OpenAtEnd openAtEnd{gate};
    ASSERT_TRUE(server.Start(0));
    const uint16_t port = server.Port();
    std::vector<std::unique_ptr<TcpClient>> slow;
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<TcpClient>(port));
        ASSERT_TRUE(slow.back()->Send("GET / HTTP/1.1\r\nX-"));
    }
    TcpClient busy(port);
    ASSERT_TRUE(busy.Send(HttpRequest("GET", "/check")));
    ASSERT_TRUE(gate.WaitInside(1));
    TcpClient waiting(port);
    ASSERT_TRUE(waiting.Send(HttpRequest("GET", "/check")));

    const auto t0 = std::chrono::steady_clock::now();
    server.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 100ms);
    EXPECT_FALSE(server.Running());
    for (TcpClient* c : {&busy, &waiting})
        EXPECT_TRUE(c->ClosedByPeer(1s)) << "no answer, and no hang";
    EXPECT_TRUE(slow.front()->ClosedByPeer(1s));

    ASSERT_TRUE(server.Start(port)) << "the port is free again";
    gate.Open(); // the old call ends; its answer goes nowhere
    const auto r = test_support::HttpExchange(port, HttpRequest("GET", "/new"), 2s);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "/new");
}

} // namespace
} // namespace kalvero::web
