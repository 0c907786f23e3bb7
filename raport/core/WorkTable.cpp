/*
 * Builds the column layouts of the work table for each report kind, and writes that table through
 * SqliteWorkTable. create() closes any earlier table, makes the file anew with one layout, opens
 * an appender on it and begins one transaction. append() adds rows inside that transaction and
 * counts them, discard() rolls them back and begins again, and close() commits and releases the
 * appender before the database. Besides the open database, only the row count and the last error
 * text are kept between calls.
 */
#include "raport/core/WorkTable.h"

#include "platform/fileio/FileProblem.h"

namespace raport {

using platform::tables::Column;
using platform::tables::ColumnType;
using platform::tables::TableLayout;

TableLayout workTableB()
{
    TableLayout l{kWorkTableName, {{"Time", ColumnType::DateTime, 0}}, {}, false};
    // Eight real columns named by the single letters A to H follow the time, so the layout has
    // nine columns in all.
    for (char c = 'A'; c <= 'H'; ++c)
        l.columns.push_back({std::string(1, c), ColumnType::Real, 0});
    return l;
}

TableLayout workTableC()
{
    return {kWorkTableName,
            {{"Name", ColumnType::Text, 20},
             {"Result", ColumnType::Real, 0},
             {"Unit", ColumnType::Text, 10},
             {"Descript", ColumnType::Text, 50}},
            {},
            false};
}

TableLayout workTableTempAlr()
{
    return {kWorkTableName,
            {{"Time", ColumnType::DateTime, 0},
             {"Id", ColumnType::Real, 0},
             {"Event", ColumnType::Real, 0},
             {"Eve", ColumnType::Text, 20},
             {"Group", ColumnType::Text, 20},
             {"Name", ColumnType::Text, 20},
             {"Descript", ColumnType::Text, 50},
             {"Pr", ColumnType::Text, 20}},
            {},
            false};
}

TableLayout workTableD()
{
    return {kWorkTableName,
            {{"Name", ColumnType::Text, 20},
             {"Unit", ColumnType::Text, 10},
             {"Top1", ColumnType::Real, 0},
             {"Top2", ColumnType::Real, 0},
             {"Rest", ColumnType::Real, 0},
             {"Total", ColumnType::Real, 0}},
            {},
            false};
}

TableLayout workTableE(size_t rows)
{
    TableLayout l{kWorkTableName, {{"Time", ColumnType::DateTime, 0}}, {}, false};
    // Each row gets its own column: with rows 3 the columns are Time, A0, A1, A2, and with rows 0
    // only Time.
    for (size_t i = 0; i < rows; ++i)
        l.columns.push_back({"A" + std::to_string(i), ColumnType::Real, 0});
    return l;
}

TableLayout workTableLayout(WorkTableId table, size_t rows)
{
    switch (table) {
    case WorkTableId::TableC:
        return workTableC();
    case WorkTableId::TableTempAlr:
        return workTableTempAlr();
    case WorkTableId::TableD:
        return workTableD();
    case WorkTableId::TableE:
        return workTableE(rows);
    case WorkTableId::TableB:
        // TableB leaves the switch here, and so does any value outside the listed cases; both get
        // the tabela layout below.
        break;
    }
    return workTableB();
}

// The report type chooses its work table through reportKind; rows is passed on unchanged.
TableLayout workTableLayout(int reportType, size_t rows) { return workTableLayout(reportKind(reportType).workTable, rows); }

bool SqliteWorkTable::create(const TableLayout& layout)
{
    // Closing first commits and releases a table still open from an earlier generation before its
    // file is made anew.
    close();
    rows_ = 0;
    error_.clear();
    using Mode = platform::tables::Database::Mode;
    if (!platform::tables::openTableFile(db_, workDir_ / kWorkTableFile, Mode::CreateAnew, &layout) ||
        !appender_.open(db_, layout) || !db_.begin()) {
        // Why, in Polish where the file or its folder tells it; else SQLite's own words.
        std::error_code ec;
        const std::string problem = platform::fileProblemText(platform::fileProblem(file(), true));
        if (!problem.empty())
            error_ = problem;
        else if (!std::filesystem::is_directory(workDir_, ec))
            error_ = "nie ma katalogu " + workDir_.string();
        else
            error_ = db_.error().empty() ? appender_.error() : db_.error();
        // The database is left closed after a failure, so a later close() returns true at once and
        // the next create() starts clean.
        db_.close();
        return false;
    }
    return true;
}

bool SqliteWorkTable::append(std::span<const platform::tables::Value> values)
{
    if (!appender_.append(values)) {
        error_ = appender_.error();
        return false;
    }
    // rows_ counts only appends that succeeded; a failing append leaves the count as it was and
    // keeps the appender's error.
    ++rows_;
    return true;
}

void SqliteWorkTable::discard()
{
    // The rows went in inside the one transaction that create() began after making the table.
    if (db_.inTransaction() && db_.rollback()) {
        // The count is reset only after a successful rollback, and the new transaction lets later
        // appends go on in one transaction again.
        rows_ = 0;
        db_.begin();
    }
}

bool SqliteWorkTable::close()
{
    if (!db_.isOpen())
        return true;
    bool ok = true;
    // A failed commit is reported, but the appender and database are still released, so the table
    // ends up closed either way.
    if (db_.inTransaction() && !db_.commit()) {
        error_ = db_.error();
        ok = false;
    }
    // The appender is replaced by an empty one before the database it was opened on is closed.
    appender_ = platform::tables::Appender();
    db_.close();
    return ok;
}

} // namespace raport
