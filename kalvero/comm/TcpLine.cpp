#include "kalvero/comm/TcpLine.h"

#include <cerrno>
#include <poll.h>
#include <system_error>

#include "platform/serial/SerialLine.h"
#include "platform/sockets/TcpSocket.h"

namespace kalvero {

int TTcpLine::Open(const TLineTarget& target)
{
    failure_ = 0;
    unresolved_ = false;
    if (socket_ >= 0) {
        platform::closeSocket(socket_);
        socket_ = -1;
    }
    if (target.host.empty() || target.port == 0)
        return LineNotYet;
    const int s = Connect(target.host, target.port);
    if (s < 0)
        return LineNotYet;
    socket_ = s;
    connecting_ = -1;
    return LineOpened;
}

int TTcpLine::Connect(const std::string& host, int port)
{
    const bool fresh = connecting_ < 0;
    if (fresh)
        ++attempts_;
    // The name is resolved once per attempt: an attempt under way is looked at at every poll
    // step, and a look must not ask the name service again.
    if (fresh && !platform::resolveIpv4(host, port, peer_)) {
        failure_ = EHOSTUNREACH;
        unresolved_ = true;
    } else {
        if (fresh) {
            const int s = platform::tcpSocket();
            if (s < 0) {
                failure_ = -s;
                return -1;
            }
            connecting_ = s;
        }
        int error = 0;
        switch (platform::tcpConnect(connecting_, peer_, &error)) {
        case platform::ConnectState::Connected: return connecting_;
        case platform::ConnectState::InProgress: return -1;
        case platform::ConnectState::Failed: failure_ = error ? error : ECONNREFUSED; break;
        }
    }
    // A failed attempt leaves its socket unusable; the next attempt takes a fresh one.
    platform::closeSocket(connecting_);
    connecting_ = -1;
    return -1;
}

bool TTcpLine::Connecting() const
{
    if (socket_ >= 0 || connecting_ < 0)
        return false;
    // A failed attempt reports an error or a hang-up; one under way nothing, one that
    // succeeded only that it is writable.
    pollfd p{connecting_, POLLOUT, 0};
    return ::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLERR | POLLHUP));
}

void TTcpLine::GiveUp()
{
    if (socket_ >= 0 || connecting_ < 0)
        return;
    platform::closeSocket(connecting_);
    connecting_ = -1;
    failure_ = ETIMEDOUT;
    unresolved_ = false;
}

std::string TTcpLine::FailureText() const
{
    if (unresolved_)
        return "host name not found";
    return failure_ ? std::system_category().message(failure_) : std::string();
}

void TTcpLine::Close()
{
    platform::closeSocket(socket_);
    platform::closeSocket(connecting_);
    socket_ = connecting_ = -1;
    failure_ = 0;
    unresolved_ = false;
}

TLineWrite TTcpLine::Write(std::span<const uint8_t> bytes)
{
    if (socket_ < 0)
        return {0, TLineFault::NotConnected};
    // The same bound for the whole frame as a COM line's write.
    const long n = platform::sendAll(socket_, bytes, platform::SerialLine::writeTimeoutMs);
    if (n < 0)
        return {0, TLineFault::Broken};
    return {int(n), TLineFault::None};
}

int TTcpLine::Read(std::span<uint8_t> into)
{
    if (socket_ < 0)
        return -1;
    const long n = platform::receiveSome(socket_, into);
    return n > 0 ? int(n) : -1;
}

} // namespace kalvero
