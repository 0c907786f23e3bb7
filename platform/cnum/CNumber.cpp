/*
 * Converts numbers to and from text in the C locale, whatever locale the process or calling thread
 * uses. Formatting and sscanf run the C library inside CLocaleScope, which swaps the calling
 * thread to one shared C locale object and back. Decimal parsing goes through scanDouble, which
 * finds the number's extent by hand, converts it with std::from_chars and uses strtod_l only for
 * out-of-range values. The whole-text parsers trim C blanks first and fail unless the number
 * reaches the end of the text.
 */
#include "platform/cnum/CNumber.h"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace platform {
namespace {

locale_t cLocale()
{
    // Created once on first use and never freed; if newlocale yields a null locale, CLocaleScope
    // and cstrtol leave the thread's own locale in effect.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return loc;
}

// Switches the calling thread to the C locale for one call; other threads keep theirs.
class CLocaleScope {
public:
    // uselocale returns the locale that was in effect; when no C locale exists prev_ stays null
    // and the destructor restores nothing.
    CLocaleScope() : prev_(cLocale() ? uselocale(cLocale()) : locale_t(nullptr)) {}
    ~CLocaleScope()
    {
        if (prev_)
            uselocale(prev_);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t prev_;
};

// isspace of the C locale.
inline bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Scans [b, e) for the decimal number that strtod would take (without its hexadecimal,
// infinity and NaN forms) and converts it. *stop receives the end of the number, or b.
double scanDouble(const char* b, const char* e, const char** stop)
{
    const char* p = b;
    while (p < e && isBlank(*p))
        ++p;
    const char* start = p;
    bool negative = false;
    if (p < e && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char* digits = p;
    size_t count = 0;
    while (p < e && isDigit(*p))
        ++p, ++count;
    if (p < e && *p == '.') {
        ++p;
        while (p < e && isDigit(*p))
            ++p, ++count;
    }
    // Digits before and after the point are counted together, so "5.", ".5" and "5" are numbers,
    // while "." or a bare sign is not and *stop goes back to b, before any blanks.
    if (count == 0) {
        *stop = b;
        return 0.0;
    }
    // The exponent is taken only when a digit follows its optional sign: in "2e+x" the number ends
    // right after "2".
    if (p < e && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < e && (*q == '+' || *q == '-'))
            ++q;
        if (q < e && isDigit(*q)) {
            while (q < e && isDigit(*q))
                ++q;
            p = q;
        }
    }
    *stop = p;
    // from_chars takes no leading '+'; the sign is applied afterwards so both signs agree.
    double v = 0.0;
    auto [ptr, ec] = std::from_chars(digits, p, v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range || ptr != p) {
        // Overflow or underflow: strtod knows the C answer (±HUGE_VAL, ±0 or a denormal).
        std::string copy(start, p);
        return strtod_l(copy.c_str(), nullptr, cLocale());
    }
    return negative ? -v : v;
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::string vcformat(const char* fmt, va_list args)
{
    CLocaleScope scope;
    char buf[256];
    va_list copy;
    va_copy(copy, args);
    // The first attempt formats a copy because one call uses up a va_list; args stays unused for
    // the second call.
    const int n = std::vsnprintf(buf, sizeof buf, fmt, copy);
    va_end(copy);
    if (n < 0)
        return {};
    if (size_t(n) < sizeof buf)
        return std::string(buf, size_t(n));
    // n excludes the terminator: a 300-character result allocates 300 chars and passes 301 as the
    // size so vsnprintf has room for its '\0'.
    std::string out(size_t(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    return out;
}

std::string cformat(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string out = vcformat(fmt, args);
    va_end(args);
    return out;
}

int csscanf(const char* text, const char* fmt, ...)
{
    CLocaleScope scope;
    va_list args;
    va_start(args, fmt);
    const int n = std::vsscanf(text, fmt, args);
    va_end(args);
    return n;
}

double cstrtod(const char* s, const char** end)
{
    const char* stop = s;
    const double v = scanDouble(s, s + std::strlen(s), &stop);
    if (end)
        *end = stop;
    return v;
}

double cstrtod(std::string_view s, size_t* used)
{
    const char* stop = s.data();
    const double v = scanDouble(s.data(), s.data() + s.size(), &stop);
    if (used)
        *used = size_t(stop - s.data());
    return v;
}

long cstrtol(const char* s, const char** end, int base)
{
    char* stop = nullptr;
    const long v = cLocale() ? strtol_l(s, &stop, base, cLocale()) : std::strtol(s, &stop, base);
    if (end)
        *end = stop;
    return v;
}

bool parseWholeDouble(std::string_view text, double& value)
{
    text = trimBlanks(text);
    if (text.empty())
        return false;
    const char* stop = nullptr;
    const double v = scanDouble(text.data(), text.data() + text.size(), &stop);
    // Trailing text makes the parse fail: "1.5" succeeds, while "1.5x" and "1e" stop early and
    // return false.
    if (stop != text.data() + text.size())
        return false;
    value = v;
    return true;
}

bool parseWholeLong(std::string_view text, long& value)
{
    text = trimBlanks(text);
    // from_chars takes '-' but not '+'; after a '+' only digits may follow.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Without this check "+-5" would reach from_chars as "-5" and be accepted; a lone "+" also
        // fails here.
        if (text.empty() || !isDigit(text.front()))
            return false;
    }
    long v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    // Overflow shows as result_out_of_range and fails instead of clamping as cstrtol does.
    if (ec != std::errc() || ptr != text.data() + text.size())
        return false;
    value = v;
    return true;
}

std::string shortestDouble(double v)
{
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars with no format gives the shortest form that reads back exactly; on error the result
    // is empty.
    return ec == std::errc() ? std::string(buf, ptr) : std::string();
}

} // namespace platform
