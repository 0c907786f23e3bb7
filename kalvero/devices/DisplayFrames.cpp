/*
 * Turns displayed values into seven-segment cell bytes and device clock registers, and schedules
 * clock synchronisation. DisplayField turns a value into characters carrying decimal points, the
 * fields are joined into one line, and DisplayCells encodes that line into fixed cells.
 * ClockRegisters and NextSyncTime stand apart from that path.
 */
#include "kalvero/devices/DisplayFrames.h"

#include <cmath>

#include "platform/datetime/DateTime.h"
#include "platform/format/Format.h"

namespace kalvero {

uint8_t SevenSegmentCode(char c)
{
    static constexpr uint8_t digits[] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    if (c >= '0' && c <= '9')
        return digits[c - '0'];
    switch (c) {
    case '.': return kSegmentPoint;
    case '-': return 0x40;
    case 'h': return 0x01;
    case 'l': return 0x08;
    default: return 0x00;
    }
}

std::vector<TDisplayChar> DisplayField(const std::string& format, double value, bool valid, bool aboveMax,
                                       bool belowMin)
{
    const size_t width = format.size();
    std::string field;
    // The out-of-range flags outrank the value. Each fill text has ten characters, enough for any
    // width left after the cut below.
    if (aboveMax)
        field = "hhhhhhhhhh";
    else if (belowMin)
        field = "llllllllll";
    else if (valid && std::isfinite(value)) {
        field = platform::FormatFloat(format, value);
        // Example: width 5 and the text "12.3" give " 12.3"; a six-character text becomes dashes.
        if (field.size() > width)
            field = "----------";
        else
            field.insert(0, width - field.size(), ' ');
    } else
        field = "----------";
    field.resize(std::min(field.size(), width % 10));

    std::vector<TDisplayChar> out;
    for (char c : field) {
        if (c == '.' || c == ',') {
            // A point takes no cell of its own, so " 12.3" becomes four characters with the point
            // lit on the 2.
            if (!out.empty())
                out.back().point = true; // a separator at the start is dropped
            continue;
        }
        out.push_back({c, false});
    }
    return out;
}

std::array<uint8_t, kDisplayCells> DisplayCells(const std::vector<TDisplayChar>& line)
{
    std::array<uint8_t, kDisplayCells> cells{};
    // Characters past the 20 cells are dropped, and cells{} leaves the rest at 0, which lights no
    // segment.
    for (size_t i = 0; i < cells.size() && i < line.size(); ++i)
        cells[i] = uint8_t(SevenSegmentCode(line[i].c) | (line[i].point ? kSegmentPoint : 0));
    return cells;
}

std::vector<int16_t> ClockRegisters(int kind, double now)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    platform::DecodeDateTime(now, y, mo, d, h, mi, s, ms);
    // Packs two decimal digits into one byte: 59 gives 0x59, and any higher digits are dropped.
    auto bcd = [](int v) { return ((v / 10) % 10) << 4 | v % 10; };
    // Puts the high byte first and reinterprets the word as signed so it fits the register vector.
    auto pair = [](int hi, int lo) { return int16_t(uint16_t(hi << 8 | lo)); };
    switch (kind) {
    case 2: return {int16_t(y), int16_t(mo * 100 + d), int16_t(h * 100 + mi)};
    case 3:
        return {pair(bcd(h), bcd(mi)), pair(bcd(mo), bcd(d)), pair(bcd(platform::DayOfWeek(now) - 1), bcd(y % 100)),
                pair(0, bcd(s))};
    default: return {int16_t(h * 100 + mi), int16_t(y % 100), int16_t(mo * 100 + d)};
    }
}

double NextSyncTime(double now, double periodDays)
{
    // The negated test also sends a NaN period back to now.
    if (!(periodDays > 0))
        return now;
    const double midnight = platform::DateOf(now);
    // A little slack so a time exactly on a multiple counts as reached despite rounding.
    const double steps = std::floor((now - midnight) / periodDays + 1e-9);
    return midnight + (steps + 1) * periodDays;
}

} // namespace kalvero
