#pragma once
// Peer processes for the transport tests: the libmodbus slave, socat pseudo-terminal pairs and
// TCP-to-pty bridges. Every peer is killed when its object goes; names live in a private
// temporary folder and TCP ports are ephemeral, so tests can run side by side.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/TempDir.h"

namespace peers {

// A fresh folder under the system's temporary folder, removed with its content.
struct TempDir : test_support::TempDir {
    TempDir() : test_support::TempDir("kalvero-comm") {}
};

// True when `name` is an executable found on PATH (or an executable path).
bool HaveProgram(const std::string& name);

// Polls `ready` every few milliseconds until it holds or `timeoutMs` has passed.
bool WaitFor(const std::function<bool()>& ready, int timeoutMs);

// A child process with its standard output and error read through pipes. The child is killed
// (SIGKILL) and reaped by the destructor, and also dies with the test process.
class Process {
public:
    static std::unique_ptr<Process> Start(const std::vector<std::string>& argv);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    // Reads output until a line (from stdout, or stderr when fromStderr) satisfies `match`;
    // the line goes to *line. False after the deadline or when the child has gone.
    bool WaitForLine(const std::function<bool(const std::string&)>& match, int timeoutMs,
                     std::string* line = nullptr, bool fromStderr = false);
    // Waits for the child to end by itself; its exit status goes to *status.
    bool WaitExit(int timeoutMs, int* status = nullptr);
    // Everything read so far.
    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }
    void Suspend();
    void Resume();
    void Kill();

private:
    Process() = default;
    void Drain(int timeoutMs);
    pid_t pid_ = -1;
    int outFd_ = -1, errFd_ = -1;
    std::string out_, err_;
    size_t outLine_ = 0, errLine_ = 0; // start of the first line not yet offered
    bool reaped_ = false;
};

// Two linked pseudo-terminals from socat: bytes written to one end come out of the other.
struct PtyPair {
    std::unique_ptr<Process> socat;
    std::string a, b; // device links under the temporary folder
    static std::unique_ptr<PtyPair> Start(const TempDir& dir, const std::string& name);
};

// socat bridging a TCP listener on 127.0.0.1 (ephemeral port) to a pseudo-terminal, for
// serial frames carried over TCP.
struct TcpPtyBridge {
    std::unique_ptr<Process> socat;
    std::string pty;
    int port = 0;
    static std::unique_ptr<TcpPtyBridge> Start(const TempDir& dir, const std::string& name);
};

// The libmodbus slave (tests/peers/modbus_slave.c).
struct ModbusSlave {
    std::unique_ptr<Process> process;
    int port = 0; // TCP only
    static std::string Program();
    // On `port`, or an ephemeral one when 0.
    static std::unique_ptr<ModbusSlave> StartTcp(int slaveId = 1, int port = 0);
    static std::unique_ptr<ModbusSlave> StartRtu(const std::string& device, int slaveId = 1);
};

} // namespace peers
