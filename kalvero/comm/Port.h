#pragma once
// One communication port: a serial line or a TCP client, with its settings, its receive ring,
// four request/reply records and its own re-entrant lock. The caller holds the lock for every
// call; nothing here locks by itself.
#include <bitset>
#include <cstdint>
#include <limits>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "kalvero/comm/PortEnvironment.h"
#include "kalvero/comm/PortFrame.h"
#include "kalvero/comm/PortSettings.h"
#include "platform/serial/SerialLine.h"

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
// Nothing received for this long when a wait times out closes the port (it reopens on the next
// call).
inline constexpr int64_t SilentCloseMs = 120000;
// Reopen throttle: after an attempt, further attempts within 50 ms are made, then none until a
// second has passed.
inline constexpr int64_t ReopenBurstMs = 50;
inline constexpr int64_t ReopenIntervalMs = 1000;
// Largest LinkTCP reply taken: far above a dictionary of the thousand paths a server answers.
inline constexpr size_t LinkReplyLimit = size_t{1} << 20;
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
    // 0 here: the serial side has no RTS toggle mode, WriteWithRts drives RTS itself.
    int DetectPlatform();

    // Opens the COM port `index` (0 = COM1) or, when the stored line mode is 2, connects the
    // socket. Returns the open state (the index), -1 when the serial device cannot be opened,
    // -100 when no attempt was made (throttle) or the connection is not (yet) established.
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
    // port is not open (or a socket error closed it); -1 in line mode 2 without a connected
    // socket; 0 when the serial device reported an error or the line mode sends nothing.
    int Send(std::span<const uint8_t> bytes);
    // Moves arrived bytes into the ring: their count, 0 when none (serial), -1 on error or, on
    // a socket, when nothing is pending.
    int Receive();
    int ConnectSocket(const std::string& host, int port);
    int SocketSend(std::span<const uint8_t> bytes);
    int SocketReceive(std::span<uint8_t> into);

    // Framing by protocol (ASCII for every index that is not RTU, Tamsorbus or TCP). BuildFrame
    // encodes a request into the encoded buffer and returns its length, then makes the record
    // ready for the next Pack. ParseReply returns the function or reply code, or -1.
    int BuildFrame(TPortFrame& request);
    int ParseReply(TPortFrame& reply);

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

    // One look for the reply of a record: receive, parse, check the address, time out.
    int WaitReply(TPortFrame& reply);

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
    int OpenState() const { return openState_; }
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
    uint16_t SentTransactionId() const { return transactionId_; }
    bool SerialOpen() const { return serial_.isOpen(); }
    int SocketHandle() const { return socket_; }
    // The descriptor replies arrive on (the socket or the serial line), -1 when closed; a
    // scheduler may poll it instead of stepping blindly.
    int LineHandle() const { return InputFd(); }
    TReceiveRing& Ring() { return ring_; }
    std::span<const uint8_t> EncodedRequest() const { return {encoded_.data(), size_t(encodedLength_)}; }
    TPortFrame& AsyncRequest() { return asyncRequest_; }
    TPortFrame& AsyncReply() { return asyncReply_; }
    TPortFrame& BlockingRequest() { return blockingRequest_; }
    TPortFrame& BlockingReply() { return blockingReply_; }
    const TPortTiming& Timing() const { return env_.timing; }
    void SetTiming(const TPortTiming& t) { env_.timing = t; }

private:
    int64_t Tick() const { return clock_->monotonicMs(); }
    int InputFd() const { return lineMode_ == lmSocket ? socket_ : serial_.fd(); }
    void Pause(int ms);
    void WaitInput(int ms);
    int WritePlain(std::span<const uint8_t> bytes);
    int WriteWithRts(std::span<const uint8_t> bytes);

    // What the checks of a call see: the stored record while the port is closed (it is applied
    // when the call opens the port), the effective values while it is open.
    int CallProtocol() const;
    int CallLineMode() const;
    // Opens a closed port. True when it is open.
    bool EnsureOpen();
    // Why a Modbus register read of that device cannot be made now; 0 when it can.
    int RegisterReadRefusal(int address);
    // Collects the reply of a pending asynchronous request into the asynchronous reply record.
    void FinishPending(int sliceMs);
    int SendFrame(TPortFrame& request);
    // Sends the request; once sent, the transaction is pending and the reply's wait begins.
    // Returns what the send returned.
    int StartTransaction(TPortFrame& request, TPortFrame& reply);
    // Waits on the line in slices of sliceMs until the reply (or its timeout) is taken.
    int AwaitReply(TPortFrame& reply, int sliceMs);
    // Ends a blocking transaction.
    void EndTransaction(TPortFrame& reply);
    int BlockingWrite(int address, int reg, int count, uint8_t function);
    int TamsorbusBlocking(int address, int reg, uint8_t function);
    // Appends the bytes the socket holds to the LinkTCP reply, up to one byte past its limit.
    // Their count.
    int ReceiveLinkText();
    // Keeps the first `length` bytes of the LinkTCP reply, gives them out and ends the exchange.
    int TakeLinkReply(size_t length, std::string& reply);

    std::recursive_mutex lock_;
    TPortEnvironment env_;
    const platform::Clock* clock_;
    TPortWaiter* waiter_;
    const SerialPortMap* serialPorts_;
    platform::SerialLine serial_;

    int ownIndex_;
    int socket_ = -1;
    int connecting_ = -1;
    int portIndex_;
    int transactionState_ = 0;
    int openState_ = PortClosed;
    int lineMode_ = lmAutoRs485;
    int protocol_ = ppAsciiN81;
    int platform_ = 0;
    int effectiveTimeout_ = 800; // until settings are first applied
    int64_t lastActivity_;
    // Set by the first asynchronous read that finds the line free; cleared by every frame sent,
    // so traffic of a blocking call in between starts the quiet period again.
    int64_t quietUntil_ = NoQuietDeadline;
    int baudIndex_ = DefaultBaudIndex;
    std::string lineSettings_;
    TReceiveRing ring_;
    TPortFrame asyncRequest_, asyncReply_, blockingRequest_, blockingReply_;
    std::array<uint8_t, EncodedSize> encoded_{};
    int encodedLength_ = 0;
    std::vector<uint8_t> linkRequest_; // request text and its zero, reused
    int linkLines_ = 0;    // lines of the pending LinkTCP request: a whole reply has as many
    std::string linkText_; // the LinkTCP reply received so far
    // Byte counts of register reads that timed out since the last register reply: a reply of
    // such a size is a late answer, not a wrong one.
    std::bitset<256> lateSizes_;
    int64_t linkLastBytes_ = 0; // tick of the last reply bytes
    std::string host_;
    int socketPort_ = 0;
    uint16_t transactionId_ = 0;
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
