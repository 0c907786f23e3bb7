#pragma once
// A SimSlave served as a Modbus TCP device on 127.0.0.1 (an ephemeral port) by a thread of its
// own, one connection at a time: a driver meets a real TCP peer, whose connection its first
// request makes, as in the program. The slave (and whatever its onRequest touches) is shared
// with that thread: a test reads or changes it under Lock(). The slave's answers follow its
// faults; a bad check becomes a wrong transaction id, the one check of the framing.
//
// A held slave's connection is being made until Release() (see LoopbackServer).
#include <mutex>

#include "tests/devices/SimSlave.h"
#include "tests/support/LoopbackServer.h"

namespace devtest {

class TcpSlave {
public:
    explicit TcpSlave(bool held = false);
    TcpSlave(const TcpSlave&) = delete;
    TcpSlave& operator=(const TcpSlave&) = delete;

    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }
    // A held slave lets connections in from the client's next request to connect on.
    void Release() { server_.Release(); }
    int Connections() const { return server_.connections; } // accepted so far

    int port = 0;   // 0 when it could not listen
    SimSlave slave; // under Lock()

private:
    void Serve(int fd);

    std::mutex mutex_;
    test_support::LoopbackServer server_; // last: its thread ends before the slave goes
};

} // namespace devtest
