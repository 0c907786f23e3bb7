// Polling throughput: 100 generic Modbus devices of 50 registers each, period 0, polled by the
// real polling thread against loopback libmodbus TCP slaves (one port per slave). The devices
// sit on 10 slaves (10 devices a port) and then on 100 slaves (one device a port), with the
// ports' default timing; a third run takes the 10 ports without the quiet time before each
// read, for comparison. Each run prints the registers stored per second, in all and per port,
// and the longest scheduler step: with the quiet time kept as a per-port deadline the step stays
// short however many ports send in it, and a port's pace does not depend on the other ports.
//
//   devices_poll_bench [seconds per run, default 3]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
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

constexpr int kDevices = 100;
constexpr int kRegisters = 50;

std::atomic<uint64_t> stored{0};
std::atomic<pid_t> pollingThread{0};

// A numeric variable that counts the values stored into it (and notes the polling thread).
class TCountingVariable : public TZmiennaNum {
public:
    using TZmiennaNum::TZmiennaNum;
    int Update(double raw) override
    {
        if (pollingThread.load(std::memory_order_relaxed) == 0)
            pollingThread.store(gettid(), std::memory_order_relaxed);
        stored.fetch_add(1, std::memory_order_relaxed);
        return TZmiennaNum::Update(raw);
    }
};

// Nanoseconds the polling thread has run on a CPU and waited runnable for one, from the
// kernel's scheduler statistics; zeros where they are not kept.
struct CpuTimes {
    double runNs = 0, waitNs = 0;
};

CpuTimes PollingThreadTimes()
{
    CpuTimes t;
    const pid_t tid = pollingThread.load();
    if (tid == 0)
        return t;
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    in >> t.runNs >> t.waitNs;
    return t;
}

// Ports 0 .. slaves.size() - 1 talk to the slaves; `quietMs` before each asynchronous read.
void SetPorts(const std::vector<std::unique_ptr<peers::ModbusSlave>>& slaves, size_t count, int quietMs)
{
    for (int p = 0; p < PortCount; ++p) {
        TPortLock lock(Ports[p]);
        Ports[p].Close();
        TPortSettings s = TPortSettings::Defaults(p);
        if (size_t(p) < count) {
            s.protocol = ppModbusTcp;
            s.lineMode = lmSocket;
            s.timeout = 1000;
            s.socketPort = slaves[size_t(p)]->port;
            s.SetHost("127.0.0.1");
        }
        Ports[p].StoreSettings(s);
        TPortTiming t = Ports[p].Timing();
        t.asyncReadPauseMs = quietMs;
        Ports[p].SetTiming(t);
    }
}

void Run(const std::vector<std::unique_ptr<peers::ModbusSlave>>& slaves, int ports, int quietMs, int seconds,
         const char* label)
{
    SetPorts(slaves, size_t(ports), quietMs);
    TSlownik root("System", "", 1);
    for (int d = 0; d < kDevices; ++d) {
        auto* dev = new TModbus(1);
        dev->id = d;
        dev->port = d % ports;
        dev->blockLimit = kRegisters;
        for (int r = 0; r < kRegisters; ++r) {
            TRegisterRow row{100 * (d / ports) + r, 1, "v", "", 0.1f, 0.0f, nullptr, 0, 0};
            dev->AddChild(new TCountingVariable(row, 1));
        }
        dev->InvalidateValues();
        root.AddChild(dev);
    }
    TScheduler scheduler(root);
    pollingThread.store(0);
    TZadanie thread(scheduler);
    // A short warm-up connects the sockets; the figures start after it.
    thread.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    thread.ResetStatistics();
    const CpuTimes cpuBefore = PollingThreadTimes();
    const uint64_t first = stored.load();
    const auto begin = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    thread.Stop();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double perSecond = double(stored.load() - first) / elapsed;
    const CpuTimes cpuAfter = PollingThreadTimes();
    const uint64_t steps = std::max<uint64_t>(thread.Steps(), 1);
    const double perStepMs = 1e-6 / double(steps);
    std::printf("%-38s %8.0f registers/s %6.0f per port   step: longest %6.2f ms, mean %5.2f ms, %llu steps\n",
                label, perSecond, perSecond / ports, double(thread.LongestStepUs()) / 1000.0,
                double(thread.TotalStepUs()) / 1000.0 / double(steps), static_cast<unsigned long long>(steps));
    // On a busy machine a step also waits for a CPU (the slaves woken by its requests compete
    // for them); the thread's own work per step is the first figure.
    std::printf("%-38s polling thread per step: %5.2f ms on a CPU, %5.2f ms waiting for one; longest on a CPU %5.2f ms\n", "",
                (cpuAfter.runNs - cpuBefore.runNs) * perStepMs, (cpuAfter.waitNs - cpuBefore.waitNs) * perStepMs,
                double(thread.LongestStepCpuUs()) / 1000.0);
    thread.Terminate();
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    constexpr int kMostSlaves = 100;
    std::vector<std::unique_ptr<peers::ModbusSlave>> slaves;
    for (int i = 0; i < kMostSlaves; ++i) {
        slaves.push_back(peers::ModbusSlave::StartTcp(1));
        if (!slaves.back()) {
            std::fprintf(stderr, "the libmodbus slave did not start\n");
            return 1;
        }
    }
    ConstructPorts();
    const int defaultQuiet = TPortTiming{}.asyncReadPauseMs;
    std::printf("%d devices x %d registers, period 0, %d s per run\n", kDevices, kRegisters, seconds);
    Run(slaves, 10, defaultQuiet, seconds, "10 slaves, 10 ports, default timing");
    Run(slaves, 100, defaultQuiet, seconds, "100 slaves, 100 ports, default timing");
    Run(slaves, 10, 0, seconds, "10 slaves, 10 ports, no quiet time");
    DestroyPorts();
    return 0;
}
