// Archive triggers: the grid aligned to midnight and its boundaries, the once-per-second
// guard, every mode over value sequences, formulas, the archive list's boundaries and the
// record.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AlarmWorld.h"
#include "kalvero/model/ArchiveTrigger.h"
#include "platform/binio/ByteStream.h"
#include "platform/datetime/Clock.h"

namespace kalvero {
namespace {

using test::AlarmWorld;
using test::At;
using test::kGap;

constexpr double kMinute = 1.0 / 1440;
constexpr double kSecond = 1.0 / 86400;

TZmiennaA& AddTrigger(AlarmWorld& w, const char* source, const char* mode, double period)
{
    auto* t = new TZmiennaA();
    t->source = source;
    t->mode = mode;
    t->period = period;
    t->id = 1;
    w.List(kKindArchiveList).AddChild(t);
    return *t;
}

TEST(ArchiveTrigger, GridIsAlignedToMidnightInWholeMilliseconds)
{
    struct Step {
        const char* what;
        double now;
        int result;
        double nextDue;
    };
    // The 15-minute sum 10:07 + 8 min held as a double is not exactly 10:15; the grid must
    // still treat it as the boundary itself.
    const double summed = At(10, 7) + 8 * kMinute;
    const std::vector<Step> steps = {
        {"first update evaluates at once", At(10, 7), 1, At(10, 15)},
        {"inside the step", At(10, 10), 0, At(10, 15)},
        {"one millisecond before the end", At(10, 14, 59, 999), 0, At(10, 15)},
        {"exactly at the end is not later", At(10, 15), 0, At(10, 15)},
        {"the end reached as a double sum", summed, 0, At(10, 15)},
        {"one millisecond after the end", At(10, 15, 0, 1), 1, At(10, 30)},
        {"several steps skipped", At(12, 1, 30), 1, At(12, 15)},
        {"last step of the day ends at midnight", At(23, 50), 1, At(0, 0, 0, 0, 1)},
        {"midnight itself is not later", At(0, 0, 0, 0, 1), 0, At(0, 0, 0, 0, 1)},
        {"the grid starts again after midnight", At(0, 0, 1, 0, 1), 1, At(0, 15, 0, 0, 1)},
    };
    AlarmWorld w;
    w.Set("P", 3);
    TZmiennaA& t = AddTrigger(w, "$Dev.P", "TRUE", 15 * kMinute);
    EXPECT_EQ(t.NextDue(), 0.0);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(t.Update(s.now), s.result);
        EXPECT_EQ(t.TestFlags(zfValid) != 0, s.result != 0);
        EXPECT_EQ(platform::dateTimeToMs(t.NextDue()), platform::dateTimeToMs(s.nextDue));
        t.SetFlags(zfValid, 0); // the archive writer took the sample
    }
}

TEST(ArchiveTrigger, GridOfOtherPeriods)
{
    struct Case {
        double period;
        double now;
        double nextDue;
    };
    const std::vector<Case> cases = {
        {kSecond, At(10, 7, 3, 500), At(10, 7, 4)},
        {10 * kSecond, At(10, 7, 0), At(10, 7, 10)},
        {7 * kMinute, At(0, 6, 59, 999), At(0, 7)},
        {7 * kMinute, At(23, 59), At(0, 2, 0, 0, 1)}, // 7 min does not divide a day: 206 * 7 min
        {1.0, At(13, 0), At(0, 0, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period * 86400);
        AlarmWorld w;
        w.Set("P", 3);
        TZmiennaA& t = AddTrigger(w, "$Dev.P", "TRUE", c.period);
        EXPECT_EQ(t.Update(c.now), 1);
        EXPECT_EQ(platform::dateTimeToMs(t.NextDue()), platform::dateTimeToMs(c.nextDue));
    }
}

TEST(ArchiveTrigger, EvaluatesAtMostOncePerSecond)
{
    AlarmWorld w;
    w.Set("P", 3);
    TZmiennaA& t = AddTrigger(w, "$Dev.P", "TRUE", 15 * kMinute);
    platform::ManualClock clock(At(10, 7, 0, 200));
    EXPECT_EQ(t.Update(clock.now()), 1);
    EXPECT_EQ(t.TimeStamp(), At(10, 7)); // cut down to the whole second
    // The archive list clears the next due time; only the second guard holds.
    struct Step {
        int64_t advanceMs;
        int result;
    };
    const std::vector<Step> steps = {
        {700, 0},  // 10:07:00.900, same second
        {100, 1},  // 10:07:01.000, the next second
        {999, 0},  // 10:07:01.999
        {-1500, 0}, // the clock went back
        {2000, 1}, // 10:07:02.499
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.advanceMs);
        clock.advanceMs(s.advanceMs);
        t.ClearNextDue();
        EXPECT_EQ(t.Update(clock.now()), s.result);
    }
}

TEST(ArchiveTrigger, PeriodNotAboveZeroNeverSamples)
{
    for (double period : {0.0, -kMinute, std::nan("")}) {
        SCOPED_TRACE(period);
        AlarmWorld w;
        w.Set("P", 3);
        TZmiennaA& t = AddTrigger(w, "$Dev.P", "TRUE", period);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(t.Update(At(10, i)), 0);
        EXPECT_EQ(t.TimeStamp(), 0.0);
        EXPECT_EQ(t.NextDue(), 0.0);
    }
}

struct SequenceCase {
    const char* mode;
    std::vector<double> values;  // kGap: the source has no value at that step
    std::vector<int> results;    // trigger result per step
    std::vector<double> written; // GetValue after the step where a sample is due
};

TEST(ArchiveTrigger, ModesOverValueSequences)
{
    const std::vector<SequenceCase> cases = {
        {"TRUE", {4, kGap, 5}, {1, 0, 1}, {4, 5}},
        {"FALSE", {4, 5}, {0, 0}, {}},
        {"", {4, 5}, {0, 0}, {}},
        {"true", {4}, {0}, {}}, // not a mode word: a formula naming nothing
        // The first value after no value counts as a change.
        {"CHANGE", {5, 5, 6}, {1, 0, 1}, {5, 6}},
        {"CHANGE", {5, kGap, 5, 5}, {1, 0, 1, 0}, {5, 5}},
        // Fires once per peak, with the peak as its value.
        {"MAXIMUM", {1, 2, 3, 2, 1, 2, 1}, {0, 0, 0, 1, 0, 0, 1}, {3, 2}},
        {"MAXIMUM", {3, 3, 2, 2, 1}, {0, 0, 1, 0, 0}, {3}},
        // After a gap the peak search forgets that the value was already falling.
        {"MAXIMUM", {3, 2, kGap, 5, 4}, {0, 1, 0, 0, 1}, {3, 5}},
        // Fires once per trough.
        {"MINIMUM", {3, 2, 1, 2, 3, 2, 3}, {0, 0, 0, 1, 0, 0, 1}, {1, 2}},
        // After a gap the trough search keeps that the value was already rising.
        {"MINIMUM", {1, 2, kGap, 0, 1}, {0, 1, 0, 0, 0}, {1}},
        // Any other text is a formula on the trigger; $X is the source's last value.
        {"$X>5", {4, 6, 7}, {0, 1, 1}, {6, 7}},
        {"$Dev.P*0.9", {1, 2, 3}, {0, 1, 2}, {2, 3}},
        {"$Dev.Q>1", {4, 6}, {0, 0}, {}}, // fails: no sample
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " #" + std::to_string(c.values.size()));
        AlarmWorld w;
        TZmiennaA& t = AddTrigger(w, "$Dev.P", c.mode, kSecond);
        std::vector<int> results;
        std::vector<double> written;
        double now = At(10, 0, 0, 500);
        for (double v : c.values) {
            w.Set("P", v);
            now += kSecond;
            int r = t.Update(now);
            results.push_back(r);
            EXPECT_EQ(t.TestFlags(zfValid) != 0, r != 0);
            if (r)
                written.push_back(t.GetValue(nullptr));
        }
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(written, c.written);
    }
}

TEST(ArchiveTrigger, SourceWithoutValueSamplesNothing)
{
    for (const char* source : {"$Dev.Nope", "", "$Dev.P"}) {
        SCOPED_TRACE(source);
        AlarmWorld w;
        w.Set("P", kGap);
        TZmiennaA& t = AddTrigger(w, source, "TRUE", kSecond);
        EXPECT_EQ(t.Update(At(10, 0)), 0);
        EXPECT_TRUE(IsNoValue(t.LastValue()));
        EXPECT_TRUE(IsNoValue(t.GetValue(nullptr)));
    }
}

TEST(ArchiveTrigger, ArchiveListBoundaryMakesEveryTriggerSample)
{
    AlarmWorld w;
    w.Set("P", 3);
    TSlownik& archive = w.List(kKindArchiveList);
    archive.SetPeriod(60);
    TZmiennaA& t = AddTrigger(w, "$Dev.P", "TRUE", 15 * kMinute);
    archive.Update(At(10, 7, 30));
    EXPECT_NE(t.TestFlags(zfValid), 0u);
    EXPECT_EQ(platform::dateTimeToMs(t.NextDue()), platform::dateTimeToMs(At(10, 15)));
    t.SetFlags(zfValid, 0); // the archive writer took the sample
    // Inside the list's minute nothing is due; past it the trigger samples off its own grid.
    archive.Update(At(10, 7, 50));
    EXPECT_EQ(t.TestFlags(zfValid), 0u);
    archive.Update(At(10, 8, 0, 1));
    EXPECT_NE(t.TestFlags(zfValid), 0u);
}

TEST(ArchiveTrigger, RecordKeepsItsFields)
{
    TZmiennaA a;
    a.id = 3;
    a.period = 15 * kMinute;
    a.triggerReserved = 77;
    a.source = "$Dev.P";
    a.mode = "MAXIMUM";
    a.unit = "kW";
    platform::ByteWriter out;
    a.SaveToStream(out);
    platform::ByteReader in(out.data().data(), out.size());
    uint32_t kind = 0;
    in.u32(kind);
    EXPECT_EQ(kind, 11u);
    TZmiennaA b;
    ASSERT_TRUE(b.LoadFromStream(in));
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(b.period, a.period);
    EXPECT_EQ(b.triggerReserved, 77u);
    EXPECT_EQ(b.source, "$Dev.P");
    EXPECT_EQ(b.mode, "MAXIMUM");
    EXPECT_EQ(b.unit, "kW");
    EXPECT_EQ(b.Extreme(), static_cast<float>(NoValue));
    // The text block, cut at the first two TABs; missing parts are empty.
    struct Case {
        std::string text;
        const char* source;
        const char* mode;
        const char* unit;
    };
    const std::vector<Case> cases = {
        {"$A", "$A", "", ""},
        {"$A\tCHANGE", "$A", "CHANGE", ""},
        {"$A\t$A>1\tV\tx", "$A", "$A>1", "V\tx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        platform::ByteWriter w;
        TZmienna("T", "", 11).SaveToStream(w);
        w.u16(16);
        w.f32(2.5f);
        w.u32(0);
        w.f64(kMinute);
        w.u16(static_cast<uint16_t>(c.text.size() + 1));
        w.bytes(c.text.data(), c.text.size());
        w.u8(0);
        platform::ByteReader r(w.data().data(), w.size());
        r.u32(kind);
        TZmiennaA t;
        ASSERT_TRUE(t.LoadFromStream(r));
        EXPECT_EQ(t.source, c.source);
        EXPECT_EQ(t.mode, c.mode);
        EXPECT_EQ(t.unit, c.unit);
        EXPECT_EQ(t.Extreme(), 2.5f);
        EXPECT_EQ(t.period, kMinute);
    }
}

} // namespace
} // namespace kalvero
