#pragma once
// A SimSlave served as a Modbus TCP device on 127.0.0.1 (an ephemeral port) by a thread of its
// own, one connection at a time: a driver meets a real TCP peer, whose connection its first
// request makes, as in the program. The slave (and whatever its onRequest touches) is shared
// with that thread: a test reads or changes it under Lock(). The slave's answers follow its
// faults; a bad check becomes a wrong transaction id, the one check of the framing.
//
// A held slave keeps its listening queue full with a connection nobody takes: the system then
// drops a client's request to connect, and the client sends it again after about a second (then
// 3 s, 7 s ... after its first). So its connection is being made until Release() and the
// client's next request, or for ever.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "tests/devices/SimSlave.h"

namespace devtest {

class TcpSlave {
public:
    explicit TcpSlave(bool held = false);
    ~TcpSlave();
    TcpSlave(const TcpSlave&) = delete;
    TcpSlave& operator=(const TcpSlave&) = delete;

    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }
    // A held slave lets connections in from the client's next request to connect on.
    void Release() { release_ = true; }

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
    std::atomic<bool> release_{false};
    int listen_ = -1;
    int filler_ = -1; // the connection that holds the queue full, until released
    std::thread thread_;
};

} // namespace devtest
