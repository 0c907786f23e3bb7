#pragma once
// The no-value marker, one definition per meaning, for both programs.
//
// Kalvero's devices, configuration files and variables carry values in single precision, so its
// marker is the float nearest to 1e20; widened to a double it is 1.00000002004087734e20, not
// 1e20. Raport's marker is the double 1e20 itself, tested for equality only. Where the two
// meet (an archived sample of an invalid variable read by Raport) the sample is not Raport's
// marker: it counts as a sample, lies above the default range bound kBound, and the table view
// prints it as missing because it is at or above 1e20.
#include <bit>
#include <cmath>
#include <cstdint>

namespace novalue {

// Kalvero's marker as devices, files and variables hold it.
inline constexpr float kSingle = 1e20f;
// The same marker held in a double (a variable's value, an archived sample).
inline constexpr double kHeld = static_cast<double>(kSingle);
// Its bits, as a device's 32-bit register carries a float no-value.
inline constexpr uint32_t kSingleBits = std::bit_cast<uint32_t>(kSingle);

// Raport's marker (`NoValue` there): the double 1e20, compared for equality.
inline constexpr double kReport = 1e20;

// The double 1e20 as a bound: a formula result above it becomes no value, a report row's
// default range is [-kBound, kBound], a driver does not format a cached value at or above it.
inline constexpr double kBound = 1e20;

// Kalvero's rule: a magnitude at or above the held marker (and NaN) is no value. The double
// 1e20 itself is a value.
inline bool isNoValue(double v) { return !(std::fabs(v) < kHeld); }

} // namespace novalue
