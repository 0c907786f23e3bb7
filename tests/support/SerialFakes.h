#pragma once
// Serial lines without hardware for port tests, benchmarks and fuzz targets. Bytes become
// readable at times of a manual clock, and pauses and input waits move that clock instead of
// sleeping, so a test runs as fast on a loaded machine as on an idle one.
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kalvero/comm/PortEnvironment.h"
#include "platform/datetime/Clock.h"
#include "platform/serial/SerialLine.h"

namespace test_support {

using Bytes = std::vector<uint8_t>;

// Bytes that become readable at given times, kept in order of those times.
class TimedBytes {
public:
    void Deliver(int64_t due, Bytes bytes);
    // Due time of the earliest bytes, or the largest value when none are queued.
    int64_t NextDue() const;
    size_t Chunks() const { return queue_.size(); }
    // Bytes due by `now`.
    size_t Readable(int64_t now) const;
    // Takes up to `n` bytes due by `now`; how many were taken.
    size_t Read(int64_t now, uint8_t* out, size_t n);
    void Clear() { queue_.clear(); }

private:
    struct Chunk {
        int64_t due;
        Bytes bytes;
    };
    std::deque<Chunk> queue_;
};

// A line on which every call succeeds and nothing ever arrives; fakes override what they play.
class QuietSerial : public platform::SerialSystem {
public:
    static constexpr int Fd = 7;
    int open(const std::string&) override { return Fd; }
    void close(int) override {}
    int getAttr(int, termios& t) override;
    int setAttr(int, const termios&) override { return 0; }
    int modemControl(int, int, bool) override { return 0; }
    int pending(int) override { return 0; }
    long read(int, void*, size_t) override { return 0; }
    long write(int, const void*, size_t n, int) override { return long(n); }
    int drain(int) override { return 0; }
    int flush(int) override { return 0; }
    int clearBreak(int) override { return 0; }
};

// A line whose device answers each frame at once with what Answer makes of it. The reply
// buffer is reused, so a benchmark's steady state allocates nothing here.
class ReplyingSerial : public QuietSerial {
public:
    int pending(int) override { return int(reply_.size() - at_); }
    long read(int, void* buf, size_t n) override;
    long write(int, const void* buf, size_t n, int) override;

protected:
    // Fills `reply` (empty on entry) with the device's answer to `frame`.
    virtual void Answer(const uint8_t* frame, size_t n, Bytes& reply) = 0;

private:
    Bytes reply_;
    size_t at_ = 0;
};

// Pauses move the clock and are recorded; an input wait moves the clock to the time the line
// says its next bytes come (`nextDue`), or by the whole wait when that is later or unknown.
class ClockWaiter : public kalvero::TPortWaiter {
public:
    explicit ClockWaiter(platform::ManualClock& clock, std::function<int64_t(int fd)> nextDue = {})
        : clock_(clock), nextDue_(std::move(nextDue))
    {
    }
    void Pause(int ms) override;
    void WaitInput(int fd, int ms) override;
    std::vector<int> pauses;

private:
    platform::ManualClock& clock_;
    std::function<int64_t(int)> nextDue_;
};

// Neither pauses nor waits: for benchmarks whose line answers at once.
class NoWaiter : public kalvero::TPortWaiter {
public:
    void Pause(int) override {}
    void WaitInput(int, int) override {}
};

// The surroundings of ports on a fake line; unset members take the system's.
inline kalvero::TPortEnvironment FakePortEnvironment(const platform::Clock* clock, kalvero::TPortWaiter* waiter,
                                                     platform::SerialSystem* serial,
                                                     const kalvero::SerialPortMap* names = nullptr)
{
    kalvero::TPortEnvironment env;
    env.clock = clock;
    env.waiter = waiter;
    env.serial = serial;
    env.serialPorts = names;
    return env;
}

} // namespace test_support
