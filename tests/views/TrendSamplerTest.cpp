// Trend sampling with the time given by the test: steps, the 201-point history, gaps, the time
// axis, hidden trends and edit mode.
#include <gtest/gtest.h>

#include "kalvero/model/NoValue.h"
#include "kalvero/views/TrendSampler.h"
#include "tests/views/ViewWorld.h"

namespace kalvero::test {
namespace {

// Times are day counts, so one second is 1/86400 of a day and kStart + s * kSecond lies s seconds
// after kStart.
constexpr double kSecond = 1.0 / 86400.0;
constexpr double kStart = 46000.5; // noon of a day in 2025

// The constructor parses the text into a trend definition and then builds the sampler over the
// system, so every test starts with one trend whose curves already have histories.
struct SamplerWorld : ViewWorld {
    TTrend* trend = nullptr;

    explicit SamplerWorld(const std::string& text)
    {
        trend = static_cast<TTrend*>(Definition(kKindTrendList, text));
        trend->id = 1;
        sampler.Build(system);
    }
    // Ticks once a second from kStart for `seconds` seconds.
    void Run(int seconds, bool edit = false)
    {
        // Tick s falls at kStart + s seconds, so Run(n) covers seconds 0 to n − 1.
        for (int s = 0; s < seconds; ++s)
            sampler.Sample(kStart + s * kSecond, edit);
    }
    const TTrendSampler::History& History(size_t i = 0) { return sampler.Histories().at(i); }

    TTrendSampler sampler;
};

TEST(TrendSampler, AnHourSpanSamplesEvery18SecondsAndKeeps201Points)
{
    SamplerWorld w("zX=1:00\r\nk0=$Dev.V1");
    w.sampler.Show(w.trend, kStart);
    // Two hours of ticks end at 7199 s; the last multiple of 18 not past that is 399 × 18 = 7182
    // s.
    w.Run(2 * 3600);
    const auto& h = w.History();
    ASSERT_EQ(h.xs.size(), TTrendSampler::kMaxPoints);
    for (size_t i = 1; i < h.xs.size(); ++i)
        ASSERT_NEAR((h.xs[i] - h.xs[i - 1]) / kSecond, 18.0, 1e-3) << i;
    // The newest sample is the last tick on the 18-second grid; the oldest about an hour back.
    EXPECT_NEAR((h.xs.back() - kStart) / kSecond, 7182.0, 1e-3);
    // An hour over 200 intervals gives the 18-second step, so 201 points reach back 200 × 18 =
    // 3600 s.
    EXPECT_NEAR((h.xs.back() - h.xs.front()) / kSecond, 3600.0, 1e-3);
    EXPECT_EQ(h.ys.back(), 10.0);
}

TEST(TrendSampler, AZeroSpanSamplesEveryTick)
{
    // A span of 0:00 gives no step at all, so each of the 5 ticks adds a point.
    SamplerWorld w("zX=0:00\r\nk0=$Dev.V1");
    w.Run(5);
    EXPECT_EQ(w.History().xs.size(), 5u);
}

TEST(TrendSampler, AValueWithoutValidityIsAGap)
{
    SamplerWorld w("zX=0:00\r\nk0=$Dev.V1");
    w.vars[1]->Set(5.0);
    w.sampler.Sample(kStart, false);
    // With flags 0 the value has no validity, so the sampler stores the no-value marker in place
    // of 6.0.
    w.vars[1]->Set(6.0, 0);
    w.sampler.Sample(kStart + kSecond, false);
    w.vars[1]->Set(7.0);
    w.sampler.Sample(kStart + 2 * kSecond, false);
    const auto& h = w.History();
    ASSERT_EQ(h.ys.size(), 3u);
    EXPECT_EQ(h.ys[0], 5.0);
    EXPECT_TRUE(IsNoValue(h.ys[1]));
    EXPECT_EQ(h.ys[2], 7.0);
}

TEST(TrendSampler, CurvesWithoutAPathOrWithAnUnknownOneAreNotSampled)
{
    // Curve 0 names an unknown path and curve 1 has no entry, while curve 2 names a known
    // variable.
    SamplerWorld w("zX=0:00\r\nk0=$Dev.Nope\r\nk2=$Dev.V2");
    ASSERT_EQ(w.sampler.Histories().size(), 2u); // curve 1 is off: no history at all
    EXPECT_EQ(w.History(0).curve, 0);
    EXPECT_EQ(w.History(0).krzywa->variable, nullptr);
    EXPECT_EQ(w.History(1).curve, 2);
    w.Run(3);
    EXPECT_TRUE(w.History(0).xs.empty());
    EXPECT_EQ(w.History(1).xs.size(), 3u);
}

TEST(TrendSampler, EditModeAddsNothingAndMovesNoAxis)
{
    SamplerWorld w("zX=0:10\r\nk0=$Dev.V1");
    w.sampler.Show(w.trend, kStart);
    const double max = w.sampler.AxisMax();
    // An hour later lies far past the axis end, yet in edit mode neither the points nor the axis
    // change.
    w.sampler.Sample(kStart + 3600 * kSecond, true);
    EXPECT_TRUE(w.History().xs.empty());
    EXPECT_EQ(w.sampler.AxisMax(), max);
}

TEST(TrendSampler, TheTimeAxisJumpsByATenthOfTheSpan)
{
    SamplerWorld w("zX=0:10\r\nk0=$Dev.V1");
    const double span = 10 * 60 * kSecond;
    w.sampler.Show(w.trend, kStart);
    // A 10-minute span is 600 s: Show puts the start time 540 s after the axis minimum and 60 s
    // before its maximum.
    EXPECT_NEAR(w.sampler.AxisMin(), kStart - 0.9 * span, 1e-12);
    EXPECT_NEAR(w.sampler.AxisMax(), kStart + 0.1 * span, 1e-12);
    // Up to the end of the axis nothing moves; one second past it the axis jumps.
    w.sampler.Sample(kStart + 60 * kSecond, false);
    EXPECT_NEAR(w.sampler.AxisMax(), kStart + 0.1 * span, 1e-12);
    const double now = kStart + 61 * kSecond;
    w.sampler.Sample(now, false);
    // One second past the end, the axis is placed again around the new time, 60 s ahead of it, and
    // keeps its 600 s width.
    EXPECT_NEAR(w.sampler.AxisMax(), now + 0.1 * span, 1e-12);
    EXPECT_NEAR(w.sampler.AxisMax() - w.sampler.AxisMin(), span, 1e-12);
}

TEST(TrendSampler, HiddenTrendsKeepSampling)
{
    ViewWorld w;
    auto* first = static_cast<TTrend*>(w.Definition(kKindTrendList, "zX=0:00\r\nk0=$Dev.V0"));
    first->id = 1;
    auto* second = static_cast<TTrend*>(w.AddDefinition(kKindTrendList, 2, "drugi"));
    std::string text = "zX=0:00\r\nk0=$Dev.V1\r\nk1=$Dev.V2";
    second->ConfigText(text, 0);
    TTrendSampler sampler;
    sampler.Build(w.system);
    ASSERT_EQ(sampler.Trends().size(), 2u);
    // One curve in the first trend and two in the second give three histories.
    ASSERT_EQ(sampler.Histories().size(), 3u);
    // Only the first trend is shown, yet every history gets all four samples.
    sampler.Show(first, kStart);
    for (int s = 0; s < 4; ++s)
        sampler.Sample(kStart + s * kSecond, false);
    for (const auto& h : sampler.Histories()) {
        EXPECT_EQ(h.xs.size(), 4u);
        EXPECT_EQ(h.krzywa->ownerId, h.trend->id);
    }
}

TEST(TrendSampler, ADeletedTrendIsNotShown)
{
    ViewWorld w;
    auto* second = static_cast<TTrend*>(w.AddDefinition(kKindTrendList, 2, "drugi"));
    TTrendSampler sampler;
    sampler.Build(w.system);
    // The trend is removed after Build has collected it, and Show of that trend still leaves
    // nothing shown.
    w.system.FindList(kKindTrendList)->RemoveChild(second);
    sampler.Show(second, kStart);
    EXPECT_EQ(sampler.Shown(), nullptr);
}

} // namespace
} // namespace kalvero::test
