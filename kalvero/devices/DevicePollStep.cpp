// The poll step shared by the devices that read their children in register blocks: the block
// request and, on a LinkTCP port, the value exchange with another instance.
#include <algorithm>
#include <string>

#include "kalvero/comm/CommLog.h"
#include "kalvero/comm/DeviceTrace.h"
#include "kalvero/comm/LinkText.h"
#include "kalvero/comm/Port.h"
#include "kalvero/comm/PortSettings.h"
#include "kalvero/devices/Device.h"
#include "platform/ansi/Cp1250.h"

namespace kalvero {

bool TDevice::OnLinkTcp(const TPort* port)
{
    return port && ValidProtocol(port->StoredSettings().protocol) == ppLinkTcp;
}

int TDevice::RequestBlock(TPort* port, TPollOutcome& outcome)
{
    const int status = port ? port->ReadRegistersAsync(int(address), pollCursor_->id, blockRegisters) : psNotFit;
    if (status == psPending || WaitsForConnection(port, status))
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
    // A dictionary longer than one request is asked for in parts, one exchange each, the device
    // keeping its turn between them; each part's values are stored as its reply comes, and the
    // parts together count as one exchange that succeeds or fails.
    TZmienna* from = NthChild(int(linkPartStart_) + 1);
    if (!from && linkPartStart_ > 0) {
        linkPartStart_ = 0;
        linkValid_ = 0;
        from = firstChild_;
    }
    // The request text is built only when a new exchange starts.
    if (port.TransactionState() != psPending)
        BuildValueRequest(linkRequest_, from, kLinkPathsPerRequest);
    int status = port.LinkQuery(linkRequest_, linkReply_);
    if (WaitsForConnection(&port, status))
        return psPending;
    if (status == psOk) {
        // The text ends at a zero byte, as the server reads a request.
        linkReply_.resize(std::min(linkReply_.size(), linkReply_.find('\0')));
        if (LinkRefusal(linkReply_)) {
            if (!linkRefused_)
                CommWarning("LinkTCP server " + port.Host() + ":" + std::to_string(port.SocketPort())
                            + " refused the request of " + platform::cp1250ToUtf8(Name()) + " for "
                            + std::to_string(LinkLines(linkRequest_) - 1) + " values; they stay without a value");
            linkRefused_ = true;
            status = psTimeout;
        } else {
            linkRefused_ = false;
            TZmienna* to = from;
            for (size_t n = 0; to && n < kLinkPathsPerRequest; ++n)
                to = to->Next();
            linkValid_ += ParseValueReply(now, linkReply_, from, to);
            if (to) {
                // The next part goes out at the next step.
                linkPartStart_ += kLinkPathsPerRequest;
                return psPending;
            }
            if (linkValid_ < 1) {
                status = psTimeout;
            } else {
                status = 0;
                MarkCommunicating();
            }
        }
    }
    if (status != psPending) {
        linkPartStart_ = 0;
        linkValid_ = 0;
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
