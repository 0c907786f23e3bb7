/*
 * Provides the process-wide system clock and the stepping of ManualClock. SystemClock takes its
 * date-time from nowLocal and its monotonic count from std::chrono::steady_clock; systemClock
 * hands out one function-local instance.
 */
#include "platform/datetime/Clock.h"

#include <chrono>
#include <cmath>

#include "platform/datetime/DateTime.h"

namespace platform {
namespace {

class SystemClock final : public Clock {
public:
    double now() const override { return nowLocal(); }
    int64_t monotonicMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

} // namespace

Clock::~Clock() = default;

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}

void ManualClock::advanceMs(int64_t ms)
{
    double cur = now_.load(std::memory_order_acquire);
    // Stepping through linear milliseconds moves negative date-times correctly; the
    // compare-exchange retries when another thread changed the value meanwhile.
    while (!now_.compare_exchange_weak(cur, msToDateTime(dateTimeToMs(cur) + ms), std::memory_order_acq_rel))
    {
    }
    mono_.fetch_add(ms, std::memory_order_acq_rel);
}

void ManualClock::advanceSeconds(double seconds) { advanceMs(std::llround(seconds * 1000.0)); }

} // namespace platform
