#pragma once
// When a TCP client may try to connect again, and what the log says about its connection.
// Shared by the TCP lines of the ports (Modbus TCP and LinkTCP devices, and the links and
// displays that write through them) and by the TCP variable lists of the link window.
//
// Callers come as often as they like (a device's retries every scheduler step, a link's write
// at every visit of its list, a list's period): after an attempt has failed, the next one
// starts no sooner than ReconnectBackoffMs after the failed one started, so a peer that
// refuses sees one attempt per period of its slowest caller or per back-off, whichever is
// longer. The log gets one line when the connection cannot be made or is lost and one when it
// is made again, never one per attempt.
#include <cstdint>
#include <string_view>

namespace kalvero {

// Least time between the starts of two connection attempts once one has failed (ms): a few
// seconds, so that a peer that has come back is reached soon.
inline constexpr int64_t ReconnectBackoffMs = 3000;

class TReconnectGate {
public:
    // Whether a new attempt may start at `nowMs`: no failure told since the last connection,
    // or the last attempt started a back-off ago.
    bool MayAttempt(int64_t nowMs) const { return !down_ || nowMs - lastStart_ >= ReconnectBackoffMs; }
    void Started(int64_t nowMs) { lastStart_ = nowMs; }
    // The attempt failed or the connection was lost: a warning naming `what` (the port or list
    // and its peer) and `reason`, when no failure has been told since the last connection.
    void Failed(std::string_view what, std::string_view reason);
    // The connection was made: a line naming `what` when a failure had been told.
    void Connected(std::string_view what);
    // The next attempt may start at once (the connection was closed on purpose); what has been
    // told stays told.
    void Rearm() { lastStart_ = kLongAgo; }

    // A failure has been told and no connection made since.
    bool Down() const { return down_; }
    int64_t LastStart() const { return lastStart_; }

private:
    static constexpr int64_t kLongAgo = INT64_MIN / 4;
    int64_t lastStart_ = kLongAgo;
    bool down_ = false;
};

} // namespace kalvero
