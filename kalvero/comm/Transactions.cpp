// Request/reply transactions of a port, written once above its line and its framing: a call
// names the service it needs, and the port's framing row says whether it carries it.
// Asynchronous calls never wait: they send (or, for a Modbus read, first wait for the line's
// quiet deadline) and return 25 at once, then take the reply (or the timeout) on a later call;
// blocking calls wait for it, pausing or waiting on the line between looks, never spinning. On a
// TCP port whose connection is still being made (the first call after the port was closed opens
// it, and a connection is never made within that call) a blocking call first waits for the
// connection, within the port's timeout, as on a port that is open; only a refusal or a
// connection not made in time fails it. An asynchronous call is refused with -2 while the
// connection is being made (Connecting() tells the devices that it is no failure), and fails
// for good when the timeout has passed since the attempt began.
#include <algorithm>
#include <cstring>

#include <QByteArray>

#include "kalvero/comm/CommLog.h"
#include "kalvero/comm/DeviceTrace.h"
#include "kalvero/comm/LinkText.h"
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

// The reply expects an answer of the request's device, function and register.
void Expect(TAwaitedReply& rep, const TRequestHead& head)
{
    rep.expect.address = uint8_t(head.address);
    rep.expect.function = head.function;
    rep.expect.reg = uint16_t(head.reg);
}

// A Modbus register read request and the reply it expects.
void PutRegisterRead(TPortFrame& req, TAwaitedReply& rep, const TRequestHead& head)
{
    const uint8_t header[6] = {uint8_t(head.address), head.function, uint8_t(head.reg >> 8), uint8_t(head.reg),
                               uint8_t(head.count >> 8), uint8_t(head.count)};
    req.PutHeader(header);
    req.dataLength = 6;
    Expect(rep, head);
    rep.expect.count = uint16_t(head.count);
}

// A Tamsorbus request (its address goes around it, in the framing) in front of `packed` bytes
// of packed data, and the reply it expects.
void PutTamsorbusRequest(TPortFrame& req, TAwaitedReply& rep, const TRequestHead& head, int packed)
{
    const uint8_t header[3] = {head.function, uint8_t(head.reg >> 8), uint8_t(head.reg)};
    req.PutHeader(header);
    req.dataLength = packed + 3;
    Expect(rep, head);
}

} // namespace

int TPort::Admit(TService service, int otherFraming, TCall call)
{
    const TFramingRow& framing = CallFraming();
    // The text exchange and the binary framings never meet: such a call does not even open the
    // port.
    if ((framing.service == TService::LinkText) != (service == TService::LinkText))
        return psNotFit;
    if (framing.tcpOnly && CallLine() != TLineKind::Tcp)
        return psNotFit;
    if (!EnsureOpen(call))
        return psNotOpen;
    return Framing().service == service ? 0 : otherFraming;
}

int TPort::WaitReply(TAwaitedReply& awaited)
{
    TPortFrame& reply = awaited.frame;
    const TExpectation& expect = awaited.expect;
    const int64_t t = Tick();
    if (awaited.waitStart == WaitNotStarted)
        awaited.waitStart = t;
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
        const bool registers = (result == FnReadHolding || result == FnReadInput) && result == expect.function;
        const bool sizeFits = reply.byteCount == 2 * expect.count || reply.byteCount == 4 * expect.count;
        if (uint8_t(reply.address) != expect.address) {
            result = -1;
        } else if (registers && !sizeFits) {
            result = lateSizes_[reply.byteCount] ? -1 : psTimeout;
            if (result == psTimeout) {
                ring_.Clear();
                replyUnfit_ = true;
            }
        } else if (registers) {
            lateSizes_.reset();
        }
    } else if (t - awaited.waitStart > effectiveTimeout_) {
        if (expect.function == FnReadHolding || expect.function == FnReadInput)
            for (int width : {2, 4})
                if (width * expect.count < int(lateSizes_.size()))
                    lateSizes_.set(size_t(width * expect.count));
        result = psTimeout;
        ring_.Clear();
        if (t - lastActivity_ > SilentCloseMs) {
            lastActivity_ = t;
            Close();
        }
    }
    awaited.lastResult = result;
    if (result == psTimeout)
        qCDebug(lcDevices, "port %d: timeout, or a reply not to this request", Index());
    else if (result != -1)
        qCDebug(lcDevices, "port %d: reply %d from address %d", Index(), result, int(uint8_t(reply.address)));
    return result;
}

int TPort::SendFrame(int address, TPortFrame& request)
{
    BuildFrame(address, request);
    return Send(EncodedRequest());
}

int TPort::StartTransaction(const TRequestHead& head, TPortFrame& request, TAwaitedReply& reply)
{
    replyUnfit_ = false;
    const int sent = SendFrame(head.address, request);
    if (sent < 0)
        return sent;
    transactionState_ = psPending;
    reply.waitStart = WaitNotStarted;
    qCDebug(lcDevices, "port %d: request to address %d, function %d, register %d, count %d: %s", Index(),
            head.address, int(head.function), head.reg, head.count,
            QByteArray(reinterpret_cast<const char*>(EncodedRequest().data()), qsizetype(EncodedRequest().size()))
                .toHex(' ')
                .constData());
    return sent;
}

int TPort::AwaitReply(TAwaitedReply& reply, int sliceMs)
{
    int result;
    do {
        WaitInput(sliceMs);
        result = WaitReply(reply);
    } while (result < 0);
    return result;
}

void TPort::EndTransaction(TAwaitedReply& reply)
{
    transactionState_ = 0;
    reply.frame.address = 0;
}

int TPort::RegisterReadRefusal(int address, TCall call)
{
    if (const int refusal = Admit(TService::Modbus, psNotFit, call); refusal != 0)
        return refusal;
    // Nobody answers a read sent to every device.
    return address == 0 ? psNotFit : 0;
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
    if (const int refusal = RegisterReadRefusal(address, TCall::Async); refusal != 0)
        return refusal;
    uint8_t function;
    MapRegister(reg, function);
    TAwaitedReply& rep = asyncReply_;
    auto isThisRead = [&] {
        return rep.expect.address == uint8_t(address) && rep.expect.function == function
            && rep.expect.reg == uint16_t(reg) && rep.expect.count == uint16_t(count);
    };
    int result;
    if (transactionState_ == psPending) {
        result = WaitReply(rep);
        if (result <= 0)
            return psPending;
        transactionState_ = 0;
        // A register reply counts only for the very request of this call.
        if (result == FnReadHolding || result == FnReadInput)
            result = (result == function && rep.frame.function == function && isThisRead()) ? psRegisters : psTimeout;
    } else if (rep.lastResult == function && rep.frame.function == function && isThisRead()) {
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
        const TRequestHead head{address, function, reg, count};
        PutRegisterRead(asyncRequest_, rep, head);
        const int sent = StartTransaction(head, asyncRequest_, rep);
        return sent < 0 ? sent : psPending;
    }
    rep.expect.address = 0;
    rep.lastResult = -1;
    return result;
}

int TPort::ReadRegisters(int address, int reg, int count)
{
    if (const int refusal = RegisterReadRefusal(address, TCall::Blocking); refusal != 0)
        return refusal;
    FinishPending(env_.timing.finishPendingSliceMs);
    uint8_t function;
    MapRegister(reg, function);
    Pause(env_.timing.blockingPauseMs);
    TAwaitedReply& rep = blockingReply_;
    const TRequestHead head{address, function, reg, count};
    PutRegisterRead(blockingRequest_, rep, head);
    if (const int sent = StartTransaction(head, blockingRequest_, rep); sent < 0)
        return sent;
    const int result = AwaitReply(rep, env_.timing.blockingReadSliceMs);
    // Unpack starts at the first register: after address, function and byte count.
    rep.frame.cursor = TPortFrame::HeaderRoom + 3;
    EndTransaction(rep);
    return result == FnReadInput ? psRegisters : result;
}

int TPort::BlockingWrite(int address, int reg, int count, uint8_t function)
{
    TPortFrame& req = asyncRequest_;
    // Data packed for a write that cannot go out must not ride along with the next one.
    int refusal = Admit(TService::Modbus, psNotFit, TCall::Blocking);
    const int packed = req.PackedLength();
    if (refusal == 0 && packed == 0)
        refusal = psNotFit;
    if (refusal != 0) {
        req.ResetRequest();
        return refusal;
    }
    FinishPending(env_.timing.finishPendingSliceMs);
    Pause(env_.timing.blockingPauseMs);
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
    TAwaitedReply& rep = blockingReply_;
    const TRequestHead head{address, function, reg, count};
    Expect(rep, head);
    if (const int sent = StartTransaction(head, req, rep); sent < 0)
        return sent;
    int result;
    if (function == FnWriteMultiple && Framing().IsBroadcast(address))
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
    if (const int refusal = Admit(TService::Modbus, psNotOpen, TCall::Blocking); refusal != 0)
        return refusal;
    FinishPending(env_.timing.replySliceMs);
    Pause(env_.timing.blockingPauseMs);
    TPortFrame& req = asyncRequest_;
    const uint8_t header[2] = {uint8_t(address), FnReportSlaveId};
    req.PutHeader(header);
    req.dataLength = 2;
    TAwaitedReply& rep = blockingReply_;
    rep.expect.address = uint8_t(address);
    rep.expect.function = FnReportSlaveId;
    if (const int sent = StartTransaction({address, FnReportSlaveId, 0, 0}, req, rep); sent < 0)
        return sent;
    const int result = AwaitReply(rep, env_.timing.replySliceMs);
    // The slave id is the first byte after the byte count.
    if (result == FnReportSlaveId && rep.frame.dataLength >= 2)
        value = rep.frame.Data()[3];
    EndTransaction(rep);
    return result;
}

// ---- Tamsorbus ---------------------------------------------------------------------------

int TPort::TamsorbusReadAsync(int address, int reg)
{
    if (const int refusal = Admit(TService::Tamsorbus, psNotOpen, TCall::Async); refusal != 0)
        return refusal;
    TPortFrame& req = asyncRequest_;
    TAwaitedReply& rep = asyncReply_;
    if (transactionState_ == psPending) {
        int result = WaitReply(rep);
        if (result <= 0)
            return psPending;
        transactionState_ = 0;
        if (rep.expect.function == TamsorbusFnRead && rep.expect.reg == uint16_t(reg)) {
            rep.lastResult = -1;
            return result;
        }
        // The reply of another register's read: this register's request goes out now.
    }
    // A reply that a blocking call collected is never taken over: the request always goes out.
    rep.lastResult = -1;
    const TRequestHead head{address, TamsorbusFnRead, reg, 0};
    PutTamsorbusRequest(req, rep, head, 0);
    const int sent = StartTransaction(head, req, rep);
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
    if (const int refusal = Admit(TService::Tamsorbus, psNotOpen, TCall::Blocking); refusal != 0)
        return refuse(refusal);
    const int packed = write ? req.PackedLength() : 0;
    if (write && packed == 0)
        return refuse(psNotFit);
    FinishPending(env_.timing.replySliceMs);
    transactionState_ = 0;
    TAwaitedReply& rep = blockingReply_;
    const TRequestHead head{address, function, reg, 0};
    PutTamsorbusRequest(req, rep, head, packed);
    int sent = StartTransaction(head, req, rep);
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
    if (const int refusal = Admit(TService::LinkText, psNotFit, TCall::Async); refusal != 0)
        return refusal;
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
        if (t - linkLastBytes_ >= quiet && LinkReplyComplete(text, linkLines_))
            return TakeLinkReply(text.size(), reply);
        if (t - asyncReply_.waitStart > effectiveTimeout_) {
            // Out of time: the lines that came whole are the reply (the missing ones give no
            // value); a line still open may be cut and is dropped.
            const size_t whole = LinkWholeLines(text);
            if (whole == std::string_view::npos) {
                transactionState_ = 0;
                return psTimeout;
            }
            return TakeLinkReply(whole, reply);
        }
        return psPending;
    }
    EncodeLinkRequest(request, linkRequest_);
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
