#include "kalvero/comm/Zadanie.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "kalvero/model/Slownik.h"
#include "kalvero/model/Zmienna.h"

namespace kalvero {

namespace {

std::atomic<const platform::Clock*> pollClock{nullptr};

// Processor time of the calling thread, in microseconds.
int64_t ThreadCpuUs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

void KeepLongest(std::atomic<int64_t>& longest, int64_t us)
{
    if (us > longest.load(std::memory_order_relaxed))
        longest.store(us, std::memory_order_relaxed);
}

constexpr int kPending = 25;

// The list a dictionary belongs to: its port. Objects that are no dictionaries, and
// dictionaries on a port outside 0 to 100 (the view lists carry -1), are never visited.
int ListOf(const TSlownik* d)
{
    if (!d || d->port < 0 || d->port >= TScheduler::ListCount)
        return -1;
    return d->port;
}

} // namespace

const platform::Clock& PollClock()
{
    const platform::Clock* c = pollClock.load(std::memory_order_acquire);
    return c ? *c : platform::systemClock();
}

void SetPollClock(const platform::Clock* clock) { pollClock.store(clock, std::memory_order_release); }

// ---- Scheduler ---------------------------------------------------------------------------

TScheduler::TScheduler(TZmienna& root) : root_(root) { RequestRebuild(); }

void TScheduler::RequestRebuild()
{
    for (std::atomic<int>& c : cursor_)
        c.store(CursorRebuild, std::memory_order_relaxed);
}

void TScheduler::Rebuild(double now)
{
    // One walk fills every list marked for rebuilding; the tree does not change during a step,
    // so this is the same as one walk per list.
    for (int i = 0; i < ListCount; ++i)
        if (Cursor(i) == CursorRebuild)
            lists_[i].clear();
    for (TZmienna* obj = root_.FirstChild(0); obj; obj = obj->Next()) {
        auto* d = dynamic_cast<TSlownik*>(obj);
        const int i = ListOf(d);
        if (i >= 0 && Cursor(i) == CursorRebuild) {
            lists_[i].push_back(obj);
            // A rebuild is polling resuming after a stop: what was read before it is held
            // until read again, so no sample or alarm takes it for a value of now.
            d->HoldValues(now);
        }
    }
}

void TScheduler::Visit(int i, double now)
{
    std::vector<TZmienna*>& list = lists_[i];
    int cursor = Cursor(i);
    if (cursor >= int(list.size()))
        cursor = 0;
    TZmienna* obj = list[size_t(cursor)];
    int result;
    try {
        result = obj->Update(now);
    } catch (...) {
        // One faulty object must not end polling for every other one: its step counts as a
        // failed poll and the turn passes on.
        failed_.fetch_add(1, std::memory_order_relaxed);
        if (auto* d = dynamic_cast<TSlownik*>(obj))
            ++d->errorCount;
        result = 0;
    }
    if (result != kPending)
        ++cursor;
    cursor_[i].store(cursor, std::memory_order_relaxed);
}

void TScheduler::Step(double now)
{
    if (EditMode())
        return;
    bool rebuilt[ListCount] = {};
    bool rebuildDone = false;
    for (int i = 0; i < ListCount; ++i) {
        if (rebuilt[i])
            continue; // no Update for a list in the step that rebuilds it
        const int cursor = Cursor(i);
        if (cursor >= 0 && !lists_[i].empty()) {
            Visit(i, now);
        } else if (cursor == CursorRebuild && !rebuildDone) {
            Rebuild(now);
            rebuildDone = true;
            for (int j = i; j < ListCount; ++j) {
                if (Cursor(j) != CursorRebuild)
                    continue;
                rebuilt[j] = true;
                cursor_[j].store(lists_[j].empty() ? CursorEmpty : 0, std::memory_order_relaxed);
            }
        }
    }
}

// ---- Thread ------------------------------------------------------------------------------

TZadanie::TZadanie(TScheduler& scheduler, int pauseMs)
    : scheduler_(scheduler), pauseMs_(pauseMs), thread_([this] { Execute(); })
{
}

TZadanie::~TZadanie() { Terminate(); }

void TZadanie::Start()
{
    if (lockAlive_.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> g(lock_);
        active_.store(1, std::memory_order_relaxed);
    } else {
        active_.store(1, std::memory_order_relaxed);
    }
}

void TZadanie::Stop()
{
    if (lockAlive_.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> g(lock_);
        active_.store(0, std::memory_order_relaxed);
    } else {
        active_.store(0, std::memory_order_relaxed);
    }
}

void TZadanie::Terminate()
{
    {
        std::lock_guard<std::mutex> g(wakeMutex_);
        terminated_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void TZadanie::ResetStatistics()
{
    std::lock_guard<std::mutex> g(lock_);
    steps_.store(0, std::memory_order_relaxed);
    longestUs_.store(0, std::memory_order_relaxed);
    totalUs_.store(0, std::memory_order_relaxed);
    longestCpuUs_.store(0, std::memory_order_relaxed);
}

void TZadanie::Execute()
{
    using Steady = std::chrono::steady_clock;
    for (;;) {
        const double t = PollClock().now();
        {
            std::lock_guard<std::mutex> g(lock_);
            if (active_.load(std::memory_order_relaxed) == 1) {
                const auto begin = Steady::now();
                const int64_t cpuBegin = ThreadCpuUs();
                scheduler_.Step(t);
                const int64_t cpuUs = ThreadCpuUs() - cpuBegin;
                const int64_t us =
                    std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - begin).count();
                steps_.fetch_add(1, std::memory_order_relaxed);
                totalUs_.fetch_add(us, std::memory_order_relaxed);
                KeepLongest(longestUs_, us);
                KeepLongest(longestCpuUs_, cpuUs);
            }
        }
        std::unique_lock<std::mutex> w(wakeMutex_);
        if (wake_.wait_for(w, std::chrono::milliseconds(pauseMs_), [this] { return terminated_; }))
            break;
    }
    // From here on Start and Stop only set the flag.
    lockAlive_.store(false, std::memory_order_release);
}

} // namespace kalvero
