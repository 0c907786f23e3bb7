// The no-value markers of both programs: their values, Kalvero's magnitude rule, and what
// happens when Kalvero's single-precision marker, archived as a double, reaches Raport.
#include "common/novalue/NoValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kalvero/model/NoValue.h"
#include "raport/core/Accumulators.h"

namespace {

TEST(NoValue, ValuesOfEachMeaning)
{
    EXPECT_EQ(novalue::kSingle, 1e20f);
    // The float nearest to 1e20, widened: not the double 1e20.
    EXPECT_EQ(novalue::kHeld, 100000002004087734272.0);
    EXPECT_GT(novalue::kHeld, 1e20);
    EXPECT_EQ(novalue::kSingleBits, 0x60AD78ECu);
    EXPECT_EQ(novalue::kReport, 1e20);
    EXPECT_EQ(novalue::kBound, 1e20);
    // Narrowed, Raport's marker is Kalvero's again.
    EXPECT_EQ(static_cast<float>(novalue::kReport), novalue::kSingle);
    // The model's and the report program's names are these definitions.
    EXPECT_EQ(kalvero::NoValue, novalue::kHeld);
    EXPECT_EQ(raport::NoValue, novalue::kReport);
}

TEST(NoValue, KalveroTakesAMagnitudeAtOrAboveTheHeldMarker)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        bool noValue;
    } cases[] = {
        {novalue::kHeld, true},   {-novalue::kHeld, true}, {2e20, true},     {inf, true},
        {-inf, true},             {std::nan(""), true},    {novalue::kReport, false},
        {-novalue::kReport, false}, {9.9e19, false},       {0.0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(novalue::isNoValue(c.value), c.noValue) << c.value;
}

// An invalid variable's archived sample is the held marker. Raport does not take it for its own
// marker (equality only), so it is a sample; but it lies outside the default range, which the
// report's own marker does not.
TEST(NoValue, ArchivedMarkerInAReportIsASampleOutsideTheDefaultRange)
{
    raport::ReportRows rows;
    raport::rec_db r;
    r.Id = 7;
    r.Kind = raport::vkSuma;
    rows.assign({r});
    ASSERT_TRUE(rows.AddSample(7, 1, 5.0));
    ASSERT_TRUE(rows.AddSample(7, 2, novalue::kHeld));
    const raport::rec_db& row = rows.Rows[0];
    EXPECT_NE(novalue::kHeld, raport::NoValue);
    EXPECT_EQ(row.AllSamples, 2);
    EXPECT_EQ(row.InRangeSamples, 1);
    EXPECT_FALSE(raport::inRange(row, novalue::kHeld));
    EXPECT_TRUE(raport::inRange(row, raport::NoValue));
    EXPECT_TRUE(raport::inRange(row, -novalue::kBound));
}

} // namespace
