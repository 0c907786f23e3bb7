/*
 * Turns a text line format into termios settings and wraps one serial device's descriptor. The
 * free functions parse "baud,parity,bits,stop" text, map a baud rate to a speed constant and build
 * a raw-mode termios from a copy. SerialSystem's methods are thin POSIX wrappers that return
 * -errno; read and write also handle EINTR and the EAGAIN of a non-blocking descriptor. SerialLine
 * sends every call through its SerialSystem pointer, saves the device's termios in open and
 * restores it in close. Every operation except open and close answers -EBADF until open has
 * succeeded.
 */
#include "platform/serial/SerialLine.h"

#include <charconv>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

// The whole field must be a number: "9600x" and "" both fail because ptr must reach the end, and a
// value too large for int sets an error code.
bool parseInt(std::string_view t, int& v)
{
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// Returns the text before the first comma and moves text past it; the last field, with no comma
// after it, leaves text empty. For "9600,E,7,1" it returns "9600" and leaves "E,7,1".
std::string_view nextField(std::string_view& text)
{
    auto comma = text.find(',');
    std::string_view f = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    return f;
}

// An errno of 0 is reported as -EIO, so a failure never looks like success.
int err() { return -(errno ? errno : EIO); }

} // namespace

bool parseLineSettings(std::string_view text, LineSettings& out)
{
    LineSettings s;
    std::string_view rest = text;
    // stop takes everything that is left, so "9600,N,8,1,x" gives stop "1,x", which fails
    // parseInt. Text cut short, such as "9600,N", leaves empty fields that fail too.
    std::string_view baud = nextField(rest), parity = nextField(rest), bits = nextField(rest), stop = rest;
    if (!parseInt(baud, s.baud) || parity.size() != 1 || !parseInt(bits, s.dataBits) || !parseInt(stop, s.stopBits))
        return false;
    switch (parity[0]) {
    case 'N': case 'n': s.parity = 'N'; break;
    case 'E': case 'e': s.parity = 'E'; break;
    case 'O': case 'o': s.parity = 'O'; break;
    default: return false;
    }
    // The baud rate is only required to be positive here. "1234,N,8,1" parses, and makeRawTermios
    // refuses it later through speedForBaud.
    if (s.dataBits < 5 || s.dataBits > 8 || (s.stopBits != 1 && s.stopBits != 2) || s.baud <= 0)
        return false;
    // out is written only after every check has passed.
    out = s;
    return true;
}

speed_t speedForBaud(int baud)
{
    switch (baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
#ifdef B460800
    case 460800: return B460800;
#endif
#ifdef B921600
    case 921600: return B921600;
#endif
    // B0 is the "no such rate" answer, and makeRawTermios treats it as a failure.
    default: return B0;
    }
}

bool makeRawTermios(const LineSettings& s, termios& t)
{
    speed_t sp = speedForBaud(s.baud);
    // dataBits is checked again because it indexes sizes below, which would read out of range for
    // values outside 5..8.
    if (sp == B0 || s.dataBits < 5 || s.dataBits > 8)
        return false;
    // The function works on a copy, so t stays unchanged when it returns false.
    termios r = t;
    cfmakeraw(&r);
    // Software flow control and parity checking are cleared explicitly; INPCK comes back below
    // only when a parity is set.
    r.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    // CREAD turns on the receiver, and CLOCAL makes the line ignore the modem status lines.
    r.c_cflag |= CREAD | CLOCAL;
    r.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // The table is indexed from 5 data bits: 7 data bits gives index 2, which is CS7.
    r.c_cflag |= sizes[s.dataBits - 5];
    if (s.parity == 'E' || s.parity == 'O') {
        r.c_cflag |= PARENB;
        r.c_iflag |= INPCK;
        if (s.parity == 'O')
            r.c_cflag |= PARODD;
    }
    if (s.stopBits == 2)
        r.c_cflag |= CSTOPB;
    // With VMIN and VTIME both 0, read returns at once with whatever has arrived, possibly
    // nothing.
    r.c_cc[VMIN] = 0;
    r.c_cc[VTIME] = 0;
    if (cfsetispeed(&r, sp) != 0 || cfsetospeed(&r, sp) != 0)
        return false;
    t = r;
    return true;
}

// --- the operating system's calls ---------------------------------------------------------

int SerialSystem::open(const std::string& path)
{
    // O_NONBLOCK keeps open from waiting on the line, and it makes reads and writes return at
    // once; write does its own waiting with poll.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return err();
    // Not shared, as the original opened its COM ports; a line without the ioctl still works.
    ::ioctl(fd, TIOCEXCL);
    return fd;
}

void SerialSystem::close(int fd)
{
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
}

int SerialSystem::getAttr(int fd, termios& t) { return ::tcgetattr(fd, &t) == 0 ? 0 : err(); }

int SerialSystem::setAttr(int fd, const termios& t) { return ::tcsetattr(fd, TCSANOW, &t) == 0 ? 0 : err(); }

// bits is passed by address because these ioctls take a pointer to the int mask.
int SerialSystem::modemControl(int fd, int bits, bool on)
{
    return ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0 ? 0 : err();
}

int SerialSystem::pending(int fd)
{
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 ? n : err();
}

long SerialSystem::read(int fd, void* buf, size_t n)
{
    // The call is retried after a signal. "Nothing there" on the non-blocking descriptor becomes
    // 0, the same as a read of zero bytes.
    for (;;) {
        ssize_t r = ::read(fd, buf, n);
        if (r >= 0)
            return r;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        return err();
    }
}

long SerialSystem::write(int fd, const void* buf, size_t n, int timeoutMs)
{
    using clock = std::chrono::steady_clock;
    // One deadline covers the whole buffer, not each write call.
    auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
    auto p = static_cast<const uint8_t*>(buf);
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::write(fd, p + done, n - done);
        if (r > 0) {
            done += size_t(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        // A hard error after part of the buffer has gone reports the bytes already written; for 10
        // of 20 bytes followed by EIO it returns 10. The error is returned only when nothing has
        // been written.
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return done ? long(done) : err();
        // poll waits for room at most for the time left, and its result is not checked; the loop
        // simply tries write again.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0)
            break;
        pollfd pfd{fd, POLLOUT, 0};
        ::poll(&pfd, 1, int(left));
    }
    // A count lower than n means the deadline passed with the queue still full.
    return long(done);
}

int SerialSystem::drain(int fd) { return ::tcdrain(fd) == 0 ? 0 : err(); }

int SerialSystem::flush(int fd) { return ::tcflush(fd, TCIOFLUSH) == 0 ? 0 : err(); }

int SerialSystem::clearBreak(int fd) { return ::ioctl(fd, TIOCCBRK) == 0 ? 0 : err(); }

SerialSystem& systemSerial()
{
    // The function-local static is created on the first call and shared by every later caller.
    static SerialSystem sys;
    return sys;
}

// --- SerialLine ---------------------------------------------------------------------------

int SerialLine::open(const std::string& path)
{
    // Opening again closes and restores the previous device first.
    close();
    int fd = sys_->open(path);
    if (fd < 0)
        return fd;
    fd_ = fd;
    // close restores the settings only if they could be read here.
    haveSaved_ = sys_->getAttr(fd_, saved_) == 0;
    return 0;
}

void SerialLine::close()
{
    if (fd_ < 0)
        return;
    // Both queues are dropped before the restore, so unsent output is thrown away rather than
    // waited for.
    sys_->flush(fd_);
    if (haveSaved_)
        sys_->setAttr(fd_, saved_);
    // The results are ignored, so a line without modem control (which answers ENOTTY) still
    // closes.
    sys_->modemControl(fd_, TIOCM_DTR, false);
    sys_->modemControl(fd_, TIOCM_RTS, false);
    sys_->close(fd_);
    fd_ = -1;
    haveSaved_ = false;
}

int SerialLine::apply(const LineSettings& s)
{
    if (fd_ < 0)
        return -EBADF;
    // The current settings are read first, so the fields that makeRawTermios does not touch keep
    // their values.
    termios t{};
    if (int r = sys_->getAttr(fd_, t); r < 0)
        return r;
    if (!makeRawTermios(s, t))
        return -EINVAL;
    return sys_->setAttr(fd_, t);
}

int SerialLine::setRts(bool on) { return fd_ < 0 ? -EBADF : sys_->modemControl(fd_, TIOCM_RTS, on); }

int SerialLine::setDtr(bool on) { return fd_ < 0 ? -EBADF : sys_->modemControl(fd_, TIOCM_DTR, on); }

long SerialLine::write(std::span<const uint8_t> bytes)
{
    if (fd_ < 0)
        return -EBADF;
    return sys_->write(fd_, bytes.data(), bytes.size(), writeTimeoutMs);
}

long SerialLine::writeWithRts(std::span<const uint8_t> bytes)
{
    if (fd_ < 0)
        return -EBADF;
    // Only ENOTTY falls back to a plain write; any other setRts error still goes through the RTS
    // sequence.
    if (setRts(true) == -ENOTTY)
        return write(bytes);
    long n = write(bytes);
    // RTS must stay up until the last stop bit has left, or the converter cuts the frame.
    sys_->drain(fd_);
    // RTS is dropped even when the write failed, and the write's result is returned unchanged.
    setRts(false);
    return n;
}

long SerialLine::read(std::span<uint8_t> into)
{
    if (fd_ < 0)
        return -EBADF;
    return sys_->read(fd_, into.data(), into.size());
}

} // namespace platform
