#pragma once
// A LinkTCP peer on the loopback for the devices' LinkTCP branches.
#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace devtest {

// A LinkTCP peer on the loopback: answers each zero-terminated request with `reply` (or what
// `answer` makes of the request), or not at all once `silent` is set.
class LinkPeer {
public:
    explicit LinkPeer(std::string reply) : LinkPeer([reply](const std::string&) { return reply; }) {}
    explicit LinkPeer(std::function<std::string(const std::string&)> answer) : answer_(std::move(answer))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 1);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LinkPeer()
    {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        if (conn_ >= 0)
            ::shutdown(conn_, SHUT_RDWR);
        thread_.join();
        if (conn_ >= 0)
            ::close(conn_);
    }
    int port = 0;
    std::atomic<bool> silent{false};
    std::atomic<int> requests{0};
    std::string firstRequest; // written before `requests` counts it

private:
    void Serve()
    {
        conn_ = ::accept(listener_, nullptr, nullptr);
        if (conn_ < 0)
            return;
        std::string text;
        char buf[256];
        for (;;) {
            const long n = ::recv(conn_, buf, sizeof buf, 0);
            if (n <= 0)
                return;
            for (long i = 0; i < n; ++i) {
                if (buf[i] != 0) {
                    text.push_back(buf[i]);
                    continue;
                }
                if (requests.load() == 0)
                    firstRequest = text;
                requests.fetch_add(1);
                const std::string reply = answer_(text);
                text.clear();
                if (!silent.load())
                    ::send(conn_, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
        }
    }
    std::function<std::string(const std::string&)> answer_;
    int listener_ = -1;
    int conn_ = -1;
    std::thread thread_;
};

} // namespace devtest
