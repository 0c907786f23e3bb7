#pragma once
// Waiting on a condition with a deadline, never a fixed sleep: `ready` is asked until it holds
// or the time is up, with `idle` between two asks (a short sleep by default; Qt tests pass one
// that turns their event loop).
#include <chrono>
#include <thread>

namespace test_support {

inline void ShortSleep() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

// True as soon as `ready()` holds; false when it still does not at the deadline.
template <class Ready, class Idle = void (*)()>
bool WaitUntil(Ready&& ready, std::chrono::milliseconds timeout, Idle&& idle = ShortSleep)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (ready())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return ready();
        idle();
    }
}

} // namespace test_support
