// Decoding a poll reply: a generic Modbus device with 60 variables (40 one-register integers,
// 5 two-register values and 15 computed ones) reads a block of 50 registers. A serial line
// that plays back a recorded RTU reply stands in for the device, and waits cost nothing, so
// the time is the driver's: build the request, take the reply, decode it into the variables,
// compute the formulas. The allocation counter must stay at 0 once the device has run a cycle.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kalvero/comm/ModbusRtu.h"
#include "kalvero/comm/Port.h"
#include "kalvero/comm/Ports.h"
#include "kalvero/comm/Zadanie.h"
#include "kalvero/devices/Modbus.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/datetime/Clock.h"
#include "tests/support/SerialFakes.h"

// The global allocator is replaced to count allocations; GCC cannot see that new and delete
// below pair up and warns at every delete it inlines.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<uint64_t> allocations{0};

} // namespace

void* operator new(std::size_t n)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace kalvero;

constexpr int kRegisters = 50;
constexpr int kFirst = 1000;

// Answers every request with the same recorded reply, readable at once.
class Playback : public test_support::ReplyingSerial {
public:
    explicit Playback(std::vector<uint8_t> reply) : reply_(std::move(reply)) {}

protected:
    void Answer(const uint8_t*, size_t, test_support::Bytes& reply) override
    {
        reply.insert(reply.end(), reply_.begin(), reply_.end());
    }

private:
    std::vector<uint8_t> reply_;
};

using NoWait = test_support::NoWaiter;

std::vector<uint8_t> RecordedReply()
{
    std::vector<uint8_t> pdu{1, 3, uint8_t(2 * kRegisters)};
    for (int i = 0; i < kRegisters; ++i) {
        const uint16_t v = uint16_t(i * 37 + 5);
        pdu.push_back(uint8_t(v >> 8));
        pdu.push_back(uint8_t(v));
    }
    std::vector<uint8_t> frame(pdu.size() + 2);
    frame.resize(EncodeModbusRtu(pdu, frame));
    return frame;
}

void BM_DecodeReply(benchmark::State& state)
{
    platform::ManualClock clock(45000.0);
    Playback line(RecordedReply());
    NoWait waiter;
    SerialPortMap names;
    const TPortEnvironment env = test_support::FakePortEnvironment(&clock, &waiter, &line, &names);
    ConstructPorts(env);
    SetPollClock(&clock);
    TPortSettings s = TPortSettings::Defaults(0);
    s.protocol = ppRtuN81;
    s.timeout = 1000;
    Ports[0].StoreSettings(s);

    TModbus dev(1);
    dev.port = 0;
    dev.blockLimit = kRegisters;
    dev.InvalidateValues();
    int computed = 0;
    for (int r = 0; r < kRegisters;) {
        // Every tenth register starts a two-register value; between the values, formulas.
        const bool pair = r % 10 == 8;
        const int type = pair ? 6 : (r % 2 ? 2 : 1);
        TRegisterRow row{kFirst + r, uint32_t(type), "v", "", 0.1f, 1.0f, nullptr, 0, 0};
        dev.AddChild(new TZmiennaNum(row, type));
        r += pair ? 2 : 1;
    }
    for (int r = 0; r < kRegisters && computed < 15; r += 3, ++computed) {
        TRegisterRow row{kFirst + r, 9, "e", "", 1.0f, 0.0f, "2*3+1", 0, 0};
        dev.AddChild(new TZmiennaNum(row, 9));
    }
    int variables = 0;
    for (TZmienna* v = dev.FirstChild(); v; v = v->Next())
        ++variables;

    // One cycle to settle: the first step only positions the cursor.
    for (int i = 0; i < 4; ++i)
        dev.Update(clock.now());
    const uint64_t before = allocations.load();
    uint64_t decodes = 0;
    for (auto _ : state) {
        // The request goes out, then its reply is taken and decoded.
        benchmark::DoNotOptimize(dev.Update(clock.now()));
        benchmark::DoNotOptimize(dev.Update(clock.now()));
        ++decodes;
    }
    state.counters["variables"] = variables;
    state.counters["registers"] = kRegisters;
    state.counters["allocs/decode"] = double(allocations.load() - before) / double(decodes ? decodes : 1);
    state.SetItemsProcessed(int64_t(decodes));
    SetPollClock(nullptr);
    DestroyPorts();
}
BENCHMARK(BM_DecodeReply);

} // namespace

BENCHMARK_MAIN();
