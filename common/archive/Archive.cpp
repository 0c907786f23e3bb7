/*
 * Converts between TimeMs and wall-clock fields, formats and parses the text form the tools use,
 * names the monthly tables and gives the layouts of every archive table. parseTime reads fields
 * with the local digits and expect helpers and leaves range checks to toMs, so text and structs
 * are validated the same way. DataTableWriter opens or creates one month's file, prepares its
 * Appender once, and keeps its own error and damage flag for appender failures. When that error is
 * empty, error() and damaged() fall back to the database's own.
 */
#include "common/archive/Archive.h"

#include "platform/datetime/DateTime.h"

#include <cstdio>
#include <stdexcept>

namespace archive {

using platform::tables::Column;
using platform::tables::ColumnType;
using platform::tables::TableLayout;

TimeMs daysToMs(double days) { return platform::dateTimeToMs(days); }
double msToDays(TimeMs ms) { return platform::msToDateTime(ms); }

// Rounds the quotient toward negative infinity, unlike C++ division. For a = -1 and b = kMsPerDay,
// q is 0 and the remainder is -1 with opposite signs, so the result is -1: one millisecond before
// 1899-12-30 falls on 1899-12-29.
static TimeMs floorDiv(TimeMs a, TimeMs b)
{
    TimeMs q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

bool toMs(const CivilTime& c, TimeMs& out)
{
    double date = 0;
    if (!platform::tryEncodeDate(c.year, c.month, c.day, date))
        return false;
    // Only fields that the wall clock can show are accepted; a 60th second is refused.
    if (c.hour < 0 || c.hour > 23 || c.minute < 0 || c.minute > 59 || c.second < 0 || c.second > 59 ||
        c.ms < 0 || c.ms > 999)
        return false;
    // The date is whole days, so its millisecond count is exact also before 1899-12-30.
    out = platform::dateTimeToMs(date) + c.hour * kMsPerHour + c.minute * kMsPerMinute + c.second * 1000 + c.ms;
    return true;
}

TimeMs msOf(int year, int month, int day, int hour, int minute, int second, int ms)
{
    TimeMs t = 0;
    if (!toMs({year, month, day, hour, minute, second, ms}, t))
        throw std::invalid_argument("invalid date-time");
    return t;
}

CivilTime civilOf(TimeMs ms)
{
    // With the floored day, rest always lies in 0 to kMsPerDay - 1, so every field below it is
    // non-negative even for times before the epoch. For -1 ms, day is -1 and rest is 86,399,999,
    // which gives 23:59:59.999.
    const TimeMs day = floorDiv(ms, kMsPerDay);
    TimeMs rest = ms - day * kMsPerDay;
    CivilTime c;
    platform::DecodeDate(static_cast<double>(day), c.year, c.month, c.day);
    c.hour = static_cast<int>(rest / kMsPerHour);
    rest %= kMsPerHour;
    c.minute = static_cast<int>(rest / kMsPerMinute);
    rest %= kMsPerMinute;
    c.second = static_cast<int>(rest / 1000);
    c.ms = static_cast<int>(rest % 1000);
    return c;
}

std::string formatTime(TimeMs ms)
{
    const CivilTime c = civilOf(ms);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", c.year, c.month, c.day, c.hour,
                  c.minute, c.second, c.ms);
    return buf;
}

namespace {

// Reads exactly `width` digits at text[pos].
bool digits(std::string_view text, size_t& pos, size_t width, int& out)
{
    // Fails without moving pos or touching out when the text is too short or holds a non-digit, so
    // callers can stop at the first bad field.
    if (pos + width > text.size())
        return false;
    int v = 0;
    for (size_t i = 0; i < width; ++i) {
        const char ch = text[pos + i];
        if (ch < '0' || ch > '9')
            return false;
        v = v * 10 + (ch - '0');
    }
    pos += width;
    out = v;
    return true;
}

bool expect(std::string_view text, size_t& pos, char ch)
{
    if (pos < text.size() && text[pos] == ch) {
        ++pos;
        return true;
    }
    return false;
}

} // namespace

bool parseTime(std::string_view text, TimeMs& out)
{
    CivilTime c;
    // A text with only a date stands for 00:00:00.000 of that day.
    c.hour = c.minute = c.second = c.ms = 0;
    size_t p = 0;
    if (!digits(text, p, 4, c.year) || !expect(text, p, '-') || !digits(text, p, 2, c.month) ||
        !expect(text, p, '-') || !digits(text, p, 2, c.day))
        return false;
    // Each later part is optional but only in order: minutes come with hours, seconds only after
    // minutes, and ".zzz" only after seconds, always with three digits. "2026-12-05T07:30" is
    // accepted, "2026-12-05 07" is not.
    if (p < text.size()) {
        if (text[p] != ' ' && text[p] != 'T')
            return false;
        ++p;
        if (!digits(text, p, 2, c.hour) || !expect(text, p, ':') || !digits(text, p, 2, c.minute))
            return false;
        if (p < text.size()) {
            if (!expect(text, p, ':') || !digits(text, p, 2, c.second))
                return false;
            if (p < text.size() && (!expect(text, p, '.') || !digits(text, p, 3, c.ms)))
                return false;
        }
    }
    // Anything left over, such as a trailing blank or a fourth millisecond digit, rejects the
    // whole text.
    if (p != text.size())
        return false;
    return toMs(c, out);
}

YearMonth YearMonth::of(TimeMs t)
{
    const CivilTime c = civilOf(t);
    return {c.year, c.month};
}

TimeMs YearMonth::firstDay() const
{
    TimeMs t = 0;
    toMs({year, month, 1, 0, 0, 0, 0}, t);
    return t;
}

static std::string monthName(char letter, YearMonth m)
{
    char buf[32];
    // The year is zero-padded to four digits, so year 5, month 3 gives "D0005-03", which
    // monthOfTableName reads back.
    std::snprintf(buf, sizeof buf, "%c%04d-%02d", letter, m.year, m.month);
    return buf;
}

std::string dataTableName(YearMonth m) { return monthName('D', m); }
std::string alarmTableName(YearMonth m) { return monthName('A', m); }
std::string tableFileName(std::string_view table) { return std::string(table) + ".DB"; }

TableLayout dataTableLayout(std::string_view name)
{
    return {std::string(name),
            {{"Time", ColumnType::DateTime, 0}, {"Id", ColumnType::Integer, 0}, {"Result", ColumnType::Real, 0}},
            {"Time", "Id"},
            true};
}

TableLayout alarmHistoryLayout(std::string_view name)
{
    return {std::string(name),
            {{"Time", ColumnType::DateTime, 0},
             {"Count", ColumnType::AutoIncrement, 0},
             {"Id", ColumnType::Integer, 0},
             {"Event", ColumnType::Integer, 0}},
            {"Time", "Count"},
            true};
}

TableLayout variableLayout()
{
    return {kVariableTable,
            {{"Id", ColumnType::Integer, 0},
             {"Name", ColumnType::Text, 20},
             {"Unit", ColumnType::Text, 20},
             {"Descript", ColumnType::Text, 50}},
            {},
            false};
}

TableLayout alarmLayout()
{
    return {kAlarmTable,
            {{"Id", ColumnType::Integer, 0},
             {"Pr", ColumnType::Integer, 0},
             {"Group", ColumnType::Text, 20},
             {"Name", ColumnType::Text, 20},
             {"Descript", ColumnType::Text, 50}},
            {},
            false};
}

bool hasLayoutFields(platform::tables::Database& db, const TableLayout& layout)
{
    platform::tables::Statement st;
    // The table name is bound as a parameter, and the column names come back in their stored
    // order, to be compared one by one with the layout.
    if (!db.prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid", st))
        return false;
    st.bind(1, platform::tables::Value(std::string_view(layout.name)));
    size_t i = 0;
    for (;;) {
        const auto s = st.step();
        // Reaching the end counts as a match only when every layout column was seen, so a table
        // with fewer fields, or none, fails.
        if (s == platform::tables::Statement::Step::Done)
            return i == layout.columns.size();
        // A step error, an extra column or a name out of place each gives false at once.
        if (s != platform::tables::Statement::Step::Row || i >= layout.columns.size() ||
            st.textAt(0) != layout.columns[i].name)
            return false;
        ++i;
    }
}

TableLayout eventsLayout()
{
    return {kEventsTable,
            {{"Time", ColumnType::DateTime, 0},
             {"Id", ColumnType::Integer, 0},
             {"User", ColumnType::Text, 28},
             {"Description", ColumnType::Text, 60}},
            {},
            false};
}

bool DataTableWriter::open(const std::filesystem::path& folder, YearMonth month)
{
    // Resets the writer's own failure state so that error() and damaged() describe only this open.
    error_.clear();
    appenderDamaged_ = false;
    const std::string name = dataTableName(month);
    const TableLayout layout = dataTableLayout(name);
    if (!platform::tables::openTableFile(db_, folder / tableFileName(name),
                                         platform::tables::Database::Mode::Create, &layout))
        return false;
    // The database is closed again when the appender cannot be prepared, so a failed open leaves
    // nothing open.
    if (!appender_.open(db_, layout)) {
        error_ = appender_.error();
        appenderDamaged_ = appender_.damaged();
        db_.close();
        return false;
    }
    return true;
}

bool DataTableWriter::duplicate() const
{
    // A duplicate is recognised only from the wording of the last error message.
    const std::string& message = error();
    return message.find("UNIQUE constraint failed") != std::string::npos
           || message.find("PRIMARY KEY") != std::string::npos;
}

bool DataTableWriter::append(TimeMs time, int32_t id, double result)
{
    // The values follow the data table's column order Time, Id, Result; the id is widened to a
    // 64-bit integer.
    const platform::tables::Value row[3] = {time, int64_t{id}, result};
    // Cleared first so that, after a successful append, error() and damaged() report the
    // database's state again.
    error_.clear();
    if (!appender_.append(row)) {
        error_ = appender_.error();
        appenderDamaged_ = appender_.damaged();
        return false;
    }
    return true;
}

} // namespace archive
