#include "kalvero/harm/HarmonicsReader.h"

#include <cmath>

#include "common/novalue/NoValue.h"
#include "kalvero/devices/Abvo.h"
#include "kalvero/model/Slownik.h"

namespace kalvero {

namespace {

// Meters answer "no value" with 1e20, as a float or as a double.
bool Missing(double v) { return !(std::fabs(v) < novalue::kBound); }

} // namespace

std::vector<TSlownik*> OfferedMeters(TZmienna* first)
{
    std::vector<TSlownik*> meters;
    THarmonicGroups groups{};
    for (TZmienna* o = first; o; o = o->Next())
        if (auto* meter = dynamic_cast<TSlownik*>(o); meter && HarmonicGroupsOf(o->kind, groups))
            meters.push_back(meter);
    return meters;
}

THarmonicsView ReadHarmonics(TSlownik& meter, int quantity)
{
    THarmonicsView view;
    THarmonicGroups groups{};
    if (quantity < 0 || quantity > 5 || !HarmonicGroupsOf(meter.kind, groups))
        return view;
    std::string value, name;
    meter.ValueWithUnit(groups.distortion * 100, value, name);
    const double distortion = meter.ValueWithUnit(groups.distortion * 100 + quantity + 1, value, name);
    view.lines.push_back(name + " = " + value);
    if (Missing(distortion))
        return view;
    const int h = groups.harmonics[quantity] * 100;
    meter.ValueWithUnit(h, value, name);
    for (int n = 1; n <= 25; ++n) {
        const double w = meter.ValueWithUnit(h + n, value, name);
        if (Missing(w))
            continue;
        view.lines.push_back(name + " = " + value);
        // The fundamental is listed but not drawn: the bars show the harmonics against it.
        if (n >= 2)
            view.bars.push_back({n, w, name});
    }
    return view;
}

} // namespace kalvero
