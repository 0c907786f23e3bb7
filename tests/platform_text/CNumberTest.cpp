/*
 * Tests the locale-independent number conversions in platform::cformat, cstrtod, cstrtol, csscanf,
 * parseWholeDouble, parseWholeLong and shortestDouble. The fixture switches the whole process to a
 * comma-decimal locale once per suite. Each case then checks that the conversions still read and
 * write a point. Cases cover partial parses and the count of characters used, whole-text parsing,
 * thread safety and exact round trips of the shortest double text.
 */
#include "platform/cnum/CNumber.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale.h>
#include <thread>
#include <vector>

using platform::cformat;
using platform::cstrtod;

namespace {

// Runs every test under a locale whose decimal separator is a comma, as on a Polish desktop,
// so a conversion that leaks the process locale shows. Machines without such a locale run
// under C.UTF-8, where the tests still check the conversions but cannot catch a leak.
class CNumber : public ::testing::Test {
protected:
    // The first locale that exists and really uses a comma as its decimal point is kept; the list
    // order only decides which one is tried first.
    static void SetUpTestSuite()
    {
        for (const char* name : {"pl_PL.UTF-8", "pl_PL.utf8", "pl_PL", "de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8",
                                 "it_IT.UTF-8", "es_ES.UTF-8", "nl_NL.UTF-8", "cs_CZ.UTF-8"}) {
            // setlocale can succeed for a locale whose separator is not a comma, so localeconv is
            // checked as well.
            if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
                commaLocale_ = name;
                return;
            }
        }
        std::setlocale(LC_ALL, "C.UTF-8");
        std::printf("note: no locale with a decimal comma is installed; running under C.UTF-8\n");
    }
    static void TearDownTestSuite() { std::setlocale(LC_ALL, "C"); }
    // Checks before each test that the comma locale is still in force, so a test that changed it
    // shows up here.
    void SetUp() override
    {
        if (commaLocale_) {
            char buf[16];
            // Under the comma locale, plain snprintf must print 1.5 as "1,5"; anything else means
            // the locale check proves nothing.
            std::snprintf(buf, sizeof buf, "%.1f", 1.5);
            ASSERT_STREQ(buf, "1,5") << "locale " << commaLocale_ << " is not in effect";
        }
    }
    // Stays nullptr when the fallback C.UTF-8 is used, and SetUp then skips its check.
    static inline const char* commaLocale_ = nullptr;
};

TEST_F(CNumber, FormatUsesThePointWhateverTheLocale)
{
    EXPECT_EQ(cformat("%.2f", 3.14159), "3.14");
    EXPECT_EQ(cformat("%0.1f%%  %0.0f/%0.0f", 12.34, 5.0, 60.0), "12.3%  5/60");
    EXPECT_EQ(cformat("%lf", 0.5), "0.500000");
    EXPECT_EQ(cformat("%g", 1e20), "1e+20");
    EXPECT_EQ(cformat("%d;%s", -7, "COM1"), "-7;COM1");
    EXPECT_EQ(cformat("%s", ""), "");
    // Longer than the stack buffer.
    const std::string wide = cformat("%400.3f|", 2.5);
    // Width 400 plus the literal "|" gives 401 characters, which needs more than the stack buffer.
    EXPECT_EQ(wide.size(), 401u);
    EXPECT_EQ(wide.substr(wide.size() - 6), "2.500|");
}

TEST_F(CNumber, FormatLeavesTheThreadLocaleAsItWas)
{
    // uselocale with a null locale only queries the thread's current locale and does not change
    // it.
    const locale_t before = uselocale(locale_t(nullptr));
    cformat("%f", 1.0);
    EXPECT_EQ(uselocale(locale_t(nullptr)), before);
}

TEST_F(CNumber, FormatIsSafeFromManyThreads)
{
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, so counting failures needs no locking.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 2000; ++i) {
                char expect[32];
                // The expected text comes from snprintf of an integer, which has no decimal
                // separator. For i = 7 it is "7.250".
                std::snprintf(expect, sizeof expect, "%d.250", i);
                if (cformat("%.3f", i + 0.25) != expect)
                    ++failures[t];
            }
        });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}

// used counts the characters consumed. "  -2.5e3xyz" takes 2 spaces plus the 6 characters of
// "-2.5e3", which is 8. An exponent with no digits, as in "1e" or "1e+", is left unread.
TEST_F(CNumber, StrtodTakesTheCNumberAndStopsAfterIt)
{
    struct Case {
        const char* text;
        double value;
        size_t used;
    } cases[] = {
        {"1.5", 1.5, 3},
        {"  -2.5e3xyz", -2500, 8},
        {"+.5", 0.5, 3},
        {"5.", 5, 2},
        {"\t\n 7", 7, 4},
        {"3,5", 3, 1}, // a comma ends the number
        {"1e", 1, 1},
        {"1e+", 1, 1},
        {"2E-2;", 0.02, 4},
        {"0x1A", 0, 1}, // no hexadecimal forms
        {"-0", -0.0, 2},
        {"abc", 0, 0},
        {"", 0, 0},
        {"-", 0, 0},
        {" .", 0, 0},
        {"inf", 0, 0},
        {"nan", 0, 0},
        {"1e400", HUGE_VAL, 5},
        {"-1e400", -HUGE_VAL, 6},
        {"1e-400", 0, 6},
        {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min(), 23},
    };
    // Each case is run through both overloads, the pointer-end one and the string_view one with a
    // count.
    for (const Case& c : cases) {
        const char* end = nullptr;
        const double v = cstrtod(c.text, &end);
        EXPECT_EQ(v, c.value) << c.text;
        // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is compared separately.
        EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.text;
        // Overflow to HUGE_VAL and underflow to 0 still count every character of the number as
        // used.
        EXPECT_EQ(size_t(end - c.text), c.used) << c.text;
        size_t used = 99;
        EXPECT_EQ(cstrtod(std::string_view(c.text), &used), c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    EXPECT_EQ(cstrtod("42"), 42.0);
    // A view is not read past its end.
    size_t used = 0;
    // The view covers only "12", so the parse must stop at 12 even though more digits follow in
    // memory.
    EXPECT_EQ(cstrtod(std::string_view("12345", 2), &used), 12.0);
    EXPECT_EQ(used, 2u);
}

// The whole text, apart from surrounding whitespace, must be one number. On failure the output is
// left untouched.
TEST_F(CNumber, WholeTextMustBeOneNumber)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"12.5", true, 12.5}, {" 12.5 ", true, 12.5}, {"\t-3e2\r\n", true, -300}, {"-0", true, -0.0},
        {"12.5x", false, 0},  {"1,5", false, 0},      {"", false, 0},            {"   ", false, 0},
        {"1 2", false, 0},    {"0x10", false, 0},     {"inf", false, 0},
    };
    for (const Case& c : cases) {
        // The 777 sentinel shows whether a failed parse wrote to v.
        double v = 777;
        EXPECT_EQ(platform::parseWholeDouble(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 777) << c.text;
    }

    struct LongCase {
        const char* text;
        bool ok;
        long value;
    } longs[] = {
        {"42", true, 42},         {" -7 ", true, -7},    {"+3", true, 3},  {"+-3", false, 0},
        {"3.0", false, 0},        {"", false, 0},        {"-", false, 0},  {"12a", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const LongCase& c : longs) {
        // "99999999999999999999" does not fit in a long and must fail without writing v.
        long v = 777;
        EXPECT_EQ(platform::parseWholeLong(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 777) << c.text;
    }
}

TEST_F(CNumber, StrtolFollowsTheCLibrary)
{
    const char* end = nullptr;
    const char* s = "  -12abc";
    EXPECT_EQ(platform::cstrtol(s, &end), -12);
    // Two spaces plus "-12" is 5 characters.
    EXPECT_EQ(end, s + 5);
    s = "abc";
    EXPECT_EQ(platform::cstrtol(s, &end), 0);
    EXPECT_EQ(end, s);
    s = "0x1F";
    // Base 0 detects the 0x prefix, giving 31.
    EXPECT_EQ(platform::cstrtol(s, &end, 0), 31);
    // With the default base, "0x1F" parses as 0 and end stops at the 'x', one character in.
    EXPECT_EQ(platform::cstrtol(s, &end), 0);
    EXPECT_EQ(end, s + 1);
}

TEST_F(CNumber, ScanfReadsPointNumbers)
{
    // The scaling text of a register variable: "scale*$Xoffset".
    float scale = 0, offset = 0;
    char rest[8] = "";
    // The count is 2 because the input ends before %7s matches anything; rest stays empty. A width
    // of 7 leaves room for the terminator in rest[8].
    EXPECT_EQ(platform::csscanf("0.1*$X2.5", "%f*$X%f%7s", &scale, &offset, rest), 2);
    EXPECT_FLOAT_EQ(scale, 0.1f);
    EXPECT_FLOAT_EQ(offset, 2.5f);
    double d = 0;
    EXPECT_EQ(platform::csscanf("-1.25e1", "%lf", &d), 1);
    EXPECT_EQ(d, -12.5);
}

// Each value must come back with the same bit pattern, -0.0 included, and its text must carry no
// comma.
TEST_F(CNumber, ShortestDoubleReadsBackExactly)
{
    const double values[] = {1.5e-7,
                             0.1,
                             1e20,
                             double(1e20f),
                             -0.0,
                             2.0,
                             1.0 / 3.0,
                             123456789.125,
                             DBL_MAX,
                             DBL_MIN,
                             std::numeric_limits<double>::denorm_min(),
                             DBL_MIN / 3,
                             -987.654321e-300};
    for (double v : values) {
        const std::string text = platform::shortestDouble(v);
        EXPECT_EQ(text.find(','), std::string::npos) << text;
        double back = 0;
        ASSERT_TRUE(platform::parseWholeDouble(text, back)) << text;
        // memcmp compares the raw bits, so -0.0 against 0.0 or any last-bit difference fails.
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
        // Never longer than the 17 significant digits that always read back.
        EXPECT_LE(text.size(), cformat("%.17g", v).size()) << text;
    }
    // The shortest form drops digits and trailing zeros where possible, but keeps the exponent
    // style of %g.
    EXPECT_EQ(platform::shortestDouble(0.1), "0.1");
    EXPECT_EQ(platform::shortestDouble(1e20), "1e+20");
    EXPECT_EQ(platform::shortestDouble(1.5e-7), "1.5e-07");
    EXPECT_EQ(platform::shortestDouble(2.0), "2");
}

} // namespace
