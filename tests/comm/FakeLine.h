#pragma once
// A scripted serial line for port tests: the port's system calls land on FakeSerial, time
// comes from a ManualClock, and pauses and input waits move that clock instead of sleeping.
// A responder sees every frame the port writes and queues the bytes that come back.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kalvero/comm/Port.h"
#include "platform/datetime/Clock.h"
#include "platform/serial/SerialLine.h"
#include "tests/support/SerialFakes.h"

namespace commtest {

using test_support::Bytes;

class FakeSerial : public platform::SerialSystem {
public:
    static constexpr int Fd = 42;

    explicit FakeSerial(platform::ManualClock& clock) : clock_(clock) {}

    void AddDevice(const std::string& path) { devices_.insert(path); }

    // Queues bytes that become readable `delayMs` from now.
    void Deliver(const Bytes& bytes, int64_t delayMs = 0);
    // Due time of the earliest queued bytes, or the largest value when none are queued.
    int64_t NextDue() const;
    size_t Queued() const { return queue_.Chunks(); }

    // What the port did.
    std::vector<std::string> openAttempts;
    std::vector<int64_t> openTimes;
    std::vector<Bytes> writes;
    termios attr{};
    int setAttrCalls = 0;
    struct ModemCall {
        int bits;
        bool on;
        size_t writesBefore; // frames written when the call came
        int drainsBefore;
    };
    std::vector<ModemCall> modem;
    int drains = 0;
    bool isOpen = false;

    // How the line behaves.
    bool modemNotty = false;  // a line without modem control (as a pty)
    bool failPending = false; // the device went away
    std::function<void(const Bytes& frame)> onWrite;

    int open(const std::string& path) override;
    void close(int fd) override;
    int getAttr(int fd, termios& t) override;
    int setAttr(int fd, const termios& t) override;
    int modemControl(int fd, int bits, bool on) override;
    int pending(int fd) override;
    long read(int fd, void* buf, size_t n) override;
    long write(int fd, const void* buf, size_t n, int timeoutMs) override;
    int drain(int fd) override;
    int flush(int fd) override;
    int clearBreak(int fd) override;

private:
    platform::ManualClock& clock_;
    std::set<std::string> devices_;
    test_support::TimedBytes queue_;
};

// Pauses advance the clock; an input wait advances it to the next queued bytes or by the
// whole wait, whichever comes first.
class ManualWaiter : public test_support::ClockWaiter {
public:
    ManualWaiter(platform::ManualClock& clock, const FakeSerial& line)
        : ClockWaiter(clock, [&line](int) { return line.NextDue(); })
    {
    }
};

// Frames of the Modbus framings, for a device that answers through the fake line.
Bytes FrameModbus(kalvero::TFraming framing, const Bytes& pdu, uint16_t transactionId = 0);
// The PDU (address, function, data) of a request frame; false when the frame does not check.
bool UnframeModbus(kalvero::TFraming framing, const Bytes& frame, Bytes& pdu, uint16_t* transactionId = nullptr);

// Decodes a Tamsorbus frame independently of the port's parser: parity, classes, folded zero
// nibbles and the check characters. False when any of them is wrong.
bool DecodeTamsorbus(const Bytes& frame, uint16_t& address, Bytes& payload);

// The standard answer of a register device: reads from SlavePattern.h, writes echoed, report
// slave id with `slaveId`.
Bytes ModbusAnswer(const Bytes& request, int slaveId = 0x2A);

// A port on the fake line with its clock, set up for one framing.
struct FakePortRig {
    platform::ManualClock clock;
    FakeSerial line{clock};
    ManualWaiter waiter{clock, line};
    kalvero::SerialPortMap names;
    std::unique_ptr<kalvero::TPort> port;

    // Port 0 on COM1 mapped to a fake device; protocol and timeout stored (not applied).
    explicit FakePortRig(int protocol = kalvero::ppRtuN81, int timeoutMs = 1000, int lineMode = kalvero::lmAutoRs485);
    kalvero::TFraming Framing() const;
    // Answers every request as ModbusAnswer does, after `delayMs`.
    void AnswerModbus(int delayMs = 5);
    // Calls an asynchronous read step by step (one call per 10 ms scheduler step) until it
    // returns something other than 25; the number of calls goes to *calls.
    int RunAsync(const std::function<int()>& call, int* calls = nullptr, int maxCalls = 100000);
    // Calls an asynchronous call the same way until one of its calls has put a frame on the
    // line (a read waits for the port's quiet deadline first); that call's result.
    int SendAsync(const std::function<int()>& call, int maxCalls = 1000);
};

} // namespace commtest
