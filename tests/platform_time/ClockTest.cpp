/*
 * Tests ManualClock, whose wall time and monotonic count change only through its advance and set
 * calls, and the process-wide systemClock. Wall times are day-count doubles from DateTime.h,
 * compared exactly or through dateTimeToMs. One test reads both values from a second thread while
 * the main thread steps the clock, requiring that neither ever goes back.
 */
#include "platform/datetime/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/datetime/DateTime.h"

using namespace platform;

namespace {

TEST(ManualClock, StepsOnlyWhenTold)
{
    const double start = EncodeDateTime(2024, 12, 31, 23, 59, 59, 500);
    ManualClock clock(start);
    EXPECT_EQ(clock.now(), start);
    EXPECT_EQ(clock.monotonicMs(), 0);

    struct Step {
        int64_t ms;
        double want;
        int64_t mono;
    };
    // Steps add up: from 500 ms before midnight, 499 reaches the year's last millisecond and 1
    // more reaches 2025-01-01; the last step goes two days back, so the count becomes 86'400'500 -
    // 172'800'000 = -86'399'500.
    const Step steps[] = {
        {499, EncodeDateTime(2024, 12, 31, 23, 59, 59, 999), 499},
        {1, EncodeDate(2025, 1, 1), 500},
        {86'400'000, EncodeDate(2025, 1, 2), 86'400'500},
        {-2 * 86'400'000LL, EncodeDate(2024, 12, 31), -86'399'500},
    };
    for (const auto& s : steps) {
        clock.advanceMs(s.ms);
        EXPECT_EQ(clock.now(), s.want) << s.ms;
        EXPECT_EQ(clock.monotonicMs(), s.mono) << s.ms;
    }
    clock.advanceSeconds(1.5);
    // Compared in milliseconds, since adding 1.5 s to a day count need not give exactly the double
    // that EncodeDateTime builds.
    EXPECT_EQ(dateTimeToMs(clock.now()), dateTimeToMs(EncodeDateTime(2024, 12, 31, 0, 0, 1, 500)));

    // A wall-clock jump leaves the monotonic count alone.
    clock.set(EncodeDate(2000, 1, 1));
    EXPECT_EQ(clock.now(), EncodeDate(2000, 1, 1));
    // Only advanceSeconds moved the count since the last step: -86'399'500 + 1'500.
    EXPECT_EQ(clock.monotonicMs(), -86'398'000);
    clock.setMonotonicMs(7);
    EXPECT_EQ(clock.monotonicMs(), 7);
}

TEST(ManualClock, StepsAcrossTheEpochFollowTheNegativeConvention)
{
    ManualClock clock(-1.25); // 1899-12-29 06:00
    // 18 hours forward from -1.25 lands exactly on 0.0; 30 hours back from there is day -2 at
    // 18:00, written -2.75 because the fraction stays a positive time of day.
    clock.advanceMs(18 * 3'600'000LL);
    EXPECT_EQ(clock.now(), 0.0);
    clock.advanceMs(-30 * 3'600'000LL); // 1899-12-28 18:00
    EXPECT_EQ(clock.now(), -2.75);
}

TEST(ManualClock, ReadersSeeEveryStep)
{
    ManualClock clock(EncodeDate(2024, 1, 1));
    std::atomic<bool> done{false};
    std::thread reader([&] {
        int64_t lastMono = 0;
        double lastNow = clock.now();
        while (!done.load()) {
            const int64_t mono = clock.monotonicMs();
            const double now = clock.now();
            EXPECT_GE(mono, lastMono);
            EXPECT_GE(now, lastNow);
            lastMono = mono;
            lastNow = now;
        }
    });
    // 20000 steps of 10 ms make 200 s, that is 00:03:20.
    for (int i = 0; i < 20000; ++i)
        clock.advanceMs(10);
    done = true;
    reader.join();
    EXPECT_EQ(clock.monotonicMs(), 200'000);
    EXPECT_EQ(clock.now(), EncodeDateTime(2024, 1, 1, 0, 3, 20, 0));
}

TEST(SystemClock, FollowsTheWallClockAndNeverGoesBack)
{
    Clock& c = systemClock();
    EXPECT_EQ(&c, &systemClock());
    // std::time has whole seconds only, hence the 5-second tolerance.
    const double wall = unixToLocal(static_cast<int64_t>(std::time(nullptr)) * 1000);
    EXPECT_LT(std::llabs(dateTimeToMs(c.now()) - dateTimeToMs(wall)), 5000);
    int64_t last = c.monotonicMs();
    for (int i = 0; i < 1000; ++i) {
        const int64_t m = c.monotonicMs();
        EXPECT_GE(m, last);
        last = m;
    }
}

} // namespace
