#pragma once
// Row accumulators: one record per report row collects the samples of its archive variable per
// aggregation interval and hands out the value that the row's kind chooses, scaled by A and B.
// Range tests use unscaled values. Rows of kind exp compute their value from other rows through
// the report expression evaluator ($N names row N, counted from 0 in grid order).
//
// Times are archive milliseconds (TimeMs). All calls come from one thread during a walk.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/expr/Program.h"
#include "raport/core/ReportTypes.h"

namespace raport {

struct rec_db {
    int32_t Id = 0;           // archive variable id; -10 for a row of kind exp
    double Last = NoValue;    // last sample; zmienne: running tick mean; exp: last result
    double Sum = 0.0;         // sum of the interval's samples; zmienne: of the statistics values
    double TickSum = 0.0;     // zmienne: sum of the samples since the last tick
    double Minimum = 0.0;     // replaced by the first sample
    double Maximum = 0.0;
    double First = NoValue;
    double Base = NoValue;    // base of the przyrost kind
    double Mean = 0.0;
    int32_t Samples = 0;          // licznikP; zmienne: statistics updates
    int32_t TickSamples = 0;      // zmienne: samples since the last tick
    int32_t AllSamples = 0;       // licznikT
    int32_t InRangeSamples = 0;   // licznikTR
    int32_t InRangeIntervals = 0; // licznikZ
    int32_t Intervals = 0;        // licznikO
    TimeMs LastTime = 0;          // time of the last sample; zmienne: time of the next tick
    TimeMs Interval = 0;          // aggregation interval; 0 for "wszystkie"
    double RangeMin = -novalue::kBound; // the range [RangeMin, RangeMax] is closed
    double RangeMax = novalue::kBound;
    double A = 1.0; // scale
    double B = 0.0; // offset
    int32_t Kind = vkPierwsza;
    std::string Expression; // exp rows: grid column "Min"
    expr::Program Program;  // exp rows: Expression compiled by ReportRows::reindex()
    bool HasFirst = false;  // statement report: Minimum holds the period's first value
};

// A value lies within a row's range when RangeMin <= v <= RangeMax; NaN never does.
inline bool inRange(const rec_db& r, double v) { return r.RangeMin <= v && v <= r.RangeMax; }

class ReportRows {
public:
    // The records in grid order. After adding rows or changing an Id or an Expression call
    // reindex().
    std::vector<rec_db> Rows;
    // Aggregation interval + 1 ms (0 for interval 0): the tick length of the statistics report.
    TimeMs Gap = 0;
    // Error flag of the expression evaluator.
    bool EvalError = false;

    void assign(std::vector<rec_db> rows);
    void reindex();

    // Adds one archive sample to every row of that Id; true when a row matched.
    bool AddSample(int32_t id, TimeMs time, double value);
    // Ends the current interval of every row with samples; returns how many keep a value.
    int CloseInterval();
    // The row's value for output, scaled; NoValue when it has none. Moves a przyrost row's Base
    // and evaluates an exp row.
    double AccumulatorValue(rec_db& row);
    // Value of row `index` for a $N reference. Returns true when it FAILED (no such row, no
    // samples, its Last is NoValue, or it has no value); value is written only on success.
    bool RowValue(uint32_t index, double& value);
    // The tick clock of the variable-statistics report; true when a row closed a tick whose
    // mean was within its range.
    bool TickInterval(TimeMs time);
    // One sample of the variable-statistics report; true when a visited row has statistics.
    bool AddSummarySample(int32_t id, double value);

    // Samples := 0 for every row (after an output record).
    void clearSamples();

    // Evaluates an expression with $N row operands into value (top level -1). Returns at once
    // when EvalError is already set; any error sets EvalError.
    void EvaluateExpression(const std::string& text, double& value, int level = -1);
    // The full result of evaluating text (the error flag is neither read nor set).
    expr::Result ExpressionResult(const std::string& text, int level);
    // The same for an exp row's own Expression at level -1, by its compiled program.
    expr::Result EvaluateRow(const rec_db& row);

private:
    struct Span {
        uint32_t first = 0;
        uint32_t count = 0;
    };
    Span lookup(int32_t id) const;
    void compileExpressions();
    double closeValue(rec_db& r);

    // Row indexes grouped by Id, each group in list order; dense when the Ids are close together.
    std::vector<uint32_t> byId_;
    std::vector<Span> dense_;
    int32_t denseMin_ = 0;
    std::unordered_map<int32_t, Span> sparse_;
    size_t indexed_ = static_cast<size_t>(-1);
};

} // namespace raport
