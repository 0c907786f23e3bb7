/*
 * Thin POSIX wrappers for a non-blocking IPv4 TCP client: creating a socket, resolving an address,
 * connecting, sending with a bounded wait, checking and reading input, and closing. Failures come
 * back as -errno through err(), which reports -EIO when errno is 0. The calls fit together as
 * tcpSocket, then resolveIpv4, then tcpConnect repeated until it answers Connected, then sendAll
 * and receiveSome.
 */
#include "platform/sockets/TcpSocket.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {
int err() { return -(errno ? errno : EIO); }
} // namespace

int tcpSocket()
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return err();
    // Requests are a few bytes each and go out at once.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool resolveIpv4(const std::string& host, int port, sockaddr_in& out)
{
    if (host.empty() || port < 0 || port > 65535)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    if (std::isalpha(static_cast<unsigned char>(host[0]))) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res)
            return false;
        // Only the first address in the result list is used.
        a.sin_addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
        ::freeaddrinfo(res);
    } else if (::inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) {
        return false;
    }
    out = a;
    return true;
}

ConnectState tcpConnect(int fd, const sockaddr_in& addr, int* errorOut)
{
    int r;
    do {
        r = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (r < 0 && errno == EINTR);
    // errno is read only when connect failed, because r == 0 short-circuits. EISCONN on a repeated
    // call means the earlier attempt has finished.
    if (r == 0 || errno == EISCONN)
        return ConnectState::Connected;
    if (errno == EINPROGRESS || errno == EALREADY)
        return ConnectState::InProgress;
    if (errorOut)
        *errorOut = errno;
    return ConnectState::Failed;
}

long sendAll(int fd, std::span<const uint8_t> bytes, int timeoutMs)
{
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
        // signal.
        ssize_t r = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (r > 0) {
            done += size_t(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        // A hard error returns -errno even after part of the buffer was sent, so the count of
        // bytes already sent is lost.
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return err();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, int(left));
    }
    return long(done);
}

int pendingBytes(int fd)
{
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 ? n : err();
}

long receiveSome(int fd, std::span<uint8_t> into)
{
    for (;;) {
        // MSG_DONTWAIT makes this one call non-blocking whatever the socket's mode; an empty queue
        // comes back as -EAGAIN.
        ssize_t r = ::recv(fd, into.data(), into.size(), MSG_DONTWAIT);
        if (r >= 0)
            return r;
        if (errno != EINTR)
            return err();
    }
}

bool waitReadable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    // A time-out and an error both give false; a hang-up counts as readable because poll then
    // reports the socket.
    return r > 0;
}

int localPort(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return -1;
    return ntohs(a.sin_port);
}

void closeSocket(int fd)
{
    // A negative descriptor, such as one a failed tcpSocket returned, is ignored.
    if (fd >= 0)
        ::close(fd);
}

} // namespace platform
