/*
 * Tests the conversions between UTF-8 and code page 1250 and the case functions on code page 1250
 * bytes. Round trips cover every byte, known pairs are checked both ways, and damaged or
 * unmappable UTF-8 becomes the chosen replacement byte. The strict encoder must stop at the first
 * unmappable character and report where it lies. Case mapping and case-blind comparison are
 * checked on mixed text.
 */
#include "platform/ansi/Cp1250.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using platform::ansiCompareText;
using platform::cp1250ToUtf8;
using platform::isValidUtf8;
using platform::utf8ToCp1250;
using platform::utf8ToCp1250Exact;

namespace {

// Every byte value from 0 to 255 once, in order.
std::string allBytes()
{
    std::string s;
    for (int b = 0; b < 256; ++b)
        s.push_back(char(b));
    return s;
}

// The set catches two bytes decoding to the same UTF-8, which would make the encoding ambiguous.
TEST(Cp1250Codec, EveryByteRoundTripsAndDecodesToItsOwnCharacter)
{
    std::set<std::string> seen;
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, char(b));
        const std::string utf8 = cp1250ToUtf8(one);
        EXPECT_EQ(utf8ToCp1250(utf8), one) << "byte " << b;
        EXPECT_TRUE(seen.insert(utf8).second) << "byte " << b << " shares its character";
    }
    const std::string all = allBytes();
    // The whole 256-byte string must also survive a round trip in one call.
    EXPECT_EQ(utf8ToCp1250(cp1250ToUtf8(all)), all);
    // A replacement that is itself a mapped byte must not disturb a clean round trip.
    EXPECT_EQ(utf8ToCp1250(cp1250ToUtf8(all), '\xB9'), all);
}

// One expected pairing of UTF-8 text and code page 1250 bytes.
struct Pair {
    const char* utf8;
    const char* cp1250;
};

// Written out from the code page chart, not computed.
const Pair kPairs[] = {
    {"ą", "\xB9"}, {"ć", "\xE6"}, {"ę", "\xEA"}, {"ł", "\xB3"}, {"ń", "\xF1"}, {"ó", "\xF3"},
    {"ś", "\x9C"}, {"ź", "\x9F"}, {"ż", "\xBF"}, {"Ą", "\xA5"}, {"Ć", "\xC6"}, {"Ę", "\xCA"},
    {"Ł", "\xA3"}, {"Ń", "\xD1"}, {"Ó", "\xD3"}, {"Ś", "\x8C"}, {"Ź", "\x8F"}, {"Ż", "\xAF"},
    {"€", "\x80"}, {"„", "\x84"}, {"…", "\x85"}, {"‰", "\x89"}, {"–", "\x96"}, {"°", "\xB0"},
    {"\u00A0", "\xA0"}, {"×", "\xD7"}, {"˙", "\xFF"},
    // Bytes that the code page leaves undefined travel as the C1 control of the same number.
    {"\u0081", "\x81"}, {"\u0083", "\x83"}, {"\u0088", "\x88"}, {"\u0090", "\x90"}, {"\u0098", "\x98"},
    {"ąćęłńóśźżĄĆĘŁŃÓŚŹŻ", "\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF"},
    {"Wartość °C", "Warto\x9C\xE6 \xB0"
                   "C"},
    {"", ""},
};

// Checked in both directions, so a pair only one direction gets right still fails.
TEST(Cp1250Codec, KnownCharactersBothWays)
{
    for (const Pair& p : kPairs) {
        EXPECT_EQ(utf8ToCp1250(p.utf8), p.cp1250) << p.utf8;
        EXPECT_EQ(cp1250ToUtf8(p.cp1250), p.utf8) << p.utf8;
    }
}

// One UTF-8 input and the code page 1250 bytes it should become with '?' as the replacement.
struct Damaged {
    const char* name;
    std::string utf8;
    std::string cp1250;
    bool wellFormed; // UTF-8 without damage (its characters may still lack a byte)
};

// With '?' as the replacement, each damaged byte or unmappable character gives one '?'. Overlong
// forms, surrogates and invalid lead bytes give one per byte, and a valid character after the
// damage still converts.
TEST(Cp1250Codec, UnmappableAndMalformedInputBecomesTheReplacement)
{
    const Damaged cases[] = {
        {"letter outside the code page", "ñ", "?", true},
        {"Greek", "aΩb", "a?b", true},
        {"four-byte character", "x😀y", "x?y", true},
        {"C1 control that is a defined byte", "\xC2\x80", "?", true},
        {"replacement character", "\xEF\xBF\xBD", "?", true},
        {"stray continuation byte", "\x80", "?", false},
        {"lead byte at the end", "a\xC5", "a?", false},
        {"lead byte before ASCII", "\xC5(", "?(", false},
        {"truncated three-byte sequence", "\xE2\x82z", "?z", false},
        {"truncated four-byte sequence", "\xF0\x9F\x98", "?", false},
        {"overlong two-byte form", "\xC0\xAF", "??", false},
        {"overlong three-byte form", "\xE0\x80\xAF", "???", false},
        {"surrogate", "\xED\xA0\x80", "???", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "????", false},
        {"invalid lead bytes", "\xF5\xFF\xFE", "???", false},
        {"valid character after damage", std::string("\xC5\xC5\x82"), "?\xB3", false},
        {"embedded NUL is text", std::string("a\0b", 3), std::string("a\0b", 3), true},
        {"Polish letters", "Ciśnienie °C", "Ci\x9Cnienie \xB0" "C", true},
    };
    for (const Damaged& c : cases) {
        EXPECT_EQ(utf8ToCp1250(c.utf8), c.cp1250) << c.name;
        std::string custom = c.cp1250; // no input holds a '?' of its own
        std::replace(custom.begin(), custom.end(), '?', '_');
        EXPECT_EQ(utf8ToCp1250(c.utf8, '_'), custom) << c.name;
        EXPECT_EQ(isValidUtf8(c.utf8), c.wellFormed) << c.name;
        // Strict: stops at the first character without a byte, keeping the text before it.
        std::string exact = "left over";
        // The preset "left over" shows that the strict encoder replaces the output instead of
        // appending to it.
        const size_t bad = utf8ToCp1250Exact(c.utf8, exact);
        // The first '?' in the expected text marks the first character the strict encoder cannot
        // convert.
        const size_t replaced = c.cp1250.find('?');
        if (replaced == std::string::npos) {
            EXPECT_EQ(bad, std::string::npos) << c.name;
            EXPECT_EQ(exact, c.cp1250) << c.name;
        } else {
            EXPECT_EQ(exact, c.cp1250.substr(0, replaced)) << c.name;
            // The returned offset is a byte position in the UTF-8 input. Decoding the converted
            // prefix gives its length; for "aΩb" the prefix is "a", so the offset is 1.
            EXPECT_EQ(bad, cp1250ToUtf8(exact).size()) << c.name;
        }
    }
}

// Upper case must map every lower-case Polish letter, and lower case must undo it for each byte
// whose upper form differs.
TEST(Cp1250Case, UpperAndLowerArePairedAndCoverPolishLetters)
{
    EXPECT_EQ(platform::ansiUpperCase(utf8ToCp1250("zażółć gęślą jaźń 1.db")),
              utf8ToCp1250("ZAŻÓŁĆ GĘŚLĄ JAŹŃ 1.DB"));
    EXPECT_EQ(platform::ansiLowerCase(utf8ToCp1250("ZAŻÓŁĆ GĘŚLĄ JAŹŃ")), utf8ToCp1250("zażółć gęślą jaźń"));
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        const char up = platform::ansiUpperChar(c);
        // Only bytes that change under ansiUpperChar are checked, so bytes without case are not
        // required to map back to themselves.
        if (up != c) {
            EXPECT_EQ(platform::ansiLowerChar(up), c) << "byte " << b;
        }
    }
    // Signs that sit among the letters of the code page have no case.
    for (const char* sign : {"÷", "×", "ß", "µ", "˙"})
        EXPECT_EQ(platform::ansiUpperCase(utf8ToCp1250(sign)), utf8ToCp1250(sign)) << sign;
}

// Only the sign of the result is checked; the signs fix the order that letters of different case,
// prefixes and the mixed pairs must keep.
TEST(Cp1250Case, CompareTextIgnoresCase)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"Variable.DB", "variable.db", 0},
        {"alarm.db", "ALARM.DB", 0},
        {"łódź.rap", "ŁÓDŹ.RAP", 0},
        {"", "", 0},
        {"a", "b", -1},
        {"B", "a", 1},
        {"ab", "a", 1},
        {"a", "AB", -1},
        {"÷", "×", 1},
        {"ą", "a", 1},
    };
    for (const Case& c : cases) {
        const std::string a = utf8ToCp1250(c.a), b = utf8ToCp1250(c.b);
        const int r = ansiCompareText(a, b);
        // (r > 0) - (r < 0) reduces any result to -1, 0 or 1. ansiSameText must agree with a zero
        // comparison.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
        EXPECT_EQ(platform::ansiSameText(a, b), c.sign == 0) << c.a << " / " << c.b;
    }
}

} // namespace
