#include "tests/devices/TcpSlave.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "kalvero/comm/Framing.h"
#include "kalvero/comm/ModbusTcp.h"
#include "tests/comm/FakeLine.h"

namespace devtest {

namespace {
constexpr int kSliceMs = 20; // how soon the thread sees that it must stop
}

TcpSlave::TcpSlave(bool held)
{
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Held: a queue of one, which the filler takes.
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || ::listen(listen_, held ? 0 : 4) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return;
    if (held) {
        filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (filler_ < 0 || ::connect(filler_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            return;
    }
    port = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
}

TcpSlave::~TcpSlave()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (filler_ >= 0)
        ::close(filler_);
    if (listen_ >= 0)
        ::close(listen_);
}

void TcpSlave::Run()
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
        {
            auto lock = Lock();
            ++connections;
        }
        Serve(c);
        ::close(c);
    }
}

bool TcpSlave::ReadExactly(int fd, uint8_t* to, size_t n)
{
    size_t got = 0;
    while (got < n) {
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

void TcpSlave::Serve(int fd)
{
    using kalvero::MbapHeaderSize;
    for (;;) {
        Bytes frame(MbapHeaderSize);
        if (!ReadExactly(fd, frame.data(), frame.size()))
            return;
        const size_t length = size_t(frame[4] << 8 | frame[5]);
        frame.resize(MbapHeaderSize + length);
        if (!ReadExactly(fd, frame.data() + MbapHeaderSize, length))
            return;
        Bytes pdu, reply;
        uint16_t tid = 0;
        Fault fault = Fault::None;
        {
            auto lock = Lock();
            if (!commtest::UnframeModbus(kalvero::TFraming::ModbusTcp, frame, pdu, &tid)
                || !slave.AnswerModbus(pdu, reply, fault))
                continue;
        }
        if (fault == Fault::Silent)
            continue;
        if (fault == Fault::WrongAddress)
            reply[0] = uint8_t(reply[0] + 1);
        if (fault == Fault::BadCheck)
            tid = uint16_t(tid + 1);
        const Bytes out = commtest::FrameModbus(kalvero::TFraming::ModbusTcp, reply, tid);
        if (::send(fd, out.data(), out.size(), MSG_NOSIGNAL) != ssize_t(out.size()))
            return;
    }
}

} // namespace devtest
