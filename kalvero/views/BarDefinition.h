#pragma once
// Bar-graph definitions and the bars they give: at most 20 bars, each bound to a variable by
// path. Texts are Windows-1250 bytes.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvero {

class TZmienna;

inline constexpr int kBarCount = 20;

struct TBarDefinition {
    std::optional<int> height;  // pixels of the bar area; none: kept
    std::string format = " ";   // value format of the legend
    std::optional<std::pair<float, float>> range; // none: automatic value axis
    std::array<std::string, kBarCount> paths;  // empty: the bar is unbound
    std::array<std::string, kBarCount> labels; // the "bd" text, or the path
};

TBarDefinition ParseBarText(std::string_view text);

struct TBarPoint {
    int x = 0;
    double value = 0.0;
    std::string label;
    bool grey = false; // no valid value: height 0, grey, label ending in " ?"
};

// The bars the refresh shows for the bound slots (null: none). Valid values below a million
// in magnitude give a bar; larger ones none.
std::vector<TBarPoint> BarPoints(const std::array<TZmienna*, kBarCount>& slots,
                                 const std::array<std::string, kBarCount>& labels);

} // namespace kalvero
