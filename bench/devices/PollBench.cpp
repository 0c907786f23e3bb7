// Polling throughput: 100 generic Modbus devices of 50 registers each, spread over 10 loopback
// libmodbus TCP slaves (one port each), period 0, polled by the real polling thread. Prints the
// registers stored per second and the longest scheduler step, once with the ports' default
// 10 ms of silence before each read (an RS-485 habit) and once without it.
//
//   devices_poll_bench [seconds per run, default 3]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "kalvero/comm/Ports.h"
#include "kalvero/comm/Zadanie.h"
#include "kalvero/devices/Modbus.h"
#include "kalvero/model/ZmiennaNum.h"
#include "tests/peers/Peers.h"

namespace {

using namespace kalvero;

constexpr int kSlaves = 10;
constexpr int kDevices = 100;
constexpr int kRegisters = 50;

std::atomic<uint64_t> stored{0};

// A numeric variable that counts the values stored into it.
class TCountingVariable : public TZmiennaNum {
public:
    using TZmiennaNum::TZmiennaNum;
    int Update(double raw) override
    {
        stored.fetch_add(1, std::memory_order_relaxed);
        return TZmiennaNum::Update(raw);
    }
};

void Run(TZadanie& thread, int seconds, const char* label)
{
    // A short warm-up connects the sockets; the figures start after it.
    thread.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    thread.ResetStatistics();
    const uint64_t first = stored.load();
    const auto begin = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    thread.Stop();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const uint64_t n = stored.load() - first;
    std::printf("%-34s %10.0f registers/s   longest step %8.2f ms   %6llu steps\n", label, double(n) / elapsed,
                double(thread.LongestStepUs()) / 1000.0, static_cast<unsigned long long>(thread.Steps()));
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<std::unique_ptr<peers::ModbusSlave>> slaves;
    for (int i = 0; i < kSlaves; ++i) {
        slaves.push_back(peers::ModbusSlave::StartTcp(1));
        if (!slaves.back()) {
            std::fprintf(stderr, "the libmodbus slave did not start\n");
            return 1;
        }
    }
    ConstructPorts();
    for (int p = 0; p < kSlaves; ++p) {
        TPortSettings s = TPortSettings::Defaults(p);
        s.protocol = ppModbusTcp;
        s.lineMode = lmSocket;
        s.timeout = 1000;
        s.socketPort = slaves[size_t(p)]->port;
        s.SetHost("127.0.0.1");
        Ports[p].StoreSettings(s);
    }

    TSlownik root("System", "", 1);
    for (int d = 0; d < kDevices; ++d) {
        auto* dev = new TModbus(1);
        dev->id = d;
        dev->port = d % kSlaves;
        dev->blockLimit = kRegisters;
        for (int r = 0; r < kRegisters; ++r) {
            TRegisterRow row{100 * (d / kSlaves) + r, 1, "v", "", 0.1f, 0.0f, nullptr, 0, 0, 0.0};
            dev->AddChild(new TCountingVariable(row, 1));
        }
        dev->InvalidateValues();
        root.AddChild(dev);
    }

    TScheduler scheduler(root);
    TZadanie thread(scheduler);
    std::printf("%d devices x %d registers on %d TCP slaves, period 0, %d s per run\n", kDevices, kRegisters, kSlaves,
                seconds);
    Run(thread, seconds, "default port timing");
    for (int p = 0; p < kSlaves; ++p) {
        TPortTiming t = Ports[p].Timing();
        t.asyncReadPauseMs = 0;
        Ports[p].SetTiming(t);
    }
    Run(thread, seconds, "no pause before asynchronous reads");
    thread.Terminate();
    DestroyPorts();
    return 0;
}
