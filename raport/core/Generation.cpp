/*
 * Turns a report template's head and grid into what generation needs: the end time of a period,
 * the check of the time range, and one rec_db per grid row. Cell texts are Windows-1250.
 * parseIntegerCell, parseUserNumber and valueKindOf read them. buildRowRecords collects every
 * faulty cell into one Windows-1250 list and converts it to UTF-8 only when it becomes the
 * Message.
 */
#include "raport/core/Generation.h"

#include "platform/ansi/Cp1250.h"

#include <array>
#include <charconv>
#include <limits>

namespace raport {

TimeMs endFromPeriod(TimeMs startTime, int days, TimeMs timeOfDay)
{
    // A start at 00:00 with days = 2 and timeOfDay = 6 h gives 06:00 two days later.
    return startTime + days * archive::kMsPerDay + timeOfDay;
}

bool endFromTemplate(const TemplateHeader& h, TimeMs startTime, TimeMs& endTime)
{
    // Only period mode without the time radio gives an end. Otherwise `endTime` is left untouched.
    if (!(h.flags & tfRadioOkres) || (h.flags & tfRadioCzas))
        return false;
    endTime = endFromPeriod(startTime, h.periodDays, periodTimeOfDayMs(h));
    return true;
}

Message checkTimeRange(TimeMs startTime, TimeMs endTime)
{
    // Equal start and end are refused as well.
    if (startTime < endTime)
        return {};
    return {std::string(text::BadTimeRange), std::string(text::Blad), Message::Icon::Error};
}

// Trim takes away blanks and control characters, as the class library's Trim did.
static bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

static std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool parseUserNumber(std::string_view text, char decimalSeparator, double& value)
{
    const std::string_view s = trim(text);
    std::string buf;
    buf.reserve(s.size());
    size_t i = 0;
    // The text is rebuilt in C form: '+' is dropped, '-' is kept, and the user's separator becomes
    // '.'. With ',' the text "  -1,5e3 " becomes "-1.5e3", which parses to -1500.
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        buf += s[i++] == '-' ? "-" : "";
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        buf += s[i++];
        ++digits;
    }
    if (i < s.size() && s[i] == decimalSeparator) {
        buf += '.';
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            buf += s[i++];
            ++digits;
        }
    }
    // Digits on both sides of the separator count together. "5," and ",5" pass, while "," or "-"
    // alone do not.
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        buf += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            buf += s[i++];
        size_t expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            buf += s[i++];
            ++expDigits;
        }
        // An exponent mark without digits, as in "1e", rejects the whole text.
        if (expDigits == 0)
            return false;
    }
    if (i != s.size())
        return false;
    double v = 0;
    const auto res = std::from_chars(buf.data(), buf.data() + buf.size(), v);
    // A value from_chars cannot hold, such as "1e999", sets an error code and is refused.
    if (res.ec != std::errc() || res.ptr != buf.data() + buf.size())
        return false;
    value = v;
    return true;
}

bool parseIntegerCell(std::string_view text, int32_t& value)
{
    size_t i = 0;
    // Only leading blanks are skipped. A trailing blank leaves `ptr` short of the end and fails.
    while (i < text.size() && isBlank(text[i]))
        ++i;
    std::string_view s = text.substr(i);
    // from_chars takes no '+', so one is removed here, and a second one ("++5") is refused. A '-'
    // goes to from_chars, which also refuses values outside the 32-bit range.
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    if (s.empty() || s[0] == '+')
        return false;
    int32_t v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size())
        return false;
    value = v;
    return true;
}

int valueKindOf(std::string_view ansiText)
{
    // The names are converted to Windows-1250 once, on the first call, so they compare in the same
    // encoding as the cell text.
    static const std::array<std::string, kValueKindCount> names = [] {
        std::array<std::string, kValueKindCount> a;
        for (int i = 0; i < kValueKindCount; ++i)
            a[i] = platform::utf8ToCp1250(kValueKindNames[i]);
        return a;
    }();
    for (int i = 0; i < kValueKindCount; ++i)
        if (platform::ansiSameText(ansiText, names[i]))
            return i;
    return -1;
}

RowBuild buildRowRecords(const ReportTemplate& t, TimeMs startTime, char decimalSeparator)
{
    RowBuild b;
    const ReportKind& kind = reportKind(t.head.reportType);
    if (t.rows.empty()) {
        b.message = {std::string(text::NoVariables), std::string(text::Blad), Message::Icon::Error};
        return b;
    }
    // A kind with maxRowRecords quietly keeps the first rows: 10 grid rows with a limit of 8 give
    // 8 records. A kind with only maxGridRows refuses the whole grid when it is exceeded.
    size_t count = t.rows.size();
    if (kind.maxRowRecords > 0) {
        count = std::min(count, kind.maxRowRecords);
    } else if (kind.maxGridRows > 0 && count > kind.maxGridRows) {
        b.message = {std::string(text::TooManyRows), std::string(text::TemplateErrorCaption),
                     Message::Icon::Error};
        return b;
    }

    const std::string badKind = platform::utf8ToCp1250(text::BadKind);
    const std::string badPeriod = platform::utf8ToCp1250(text::BadPeriod);
    std::string errors = platform::utf8ToCp1250(text::RowErrors);
    const bool periodOk = t.head.period >= 0 && t.head.period < kAggregationPeriodCount;

    b.rows.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const TemplateRow& cells = t.rows[i];
        // Every row adds its number to the list, faultless ones too. The list is shown only when
        // `errors` is nonzero.
        errors += std::to_string(i + 1);
        errors += " : ";
        rec_db r;
        if (kind.peakPeriods)
            r.Minimum = -1.0; // no first value yet (HasFirst decides)
        if (!parseIntegerCell(cells[gcId], r.Id)) {
            ++b.errors;
            errors += " Id,";
        }
        // This local `kind` hides the ReportKind above for the rest of the loop body. An
        // expression kind overrides the parsed Id with -10.
        const int kind = valueKindOf(cells[gcWartosc]);
        if (kind < 0) {
            ++b.errors;
            errors += badKind;
        } else {
            r.Kind = kind;
            if (kind == vkExp)
                r.Id = -10;
        }
        struct Field {
            int column;
            double* target;
            const char* name;
        };
        const Field fields[] = {{gcMin, &r.RangeMin, " Min,"},
                                {gcMax, &r.RangeMax, " Max,"},
                                {gcA, &r.A, " A,"},
                                {gcB, &r.B, " B,"}};
        for (const Field& f : fields) {
            const std::string_view cell = trim(cells[f.column]);
            // For an expression, the Min cell holds the expression text, kept trimmed but
            // unparsed.
            if (f.column == gcMin && kind == vkExp) {
                r.Expression = std::string(cell);
                continue;
            }
            // An empty cell leaves its field at its default.
            if (cell.empty())
                continue;
            if (!parseUserNumber(cell, decimalSeparator, *f.target)) {
                ++b.errors;
                errors += f.name;
            }
        }
        // The head's period is checked once, before the loop. When it is invalid, every row is
        // counted faulty and keeps its default Interval.
        if (periodOk) {
            r.Interval = kAggregationPeriodMs[static_cast<size_t>(t.head.period)];
        } else {
            ++b.errors;
            errors += badPeriod;
        }
        // Each row takes the same head period, so the last row's Interval stands for all of them.
        b.Interval = r.Interval;
        errors += '\n';
        r.LastTime = startTime;
        b.rows.push_back(std::move(r));
    }
    b.Gap = gapOf(b.Interval);
    if (b.errors != 0)
        b.message = {platform::cp1250ToUtf8(errors), std::string(text::TemplateErrorCaption),
                     Message::Icon::Error};
    return b;
}

} // namespace raport
