#pragma once
// What the table view shows of the work table of the last generation, without widgets: the
// columns by report type with their titles, display formats and visibility, the legend, the
// display text of a field ("---" for the no-value marker and above), the time range and the
// summary texts, and a forward walk over the rows in the order written.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/format/Format.h"
#include "platform/tables/Tables.h"
#include "raport/core/Accumulators.h"
#include "raport/core/Template.h"

namespace raport {

struct ViewColumn {
    std::string field;  // work table column
    std::string title;  // UTF-8; the field name unless a grid row names it
    platform::tables::ColumnType type = platform::tables::ColumnType::Real;
    std::string format; // display format of a float field (Windows-1250); empty: general
    bool visible = true; // the grid column; the field itself stays in the exports' data lines
};

struct ViewSpec {
    std::vector<ViewColumn> columns;
    bool legend = false;                    // header at full height with the legend
    std::array<std::string, 8> legendTexts; // UTF-8; empty: the label keeps its letter
    bool summaryButton = true;
};

// The columns of the work table of a report type. `grid` holds the template's rows, `rowRecords`
// the number of row records of the generation, `editFormat` the template's data format
// (EditFormat), all texts Windows-1250.
ViewSpec tableViewSpec(int reportType, const std::vector<TemplateRow>& grid, size_t rowRecords,
                       std::string_view editFormat);

// The legend of a tabela row: Nazwa [Jednostka] - Opis (UTF-8).
std::string legendOf(const TemplateRow& row);

// The text of column `col` of a statement row as the view shows it (Windows-1250): "---" for a
// float of 1e20 or more, numbers in the column's format with the regional separator, date-times
// in the regional short date and long time, texts as they are, nothing for an empty field.
std::string displayText(const ViewColumn& c, const platform::tables::Statement& st, int col,
                        const platform::FormatSettings& fs = platform::defaultFormatSettings());

// "Zakres danych: od <date>  <time>  do  <date>  <time>" (UTF-8).
std::string timeRangeText(TimeMs start, TimeMs end,
                          const platform::FormatSettings& fs = platform::defaultFormatSettings());
// "Liczba rekordów:  <n>" (UTF-8).
std::string recordCountText(int64_t records);
// The summary of the range counters of the row records (UTF-8, lines ended by CR).
std::string BuildSummaryText(const ReportRows& rows,
                             const platform::FormatSettings& fs = platform::defaultFormatSettings());

// Reads the view's columns of the work table row by row in the order written.
class ViewRows {
public:
    // False with error(); `offset` and `limit` (< 0: all) choose a slice.
    bool open(platform::tables::Database& db, const ViewSpec& spec, int64_t offset = 0, int64_t limit = -1);
    bool next();
    bool failed() const { return failed_; }
    const platform::tables::Statement& row() const { return st_; }
    const std::string& error() const { return error_; }

private:
    platform::tables::Statement st_;
    bool failed_ = false;
    std::string error_;
};

// Whether the work table has every field of the view (the table of another report type has
// not); false with why in `error` (Polish: the missing field, or what is wrong with the file).
bool workTableFits(platform::tables::Database& db, const ViewSpec& spec, std::string& error);

// The number of rows of the work table, or -1 with why in `error` (Polish, as above).
int64_t workTableRows(platform::tables::Database& db, std::string& error);

} // namespace raport
