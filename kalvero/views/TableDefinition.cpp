/*
 * Reads a table definition text into a TTableGrid and writes one back. ApplyTableText parses the
 * text into name/value pairs, applies font size, row height and the clamped row and column counts
 * through one Resize, then the widths and every cell. TableText writes the same keys, with columns
 * in the outer loop and empty cells left out, so applying its output rebuilds the grid. Cells live
 * in one row-major vector whose stride is the column count, which is why Resize copies texts into
 * a new vector.
 */
#include "kalvero/views/TableDefinition.h"

#include <algorithm>
#include <cstdio>

#include "kalvero/model/NameValues.h"
#include "platform/cnum/CNumber.h"

namespace kalvero {

TTableGrid::TTableGrid() : widths(15, kDefaultWidth), cells_(15 * 15) {}

void TTableGrid::Resize(int rows, int cols)
{
    rows = std::clamp(rows, 1, kMaxRows);
    cols = std::clamp(cols, 1, kMaxCols);
    // The new vector uses the new stride, so each kept text moves to a new index: from 15x15 to
    // 10x5, cell (2,3) goes from index 33 to 13.
    std::vector<std::string> cells(static_cast<size_t>(rows * cols));
    for (int r = 0; r < std::min(rows, rows_); ++r)
        for (int c = 0; c < std::min(cols, cols_); ++c)
            cells[static_cast<size_t>(r * cols + c)] = std::move(Cell(r, c));
    cells_ = std::move(cells);
    rows_ = rows;
    cols_ = cols;
    widths.resize(static_cast<size_t>(cols), kDefaultWidth);
}

namespace {

// An empty value keeps the setting; one that is not a whole number gives the fallback.
void ApplyInt(const NameValueList& keys, const char* key, int fallback, int lo, int hi, int& setting)
{
    const std::string v = keys.Value(key);
    if (v.empty())
        return;
    long n = 0;
    // For example "LRow=5000" becomes 1000, and "LRow=abc" gives the fallback 15.
    setting = platform::parseWholeLong(v, n) ? static_cast<int>(std::clamp<long>(n, lo, hi)) : fallback;
}

} // namespace

void ApplyTableText(std::string_view text, TTableGrid& grid)
{
    const NameValueList keys(text);
    ApplyInt(keys, "Font.Size", 10, 1, 200, grid.fontSize);
    ApplyInt(keys, "HRowDef", 20, 1, 1000, grid.rowHeight);
    // These start from the current size so that a missing key keeps it. Resize runs once, after
    // both values are known.
    int rows = grid.Rows();
    int cols = grid.Cols();
    ApplyInt(keys, "LRow", 15, 1, TTableGrid::kMaxRows, rows);
    ApplyInt(keys, "LCol", 5, 1, TTableGrid::kMaxCols, cols);
    grid.Resize(rows, cols);

    // Widths go to columns 0, 1, ... in order; empty tokens are skipped.
    const std::string wcol = keys.Value("WCol");
    size_t column = 0;
    size_t pos = 0;
    // The "<=" reads the token after the last comma. For "64,80," the widths 64 and 80 go to
    // columns 0 and 1, and the empty last token is skipped. Widths beyond the column count are
    // ignored.
    while (pos <= wcol.size() && column < grid.widths.size()) {
        size_t comma = wcol.find(',', pos);
        if (comma == std::string::npos)
            comma = wcol.size();
        const std::string token = wcol.substr(pos, comma - pos);
        if (!token.empty())
            grid.widths[column++] = static_cast<int>(std::clamp<long>(platform::cstrtol(token.c_str()), 0, 10000));
        pos = comma + 1;
    }

    char key[32];
    for (int c = 0; c < grid.Cols(); ++c)
        for (int r = 0; r < grid.Rows(); ++r) {
            std::snprintf(key, sizeof key, "w%dk%d", r, c);
            grid.Cell(r, c) = keys.Value(key);
        }
}

std::string TableText(const TTableGrid& grid)
{
    std::string text;
    char line[64];
    std::snprintf(line, sizeof line, "Font.Size=%d\r\nHRowDef=%d\r\nLCol=%d\r\nLRow=%d\r\nWCol=", grid.fontSize,
                  grid.rowHeight, grid.Cols(), grid.Rows());
    text += line;
    // Every width gets a trailing comma, which ApplyTableText skips as an empty token.
    for (int w : grid.widths)
        text += std::to_string(w) + ",";
    text += "\r\n";
    for (int c = 0; c < grid.Cols(); ++c)
        for (int r = 0; r < grid.Rows(); ++r) {
            const std::string& cell = grid.Cell(r, c);
            if (cell.empty())
                continue;
            std::snprintf(line, sizeof line, "w%dk%d=", r, c);
            text += line;
            text += cell;
            text += "\r\n";
        }
    return text;
}

} // namespace kalvero
