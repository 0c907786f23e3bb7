// The LinkTCP server of the link window over real sockets (socat and a plain client), and two
// instances in one process: a TCP variable list of one reading the other, and a generic Modbus
// device reading it through a LinkTCP port.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kalvero/comm/Ports.h"
#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/Modbus.h"
#include "kalvero/links/ClientTcp.h"
#include "kalvero/links/LinkClasses.h"
#include "kalvero/links/LinkText.h"
#include "kalvero/links/OknoTcp.h"
#include "kalvero/model/NoValue.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "platform/datetime/Clock.h"
#include "tests/links/LinkTestSupport.h"
#include "tests/support/LogCapture.h"

using namespace kalvero;
using linktest::Piece;

namespace {

// Instance B: a small tree served on a free port.
class LinkServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        linktest::QtApp();
        BuildPrototypeRegistry();
        RegisterLinkClasses();
        TSlownik* d = linktest::AddDictionary(tree, "D", 100, 10);
        v = linktest::NewVariable("V", 12.5, 1);
        d->AddChild(v);
        d->AddChild(linktest::NewVariable("W", NoValue, 2));
        okno = std::make_unique<TOknoTCP>(tree, platform::systemClock());
        ASSERT_TRUE(okno->StartServer("0"));
        port = okno->ServerPort();
        ASSERT_GT(port, 0);
    }

    std::string Socat(const std::string& printfArgument)
    {
        return linktest::WhileServing([cmd = "printf '" + printfArgument + "' | socat -t1 - TCP:127.0.0.1:"
                                             + std::to_string(port)] { return linktest::Shell(cmd); });
    }

    std::string Talk(std::vector<Piece> pieces, bool shutdownWrite, int quietMs = 400)
    {
        return linktest::WhileServing(
            [=, p = port] { return linktest::TcpTalk(p, pieces, shutdownWrite, quietMs); });
    }

    TSystem tree;
    TZmiennaNum* v = nullptr;
    std::unique_ptr<TOknoTCP> okno;
    int port = 0;
};

TEST_F(LinkServer, AnswersSocatByteForByte)
{
    struct Case {
        const char* printfArgument;
        std::string reply;
    };
    const Case cases[] = {
        {"#1\\r$D.V\\r$D.X", "%1\r12.5\r****"},
        {"#1\\r$D.W", "%1\r****"},
        {"#2\\r$D.V", "%Err"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Socat(c.printfArgument), c.reply) << c.printfArgument;
}

TEST_F(LinkServer, RequestSplitOverTwoPiecesGetsOneReply)
{
    okno->SetPauseMs(400); // generous: the pieces must fall inside one pause on a busy machine
    const std::string got = Talk({{"#1\r$D.", 0}, {"V\r$D.X", 60}}, false, 1200);
    EXPECT_EQ(got, "%1\r12.5\r****");
}

TEST_F(LinkServer, ZeroByteEndsRequestAtOnce)
{
    // The port mode's terminator answers without waiting for the pause; two requests in one
    // write get two replies on the same connection, and a third follows later.
    okno->SetPauseMs(60000);
    const auto start = std::chrono::steady_clock::now();
    const std::string got = Talk({{"#1\r$D.", 0},
                                  {std::string("V\0#1\r$D.X\0", 10), 20},
                                  {std::string("#1\r$D.V\0", 8), 100}},
                                 false, 800);
    EXPECT_EQ(got, "%1\r12.5%1\r****%1\r12.5");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(LinkServer, ConnectionStaysOpenForTheNextRequest)
{
    const std::string got = Talk({{"#1\r$D.V", 0}, {"#1\r$D.W", 300}}, false, 600);
    EXPECT_EQ(got, "%1\r12.5%1\r****");
    v->Update(13.25);
    EXPECT_EQ(Talk({{"#1\r$D.V", 0}}, true), "%1\r13.25");
}

TEST_F(LinkServer, EndlessRequestDropsTheConnection)
{
    const std::string flood(TLinkRequestCollector::kMaxRequest + 4096, 'x');
    const std::string got = Talk({{"#1\r", 0}, {flood, 0}}, false, 1500);
    EXPECT_EQ(got, "");
    EXPECT_TRUE(linktest::WaitFor([&] { return okno->ConnectionCount() == 0; }, 3000));
    // The server still answers others.
    EXPECT_EQ(Talk({{"#1\r$D.V", 0}}, true), "%1\r12.5");
}

TEST_F(LinkServer, StartStopAndPortInUse)
{
    // Already active: a second start changes nothing.
    EXPECT_TRUE(okno->StartServer("0"));
    EXPECT_EQ(okno->ServerPort(), port);

    TSystem other;
    TOknoTCP second(other, platform::systemClock());
    EXPECT_FALSE(second.StartServer(std::to_string(port))); // in use: stays closed, silently
    EXPECT_FALSE(second.ServerActive());
    EXPECT_EQ(second.ServerPort(), 0);
    EXPECT_FALSE(second.StartServer("40o1"));
    EXPECT_FALSE(second.StartServer("70000"));

    okno->StopServer();
    EXPECT_FALSE(okno->ServerActive());
    EXPECT_EQ(Talk({{"#1\r$D.V", 0}}, true), "<no connection>");
}

// ---- Two instances --------------------------------------------------------------------------

class TwoInstances : public LinkServer {
protected:
    TClientTCP* AddClientList(int32_t remotePort)
    {
        auto* list = dynamic_cast<TClientTCP*>(ConstructKind(kKindClientTcp));
        list->id = 20;
        list->host = "127.0.0.1";
        list->remotePort = remotePort;
        treeA.InsertAfter(list);
        const char* remote[] = {"$D.V", "$D.W", "$D.Nope"};
        int id = 1;
        for (const char* r : remote) {
            TZmiennaNum* c = linktest::NewVariable("C", NoValue, id++, 8);
            std::string text(r);
            c->ConfigText(text, 0);
            list->AddChild(c);
            children.push_back(c);
        }
        return list;
    }

    // Polls A's lists as its timer would, until cond holds.
    bool PollUntil(TOknoTCP& a, const std::function<bool()>& cond, int timeoutMs = 8000)
    {
        return linktest::WaitFor(
            [&] {
                a.PollClients(platform::systemClock().now());
                return cond();
            },
            timeoutMs);
    }

    TSystem treeA;
    std::vector<TZmiennaNum*> children;
};

TEST_F(TwoInstances, ClientListReadsTheOtherInstance)
{
    TClientTCP* list = AddClientList(port);
    TOknoTCP a(treeA, platform::systemClock());
    a.OpenClients();
    ASSERT_EQ(a.ClientCount(), 1u);
    EXPECT_EQ(list->CommState(), kCommOk);

    ASSERT_TRUE(PollUntil(a, [&] { return children[0]->TestFlags(zfValid) && children[0]->Value() == 12.5; }));
    EXPECT_FALSE(children[1]->TestFlags(zfValid)); // "****": invalid there
    EXPECT_FALSE(children[2]->TestFlags(zfValid)); // unknown path
    EXPECT_GT(children[0]->TimeStamp(), 0.0);

    // A moving value arrives with the next period.
    v->Update(-7.75);
    ASSERT_TRUE(PollUntil(a, [&] { return children[0]->Value() == -7.75; }));

    // The server goes away: the list's state becomes 2 and its values invalid.
    okno->StopServer();
    list->SetFlags(zfChanged, 0);
    ASSERT_TRUE(PollUntil(a, [&] { return list->CommState() == kCommNoLink; }));
    EXPECT_FALSE(children[0]->TestFlags(zfValid));
    EXPECT_TRUE(list->TestFlags(zfChanged));

    // It comes back on the same port: the list reconnects by itself and reads again.
    ASSERT_TRUE(okno->StartServer(port));
    v->Update(1.5);
    ASSERT_TRUE(PollUntil(a, [&] { return children[0]->TestFlags(zfValid) && children[0]->Value() == 1.5; }, 15000));
    EXPECT_EQ(list->CommState(), kCommOk);

    a.CloseClients();
    EXPECT_EQ(a.ClientCount(), 0u);
}

// A host given by name is looked up without holding the GUI thread; a name that names nothing
// is a connection that cannot be made, said once in the log.
TEST_F(TwoInstances, ClientListByHostName)
{
    const struct {
        const char* host;
        bool reads;
    } cases[] = {{"localhost", true}, {"no-such-host.invalid", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        TSystem tree;
        auto* list = dynamic_cast<TClientTCP*>(ConstructKind(kKindClientTcp));
        ASSERT_NE(list, nullptr);
        list->id = 22;
        list->host = c.host;
        list->remotePort = port;
        tree.InsertAfter(list);
        TZmiennaNum* child = linktest::NewVariable("C", NoValue, 1, 8);
        std::string path = "$D.V";
        child->ConfigText(path, 0);
        list->AddChild(child);
        test_support::LogCapture log;
        TOknoTCP a(tree, platform::systemClock());
        a.OpenClients();
        if (c.reads) {
            EXPECT_TRUE(PollUntil(a, [&] { return child->TestFlags(zfValid) && child->Value() == 12.5; }));
            EXPECT_EQ(list->CommState(), kCommOk);
            EXPECT_EQ(log.warnings, 0);
        } else {
            EXPECT_TRUE(PollUntil(a, [&] { return list->CommState() == kCommNoLink; }));
            EXPECT_FALSE(child->TestFlags(zfValid));
            EXPECT_EQ(log.warnings, 1);
            EXPECT_NE(log.last.find("no-such-host.invalid:" + std::to_string(port) + "): no connection"),
                      std::string::npos)
                << log.last;
        }
        a.CloseClients();
    }
}

TEST_F(TwoInstances, ListsWithoutHostOrPortGetNoSocket)
{
    TClientTCP* list = AddClientList(0);
    auto* noHost = dynamic_cast<TClientTCP*>(ConstructKind(kKindClientTcp));
    noHost->id = 21;
    std::string oneLine = "host";
    noHost->ConfigText(oneLine, 0);
    noHost->TakeConfigText();
    noHost->SetPeriod(0);
    treeA.InsertAfter(noHost);
    TOknoTCP a(treeA, platform::systemClock());
    a.OpenClients();
    EXPECT_EQ(a.ClientCount(), 0u);
    EXPECT_EQ(list->CommState(), kCommOk);
    EXPECT_EQ(noHost->period, 1); // at least one second
}

TEST_F(TwoInstances, ModbusDeviceReadsThroughLinkTcpPort)
{
    RegisterDeviceClasses();
    ConstructPorts();
    constexpr int kPort = 7;
    TPortSettings s = TPortSettings::Defaults(kPort);
    s.protocol = ppLinkTcp;
    s.lineMode = lmSocket;
    s.timeout = 2000;
    s.socketPort = port;
    s.SetHost("127.0.0.1");
    {
        TPortLock lock(Ports[kPort]);
        Ports[kPort].StoreSettings(s);
    }

    // The remote program holds a dictionary of the same name with variables of the same
    // names; each is asked for by its own path.
    TModbus dev(1);
    dev.SetName("D");
    dev.port = kPort;
    dev.SetPeriod(1);
    TZmiennaNum* V = linktest::NewVariable("V", NoValue, 1);
    TZmiennaNum* W = linktest::NewVariable("W", NoValue, 2);
    dev.AddChild(V);
    dev.AddChild(W);

    const bool read = linktest::WaitFor(
        [&] {
            dev.Update(platform::systemClock().now());
            return V->TestFlags(zfValid) != 0;
        },
        10000);
    ASSERT_TRUE(read);
    EXPECT_EQ(V->Value(), 12.5);
    EXPECT_FALSE(W->TestFlags(zfValid));
    EXPECT_EQ(dev.CommState(), kCommOk);

    v->Update(99.125);
    ASSERT_TRUE(linktest::WaitFor(
        [&] {
            dev.Update(platform::systemClock().now());
            return V->Value() == 99.125;
        },
        10000));
    DestroyPorts();
}

// A LinkTCP server of an earlier release, for one connection: a request ends when its bytes
// pause; more than 1024 paths are refused with "%Err", every other path "$L.Vn" is answered
// n + 0.5.
class EarlierServer {
public:
    EarlierServer()
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 1);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~EarlierServer()
    {
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    int port = 0;
    std::atomic<bool> refuseAll{false};
    std::vector<size_t> PathsAsked()
    {
        std::lock_guard<std::mutex> g(m_);
        return paths_;
    }

private:
    void Serve()
    {
        pollfd p{listen_, POLLIN, 0};
        while (!stop_ && ::poll(&p, 1, 20) <= 0) {
        }
        if (stop_)
            return;
        const int fd = ::accept(listen_, nullptr, nullptr);
        std::string request;
        while (!stop_) {
            pollfd q{fd, POLLIN, 0};
            if (::poll(&q, 1, 50) > 0) {
                char buf[4096];
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                request.append(buf, size_t(n));
                continue;
            }
            if (request.empty())
                continue;
            const std::string reply = Answer(request);
            request.clear();
            ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
        ::close(fd);
    }
    std::string Answer(const std::string& request)
    {
        std::vector<std::string> lines;
        ForEachLine(request, [&](std::string_view line) {
            lines.emplace_back(line);
            return true;
        });
        {
            std::lock_guard<std::mutex> g(m_);
            paths_.push_back(lines.size() - 1);
        }
        if (refuseAll || lines.size() - 1 > 1024 || lines[0] != "#1")
            return "%Err";
        std::string reply = "%1";
        for (size_t i = 1; i < lines.size(); ++i)
            reply += "\r" + lines[i].substr(std::string("$L.V").size()) + ".5";
        return reply;
    }
    int listen_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex m_;
    std::vector<size_t> paths_;
};

// A list longer than one request is asked for in parts a server of an earlier release takes;
// a server that refuses the request is said once in the log.
TEST_F(TwoInstances, LongListIsAskedInPartsAnEarlierServerTakes)
{
    constexpr int kChildren = 2000;
    EarlierServer server;
    auto* list = dynamic_cast<TClientTCP*>(ConstructKind(kKindClientTcp));
    list->id = 20;
    list->host = "127.0.0.1";
    list->remotePort = server.port;
    treeA.InsertAfter(list);
    for (int n = 1; n <= kChildren; ++n) {
        TZmiennaNum* c = linktest::NewVariable("C", NoValue, n, 8);
        std::string text = "$L.V" + std::to_string(n);
        c->ConfigText(text, 0);
        list->AddChild(c);
        children.push_back(c);
    }
    TOknoTCP a(treeA, platform::systemClock());
    a.OpenClients();
    ASSERT_TRUE(PollUntil(a, [&] {
        return std::all_of(children.begin(), children.end(), [](TZmiennaNum* c) { return c->TestFlags(zfValid) != 0; });
    }));
    for (int n : {1, 1024, 1025, kChildren})
        EXPECT_EQ(children[size_t(n - 1)]->Value(), n + 0.5) << n;
    const std::vector<size_t> asked = server.PathsAsked();
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0], 1024u);
    EXPECT_EQ(asked[1], size_t(kChildren - 1024));

    test_support::LogCapture log;
    server.refuseAll = true;
    const size_t before = asked.size();
    ASSERT_TRUE(PollUntil(a, [&] { return server.PathsAsked().size() >= before + 2 && log.warnings > 0; }));
    EXPECT_EQ(log.warnings, 1);
    EXPECT_NE(log.last.find("refused"), std::string::npos) << log.last;
    a.CloseClients();
}

} // namespace
