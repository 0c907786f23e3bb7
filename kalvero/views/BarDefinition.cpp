/*
 * Turns a bar definition's name=value text into a TBarDefinition, and turns the bound variables
 * into the points the chart draws at each refresh.
 */
#include "kalvero/views/BarDefinition.h"

#include <cmath>
#include <cstdio>

#include "kalvero/model/Flags.h"
#include "kalvero/model/NameValues.h"
#include "kalvero/model/Zmienna.h"
#include "platform/cnum/CNumber.h"

namespace kalvero {

TBarDefinition ParseBarText(std::string_view text)
{
    const NameValueList keys(text);
    TBarDefinition d;
    const std::string height = keys.Value("Height");
    if (!height.empty()) {
        long n = 0;
        // A number is clamped to 0..5000, so 9000 gives 5000. Text that is no whole number gives
        // 250.
        d.height = platform::parseWholeLong(height, n) ? static_cast<int>(std::clamp<long>(n, 0, 5000)) : 250;
    }
    const std::string format = keys.Value("format");
    if (!format.empty())
        d.format = format;
    const std::string zY = keys.Value("zY");
    if (!zY.empty()) {
        float lo = 0.0f;
        float hi = 100.0f;
        // lo and hi start at 0 and 100, so a field the scan does not fill keeps that value.
        platform::csscanf(zY.c_str(), "%f,%f", &lo, &hi);
        d.range = std::make_pair(lo, hi);
    }
    char key[16];
    for (int n = 0; n < kBarCount; ++n) {
        std::snprintf(key, sizeof key, "b%d", n);
        const std::string path = keys.Value(key);
        // Only paths starting with '$' bind a bar. Other slots bN stay empty, so the bound bars
        // may leave gaps.
        if (path.empty() || path[0] != '$')
            continue;
        d.paths[static_cast<size_t>(n)] = path;
        std::snprintf(key, sizeof key, "bd%d", n);
        const std::string label = keys.Value(key);
        d.labels[static_cast<size_t>(n)] = label.empty() ? path : label;
    }
    return d;
}

std::vector<TBarPoint> BarPoints(const std::array<TZmienna*, kBarCount>& slots,
                                 const std::array<std::string, kBarCount>& labels)
{
    std::vector<TBarPoint> points;
    for (int n = 0; n < kBarCount; ++n) {
        TZmienna* v = slots[static_cast<size_t>(n)];
        if (!v)
            continue;
        const std::string& label = labels[static_cast<size_t>(n)];
        // x stays the slot index, so bar 7 keeps its colour and its chart hint whatever the slots
        // before it hold.
        if (!v->TestFlags(zfValid)) {
            points.push_back({n, 0.0, label + " ?", true});
            continue;
        }
        // Compared as a float: a magnitude of a million or more gives no point at all, not even a
        // grey one.
        const float value = static_cast<float>(v->GetValue(nullptr));
        if (std::fabs(value) < 1000000.0f)
            points.push_back({n, value, label, false});
    }
    return points;
}

} // namespace kalvero
