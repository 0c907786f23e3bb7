#pragma once
// Simulated devices behind the ports' byte interface, for driver and scheduler tests.
//
// SimLine stands in for the serial system calls of all 100 ports: every COM device path leads
// to its own SimSlave, which decodes each frame the port writes (Modbus RTU or ASCII, or
// Tamsorbus), logs the request and queues its answer. Time is a ManualClock: port pauses and
// input waits move it instead of sleeping, so tests never sleep.
//
// A slave answers Modbus functions 3, 4, 6, 16 and 17 from its register maps, and can stay
// silent, answer with an exception, with a wrong address or with a bad check, request by
// request. The request log is the oracle for block planning and write encodings.
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "kalvero/comm/Port.h"
#include "kalvero/comm/PortEnvironment.h"
#include "platform/datetime/Clock.h"
#include "platform/serial/SerialLine.h"
#include "tests/support/SerialFakes.h"

namespace kalvero {
class TZmienna;
}

namespace devtest {

using test_support::Bytes;

struct Request {
    uint8_t address = 0;
    uint8_t function = 0;
    int reg = 0;
    int count = 0; // reads and function 16: the register count
    Bytes data;    // writes: the value bytes as sent
};

// WrongByteCount: a register reply that is a good frame but holds one byte more than its
// registers, as a device whose register width is set wrong answers.
enum class Fault { None, Silent, Exception, WrongAddress, BadCheck, WrongByteCount };

class SimSlave {
public:
    uint8_t address = 1;
    // 16-bit holding registers (functions 3, 6, 16) and input registers (function 4); missing
    // registers read 0.
    std::map<int, uint16_t> holding;
    std::map<int, uint16_t> input;
    // Register numbers that hold 32 bits: a function 3 read that starts on one answers four
    // bytes per register number, and a function 6 or 16 write starting on one stores four bytes.
    std::map<int, uint32_t> wide;
    // Registers whose function 6 writes carry a mask in the high byte and the masked bits in the
    // low byte (the controllers' bit and field writes): only the masked bits change.
    std::set<int> masked;
    // Tamsorbus: the data bytes a read of a register answers, and the code writes answer.
    std::map<int, Bytes> tamsorbus;
    int tamsorbusWriteCode = 1;
    // The identification a function 17 request answers with.
    uint8_t slaveId = 0x2A;
    // Called with each Modbus request after it is logged and before it is answered: a test
    // scripts a device whose registers change between requests.
    std::function<void(SimSlave&, const Request&)> onRequest;

    // Faults of the next requests in turn; once used up, `fault` applies.
    std::deque<Fault> faults;
    Fault fault = Fault::None;
    uint8_t exceptionCode = 2;
    int delayMs = 2; // answer this long after the request

    std::vector<Request> log;

    // Register helpers: a float or 32-bit value over two 16-bit registers, high word first.
    void SetFloat(int reg, float v);
    void SetLong(int reg, int32_t v);
    uint16_t Holding(int reg) const;

    // Takes a Modbus request PDU (address, function, data) of any framing: logs it, takes its
    // fault and fills `reply` with the answer PDU (an exception or a wrong byte count already
    // in it; silence, a wrong address and a bad check are the framing's to play from `fault`).
    // False when nothing is answered: another device's request, a broadcast, a short write.
    bool AnswerModbus(const Bytes& pdu, Bytes& reply, Fault& fault);
    // The fault of the next request: the first of `faults`, or `fault` when none is left.
    Fault NextFault();
};

class SimLine : public platform::SerialSystem {
public:
    explicit SimLine(platform::ManualClock& clock) : clock_(clock) {}

    // The slave behind a device path, answering in the framing of `protocol`.
    SimSlave& Attach(const std::string& path, int protocol);
    // Due time of the earliest queued bytes of fd, or the largest value.
    int64_t NextDue(int fd) const;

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
    struct Device {
        std::string path;
        int protocol;
        std::unique_ptr<SimSlave> slave;
        test_support::TimedBytes queue;
        bool open = false;
    };
    Device* ByFd(int fd);
    const Device* ByFd(int fd) const;
    void Answer(Device& d, const Bytes& frame);

    platform::ManualClock& clock_;
    std::vector<std::unique_ptr<Device>> devices_; // fd = 100 + index
};

// Pauses move the clock; an input wait moves it to the next queued bytes of that line, or by
// the whole wait.
class SimWaiter : public test_support::ClockWaiter {
public:
    SimWaiter(platform::ManualClock& clock, const SimLine& line)
        : ClockWaiter(clock, [&line](int fd) { return line.NextDue(fd); })
    {
    }
};

// The 100 ports on simulated lines and the poll clock, for one test. Constructing it builds the
// global ports and sets the poll clock; destroying it takes both down.
struct SimRig {
    platform::ManualClock clock;
    SimLine line{clock};
    SimWaiter waiter{clock, line};
    kalvero::SerialPortMap names;

    SimRig();
    ~SimRig();
    SimRig(const SimRig&) = delete;

    // A slave on COM(port + 1) with the port's protocol and reply timeout stored.
    SimSlave& AddSlave(int port, int protocol = kalvero::ppRtuN81, int timeoutMs = 100);

    // One scheduler step of a device: 10 ms later, Update with the time then.
    int Step(kalvero::TZmienna& obj);
    // Steps until a result other than 25 (at most `limit` steps); the results in order.
    std::vector<int> Cycle(kalvero::TZmienna& obj, int limit = 1000);
    // Moves the clock on by whole seconds.
    void Wait(int seconds) { clock.advanceMs(int64_t(seconds) * 1000); }
    // The first step of a loaded device, then one period later a full cycle; its results.
    template <class Device>
    std::vector<int> FirstCycle(Device& dev)
    {
        Step(dev);
        Wait(dev.period);
        return Cycle(dev);
    }
};

// The (first register, count) of the logged requests with one of `functions`, in order.
inline std::vector<std::pair<int, int>> ReadBlocks(const std::vector<Request>& log,
                                                   std::initializer_list<int> functions)
{
    std::vector<std::pair<int, int>> r;
    for (const Request& q : log)
        for (int f : functions)
            if (q.function == f)
                r.emplace_back(q.reg, q.count);
    return r;
}

} // namespace devtest
