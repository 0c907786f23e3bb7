#pragma once
// The clock the program reads. Code that needs the time takes a Clock so tests can step a
// ManualClock instead of waiting for the wall clock.
#include <atomic>
#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock();
    // Local date-time (days since 1899-12-30).
    virtual double now() const = 0;
    // Milliseconds of a clock that never goes back (not related to the date-time); for
    // timeouts and intervals.
    virtual int64_t monotonicMs() const = 0;
};

// The system clock: nowLocal() and std::chrono::steady_clock.
Clock& systemClock();

// A clock that moves only when told. Safe to read from one thread while another steps it.
class ManualClock : public Clock {
public:
    // Starts at `start` (a local date-time) with the monotonic count at 0.
    explicit ManualClock(double start = 0.0) : now_(start) {}

    double now() const override { return now_.load(std::memory_order_acquire); }
    int64_t monotonicMs() const override { return mono_.load(std::memory_order_acquire); }

    // Sets the date-time only; the monotonic count stays (a wall-clock jump).
    void set(double dateTime) { now_.store(dateTime, std::memory_order_release); }
    void setMonotonicMs(int64_t ms) { mono_.store(ms, std::memory_order_release); }
    // Moves both the date-time and the monotonic count forward by `ms` (back when negative).
    void advanceMs(int64_t ms);
    // Rounded to the nearest millisecond.
    void advanceSeconds(double seconds);

private:
    std::atomic<double> now_;
    std::atomic<int64_t> mono_{0};
};

} // namespace platform
