/*
 * Keeps per-row aggregates for a report and hands out each row's value. Samples arrive by archive
 * Id and reach every row of that Id through an index (byId_ with dense_ or sparse_). reindex
 * rebuilds the index whenever Rows.size() differs from the size last indexed; indexed_ starts at
 * -1, so the first sample always builds it. AddSample and CloseInterval drive the interval report,
 * while AddSummarySample and TickInterval drive the statistics report. Output and $N references
 * both read kindValue, scaled by A and B. Exp rows evaluate their compiled expression through
 * RowOperands, whose $N words read other rows by RowValue.
 */
#include "raport/core/Accumulators.h"

#include "common/expr/Expr.h"

#include <algorithm>
#include <charconv>

namespace raport {

void ReportRows::assign(std::vector<rec_db> rows)
{
    Rows = std::move(rows);
    reindex();
}

void ReportRows::reindex()
{
    // Compiled first, so exp rows always carry programs of their current Expression after any
    // reindex.
    compileExpressions();
    const size_t n = Rows.size();
    byId_.resize(n);
    for (size_t i = 0; i < n; ++i)
        byId_[i] = static_cast<uint32_t>(i);
    // The stable sort keeps rows of one Id in list order, so they are updated in grid order.
    // Example: Ids [5,3,5] give byId_ [1,0,2].
    std::stable_sort(byId_.begin(), byId_.end(),
                     [this](uint32_t a, uint32_t b) { return Rows[a].Id < Rows[b].Id; });
    dense_.clear();
    sparse_.clear();
    if (n > 0) {
        const int64_t lo = Rows[byId_.front()].Id;
        const int64_t hi = Rows[byId_.back()].Id;
        // Dense only when the Ids span fewer than 65536 values. Example: Ids 10..20 give 11 slots
        // indexed by id-10, while Ids 3 and 70000 use the map.
        const bool dense = hi - lo < 65536;
        if (dense) {
            denseMin_ = static_cast<int32_t>(lo);
            dense_.assign(static_cast<size_t>(hi - lo + 1), Span{});
        }
        // Each run of equal Ids becomes one Span: its start in byId_ and its length. Example: for
        // byId_ [1,0,2], Id 3 is {0,1} and Id 5 is {1,2}.
        for (size_t i = 0; i < n;) {
            size_t j = i;
            const int32_t id = Rows[byId_[i]].Id;
            while (j < n && Rows[byId_[j]].Id == id)
                ++j;
            const Span s{static_cast<uint32_t>(i), static_cast<uint32_t>(j - i)};
            if (dense)
                dense_[static_cast<size_t>(static_cast<int64_t>(id) - lo)] = s;
            else
                sparse_[id] = s;
            i = j;
        }
    }
    // AddSample and AddSummarySample compare against this to rebuild only after the row count
    // changes. An Id or Expression change without a size change still needs an explicit reindex.
    indexed_ = n;
}

ReportRows::Span ReportRows::lookup(int32_t id) const
{
    // With no rows both tables are empty, so every lookup gives a count-0 span.
    if (!dense_.empty()) {
        const int64_t k = static_cast<int64_t>(id) - denseMin_;
        // Ids outside the dense range, and gaps inside it, give a count-0 span.
        if (k < 0 || k >= static_cast<int64_t>(dense_.size()))
            return {};
        return dense_[static_cast<size_t>(k)];
    }
    auto it = sparse_.find(id);
    return it == sparse_.end() ? Span{} : it->second;
}

// Value of a row by kind for output (AccumulatorValue) and for row references (RowValue); the
// two differ only for przyrost (output moves Base) and exp.
static double kindValue(const rec_db& r)
{
    switch (r.Kind) {
    case vkPierwsza:
        return r.First;
    case vkOstatnia:
        return r.Last;
    case vkSrednia:
    case vkNieSrednia:
        return r.Mean;
    case vkSuma:
        return r.Sum;
    case vkRoznica:
        return r.Last == NoValue ? NoValue : r.Last - r.First;
    case vkMinimum:
        return r.Minimum;
    case vkMaksimum:
        return r.Maximum;
    case vkLicznikP:
        return r.Samples;
    case vkLicznikT:
        return r.AllSamples;
    case vkLicznikZ:
        return r.InRangeIntervals;
    case vkLicznikO:
        return r.Intervals;
    case vkLicznikTR:
        return r.InRangeSamples;
    case vkZO:
        // Only rows that closed an interval get here; a zero divisor still gives no value.
        return r.Intervals == 0 ? NoValue : r.InRangeIntervals * 100.0 / r.Intervals;
    case vkPrzyrost:
        return r.Last == NoValue || r.Base == NoValue ? NoValue : r.Last - r.Base;
    case vkExp:
        return r.Last;
    default:
        return NoValue;
    }
}

// One statistics update of a row: the sample counters, and sum, mean, extremes and the first
// value of its interval.
static void addStatistics(rec_db& r, double value)
{
    ++r.AllSamples;
    if (inRange(r, value))
        ++r.InRangeSamples;
    // Samples is zeroed by CloseInterval or clearSamples, so the first sample after that replaces
    // the old sum, mean, extremes and First. Mean uses the count before its increment, e.g.
    // Samples 2, Sum 9 gives 3.
    if (r.Samples == 0) {
        r.Sum = r.Mean = r.Minimum = r.Maximum = r.First = value;
    } else {
        r.Sum += value;
        r.Mean = r.Sum / (r.Samples + 1);
        if (value > r.Maximum)
            r.Maximum = value;
        if (value < r.Minimum)
            r.Minimum = value;
    }
    ++r.Samples;
}

bool ReportRows::AddSample(int32_t id, TimeMs time, double value)
{
    if (indexed_ != Rows.size())
        reindex();
    const Span s = lookup(id);
    for (uint32_t k = 0; k < s.count; ++k) {
        rec_db& r = Rows[byId_[s.first + k]];
        // A gap longer than one interval restarts the increase of a przyrost row.
        if (r.LastTime + r.Interval < time)
            r.Base = NoValue;
        // Every row of the Id gets the sample, and the return is true when at least one matched.
        r.LastTime = time;
        r.Last = value;
        addStatistics(r, value);
    }
    return s.count > 0;
}

// The value that decides whether an interval is within range.
double ReportRows::closeValue(rec_db& r)
{
    switch (r.Kind) {
    case vkPierwsza:
    case vkOstatnia:
    case vkSuma:
    case vkRoznica:
    case vkMinimum:
    case vkMaksimum:
        return kindValue(r);
    case vkPrzyrost:
        // A przyrost row without a base (its start, or after a gap) measures its increase from its
        // interval's first sample. This also sets Base for later output.
        if (r.Base == NoValue)
            r.Base = r.First;
        return r.Last == NoValue ? NoValue : r.Last - r.Base;
    default: // średnia, the counters, !średnia and exp are tested by their mean
        return r.Mean;
    }
}

int ReportRows::CloseInterval()
{
    // Only rows with samples are closed and counted in Intervals.
    int kept = 0;
    for (rec_db& r : Rows) {
        if (r.Samples == 0)
            continue;
        const double v = closeValue(r);
        // Average-type rows and the others reset on opposite outcomes. Nieśrednia starts afresh
        // after an in-range interval, while every other kind starts afresh after an out-of-range
        // one and otherwise keeps accumulating.
        if (inRange(r, v)) {
            ++r.InRangeIntervals;
            if (r.Kind == vkNieSrednia)
                r.Samples = 0;
        } else if (r.Kind != vkNieSrednia) {
            r.Samples = 0;
        }
        if (r.Samples > 0)
            ++kept;
        ++r.Intervals;
    }
    return kept;
}

double ReportRows::AccumulatorValue(rec_db& row)
{
    // Setting Samples also lets $N references to this row pass RowValue's sample check.
    if (row.Kind == vkExp)
        row.Samples = 1; // an exp row is always evaluated
    if (row.Samples == 0)
        return NoValue;
    double v;
    if (row.Kind == vkExp) {
        EvalError = false;
        const expr::Result r = EvaluateRow(row);
        EvalError = r.error != expr::Error::None;
        v = EvalError ? NoValue : r.value;
        row.Last = v; // later references see this result
    } else {
        v = kindValue(row);
        // The next output gives the increase since this one. Example: Base 10 and Last 15 output
        // 5, and Base becomes 15.
        if (row.Kind == vkPrzyrost)
            row.Base = row.Last;
    }
    // Scaling applies only to real values, and range tests elsewhere use the unscaled value.
    if (v != NoValue)
        v = row.A * v + row.B;
    return v;
}

bool ReportRows::RowValue(uint32_t index, double& value)
{
    if (index >= Rows.size())
        return true;
    const rec_db& r = Rows[index];
    if (r.Samples == 0)
        return true;
    const double v = kindValue(r);
    // The row also fails when Last is NoValue, so a row whose kind yields a value still needs a
    // last sample.
    if (r.Last == NoValue || v == NoValue)
        return true;
    value = r.A * v + r.B;
    return false;
}

bool ReportRows::TickInterval(TimeMs time)
{
    bool any = false;
    for (rec_db& r : Rows) {
        // LastTime holds the time of the next tick here, so rows whose tick has not come are
        // skipped. Example: Gap 60001 and time 0 set the next tick at 60001.
        if (time < r.LastTime)
            continue;
        r.LastTime = time + Gap;
        ++r.Intervals;
        // The range is tested on the tick's running mean, and only when the tick saw samples.
        if (r.TickSamples > 0 && inRange(r, r.Last)) {
            ++r.InRangeIntervals;
            any = true;
        }
        r.TickSamples = 0;
    }
    return any;
}

bool ReportRows::AddSummarySample(int32_t id, double value)
{
    if (indexed_ != Rows.size())
        reindex();
    bool any = false;
    const Span s = lookup(id);
    for (uint32_t k = 0; k < s.count; ++k) {
        rec_db& r = Rows[byId_[s.first + k]];
        // Last is the running mean of the tick's samples. Example: 4 then 6 give TickSum 10 and
        // Last 5.
        if (r.TickSamples == 0) {
            r.TickSum = value;
            r.Last = value;
        } else {
            r.TickSum += value;
            r.Last = r.TickSum / (r.TickSamples + 1);
        }
        ++r.TickSamples;
        // One statistics update per tick: catch up while fewer updates than ticks were made.
        if (r.AllSamples != r.Intervals) {
            // Base is the first statistics value after a reset.
            if (r.Samples == 0)
                r.Base = r.Last;
            addStatistics(r, r.Last);
        }
        if (r.Samples > 0)
            any = true;
    }
    return any;
}

void ReportRows::clearSamples()
{
    for (rec_db& r : Rows)
        r.Samples = 0;
}

namespace {

// Operands of report expressions: numbers (read by the parser core) and $N, row N of the report.
struct RowOperands {
    ReportRows& rows;

    expr::Error Word(std::string_view w, bool evaluate, expr::Value& v, int& fn)
    {
        fn = -1;
        // Only "$" followed by digits is a row reference.
        if (w.size() < 2 || w[0] != '$')
            return expr::Error::UnknownWord;
        uint64_t index = 0;
        const char* first = w.data() + 1;
        const char* last = w.data() + w.size();
        for (const char* p = first; p < last; ++p)
            if (*p < '0' || *p > '9')
                return expr::Error::UnknownWord; // "$1a", "$x": not a row reference
        const auto res = std::from_chars(first, last, index);
        // When not evaluating, the word is only checked for form, so an over-large index passes
        // here.
        if (!evaluate)
            return expr::Error::None;
        double value = 0.0;
        if (res.ec != std::errc() || index > UINT32_MAX ||
            rows.RowValue(static_cast<uint32_t>(index), value))
            return expr::Error::Reference;
        v = {value, false};
        return expr::Error::None;
    }
    expr::Error Call(int, const expr::Value&, expr::Error, expr::Value& out)
    {
        out = {};
        return expr::Error::NotHere;
    }
    bool Catches(int) { return false; }
    bool TestMode() { return false; }

    // Compiled expressions: the row number is read once into the word's tag (-1: beyond any row).
    int64_t Tag(std::string_view w)
    {
        uint64_t index = 0;
        const auto res = std::from_chars(w.data() + 1, w.data() + w.size(), index);
        return res.ec != std::errc() || index > UINT32_MAX ? -1 : static_cast<int64_t>(index);
    }
    expr::Error Fetch(const expr::ProgramWord& w, std::string_view, expr::SlotCache&, expr::Value& v)
    {
        double value = 0.0;
        // A tag of -1 (unparsable or above UINT32_MAX) and any failing row both give a Reference
        // error.
        if (w.tag < 0 || rows.RowValue(static_cast<uint32_t>(w.tag), value))
            return expr::Error::Reference;
        v = {value, false};
        return expr::Error::None;
    }
};

} // namespace

void ReportRows::compileExpressions()
{
    for (rec_db& r : Rows) {
        if (r.Kind != vkExp) {
            // Non-exp rows drop any program, so a kind changed from exp holds none.
            r.Program.clear();
            continue;
        }
        RowOperands operands{*this};
        r.Program = expr::Compile(r.Expression.c_str(), operands);
    }
}

expr::Result ReportRows::ExpressionResult(const std::string& text, int level)
{
    RowOperands operands{*this};
    return expr::Evaluate(text.c_str(), level, operands);
}

expr::Result ReportRows::EvaluateRow(const rec_db& row)
{
    // A program that did not compile is evaluated from its text instead.
    if (!row.Program.compiled())
        return ExpressionResult(row.Expression, -1);
    RowOperands operands{*this};
    return expr::Run(row.Program, row.Expression.c_str(), operands);
}

void ReportRows::EvaluateExpression(const std::string& text, double& value, int level)
{
    // The error is sticky: after one failure, later calls leave value unchanged until EvalError is
    // cleared.
    if (EvalError)
        return;
    const expr::Result r = ExpressionResult(text, level);
    if (r.error != expr::Error::None) {
        EvalError = true;
        return;
    }
    value = r.value;
}

} // namespace raport
