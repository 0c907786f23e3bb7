// Asynchronous reads of 10 holding registers from the libmodbus slave over Modbus TCP on
// loopback, called as a driver calls them: again while they answer 25, the caller waiting for
// input on the port between calls. Prints transactions per second.
//
//   comm_poll_bench [--count N] [--paced M]
// N reads (default 10000) without the quiet time before each read, then M reads (default 200)
// with the drivers' 10 ms of quiet (a deadline of the port that the calls wait out), which
// bounds a port to under 100 reads a second.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <thread>

#include "kalvero/comm/Port.h"
#include "tests/peers/Peers.h"
#include "tests/peers/SlavePattern.h"

using namespace kalvero;
using Clock = std::chrono::steady_clock;

namespace {

// Returns the reads that failed.
int Run(TPort& port, int count)
{
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        const int reg = (i * 10) % 1000;
        int r;
        while ((r = port.ReadRegistersAsync(1, reg, 10)) == psPending) {
            pollfd p{port.LineHandle(), POLLIN, 0};
            ::poll(&p, p.fd >= 0 ? 1 : 0, 10);
        }
        int16_t first = 0;
        if (r != psRegisters || port.Unpack('i', first, 0) != 0 || uint16_t(first) != SlaveHolding(reg))
            ++failed;
    }
    return failed;
}

void Report(const char* what, int count, int failed, Clock::duration d)
{
    const double s = std::chrono::duration<double>(d).count();
    std::printf("%-40s %6d reads in %7.3f s: %9.0f transactions/s (%d failed)\n", what, count, s, count / s, failed);
}

} // namespace

int main(int argc, char** argv)
{
    int count = 10000, paced = 200;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--count"))
            count = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--paced"))
            paced = std::atoi(argv[i + 1]);
    }
    auto slave = peers::ModbusSlave::StartTcp(1);
    if (!slave) {
        std::fprintf(stderr, "cannot start %s\n", peers::ModbusSlave::Program().c_str());
        return 1;
    }
    TPort port(0);
    TPortSettings s = TPortSettings::Defaults(0);
    s.lineMode = lmSocket;
    s.protocol = ppModbusTcp;
    s.SetHost("127.0.0.1");
    s.socketPort = slave->port;
    s.timeout = 1000;
    port.StoreSettings(s);
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (port.Open(0) < 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (port.OpenState() < 0) {
        std::fprintf(stderr, "cannot connect to the slave on port %d\n", slave->port);
        return 1;
    }
    TPortLock lock(port);

    TPortTiming t = port.Timing();
    const int pause = t.asyncReadPauseMs;
    t.asyncReadPauseMs = 0;
    port.SetTiming(t);
    auto start = Clock::now();
    int failed = Run(port, count);
    Report("Modbus TCP, no quiet time before a read:", count, failed, Clock::now() - start);

    t.asyncReadPauseMs = pause;
    port.SetTiming(t);
    start = Clock::now();
    int failedPaced = Run(port, paced);
    char what[64];
    std::snprintf(what, sizeof what, "Modbus TCP, %d ms quiet before a read:", pause);
    Report(what, paced, failedPaced, Clock::now() - start);
    return failed + failedPaced == 0 ? 0 : 1;
}
