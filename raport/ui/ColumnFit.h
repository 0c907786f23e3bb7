#pragma once
// Column widths that show whole titles and texts.
class QTableView;

namespace raport::ui {

// Widens every shown column of `table` to its header title and its widest cell among the rows
// the view measures; a column already wide enough keeps its width.
void fitColumns(QTableView* table);

} // namespace raport::ui
