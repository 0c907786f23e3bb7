#pragma once
// Numbers in texts that the system reads and writes with C formats ("%lf", "%f", "%d",
// "%0.2f"): configuration texts, frames, files, LinkTCP lines. Those texts always use the
// C locale (a point as decimal separator, no grouping), whatever locale the user runs the
// program in, so none of these functions depends on the process or thread locale. Texts
// shown to the user with the user's separators go through platform/format instead.
#include <cstdarg>
#include <string>
#include <string_view>

namespace platform {

// printf into a string under the C locale. Thread-safe: the locale is switched for the
// calling thread only and restored before returning.
std::string cformat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vcformat(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));

// sscanf under the C locale; the result is that of sscanf (items assigned, or EOF).
int csscanf(const char* text, const char* fmt, ...) __attribute__((format(scanf, 2, 3)));

// The C library's decimal conversion in the C locale: leading blanks, an optional sign,
// digits with an optional decimal point, an optional exponent; the text after the number is
// ignored. Hexadecimal forms, "inf" and "nan" are not numbers here. Overflow gives
// ±HUGE_VAL and underflow ±0 (or a denormal), as strtod does. Without a number the result
// is 0 and *end == s. end may be null.
double cstrtod(const char* s, const char** end = nullptr);
double cstrtod(std::string_view s, size_t* used = nullptr);

// strtol in the C locale (base 10 unless told; base 0 takes 0x and 0 prefixes): leading
// blanks, sign, digits; clamps to LONG_MIN/LONG_MAX on overflow. Without a number 0 and
// *end == s.
long cstrtol(const char* s, const char** end = nullptr, int base = 10);

// The whole text, blanks around it aside, must be one number for these to succeed; the
// result is left alone on failure.
bool parseWholeDouble(std::string_view text, double& value);
bool parseWholeLong(std::string_view text, long& value);

// The shortest text that reads back to the same double ("0.1", "1.5e-07", "1e+20").
std::string shortestDouble(double v);

} // namespace platform
