/*
 * Writes the table view's rows either to a semicolon-separated text file or to an .xlsx workbook.
 * Both writers read the work table through ViewRows one row at a time and turn each field into
 * text with displayText. Each writer stops writing at its first failed write. When reading the
 * rows fails, that error is returned in place of any write error.
 */
#include "raport/core/TableExport.h"

#include "platform/ansi/Cp1250.h"

#include <xlsxwriter.h>

#include <cstdio>
#include <memory>

namespace raport {

// Quotes a text only when it holds ";", CR or LF, and then doubles any inner quotes: a;"b" becomes
// "a;""b""". A text with quotes but no separator is returned unchanged.
std::string csvField(std::string_view text)
{
    if (text.find_first_of(";\r\n") == std::string_view::npos)
        return std::string(text);
    std::string s = "\"";
    for (char c : text) {
        if (c == '"')
            s += '"';
        s += c;
    }
    s += '"';
    return s;
}

namespace {

// Lets the unique_ptr close the file on every return path of WriteCsvFile.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

bool WriteCsvFile(const std::filesystem::path& path, platform::tables::Database& db, const ViewSpec& spec,
                  std::string& error, const platform::FormatSettings& fs)
{
    ViewRows rows;
    if (!rows.open(db, spec)) {
        error = rows.error();
        return false;
    }
    // Binary mode keeps each line end as the single LF the lines are built with.
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        error = "Nie można utworzyć pliku " + path.string(); // 50027
        return false;
    }
    std::string line;
    // Titles are UTF-8 and converted to Windows-1250 here. Hidden columns get no title, while the
    // data lines below carry every column.
    for (const ViewColumn& c : spec.columns)
        if (c.visible)
            line += csvField(platform::utf8ToCp1250(c.title)) + ';';
    line += '\n';
    // Each line goes out in one fwrite, and a short write ends the loop.
    bool ok = std::fwrite(line.data(), 1, line.size(), f.get()) == line.size();
    while (ok && rows.next()) {
        line.clear();
        for (size_t i = 0; i < spec.columns.size(); ++i)
            line += csvField(displayText(spec.columns[i], rows.row(), static_cast<int>(i), fs)) + ';';
        line += '\n';
        ok = std::fwrite(line.data(), 1, line.size(), f.get()) == line.size();
    }
    // A failed read of the rows is reported first, with the table's own error text.
    if (rows.failed()) {
        error = rows.error();
        return false;
    }
    // Buffered data are flushed so that a write that fails only at the end still reports an error.
    ok = ok && std::fflush(f.get()) == 0;
    if (!ok)
        error = "Nie można zapisać pliku " + path.string();
    return ok;
}

bool WriteXlsxFile(const std::filesystem::path& path, platform::tables::Database& db, const ViewSpec& spec,
                   std::string& error, const platform::FormatSettings& fs)
{
    ViewRows rows;
    if (!rows.open(db, spec)) {
        error = rows.error();
        return false;
    }
    // Rows are flushed to a temporary file as they are written, so memory stays flat.
    lxw_workbook_options options{};
    // In constant-memory mode cells must come row by row in increasing order. The title row
    // followed by the data rows keeps that order.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    if (!wb) {
        error = "Nie można utworzyć pliku " + path.string();
        return false;
    }
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_error werr = LXW_NO_ERROR;
    // Writes one text cell, leaving an empty text as no cell at all. Once a write fails nothing
    // more is written, and werr keeps that first error.
    auto put = [&](lxw_row_t r, size_t c, const std::string& utf8) {
        if (werr == LXW_NO_ERROR && !utf8.empty())
            werr = worksheet_write_string(ws, r, static_cast<lxw_col_t>(c), utf8.c_str(), nullptr);
    };
    // Columns by index: any number of fields.
    for (size_t i = 0; i < spec.columns.size(); ++i)
        put(0, i, spec.columns[i].visible ? spec.columns[i].title : std::string());
    // Row 0 holds the titles, so data start at row 1.
    lxw_row_t r = 1;
    while (werr == LXW_NO_ERROR && rows.next()) {
        for (size_t i = 0; i < spec.columns.size(); ++i)
            put(r, i, platform::cp1250ToUtf8(displayText(spec.columns[i], rows.row(), static_cast<int>(i), fs)));
        ++r;
    }
    // Closed before any check so the workbook is finished and freed on every path. Its result is
    // kept for the message.
    const lxw_error closed = workbook_close(wb);
    if (rows.failed()) {
        error = rows.error();
        return false;
    }
    // The message names the first write error if there was one, else the close error.
    if (werr != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        error = std::string("Nie można zapisać pliku ") + path.string() + ": " +
                lxw_strerror(werr != LXW_NO_ERROR ? werr : closed);
        return false;
    }
    return true;
}

} // namespace raport
