/*
 * Logs connection changes for a TReconnectGate. The down_ flag makes each warning, and each
 * recovery line, appear once per change rather than once per attempt. The warning states the
 * back-off in whole seconds: 3000 ms gives "3 s".
 */
#include "kalvero/comm/Reconnect.h"

#include <string>

#include "kalvero/comm/CommLog.h"

namespace kalvero {

void TReconnectGate::Failed(std::string_view what, std::string_view reason)
{
    if (down_)
        return;
    down_ = true;
    std::string text(what);
    text += ": no connection (";
    text += reason;
    text += "); tried again at the next poll, at most every ";
    text += std::to_string(ReconnectBackoffMs / 1000);
    text += " s";
    CommWarning(text);
}

void TReconnectGate::Connected(std::string_view what)
{
    if (!down_)
        return;
    down_ = false;
    std::string text(what);
    text += ": connected";
    CommInfo(text);
}

} // namespace kalvero
