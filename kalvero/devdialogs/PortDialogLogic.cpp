/*
 * Converts between a port's stored settings and the dialog's controls, and applies a new record to
 * a live port. PortDialogFields turns out-of-range list indexes into no selection, while
 * PortSettingsFromDialog starts from the old record, so fields the dialog does not show are kept.
 */
#include "kalvero/devdialogs/PortDialogLogic.h"

#include <charconv>

#include "kalvero/comm/Port.h"
#include "kalvero/comm/PortSettings.h"

namespace kalvero {

namespace {

// Only spaces are trimmed here, and one "+" allowed; empty or partly numeric text fails, as does a
// number out of int range.
bool ParseInt(std::string_view text, int& out)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Example: selection -1 with count 5 keeps old; 2 is taken as it stands.
int Selected(int selection, int count, int old)
{
    return selection >= 0 && selection < count ? selection : old;
}

} // namespace

TPortDialogFields PortDialogFields(const TPortSettings& s)
{
    TPortDialogFields f;
    f.baudIndex = s.baudIndex >= 0 && s.baudIndex < BaudCount ? s.baudIndex : -1;
    f.protocol = s.protocol >= 0 && s.protocol < ProtocolCount ? s.protocol : -1;
    f.lineMode = s.lineMode >= 0 && s.lineMode < 3 ? s.lineMode : -1;
    f.timeout = s.timeout <= 0 ? "Auto" : std::to_string(s.timeout);
    f.host = s.Host();
    f.socketPort = std::to_string(s.socketPort);
    return f;
}

TPortSettings PortSettingsFromDialog(const TPortSettings& old, int index, const TPortDialogFields& f)
{
    TPortSettings s = old;
    s.portNumber = index;
    s.baudIndex = Selected(f.baudIndex, BaudCount, ValidBaudIndex(old.baudIndex));
    s.protocol = Selected(f.protocol, ProtocolCount, ValidProtocol(old.protocol));
    s.lineMode = Selected(f.lineMode, LineModeCount, ValidLineMode(old.lineMode));
    if (!ParseInt(f.timeout, s.timeout))
        s.timeout = -1;
    if (!ParseInt(f.socketPort, s.socketPort))
        s.socketPort = 0;
    s.SetHost(f.host);
    return s;
}

void ApplyPortSettings(TPort& port, const TPortSettings& s)
{
    // The old record is read under the same lock as the write, so the comparison sees what the
    // port used just before.
    TPortLock lock(port);
    TPortSettings old;
    port.GetSettings(old);
    port.SetSettings(s);
    if (old.portNumber != s.portNumber || old.lineMode != s.lineMode || old.Host() != s.Host()
        || old.socketPort != s.socketPort)
        port.Close();
}

} // namespace kalvero
