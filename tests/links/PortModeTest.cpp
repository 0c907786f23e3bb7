// The LinkTCP port mode against a peer that sends its reply in pieces: the whole reply is
// taken, and what a reply cannot give stays without a value.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "kalvero/comm/Port.h"
#include "kalvero/model/NoValue.h"
#include "kalvero/model/Slownik.h"
#include "kalvero/model/ZmiennaNum.h"
#include "tests/links/LinkTestSupport.h"
#include "tests/support/SocketSettings.h"

using namespace kalvero;

namespace {

struct Piece {
    std::string bytes;
    int delayMsBefore;
};

// Answers the first request (up to its zero byte) with the pieces, then waits for the client
// to leave.
class PiecewisePeer {
public:
    explicit PiecewisePeer(std::vector<Piece> pieces) : pieces_(std::move(pieces))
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
        thread_ = std::thread([this] { Run(); });
    }
    ~PiecewisePeer()
    {
        thread_.join();
        ::close(listen_);
    }
    int port = 0;
    std::string request;

private:
    void Run()
    {
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return;
        int fd = ::accept(listen_, nullptr, nullptr);
        char c;
        while (::recv(fd, &c, 1, 0) == 1 && c != 0)
            request.push_back(c);
        for (const Piece& piece : pieces_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(piece.delayMsBefore));
            ::send(fd, piece.bytes.data(), piece.bytes.size(), MSG_NOSIGNAL);
        }
        pollfd q{fd, POLLIN, 0};
        ::poll(&q, 1, 5000); // until the client closes
        ::close(fd);
    }
    std::vector<Piece> pieces_;
    int listen_ = -1;
    std::thread thread_;
};

// Asks as a device's poll steps do, once every 10 ms, until the exchange ends.
int Exchange(int peerPort, const std::string& request, std::string& reply, int timeoutMs)
{
    TPort port(3);
    port.SetSettings(test_support::LoopbackSocketSettings(ppLinkTcp, peerPort, timeoutMs, 3));
    char buf[1000];
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int r = psPending;
    while (std::chrono::steady_clock::now() < end) {
        r = port.LinkQuery(request, buf, sizeof buf);
        if (r != psPending && r != psNotOpen)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reply = r == psOk ? std::string(buf) : std::string();
    return r;
}

TEST(LinkPortMode, ReplyInPiecesIsTakenWhole)
{
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        int status;
        std::string reply;
    };
    const Case cases[] = {
        {"one piece", {{"%1\r12.5\r7.25\r1", 0}}, psOk, "%1\r12.5\r7.25\r1"},
        {"cut inside a number", {{"%1\r12", 0}, {".5\r7.2", 60}, {"5\r1", 60}}, psOk, "%1\r12.5\r7.25\r1"},
        {"cut after a break", {{"%1\r12.5\r", 0}, {"7.25\r1", 60}}, psOk, "%1\r12.5\r7.25\r1"},
        {"refusal", {{"%Err", 0}}, psOk, "%Err"},
        // The rest never comes: the whole lines are the reply, the open one is dropped.
        {"rest missing", {{"%1\r12.5\r7", 0}}, psOk, "%1\r12.5"},
        {"nothing whole", {{"%1", 0}}, psTimeout, ""},
        {"nothing", {}, psTimeout, ""},
    };
    for (const Case& c : cases) {
        PiecewisePeer peer(c.pieces);
        std::string reply;
        EXPECT_EQ(Exchange(peer.port, "#1\r$D.V\r$D.W\r$D.X", reply, 600), c.status) << c.what;
        EXPECT_EQ(reply, c.reply) << c.what;
    }
}

TEST(LinkPortMode, MissingOrGarbledLinesGiveNoValue)
{
    struct Case {
        const char* reply;
        double v, w; // NoValue: invalid
    };
    const Case cases[] = {
        {"%1\r12.5\r7.25", 12.5, 7.25},
        {"%1\r12.5", 12.5, NoValue},     // never the last line again
        {"%1\rabc\r7.25", NoValue, 7.25}, // no number: no value, not a valid 0
        {"%1\r*\r-3", NoValue, -3.0},
        {"%Err", NoValue, NoValue},
    };
    for (const Case& c : cases) {
        TSlownik d("D", "", 88);
        TZmiennaNum* v = linktest::NewVariable("V", 1.0, 1);
        TZmiennaNum* w = linktest::NewVariable("W", 1.0, 2);
        d.AddChild(v);
        d.AddChild(w);
        d.ParseValueReply(46000.0, c.reply);
        const std::pair<TZmiennaNum*, double> expect[] = {{v, c.v}, {w, c.w}};
        for (auto [var, want] : expect) {
            EXPECT_EQ(var->TestFlags(zfValid) != 0, !IsNoValue(want)) << c.reply << " " << var->Name();
            if (!IsNoValue(want)) {
                EXPECT_EQ(var->Value(), want) << c.reply << " " << var->Name();
            }
        }
    }
}

} // namespace
