// The termios layer: settings texts, raw termios, and a real pseudo-terminal, which has no
// modem lines (RTS calls answer ENOTTY) and keeps no parity or character size.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/serial/SerialLine.h"

using namespace platform;

namespace {

// The master side of a fresh pseudo-terminal; the slave's path is what a port opens.
struct Pty {
    // Holds -1 when posix_openpt fails. In that case, or when grant or unlock fails, slave stays
    // empty, which the tests check before opening it.
    int master = -1;
    std::string slave;
    Pty()
    {
        // O_NOCTTY keeps the master from becoming the test process's controlling terminal.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        // Both grantpt and unlockpt must succeed before ptsname names a slave that a port can
        // open.
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            slave = ptsname(master);
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
    }
    // Collects up to n bytes from the master, each poll waiting up to timeoutMs. It returns fewer
    // when a wait ends with nothing or read fails. For example, with n = 6, bytes arriving as 4
    // then 2 take two reads.
    std::vector<uint8_t> Read(size_t n, int timeoutMs = 2000)
    {
        std::vector<uint8_t> got;
        while (got.size() < n) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0)
                break;
            uint8_t buf[256];
            // Asks for no more than is still missing, so bytes beyond n stay in the pty for a
            // later Read.
            ssize_t r = ::read(master, buf, std::min(sizeof buf, n - got.size()));
            if (r <= 0)
                break;
            got.insert(got.end(), buf, buf + r);
        }
        return got;
    }
};

// Records the modem and drain calls around real writes.
class RecordingSystem : public SerialSystem {
public:
    // Each modem, write and drain call as text in the order made, e.g. "raise RTS", "write 4",
    // "drain", "drop RTS".
    std::vector<std::string> calls;
    bool notty = false;
    // With notty set it answers -ENOTTY and records nothing, as the pty does. Any bits other than
    // TIOCM_RTS are recorded as DTR.
    int modemControl(int fd, int bits, bool on) override
    {
        if (notty)
            return -ENOTTY;
        calls.push_back(std::string(on ? "raise" : "drop") + (bits == TIOCM_RTS ? " RTS" : " DTR"));
        (void)fd;
        return 0;
    }
    // Records the length, then hands the bytes to the base so they really reach the pty.
    long write(int fd, const void* buf, size_t n, int timeoutMs) override
    {
        calls.push_back("write " + std::to_string(n));
        return SerialSystem::write(fd, buf, n, timeoutMs);
    }
    int drain(int fd) override
    {
        calls.push_back("drain");
        return SerialSystem::drain(fd);
    }
};

} // namespace

TEST(LineSettingsText, Parse)
{
    struct Case {
        const char* text;
        bool ok;
        LineSettings s;
    } cases[] = {
        {"9600,N,8,1", true, {9600, 'N', 8, 1}},
        {"19200,E,7,1", true, {19200, 'E', 7, 1}},
        {"300,o,7,2", true, {300, 'O', 7, 2}},
        {"921600,N,8,2", true, {921600, 'N', 8, 2}},
        {"9600,M,8,1", false, {}},
        {"9600,N,9,1", false, {}},
        {"9600,N,8,3", false, {}},
        {"9600,N,8", false, {}},
        {"9600,N,8,1,", false, {}},
        {"x,N,8,1", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        // A start value no case produces, so a failed parse can be seen to leave s untouched.
        LineSettings s{1, 'X', 0, 0};
        EXPECT_EQ(parseLineSettings(c.text, s), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(s, c.s) << c.text;
        } else {
            // A rejected text must leave s exactly as it was, with no fields partly filled.
            EXPECT_EQ(s, (LineSettings{1, 'X', 0, 0})) << c.text;
        }
    }
}

TEST(LineSettingsText, RawTermios)
{
    termios t{};
    // Presets flags that raw mode must clear: hardware flow control, a 5-bit size, XON/XOFF, CR
    // mapping, canonical mode and echo.
    t.c_cflag = CRTSCTS | CS5;
    t.c_iflag = IXON | ICRNL;
    t.c_lflag = ICANON | ECHO;
    ASSERT_TRUE(makeRawTermios({4800, 'O', 7, 2}, t));
    EXPECT_EQ(cfgetospeed(&t), B4800);
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS7));
    EXPECT_TRUE(t.c_cflag & PARENB);
    EXPECT_TRUE(t.c_cflag & PARODD);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_FALSE(t.c_iflag & (IXON | ICRNL));
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
    // VMIN and VTIME both 0 make a read return at once with whatever is waiting, even nothing.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    // Copy to show that a failed call, here for a rate with no termios constant, changes no byte
    // of t.
    termios before = t;
    EXPECT_FALSE(makeRawTermios({12345, 'N', 8, 1}, t)) << "no such rate";
    EXPECT_EQ(std::memcmp(&before, &t, sizeof t), 0);
}

TEST(SerialLineOnPty, BytesBothWays)
{
    Pty pty;
    ASSERT_FALSE(pty.slave.empty());
    SerialLine line;
    ASSERT_EQ(line.open(pty.slave), 0);
    ASSERT_EQ(line.apply({9600, 'N', 8, 1}), 0);
    // CR, LF, NUL and 0xFF are the bytes a cooked line would alter or drop.
    const std::vector<uint8_t> out{0x01, 0x03, 0x0A, 0x0D, 0x00, 0xFF};
    EXPECT_EQ(line.write(out), long(out.size()));
    EXPECT_EQ(pty.Read(out.size()), out) << "raw: no CR/LF translation";

    // 0x11 and 0x13 are the XON and XOFF characters; with flow control off they must arrive as
    // data.
    const std::vector<uint8_t> in{0x11, 0x0D, 0x0A, 0x13, 0x20};
    ASSERT_EQ(::write(pty.master, in.data(), in.size()), ssize_t(in.size()));
    pollfd p{line.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    // Checked after poll reports input, so all five bytes are already waiting.
    EXPECT_EQ(line.pending(), int(in.size()));
    std::vector<uint8_t> got(16);
    got.resize(size_t(line.read(got)));
    EXPECT_EQ(got, in) << "no XON/XOFF, no translation";
    // With VMIN and VTIME 0, a read on an empty line returns 0 instead of blocking.
    EXPECT_EQ(line.read(got), 0) << "reads return at once";
}

TEST(SerialLineOnPty, RtsCallsAnswerEnottyAndWritesStillGoOut)
{
    Pty pty;
    SerialLine line;
    ASSERT_EQ(line.open(pty.slave), 0);
    ASSERT_EQ(line.apply({9600, 'N', 8, 1}), 0);
    // The pty has no modem lines, so the RTS request fails with -ENOTTY.
    EXPECT_EQ(line.setRts(true), -ENOTTY);
    const std::vector<uint8_t> frame{':', '0', '1', '\r', '\n'};
    EXPECT_EQ(line.writeWithRts(frame), long(frame.size()));
    EXPECT_EQ(pty.Read(frame.size()), frame);
}

TEST(SerialLineOnPty, RtsFramesTheWrite)
{
    // Runs once with the modem calls succeeding and once with them answering -ENOTTY, as a pty
    // does.
    for (bool notty : {false, true}) {
        Pty pty;
        RecordingSystem sys;
        sys.notty = notty;
        SerialLine line(sys);
        ASSERT_EQ(line.open(pty.slave), 0);
        ASSERT_EQ(line.apply({9600, 'N', 8, 1}), 0);
        const std::vector<uint8_t> frame{1, 2, 3, 4};
        EXPECT_EQ(line.writeWithRts(frame), 4);
        // With RTS, the drain sits between the write and dropping RTS so the bytes leave while RTS
        // is still up. With -ENOTTY, only the write remains.
        const std::vector<std::string> expected = notty ? std::vector<std::string>{"write 4"}
                                                        : std::vector<std::string>{"raise RTS", "write 4", "drain", "drop RTS"};
        EXPECT_EQ(sys.calls, expected);
        EXPECT_EQ(pty.Read(4), frame);
    }
}

TEST(SerialLineOnPty, OpenFailuresAndClose)
{
    SerialLine line;
    // A failed open returns the negative errno and leaves the line closed, so write and pending
    // answer negative values.
    EXPECT_EQ(line.open("/nonexistent/tty"), -ENOENT);
    EXPECT_FALSE(line.isOpen());
    EXPECT_LT(line.write(std::vector<uint8_t>{1}), 0);
    EXPECT_LT(line.pending(), 0);

    Pty pty;
    ASSERT_EQ(line.open(pty.slave), 0);
    // Settings found at open, before apply switches to 300 baud and two stop bits.
    termios saved{};
    ASSERT_EQ(tcgetattr(line.fd(), &saved), 0);
    ASSERT_EQ(line.apply({300, 'N', 8, 2}), 0);
    const int fd = line.fd();
    line.close();
    EXPECT_FALSE(line.isOpen());
    // F_GETFD answers -1 once the descriptor is no longer valid.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "descriptor closed";
    // The settings found at open are put back.
    SerialLine again;
    ASSERT_EQ(again.open(pty.slave), 0);
    termios now{};
    ASSERT_EQ(tcgetattr(again.fd(), &now), 0);
    // Only the rate and the stop bits are compared, the two things apply changed that the pty
    // keeps.
    EXPECT_EQ(cfgetospeed(&now), cfgetospeed(&saved));
    EXPECT_EQ(now.c_cflag & CSTOPB, saved.c_cflag & CSTOPB);
}
