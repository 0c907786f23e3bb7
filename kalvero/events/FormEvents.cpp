/*
 * Shows the Events table in a modal grid. TEventsModel opens its own read-only connection and a
 * cursor in row order, and the view pulls rows from it 500 at a time through canFetchMore and
 * fetchMore as it scrolls. TFormEvents1 builds the grid over the model and loads the first batch
 * itself. A failure to open or read is kept in the model's error_, which Error() passes on; the
 * grid then stays empty or stops at the rows read so far.
 */
#include "kalvero/events/FormEvents.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include <vector>

#include "common/archive/Archive.h"
#include "kalvero/archive/DataModule.h"
#include "kalvero/frame/HelpTopic.h"
#include "platform/ansi/Cp1250.h"
#include "platform/format/Format.h"
#include "platform/tables/Tables.h"

namespace kalvero {

namespace tables = platform::tables;

// Rows of the Events table in file order, fetched in batches.
class TEventsModel : public QAbstractTableModel {
public:
    // On any failure error_ takes the cursor's message, or the database's when the cursor gave
    // none, and more_ stays false, so the view never asks for rows.
    TEventsModel(const std::filesystem::path& file, QObject* parent) : QAbstractTableModel(parent)
    {
        const std::string columns[] = {"Time", "Id", "User", "Description"};
        const std::string order[] = {"rowid"};
        if (!db_.open(file, tables::Database::Mode::ReadOnly)) {
            error_ = QString::fromStdString(db_.error());
            return;
        }
        if (!cursor_.open(db_, archive::kEventsTable, columns, order, 0) || !cursor_.start()) {
            error_ = QString::fromStdString(cursor_.error().empty() ? db_.error() : cursor_.error());
            db_.close();
            return;
        }
        more_ = true;
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }

    bool canFetchMore(const QModelIndex& parent) const override { return !parent.isValid() && more_; }

    // Reads up to kBatch rows. With 1200 events the first call adds rows 0 to 499 and the second
    // 500 to 999; the third reads 200, meets the end and clears more_. The end of the table and a
    // read failure both stop fetching, but only failed() sets error_.
    void fetchMore(const QModelIndex& parent) override
    {
        if (parent.isValid() || !more_)
            return;
        std::vector<Row> batch;
        batch.reserve(kBatch);
        while (batch.size() < kBatch) {
            if (!cursor_.next()) {
                more_ = false;
                if (cursor_.failed())
                    error_ = QString::fromStdString(cursor_.error());
                break;
            }
            batch.push_back({cursor_.int64At(0), cursor_.int64At(1), Utf8(cursor_.textAt(2)),
                             Utf8(cursor_.textAt(3))});
        }
        // With no rows read, beginInsertRows would be given the range first to first-1, so nothing
        // is announced.
        if (batch.empty())
            return;
        const int first = static_cast<int>(rows_.size());
        beginInsertRows({}, first, first + static_cast<int>(batch.size()) - 1);
        for (auto& r : batch)
            rows_.push_back(std::move(r));
        endInsertRows();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only display text is given, and an index past the rows fetched gives no value.
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
            return {};
        const Row& r = rows_[static_cast<size_t>(index.row())];
        switch (index.column()) {
        case 0:
            // The stored time is in milliseconds and becomes days for the date formatter, whose
            // Windows-1250 text is turned into UTF-8. A time the formatter rejects shows as
            // question marks and does not end the paint.
            try {
                return QString::fromStdString(
                    platform::cp1250ToUtf8(platform::FormatDateTime(platform::kDateTimeField, archive::msToDays(r.time))));
            } catch (const platform::FormatError&) {
                return QStringLiteral("????");
            }
        case 1:
            return QString::number(r.id);
        case 2:
            return r.user;
        default:
            return r.description;
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case 0:
            return QStringLiteral("Czas");
        case 1:
            return QStringLiteral("Id");
        case 2:
            return QStringLiteral("Użytkownik");
        case 3:
            return QStringLiteral("Opis");
        }
        return {};
    }

    // Public so that TFormEvents1::Error can read it; empty while nothing has failed.
    QString error_;

private:
    static constexpr size_t kBatch = 500;
    struct Row {
        int64_t time;
        int64_t id;
        QString user, description;
    };
    static QString Utf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

    tables::Database db_;
    tables::Cursor cursor_;
    std::vector<Row> rows_;
    bool more_ = false;
};

// The table is only read: it cannot be edited, whole rows are selected, and the last column, the
// description, takes the rest of the width.
TFormEvents1::TFormEvents1(const std::filesystem::path& eventsFile, QWidget* parent) : QDialog(parent)
{
    setObjectName("FormEvents1");
    setWindowTitle(QStringLiteral("Zdarzenia"));
    SetWindowHelp(this, kHelpEventsWindow);
    model_ = new TEventsModel(eventsFile, this);
    grid_ = new QTableView(this);
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setColumnWidth(0, 140);
    grid_->setColumnWidth(1, 40);
    grid_->setColumnWidth(2, 140);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    resize(640, 400);
    // The first batch is fetched here so the grid has rows once it is shown; later batches come as
    // the view scrolls to the end.
    if (model_->canFetchMore({}))
        model_->fetchMore({});
}

TFormEvents1::~TFormEvents1()
{
    // The grid goes before the model it shows.
    delete grid_;
    delete model_;
}

QString TFormEvents1::Error() const { return model_->error_; }

QString ArchiveInfoMessage(const TDM1& dm, double now)
{
    // Each carriage return of the data module's text becomes a line feed.
    QString text = QString::fromStdString(dm.ArchiveInfoText(now));
    text.replace('\r', '\n');
    return text;
}

} // namespace kalvero
