/*
 * Turns doubles and date-time serials into text by pattern. FormatFloat picks a ';' section by the
 * value's sign and converts the magnitude to a 15-significant-digit Decimal. It then scans the
 * section into a Layout, rounds the digits to the placeholders, and walks the section again in
 * layOut to print them. An empty section, or a fixed pattern with too large a value, falls back to
 * generalFormat. Date-times are decoded once into Parts and printed by appendDateTime, which
 * expands the settings' own formats by recursion with a depth limit.
 */
#include "platform/format/Format.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/datetime/DateTime.h"

namespace platform {
namespace {

// ---------------------------------------------------------------- numbers

// A non-negative decimal number 0.d[0]d[1]..d[n-1] × 10^exp, without trailing zeros;
// n == 0 is zero.
struct Decimal {
    // Room for the 15 digits toDecimal15 produces; roundDigits only shortens or rewrites digits in
    // place, so n never exceeds 15.
    char d[24];
    int n = 0;
    int exp = 0;
};

// Leaves n counting significant digits only; an empty result also resets exp, so every zero has
// the one form n == 0, exp == 0 that later checks test.
void trimZeros(Decimal& dec)
{
    while (dec.n > 0 && dec.d[dec.n - 1] == '0')
        --dec.n;
    if (dec.n == 0)
        dec.exp = 0;
}

// The magnitude to 15 significant digits, the precision a double holds as decimal text.
Decimal toDecimal15(double v)
{
    Decimal dec;
    // Zero of either sign gives the empty Decimal; fabs below drops the sign too, so callers take
    // it from v.
    if (v == 0)
        return dec;
    char buf[40];
    // "d.dddddddddddddde±x"; to_chars does not depend on the C locale.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    *res.ptr = '\0';
    // Example: 1234.5 prints as "1.23450000000000e+03"; the first digit and the 14 after the point
    // fill d, the exponent 3 becomes exp 4 (0.12345 × 10^4), and trimming leaves n = 5.
    dec.d[0] = buf[0];
    std::memcpy(dec.d + 1, buf + 2, 14);
    dec.n = 15;
    const char* e = std::strchr(buf, 'e');
    int x = 0;
    // from_chars does not accept a leading '+', so it is skipped; a '-' is kept and parsed.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), res.ptr, x);
    dec.exp = x + 1;
    trimZeros(dec);
    return dec;
}

// Keeps `keep` leading digits, rounding half away from zero on the digit after them.
void roundDigits(Decimal& dec, int keep)
{
    if (keep >= dec.n)
        return;
    // A negative keep means the value lies more than a whole unit below the last kept place (0.004
    // with "0.0" gives keep -1), so it rounds to zero.
    if (keep < 0) {
        dec.n = 0;
        dec.exp = 0;
        return;
    }
    // keep == 0 is valid: the first digit decides, e.g. 0.06 with "0.0" (d = "6", exp = -1)
    // becomes d = "1", exp = 0, that is 0.1.
    const bool up = dec.d[keep] >= '5';
    dec.n = keep;
    if (up) {
        // Carries past trailing nines; 9.995 kept to 3 digits (d = "9995", exp = 1) finds no digit
        // below 9 and becomes d = "1", exp = 2, that is 10.
        int i = keep - 1;
        while (i >= 0 && dec.d[i] == '9')
            --i;
        if (i < 0) {
            dec.d[0] = '1';
            dec.n = 1;
            ++dec.exp;
        } else {
            // The nines after the carry would become zeros, so n = i + 1 cuts them off instead.
            ++dec.d[i];
            dec.n = i + 1;
        }
    }
    trimZeros(dec);
}

bool isQuote(char c) { return c == '\'' || c == '"'; }

// Index just past the literal that opens at `i` (an unclosed one runs to the end).
size_t skipQuoted(std::string_view s, size_t i)
{
    // Only the same quote character closes the literal; the other kind may appear inside it.
    const size_t close = s.find(s[i], i + 1);
    return close == std::string_view::npos ? s.size() : close + 1;
}

// Section `index` of a ";"-separated pattern; empty when missing.
std::string_view patternSection(std::string_view p, int index)
{
    size_t start = 0;
    int s = 0;
    size_t i = 0;
    // A ';' inside a quoted literal does not split; for "0;(0);'zero'" index 1 is "(0)", index 2
    // is "'zero'", index 3 is empty.
    while (i < p.size()) {
        if (p[i] == ';') {
            if (s == index)
                return p.substr(start, i - start);
            ++s;
            start = ++i;
        } else if (isQuote(p[i])) {
            i = skipQuoted(p, i);
        } else {
            ++i;
        }
    }
    // The last section has no ';' after it; an index beyond it gives the empty view, which callers
    // treat as an absent section.
    return s == index ? p.substr(start) : std::string_view{};
}

struct Layout {
    int digitCount = 0;    // '#' and '0' placeholders
    int decimalIndex = 0;  // placeholders before the decimal point
    int requiredInt = 0;   // integer digits always printed (from the first '0' on)
    int requiredFrac = 0;  // fraction digits always printed (up to the last '0')
    bool thousands = false;
    bool scientific = false;
};

// Only 'E' or 'e' followed by a sign starts an exponent; a bare 'E' is ordinary text.
bool isExponentAt(std::string_view s, size_t i)
{
    return (s[i] == 'e' || s[i] == 'E') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

Layout scanSection(std::string_view sec)
{
    // Example: "#,##0.00" gives digitCount 6, decimalIndex 4, firstZero 3 and lastZero 6, so
    // requiredInt 1 and requiredFrac 2, with grouping on.
    Layout lay;
    int decimalIndex = -1;
    int firstZero = INT_MAX;
    int lastZero = 0;
    size_t i = 0;
    while (i < sec.size()) {
        const char c = sec[i];
        if (isQuote(c)) {
            i = skipQuoted(sec, i);
            continue;
        }
        if (isExponentAt(sec, i)) {
            lay.scientific = true;
            i += 2;
            // The exponent's zeros set its width in layOut and are skipped here so they do not
            // count as digit placeholders.
            while (i < sec.size() && sec[i] == '0')
                ++i;
            continue;
        }
        if (c == ',') {
            lay.thousands = true;
        } else if (c == '.') {
            // Only the first '.' marks the point; later ones are neither placeholders nor printed.
            if (decimalIndex < 0)
                decimalIndex = lay.digitCount;
        } else if (c == '#') {
            ++lay.digitCount;
        } else if (c == '0') {
            firstZero = std::min(firstZero, lay.digitCount);
            lastZero = ++lay.digitCount;
        }
        ++i;
    }
    lay.decimalIndex = decimalIndex < 0 ? lay.digitCount : decimalIndex;
    // Without any '0' no integer digit is forced, so 0.5 with "#.##" prints ".5".
    lay.requiredInt = firstZero == INT_MAX ? 0 : std::max(0, lay.decimalIndex - firstZero);
    lay.requiredFrac = std::max(0, lastZero - lay.decimalIndex);
    return lay;
}

// Left-pads with zeros: 7 with 3 digits gives "007", while 1234 with 2 digits stays "1234".
void appendInt(std::string& out, int v, int minDigits)
{
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    const int len = static_cast<int>(res.ptr - buf);
    if (len < minDigits)
        out.append(static_cast<size_t>(minDigits - len), '0');
    out.append(buf, res.ptr);
}

// The class library's general format with 15 digits.
std::string generalFormat(double v, const FormatSettings& fs)
{
    const Decimal dec = toDecimal15(v);
    if (dec.n == 0)
        return "0";
    std::string out;
    if (v < 0)
        out += '-';
    // exp > 15 is 1e15 and above, exp < -3 is below 0.0001; 1.5e20 has d = "15", exp = 21 and
    // prints "1.5E20", the printed exponent being exp - 1.
    if (dec.exp > 15 || dec.exp < -3) {
        out += dec.d[0];
        if (dec.n > 1) {
            out += fs.decimalSeparator;
            out.append(dec.d + 1, static_cast<size_t>(dec.n - 1));
        }
        out += 'E';
        const int x = dec.exp - 1;
        if (x < 0)
            out += '-';
        appendInt(out, std::abs(x), 1);
    } else if (dec.exp <= 0) {
        // Below 1: -exp zeros follow the separator, e.g. 0.05 (d = "5", exp = -1) gives "0.05".
        out += '0';
        out += fs.decimalSeparator;
        out.append(static_cast<size_t>(-dec.exp), '0');
        out.append(dec.d, static_cast<size_t>(dec.n));
    } else {
        // Places past the significant digits are zeros: 1.2e14 (d = "12", exp = 15) prints "12"
        // and thirteen zeros.
        for (int i = 0; i < dec.exp; ++i)
            out += i < dec.n ? dec.d[i] : '0';
        if (dec.n > dec.exp) {
            out += fs.decimalSeparator;
            out.append(dec.d + dec.exp, static_cast<size_t>(dec.n - dec.exp));
        }
    }
    return out;
}

// Walks one section, printing digits at the placeholders. `intDigits` is where the decimal
// point falls in dec.d (the value's exponent, or in scientific form the integer placeholders).
std::string layOut(std::string_view sec, const Layout& lay, const Decimal& dec, int intDigits,
                   int exponent, bool minus, const FormatSettings& fs)
{
    std::string out;
    out.reserve(sec.size() + 24);
    // No sign for a zero magnitude; formatSection has already cleared minus when the value rounded
    // to zero.
    if (minus && dec.n > 0)
        out += '-';
    // n is how many integer digits the value has; below 1 it has none, so only '0' placeholders
    // print there.
    const int n = dec.n == 0 ? 0 : std::max(intDigits, 0);
    const int significantFrac = dec.n == 0 ? 0 : std::max(0, dec.n - intDigits);
    bool fractionStarted = false;

    // Prints the digit at one place ('0' where the value has none) and a group separator after
    // places 4, 7, 10 and so on: 1234567 with "#,##0" gives "1,234,567".
    auto intDigit = [&](int place) { // place 1 is the units
        const int idx = intDigits - place;
        out += place <= n && idx < dec.n ? dec.d[idx] : '0';
        if (lay.thousands && fs.thousandSeparator && place > 1 && (place - 1) % 3 == 0)
            out += fs.thousandSeparator;
    };

    int k = 0;
    size_t i = 0;
    while (i < sec.size()) {
        const char c = sec[i];
        if (c == '#' || c == '0') {
            if (k < lay.decimalIndex) {
                const int place = lay.decimalIndex - k;
                // The leftmost placeholder also prints higher places the section has no room for,
                // so 12345 with "0.0" keeps all five integer digits.
                if (k == 0) // integer digits that have no placeholder go first
                    for (int q = n; q > place; --q)
                        intDigit(q);
                if (place <= n || place <= lay.requiredInt)
                    intDigit(place);
            } else {
                // A section whose first placeholder follows the point, such as ".00", still prints
                // the whole integer part first.
                if (k == 0)
                    for (int q = n; q >= 1; --q)
                        intDigit(q);
                const int f = k - lay.decimalIndex + 1;
                // A fraction place prints up to the last '0' or the last significant digit; since
                // dec was rounded to the placeholders, significantFrac never exceeds them.
                if (f <= lay.requiredFrac || f <= significantFrac) {
                    if (!fractionStarted) {
                        out += fs.decimalSeparator;
                        fractionStarted = true;
                    }
                    // idx is negative for leading fraction zeros: 0.005 (exp = -2) gives -2 and -1
                    // for the first two places, both printed as '0'.
                    const int idx = intDigits + f - 1;
                    out += idx >= 0 && idx < dec.n ? dec.d[idx] : '0';
                }
            }
            ++k;
            ++i;
        } else if (isQuote(c)) {
            // Copies the literal without its quotes; an unclosed one takes the rest of the
            // section.
            const size_t close = sec.find(c, i + 1);
            const size_t end = close == std::string_view::npos ? sec.size() : close;
            out.append(sec.substr(i + 1, end - (i + 1)));
            i = close == std::string_view::npos ? sec.size() : close + 1;
        } else if (isExponentAt(sec, i)) {
            out += c;
            const bool alwaysSign = sec[i + 1] == '+';
            i += 2;
            int zeros = 0;
            while (i < sec.size() && sec[i] == '0') {
                ++zeros;
                ++i;
            }
            // A negative exponent always shows '-', a positive one '+' only after "E+"; the width
            // is the count of zeros, held between 1 and 4.
            if (exponent < 0)
                out += '-';
            else if (alwaysSign)
                out += '+';
            appendInt(out, std::abs(exponent), std::clamp(zeros, 1, 4));
        } else {
            // ',' only turns grouping on and '.' prints as the separator before the first fraction
            // digit, so neither is copied.
            if (c != ',' && c != '.')
                out += c;
            ++i;
        }
    }
    return out;
}

std::string formatSection(std::string_view sec, Layout lay, Decimal dec, bool minus, const FormatSettings& fs,
                          std::string_view pattern)
{
    if (lay.scientific) {
        // Keeps one significant digit per placeholder: 12345 with "0.00E+00" keeps "123", and the
        // exponent below is 5 - 1 = 4, giving "1.23E+04".
        roundDigits(dec, std::max(lay.digitCount, 1));
    } else {
        // Keeps the integer digits plus one per fraction placeholder: 1.005 is d = "1005", exp =
        // 1, and "0.00" keeps 3 digits, rounding up on the '5' to 1.01.
        roundDigits(dec, dec.exp + (lay.digitCount - lay.decimalIndex));
    }
    if (dec.n == 0) {
        // Zero after rounding: the zero section when there is one, never a sign.
        const std::string_view zero = patternSection(pattern, 2);
        // The data() test skips the switch when the zero section is already in use; dec stays
        // zero, so the new section needs only its Layout, not rounding.
        if (!zero.empty() && zero.data() != sec.data()) {
            sec = zero;
            lay = scanSection(sec);
        }
        minus = false;
    }
    if (lay.scientific) {
        const int exponent = dec.n == 0 ? 0 : dec.exp - lay.decimalIndex;
        return layOut(sec, lay, dec, lay.decimalIndex, exponent, minus, fs);
    }
    return layOut(sec, lay, dec, dec.exp, 0, minus, fs);
}

// ---------------------------------------------------------------- date-times

struct Parts {
    int year, month, day, hour, minute, second, ms, dayOfWeek;
};

// Only s is lower-cased, so `what` must be given in lower case.
bool startsWithNoCase(std::string_view s, size_t i, std::string_view what)
{
    if (s.size() - i < what.size())
        return false;
    for (size_t k = 0; k < what.size(); ++k) {
        char c = s[i + k];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != what[k])
            return false;
    }
    return true;
}

// Whether an hour field is followed by an am/pm marker (before the next hour field).
bool twelveHourAhead(std::string_view f, size_t i)
{
    // The first unquoted 'a' decides: an am/pm, a/p or ampm marker means 12-hour, while any other
    // 'a' (a day name "aaa") or a later 'h' means 24-hour.
    bool quoted = false;
    for (; i < f.size(); ++i) {
        const char c = f[i];
        if (isQuote(c)) {
            quoted = !quoted;
        } else if (!quoted && (c == 'a' || c == 'A')) {
            return startsWithNoCase(f, i, "am/pm") || startsWithNoCase(f, i, "a/p") ||
                   startsWithNoCase(f, i, "ampm");
        } else if (!quoted && (c == 'h' || c == 'H')) {
            return false;
        }
    }
    return false;
}

// The settings' own formats are expanded one level deep (level 0 is the caller's pattern),
// so a format that names itself cannot recurse.
// `keepTime`: "c" prints the time at midnight too.
void appendDateTime(std::string& out, std::string_view f, const Parts& t, const FormatSettings& fs, int level,
                    bool keepTime = false)
{
    // Level 2 would be a settings format named inside a settings format; it prints nothing.
    if (level >= 2)
        return;
    char lastToken = ' ';
    bool twelveHour = false;
    size_t i = 0;
    while (i < f.size()) {
        const char starter = f[i++];
        // Letters match upper-cased, but count compares with the original character, so "Mm" is
        // two one-letter fields.
        char token = starter >= 'a' && starter <= 'z' ? static_cast<char>(starter - 32) : starter;
        if (token >= 'A' && token <= 'Z') {
            // lastToken changes only on letters, so in "hh:mm" the m's still follow H and print
            // minutes; "hh mmm" prints minutes too.
            if (token == 'M' && lastToken == 'H')
                token = 'N';
            lastToken = token;
        }
        auto count = [&]() {
            int c = 1;
            while (i < f.size() && f[i] == starter) {
                ++i;
                ++c;
            }
            return c;
        };
        switch (token) {
        case 'Y': {
            const int c = count();
            // One or two y's print the last two digits (2024 gives "24"); three or more print at
            // least four.
            if (c <= 2)
                appendInt(out, t.year % 100, 2);
            else
                appendInt(out, t.year, 4);
            break;
        }
        case 'M': {
            const int c = count();
            if (c <= 2)
                appendInt(out, t.month, c);
            else
                out += (c == 3 ? fs.shortMonthNames : fs.longMonthNames)[static_cast<size_t>(t.month - 1)];
            break;
        }
        case 'D': {
            const int c = count();
            if (c <= 2)
                appendInt(out, t.day, c);
            else if (c == 3)
                out += fs.shortDayNames[static_cast<size_t>(t.dayOfWeek - 1)];
            else if (c == 4)
                out += fs.longDayNames[static_cast<size_t>(t.dayOfWeek - 1)];
            else
                appendDateTime(out, c == 5 ? fs.shortDateFormat : fs.longDateFormat, t, fs, level + 1);
            break;
        }
        case 'H': {
            const int c = count();
            // Once a marker has been seen ahead, or one has been printed, twelveHour stays on for
            // the rest of this pattern.
            if (twelveHourAhead(f, i))
                twelveHour = true;
            int h = t.hour;
            if (twelveHour)
                h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
            appendInt(out, h, std::min(c, 2));
            break;
        }
        case 'N':
            appendInt(out, t.minute, std::min(count(), 2));
            break;
        case 'S':
            appendInt(out, t.second, std::min(count(), 2));
            break;
        case 'Z':
            appendInt(out, t.ms, std::min(count(), 3));
            break;
        case 'T':
            appendDateTime(out, count() == 1 ? fs.shortTimeFormat : fs.longTimeFormat, t, fs, level + 1);
            break;
        case 'C':
            count();
            appendDateTime(out, fs.shortDateFormat, t, fs, level + 1);
            // Midnight leaves the time out unless keepTime, which only the top-level call
            // receives; milliseconds are not checked.
            if (keepTime || t.hour != 0 || t.minute != 0 || t.second != 0) {
                out += ' ';
                appendDateTime(out, fs.longTimeFormat, t, fs, level + 1);
            }
            break;
        case 'A': {
            // p is the 'a' itself, since i has already moved past it; i is then set past the whole
            // marker.
            const size_t p = i - 1;
            const bool pm = t.hour >= 12;
            if (startsWithNoCase(f, p, "am/pm")) {
                // The letters sit at p and p + 3, so "AM/PM" prints "AM" or "PM" in the pattern's
                // case.
                out.append(f.substr(pm ? p + 3 : p, 2)); // the pattern's own letter case
                i = p + 5;
                twelveHour = true;
            } else if (startsWithNoCase(f, p, "a/p")) {
                out += f[pm ? p + 2 : p];
                i = p + 3;
                twelveHour = true;
            } else if (startsWithNoCase(f, p, "ampm")) {
                out += pm ? fs.timePMString : fs.timeAMString;
                i = p + 4;
                twelveHour = true;
            } else if (startsWithNoCase(f, p, "aaaa")) {
                out += fs.longDayNames[static_cast<size_t>(t.dayOfWeek - 1)];
                i = p + 4;
            } else if (startsWithNoCase(f, p, "aaa")) {
                out += fs.shortDayNames[static_cast<size_t>(t.dayOfWeek - 1)];
                i = p + 3;
            } else {
                // Any other 'a' is copied as it is.
                out += starter;
            }
            break;
        }
        case '/':
            if (fs.dateSeparator != '\0')
                out += fs.dateSeparator;
            break;
        case ':':
            if (fs.timeSeparator != '\0')
                out += fs.timeSeparator;
            break;
        case '\'':
        case '"': {
            const size_t close = f.find(starter, i);
            const size_t end = close == std::string_view::npos ? f.size() : close;
            out.append(f.substr(i, end - i));
            i = close == std::string_view::npos ? f.size() : close + 1;
            break;
        }
        // Characters that name no field, letters such as 'x' included, are copied one at a time.
        default:
            out += starter;
            break;
        }
    }
}

} // namespace

std::string FormatFloat(std::string_view pattern, double value, const FormatSettings& fs)
{
    if (!std::isfinite(value))
        throw FormatError("value out of range");
    const std::string_view first = patternSection(pattern, 0);
    std::string_view sec = first;
    bool minus = false;
    // Negatives look for section 1 and exact zeros for section 2; when it is missing or empty the
    // first is used, with '-' only for negatives.
    if (value < 0 || value == 0) {
        sec = patternSection(pattern, value < 0 ? 1 : 2);
        if (sec.empty()) {
            sec = first;
            minus = value < 0;
        }
    }
    if (sec.empty())
        return generalFormat(value, fs);
    const Decimal dec = toDecimal15(value);
    const Layout lay = scanSection(sec);
    // More than 18 integer digits do not go into a fixed pattern.
    if (dec.n > 0 && dec.exp > 18 && !lay.scientific)
        return generalFormat(value, fs);
    // Rounding can still select the zero section: 0.001 with "0.0;-0.0;'zero'" prints "zero".
    return formatSection(sec, lay, dec, minus, fs, pattern);
}

namespace {

std::string formatDateTime(std::string_view pattern, double dateTime, const FormatSettings& fs, bool keepTime)
{
    // The range check comes first, so DecodeDateTime and DayOfWeek only see accepted values.
    if (!isValidDateTime(dateTime))
        throw FormatError("date-time out of range");
    Parts t{};
    DecodeDateTime(dateTime, t.year, t.month, t.day, t.hour, t.minute, t.second, t.ms);
    t.dayOfWeek = DayOfWeek(dateTime);
    std::string out;
    out.reserve(pattern.size() + 16);
    appendDateTime(out, pattern.empty() ? std::string_view("c") : pattern, t, fs, 0, keepTime);
    return out;
}

} // namespace

std::string FormatDateTime(std::string_view pattern, double dateTime, const FormatSettings& fs)
{
    return formatDateTime(pattern, dateTime, fs, false);
}

std::string FormatDateTimeKeepTime(std::string_view pattern, double dateTime, const FormatSettings& fs)
{
    return formatDateTime(pattern, dateTime, fs, true);
}

} // namespace platform
