// FormatSettings from a POSIX locale, read through a locale object of its own so that the
// process locale (which Qt may change) plays no part.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "platform/ansi/Cp1250.h"
#include "platform/format/Format.h"

namespace platform {
namespace {

constexpr char kNoByte = '\x1a';
constexpr char kNoBreakSpace = '\xa0';

class LocaleTexts {
public:
    explicit LocaleTexts(locale_t loc) : loc_(loc)
    {
        const char* cs = nl_langinfo_l(CODESET, loc);
        codeset_ = cs ? cs : "";
    }

    // The item as Windows-1250 bytes; characters without a byte become kNoByte.
    std::string text(nl_item item) const
    {
        const char* s = nl_langinfo_l(item, loc_);
        if (!s)
            return {};
        return utf8ToCp1250(toUtf8(s), kNoByte);
    }

    // A name for the user: unmappable characters as '?', like every other conversion.
    std::string name(nl_item item) const
    {
        std::string t = text(item);
        for (char& c : t)
            if (c == kNoByte)
                c = '?';
        return t;
    }

private:
    std::string toUtf8(const char* s) const
    {
        if (codeset_ == "UTF-8" || codeset_ == "ANSI_X3.4-1968" || codeset_.empty())
            return s;
        iconv_t cd = iconv_open("UTF-8", codeset_.c_str());
        if (cd == reinterpret_cast<iconv_t>(-1))
            return s;
        std::string in(s);
        std::string out(in.size() * 4 + 4, '\0');
        char* ip = in.data();
        size_t il = in.size();
        char* op = out.data();
        size_t ol = out.size();
        const size_t r = iconv(cd, &ip, &il, &op, &ol);
        iconv_close(cd);
        if (r == static_cast<size_t>(-1))
            return s;
        out.resize(out.size() - ol);
        return out;
    }

    locale_t loc_;
    std::string codeset_;
};

// One byte for a separator: the locale's when it has one in Windows-1250, the no-break space
// for a grouping space that has none (U+202F), `fallback` when the locale gives nothing.
char separator(const std::string& t, char fallback)
{
    if (t.empty())
        return fallback;
    if (t.size() == 1 && t[0] != kNoByte)
        return t[0];
    return kNoBreakSpace;
}

void quoteLiteral(std::string& out, char c)
{
    const char q = c == '"' ? '\'' : '"';
    out += q;
    out += c;
    out += q;
}

// Skips the flags and modifiers of a conversion ("%-d", "%Ey") and returns its letter.
char conversionAt(std::string_view f, size_t& i)
{
    while (i < f.size() && std::strchr("-_0^#EO", f[i]) && i + 1 < f.size())
        ++i;
    return i < f.size() ? f[i++] : '\0';
}

// One conversion of a strftime format and the pattern it stands for. A punctuation character
// of the pattern is a separator; every other character is copied.
struct Conversion {
    char letter;
    std::string_view pattern;
};

constexpr Conversion kDateConversions[] = {
    {'d', "dd"},   {'e', "d"},    {'m', "mm"},   {'y', "yy"},         {'Y', "yyyy"},       {'b', "mmm"},
    {'h', "mmm"},  {'B', "mmmm"}, {'a', "ddd"},  {'A', "dddd"},       {'F', "yyyy-mm-dd"}, {'D', "mm/dd/yy"},
};

constexpr Conversion kTimeConversions[] = {
    {'H', "hh"},   {'I', "hh"},    {'k', "h"},        {'l', "h"},       {'M', "nn"},
    {'S', "ss"},   {'p', "ampm"},  {'P', "ampm"},     {'R', "hh:nn"},   {'T', "hh:nn:ss"},
    {'r', "hh:nn:ss ampm"},
};

// A strftime format as a pattern by the conversion table; the first separator becomes `sep`
// and `sepMark`, any other separator is quoted.
std::string patternOf(std::string_view f, char& sep, char sepMark, std::span<const Conversion> conversions)
{
    std::string out;
    bool haveSep = false;
    auto separatorChar = [&](char c) {
        if (!haveSep) {
            sep = c;
            haveSep = true;
        }
        if (c == sep)
            out += sepMark;
        else
            quoteLiteral(out, c);
    };
    size_t i = 0;
    while (i < f.size()) {
        const char c = f[i++];
        if (c != '%') {
            if (c == ' ')
                out += c;
            else if (std::ispunct(static_cast<unsigned char>(c)))
                separatorChar(c);
            else
                quoteLiteral(out, c);
            continue;
        }
        const char letter = conversionAt(f, i);
        if (letter == '%') {
            quoteLiteral(out, '%');
            continue;
        }
        for (const Conversion& conv : conversions) {
            if (conv.letter != letter)
                continue;
            for (const char p : conv.pattern) {
                if (std::ispunct(static_cast<unsigned char>(p)))
                    separatorChar(p);
                else
                    out += p;
            }
            break;
        }
    }
    return out;
}

// A strftime date format as a date pattern; the first separator becomes `sep` and "/".
std::string datePattern(std::string_view f, char& sep) { return patternOf(f, sep, '/', kDateConversions); }

// A strftime time format as a time pattern; the first separator becomes `sep` and ":".
std::string timePattern(std::string_view f, char& sep) { return patternOf(f, sep, ':', kTimeConversions); }

// The long time pattern without its seconds field (and the separator before it).
std::string withoutSeconds(std::string t)
{
    const size_t s = t.find("ss");
    if (s == std::string::npos)
        return t;
    size_t from = s;
    if (from > 0 && t[from - 1] == ':')
        --from;
    t.erase(from, s + 2 - from);
    return t;
}

bool isPosixLocale(const std::string& name)
{
    return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

} // namespace

FormatSettings formatSettingsFromLocale(const char* localeName)
{
    FormatSettings fs;
    locale_t loc = newlocale(LC_CTYPE_MASK | LC_NUMERIC_MASK | LC_TIME_MASK, localeName ? localeName : "",
                             static_cast<locale_t>(nullptr));
    if (!loc)
        return fs;
    const LocaleTexts lt(loc);

    fs.decimalSeparator = separator(lt.text(RADIXCHAR), fs.decimalSeparator);
    fs.thousandSeparator = separator(lt.text(THOUSEP), fs.thousandSeparator);

    // The C locale's "%m/%d/%y" and English names are no better than the defaults.
    const char* timeName = nl_langinfo_l(_NL_LOCALE_NAME(LC_TIME), loc);
    if (!isPosixLocale(timeName ? timeName : "")) {
        char dateSep = fs.dateSeparator;
        const std::string shortDate = datePattern(lt.text(D_FMT), dateSep);
        if (!shortDate.empty()) {
            fs.shortDateFormat = shortDate;
            fs.dateSeparator = dateSep;
        }
        char timeSep = fs.timeSeparator;
        const std::string longTime = timePattern(lt.text(T_FMT), timeSep);
        if (!longTime.empty()) {
            fs.longTimeFormat = longTime;
            fs.shortTimeFormat = withoutSeconds(longTime);
            fs.timeSeparator = timeSep;
        }
        if (const std::string am = lt.name(AM_STR); !am.empty())
            fs.timeAMString = am;
        if (const std::string pm = lt.name(PM_STR); !pm.empty())
            fs.timePMString = pm;
        for (int m = 0; m < 12; ++m) {
            // The nominative forms where the locale has them ("styczeń", not "stycznia").
            std::string longName = lt.name(static_cast<nl_item>(ALTMON_1 + m));
            if (longName.empty())
                longName = lt.name(static_cast<nl_item>(MON_1 + m));
            std::string shortName = lt.name(static_cast<nl_item>(_NL_ABALTMON_1 + m));
            if (shortName.empty())
                shortName = lt.name(static_cast<nl_item>(ABMON_1 + m));
            if (!longName.empty())
                fs.longMonthNames[static_cast<size_t>(m)] = longName;
            if (!shortName.empty())
                fs.shortMonthNames[static_cast<size_t>(m)] = shortName;
        }
        for (int d = 0; d < 7; ++d) {
            if (std::string n = lt.name(static_cast<nl_item>(DAY_1 + d)); !n.empty())
                fs.longDayNames[static_cast<size_t>(d)] = n;
            if (std::string n = lt.name(static_cast<nl_item>(ABDAY_1 + d)); !n.empty())
                fs.shortDayNames[static_cast<size_t>(d)] = n;
        }
    }
    freelocale(loc);
    return fs;
}

namespace {

FormatSettings& processSettings()
{
    static FormatSettings settings = formatSettingsFromLocale("");
    return settings;
}

// The settings of the innermost scope of this thread, null outside any.
thread_local FormatSettings* scopeSettings = nullptr;

} // namespace

FormatSettings& defaultFormatSettings() { return scopeSettings ? *scopeSettings : processSettings(); }

void setDefaultFormatSettings(const FormatSettings& settings) { processSettings() = settings; }

FormatSettingsScope::FormatSettingsScope(FormatSettings settings) : settings_(std::move(settings)), outer_(scopeSettings)
{
    scopeSettings = &settings_;
}

FormatSettingsScope::~FormatSettingsScope() { scopeSettings = outer_; }

} // namespace platform
