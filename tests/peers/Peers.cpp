/*
 * Starts and drives the external peers that the transport tests talk to: socat pseudo-terminal
 * pairs, socat TCP-to-pty bridges and the Modbus slave program. Process::Start forks a child whose
 * stdout and stderr come back through non-blocking pipes. Drain appends whatever is readable to
 * out_ and err_. WaitForLine and WaitExit loop on Drain in short slices until their condition
 * holds or the deadline passes. Each peer's Start waits for a sign of readiness and returns
 * nullptr otherwise; dropping the half-built object then kills the child through ~Process.
 */
#include "tests/support/Wait.h"
#include "tests/peers/Peers.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace peers {

namespace {
using Clock = std::chrono::steady_clock;

// Milliseconds until the deadline, clamped to 0 once it has passed, so callers can use the value
// directly as a poll timeout.
int MsLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}
} // namespace

bool HaveProgram(const std::string& name)
{
    // A name with a slash is taken as a path and is not searched for on PATH.
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // Using <= lets a trailing colon yield one last empty entry. For example "/a:" gives "/a",
    // then "" at start 3, and then find returns npos and the loop breaks.
    while (start <= p.size()) {
        size_t colon = p.find(':', start);
        // For "/a::/b" the entries are "/a", "" and "/b"; the empty one is skipped by the check
        // below.
        std::string dir = p.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0)
            return true;
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return false;
}

bool WaitFor(const std::function<bool()>& ready, int timeoutMs)
{
    return test_support::WaitUntil(ready, std::chrono::milliseconds(timeoutMs));
}

std::unique_ptr<Process> Process::Start(const std::vector<std::string>& argv)
{
    int out[2], err[2];
    // Both pipes are O_CLOEXEC so the child's exec closes the original descriptors; the dup2
    // copies on 1 and 2 do not carry the flag and stay open.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return nullptr;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return nullptr;
    }
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Taken before fork so the child can tell whether the test process died before
    // PR_SET_PDEATHSIG took effect.
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) {
        // Dies with the test process even when that one is killed.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent is already gone the death signal will never come, so the child quits
        // instead of running unattended.
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The write ends are closed in the parent before this check. Once the child exits, reads on
    // out[0] and err[0] then see end of file instead of blocking.
    if (pid < 0) {
        ::close(out[0]);
        ::close(err[0]);
        return nullptr;
    }
    // The pipes are made non-blocking so Drain's read loop ends with EAGAIN once the data runs
    // out.
    std::unique_ptr<Process> p(new Process);
    p->pid_ = pid;
    p->outFd_ = out[0];
    p->errFd_ = err[0];
    ::fcntl(p->outFd_, F_SETFL, O_NONBLOCK);
    ::fcntl(p->errFd_, F_SETFL, O_NONBLOCK);
    return p;
}

// Kill runs before the descriptors close, so the child is reaped first.
Process::~Process()
{
    Kill();
    if (outFd_ >= 0)
        ::close(outFd_);
    if (errFd_ >= 0)
        ::close(errFd_);
}

// reaped_ guards against killing and waiting on a pid that has already been collected and could
// belong to another process.
void Process::Kill()
{
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        reaped_ = true;
    }
}

void Process::Suspend()
{
    if (pid_ > 0 && !reaped_)
        ::kill(pid_, SIGSTOP);
}

void Process::Resume()
{
    if (pid_ > 0 && !reaped_)
        ::kill(pid_, SIGCONT);
}

// Waits at most timeoutMs for either pipe, then empties both. A timeout of 0 only takes what is
// already there.
void Process::Drain(int timeoutMs)
{
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0)
        return;
    char buf[4096];
    for (int i = 0; i < 2; ++i) {
        for (;;) {
            // A result of 0 is end of file and a negative one is usually EAGAIN on the
            // non-blocking pipe; either ends this descriptor's loop.
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0)
                break;
            (i == 0 ? out_ : err_).append(buf, size_t(n));
        }
    }
}

// Every complete line is offered to match exactly once, because next moves past it whether or not
// it matches. A trailing piece without a newline waits for more output.
bool Process::WaitForLine(const std::function<bool(const std::string&)>& match, int timeoutMs,
                          std::string* line, bool fromStderr)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string& text = fromStderr ? err_ : out_;
    size_t& next = fromStderr ? errLine_ : outLine_;
    for (;;) {
        size_t nl;
        while ((nl = text.find('\n', next)) != std::string::npos) {
            std::string l = text.substr(next, nl - next);
            next = nl + 1;
            if (match(l)) {
                if (line)
                    *line = l;
                return true;
            }
        }
        // After the child is reaped, the last Drain and the rescan above have already run, so
        // nothing more can arrive.
        if (MsLeft(deadline) == 0 || reaped_)
            return false;
        int status;
        // On exit, the remaining output is drained and rescanned before the reaped_ check gives
        // up.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            Drain(0);
            continue;
        }
        // Slices of at most 50 ms keep checking for the child's exit while its output is read.
        Drain(std::min(MsLeft(deadline), 50));
    }
}

// Returns false if the child was already reaped elsewhere, since its status was consumed then.
bool Process::WaitExit(int timeoutMs, int* status)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int st;
        // No waitpid is attempted once reaped_ is set; -1 never equals pid_.
        pid_t r = reaped_ ? -1 : ::waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            Drain(0);
            if (status)
                *status = st;
            return true;
        }
        // Output is drained in 20 ms slices while waiting, so a child blocked on a full pipe can
        // still finish.
        if (reaped_ || MsLeft(deadline) == 0)
            return false;
        Drain(std::min(MsLeft(deadline), 20));
    }
}

std::unique_ptr<PtyPair> PtyPair::Start(const TempDir& dir, const std::string& name)
{
    auto p = std::make_unique<PtyPair>();
    p->a = dir.file(name + "-a");
    p->b = dir.file(name + "-b");
    p->socat = Process::Start({"socat", "-d", "-d", "PTY,link=" + p->a + ",rawer", "PTY,link=" + p->b + ",rawer"});
    if (!p->socat)
        return nullptr;
    // Ready only when both device links exist. If they do not appear within 5 s, p is dropped,
    // which kills socat.
    bool up = WaitFor([&] { return ::access(p->a.c_str(), F_OK) == 0 && ::access(p->b.c_str(), F_OK) == 0; }, 5000);
    return up ? std::move(p) : nullptr;
}

std::unique_ptr<TcpPtyBridge> TcpPtyBridge::Start(const TempDir& dir, const std::string& name)
{
    auto p = std::make_unique<TcpPtyBridge>();
    p->pty = dir.file(name);
    // socat opens the pty first, then listens; it logs the port it was given.
    p->socat = Process::Start({"socat", "-d", "-d", "PTY,link=" + p->pty + ",rawer",
                               "TCP-LISTEN:0,bind=127.0.0.1,reuseaddr"});
    if (!p->socat)
        return nullptr;
    std::string line;
    // socat is run with -d -d and the line is looked for on stderr, where this text is matched
    // anywhere in the line.
    const std::string key = "listening on AF=2 127.0.0.1:";
    if (!p->socat->WaitForLine([&](const std::string& l) { return l.find(key) != std::string::npos; }, 5000, &line,
                               true))
        return nullptr;
    // atoi reads the digits right after the key and stops at the first non-digit; a missing or
    // zero port yields nullptr.
    p->port = std::atoi(line.c_str() + line.find(key) + key.size());
    return p->port > 0 ? std::move(p) : nullptr;
}

std::string ModbusSlave::Program() { return KALVERO_MODBUS_SLAVE; }

// A port of 0 is passed through so the slave picks an ephemeral one and reports it.
std::unique_ptr<ModbusSlave> ModbusSlave::StartTcp(int slaveId, int port)
{
    auto s = std::make_unique<ModbusSlave>();
    s->process = Process::Start({Program(), "tcp", std::to_string(slaveId), std::to_string(port)});
    if (!s->process)
        return nullptr;
    std::string line;
    if (!s->process->WaitForLine([](const std::string& l) { return l.rfind("PORT ", 0) == 0; }, 5000, &line))
        return nullptr;
    // Only lines beginning with "PORT " match; for "PORT 5020" atoi from offset 5 gives 5020.
    s->port = std::atoi(line.c_str() + 5);
    return s->port > 0 ? std::move(s) : nullptr;
}

// The serial settings are fixed at 9600 N 8 1; only the device and the slave id vary.
std::unique_ptr<ModbusSlave> ModbusSlave::StartRtu(const std::string& device, int slaveId)
{
    auto s = std::make_unique<ModbusSlave>();
    s->process = Process::Start({Program(), "rtu", device, "9600", "N", "8", "1", std::to_string(slaveId)});
    if (!s->process)
        return nullptr;
    if (!s->process->WaitForLine([](const std::string& l) { return l == "READY"; }, 5000))
        return nullptr;
    return s;
}

} // namespace peers
