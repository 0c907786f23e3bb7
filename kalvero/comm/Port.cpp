#include "kalvero/comm/Port.h"

#include <algorithm>

#include "kalvero/comm/ModbusAscii.h"
#include "kalvero/comm/ModbusRtu.h"
#include "kalvero/comm/ModbusTcp.h"
#include "kalvero/comm/PackUnpack.h"
#include "kalvero/comm/TamsorbusFrame.h"
#include "platform/sockets/TcpSocket.h"

namespace kalvero {

namespace {

// Last activity of a port that has had none: far enough back that every interval test passes.
constexpr int64_t NoActivity = std::numeric_limits<int64_t>::min() / 4;

const SerialPortMap& DefaultSerialPortMap()
{
    static const SerialPortMap map;
    return map;
}

// Largest request (header and full data area) in the most verbose framing.
static_assert(ModbusAsciiFrameSize(TPortFrame::BufferSize) <= size_t(TPort::EncodedSize));
static_assert(TamsorbusMaxFrameSize(3 + TPortFrame::DataSize) <= size_t(TPort::EncodedSize));

} // namespace

TPort::TPort(int index, const TPortEnvironment& env)
    : env_(env),
      clock_(env.clock ? env.clock : &platform::systemClock()),
      waiter_(env.waiter ? env.waiter : &SystemWaiter()),
      serialPorts_(env.serialPorts ? env.serialPorts : &DefaultSerialPortMap()),
      serial_(env.serial ? *env.serial : platform::systemSerial()),
      ownIndex_(index),
      portIndex_(index),
      lastActivity_(NoActivity),
      lineSettings_(LineSettingsText(DefaultBaudIndex, DefaultProtocol)),
      stored_(TPortSettings::Defaults(index))
{
}

TPort::~TPort() { Close(); }

int TPort::DetectPlatform()
{
    platform_ = 0;
    return platform_;
}

int TPort::CallProtocol() const
{
    return openState_ == PortClosed ? ValidProtocol(stored_.protocol) : protocol_;
}

int TPort::CallLineMode() const
{
    return openState_ == PortClosed ? ValidLineMode(stored_.lineMode) : lineMode_;
}

bool TPort::EnsureOpen()
{
    if (openState_ == PortClosed)
        Open(stored_.portNumber);
    return openState_ >= 0;
}

int TPort::Open(int index)
{
    DetectPlatform();
    if (openState_ == index)
        return index;
    if (openState_ >= 0 || serial_.isOpen())
        Close();
    const int64_t t = Tick();
    if (openState_ == PortClosed && t - lastActivity_ >= ReopenBurstMs) {
        if (t - lastActivity_ < ReopenIntervalMs)
            return openState_;
        lastActivity_ = t;
    }
    if (ValidLineMode(stored_.lineMode) == lmSocket) {
        SetSettings(stored_);
        if (socket_ >= 0) {
            platform::closeSocket(socket_);
            socket_ = -1;
        }
        if (host_.empty() || socketPort_ == 0)
            return PortClosed;
        int s = ConnectSocket(host_, socketPort_);
        if (s < 0)
            return PortClosed; // a connection under way continues at the next attempt
        socket_ = s;
        connecting_ = -1;
        openState_ = index;
        return index;
    }
    const std::string path = serialPorts_->DevicePath(index);
    if (path.empty() || serial_.open(path) < 0) {
        openState_ = PortClosed;
        return -1;
    }
    openState_ = index;
    SetSettings(stored_);
    serial_.purge();
    return index;
}

int TPort::Close()
{
    serial_.close();
    openState_ = PortClosed;
    ring_.Clear();
    transactionState_ = 0;
    lastActivity_ = NoActivity;
    quietUntil_ = NoQuietDeadline;
    platform::closeSocket(socket_);
    platform::closeSocket(connecting_);
    socket_ = connecting_ = -1;
    return PortClosed;
}

void TPort::SetSettings(const TPortSettings& s)
{
    stored_ = s;
    portIndex_ = s.portNumber;
    baudIndex_ = ValidBaudIndex(s.baudIndex);
    host_ = s.Host();
    socketPort_ = s.socketPort;
    effectiveTimeout_ = EffectiveTimeoutMs(s.timeout, baudIndex_);
    protocol_ = ValidProtocol(s.protocol);
    lineMode_ = ValidLineMode(s.lineMode);
    lineSettings_ = LineSettingsText(baudIndex_, protocol_);
    transactionState_ = 0;
    ring_.Clear();
    if (!serial_.isOpen())
        return;
    platform::LineSettings ls;
    if (platform::parseLineSettings(lineSettings_, ls))
        serial_.apply(ls);
    // Line mode 1 has no toggle mode to switch on here: WriteWithRts raises and drops RTS.
    serial_.setRts(false);
}

int TPort::Send(std::span<const uint8_t> bytes)
{
    if (openState_ < 0)
        return psNotOpen;
    quietUntil_ = NoQuietDeadline;
    // Whatever arrived before the request is no reply to it.
    ring_.Clear();
    if (lineMode_ == lmSocket)
        return SocketSend(bytes);
    if (serial_.pending() < 0) {
        // The device went away: the next call closes the handle and opens it again.
        openState_ = PortClosed;
        return 0;
    }
    serial_.clearBreak();
    switch (lineMode_) {
    case lmAutoRs485: return WritePlain(bytes);
    case lmRtsControl: return WriteWithRts(bytes);
    default: return 0; // line modes 3 to 5 send nothing
    }
}

int TPort::WritePlain(std::span<const uint8_t> bytes)
{
    long n = serial_.write(bytes);
    return n > 0 ? int(n) : 0;
}

int TPort::WriteWithRts(std::span<const uint8_t> bytes)
{
    long n = platform_ == 2 ? serial_.write(bytes) : serial_.writeWithRts(bytes);
    return n > 0 ? int(n) : 0;
}

int TPort::Receive()
{
    if (lineMode_ == lmSocket) {
        if (ring_.write >= TReceiveRing::Size)
            ring_.write = 0;
        const int room = TReceiveRing::Size - ring_.write;
        int n = SocketReceive({ring_.bytes.data() + ring_.write, size_t(room)});
        if (n <= 0)
            return n;
        ring_.write = (ring_.write + n) & TReceiveRing::Mask;
        return n;
    }
    const int waiting = serial_.pending();
    if (waiting < 0)
        return -1;
    if (waiting == 0)
        return 0;
    // Tamsorbus devices may pad with blanks; they never belong to a frame.
    const bool dropBlanks = protocol_ == ppTamsorbus;
    uint8_t chunk[256];
    int left = waiting;
    while (left > 0) {
        long n = serial_.read({chunk, size_t(std::min(left, int(sizeof chunk)))});
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        for (long i = 0; i < n; ++i)
            if (!(dropBlanks && chunk[i] == ' '))
                ring_.Push(chunk[i]);
        left -= int(n);
    }
    // So the ring can be read as text from its start.
    ring_.bytes[size_t(ring_.write)] = 0;
    return waiting;
}

int TPort::ReceiveLinkText()
{
    int total = 0;
    uint8_t chunk[4096];
    // One byte past the limit is enough to know the reply is too long.
    while (linkText_.size() <= LinkReplyLimit) {
        const int n = SocketReceive(chunk);
        if (n <= 0)
            break;
        linkText_.append(reinterpret_cast<const char*>(chunk), size_t(n));
        total += n;
    }
    return total;
}

int TPort::ConnectSocket(const std::string& host, int port)
{
    if (host.empty())
        return -1;
    if (connecting_ < 0) {
        int s = platform::tcpSocket();
        if (s < 0)
            return -1;
        connecting_ = s;
    }
    sockaddr_in addr{};
    if (!platform::resolveIpv4(host, port, addr))
        return -1;
    switch (platform::tcpConnect(connecting_, addr)) {
    case platform::ConnectState::Connected: return connecting_;
    case platform::ConnectState::InProgress: return -1;
    case platform::ConnectState::Failed:
        // A refused or failed attempt leaves the socket unusable: start afresh next time.
        platform::closeSocket(connecting_);
        connecting_ = -1;
        return -1;
    }
    return -1;
}

int TPort::SocketSend(std::span<const uint8_t> bytes)
{
    if (socket_ < 0)
        return -1;
    long n = platform::sendAll(socket_, bytes, platform::SerialLine::writeTimeoutMs);
    if (n < 0) {
        Close();
        return psNotOpen;
    }
    return int(n);
}

int TPort::SocketReceive(std::span<uint8_t> into)
{
    if (socket_ < 0)
        return -1;
    // One non-blocking receive: nothing pending, the peer's end of stream and an error all
    // give -1. (No separate look at the pending count: the polling thread makes this call for
    // every waiting port in every step.)
    long n = platform::receiveSome(socket_, into);
    return n > 0 ? int(n) : -1;
}

int TPort::BuildFrame(TPortFrame& request)
{
    const std::span<const uint8_t> pdu = request.RequestBytes();
    size_t n = 0;
    switch (ProtocolTable[size_t(protocol_)].framing) {
    case TFraming::ModbusRtu: n = EncodeModbusRtu(pdu, encoded_); break;
    case TFraming::Tamsorbus: n = EncodeTamsorbus(request.tamsorbusAddress, pdu, encoded_); break;
    case TFraming::ModbusTcp:
        transactionId_ = NextModbusTcpTransactionId();
        n = EncodeModbusTcp(transactionId_, pdu, encoded_);
        break;
    default: n = EncodeModbusAscii(pdu, encoded_); break;
    }
    encodedLength_ = int(n);
    request.start = request.cursor = TPortFrame::HeaderRoom;
    return encodedLength_;
}

int TPort::ParseReply(TPortFrame& reply)
{
    switch (ProtocolTable[size_t(protocol_)].framing) {
    case TFraming::ModbusRtu: return ParseModbusRtuReply(ring_, reply);
    case TFraming::Tamsorbus: return ParseTamsorbusReply(ring_, reply);
    case TFraming::ModbusTcp: return ParseModbusTcpReply(ring_, reply, transactionId_);
    default: return ParseModbusAsciiReply(ring_, reply);
    }
}

int TPort::Pack(char letter, const void* value) { return PackValue(asyncRequest_, letter, value); }

int TPort::Unpack(char letter, void* result, int which, size_t size)
{
    return UnpackValue(which == 0 ? asyncReply_ : blockingReply_, letter, result, size);
}

void TPort::CheckFloat(float* value) { kalvero::CheckFloat(value); }

void TPort::Pause(int ms)
{
    if (ms > 0)
        waiter_->Pause(ms);
}

void TPort::WaitInput(int ms) { waiter_->WaitInput(InputFd(), ms); }

} // namespace kalvero
