#pragma once
// Serial lines on POSIX termios. Every system call goes through SerialSystem so that tests can
// stand in for a real line: a pseudo-terminal keeps neither RTS nor 7-bit or parity settings,
// so those are checked against a recording SerialSystem instead.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <termios.h>

namespace platform {

// Line format of a serial port: baud rate, parity ('N', 'E', 'O'), data bits (5..8), stop bits
// (1 or 2).
struct LineSettings {
    int baud = 9600;
    char parity = 'N';
    int dataBits = 8;
    int stopBits = 1;
    bool operator==(const LineSettings&) const = default;
};

// Reads a settings text such as "9600,E,7,1" (baud, parity, data bits, stop bits). Parity
// letters may be lower case. Returns false and leaves out alone for anything else.
bool parseLineSettings(std::string_view text, LineSettings& out);

// The termios speed constant of a baud rate; B0 when the rate has none.
speed_t speedForBaud(int baud);

// Fills the termios of a raw binary line: no echo, no flow control, no translation, reads that
// return at once with what has arrived (VMIN 0, VTIME 0). Returns false (t unchanged) when the
// baud rate or the format cannot be set.
bool makeRawTermios(const LineSettings& s, termios& t);

// The system calls a serial line needs. Results are >= 0 on success and -errno on failure.
class SerialSystem {
public:
    virtual ~SerialSystem() = default;
    // Opens an existing device for reading and writing, non-blocking, not as the controlling
    // terminal, and asks for exclusive use. Returns the descriptor.
    virtual int open(const std::string& path);
    virtual void close(int fd);
    virtual int getAttr(int fd, termios& t);
    virtual int setAttr(int fd, const termios& t);
    // Raises (on) or drops modem control lines (TIOCM_RTS, TIOCM_DTR). A line without modem
    // control (a pseudo-terminal) answers -ENOTTY.
    virtual int modemControl(int fd, int bits, bool on);
    // Bytes waiting in the input queue.
    virtual int pending(int fd);
    // Reads what is there without waiting; 0 when nothing is.
    virtual long read(int fd, void* buf, size_t n);
    // Writes the whole buffer, waiting for room at most timeoutMs in all; returns the bytes
    // written (fewer after the time-out) or -errno.
    virtual long write(int fd, const void* buf, size_t n, int timeoutMs);
    // Waits until the output queue has gone out on the line.
    virtual int drain(int fd);
    // Drops both queues.
    virtual int flush(int fd);
    virtual int clearBreak(int fd);
};

// The SerialSystem of the real operating system.
SerialSystem& systemSerial();

// One open serial device. Not thread-safe: its owner serialises the calls.
class SerialLine {
public:
    explicit SerialLine(SerialSystem& sys = systemSerial()) : sys_(&sys) {}
    ~SerialLine() { close(); }
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // Opens the device and saves its settings for close(). 0 or -errno.
    int open(const std::string& path);
    // Restores the saved settings, drops DTR and RTS and closes. Harmless when closed.
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Puts the line into raw mode with the given format; RTS flow control off. 0 or -errno
    // (-EINVAL for a format termios cannot express).
    int apply(const LineSettings& s);
    // Raises or drops RTS; -ENOTTY on a line without modem control.
    int setRts(bool on);
    int setDtr(bool on);

    // One write of the whole frame (up to writeTimeoutMs for room). Bytes written or -errno.
    long write(std::span<const uint8_t> bytes);
    // Half-duplex send for converters that switch direction on RTS: raise RTS, write, wait
    // until the frame has left the line, drop RTS. A line without RTS (ENOTTY) gets a plain
    // write. Bytes written or -errno.
    long writeWithRts(std::span<const uint8_t> bytes);

    // Bytes waiting or -errno (a device that went away answers an error here).
    int pending() { return fd_ < 0 ? -EBADF : sys_->pending(fd_); }
    long read(std::span<uint8_t> into);
    int purge() { return fd_ < 0 ? -EBADF : sys_->flush(fd_); }
    int clearBreak() { return fd_ < 0 ? -EBADF : sys_->clearBreak(fd_); }

    // Write time-out in milliseconds for the whole frame (default 1000).
    static constexpr int writeTimeoutMs = 1000;

private:
    SerialSystem* sys_;
    int fd_ = -1;
    termios saved_{};
    bool haveSaved_ = false;
};

} // namespace platform
