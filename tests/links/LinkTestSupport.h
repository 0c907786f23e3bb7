#pragma once
// Small helpers of the link tests: the Qt application the sockets need, waits that keep the
// event loop turning, a plain blocking TCP peer, shell commands run beside the event loop,
// and tiny object trees.
#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/Wait.h"
#include "tests/support/TempDir.h"
#include "kalvero/model/Slownik.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"

namespace linktest {

inline QCoreApplication& QtApp()
{
    static int argc = 1;
    static char name[] = "links_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv); // lives to the end
    return *app;
}

// Turns the event loop until cond holds or timeoutMs passed. Returns cond's last answer.
inline bool WaitFor(const std::function<bool()>& cond, int timeoutMs = 5000)
{
    QtApp();
    return test_support::WaitUntil(cond, std::chrono::milliseconds(timeoutMs), [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
}

// Runs work on its own thread while the event loop turns, and returns its result.
template <class F> auto WhileServing(F work, int timeoutMs = 10000)
{
    auto future = std::async(std::launch::async, std::move(work));
    WaitFor([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, timeoutMs);
    return future.get();
}

// Output of a shell command (stdout only).
inline std::string Shell(const std::string& command)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    ::pclose(p);
    return out;
}

// A plain blocking TCP client: sends each piece after its delay, then (when asked) shuts its
// sending side, and returns everything received until the server closes or quietMs pass
// without bytes.
struct Piece {
    std::string bytes;
    int delayMsBefore = 0;
};

inline std::string TcpTalk(int port, const std::vector<Piece>& pieces, bool shutdownWrite, int quietMs)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return "<no connection>";
    }
    for (const Piece& p : pieces) {
        std::this_thread::sleep_for(std::chrono::milliseconds(p.delayMsBefore));
        [[maybe_unused]] ssize_t w = ::send(fd, p.bytes.data(), p.bytes.size(), MSG_NOSIGNAL);
    }
    if (shutdownWrite)
        ::shutdown(fd, SHUT_WR);
    std::string got;
    char buf[4096];
    for (;;) {
        pollfd pf{fd, POLLIN, 0};
        if (::poll(&pf, 1, quietMs) <= 0)
            break;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        got.append(buf, size_t(n));
    }
    ::close(fd);
    return got;
}

// A blocking TCP connection to the loopback port from the local address `from` (any
// 127.x.y.z), so tests can play several hosts; -1 on failure.
inline int ConnectFrom(int port, const char* from = "127.0.0.1")
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
        || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the other side has closed the connection (end of stream or reset), waiting up to
// timeoutMs; bytes that arrive first are read and dropped.
inline bool ClosedByPeer(int fd, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd pf{fd, POLLIN, 0};
        if (::poll(&pf, 1, int(std::max<long long>(left.count(), 0))) <= 0)
            return false;
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno == ECONNRESET))
            return true;
    }
}

// Switches the process to a locale with a decimal comma: an installed one, or one built with
// localedef into a temporary folder. False when neither works.
inline bool UseDecimalCommaLocale()
{
    for (const char* name : {"pl_PL.UTF-8", "pl_PL.utf8", "de_DE.UTF-8", "de_DE.utf8"})
        if (std::setlocale(LC_ALL, name))
            return true;
    // Once loaded the locale no longer needs its files: the folder goes on return.
    const test_support::TempDir folder("kalvero-locale");
    const std::string cmd = "localedef -i pl_PL -f UTF-8 " + folder.file("pl_PL.UTF-8") + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        return false;
    ::setenv("LOCPATH", folder.path().c_str(), 1);
    return std::setlocale(LC_ALL, "pl_PL.UTF-8") != nullptr;
}

// A numeric variable with a name and, unless NoValue, a valid value.
inline kalvero::TZmiennaNum* NewVariable(const char* name, double value, int32_t id, int32_t kind = 1)
{
    auto* v = new kalvero::TZmiennaNum();
    v->SetName(name);
    v->id = id;
    v->kind = kind;
    v->Update(value);
    return v;
}

// A top-level dictionary of the tree with the given kind code.
inline kalvero::TSlownik* AddDictionary(kalvero::TSystem& tree, const char* name, int32_t kind, int32_t id)
{
    auto* d = new kalvero::TSlownik(name, "", kind);
    d->id = id;
    tree.InsertAfter(d);
    return d;
}

} // namespace linktest
