/*
 * Identifies a month's table from its name and builds the per-table policy that the -wal judgement
 * uses. Names of month tables and "Events" count as only ever gaining rows. Only month tables
 * whose first column is DateTime get a row test bounding Time to the month, give or take one day.
 */
#include "common/archive/TableLogs.h"

#include <charconv>

namespace archive {

namespace tables = platform::tables;

std::optional<YearMonth> monthOfTableName(std::string_view name)
{
    // For "D2026-12": exactly eight characters, a known letter first, and '-' at index 5.
    if (name.size() != 8 || std::string_view("DdAa").find(name[0]) == std::string_view::npos || name[5] != '-')
        return std::nullopt;
    int year = 0, month = 0;
    const auto y = std::from_chars(name.data() + 1, name.data() + 5, year);
    const auto m = std::from_chars(name.data() + 6, name.data() + 8, month);
    // Both numbers must use all their digits, so "D20x6-12" fails. A minus sign would parse but is
    // then refused by the range checks.
    if (y.ec != std::errc() || y.ptr != name.data() + 5 || m.ec != std::errc() || m.ptr != name.data() + 8 ||
        month < 1 || month > 12 || year < 1)
        return std::nullopt;
    return YearMonth{year, month};
}

bool rowsOnlyAdded(std::string_view table)
{
    if (monthOfTableName(table))
        return true;
    const std::string_view events = kEventsTable;
    // Compares with "Events" without regard to ASCII case.
    return table.size() == events.size() && std::equal(table.begin(), table.end(), events.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? char(a + 32) : a) == (b >= 'A' && b <= 'Z' ? char(b + 32) : b);
           });
}

tables::RowTest plausibleRows(const tables::TableLayout& layout)
{
    const auto month = monthOfTableName(layout.name);
    if (!month || layout.columns.empty() || layout.columns[0].type != tables::ColumnType::DateTime)
        return {};
    // For December 2026 the window runs from 2026-11-30 00:00 up to, but not including, 2027-01-02
    // 00:00.
    const TimeMs from = month->firstDay() - kMsPerDay;
    const TimeMs to = month->next().firstDay() + kMsPerDay;
    return [from, to](const tables::StoredRow& r) {
        // A row whose Time is not stored as an integer is never plausible.
        const auto* t = std::get_if<int64_t>(&r.values[0]);
        return t && *t >= from && *t < to;
    };
}

tables::LogPolicy logPolicyOf(const tables::TableLayout& layout)
{
    return {rowsOnlyAdded(layout.name), plausibleRows(layout)};
}

tables::LogVerdict judgeTableLog(const std::filesystem::path& file, const tables::TableLayout& layout,
                                 const std::atomic<bool>* stop)
{
    tables::TableLayout named = layout;
    // An unnamed layout takes the table name from the file, so the policy matches the table
    // actually judged.
    if (named.name.empty())
        named.name = tables::tableNameOf(file);
    return tables::judgeLog(file, named, logPolicyOf(named), stop);
}

} // namespace archive
