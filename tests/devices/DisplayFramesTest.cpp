/*
 * Checks the display helpers without any device: DisplayField turns a format and a value into
 * display characters, DisplayCells turns a line of them into seven-segment cells, ClockRegisters
 * lays a date-time out per layout number, and NextSyncTime finds the next clock sync. LineOf and
 * Cells build whole lines, so each expected result is compared at the full line length.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kalvero/devices/DisplayFrames.h"
#include "platform/datetime/DateTime.h"

namespace kalvero {
namespace {

// Every line starts with two blank characters, so each expected line in these cases begins with
// two zero cells.
std::vector<uint8_t> LineOf(const std::vector<std::vector<TDisplayChar>>& fields)
{
    std::vector<TDisplayChar> line{{' ', false}, {' ', false}};
    for (const auto& f : fields)
        line.insert(line.end(), f.begin(), f.end());
    const auto cells = DisplayCells(line);
    return {cells.begin(), cells.end()};
}

// Pads the expected head with zero cells up to kDisplayCells, the length DisplayCells always
// returns.
std::vector<uint8_t> Cells(std::vector<uint8_t> head)
{
    head.resize(kDisplayCells, 0);
    return head;
}

TEST(DisplayFrames, FieldsBecomeSevenSegmentCells)
{
    struct Case {
        const char* name;
        std::string format;
        double value;
        bool valid, above, below;
        std::vector<uint8_t> cells;
    };
    // The format's length sets the field width. Above-maximum and below-minimum values fill the
    // whole field with one fixed cell, and an invalid value or text too long for the format fills
    // it with 0x40 cells.
    const Case cases[] = {
        {"point folded", "000.0", 12.34, true, false, false, Cells({0, 0, 0x3F, 0x06, 0x5B | 0x80, 0x4F})},
        {"above maximum", "000.0", 12.34, true, true, false, Cells({0, 0, 1, 1, 1, 1, 1})},
        {"below minimum", "000.0", 1, true, false, true, Cells({0, 0, 8, 8, 8, 8, 8})},
        {"no valid value", "00", 1, false, false, false, Cells({0, 0, 0x40, 0x40})},
        {"text too long", "000", 1234, true, false, false, Cells({0, 0, 0x40, 0x40, 0x40})},
        {"padded on the left", "####", 5, true, false, false, Cells({0, 0, 0, 0, 0, 0x6D})},
        {"minus sign", "#0.0", -1.5, true, false, false, Cells({0, 0, 0x40, 0x06 | 0x80, 0x6D})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineOf({DisplayField(c.format, c.value, c.valid, c.above, c.below)}), c.cells) << c.name;

    // A separator at the start of a field is dropped.
    const auto lead = DisplayField(".00", 0.5, true, false, false);
    ASSERT_EQ(lead.size(), 2u);
    EXPECT_EQ(lead[0].c, '5');
    EXPECT_FALSE(lead[0].point);

    // Cells beyond 20 are not sent.
    const auto wide = DisplayField("000000000", 123456789, true, false, false);
    // Two lead cells plus two nine-digit fields already make the 20 cells, so the third field is
    // dropped entirely.
    EXPECT_EQ(LineOf({wide, wide, wide}).size(), size_t(kDisplayCells));
    EXPECT_EQ(LineOf({wide, wide, wide})[19], 0x6F); // the second field's last digit

    // A format of 11 characters gives a field of one character: the first of the padded text.
    EXPECT_EQ(DisplayField("###,##0.###", 7, true, false, false).size(), 1u);
    EXPECT_EQ(DisplayField("###,##0.###", 7, true, true, false).at(0).c, 'h');
}

TEST(DisplayFrames, ClockLayouts)
{
    // At 2026-03-05 14:07:09, layouts 1 and 7 give hhmm, yy, mmdd. Layout 2 gives the full year,
    // mmdd, hhmm. Layout 3 writes its digits as hexadecimal nibbles and adds the seconds, 9, in a
    // fourth register.
    const double thursday = platform::EncodeDateTime(2026, 3, 5, 14, 7, 9, 0);
    EXPECT_EQ(ClockRegisters(1, thursday), (std::vector<int16_t>{1407, 26, 305}));
    EXPECT_EQ(ClockRegisters(7, thursday), (std::vector<int16_t>{1407, 26, 305}));
    EXPECT_EQ(ClockRegisters(2, thursday), (std::vector<int16_t>{2026, 305, 1407}));
    EXPECT_EQ(ClockRegisters(3, thursday), (std::vector<int16_t>{0x1407, 0x0305, 0x0426, 0x0009}));
}

TEST(DisplayFrames, NextSyncTimeIsTheNextMultipleOfThePeriodFromMidnight)
{
    // Date-time values count days, so ten minutes is 600 of a day's 86400 seconds.
    const double period = 600.0 / 86400.0;
    struct Case {
        int h, m, s;
        int nh, nm, nextDay;
    };
    // 14:33:20 goes up to 14:40. An exact multiple such as 14:40 moves on to 14:50. 23:55 rolls
    // over to midnight of the next day.
    const Case cases[] = {
        {14, 33, 20, 14, 40, 0},
        {14, 40, 0, 14, 50, 0},
        {23, 55, 0, 0, 0, 1},
        {0, 0, 0, 0, 10, 0},
    };
    for (const Case& c : cases) {
        const double day = platform::EncodeDate(2026, 3, 5);
        const double now = day + platform::EncodeTime(c.h, c.m, c.s, 0);
        const double expected = day + c.nextDay + platform::EncodeTime(c.nh, c.nm, 0, 0);
        EXPECT_NEAR(NextSyncTime(now, period), expected, 1e-9) << c.h << ":" << c.m;
    }
    // A zero period returns the time unchanged.
    EXPECT_EQ(NextSyncTime(46000.25, 0), 46000.25);
}

} // namespace
} // namespace kalvero
