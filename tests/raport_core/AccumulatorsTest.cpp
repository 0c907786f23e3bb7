/*
 * Checks ReportRows, which keeps per-row accumulators. AddSample sends a sample to every row with
 * its Id, CloseInterval ends an interval, AccumulatorValue reads a row's scaled result, and
 * clearSamples resets the sample counts before the next interval. play drives that interval path.
 * playStatistics drives the other path, TickInterval with AddSummarySample. Exp rows compute their
 * value from earlier rows' results through the expression evaluator. They are checked on fixed
 * cases and, for the compiled program, against the text evaluator on a random batch.
 */
#include "raport/core/Accumulators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TokenSoup.h"

using namespace raport;

namespace {

// One step of an interval-table walk: a sample, or the end of an interval.
struct Step {
    bool close;
    TimeMs time;
    int32_t id;
    double value;
};
// S makes a sample with id 1 by default, so single-row cases need no id. C marks the end of an
// interval, and its other fields are unused.
Step S(TimeMs t, double v, int32_t id = 1) { return {false, t, id, v}; }
const Step C{true, 0, 0, 0};

// An exp row gets Id -10 whatever id is passed, so no sample with a real id reaches it. Interval
// 10 is the gap the przyrost restart rule measures against.
rec_db row(int kind, int32_t id = 1, TimeMs interval = 10)
{
    rec_db r;
    r.Id = kind == vkExp ? -10 : id;
    r.Kind = kind;
    r.Interval = interval;
    return r;
}

using Output = std::optional<std::vector<double>>; // nothing: no output record for that interval

// Plays the steps as the interval readers call the accumulators: at each close, an output record
// of every row's AccumulatorValue when some row kept a value, then Samples := 0.
std::vector<Output> play(ReportRows& rows, const std::vector<Step>& steps)
{
    std::vector<Output> out;
    for (const Step& s : steps) {
        if (!s.close) {
            rows.AddSample(s.id, s.time, s.value);
            continue;
        }
        // A record is written only when CloseInterval reports at least one row with a value. Every
        // row is read, including rows without one, and only then are the sample counts reset by
        // clearSamples.
        if (rows.CloseInterval() > 0) {
            std::vector<double> rec;
            for (rec_db& r : rows.Rows)
                rec.push_back(rows.AccumulatorValue(r));
            rows.clearSamples();
            out.push_back(rec);
        } else {
            out.push_back(std::nullopt);
        }
    }
    return out;
}

// Interval 1: 3, 5, 4; interval 2: 10, 6; interval 3: nothing; interval 4, after a gap: 2.
const std::vector<Step> kSteps = {S(1, 3), S(2, 5), S(3, 4), C, S(11, 10), S(12, 6), C, C, S(31, 2), C};
// N marks an expected NoValue in the tables below.
const double N = NoValue;

struct KindCase {
    const char* what;
    int kind;
    double min, max, a, b;
    std::vector<std::optional<double>> values; // per close: the row's output, or no record
    // The row's four counters after all steps. The interval with no samples is not counted, so
    // four closes give at most 3 intervals.
    int intervals, inRangeIntervals, allSamples, inRangeSamples;
};

} // namespace

TEST(AccumulatorsTest, EveryValueKindOverIntervals)
{
    const std::nullopt_t none = std::nullopt;
    const double lo = -1e20, hi = 1e20;
    // Worked through kSteps: średnia is (3+5+4)/3 = 4, (10+6)/2 = 8, nothing, 2. różnica is last
    // minus first: 4-3 = 1, 6-10 = -4, 2-2 = 0. licznikP counts each interval's samples (3, 2, 1)
    // and licznikT adds them up (3, 5, 6). przyrost gives 4-3 = 1, then 6-4 = 2, then restarts
    // after the gap from 12 to 31: 2-2 = 0. Scaled średnia is 2*mean+1: 9, 17, 5. In range [0, 5]
    // with A = 10, the means 4 and 2 give 40 and 20, and 8 is out.
    const KindCase cases[] = {
        {"pierwsza", vkPierwsza, lo, hi, 1, 0, {3, 10, none, 2}, 3, 3, 6, 6},
        {"ostatnia", vkOstatnia, lo, hi, 1, 0, {4, 6, none, 2}, 3, 3, 6, 6},
        {"średnia", vkSrednia, lo, hi, 1, 0, {4, 8, none, 2}, 3, 3, 6, 6},
        {"suma", vkSuma, lo, hi, 1, 0, {12, 16, none, 2}, 3, 3, 6, 6},
        {"różnica", vkRoznica, lo, hi, 1, 0, {1, -4, none, 0}, 3, 3, 6, 6},
        {"minimum", vkMinimum, lo, hi, 1, 0, {3, 6, none, 2}, 3, 3, 6, 6},
        {"maksimum", vkMaksimum, lo, hi, 1, 0, {5, 10, none, 2}, 3, 3, 6, 6},
        {"licznikP restarts per interval", vkLicznikP, lo, hi, 1, 0, {3, 2, none, 1}, 3, 3, 6, 6},
        {"licznikT grows", vkLicznikT, lo, hi, 1, 0, {3, 5, none, 6}, 3, 3, 6, 6},
        {"licznikZ grows", vkLicznikZ, lo, hi, 1, 0, {1, 2, none, 3}, 3, 3, 6, 6},
        {"licznikO counts intervals with samples", vkLicznikO, lo, hi, 1, 0, {1, 2, none, 3}, 3, 3, 6, 6},
        {"licznikTR grows", vkLicznikTR, lo, hi, 1, 0, {3, 5, none, 6}, 3, 3, 6, 6},
        {"Z/O%", vkZO, lo, hi, 1, 0, {100, 100, none, 100}, 3, 3, 6, 6},
        {"przyrost: last - first, then last - previous last, restart after a gap", vkPrzyrost, lo, hi, 1, 0,
         {1, 2, none, 0}, 3, 3, 6, 6},
        {"!średnia in range never gives a value", vkNieSrednia, lo, hi, 1, 0, {none, none, none, none}, 3, 3, 6, 6},
        // Range [4.5, 100]: means 4, 8, 2.
        {"średnia out of range: no value, counted in licznikO only", vkSrednia, 4.5, 100, 1, 0,
         {none, 8, none, none}, 3, 1, 6, 3},
        {"!średnia gives only out-of-range means", vkNieSrednia, 4.5, 100, 1, 0, {4, none, none, 2}, 3, 1, 6, 3},
        {"Z/O% over a range", vkZO, 4.5, 100, 1, 0, {none, 50, none, none}, 3, 1, 6, 3},
        {"licznikTR over a range", vkLicznikTR, 4.5, 100, 1, 0, {none, 3, none, none}, 3, 1, 6, 3},
        {"maksimum tested by its own value", vkMaksimum, 4.5, 100, 1, 0, {5, 10, none, none}, 3, 2, 6, 3},
        // Scale and offset apply to the output only; range tests use unscaled values.
        {"średnia scaled", vkSrednia, lo, hi, 2, 1, {9, 17, none, 5}, 3, 3, 6, 6},
        {"range on unscaled values", vkSrednia, 0, 5, 10, 0, {40, none, none, 20}, 3, 2, 6, 4},
        {"counter scaled", vkLicznikP, lo, hi, 2, 0.5, {6.5, 4.5, none, 2.5}, 3, 3, 6, 6},
    };
    // Each case gets a fresh row and a fresh ReportRows, so no counter carries over from the case
    // before.
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.what);
        rec_db r = row(c.kind);
        r.RangeMin = c.min;
        r.RangeMax = c.max;
        r.A = c.a;
        r.B = c.b;
        ReportRows rows;
        rows.assign({r});
        const auto out = play(rows, kSteps);
        ASSERT_EQ(out.size(), c.values.size());
        for (size_t i = 0; i < out.size(); ++i) {
            if (!c.values[i]) {
                EXPECT_FALSE(out[i].has_value()) << "interval " << i;
            } else {
                ASSERT_TRUE(out[i].has_value()) << "interval " << i;
                EXPECT_DOUBLE_EQ((*out[i])[0], *c.values[i]) << "interval " << i;
            }
        }
        // Results are read back from rows.Rows, not from the local r that was passed to assign.
        const rec_db& f = rows.Rows[0];
        EXPECT_EQ(f.Intervals, c.intervals);
        EXPECT_EQ(f.InRangeIntervals, c.inRangeIntervals);
        EXPECT_EQ(f.AllSamples, c.allSamples);
        EXPECT_EQ(f.InRangeSamples, c.inRangeSamples);
    }
}

TEST(AccumulatorsTest, SamplesGoToEveryRowOfTheirIdInListOrder)
{
    ReportRows rows;
    // Two rows share Id 7, so each sample with Id 7 reaches both row 0 and row 2. Row 1, with Id
    // 3, never gets one.
    rows.assign({row(vkSuma, 7), row(vkMaksimum, 3), row(vkPierwsza, 7), row(vkSuma, 100000)});
    EXPECT_TRUE(rows.AddSample(7, 1, 2.0));
    EXPECT_TRUE(rows.AddSample(7, 2, 5.0));
    EXPECT_FALSE(rows.AddSample(-1, 2, 9.0)) << "a marker row matches nothing";
    EXPECT_FALSE(rows.AddSample(8, 3, 9.0));
    EXPECT_TRUE(rows.AddSample(100000, 3, 4.0)) << "Ids far apart are found too";
    EXPECT_EQ(rows.Rows[0].Sum, 7.0);
    EXPECT_EQ(rows.Rows[2].First, 2.0);
    EXPECT_EQ(rows.Rows[1].Samples, 0);
    EXPECT_EQ(rows.Rows[3].Sum, 4.0);

    // Changing an Id takes effect after reindex().
    rows.Rows[1].Id = 8;
    // reindex is needed before the new Id 8 is matched.
    rows.reindex();
    EXPECT_TRUE(rows.AddSample(8, 4, 1.0));
    EXPECT_EQ(rows.Rows[1].Maximum, 1.0);
}

TEST(AccumulatorsTest, PrzyrostRestartsAfterAGapLongerThanOneInterval)
{
    // Interval 10: a gap of more than 10 between samples clears Base, so the next interval's
    // increase starts from its own first sample.
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::vector<double> values;
    } cases[] = {
        {"no gap", {S(1, 1), S(5, 3), C, S(12, 10), C, S(20, 12), C}, {2, 7, 2}},
        {"gap of exactly one interval keeps Base", {S(1, 1), S(5, 3), C, S(15, 10), C}, {2, 7}},
        {"longer gap restarts", {S(1, 1), S(5, 3), C, S(16, 10), S(18, 11), C}, {2, 1}},
    };
    // Worked: with no gap, 3-1 = 2, 10-3 = 7, 12-10 = 2. With a longer gap, 16-5 = 11 is more than
    // 10, so the increase starts again at 10 and 11-10 = 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReportRows rows;
        rows.assign({row(vkPrzyrost)});
        const auto out = play(rows, c.steps);
        ASSERT_EQ(out.size(), c.values.size());
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_TRUE(out[i].has_value());
            EXPECT_DOUBLE_EQ((*out[i])[0], c.values[i]) << i;
        }
    }
}

TEST(AccumulatorsTest, ExpRows)
{
    struct Case {
        const char* what;
        std::vector<rec_db> rows;
        std::vector<Step> steps;
        std::vector<Output> out;
    };
    // Built through row(), so the exp row has Id -10 and takes no samples.
    auto exp = [](const char* text, double a = 1, double b = 0) {
        rec_db r = row(vkExp);
        r.Expression = text;
        r.A = a;
        r.B = b;
        return r;
    };
    auto scaled = [](rec_db r, double b) {
        r.B = b;
        return r;
    };
    // $n is the n-th row in the list, not an Id. In the first case $0 is 1+2 = 3 and $1 is 4, so
    // (3+4*2)*2+1 = 23. Rows are read in list order: $0 of the przyrost row 0 is read after row
    // 0's own output moved its Base, giving 0 increase plus B 0.5, while $3 is read before row 3's
    // output and gives 1.
    const Case cases[] = {
        {"references other rows; scaled by its own A and B",
         {row(vkSuma, 1), row(vkSrednia, 2), exp("$0 + $1 * 2", 2, 1)},
         {S(1, 1, 1), S(2, 2, 1), S(3, 4, 2), C},
         {std::vector<double>{3, 4, 23}}},
        {"a referenced row without a value in this interval makes it NoValue",
         {row(vkSuma, 1), row(vkSrednia, 2), exp("$0 + $1")},
         {S(1, 1, 1), S(3, 4, 2), C, S(11, 5, 1), C},
         {std::vector<double>{1, 4, 5}, std::vector<double>{5, N, N}}},
        {"never keeps an interval by itself", {row(vkSuma, 1), exp("1")}, {C, S(11, 5, 1), C},
         {std::nullopt, std::vector<double>{5, 1}}},
        {"an empty expression gives 0, so the row shows its B", {row(vkSuma, 1), exp("", 3, 7)}, {S(1, 1, 1), C},
         {std::vector<double>{1, 7}}},
        {"a faulty expression gives NoValue for that row only", {row(vkSuma, 1), exp("$0 / 0"), exp("$0 * 2")},
         {S(1, 4, 1), C}, {std::vector<double>{4, N, 8}}},
        {"a reference past the last row fails", {row(vkSuma, 1), exp("$2")}, {S(1, 4, 1), C},
         {std::vector<double>{4, N}}},
        {"a przyrost row before the exp row already moved its Base: the reference gives its B",
         {scaled(row(vkPrzyrost, 1), 0.5), exp("$0"), exp("$3"), row(vkPrzyrost, 1)},
         {S(1, 3, 1), S(2, 4, 1), C},
         {std::vector<double>{1.5, 0.5, 1, 1}}},
        {"a later exp row sees the result of an earlier one", {row(vkSuma, 1), exp("$0 + 1"), exp("$1 * 10")},
         {S(1, 2, 1), C}, {std::vector<double>{2, 3, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportRows rows;
        rows.assign(c.rows);
        const auto out = play(rows, c.steps);
        ASSERT_EQ(out.size(), c.out.size());
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_EQ(out[i].has_value(), c.out[i].has_value()) << i;
            if (!out[i])
                continue;
            ASSERT_EQ(out[i]->size(), c.out[i]->size());
            for (size_t k = 0; k < out[i]->size(); ++k)
                EXPECT_DOUBLE_EQ((*out[i])[k], (*c.out[i])[k]) << i << "/" << k;
        }
    }
}

// RowValue returns false on success and true on failure. Row 0 is a sum of 4, giving 2*4+1 = 9.
// Index 3 and the largest uint32_t are past the last row.
TEST(AccumulatorsTest, RowValue)
{
    ReportRows rows;
    rec_db a = row(vkSuma, 1);
    a.A = 2;
    a.B = 1;
    rec_db przyrost = row(vkPrzyrost, 2);
    rows.assign({a, row(vkSrednia, 3), przyrost});
    rows.AddSample(1, 1, 4.0);
    rows.AddSample(2, 1, 10.0);
    rows.AddSample(2, 2, 15.0);
    rows.CloseInterval();
    double v = -1;
    EXPECT_FALSE(rows.RowValue(0, v));
    EXPECT_EQ(v, 9.0);
    v = -1;
    EXPECT_TRUE(rows.RowValue(1, v)) << "no samples";
    EXPECT_EQ(v, -1.0) << "value untouched on failure";
    EXPECT_TRUE(rows.RowValue(3, v));
    EXPECT_TRUE(rows.RowValue(static_cast<uint32_t>(-1), v));
    // przyrost: as AccumulatorValue, without moving Base.
    EXPECT_FALSE(rows.RowValue(2, v));
    // 15-10 = 5, and repeated reads through RowValue keep giving 5.
    EXPECT_EQ(v, 5.0);
    EXPECT_FALSE(rows.RowValue(2, v));
    EXPECT_EQ(v, 5.0);
    EXPECT_EQ(rows.AccumulatorValue(rows.Rows[2]), 5.0);
    EXPECT_FALSE(rows.RowValue(2, v));
    EXPECT_EQ(v, 0.0) << "AccumulatorValue moved Base to Last";
}

namespace {

struct Stat {
    TimeMs time;
    double value;
};

// The variable-statistics calling order: per record TickInterval then AddSummarySample; at the end
// TickInterval(end).
void playStatistics(ReportRows& rows, const std::vector<Stat>& samples, TimeMs end)
{
    for (const Stat& s : samples) {
        rows.TickInterval(s.time);
        rows.AddSummarySample(1, s.value);
    }
    rows.TickInterval(end);
}

} // namespace

// After each tick only the first sample counts. With gap 0 every sample is a tick: sum 2+4+9 = 15,
// mean 5, przyrost 9-2 = 7, and the 4 ticks, counting the one at the end, against 3 with samples
// give Z/O 75. With 10 ms ticks the samples taken are 2 and 8: sum 10, mean 5, przyrost 6,
// licznikT 2.
TEST(AccumulatorsTest, StatisticsTakeTheFirstSampleAfterEachTick)
{
    const struct {
        const char* what;
        TimeMs gap;
        std::vector<Stat> samples;
        std::vector<std::pair<int, double>> expect; // kind, value
    } cases[] = {
        {"interval wszystkie: every sample is a tick",
         0,
         {{1, 2}, {2, 4}, {3, 9}},
         {{vkSrednia, 5}, {vkSuma, 15}, {vkOstatnia, 9}, {vkPierwsza, 2}, {vkMaksimum, 9}, {vkMinimum, 2},
          {vkLicznikO, 4}, {vkLicznikZ, 3}, {vkLicznikT, 3}, {vkZO, 75}, {vkPrzyrost, 7}, {vkRoznica, 7}}},
        {"ticks of 10 ms: the tick mean feeds ostatnia and licznikZ",
         10,
         {{1, 2}, {2, 4}, {5, 6}, {12, 8}},
         {{vkSrednia, 5}, {vkOstatnia, 8}, {vkLicznikO, 2}, {vkLicznikZ, 1}, {vkPrzyrost, 6}, {vkLicznikT, 2},
          {vkSuma, 10}}},
        {"one statistics update: średnia is that value", 1000, {{5, 3}, {6, 7}}, {{vkSrednia, 3}, {vkLicznikT, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [kind, value] : c.expect) {
            ReportRows rows;
            // The row's Interval is one less than Gap, and 0 when Gap is 0.
            rec_db r = row(kind, 1, c.gap > 0 ? c.gap - 1 : 0);
            r.LastTime = 0;
            rows.assign({r});
            rows.Gap = c.gap;
            playStatistics(rows, c.samples, 20);
            EXPECT_DOUBLE_EQ(rows.AccumulatorValue(rows.Rows[0]), value) << kValueKindNames[kind];
        }
    }
}

TEST(AccumulatorsTest, TickCountsIntervalsWithoutSamplesAndTestsTheMean)
{
    ReportRows rows;
    rec_db r = row(vkLicznikZ, 1);
    r.RangeMin = 0;
    r.RangeMax = 5;
    rec_db other = row(vkLicznikO, 2);
    rows.assign({r, other});
    rows.Gap = 10;
    // Ticks fall at 0, 10 and 20. The call at 25 is not a tick, so each row counts 3 intervals,
    // and LastTime ends at the next tick, 30.
    EXPECT_FALSE(rows.TickInterval(0)) << "no samples yet: counted, not tested";
    rows.AddSummarySample(1, 3);
    rows.AddSummarySample(1, 6); // tick mean 4.5: within
    EXPECT_TRUE(rows.TickInterval(10));
    rows.AddSummarySample(1, 9); // tick mean 9: outside
    EXPECT_FALSE(rows.TickInterval(20));
    EXPECT_FALSE(rows.TickInterval(25)) << "before the next tick";
    EXPECT_EQ(rows.Rows[0].Intervals, 3);
    EXPECT_EQ(rows.Rows[0].InRangeIntervals, 1);
    EXPECT_EQ(rows.Rows[1].Intervals, 3) << "a row without samples still counts its ticks";
    EXPECT_EQ(rows.Rows[1].LastTime, 30);
}

namespace {

// Rows with fixed values for $0..$2 (ostatnia, Last set) and an exp row at $3.
double evaluate(const char* text, bool& error)
{
    // Three ostatnia rows with Samples = 1 and Last set give $0 = 3, $1 = 4 and $2 = -2 without
    // playing any samples. A NoValue result is reported as an error.
    ReportRows rows;
    std::vector<rec_db> v;
    for (double x : {3.0, 4.0, -2.0}) {
        rec_db r = row(vkOstatnia);
        r.Samples = 1;
        r.Last = x;
        v.push_back(r);
    }
    rec_db e = row(vkExp);
    e.Expression = text;
    v.push_back(e);
    rows.assign(v);
    const double out = rows.AccumulatorValue(rows.Rows[3]);
    error = out == NoValue;
    return out;
}

} // namespace

// The results fix precedence and grouping. 8-3-2 = 3 and 2^3^2 = 64 group from the left. 8>>1>>1 =
// 8 groups from the right, as 8>>(1>>1). 2*3&1 = 2 means & binds tighter than *, and !1+1 = 1
// means ! binds tighter than +. 1e5 is read as a number but 1e-5 is not. An empty or blank text
// gives 0.
const struct ExpressionCase {
    const char* text;
    double value; // NoValue: the expression fails
} kExpressionCases[] = {
    {"$0 + $1", 7},
    {" $0 *$2 ", -6},
    {"$0<=$1", 1},
    {"$0 < = $1", N}, // a blank inside a two-character operator
    {"$4", N},        // no such row
    {"$3", N},        // the exp row itself has no result yet
    {"10/0", N},
    {"5%0", N},
    {"8-3-2", 3},
    {"2^3^2", 64},
    {"8>>1>>1", 8},
    {"6&3&1", 0},
    {"2*3&1", 2},
    {"-3*2", -6},
    {"2*-3", -6}, // unary minus binds to its operand
    {"2^-1", 0.5},
    {"1<2<3", 1},
    {"1&&0||1", 1},
    {"!0", 1},
    {"!1+1", 1},
    {"(1+2)*3", 9},
    {"(1+2", N}, // unbalanced
    {"1)+2", N},
    {"(1))+2", N},
    {"2(3)", N},
    {"a=b", N},
    {"x", N},
    {"Sin($0)", N}, // no functions in report expressions
    {"12abc", N},
    {"1e-5", N},
    {"1e5", 100000},
    {"$1a", N},
    {"$", N},
    {"$99999999999", N},
    {"", 0},
    {"   ", 0},
    {"1e308*10", N}, // overflow
};

TEST(AccumulatorsTest, ExpressionsOnRowOperands)
{
    for (const auto& c : kExpressionCases) {
        bool error = false;
        const double v = evaluate(c.text, error);
        // A NoValue in the table means the expression must fail, whatever value comes back.
        if (c.value == N)
            EXPECT_TRUE(error) << c.text << " gave " << v;
        else
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
}

// Compiled row expressions against the text evaluator, on the table above and a random batch:
// the same value bit for bit, the same error kind and position, at both start levels.
TEST(AccumulatorsTest, CompiledExpressionsGiveTheTextResults)
{
    std::vector<std::string> texts;
    for (const auto& c : kExpressionCases)
        texts.push_back(c.text);
    test_support::TokenSoup soup(4111u, {"$0", "$1", "$2", "$3", "$4", "$1a", "$", "$99999999999",
                                         "x", "$ 1", "$-1"}, {"Sin"});
    // The texts from the fixed table come first, then 3000 texts from soup.Next().
    for (int i = 0; i < 3000; ++i)
        texts.push_back(soup.Next());
    int failed = 0;
    for (const std::string& text : texts) {
        ReportRows rows;
        std::vector<rec_db> v;
        for (double x : {3.0, 4.0, -2.0}) {
            rec_db r = row(vkOstatnia);
            r.Samples = 1;
            r.Last = x;
            v.push_back(r);
        }
        rec_db e = row(vkExp);
        e.Expression = text;
        v.push_back(e);
        rows.assign(v);
        const rec_db& exp = rows.Rows[3];
        // An empty expression is the one text not required to compile.
        if (!text.empty()) {
            ASSERT_TRUE(exp.Program.compiled()) << text;
        }
        const expr::Result compiled = rows.EvaluateRow(exp);
        // The compiled result must match the text evaluator started at both levels, -1 and 0, in
        // error kind, stop position and value.
        for (int level : {-1, 0}) {
            const expr::Result byText = rows.ExpressionResult(exp.Expression, level);
            SCOPED_TRACE("\"" + text + "\" level " + std::to_string(level));
            ASSERT_EQ(compiled.error, byText.error);
            ASSERT_EQ(compiled.stop, byText.stop);
            if (byText.error == expr::Error::None) {
                // memcmp compares the bits, so 0 against -0, or NaNs with different bits, count as
                // a mismatch.
                ASSERT_EQ(std::memcmp(&compiled.value, &byText.value, sizeof(double)), 0)
                    << compiled.value << " vs " << byText.value;
            }
        }
        failed += compiled.error != expr::Error::None;
    }
    // Between 5% and 95% of the texts must fail, so the batch tests both failing and succeeding
    // expressions.
    EXPECT_GT(failed, static_cast<int>(texts.size()) / 20);
    EXPECT_LT(failed, static_cast<int>(texts.size()) * 19 / 20);
}

TEST(AccumulatorsTest, EvaluatorWindsDownOnceTheFlagIsSet)
{
    ReportRows rows;
    double v = 42;
    // With EvalError already set, EvaluateExpression returns without writing v. After the flag is
    // cleared it evaluates normally and leaves the flag false on success.
    rows.EvalError = true;
    rows.EvaluateExpression("1+1", v);
    EXPECT_EQ(v, 42.0) << "returns at once without writing";
    rows.EvalError = false;
    rows.EvaluateExpression("1+1", v);
    EXPECT_EQ(v, 2.0);
    EXPECT_FALSE(rows.EvalError);
}
