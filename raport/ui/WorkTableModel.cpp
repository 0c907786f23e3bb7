/*
 * Serves a work table to Qt views a page at a time: data() maps a row to its page of kPageRows
 * rows, and page() finds that page in a most-recently-used list or reads it through ViewRows,
 * keeping each cell as display text turned from Windows-1250 to UTF-8. Pages beyond kKeptPages are
 * dropped oldest first, and any read error is left in error_.
 */
#include "raport/ui/WorkTableModel.h"

#include "platform/ansi/Cp1250.h"

#include <algorithm>
#include <climits>

namespace raport::ui {

WorkTableModel::WorkTableModel(platform::tables::Database& db, raport::ViewSpec spec, int64_t rows, QObject* parent)
    : QAbstractTableModel(parent), db_(db), spec_(std::move(spec)), rows_(rows)
{
}

int WorkTableModel::rowCount(const QModelIndex& parent) const
{
    // The count is capped at INT_MAX, since Qt rows are int.
    return parent.isValid() ? 0 : static_cast<int>(std::min<int64_t>(rows_, INT_MAX));
}

int WorkTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(spec_.columns.size());
}

const WorkTableModel::Page* WorkTableModel::page(int64_t index) const
{
    for (auto it = pages_.begin(); it != pages_.end(); ++it) {
        if (it->index == index) {
            // A page found is moved to the front, so the page at the back is always the one used
            // longest ago.
            pages_.splice(pages_.begin(), pages_, it);
            return &pages_.front();
        }
    }
    raport::ViewRows rows;
    if (!rows.open(db_, spec_, index * kPageRows, kPageRows)) {
        error_ = rows.error();
        return nullptr;
    }
    Page p;
    p.index = index;
    const size_t n = spec_.columns.size();
    p.cells.reserve(kPageRows * n);
    while (rows.next())
        for (size_t c = 0; c < n; ++c)
            p.cells.push_back(QString::fromStdString(
                platform::cp1250ToUtf8(raport::displayText(spec_.columns[c], rows.row(), static_cast<int>(c)))));
    // A page that fails partway is still kept with the cells read before the failure.
    if (rows.failed())
        error_ = rows.error();
    ++pagesRead_;
    pages_.push_front(std::move(p));
    if (pages_.size() > kKeptPages)
        pages_.pop_back();
    return &pages_.front();
}

QVariant WorkTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::TextAlignmentRole))
        return {};
    const auto& col = spec_.columns[static_cast<size_t>(index.column())];
    const Page* p = page(index.row() / kPageRows);
    // Example with 3 columns: row 600, column 2 is page 2, cell 88 * 3 + 2 = 266.
    const size_t cell = static_cast<size_t>(index.row() % kPageRows) * spec_.columns.size() +
                        static_cast<size_t>(index.column());
    // The last page may hold fewer rows than kPageRows, and a failed read gives no page at all.
    if (!p || cell >= p->cells.size())
        return {};
    const QString& text = p->cells[cell];
    if (role == Qt::DisplayRole)
        return text;
    // The no-value mark stands centred at the top of its cell; numbers to the right.
    if (text == QLatin1String("---"))
        return QVariant::fromValue(Qt::Alignment(Qt::AlignHCenter | Qt::AlignTop));
    if (col.type == platform::tables::ColumnType::Real)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

QVariant WorkTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount())
        return QString::fromStdString(spec_.columns[static_cast<size_t>(section)].title);
    if (orientation == Qt::Vertical)
        return QString();
    return {};
}

} // namespace raport::ui
