// The poll step shared by the devices that read their children in register blocks: the block
// request and, on a LinkTCP port, the value exchange with another instance.
#include <algorithm>

#include "kalvero/comm/DeviceTrace.h"
#include "kalvero/comm/Port.h"
#include "kalvero/comm/PortSettings.h"
#include "kalvero/devices/Device.h"

namespace kalvero {

bool TDevice::OnLinkTcp(const TPort* port)
{
    return port && ValidProtocol(port->StoredSettings().protocol) == ppLinkTcp;
}

int TDevice::RequestBlock(TPort* port, TPollOutcome& outcome)
{
    const int status = port ? port->ReadRegistersAsync(int(address), pollCursor_->id, blockRegisters) : psNotFit;
    if (status == psPending)
        return psPending;
    if (status == psRegisters)
        outcome = TPollOutcome::Stored;
    else if (status == psTimeout && !port->ReplyUnfit())
        outcome = TPollOutcome::Failed;
    else
        outcome = TPollOutcome::Refused; // an exception, a reply that cannot be taken, no port
    qCDebug(lcDevices, "%s: %d registers from %d: %s (%d)", Name(), blockRegisters, int(pollCursor_->id),
            outcome == TPollOutcome::Stored ? "stored" : outcome == TPollOutcome::Refused ? "refused" : "failed",
            status);
    return 0;
}

int TDevice::LinkPollStep(TPort& port, double now)
{
    // The request text is built only when a new exchange starts.
    if (port.TransactionState() != psPending)
        BuildValueRequest(linkRequest_);
    int status = port.LinkQuery(linkRequest_, linkReply_);
    if (status == psOk) {
        // The text ends at a zero byte, as the server reads a request.
        linkReply_.resize(std::min(linkReply_.size(), linkReply_.find('\0')));
        if (ParseValueReply(now, linkReply_) < 1) {
            status = psTimeout;
        } else {
            status = 0;
            MarkCommunicating();
        }
    }
    if ((status == psTimeout || status < 0) && CommState() != kCommNoLink) {
        InvalidateValues();
        SetFlags(zfChanged, 1);
        SetCommState(kCommNoLink);
    }
    if (status != psPending) {
        qCDebug(lcDevices, "%s: LinkTCP exchange ended with %d", Name(), status);
        ScheduleNextCycle();
    }
    return status;
}

} // namespace kalvero
