#include "raport/ui/ColumnFit.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <algorithm>

namespace raport::ui {

namespace {

// The rows measured: a screenful and more, and no further, so a large result that the model
// reads page by page is not read for its widths.
constexpr int kMeasuredRows = 100;

} // namespace

void fitColumns(QTableView* table)
{
    const QAbstractItemModel* model = table ? table->model() : nullptr;
    if (!model)
        return;
    QHeaderView* header = table->horizontalHeader();
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.font = table->font();
    const int rows = std::min(model->rowCount(), kMeasuredRows);
    for (int c = 0; c < model->columnCount(); ++c) {
        if (table->isColumnHidden(c))
            continue;
        int wanted = header->sectionSizeHint(c);
        for (int r = 0; r < rows; ++r) {
            const QModelIndex index = model->index(r, c);
            if (QAbstractItemDelegate* d = table->itemDelegateForIndex(index))
                wanted = std::max(wanted, d->sizeHint(option, index).width());
        }
        // A little room beyond the hint, so a text never touches the grid line.
        wanted += 4;
        if (table->columnWidth(c) < wanted)
            table->setColumnWidth(c, wanted);
    }
}

} // namespace raport::ui
