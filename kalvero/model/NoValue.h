#pragma once
// The no-value marker under the model's own names (common/novalue/NoValue.h defines it). A
// value whose magnitude is at or above it is no value; invalid values are stored as it.
#include "common/novalue/NoValue.h"

namespace kalvero {

inline constexpr double NoValue = novalue::kHeld;

inline bool IsNoValue(double v) { return novalue::isNoValue(v); }

} // namespace kalvero
