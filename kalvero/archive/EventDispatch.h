#pragma once
// The event dispatcher that the main window's 100 ms timer runs after the archive writer: the
// changed states of alarms and of top-level dictionaries and lists become alarm events.
#include <cstdint>

namespace kalvero {

class TSystem;

// Receives alarm events: the alarm window.
class TAlarmEventSink {
public:
    virtual ~TAlarmEventSink();
    // id: alarm id + 1000, or object id + 100; state: the truncated value; t: date-time.
    virtual void AlarmEvent(int32_t id, int32_t state, double t) = 0;
};

// For each top-level object with zfChanged, in tree order: clears the flag; for the alarm
// list, each alarm with zfChanged (cleared too) gives (alarm id + 1000, its state); any other
// object gives (id + 100, its value truncated: 0 communicating, 1 not, for a dictionary).
// Every event of one call carries t. Without a sink (no alarm window) nothing changes.
void DispatchEvents(TSystem& system, double t, TAlarmEventSink* sink);

} // namespace kalvero
