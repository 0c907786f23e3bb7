#include "kalvero/comm/Port.h"

#include <algorithm>

#include "kalvero/comm/ModbusAscii.h"
#include "kalvero/comm/PackUnpack.h"
#include "kalvero/comm/TamsorbusFrame.h"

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
      com_(env.serial ? *env.serial : platform::systemSerial()),
      ownIndex_(index),
      portIndex_(index),
      lastActivity_(NoActivity),
      lineSettings_(LineSettingsText(DefaultBaudIndex, DefaultProtocol)),
      stored_(TPortSettings::Defaults(index))
{
}

TPort::~TPort() { Close(); }

const TFramingRow& TPort::CallFraming() const
{
    return openState_ == PortClosed ? FramingOf(stored_.protocol) : Framing();
}

TLineKind TPort::CallLine() const
{
    return LineModeTable[size_t(openState_ == PortClosed ? ValidLineMode(stored_.lineMode) : lineMode_)].line;
}

bool TPort::EnsureOpen(TCall call)
{
    if (openState_ == PortClosed) {
        Open(stored_.portNumber);
        if (openState_ == PortClosed && call == TCall::Blocking)
            AwaitConnection();
        // The asynchronous calls never wait: the one that finds the attempt under way for the
        // port's timeout ends it, as a blocking call would have.
        else if (openState_ == PortClosed && tcp_.ConnectingFd() >= 0
                 && Tick() - reconnect_.LastStart() >= effectiveTimeout_)
            GiveUpConnection();
    }
    return openState_ >= 0;
}

void TPort::GiveUpConnection()
{
    tcp_.GiveUp();
    reconnect_.Failed(PeerName(), tcp_.FailureText());
}

bool TPort::AwaitConnection()
{
    // Nothing under way: no attempt was made (throttle, back-off) or it failed at once. An
    // attempt that has failed since is taken (and told) at the first look, without a wait.
    if (tcp_.ConnectingFd() < 0)
        return false;
    const int64_t start = Tick();
    for (int64_t left = effectiveTimeout_; left > 0; left = effectiveTimeout_ - (Tick() - start)) {
        waiter_->WaitWritable(tcp_.ConnectingFd(), int(left));
        // Takes the attempt's result: connected, refused (told), or still under way.
        if (OpenTcp(portIndex_, Tick()) >= 0)
            return true;
        if (!tcp_.Connecting())
            return false;
    }
    GiveUpConnection();
    return false;
}

int TPort::Open(int index)
{
    if (openState_ == index)
        return index;
    if (openState_ >= 0 || com_.IsOpen() || tcp_.IsOpen())
        Close();
    const int64_t t = Tick();
    // A connection under way is looked at at every call, however soon: a look starts no
    // attempt (the throttle spaces those), and a connection made is taken at once.
    if (tcp_.ConnectingFd() >= 0)
        return OpenTcp(index, t);
    if (openState_ == PortClosed && t - lastActivity_ >= ReopenBurstMs) {
        if (t - lastActivity_ < ReopenIntervalMs)
            return openState_;
        lastActivity_ = t;
    }
    // The stored record becomes the effective one; the line it names opens with it.
    SetSettings(stored_);
    if (LineModeTable[size_t(lineMode_)].line == TLineKind::Tcp)
        return OpenTcp(index, t);
    const int opened = Line().Open({serialPorts_->DevicePath(index), host_, socketPort_});
    if (opened != LineOpened) {
        openState_ = PortClosed;
        return opened;
    }
    openState_ = index;
    return index;
}

int TPort::OpenTcp(int index, int64_t t)
{
    // However often the callers come (a device's retries, a link's write at every visit of its
    // list), a peer that refused is not asked again before the back-off. An attempt under way is
    // always looked at: that starts none, and one that has failed is taken (its socket freed).
    if (tcp_.ConnectingFd() < 0 && !reconnect_.MayAttempt(t))
        return PortClosed;
    const uint64_t attempts = tcp_.Attempts();
    const int opened = tcp_.Open({{}, host_, socketPort_});
    if (tcp_.Attempts() != attempts)
        reconnect_.Started(t);
    if (opened == LineOpened) {
        reconnect_.Connected(PeerName());
        openState_ = index;
        return index;
    }
    if (tcp_.Failure() != 0)
        reconnect_.Failed(PeerName(), tcp_.FailureText());
    return PortClosed;
}

std::string TPort::PeerName() const { return ComPortName(ownIndex_) + " (" + host_ + ":" + std::to_string(socketPort_) + ")"; }

int TPort::Close()
{
    com_.Close();
    openState_ = PortClosed;
    ring_.Clear();
    transactionState_ = 0;
    lastActivity_ = NoActivity;
    quietUntil_ = NoQuietDeadline;
    tcp_.Close();
    // Closed on purpose or after a broken connection: the next Open connects at once.
    reconnect_.Rearm();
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
    com_.Configure(lineSettings_, LineModeTable[size_t(lineMode_)].write);
}

int TPort::Send(std::span<const uint8_t> bytes)
{
    if (openState_ < 0)
        return psNotOpen;
    quietUntil_ = NoQuietDeadline;
    // Whatever arrived before the request is no reply to it.
    ring_.Clear();
    const TLineWrite w = Line().Write(bytes);
    switch (w.fault) {
    case TLineFault::None: return w.written;
    case TLineFault::NotConnected: return -1;
    case TLineFault::Vanished:
        // The next call closes the handle and opens it again.
        openState_ = PortClosed;
        return 0;
    case TLineFault::Broken:
        reconnect_.Failed(PeerName(), "connection lost");
        Close();
        return psNotOpen;
    }
    return 0;
}

int TPort::Receive()
{
    const bool dropBlanks = Framing().dropsBlanks;
    TLine& line = Line();
    std::array<uint8_t, TReceiveRing::Size> chunk;
    int total = 0;
    for (;;) {
        const int n = line.Read(chunk);
        if (n <= 0) {
            if (total == 0)
                return n;
            break;
        }
        for (int i = 0; i < n; ++i)
            if (!(dropBlanks && chunk[size_t(i)] == ' '))
                ring_.Push(chunk[size_t(i)]);
        total += n;
        // A full chunk may have left more behind; the ring keeps the latest bytes.
        if (n < int(chunk.size()))
            break;
    }
    // So the ring can be read as text from its start.
    ring_.bytes[size_t(ring_.write)] = 0;
    return total;
}

int TPort::ReceiveLinkText()
{
    int total = 0;
    uint8_t chunk[4096];
    // One byte past the limit is enough to know the reply is too long.
    while (linkText_.size() <= LinkReplyLimit) {
        const int n = Line().Read(chunk);
        if (n <= 0)
            break;
        linkText_.append(reinterpret_cast<const char*>(chunk), size_t(n));
        total += n;
    }
    return total;
}

int TPort::BuildFrame(int address, TPortFrame& request)
{
    const TFramingRow& f = Framing();
    envelope_.address = uint16_t(address);
    encodedLength_ = f.encode ? int(f.encode(envelope_, request.RequestBytes(), encoded_)) : 0;
    request.start = request.cursor = TPortFrame::HeaderRoom;
    return encodedLength_;
}

int TPort::ParseReply(TPortFrame& reply)
{
    const TFramingRow& f = Framing();
    return f.parse ? f.parse(ring_, reply, envelope_) : -1;
}

int TPort::Pack(char letter, const void* value) { return PackValue(asyncRequest_, letter, value); }

int TPort::Unpack(char letter, void* result, int which, size_t size)
{
    return UnpackValue(which == 0 ? asyncReply_.frame : blockingReply_.frame, letter, result, size);
}

void TPort::CheckFloat(float* value) { kalvero::CheckFloat(value); }

void TPort::Pause(int ms)
{
    if (ms > 0)
        waiter_->Pause(ms);
}

void TPort::WaitInput(int ms) { waiter_->WaitInput(Line().Fd(), ms); }

} // namespace kalvero
