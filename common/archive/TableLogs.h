#pragma once
// What both programs hold of the archive's tables when they judge the -wal beside one
// (platform/tables/LogVerdict.h): which tables only ever gain rows, which rows a month's table can
// hold, and the verdict itself, so that Kalvero sets aside exactly the logs Raport refuses to read.
#include <atomic>
#include <filesystem>
#include <optional>
#include <string_view>

#include "common/archive/Archive.h"
#include "platform/tables/LogVerdict.h"
#include "platform/tables/PageRows.h"

namespace archive {

// The month a month's table is named after ("D2026-12", "A2026-12", the letter in either case).
std::optional<YearMonth> monthOfTableName(std::string_view name);

// Whether Kalvero only ever adds rows to the table, never changing or deleting one: a month's
// data table, an alarm history and the event log. It rewrites the Variable and Alarm tables whole
// at each save and changes the current alarm list in place.
bool rowsOnlyAdded(std::string_view table);

// Whether a row read from a damaged table's pages is one the table can hold: a month's rows (its
// Time first) lie in its month, give or take a day (the clock names the table, the row carries
// the sample's own time). Any row of another table.
platform::tables::RowTest plausibleRows(const platform::tables::TableLayout& layout);

// The policy of the table `layout` names.
platform::tables::LogPolicy logPolicyOf(const platform::tables::TableLayout& layout);

// The verdict on the -wal beside `file`, holding the table of `layout` (its name: the table's,
// else the file's), as both programs take it.
platform::tables::LogVerdict judgeTableLog(const std::filesystem::path& file, const platform::tables::TableLayout& layout,
                                           const std::atomic<bool>* stop = nullptr);

} // namespace archive
