// Our frames against other implementations: mbpoll (a libmodbus master) sends its requests
// to us, which must be the bytes our port sends for the same call, and takes our replies;
// pymodbus builds Modbus ASCII requests and replies, which must agree with ours.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include "kalvero/comm/ModbusAscii.h"
#include "kalvero/comm/PackUnpack.h"
#include "tests/comm/FakeLine.h"
#include "tests/peers/Peers.h"

using namespace kalvero;
using namespace commtest;
using Clock = std::chrono::steady_clock;

namespace {

// The frame our port writes for a call (on the fake line, in the given framing).
Bytes OurFrame(int protocol, const std::function<void(TPort&)>& call)
{
    // A fresh rig per call, so the first write on its line is this call's frame alone.
    FakePortRig rig(protocol);
    // A read goes out once the port's quiet deadline has passed, a step or two later.
    for (int step = 0; step < 5 && rig.line.writes.empty(); ++step) {
        call(*rig.port);
        rig.clock.advanceMs(10);
    }
    EXPECT_FALSE(rig.line.writes.empty());
    // Returns an empty frame when nothing was written, so the comparison fails instead of calling
    // front() on an empty list.
    return rig.line.writes.empty() ? Bytes{} : rig.line.writes.front();
}

// Reads from a descriptor until `n` bytes have come or the deadline passes.
Bytes ReadSome(int fd, size_t n, int timeoutMs = 5000)
{
    Bytes got;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < n && Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // Short 20 ms polls let the deadline be checked between waits.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        uint8_t buf[256];
        // Reads no more than is still missing, so the result never exceeds n.
        ssize_t r = ::read(fd, buf, std::min(sizeof buf, n - got.size()));
        if (r <= 0)
            break;
        got.insert(got.end(), buf, buf + r);
    }
    return got;
}

struct MbpollCase {
    const char* what;
    std::vector<std::string> args; // after the mode options, before the device or host
    // Register values given after the host, used by the write case.
    std::vector<std::string> values;
    // The same request made through our port; its frame must equal the one mbpoll sends.
    std::function<void(TPort&)> ourCall;
    // Unframed reply, framed later for RTU or TCP. In "read holding": unit 7, function 3, byte
    // count 6, then words 0x1234 = 4660, 5 and 0xFFFE = 65534, which mbpoll prints as 65534 (-2).
    Bytes replyPdu;
    std::vector<std::string> printed; // lines mbpoll must print
};

// At namespace scope so the captureless lambda in "write two" can pass their addresses to Pack.
// They match mbpoll's values "5" and "6".
const int16_t Five = 5, Six = 6;

std::vector<MbpollCase> MbpollCases()
{
    return {
        {"read holding", {"-a", "7", "-0", "-r", "100", "-c", "3"}, {},
         [](TPort& p) { p.ReadRegistersAsync(7, 100, 3); },
         {7, 3, 6, 0x12, 0x34, 0x00, 0x05, 0xFF, 0xFE},
         {"[100]: \t4660", "[101]: \t5", "[102]: \t65534 (-2)"}},
        {"read input", {"-a", "9", "-t", "3", "-0", "-r", "5", "-c", "2"}, {},
         [](TPort& p) { p.ReadRegistersAsync(9, 30005, 2); },
         {9, 4, 4, 0x00, 0x2A, 0x01, 0x00},
         {"[5]: \t42", "[6]: \t256"}},
        {"write two", {"-a", "7", "-0", "-r", "10"}, {"5", "6"},
         [](TPort& p) {
             p.Pack('i', &Five);
             p.Pack('i', &Six);
             p.WriteRegisters(7, 10, 2);
         },
         {7, 16, 0, 10, 0, 2},
         {"Written 2 references."}},
    };
}

void CheckPrinted(peers::Process& mbpoll, const MbpollCase& c)
{
    // Stays -1 unless WaitExit fills it.
    int status = -1;
    ASSERT_TRUE(mbpoll.WaitExit(5000, &status)) << c.what;
    // Requires a normal exit with status 0. On failure the message shows mbpoll's output and error
    // text.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << "\n" << mbpoll.out() << mbpoll.err();
    for (const auto& line : c.printed)
        EXPECT_NE(mbpoll.out().find(line), std::string::npos) << c.what << ": " << line << "\n" << mbpoll.out();
}

} // namespace

TEST(Mbpoll, RtuRequestsAreOursAndOurRepliesAreRead)
{
    // The test skips rather than fails when either program is missing.
    if (!peers::HaveProgram("mbpoll") || !peers::HaveProgram("socat"))
        GTEST_SKIP() << "mbpoll or socat is not installed";
    for (const auto& c : MbpollCases()) {
        SCOPED_TRACE(c.what);
        peers::TempDir dir;
        // Two linked terminal ends: our SerialLine takes end a and mbpoll end b.
        auto pair = peers::PtyPair::Start(dir, "line");
        ASSERT_TRUE(pair);
        platform::SerialLine line;
        ASSERT_EQ(line.open(pair->a), 0);
        ASSERT_EQ(line.apply({9600, 'N', 8, 1}), 0);
        // Line options matching the apply call above: RTU at 9600 baud with no parity.
        std::vector<std::string> argv{"mbpoll", "-m", "rtu", "-b", "9600", "-P", "none", "-1", "-o", "2"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back(pair->b);
        argv.insert(argv.end(), c.values.begin(), c.values.end());
        auto mbpoll = peers::Process::Start(argv);
        ASSERT_TRUE(mbpoll);

        // Our frame's length sets how many bytes are read from mbpoll's request.
        const Bytes ours = OurFrame(ppRtuN81, c.ourCall);
        const Bytes theirs = ReadSome(line.fd(), ours.size());
        EXPECT_EQ(theirs, ours);
        const Bytes reply = FrameModbus(TFraming::ModbusRtu, c.replyPdu);
        ASSERT_EQ(line.write(reply), long(reply.size()));
        CheckPrinted(*mbpoll, c);
    }
}

TEST(Mbpoll, TcpRequestsAreOursAndOurRepliesAreRead)
{
    if (!peers::HaveProgram("mbpoll"))
        GTEST_SKIP() << "mbpoll is not installed";
    for (const auto& c : MbpollCases()) {
        SCOPED_TRACE(c.what);
        // Binding loopback with port 0 gets an ephemeral port, read back by getsockname for
        // mbpoll's -p.
        int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::listen(lfd, 1), 0);
        socklen_t len = sizeof a;
        ::getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
        std::vector<std::string> argv{"mbpoll", "-m", "tcp", "-p", std::to_string(ntohs(a.sin_port)), "-1", "-o", "2"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back("127.0.0.1");
        argv.insert(argv.end(), c.values.begin(), c.values.end());
        auto mbpoll = peers::Process::Start(argv);
        ASSERT_TRUE(mbpoll);
        pollfd p{lfd, POLLIN, 0};
        // Waits up to 5 s for mbpoll to connect, so accept does not block if it never does.
        ASSERT_EQ(::poll(&p, 1, 5000), 1);
        int conn = ::accept(lfd, nullptr, nullptr);
        ASSERT_GE(conn, 0);

        Bytes ours = OurFrame(ppModbusTcp, c.ourCall);
        const Bytes theirs = ReadSome(conn, ours.size());
        // Checked first so both slices from byte 2 are in bounds.
        ASSERT_EQ(theirs.size(), ours.size());
        // Transaction ids are each master's own; everything after them must agree.
        EXPECT_EQ(Bytes(theirs.begin() + 2, theirs.end()), Bytes(ours.begin() + 2, ours.end()));
        // Echoes mbpoll's transaction id, taken big-endian from its first two bytes, so mbpoll
        // accepts the reply as its own.
        const Bytes reply = FrameModbus(TFraming::ModbusTcp, c.replyPdu, uint16_t(theirs[0] << 8 | theirs[1]));
        ASSERT_EQ(::send(conn, reply.data(), reply.size(), MSG_NOSIGNAL), ssize_t(reply.size()));
        CheckPrinted(*mbpoll, c);
        ::close(conn);
        ::close(lfd);
    }
}

TEST(Pymodbus, AsciiFramesAgree)
{
    const std::string python = "/usr/bin/python3";
    if (!peers::HaveProgram(python))
        GTEST_SKIP() << "no " << python;
    // Nine cases: four requests, four replies and an exception. Frames are indexed later in this
    // order.
    const std::string cases = R"([
        {"kind": "read_holding", "unit": 1, "address": 4000, "count": 8},
        {"kind": "read_input", "unit": 7, "address": 5, "count": 2},
        {"kind": "write_multiple", "unit": 3, "address": 10, "values": [1, 258, 65535]},
        {"kind": "write_single", "unit": 247, "address": 16, "value": 4660},
        {"kind": "read_holding_response", "unit": 5, "values": [1, 2, 65535]},
        {"kind": "read_input_response", "unit": 17, "values": [0, 43981]},
        {"kind": "write_multiple_response", "unit": 3, "address": 10, "count": 3},
        {"kind": "write_single_response", "unit": 3, "address": 16, "value": 4660},
        {"kind": "exception", "unit": 4, "function": 3, "code": 2}
    ])";
    // The whole case list goes to the script as a single argument.
    auto py = peers::Process::Start({python, KALVERO_PYMODBUS_SCRIPT, cases});
    ASSERT_TRUE(py);
    int status = -1;
    ASSERT_TRUE(py->WaitExit(20000, &status));
    // Exit status 3 is treated as the pymodbus module being absent.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "python3-pymodbus is not installed: " << py->err();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << py->err();
    std::vector<Bytes> frames;
    std::string line;
    // Each newline-ended line is one frame written as hex text; a last line without a newline is
    // not taken.
    for (char ch : py->out()) {
        if (ch != '\n') {
            line += ch;
            continue;
        }
        Bytes f;
        // Two hex digits per byte, e.g. "3A01" gives 0x3A, 0x01; an odd last digit is ignored.
        for (size_t i = 0; i + 1 < line.size(); i += 2)
            f.push_back(uint8_t(std::stoi(line.substr(i, 2), nullptr, 16)));
        frames.push_back(f);
        line.clear();
    }
    ASSERT_EQ(frames.size(), 9u);

    // Requests: the bytes our port sends for the same calls.
    const int16_t w1 = 1, w258 = 258, wFFFF = -1, w4660 = 4660;
    // Frames 1 and 2 are compared with E71 and O71 ports, so the frame bytes must come out the
    // same under each character format.
    EXPECT_EQ(frames[0], OurFrame(ppAsciiN81, [](TPort& p) { p.ReadRegistersAsync(1, 4000, 8); }));
    // Our address 30005 must give the same request as pymodbus's input-register read at address 5.
    EXPECT_EQ(frames[1], OurFrame(ppAsciiE71, [](TPort& p) { p.ReadRegistersAsync(7, 30005, 2); }));
    EXPECT_EQ(frames[2], OurFrame(ppAsciiO71, [&](TPort& p) {
                  p.Pack('i', &w1);
                  p.Pack('i', &w258);
                  // -1 as a 16-bit value is register value 65535 in the pymodbus case.
                  p.Pack('i', &wFFFF);
                  p.WriteRegisters(3, 10, 3);
              }));
    EXPECT_EQ(frames[3], OurFrame(ppAsciiN81, [&](TPort& p) {
                  p.Pack('i', &w4660);
                  p.WriteRegister(247, 16);
              }));

    // Replies: what our parser makes of them.
    struct Reply {
        // Index into frames.
        size_t frame;
        // Here address is the unit the parser finds; 0x83 is function 3 with the exception bit
        // set.
        int function, address;
        std::vector<int> words;
    } replies[] = {
        {4, 3, 5, {1, 2, 65535}},
        {5, 4, 17, {0, 43981}},
        {6, 16, 3, {}},
        {7, 6, 3, {}},
        {8, 0x83, 4, {}},
    };
    for (const auto& r : replies) {
        SCOPED_TRACE(r.frame);
        // A fresh ring per frame, so no bytes are left over from an earlier reply.
        TReceiveRing ring;
        ring.Push(frames[r.frame]);
        TPortFrame reply;
        ASSERT_EQ(ParseModbusAsciiReply(ring, reply), r.function);
        EXPECT_EQ(reply.address, r.address);
        std::vector<int> words;
        for (size_t i = 0; i < r.words.size(); ++i) {
            uint8_t b[2];
            // The two bytes come low first, e.g. 43981 = 0xABCD gives b[0] = 0xCD and b[1] = 0xAB.
            ASSERT_EQ(UnpackValue(reply, 'i', b, 2), 0);
            words.push_back(b[1] << 8 | b[0]);
        }
        // Write responses and the exception carry no words, so their lists stay empty.
        EXPECT_EQ(words, r.words);
    }
}
