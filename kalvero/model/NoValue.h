#pragma once
// The no-value marker of the whole program. Devices and the configuration file carry values in
// single precision, so the marker is the float nearest to 1e20 (1.00000002004087734e20 as a
// double), not the double 1e20. A value whose magnitude is at or above it is no value.

#include <cmath>

namespace kalvero {

inline constexpr double NoValue = static_cast<double>(1e20f);

inline bool IsNoValue(double v) { return !(std::fabs(v) < NoValue); }

} // namespace kalvero
