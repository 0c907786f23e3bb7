/*
 * Builds what the table view shows of the work table. tableViewSpec picks columns, formats, titles
 * and visibility from the report type and the template grid. ViewRows selects those columns in
 * write order, and displayText turns each field into text. workTableFits and workTableRows check
 * an opened file before it is shown, and the range, count and summary texts come from times and
 * report rows.
 */
#include "raport/core/TableView.h"

#include "platform/ansi/Cp1250.h"
#include "raport/core/TableFailure.h"
#include "raport/core/WorkTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace raport {

using platform::tables::ColumnType;
using platform::tables::TableLayout;

namespace {

// Every column starts with its field name as title, an empty (general) format, and visible.
std::vector<ViewColumn> columnsOf(const TableLayout& l)
{
    std::vector<ViewColumn> c;
    for (const auto& col : l.columns)
        c.push_back({col.name, col.name, col.type, {}, true});
    return c;
}

// A grid row beyond the grid gives an empty text, so its column falls back to the general format.
std::string cell(const std::vector<TemplateRow>& grid, size_t row, int column)
{
    return row < grid.size() ? grid[row][static_cast<size_t>(column)] : std::string();
}

} // namespace

std::string legendOf(const TemplateRow& row)
{
    return platform::cp1250ToUtf8(row[gcNazwa] + " [" + row[gcJednostka] + "] - " + row[gcOpis]);
}

ViewSpec tableViewSpec(int reportType, const std::vector<TemplateRow>& grid, size_t rowRecords,
                       std::string_view editFormat)
{
    ViewSpec v;
    // The switch goes by the report kind's work table, not the type number, so types sharing a
    // table share a view.
    switch (reportKind(reportType).workTable) {
    case WorkTableId::TableC:
        v.columns = columnsOf(workTableC());
        // In TableC only the second column takes the template's data format.
        v.columns[1].format = editFormat;
        break;
    case WorkTableId::TableD:
        v.columns = columnsOf(workTableD());
        // In TableD columns 2 to 5 take the data format.
        for (size_t i = 2; i < 6; ++i)
            v.columns[i].format = editFormat;
        v.summaryButton = false;
        break;
    case WorkTableId::TableE:
        v.columns = columnsOf(workTableE(rowRecords));
        // Column 0 keeps its field name. Column i takes the format and name of grid row i - 1.
        for (size_t i = 1; i < v.columns.size(); ++i) {
            v.columns[i].format = cell(grid, i - 1, gcFormat);
            v.columns[i].title = platform::cp1250ToUtf8(cell(grid, i - 1, gcNazwa));
        }
        v.summaryButton = false;
        break;
    default: // TableB; the events' table has no view of its own
        v.columns = columnsOf(workTableB());
        v.legend = true;
        // Columns 1 to 8 belong to grid rows 0 to 7. One is shown with its legend only when both
        // the generation's row records and the grid reach it: with 3 row records and a grid of 5
        // rows, columns 4 to 8 are hidden.
        for (size_t p = 0; p < 8; ++p) {
            ViewColumn& c = v.columns[p + 1];
            if (p < rowRecords && p < grid.size()) {
                v.legendTexts[p] = legendOf(grid[p]);
                c.format = grid[p][gcFormat];
                c.title = platform::cp1250ToUtf8(grid[p][gcNazwa]);
            } else {
                c.visible = false;
            }
        }
        break;
    }
    return v;
}

std::string displayText(const ViewColumn& c, const platform::tables::Statement& st, int col,
                        const platform::FormatSettings& fs)
{
    if (st.isNull(col))
        return {};
    try {
        switch (c.type) {
        case ColumnType::Real: {
            const double v = st.realAt(col);
            if (v >= novalue::kBound)
                return "---";
            return platform::FormatFloat(c.format, v, fs);
        }
        case ColumnType::DateTime:
            return platform::FormatDateTime(platform::kDateTimeField, archive::msToDays(st.int64At(col)), fs);
        case ColumnType::Text:
            return st.ansiAt(col);
        default:
            return std::to_string(st.int64At(col));
        }
    } catch (const platform::FormatError&) {
        return "????";
    }
}

std::string timeRangeText(TimeMs start, TimeMs end, const platform::FormatSettings& fs)
{
    // One point in time is written as the short date followed by the long time, two spaces apart.
    auto at = [&fs](TimeMs t) {
        const double d = archive::msToDays(t);
        return platform::FormatDateTime("ddddd", d, fs) + platform::FormatDateTime("  tt", d, fs);
    };
    // 50036, 50037
    return "Zakres danych: od " + platform::cp1250ToUtf8(at(start)) + "  do  " + platform::cp1250ToUtf8(at(end));
}

std::string recordCountText(int64_t records) { return "Liczba rekordów:  " + std::to_string(records); } // 50038

namespace {

// "#0.0#"; a magnitude the pattern formatter would print in the general form is written out in
// full digits. The unset range ends, 1e20 and -1e20, are no value: "---" as in the table.
std::string summaryNumber(double x, const platform::FormatSettings& fs)
{
    // Also catches both infinities, so only NaN and finite values go on.
    if (std::fabs(x) >= 1e20)
        return "---";
    // From 1e18 up, the number is written with "%.2f" and one trailing zero is dropped, to match
    // "#0.0#". For example, 2e18 gives "2000000000000000000.00", then "2000000000000000000.0".
    // Below 1e20 the text fits the buffer many times over.
    if (std::isfinite(x) && std::fabs(x) >= 1e18) {
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.2f", x);
        std::string s = buf;
        if (s.back() == '0')
            s.pop_back();
        // snprintf's "." is replaced by the regional decimal separator.
        s[s.find('.')] = fs.decimalSeparator;
        return s;
    }
    try {
        return platform::FormatFloat("#0.0#", x, fs);
    } catch (const platform::FormatError&) {
        return "????";
    }
}

} // namespace

std::string BuildSummaryText(const ReportRows& rows, const platform::FormatSettings& fs)
{
    std::string s = "Podsumowanie:\r"; // 50071
    int n = 0;
    for (const rec_db& r : rows.Rows) {
        // The ratio is a percentage of intervals in range. 3 of 4 gives 75, shown as "75.0" with a
        // "." separator. A row with no intervals shows 0 and does not divide by zero.
        const double ratio = r.Intervals != 0 ? r.InRangeIntervals * 100.0 / r.Intervals : 0.0;
        // Series are numbered from 1 in the order of the report rows.
        s += "seria" + std::to_string(++n);
        s += " - zakres: < " + platform::cp1250ToUtf8(summaryNumber(r.RangeMin, fs)) + " ; " +
             platform::cp1250ToUtf8(summaryNumber(r.RangeMax, fs)) + " >  ";        // 50072
        s += "próbki w zakresie: " + std::to_string(r.InRangeIntervals);            // 50073
        s += " wszystkie próbki: " + std::to_string(r.Intervals);                  // 50074
        s += "  współczynnik: " + platform::cp1250ToUtf8(summaryNumber(ratio, fs)) + " %\r"; // 50075
    }
    return s;
}

// Resets the error state so a ViewRows can be opened again after a failure.
bool ViewRows::open(platform::tables::Database& db, const ViewSpec& spec, int64_t offset, int64_t limit)
{
    failed_ = false;
    error_.clear();
    std::string sql = "SELECT ";
    for (size_t i = 0; i < spec.columns.size(); ++i) {
        if (i)
            sql += ',';
        sql += platform::tables::quoteIdentifier(spec.columns[i].field);
    }
    // Ordering by rowid gives the rows in the order they were written.
    sql += " FROM " + platform::tables::quoteIdentifier(kWorkTableName) + " ORDER BY rowid";
    // A negative limit is put into the query as is, which SQLite takes as no limit. This way an
    // offset alone still works.
    if (limit >= 0 || offset > 0)
        sql += " LIMIT " + std::to_string(limit) + " OFFSET " + std::to_string(offset);
    // A failed prepare marks the reader failed, so next() returns false at once.
    if (!db.prepare(sql, st_)) {
        error_ = db.error();
        failed_ = true;
        return false;
    }
    return true;
}

bool ViewRows::next()
{
    // A failure is sticky: once a step fails, every later call returns false and keeps the first
    // error.
    if (failed_)
        return false;
    switch (st_.step()) {
    case platform::tables::Statement::Step::Row:
        return true;
    case platform::tables::Statement::Step::Done:
        return false;
    // Any step result other than a row or the end counts as a read error.
    default:
        failed_ = true;
        error_ = st_.error();
        return false;
    }
}

bool workTableFits(platform::tables::Database& db, const ViewSpec& spec, std::string& error)
{
    platform::tables::Statement st;
    if (!db.prepare("PRAGMA table_info(" + platform::tables::quoteIdentifier(kWorkTableName) + ")", st)) {
        error = tableFailureReason(db.path(), db.errorCode());
        return false;
    }
    std::vector<std::string> fields;
    platform::tables::Statement::Step step;
    while ((step = st.step()) == platform::tables::Statement::Step::Row)
        fields.emplace_back(st.textAt(1));
    // A step error while listing columns is reported as a file problem, not as a missing field.
    if (step == platform::tables::Statement::Step::Error) {
        error = tableFailureReason(db.path(), st.errorCode());
        return false;
    }
    for (const ViewColumn& c : spec.columns) {
        if (std::find(fields.begin(), fields.end(), c.field) == fields.end()) {
            error = "brak pola " + c.field + " w tabeli " + kWorkTableName;
            return false;
        }
    }
    return true;
}

// A failed count means a missing table only when the error code is not a damage code and the table
// is not found. Otherwise the reason comes from the file and the code.
int64_t workTableRows(platform::tables::Database& db, std::string& error)
{
    const auto n = db.rowCount(kWorkTableName);
    if (!n) {
        const int code = db.errorCode();
        error = !platform::tables::isDamageCode(code) && !db.tableExists(kWorkTableName)
                    ? "brak tabeli " + std::string(kWorkTableName) + " w pliku"
                    : tableFailureReason(db.path(), code);
        return -1;
    }
    return *n;
}

} // namespace raport
