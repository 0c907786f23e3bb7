#pragma once
// A SimSlave served as a Modbus TCP device on 127.0.0.1 (an ephemeral port) by a thread of its
// own, one connection at a time: a driver meets a real TCP peer, whose connection its first
// request makes, as in the program. The slave (and whatever its onRequest touches) is shared
// with that thread: a test reads or changes it under Lock(). The slave's answers follow its
// faults; a bad check becomes a wrong transaction id, the one check of the framing.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "tests/devices/SimSlave.h"

namespace devtest {

class TcpSlave {
public:
    TcpSlave();
    ~TcpSlave();
    TcpSlave(const TcpSlave&) = delete;
    TcpSlave& operator=(const TcpSlave&) = delete;

    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }

    int port = 0;       // 0 when it could not listen
    SimSlave slave;     // under Lock()
    int connections = 0; // accepted so far, under Lock()

private:
    void Run();
    void Serve(int fd);
    // Reads n bytes; false at the client's end of stream or when the slave stops.
    bool ReadExactly(int fd, uint8_t* to, size_t n);

    std::mutex mutex_;
    std::atomic<bool> stop_{false};
    int listen_ = -1;
    std::thread thread_;
};

} // namespace devtest
