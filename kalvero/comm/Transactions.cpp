// Request/reply transactions of a port. Asynchronous calls never wait: they send (or, for a
// Modbus read, first wait for the line's quiet deadline) and return 25 at once, then take the
// reply (or the timeout) on a later call; blocking calls wait for it, pausing or waiting on the
// line between looks, never spinning.
#include <algorithm>
#include <cstring>

#include <QByteArray>

#include "kalvero/comm/CommLog.h"
#include "kalvero/comm/DeviceTrace.h"
#include "kalvero/comm/ModbusReply.h"
#include "kalvero/comm/PackUnpack.h"
#include "kalvero/comm/Port.h"
#include "kalvero/comm/TamsorbusFrame.h"

namespace kalvero {

namespace {

// Register numbers 30000..39999 name input registers (function 4) at register - 30000.
void MapRegister(int& reg, uint8_t& function)
{
    function = FnReadHolding;
    if (reg / 10000 == 3) {
        function = FnReadInput;
        reg %= 30000;
    }
}

bool IsBroadcast(int address) { return address == 0 || address == 247; }

// Lines of a LinkTCP text as the server splits them: CR, LF and CR LF end a line, and a break
// at the very end adds no empty line.
int LinkLines(std::string_view text)
{
    int lines = 0;
    for (size_t pos = 0; pos < text.size();) {
        ++lines;
        const size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
    }
    return lines;
}

// Whether the text can still become a reply that starts with the line "%1".
bool MayBeLinkReply(std::string_view text)
{
    const size_t end = text.find_first_of("\r\n");
    const std::string_view first = text.substr(0, end);
    return end == std::string_view::npos ? std::string_view("%1").starts_with(first) : first == "%1";
}

// The reply record expects an answer of this device, function and register.
void Expect(TPortFrame& rep, int address, uint8_t function, int reg)
{
    rep.expectedAddress = uint8_t(address);
    rep.expectedFunction = function;
    rep.expectedRegister = uint16_t(reg);
}

// A Modbus register read request and the reply it expects.
void PutRegisterRead(TPortFrame& req, TPortFrame& rep, int address, uint8_t function, int reg, int count)
{
    req.address = address;
    req.function = function;
    req.reg = reg;
    req.count = count;
    const uint8_t header[6] = {uint8_t(address), function, uint8_t(reg >> 8), uint8_t(reg),
                               uint8_t(count >> 8), uint8_t(count)};
    req.PutHeader(header);
    req.dataLength = 6;
    Expect(rep, address, function, reg);
    rep.expectedCount = uint16_t(count);
}

// A Tamsorbus request in front of `packed` bytes of packed data, and the reply it expects.
void PutTamsorbusRequest(TPortFrame& req, TPortFrame& rep, int address, uint8_t function, int reg, int packed)
{
    req.tamsorbusAddress = uint16_t(address);
    req.address = address;
    req.function = function;
    req.reg = reg;
    const uint8_t header[3] = {function, uint8_t(reg >> 8), uint8_t(reg)};
    req.PutHeader(header);
    req.dataLength = packed + 3;
    Expect(rep, address, function, reg);
}

} // namespace

int TPort::WaitReply(TPortFrame& reply)
{
    const int64_t t = Tick();
    if (reply.waitStart == WaitNotStarted)
        reply.waitStart = t;
    int result = -1;
    if (Receive() > 0) {
        lastActivity_ = t;
        // Bytes are arriving: the asynchronous wait now ends 0.2 x timeout after the last ones.
        asyncReply_.waitStart = t - int64_t(effectiveTimeout_) * 8 / 10;
        result = ParseReply(reply);
    }
    if (result > 0) {
        // Another device's reply is ignored and the wait goes on. A register reply of this
        // device whose size fits no register width (devices that keep 32 bits under one
        // register number answer four bytes a register, others two) cannot be unpacked: the
        // read fails at once rather than hold the line until the timeout; unless it has the
        // size of a read that timed out, when on a serial line it is that read's late answer.
        const bool registers = (result == FnReadHolding || result == FnReadInput) && result == reply.expectedFunction;
        const bool sizeFits = reply.byteCount == 2 * reply.expectedCount
                              || reply.byteCount == 4 * reply.expectedCount;
        if (uint8_t(reply.address) != reply.expectedAddress) {
            result = -1;
        } else if (registers && !sizeFits) {
            result = lateSizes_[reply.byteCount] ? -1 : psTimeout;
            if (result == psTimeout)
                ring_.Clear();
        } else if (registers) {
            lateSizes_.reset();
        }
    } else if (t - reply.waitStart > effectiveTimeout_) {
        if (reply.expectedFunction == FnReadHolding || reply.expectedFunction == FnReadInput)
            for (int width : {2, 4})
                if (width * reply.expectedCount < int(lateSizes_.size()))
                    lateSizes_.set(size_t(width * reply.expectedCount));
        result = psTimeout;
        ring_.Clear();
        if (t - lastActivity_ > SilentCloseMs) {
            lastActivity_ = t;
            Close();
        }
    }
    reply.lastResult = result;
    if (result == psTimeout)
        qCDebug(lcDevices, "port %d: timeout, or a reply not to this request", Index());
    else if (result != -1)
        qCDebug(lcDevices, "port %d: reply %d from address %d", Index(), result, int(uint8_t(reply.address)));
    return result;
}

int TPort::SendFrame(TPortFrame& request)
{
    BuildFrame(request);
    return Send(EncodedRequest());
}

int TPort::StartTransaction(TPortFrame& request, TPortFrame& reply)
{
    const int sent = SendFrame(request);
    if (sent < 0)
        return sent;
    transactionState_ = psPending;
    reply.waitStart = WaitNotStarted;
    qCDebug(lcDevices, "port %d: request to address %d, function %d, register %d, count %d: %s", Index(),
            int(request.address), int(request.function), int(request.reg), int(request.count),
            QByteArray(reinterpret_cast<const char*>(EncodedRequest().data()), qsizetype(EncodedRequest().size()))
                .toHex(' ')
                .constData());
    return sent;
}

int TPort::AwaitReply(TPortFrame& reply, int sliceMs)
{
    int result;
    do {
        WaitInput(sliceMs);
        result = WaitReply(reply);
    } while (result < 0);
    return result;
}

void TPort::EndTransaction(TPortFrame& reply)
{
    transactionState_ = 0;
    reply.address = 0;
}

int TPort::RegisterReadRefusal(int address)
{
    if (CallProtocol() == ppLinkTcp)
        return psNotFit;
    if (!EnsureOpen())
        return psNotOpen;
    if (address == 0 || protocol_ == ppTamsorbus)
        return psNotFit;
    return 0;
}

void TPort::FinishPending(int sliceMs)
{
    if (transactionState_ != psPending)
        return;
    while (WaitReply(asyncReply_) < 0)
        WaitInput(sliceMs);
    transactionState_ = 0;
}

// ---- Modbus ------------------------------------------------------------------------------

int TPort::ReadRegistersAsync(int address, int reg, int count)
{
    if (const int refusal = RegisterReadRefusal(address); refusal != 0)
        return refusal;
    uint8_t function;
    MapRegister(reg, function);
    TPortFrame& rep = asyncReply_;
    auto isThisRead = [&] {
        return rep.expectedAddress == uint8_t(address) && rep.expectedFunction == function
            && rep.expectedRegister == uint16_t(reg) && rep.expectedCount == uint16_t(count);
    };
    int result;
    if (transactionState_ == psPending) {
        result = WaitReply(rep);
        if (result <= 0)
            return psPending;
        transactionState_ = 0;
        // A register reply counts only for the very request of this call.
        if (result == FnReadHolding || result == FnReadInput)
            result = (result == function && rep.function == function && isThisRead()) ? psRegisters : psTimeout;
    } else if (rep.lastResult == function && rep.function == function && isThisRead()) {
        // A blocking call finished this very request and left its reply here.
        result = psRegisters;
    } else if (rep.lastResult > 0) {
        // A finished transaction that is not this read (a timeout, an exception, another
        // request): reported once, the request follows from the next call on.
        result = psTimeout;
    } else {
        // The line must be quiet for a while before a request (RS-485 converters turn
        // around). The polling thread must not sleep for it, since every port would wait for
        // every other: the first call sets the port's deadline and the call of a later step
        // sends once it has passed.
        const int64_t t = Tick();
        const int quietMs = env_.timing.asyncReadPauseMs;
        if (quietMs > 0 && quietUntil_ == NoQuietDeadline)
            quietUntil_ = t + quietMs;
        // Ports set to 2001 ms talk to devices that need 100 ms of silence before a request.
        if (effectiveTimeout_ == 2001 && t - lastActivity_ < 100)
            return psPending;
        if (quietMs > 0 && t < quietUntil_)
            return psPending;
        PutRegisterRead(asyncRequest_, rep, address, function, reg, count);
        const int sent = StartTransaction(asyncRequest_, rep);
        return sent < 0 ? sent : psPending;
    }
    rep.expectedAddress = 0;
    rep.lastResult = -1;
    return result;
}

int TPort::ReadRegisters(int address, int reg, int count)
{
    if (const int refusal = RegisterReadRefusal(address); refusal != 0)
        return refusal;
    FinishPending(env_.timing.finishPendingSliceMs);
    uint8_t function;
    MapRegister(reg, function);
    Pause(env_.timing.blockingPauseMs);
    TPortFrame& rep = blockingReply_;
    PutRegisterRead(blockingRequest_, rep, address, function, reg, count);
    if (const int sent = StartTransaction(blockingRequest_, rep); sent < 0)
        return sent;
    const int result = AwaitReply(rep, env_.timing.blockingReadSliceMs);
    // Unpack starts at the first register: after address, function and byte count.
    rep.cursor = TPortFrame::HeaderRoom + 3;
    EndTransaction(rep);
    return result == FnReadInput ? psRegisters : result;
}

int TPort::BlockingWrite(int address, int reg, int count, uint8_t function)
{
    TPortFrame& req = asyncRequest_;
    // Data packed for a write that cannot go out must not ride along with the next one.
    if (CallProtocol() == ppLinkTcp) {
        req.ResetRequest();
        return psNotFit;
    }
    if (!EnsureOpen()) {
        req.ResetRequest();
        return psNotOpen;
    }
    const int packed = req.PackedLength();
    if (packed == 0 || protocol_ == ppTamsorbus) {
        req.ResetRequest();
        return psNotFit;
    }
    FinishPending(env_.timing.finishPendingSliceMs);
    Pause(env_.timing.blockingPauseMs);
    req.address = address;
    req.function = function;
    req.reg = reg;
    req.count = count;
    if (function == FnWriteMultiple) {
        const uint8_t header[7] = {uint8_t(address), function, uint8_t(reg >> 8), uint8_t(reg),
                                   uint8_t(count >> 8), uint8_t(count), uint8_t(packed)};
        req.PutHeader(header);
        req.dataLength = packed + 7;
    } else {
        const uint8_t header[4] = {uint8_t(address), function, uint8_t(reg >> 8), uint8_t(reg)};
        req.PutHeader(header);
        req.dataLength = packed + 4;
    }
    TPortFrame& rep = blockingReply_;
    Expect(rep, address, function, reg);
    if (const int sent = StartTransaction(req, rep); sent < 0)
        return sent;
    int result;
    if (function == FnWriteMultiple && IsBroadcast(address))
        result = psWriteMultiple; // nobody answers a broadcast
    else
        result = AwaitReply(rep, env_.timing.replySliceMs);
    EndTransaction(rep);
    return result;
}

int TPort::WriteRegisters(int address, int reg, int count)
{
    return BlockingWrite(address, reg, count, FnWriteMultiple);
}

int TPort::WriteRegister(int address, int reg) { return BlockingWrite(address, reg, 0, FnWriteSingle); }

int TPort::ReportSlaveId(int address, int& value)
{
    if (CallProtocol() == ppLinkTcp)
        return psNotFit;
    if (!EnsureOpen() || protocol_ == ppTamsorbus)
        return psNotOpen;
    FinishPending(env_.timing.replySliceMs);
    Pause(env_.timing.blockingPauseMs);
    TPortFrame& req = asyncRequest_;
    req.address = address;
    req.function = FnReportSlaveId;
    const uint8_t header[2] = {uint8_t(address), FnReportSlaveId};
    req.PutHeader(header);
    req.dataLength = 2;
    TPortFrame& rep = blockingReply_;
    rep.expectedAddress = uint8_t(address);
    rep.expectedFunction = FnReportSlaveId;
    if (const int sent = StartTransaction(req, rep); sent < 0)
        return sent;
    const int result = AwaitReply(rep, env_.timing.replySliceMs);
    // The slave id is the first byte after the byte count.
    if (result == FnReportSlaveId && rep.dataLength >= 2)
        value = rep.Data()[3];
    EndTransaction(rep);
    return result;
}

// ---- Tamsorbus ---------------------------------------------------------------------------

int TPort::TamsorbusReadAsync(int address, int reg)
{
    if (CallProtocol() == ppLinkTcp)
        return psNotFit;
    if (!EnsureOpen() || protocol_ != ppTamsorbus)
        return psNotOpen;
    TPortFrame& req = asyncRequest_;
    TPortFrame& rep = asyncReply_;
    if (transactionState_ == psPending) {
        int result = WaitReply(rep);
        if (result <= 0)
            return psPending;
        transactionState_ = 0;
        if (req.function == TamsorbusFnRead && req.reg == reg) {
            rep.lastResult = -1;
            return result;
        }
        // The reply of another register's read: this register's request goes out now.
    }
    // A reply that a blocking call collected is never taken over: the request always goes out.
    rep.lastResult = -1;
    PutTamsorbusRequest(req, rep, address, TamsorbusFnRead, reg, 0);
    const int sent = StartTransaction(req, rep);
    return sent < 0 ? sent : psPending;
}

int TPort::TamsorbusBlocking(int address, int reg, uint8_t function)
{
    const bool write = function == TamsorbusFnWrite;
    // A read is built in the blocking request record, so values packed for a write survive it.
    TPortFrame& req = write ? asyncRequest_ : blockingRequest_;
    auto refuse = [&](int status) {
        if (write)
            req.ResetRequest();
        return status;
    };
    if (CallProtocol() == ppLinkTcp)
        return refuse(psNotFit);
    if (!EnsureOpen() || protocol_ != ppTamsorbus)
        return refuse(psNotOpen);
    const int packed = write ? req.PackedLength() : 0;
    if (write && packed == 0)
        return refuse(psNotFit);
    FinishPending(env_.timing.replySliceMs);
    transactionState_ = 0;
    TPortFrame& rep = blockingReply_;
    PutTamsorbusRequest(req, rep, address, function, reg, packed);
    int sent = StartTransaction(req, rep);
    if (sent < 0)
        return sent;
    // Kept for the repeats a busy device asks for (Send does not touch the encoded buffer).
    const std::span<const uint8_t> frame = EncodedRequest();
    int busy = 0;
    int result;
    for (;;) {
        WaitInput(env_.timing.replySliceMs);
        result = WaitReply(rep);
        if (result == TamsorbusBusy) {
            if (++busy > env_.timing.tamsorbusBusyRetries) {
                result = psTimeout; // a device that stays busy is as good as silent
                break;
            }
            sent = Send(frame);
            if (sent < 0) {
                result = sent;
                break;
            }
            rep.waitStart = WaitNotStarted;
            continue;
        }
        if (result >= 0)
            break;
    }
    EndTransaction(rep);
    rep.tamsorbusAddress = 0;
    return result;
}

int TPort::TamsorbusRead(int address, int reg) { return TamsorbusBlocking(address, reg, TamsorbusFnRead); }

int TPort::TamsorbusWrite(int address, int reg) { return TamsorbusBlocking(address, reg, TamsorbusFnWrite); }

// ---- LinkTCP -----------------------------------------------------------------------------

int TPort::LinkQuery(std::string_view request, char* reply, int size)
{
    const int status = LinkQuery(request, linkText_);
    if (status == psOk && size > 0) {
        const size_t copy = std::min(linkText_.size(), size_t(size - 1));
        std::memcpy(reply, linkText_.data(), copy);
        reply[copy] = 0;
    }
    return status;
}

int TPort::LinkQuery(std::string_view request, std::string& reply)
{
    if (CallLineMode() != lmSocket || CallProtocol() != ppLinkTcp)
        return psNotFit;
    if (!EnsureOpen())
        return psNotOpen;
    const int64_t t = Tick();
    if (transactionState_ == psPending) {
        // The reply is gathered apart from the receive ring, so a dictionary of any size fits.
        const int n = ReceiveLinkText();
        if (n > 0)
            linkLastBytes_ = t;
        if (linkText_.size() > LinkReplyLimit) {
            CommWarning("LinkTCP reply from " + host_ + ":" + std::to_string(socketPort_) + " exceeds "
                       + std::to_string(LinkReplyLimit) + " bytes; the exchange failed");
            // The rest of the reply would be taken for the next one: the connection goes.
            Close();
            return psTimeout;
        }
        const std::string_view text(linkText_);
        // A reply has no terminator and may come in pieces: it is whole when it has a line for
        // every request line (or cannot be a value reply at all) and no more bytes came for a
        // fifth of the timeout (as WaitReply lets a reply end), so that its last line is not
        // cut.
        const int64_t quiet = std::max<int64_t>(LinkQuietMinMs, effectiveTimeout_ / 5);
        const bool whole = !text.empty() && t - linkLastBytes_ >= quiet
                           && (LinkLines(text) >= linkLines_ || !MayBeLinkReply(text));
        if (whole)
            return TakeLinkReply(text.size(), reply);
        if (t - asyncReply_.waitStart > effectiveTimeout_) {
            // Out of time: the lines that came whole are the reply (the missing ones give no
            // value); a line still open may be cut and is dropped.
            const size_t lastBreak = text.find_last_of("\r\n");
            if (lastBreak == std::string_view::npos) {
                transactionState_ = 0;
                return psTimeout;
            }
            return TakeLinkReply(lastBreak, reply);
        }
        return psPending;
    }
    linkRequest_.assign(request.begin(), request.end());
    linkRequest_.push_back(0);
    if (Send(linkRequest_) < 0)
        return psLinkSendFailed;
    transactionState_ = psPending;
    ring_.Clear();
    linkText_.clear();
    linkLines_ = LinkLines(request);
    asyncReply_.waitStart = t;
    return psPending;
}

int TPort::TakeLinkReply(size_t length, std::string& reply)
{
    linkText_.resize(length);
    if (&reply != &linkText_)
        reply.assign(linkText_);
    transactionState_ = 0;
    return psOk;
}

} // namespace kalvero
