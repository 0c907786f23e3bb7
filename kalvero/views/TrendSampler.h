#pragma once
// The trend window's data without its widgets: one history per curve that is on, for every
// trend of the configuration, sampled at the curve's step whether or not its trend is shown,
// and the time axis of the trend on screen. At most kMaxPoints points per curve; a sample of
// a variable without a valid value is a gap (y = NoValue).
#include <cstddef>
#include <vector>

namespace kalvero {

class TSystem;
class TTrend;
struct TKrzywa;

class TTrendSampler {
public:
    static constexpr size_t kMaxPoints = 201;

    struct History {
        TTrend* trend = nullptr;
        int curve = 0; // 0 to 7: the colour
        TKrzywa* krzywa = nullptr;
        std::vector<double> xs, ys;
    };

    // Starts afresh from the trend list of system: histories of every curve that is on, the
    // curves' owners and variables bound (by path from the root).
    void Build(TSystem& system);
    void Clear();

    // The trend on screen: its span and a time axis from now - 0.9 span to now + 0.1 span.
    // A trend no longer in the trend list (deleted since Build) shows nothing.
    void Show(TTrend* trend, double now);

    // One timer tick: nothing in edit mode; otherwise a sample of every due curve and the
    // time axis moved on by a tenth of the span once now passes its end. True when a point
    // was added or the axis moved.
    bool Sample(double now, bool editMode);

    const std::vector<TTrend*>& Trends() const { return trends_; }
    const std::vector<History>& Histories() const { return histories_; }
    TTrend* Shown() const { return shown_; }
    double Span() const { return span_; }
    double AxisMin() const { return axisMin_; }
    double AxisMax() const { return axisMax_; }

private:
    bool InTrendList(const TTrend* trend) const;

    TSystem* system_ = nullptr;
    std::vector<TTrend*> trends_;
    std::vector<History> histories_;
    TTrend* shown_ = nullptr;
    double span_ = 0.0;
    double axisMin_ = 0.0;
    double axisMax_ = 0.0;
};

} // namespace kalvero
