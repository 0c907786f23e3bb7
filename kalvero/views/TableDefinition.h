#pragma once
// The table window's grid as its definition text describes it, and the text it writes back.
// Texts are Windows-1250 bytes, as the configuration holds them.
//
// Text form: "Font.Size", "HRowDef", "LCol", "LRow", "WCol" (widths, each followed by a
// comma) and one "w<row>k<column>" line per non-empty cell, columns in the outer loop.
#include <string>
#include <string_view>
#include <vector>

namespace kalvero {

struct TTableGrid {
    // The window's first layout: 15 x 15 cells of the class library's default width, rows of
    // 20 pixels, a 13-pixel (10-point) font.
    static constexpr int kDefaultWidth = 64;
    // Bounds that keep a damaged text from asking for absurd grids.
    static constexpr int kMaxRows = 1000;
    static constexpr int kMaxCols = 256;

    TTableGrid();

    int fontSize = 10; // points
    int rowHeight = 20;
    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    // Keeps the texts that still fit; new columns get the default width.
    void Resize(int rows, int cols);
    std::string& Cell(int row, int col) { return cells_[static_cast<size_t>(row * cols_ + col)]; }
    const std::string& Cell(int row, int col) const { return cells_[static_cast<size_t>(row * cols_ + col)]; }
    std::vector<int> widths;

private:
    int rows_ = 15;
    int cols_ = 15;
    std::vector<std::string> cells_;
};

// Applies a definition: the sizes and widths the text names (the rest kept), then every
// cell's text (empty when the text has no key for it).
void ApplyTableText(std::string_view text, TTableGrid& grid);

// The definition text of a grid.
std::string TableText(const TTableGrid& grid);

} // namespace kalvero
