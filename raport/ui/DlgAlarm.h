#pragma once
// TDlgAlarm, "Zdarzenia": a window beside the main window that browses one month's alarm
// history of the selected report's data folder, with the texts of its Alarm table, narrowed by
// event kind and by the alarms chosen in the filter dialog.
#include <QDialog>

#include <optional>
#include <vector>

#include "raport/core/EventHistory.h"

class QCheckBox;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace raport::ui {

class DateTimePicker;
class RaportHost;
class TDlgFiltr;

class TDlgAlarm : public QDialog {
    Q_OBJECT
public:
    explicit TDlgAlarm(RaportHost& host);
    ~TDlgAlarm() override;

    void ButtonOtworzClick();
    void CheckZalClick();
    void CheckFiltrClick();
    void ButtonFiltrClick();
    // The filter dialog's result: the alarm filter (nullopt: no group on "wybrane").
    void setAlarmFilter(std::optional<std::vector<int64_t>> ids);
    // Shows the open month with the kind boxes and, when `alarms` is set and there is one, the
    // alarm filter.
    void applyCombined(bool alarms);
    // The Alarm texts of DataDir, loaded again when the folder changed; false after telling.
    bool openAlarmTexts();

    DateTimePicker *DatePicker, *TimePicker;
    QCheckBox *CheckZal, *CheckWyl, *CheckPot, *CheckFiltr;
    QPushButton *ButtonOtworz, *ButtonZmk, *ButtonFiltr, *ButtonPomoc;
    QTableWidget* DBGrid1;
    QToolButton *NavFirst, *NavPrior, *NavNext, *NavLast;
    TDlgFiltr* DlgFiltr = nullptr;

    QString KindFilter;  // "(Event=0 OR Event=1 OR Event=2)"
    QString AlarmFilter; // "(Id=... OR ...)", "(Id=-1)" or empty
    QString TableFilter; // what the shown rows follow
    QString MonthPath;   // the month on view, empty before the first Znajdź
    const raport::AlarmTable& alarmTexts() const { return texts_; }
    const std::vector<raport::EventViewRow>& rows() const { return rows_; }

signals:
    // The viewer was closed; the main window's toggle follows.
    void closed(QWidget* viewer);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    raport::EventKinds boxes() const;
    // Reads the month on view with these filters and shows it; keeps the current event when it
    // is still shown. A month that cannot be read whole leaves nothing on view, as a closed table,
    // and is told as that of `path` with the reason.
    bool showMonth(const raport::EventKinds& kinds, const std::optional<std::vector<int64_t>>& ids,
                   const QString& path);
    void fillGrid();

    RaportHost& host_;
    raport::AlarmTable texts_;
    QString textsFolder_;
    bool textsOpen_ = false;
    std::optional<std::vector<int64_t>> alarmIds_;
    std::vector<raport::EventViewRow> rows_;
};


} // namespace raport::ui
