#pragma once
// The work table as a read-only Qt table model that reads only the rows on screen: the rows are
// fetched a page at a time in the order written and a few pages are kept, so a result of a
// million rows opens at once and scrolls without holding the table in memory.
#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "raport/core/TableView.h"

namespace raport::ui {

class WorkTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageRows = 256;
    static constexpr size_t kKeptPages = 16;

    // `db` must stay open while the model lives; `rows` is the table's row count.
    WorkTableModel(platform::tables::Database& db, raport::ViewSpec spec, int64_t rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const raport::ViewSpec& spec() const { return spec_; }
    // Pages read so far and pages kept (for tests and the benchmark).
    int64_t pagesRead() const { return pagesRead_; }
    size_t pagesKept() const { return pages_.size(); }
    const std::string& error() const { return error_; }

private:
    struct Page {
        int64_t index = 0;
        std::vector<QString> cells; // row-major
    };
    const Page* page(int64_t index) const;

    platform::tables::Database& db_;
    raport::ViewSpec spec_;
    int64_t rows_;
    mutable std::list<Page> pages_; // most recently used first
    mutable int64_t pagesRead_ = 0;
    mutable std::string error_;
};

} // namespace raport::ui
