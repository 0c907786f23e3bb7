#pragma once
// The polling thread and its scheduler.
//
// TScheduler keeps one list per port (0 to 99) and list 100 for the internal lists (alarms,
// expressions, archive triggers, links, averages). Each step gives the object whose turn it is
// in every list one Update call with the current time; an object that answers 25 (transaction
// pending) keeps its list's turn, any other answer passes it on.
//
// TZadanie runs one step every 10 ms under its own lock while it is active.
//
// Lock order: the thread's lock first, then a port's lock inside a driver. The GUI thread never
// takes the thread's lock (Start, Stop) while it holds a port's lock.
//
// The configuration tree changes only while the thread is inactive; RequestRebuild and
// SetEditMode are called only then (after Stop, before Start), so the lists and cursors need no
// lock of their own.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/datetime/Clock.h"

namespace kalvero {

class TZmienna;

// The clock of polling: date-times for the values' time stamps, monotonic milliseconds for
// the devices' schedules (a wall clock that goes back must not stall polling). The system clock
// unless set; tests set a ManualClock before polling starts.
const platform::Clock& PollClock();
void SetPollClock(const platform::Clock* clock);

class TScheduler {
public:
    static constexpr int ListCount = 101;
    static constexpr int InternalList = 100;
    static constexpr int CursorRebuild = -2;
    static constexpr int CursorEmpty = -1;

    // root.FirstChild(0) is the first top-level object of the configuration (TSystem). Every
    // cursor starts at rebuild.
    explicit TScheduler(TZmienna& root);

    // Sets every cursor to rebuild; the next step refills the lists and calls nothing but
    // TSlownik::HoldValues of each object listed (polling resumes on it).
    void RequestRebuild();
    // While set, a step does nothing.
    void SetEditMode(bool on) { editMode_.store(on, std::memory_order_relaxed); }
    bool EditMode() const { return editMode_.load(std::memory_order_relaxed); }

    // One pass over the 101 lists with the same time for each.
    void Step(double now);

    // -2 rebuild requested, -1 empty list, else the index of the object whose turn it is.
    int Cursor(int list) const { return cursor_[list].load(std::memory_order_relaxed); }
    const std::vector<TZmienna*>& List(int list) const { return lists_[list]; }
    // Update calls that ended in an exception (each counted as a failed poll of its object).
    uint64_t FailedUpdates() const { return failed_.load(std::memory_order_relaxed); }

private:
    void Rebuild(double now);
    void Visit(int list, double now);

    TZmienna& root_;
    std::vector<TZmienna*> lists_[ListCount];
    // Written by the polling thread; atomic so that other threads may look at them.
    std::atomic<int> cursor_[ListCount];
    std::atomic<bool> editMode_{false};
    std::atomic<uint64_t> failed_{0};
};

class TZadanie {
public:
    // Starts the thread at once, inactive. The scheduler must outlive the thread.
    explicit TZadanie(TScheduler& scheduler, int pauseMs = 10);
    // Terminate.
    ~TZadanie();
    TZadanie(const TZadanie&) = delete;
    TZadanie& operator=(const TZadanie&) = delete;

    // Both take the thread's lock, so Stop returns only after a running step has finished and
    // no step starts after it until Start. After Terminate they only set the flag.
    void Start();
    void Stop();
    bool Active() const { return active_.load(std::memory_order_relaxed) == 1; }

    // Ends the thread: the current step and pause finish, then the body returns. Idempotent.
    void Terminate();

    // Steps run so far, the longest one and all of them together, in microseconds of the
    // monotonic clock; and the longest in the thread's own processor time, which leaves out
    // the time the system gave the processor to others in the middle of a step.
    uint64_t Steps() const { return steps_.load(std::memory_order_relaxed); }
    int64_t LongestStepUs() const { return longestUs_.load(std::memory_order_relaxed); }
    int64_t TotalStepUs() const { return totalUs_.load(std::memory_order_relaxed); }
    int64_t LongestStepCpuUs() const { return longestCpuUs_.load(std::memory_order_relaxed); }
    void ResetStatistics();

private:
    void Execute();

    TScheduler& scheduler_;
    const int pauseMs_;
    std::mutex lock_;         // one scheduler step, and the changes of the active flag
    std::atomic<int32_t> active_{0};
    std::atomic<bool> lockAlive_{true};
    std::mutex wakeMutex_;    // only for the pause between steps
    std::condition_variable wake_;
    bool terminated_ = false; // under wakeMutex_
    std::atomic<uint64_t> steps_{0};
    std::atomic<int64_t> longestUs_{0};
    std::atomic<int64_t> totalUs_{0};
    std::atomic<int64_t> longestCpuUs_{0};
    std::thread thread_;
};

} // namespace kalvero
