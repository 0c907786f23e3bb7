#pragma once
// TFormEvents1: the events window "Zdarzenia", a read-only grid over the Events table of the
// program folder (time, event number, user, description), shown modally by "Zdarzenia" and
// freed after it. Rows are read in batches as the grid scrolls, so a long log opens at once.
#include <filesystem>

#include <QDialog>
#include <QString>

class QTableView;

namespace kalvero {

class TDM1;
class TEventsModel;

class TFormEvents1 : public QDialog {
    Q_OBJECT
public:
    // Reads the Events table through its own read-only connection; an empty grid when the
    // file cannot be read.
    TFormEvents1(const std::filesystem::path& eventsFile, QWidget* parent = nullptr);
    ~TFormEvents1() override;

    QTableView* Grid() const { return grid_; }
    // Why the table could not be read; empty when it was.
    QString Error() const;

private:
    TEventsModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
};

// The archive information text for a message box: this month's data table, its record count
// and sizes, or the failure alone. Line breaks as "\n".
QString ArchiveInfoMessage(const TDM1& dm, double now);

} // namespace kalvero
