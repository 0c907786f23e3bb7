/*
 * Keeps the sampled point histories of the trend curves and the time window the shown trend's axis
 * covers. Build collects the trends of the trend list and makes one History for each switched-on
 * curve, holding a pointer into its trend. Sample appends points when a curve's step is due and
 * scrolls the window. Show picks the trend whose window is tracked. Build sets the system that
 * Show checks against, so Show finds no trend before it.
 */
#include "kalvero/views/TrendSampler.h"

#include "kalvero/model/FixedLists.h"
#include "kalvero/model/Flags.h"
#include "kalvero/model/NoValue.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ViewDefinitions.h"

namespace kalvero {

void TTrendSampler::Clear()
{
    trends_.clear();
    histories_.clear();
    shown_ = nullptr;
}

void TTrendSampler::Build(TSystem& system)
{
    Clear();
    system_ = &system;
    TZmienna* list = system.FindList(kKindTrendList);
    if (!list)
        return;
    for (TZmienna* o = list->FirstChild(0); o; o = o->Next()) {
        auto* trend = dynamic_cast<TTrend*>(o);
        if (!trend)
            continue;
        trends_.push_back(trend);
        for (int n = 0; n < kCurveCount; ++n) {
            TKrzywa& k = trend->curves[static_cast<size_t>(n)];
            // Every curve gets its owner's id, including the ones that are switched off.
            k.ownerId = trend->id;
            if (!k.on)
                continue;
            // A path that finds nothing leaves the variable null, and Sample skips that curve.
            k.variable = system.FindByPath(k.path, 0);
            histories_.push_back(History{trend, n, &k, {}, {}});
        }
    }
}

bool TTrendSampler::InTrendList(const TTrend* trend) const
{
    TZmienna* list = system_ ? system_->FindList(kKindTrendList) : nullptr;
    for (TZmienna* o = list ? list->FirstChild(0) : nullptr; o; o = o->Next())
        if (o == trend)
            return true;
    return false;
}

void TTrendSampler::Show(TTrend* trend, double now)
{
    // A trend no longer in the list counts as none, so shown_ is cleared.
    if (trend && !InTrendList(trend))
        trend = nullptr;
    shown_ = trend;
    if (!trend)
        return;
    span_ = trend->span;
    // With span 100 and now 1000, the axis runs from 910 to 1010: 90% past and 10% ahead.
    axisMin_ = now - 0.9 * span_;
    axisMax_ = now + 0.1 * span_;
}

bool TTrendSampler::Sample(double now, bool editMode)
{
    // In edit mode nothing is sampled and the axis does not move.
    if (editMode)
        return false;
    bool changed = false;
    for (History& h : histories_) {
        TKrzywa& k = *h.krzywa;
        if (!k.variable || now < k.nextSample)
            continue;
        // The next time is counted from now, not from the missed schedule.
        k.nextSample = now + k.step;
        h.xs.push_back(now);
        h.ys.push_back(k.variable->TestFlags(zfValid) ? static_cast<float>(k.variable->GetValue(nullptr)) : NoValue);
        // The oldest point is dropped, so each history holds at most kMaxPoints points.
        if (h.xs.size() > kMaxPoints) {
            h.xs.erase(h.xs.begin());
            h.ys.erase(h.ys.begin());
        }
        changed = true;
    }
    // With span 100, axisMax 1010 and now 1011, the window becomes 921 to 1021.
    if (now > axisMax_) {
        axisMax_ = now + 0.1 * span_;
        axisMin_ = axisMax_ - span_;
        changed = true;
    }
    return changed;
}

} // namespace kalvero
