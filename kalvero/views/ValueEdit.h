#pragma once
// What the table window does with a cell's variable, without the widgets: the text written
// from the value editor, the write through the owning dictionary, the hint of a cell and the
// copied text of a selection. Texts are Windows-1250 bytes.
#include <functional>
#include <string>

namespace kalvero {

class TZmienna;

// The editor's text as written: the first comma becomes a point (one only).
std::string EditorValueText(std::string text);

struct TWriteResult {
    bool written = false;
    std::string message; // the dictionary's explanation of a refusal
};

// Writes text to obj through its parent dictionary's WriteParam (index minus the id).
// Without a parent nothing is written and there is no message.
TWriteResult WriteVariable(TZmienna& obj, const std::string& text);

// "(" dictionary ")" description and the value's time " hh:nn:ss".
std::string CellHint(TZmienna& obj);

// Cells of a rectangle (rows top to bottom, cells left to right) as text: cells separated by
// one TAB, rows by CR LF, nothing after the last.
std::string SelectionText(int top, int left, int bottom, int right,
                          const std::function<std::string(int row, int col)>& cell);

} // namespace kalvero
