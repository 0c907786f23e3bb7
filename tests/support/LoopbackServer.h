#pragma once
// A TCP server on 127.0.0.1 (an ephemeral port) run by a thread of its own, one connection at a
// time: `session` gets each accepted connection and returns when it is done with it.
//
// A held server keeps its listening queue full with a connection nobody takes: the system then
// drops a client's request to connect, and the client sends it again after about a second (then
// 3 s, 7 s ... after its first). So its connection is being made until Release() and the
// client's next request, or for ever.
//
// Declare it after whatever the session touches, so that its thread ends first.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

namespace test_support {

class LoopbackServer {
public:
    static constexpr int kSliceMs = 20; // how soon the thread sees that it must stop

    LoopbackServer(bool held, std::function<void(int fd)> session) : session_(std::move(session))
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // Held: a queue of one, which the filler takes.
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listen_, held ? 0 : 4) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        if (held) {
            filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (filler_ < 0 || ::connect(filler_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
                return;
        }
        port = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~LoopbackServer()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (filler_ >= 0)
            ::close(filler_);
        if (listen_ >= 0)
            ::close(listen_);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // A held server lets connections in from the client's next request to connect on.
    void Release() { release_ = true; }
    bool Stopping() const { return stop_; }

    // Reads n bytes; false at the client's end of stream or when the server stops.
    bool ReadExactly(int fd, uint8_t* to, size_t n) const
    {
        for (size_t got = 0; got < n;) {
            if (stop_)
                return false;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, kSliceMs) <= 0)
                continue;
            const ssize_t r = ::recv(fd, to + got, n - got, 0);
            if (r <= 0)
                return false;
            got += size_t(r);
        }
        return true;
    }

    int port = 0; // 0 when it could not listen
    std::atomic<int> connections{0};

private:
    void Run()
    {
        while (!stop_) {
            if (filler_ >= 0) {
                if (!release_) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                // The filler leaves the queue: the next request to connect gets in.
                ::close(::accept(listen_, nullptr, nullptr));
                ::close(filler_);
                filler_ = -1;
            }
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, kSliceMs) <= 0)
                continue;
            const int c = ::accept(listen_, nullptr, nullptr);
            if (c < 0)
                continue;
            ++connections;
            session_(c);
            ::close(c);
        }
    }

    std::function<void(int)> session_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> release_{false};
    int listen_ = -1;
    int filler_ = -1; // the connection that holds the queue full, until released
    std::thread thread_;
};

} // namespace test_support
