#pragma once
// The table view's exports, streamed row by row from the work table:
// - a semicolon-separated text file in Windows-1250: a header line with the titles of the
//   visible columns, then one line per row with every field; each value followed by ";", lines
//   ended by a single LF, no byte order mark. A value holding ";", CR or LF is put in double
//   quotes (inner quotes doubled) so that it stays one field; every other byte is written as is.
// - a spreadsheet workbook (.xlsx): row 1 the titles (empty for hidden columns), then one row
//   per record, every cell a text, "---" for the no-value marker and above.
#include <filesystem>
#include <string>

#include "raport/core/TableView.h"

namespace raport {

// False with `error` when the file cannot be written or the table cannot be read.
bool WriteCsvFile(const std::filesystem::path& path, platform::tables::Database& db, const ViewSpec& spec,
                  std::string& error, const platform::FormatSettings& fs = platform::defaultFormatSettings());
bool WriteXlsxFile(const std::filesystem::path& path, platform::tables::Database& db, const ViewSpec& spec,
                   std::string& error, const platform::FormatSettings& fs = platform::defaultFormatSettings());

// One CSV field as written (Windows-1250 in, Windows-1250 out), without its ";".
std::string csvField(std::string_view text);

} // namespace raport
