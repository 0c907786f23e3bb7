#pragma once
// What the LED displays are sent: a line of 20 seven-segment cells built from the fields of
// the shown values, and the clock registers of the three clock layouts.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalvero {

inline constexpr int kDisplayCells = 20;
inline constexpr uint8_t kSegmentPoint = 0x80;

// One display cell before encoding: a character and whether its decimal point is lit.
struct TDisplayChar {
    char c = ' ';
    bool point = false;
};

// The seven-segment code of a character: digits, "." , "-", "h" (top), "l" (bottom); 0 else.
uint8_t SevenSegmentCode(char c);

// A value's field: `width` is the length of its format text. Above the maximum "h"s, below the
// minimum "l"s, no valid value or a text longer than the width dashes; else the value
// formatted and padded on the left to the width. Cut to width mod 10 characters, then the
// separators folded into the point of the character before them.
std::vector<TDisplayChar> DisplayField(const std::string& format, double value, bool valid, bool aboveMax,
                                       bool belowMin);

// The 20 cells of a line; cells past its end are blank.
std::array<uint8_t, kDisplayCells> DisplayCells(const std::vector<TDisplayChar>& line);

// The clock registers of a layout at a date-time: kind 2 yyyy, mmdd, hhnn; kind 3 four BCD
// registers (hour|minute, month|day, weekday|yy, 0|second); any other kind hhnn, yy, mmdd.
std::vector<int16_t> ClockRegisters(int kind, double now);

// The next multiple of `periodDays` after now, counted from midnight; now when the period is
// not positive.
double NextSyncTime(double now, double periodDays);

} // namespace kalvero
