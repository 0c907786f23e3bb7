#pragma once
// A pass of the event loop run from inside some work (processEvents in a loop that checks for a
// held key, or in a progress window) delivers what is pending in the middle of that work. A
// modal box must not open there: its own loop would run inside the pass, the work waits until
// the box is closed, and when the pass holds input back the box cannot be closed at all. Work
// that may open one is posted with postOutsideEventPass: it runs from the event loop as soon as
// no pass is running. GUI thread only.
#include <functional>

class QObject;

namespace platform {

// Marks a pass while it lives; passes may nest. The work that came up inside a pass is posted
// again when the outermost one ends.
class EventPass {
public:
    EventPass();
    ~EventPass();
    EventPass(const EventPass&) = delete;
    EventPass& operator=(const EventPass&) = delete;

    static bool Active();
};

// Runs `fn` from the event loop, never inside a pass; not at all once `context` is gone.
void postOutsideEventPass(QObject* context, std::function<void()> fn);

} // namespace platform
