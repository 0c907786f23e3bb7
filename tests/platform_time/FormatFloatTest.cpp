/*
 * Checks FormatFloat pattern by pattern: digit placeholders, grouping, rounding, sections, literal
 * text, exponents, the general format, errors, extreme values and the process-wide default
 * settings. pointAndComma sets only the two separators, so every other field keeps its default.
 * runTable formats each value with its pattern and reports both on a mismatch. Expected strings
 * are compared exactly.
 */
#include "platform/format/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace platform;

namespace {

FormatSettings pointAndComma()
{
    FormatSettings fs;
    fs.decimalSeparator = '.';
    fs.thousandSeparator = ',';
    return fs;
}

struct Case {
    const char* pattern;
    double value;
    const char* want;
};

void runTable(const FormatSettings& fs, std::initializer_list<Case> cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.pattern, c.value, fs), c.want)
            << "pattern \"" << c.pattern << "\" value " << c.value;
}

TEST(FormatFloat, DigitPlaceholdersAndGrouping)
{
    // 0 always prints a digit and # prints one only when it carries a significant digit, so "#"
    // with 0 gives an empty string and "#.##" with 0.5 gives ".5". A comma among the integer
    // placeholders turns on grouping in threes: "0,000" with 5 gives 0,005. With ".##" and 12.5
    // there is no integer placeholder, yet 12 still prints.
    runTable(pointAndComma(), {
        {"###,##0.###", 1234.5, "1,234.5"},
        {"###,##0.###", 0, "0"},
        {"###,##0.###", -1234567.891, "-1,234,567.891"},
        {"###,##0.###", 0.0004, "0"},
        {"###,##0.###", 999.9996, "1,000"},
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0", 999.5, "1,000"},
        {"#,##0", 12, "12"},
        {"0,000", 5, "0,005"},
        {"#,##0.00", -0.5, "-0.50"},
        {"0.#", 1, "1"},
        {"0.#", 1.25, "1.3"},
        {"0.#", 1.24, "1.2"},
        {"0.#", -1.25, "-1.3"},
        {"#0.#", 5, "5"},
        {"#", 0, ""},
        {"#", 0.4, ""},
        {"#", 7.5, "8"},
        {"#.##", 0.5, ".5"},
        {"#.##", 0, ""},
        {"000.0", 12.34, "012.3"},
        {"0.000", 3, "3.000"},
        {"0.", 3.4, "3"},
        // Integer digits without a placeholder go to the first one.
        {"00-00", 12345, "123-45"},
        {"0", 123456, "123456"},
        {".##", 12.5, "12.5"},
        {"#,###.#", 1234567.25, "1,234,567.3"},
    });
}

// Half away from zero, on the number as it reads in decimal (not on its binary neighbour).
TEST(FormatFloat, RoundsHalfAwayFromZeroOnTheDecimalValue)
{
    // 2.675 is held in binary as slightly less than 2.675 and still gives 2.68. 99.995 carries
    // into a new integer digit and gives 100.00.
    runTable(pointAndComma(), {
        {"0.00", 2.675, "2.68"},
        {"0.00", 1.005, "1.01"},
        {"0.00", 0.125, "0.13"},
        {"0.00", -0.125, "-0.13"},
        {"0.00", -2.675, "-2.68"},
        {"0.00", 1.004999, "1.00"},
        {"0.00", 99.995, "100.00"},
        {"0.00", 0.001, "0.00"},
        {"0", 0.5, "1"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 1.4999999, "1"},
        {"0.0", 0.05, "0.1"},
        {"0.000", 1.0005, "1.001"},
        // A float widened to double reads with its own noise digits within 15 digits.
        {"0.00", static_cast<double>(12.34f), "12.34"},
        {"0.0000000", 0.1 + 0.2, "0.3000000"},
    });
}

TEST(FormatFloat, SectionsForNegativeAndZeroValues)
{
    // A negative value that has its own section prints without a minus: -1.25 under (0.0) gives
    // (1.3). The section is chosen after rounding, so -0.01 under 0.0 counts as zero.
    runTable(pointAndComma(), {
        {"0.0;(0.0);zero", 1.25, "1.3"},
        {"0.0;(0.0);zero", -1.25, "(1.3)"},
        {"0.0;(0.0);zero", 0, "zero"},
        {"0.0;(0.0);zero", -0.0, "zero"},
        // A value that rounds to zero takes the zero section and never a sign.
        {"0.0;(0.0);zero", -0.01, "zero"},
        {"0.0;(0.0);zero", 0.04, "zero"},
        {"0.0", -0.01, "0.0"},
        {"0", -0.4, "0"},
        // Two sections: zero uses the first.
        {"0.0;(0.0)", 0, "0.0"},
        {"0.0;(0.0)", -3, "(3.0)"},
        // An empty section falls back to the first, with a minus for negative values.
        {"0.0;;zero", -2, "-2.0"},
        {"0.0;;zero", 0, "zero"},
        {"0.0;(0.0);", 0, "0.0"},
        {"0.0;(0.0);", -0.5, "(0.5)"},
        {"0.0;", -1.5, "-1.5"},
        // An empty first section is the general format.
        {";(0)", 5.5, "5.5"},
        {";(0)", -5, "(5)"},
        {";", -5.25, "-5.25"},
    });
}

TEST(FormatFloat, LiteralTexts)
{
    // Text in single or double quotes is copied, including ';' and placeholder characters. Other
    // letters, such as m3/h, or an E with no digit after it, are copied too. A quote that is never
    // closed runs to the end of the pattern. The minus goes before any leading text, as in
    // -$1,234.50. A quoted ';' does not split sections, so -1 takes the second section, 'c'.
    runTable(pointAndComma(), {
        {"'Nr' 0", 5, "Nr 5"},
        {"\"x;y\" 0.0", 1, "x;y 1.0"},
        {"0 'kg'", -3, "-3 kg"},
        {"0' #0.,'", 5, "5 #0.,"},
        {"0 m3/h", 12, "12 m3/h"},
        {"\"it's\" 0", 1, "it's 1"},
        {"$#,##0.00", -1234.5, "-$1,234.50"},
        {"0 'open", 7, "7 open"},
        {"0 E", 7, "7 E"},
        {"'a;b';'c'", -1, "c"},
    });
}

TEST(FormatFloat, ScientificNotation)
{
    // E+ always prints the sign of the exponent and E- prints only a minus. The zeros after E set
    // a minimum number of exponent digits: 1e19 with one zero still gives 19, and six zeros give
    // only four digits. With ##0.0 three integer digits are used, so 12345 gives 123.5E+2. 9.999e9
    // rounds to 10.00 and is rewritten as 1.00E+10.
    runTable(pointAndComma(), {
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.00E+00", -12345, "-1.23E+04"},
        {"0.00E+00", 0.000123456, "1.23E-04"},
        {"0.00E-00", 0.00012, "1.20E-04"},
        {"0.00e-0", 12345, "1.23e4"},
        {"0.00e+0", 12345, "1.23e+4"},
        {"0.00E+00", 0, "0.00E+00"},
        {"0.00E+00", 9.999e9, "1.00E+10"},
        {"0.###E+0", 1, "1E+0"},
        {"0.###E+0", 1.5, "1.5E+0"},
        {"##0.0E+0", 12345, "123.5E+2"},
        {"0.0E+0000", 1e-300, "1.0E-0300"},
        {"0.0E+000000", 5e15, "5.0E+0015"},
        {"0.0E+0", 1e19, "1.0E+19"},
    });
}

TEST(FormatFloat, GeneralFormat)
{
    // An empty pattern prints up to 15 significant digits with trailing zeros dropped. It switches
    // to exponent form below 0.0001 and from 1e15 up: 123456789012345 stays fixed and 1e15 gives
    // 1E15. A positive exponent has no sign and no padding.
    runTable(pointAndComma(), {
        {"", 1234.5, "1234.5"},
        {"", 0, "0"},
        {"", -2, "-2"},
        {"", 0.1, "0.1"},
        {"", 1.0 / 3.0, "0.333333333333333"},
        {"", 2.0 / 3.0, "0.666666666666667"},
        {"", 0.0001, "0.0001"},
        {"", 0.00001, "1E-5"},
        {"", -1.5e-7, "-1.5E-7"},
        {"", 1e20, "1E20"},
        {"", 123456789012345.0, "123456789012345"},
        {"", 1e15, "1E15"},
        {"", 1234567890123456789.0, "1.23456789012346E18"},
        {"", 1e300, "1E300"},
        // A value of 1e18 or more cannot take a fixed pattern.
        {"0", 1e19, "1E19"},
        {"#,##0.00", -2.5e20, "-2.5E20"},
        {"0", 999999999999999999.0, "1E18"},
    });
}

TEST(FormatFloat, SeparatorsOfTheSettings)
{
    // Only the separators are set. The decimal and thousand separators apply to the fixed, general
    // and scientific forms alike.
    FormatSettings pl;
    pl.decimalSeparator = ',';
    pl.thousandSeparator = ' ';
    runTable(pl, {
        {"###,##0.###", 1234567.891, "1 234 567,891"},
        {"0.00", 2.5, "2,50"},
        {"0.#", 3, "3"},
        {"", 0.25, "0,25"},
        {"", 1.5e-7, "1,5E-7"},
        {"0.00E+00", 12345, "1,23E+04"},
    });
    // The thousand separator is a single byte of any value. The expected string is split into
    // separate literals so that the hex escape does not take in the digits that follow it.
    pl.thousandSeparator = '\xa0';
    runTable(pl, {{"#,##0.00", -9876543.21, "-9\xa0" "876\xa0" "543,21"}});
}

TEST(FormatFloat, ValuesOutOfRangeThrow)
{
    const FormatSettings fs = pointAndComma();
    // Each of the three non-finite values throws under every kind of pattern: fixed, general,
    // sectioned and scientific.
    for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()})
        for (const char* pattern : {"0.00", "", "0.0;(0.0);zero", "0.00E+00"})
            EXPECT_THROW(FormatFloat(pattern, v, fs), FormatError) << pattern << ' ' << v;
}

// Extremes of the double range format without trouble.
TEST(FormatFloat, ExtremeValues)
{
    const FormatSettings fs = pointAndComma();
    // denorm_min rounds to 0.00. In the general format both max and -denorm_min print 15
    // significant digits with an exponent.
    EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<double>::denorm_min(), fs), "0.00");
    EXPECT_EQ(FormatFloat("", std::numeric_limits<double>::max(), fs), "1.79769313486232E308");
    EXPECT_EQ(FormatFloat("", -std::numeric_limits<double>::denorm_min(), fs), "-4.94065645841247E-324");
    // With 30 optional decimals 1e-20 prints in full. With only nine it rounds to zero, and the
    // bare decimal separator is dropped.
    EXPECT_EQ(FormatFloat("0.##############################", 1e-20, fs), "0." + std::string(19, '0') + "1");
    EXPECT_EQ(FormatFloat("0.#########", 1e-20, fs), "0");
}

TEST(FormatFloat, DefaultSettingsCanBeReplaced)
{
    // The defaults are saved and put back afterwards, so the replacement does not leak into other
    // tests in the same process.
    const FormatSettings saved = defaultFormatSettings();
    FormatSettings fs;
    fs.decimalSeparator = ',';
    fs.thousandSeparator = '.';
    setDefaultFormatSettings(fs);
    // The overload without a settings argument uses the settings passed to
    // setDefaultFormatSettings.
    EXPECT_EQ(FormatFloat("#,##0.0", 1234.56), "1.234,6");
    setDefaultFormatSettings(saved);
    EXPECT_EQ(defaultFormatSettings().decimalSeparator, saved.decimalSeparator);
}

} // namespace
