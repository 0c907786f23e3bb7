/*
 * Serves the simulated slave over a loopback TCP connection: the server calls Serve on its own
 * thread with each accepted socket. Serve reads whole MBAP frames, has the shared slave answer
 * them under the lock, and sends the reply framed with the request's transaction id. Faults
 * reshape the reply only after the lock is released.
 */
#include "tests/devices/TcpSlave.h"

#include <sys/socket.h>

#include "kalvero/comm/Framing.h"
#include "kalvero/comm/ModbusTcp.h"
#include "tests/comm/FakeLine.h"

namespace devtest {

TcpSlave::TcpSlave(bool held) : server_(held, [this](int fd) { Serve(fd); }) { port = server_.port; }

void TcpSlave::Serve(int fd)
{
    using kalvero::MbapHeaderSize;
    for (;;) {
        Bytes frame(MbapHeaderSize);
        if (!server_.ReadExactly(fd, frame.data(), frame.size()))
            return;
        // Bytes 4 and 5 of the header give, big-endian, how many more bytes to read into the same
        // buffer after the header.
        const size_t length = size_t(frame[4] << 8 | frame[5]);
        frame.resize(MbapHeaderSize + length);
        if (!server_.ReadExactly(fd, frame.data() + MbapHeaderSize, length))
            return;
        Bytes pdu, reply;
        uint16_t tid = 0;
        Fault fault = Fault::None;
        {
            auto lock = Lock();
            // A frame that does not unframe, or a request the slave does not answer, gets no reply
            // and the loop waits for the next frame.
            if (!commtest::UnframeModbus(kalvero::TFraming::ModbusTcp, frame, pdu, &tid)
                || !slave.AnswerModbus(pdu, reply, fault))
                continue;
        }
        if (fault == Fault::Silent)
            continue;
        if (fault == Fault::WrongAddress)
            reply[0] = uint8_t(reply[0] + 1);
        // The transaction id is the framing's only check, so a bad check is sent as the id plus
        // one.
        if (fault == Fault::BadCheck)
            tid = uint16_t(tid + 1);
        const Bytes out = commtest::FrameModbus(kalvero::TFraming::ModbusTcp, reply, tid);
        // A short or failed send ends the connection, and MSG_NOSIGNAL keeps a closed peer from
        // raising SIGPIPE.
        if (::send(fd, out.data(), out.size(), MSG_NOSIGNAL) != ssize_t(out.size()))
            return;
    }
}

} // namespace devtest
