#include "kalvero/comm/TcpLine.h"

#include "platform/serial/SerialLine.h"
#include "platform/sockets/TcpSocket.h"

namespace kalvero {

int TTcpLine::Open(const TLineTarget& target)
{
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
    sockaddr_in addr{};
    if (!platform::resolveIpv4(host, port, addr))
        return -1;
    // A refused or failed attempt leaves its socket unusable: one more on a fresh socket.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool continued = connecting_ >= 0;
        if (!continued) {
            const int s = platform::tcpSocket();
            if (s < 0)
                return -1;
            connecting_ = s;
        }
        switch (platform::tcpConnect(connecting_, addr)) {
        case platform::ConnectState::Connected: return connecting_;
        case platform::ConnectState::InProgress: return -1;
        case platform::ConnectState::Failed:
            platform::closeSocket(connecting_);
            connecting_ = -1;
            if (!continued)
                return -1; // failed at once: nothing to wait for
            break;
        }
    }
    return -1;
}

void TTcpLine::Close()
{
    platform::closeSocket(socket_);
    platform::closeSocket(connecting_);
    socket_ = connecting_ = -1;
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
