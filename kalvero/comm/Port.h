#pragma once
// One communication port: its settings, its line (a COM device or a TCP connection, Line.h),
// the framing of its protocol (Framing.h), its receive ring, its request and reply frames and
// its own re-entrant lock. The transactions (Transactions.cpp) are written once above line and
// framing. The caller holds the lock for every call; nothing here locks by itself.
#include <bitset>
#include <cstdint>
#include <limits>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "kalvero/comm/ComLine.h"
#include "kalvero/comm/Exchange.h"
#include "kalvero/comm/Framing.h"
#include "kalvero/comm/LinkText.h"
#include "kalvero/comm/PortEnvironment.h"
#include "kalvero/comm/PortFrame.h"
#include "kalvero/comm/PortSettings.h"
#include "kalvero/comm/Reconnect.h"
#include "kalvero/comm/TcpLine.h"

namespace kalvero {

// Results of the transaction calls.
enum TPollStatus : int {
    psPending = 25,      // request sent, call again
    psRegisters = 3,     // function 3 or 4 reply to exactly this read
    psOk = 1,            // Tamsorbus success; LinkTCP reply received
    psTimeout = 2,       // timeout, or a reply / hand-over that does not belong to this read
    psWriteSingle = 6,
    psWriteMultiple = 16,
    psSlaveId = 17,
    psNotFit = -1,       // the call does not fit the port (or nothing packed)
    psNotOpen = -2,      // the port cannot be opened; send error on the socket
    psLinkSendFailed = -4,
};
// A Modbus exception reply comes back as its function code with bit 7 set (131 for 3).
inline constexpr int ModbusExceptionBit = 0x80;

inline constexpr int PortClosed = -100;
static_assert(LineNotYet == PortClosed && LineNoDevice == -1, "a line's failure is what Open reports");
// Nothing received for this long when a wait times out closes the port (it reopens on the next
// call).
inline constexpr int64_t SilentCloseMs = 120000;
// Reopen throttle: after an attempt, further attempts within 50 ms are made, then none until a
// second has passed.
inline constexpr int64_t ReopenBurstMs = 50;
inline constexpr int64_t ReopenIntervalMs = 1000;
// Shortest pause after the last bytes of a LinkTCP reply before it is taken as whole.
inline constexpr int64_t LinkQuietMinMs = 20;
// No quiet deadline is running: the next asynchronous Modbus read sets one.
inline constexpr int64_t NoQuietDeadline = std::numeric_limits<int64_t>::min();

class TPort {
public:
    // Encoded request buffer: holds the longest frame of any framing (a full data area behind
    // the longest header, in Modbus ASCII).
    static constexpr int EncodedSize = 528;

    explicit TPort(int index, const TPortEnvironment& env = TPortEnvironment());
    ~TPort();
    TPort(const TPort&) = delete;
    TPort& operator=(const TPort&) = delete;

    void Lock() { lock_.lock(); }
    void Unlock() { lock_.unlock(); }
    std::recursive_mutex& Mutex() { return lock_; }

    int Index() const { return ownIndex_; }
    // Effective protocol (TPortProtocol) and line mode (TLineMode).
    int Protocol() const { return protocol_; }
    int LineMode() const { return lineMode_; }
    // 0 here: the serial side has no RTS toggle mode, an RTS write drives RTS itself.
    int DetectPlatform() { return 0; }

    // Opens the COM port `index` (0 = COM1) or, when the stored line mode is 2, connects the
    // socket. Returns the open state (the index), -1 when the serial device cannot be opened,
    // -100 when no attempt was made (throttle) or the connection is not (yet) established.
    // A connection attempt that failed is followed by a new one only after the back-off of
    // Reconnect.h; the log tells the failure once, and the connection when it comes back.
    // Open never waits for a connection; the blocking transactions do (see Transactions.cpp).
    // The throttle spaces attempts only: a connection under way is looked at at every call.
    int Open(int index);
    int Close();

    // Stores a record and applies it: effective values, timeout, line settings, and on an open
    // serial line its format at once. Fields outside their tables take their defaults.
    void SetSettings(const TPortSettings& s);
    void GetSettings(TPortSettings& out) const { out = stored_; }
    // Stores a record without applying it (configuration loading): it takes effect at the
    // next Open.
    void StoreSettings(const TPortSettings& s) { stored_ = s; }
    const TPortSettings& StoredSettings() const { return stored_; }

    // Puts an encoded frame on the line (the ring is emptied first). Bytes written; -2 when the
    // port is not open (or a broken connection closed it); -1 on a TCP line without a
    // connection; 0 when the serial device reported an error or the line mode sends nothing.
    int Send(std::span<const uint8_t> bytes);
    // Moves arrived bytes into the ring, through the framing's blank rule: their count, 0 when
    // none (serial), -1 on error or, on a TCP line, when nothing is pending.
    int Receive();

    // Values into the asynchronous request's data (which all writes send) and out of a reply:
    // `which` 0 the asynchronous reply, 1 the blocking one. See PackUnpack.h.
    int Pack(char letter, const void* value);
    int Unpack(char letter, void* result, int which, size_t size);
    template <class T> int Unpack(char letter, T& result, int which)
    {
        static_assert(!std::is_pointer_v<T>, "pass the destination itself, not a pointer");
        return Unpack(letter, static_cast<void*>(&result), which, sizeof(T));
    }
    static void CheckFloat(float* value);

    // Modbus. A register from 30000 to 39999 is read with function 4 at register - 30000.
    // The asynchronous read sends only when the line has been left quiet for
    // Timing().asyncReadPauseMs (default 10 ms) since the first call that found it free: that
    // call and those before the deadline return 25 without sending.
    int ReadRegistersAsync(int address, int reg, int count);
    int ReadRegisters(int address, int reg, int count);
    // Addresses 0 and 247 are broadcasts: 16 as soon as the request is out.
    int WriteRegisters(int address, int reg, int count);
    int WriteRegister(int address, int reg);
    int ReportSlaveId(int address, int& value);

    // Tamsorbus (protocol 6).
    int TamsorbusReadAsync(int address, int reg);
    int TamsorbusRead(int address, int reg);
    int TamsorbusWrite(int address, int reg);

    // LinkTCP text exchange (protocol 9 in line mode 2): 25 until the whole reply is in `reply`
    // with 1. A reply counts as whole when it holds a line per request line and no more bytes
    // came for a fifth of the timeout (at least LinkQuietMinMs). At the timeout the lines that
    // arrived whole are returned with 1 (a cut last line dropped), or 2 when none did. A reply
    // that grows past LinkReplyLimit bytes fails with 2, a warning in the log and the
    // connection closed (its rest would be taken for the next reply).
    int LinkQuery(std::string_view request, std::string& reply);
    // The same into a buffer: the reply cut to size - 1 bytes, always zero-terminated when
    // size > 0.
    int LinkQuery(std::string_view request, char* reply, int size);

    // State, for the port dialog, diagnostics and tests.
    // The reply of the last request came from its device but could not be taken: a register
    // reply of a size no register width gives (the read failed with 2 at once, no timeout).
    bool ReplyUnfit() const { return replyUnfit_; }
    int OpenState() const { return openState_; }
    // The port is closed while its TCP connection is being made: an asynchronous call refused
    // with -2 just now may go through at one of the next turns, so it is no failed request. An
    // asynchronous call gives up an attempt under way for the port's timeout (after that call,
    // no connection is under way), and a blocking call has waited for the connection already.
    bool Connecting() const { return openState_ == PortClosed && tcp_.Connecting(); }
    // Connection attempts of the TCP line since construction.
    uint64_t ConnectAttempts() const { return tcp_.Attempts(); }
    int TransactionState() const { return transactionState_; }
    int EffectiveTimeout() const { return effectiveTimeout_; }
    int BaudIndex() const { return baudIndex_; }
    int PortIndex() const { return portIndex_; }
    const std::string& LineSettings() const { return lineSettings_; }
    const std::string& Host() const { return host_; }
    int SocketPort() const { return socketPort_; }
    int64_t LastActivity() const { return lastActivity_; }
    // Tick from which an asynchronous read may send, NoQuietDeadline when none is running.
    int64_t QuietUntil() const { return quietUntil_; }
    uint16_t SentTransactionId() const { return envelope_.transactionId; }
    bool SerialOpen() const { return com_.IsOpen(); }
    int SocketHandle() const { return tcp_.Fd(); }
    // The descriptor replies arrive on, -1 when closed; a scheduler may poll it instead of
    // stepping blindly.
    int LineHandle() const { return Line().Fd(); }
    TReceiveRing& Ring() { return ring_; }
    std::span<const uint8_t> EncodedRequest() const { return {encoded_.data(), size_t(encodedLength_)}; }
    TPortFrame& AsyncRequest() { return asyncRequest_; }
    TPortFrame& AsyncReply() { return asyncReply_.frame; }
    TPortFrame& BlockingRequest() { return blockingRequest_; }
    TPortFrame& BlockingReply() { return blockingReply_.frame; }
    const TPortTiming& Timing() const { return env_.timing; }
    void SetTiming(const TPortTiming& t) { env_.timing = t; }

private:
    int64_t Tick() const { return clock_->monotonicMs(); }
    // The line of the effective line mode, and the framing of the effective protocol.
    TLine& Line() { return LineOf(LineModeTable[size_t(lineMode_)].line); }
    const TLine& Line() const { return LineOf(LineModeTable[size_t(lineMode_)].line); }
    TLine& LineOf(TLineKind kind) { return kind == TLineKind::Tcp ? static_cast<TLine&>(tcp_) : com_; }
    const TLine& LineOf(TLineKind kind) const { return kind == TLineKind::Tcp ? static_cast<const TLine&>(tcp_) : com_; }
    const TFramingRow& Framing() const { return FramingOf(protocol_); }
    void Pause(int ms);
    void WaitInput(int ms);

    // Encodes a request to `address` into the encoded buffer and returns its length, then
    // makes the frame ready for the next Pack.
    int BuildFrame(int address, TPortFrame& request);
    // The reply's function or reply code, or -1.
    int ParseReply(TPortFrame& reply);
    // One look for an awaited reply: receive, parse, check the address, time out.
    int WaitReply(TAwaitedReply& reply);

    // What the checks of a call see: the framing and line of the stored record while the port
    // is closed (it is applied when the call opens the port), the effective ones while it is open.
    const TFramingRow& CallFraming() const;
    TLineKind CallLine() const;
    // Whether a call may wait for the line: the blocking transactions wait for a connection
    // under way as they wait for their reply, the asynchronous ones never wait.
    enum class TCall { Async, Blocking };
    // Opens a closed port; a blocking call then waits for its connection (AwaitConnection), an
    // asynchronous one gives up a connection under way since the port's timeout ago. True when
    // it is open.
    bool EnsureOpen(TCall call);
    // Waits for the TCP connection under way, at most the effective timeout from now: true once
    // it is made. A refusal ends the wait at once; a connection not made in time is given up
    // as failed (told once, tried again after the back-off), so a peer that never answers
    // costs each blocking call its timeout and no more. False at once when none is under way.
    bool AwaitConnection();
    // Ends the attempt under way as not made in time: told once, the next one after the back-off.
    void GiveUpConnection();
    // Open's TCP side, from step 5 on: continues the attempt under way, or starts one when the
    // back-off allows.
    int OpenTcp(int index, int64_t t);
    // "COM3 (host:port)": the port and its peer, as the log names them.
    std::string PeerName() const;
    // Whether a call that needs `service` can be made now, opening the port if need be: 0, or
    // the status the call returns (`otherFraming` when the port's framing carries another
    // service).
    int Admit(TService service, int otherFraming, TCall call);
    // Why a Modbus register read of that device cannot be made now; 0 when it can.
    int RegisterReadRefusal(int address, TCall call);
    // Collects the reply of a pending asynchronous request into the asynchronous reply.
    void FinishPending(int sliceMs);
    int SendFrame(int address, TPortFrame& request);
    // Sends the request; once sent, the transaction is pending and the reply's wait begins.
    // Returns what the send returned.
    int StartTransaction(const TRequestHead& head, TPortFrame& request, TAwaitedReply& reply);
    // Waits on the line in slices of sliceMs until the reply (or its timeout) is taken.
    int AwaitReply(TAwaitedReply& reply, int sliceMs);
    // Ends a blocking transaction.
    void EndTransaction(TAwaitedReply& reply);
    int BlockingWrite(int address, int reg, int count, uint8_t function);
    int TamsorbusBlocking(int address, int reg, uint8_t function);
    // Appends the bytes the line holds to the LinkTCP reply, up to one byte past its limit.
    // Their count.
    int ReceiveLinkText();
    // Keeps the first `length` bytes of the LinkTCP reply, gives them out and ends the exchange.
    int TakeLinkReply(size_t length, std::string& reply);

    std::recursive_mutex lock_;
    TPortEnvironment env_;
    const platform::Clock* clock_;
    TPortWaiter* waiter_;
    const SerialPortMap* serialPorts_;
    TComLine com_;
    TTcpLine tcp_;
    TReconnectGate reconnect_;

    int ownIndex_;
    int portIndex_;
    int transactionState_ = 0;
    int openState_ = PortClosed;
    int lineMode_ = lmAutoRs485;
    int protocol_ = ppAsciiN81;
    int effectiveTimeout_ = 800; // until settings are first applied
    int64_t lastActivity_;
    // Set by the first asynchronous read that finds the line free; cleared by every frame sent,
    // so traffic of a blocking call in between starts the quiet period again.
    int64_t quietUntil_ = NoQuietDeadline;
    int baudIndex_ = DefaultBaudIndex;
    std::string lineSettings_;
    TReceiveRing ring_;
    // Values are packed into the asynchronous request, which every write sends; a blocking read
    // is built in the blocking request, so values packed for a write survive it.
    TPortFrame asyncRequest_, blockingRequest_;
    TAwaitedReply asyncReply_, blockingReply_;
    TEnvelope envelope_; // of the request last encoded
    std::array<uint8_t, EncodedSize> encoded_{};
    int encodedLength_ = 0;
    std::vector<uint8_t> linkRequest_; // request text and its zero, reused
    int linkLines_ = 0;    // lines of the pending LinkTCP request: a whole reply has as many
    std::string linkText_; // the LinkTCP reply received so far
    // Byte counts of register reads that timed out since the last register reply: a reply of
    // such a size is a late answer, not a wrong one.
    std::bitset<256> lateSizes_;
    bool replyUnfit_ = false;
    int64_t linkLastBytes_ = 0; // tick of the last reply bytes
    std::string host_;
    int socketPort_ = 0;
    TPortSettings stored_;
};

// Holds a port's lock for a scope.
class TPortLock {
public:
    explicit TPortLock(TPort& p) : port_(p) { port_.Lock(); }
    ~TPortLock() { port_.Unlock(); }
    TPortLock(const TPortLock&) = delete;
    TPortLock& operator=(const TPortLock&) = delete;

private:
    TPort& port_;
};

} // namespace kalvero
