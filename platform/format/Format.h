#pragma once
// The class library's pattern formatting of numbers (FormatFloat) and date-times
// (FormatDateTime), for texts shown to the user. All texts are Windows-1250 bytes.
// Separators and names come from FormatSettings: by default those of the user's locale,
// read once (texts that the system reads or writes with C formats use platform/cnum).
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// A value that cannot be formatted (NaN, infinity, a date-time outside the years 1 to 9999).
// Callers show "????".
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FormatSettings {
    char decimalSeparator = '.';
    // 0 prints no grouping.
    char thousandSeparator = ',';
    // What "/" and ":" of a date-time pattern print; 0 prints nothing.
    char dateSeparator = '-';
    char timeSeparator = ':';
    std::string shortDateFormat = "yyyy-mm-dd";
    std::string longDateFormat = "d mmmm yyyy";
    std::string shortTimeFormat = "hh:nn";
    std::string longTimeFormat = "hh:nn:ss";
    std::string timeAMString = "AM", timePMString = "PM";
    // January first.
    std::array<std::string, 12> shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> longMonthNames{"January", "February", "March",     "April",
                                               "May",     "June",     "July",      "August",
                                               "September", "October", "November", "December"};
    // Sunday first, as DayOfWeek counts (1 = Sunday).
    std::array<std::string, 7> shortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> longDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
};

// The settings of a locale (LC_NUMERIC and LC_TIME of the name given; "" is the user's
// environment, LANG and LC_*). The locale's date and time formats are turned into patterns
// ("%d.%m.%Y" gives "dd/mm/yyyy" with the date separator '.'); month and day names are
// converted to Windows-1250. A separator without a Windows-1250 byte (a narrow no-break
// space) becomes the no-break space 0xA0. What the locale does not give keeps the defaults
// of FormatSettings; an unknown locale name gives the defaults.
FormatSettings formatSettingsFromLocale(const char* localeName = "");

// The process-wide settings, taken from the user's locale at the first call. Not
// synchronised: set them (tests) before other threads format. While a FormatSettingsScope
// lives, its thread gets the scope's settings here instead.
FormatSettings& defaultFormatSettings();
void setDefaultFormatSettings(const FormatSettings& settings);

// Gives the formats of the calling thread other settings for a while: for texts made for
// other programs from the same formatting calls as the texts shown (the DDE items, which
// other programs read as numbers). Scopes nest; each must end on the thread it began on.
class FormatSettingsScope {
public:
    explicit FormatSettingsScope(FormatSettings settings);
    ~FormatSettingsScope();
    FormatSettingsScope(const FormatSettingsScope&) = delete;
    FormatSettingsScope& operator=(const FormatSettingsScope&) = delete;

private:
    FormatSettings settings_;
    FormatSettings* outer_;
};

// Number pattern:
//   0        a digit, always printed
//   #        a digit, printed when significant
//   .        the decimal separator (printed only before a printed fraction digit)
//   ,        anywhere in the section: group the integer digits by thousands
//   E+ E- e+ e-  scientific; the zeros that follow give the least number of exponent digits
//            (at most 4); "+" prints the sign always, "-" only for negative exponents
//   '...' "..."  literal text; other characters are printed as they are
//   ;        separates the sections for positive, negative and zero values
// A negative value uses the second section without a sign, or the first with a leading "-"
// when the second is missing or empty; a value that is zero after rounding uses the third
// section when there is one and is never printed with a sign. Digits are rounded half away
// from zero on the value's 15-significant-digit decimal form (so 1.005 gives "1.01" with
// "0.00", as the number reads). An empty first section or pattern, or a value of 1e18 or more
// with a pattern that is not scientific, gives the general format: the shortest text of at
// most 15 significant digits, scientific ("1.5E20", "1E-5") below 0.0001 or from 1e15 on.
// Throws FormatError for NaN and infinities.
std::string FormatFloat(std::string_view pattern, double value,
                        const FormatSettings& fs = defaultFormatSettings());

// Date-time pattern (letters in any case; a letter repeated counts as one field):
//   c         shortDateFormat, then a blank and longTimeFormat unless the time is 00:00:00
//   d dd      day of month (dd: two digits); ddd dddd short and long day name;
//   ddddd dddddd  shortDateFormat, longDateFormat
//   m mm      month (mm: two digits); mmm mmmm short and long month name; m or mm right
//             after an h field (only non-letters between) are minutes
//   yy yyyy   year in two (y, yy) or four digits (yyy and more)
//   h hh      hour (24-hour unless the pattern has am/pm, a/p or ampm after it)
//   n nn      minute; s ss second; z zzz milliseconds (z: no padding)
//   t tt      shortTimeFormat, longTimeFormat
//   am/pm a/p the pattern's own letters ("am"/"pm", "AM"/"PM", "a"/"p"); ampm the
//             settings' timeAMString / timePMString; aaa aaaa short and long day name
//   /  :      dateSeparator, timeSeparator
//   '...' "..."  literal text; other characters are printed as they are
// An empty pattern is "c". The formats of the settings are expanded one level deep only.
// Throws FormatError for a date-time outside the years 1 to 9999 or NaN.
std::string FormatDateTime(std::string_view pattern, double dateTime,
                           const FormatSettings& fs = defaultFormatSettings());

// FormatDateTime, except that "c" (and so an empty pattern) prints the time at midnight too:
// for the texts of a column or an axis, which must all have one form.
std::string FormatDateTimeKeepTime(std::string_view pattern, double dateTime,
                                   const FormatSettings& fs = defaultFormatSettings());

// The short date and the long time, also at midnight: how a date-time field reads in a table.
inline constexpr std::string_view kDateTimeField = "ddddd tt";

} // namespace platform
