#pragma once
// TWAlarms: the alarm window "Lista alarmów". Records every alarm event in the month's alarm
// history, keeps the current alarm list (grid: time, group, name, priority, description; red
// for set, blue for cleared and not acknowledged, black for acknowledged), lets the operator
// acknowledge one or all alarms and raises the pop-up for alarms that are set.
//
// One window per configuration, created with it and freed when it closes; closing the window
// only hides it, the next event shows it again. GUI thread only.
#include <filesystem>
#include <functional>
#include <memory>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "kalvero/archive/AlarmTables.h"
#include "kalvero/archive/EventDispatch.h"

class QLabel;
class QPushButton;
class QTableView;

namespace platform {
class Clock;
class IniFile;
} // namespace platform

namespace kalvero {

class TAlarmBox;
class TAlarmListModel;
class TEscKeyState;
class TSystem;

class TWAlarms : public QWidget, public TAlarmEventSink {
    Q_OBJECT
public:
    struct Services {
        // The program's pop-up; asked for each alarm that is set, so it may make a new one
        // when the old one is gone. Null function: the window makes and owns its own.
        std::function<TAlarmBox*()> alarmBox;
        // Shows a failure the user must see (a history table that cannot be opened). Each
        // distinct failure is shown once until events are written again. Null: logged only.
        std::function<void(const QString&)> reportError;
        // Whether the operator holds Esc down: long loops stop. Null: the window follows the
        // Esc key itself (TEscKeyState).
        StopRequested escHeld;
        // Damaged tables moved aside (see TAlarmTables::TakeSetAside), all the moves of one
        // opening or event at once. Null: logged only.
        std::function<void(const std::vector<TArchiveWriter::SetAside>&)> tablesSetAside;
        // The rows the configuration gives the Alarm table (BuildAlarmRows): a damaged, foreign
        // or incomplete Alarm table found when the tables open is built again from them. Null:
        // the table is taken as it is.
        std::function<std::vector<TAlarmRow>()> alarmRows;
    };

    // Opens the tables of dataFolder (logging the program-start event) and reads [Alarms] of
    // the settings file (null: no settings file).
    TWAlarms(const platform::Clock& clock, const std::filesystem::path& dataFolder,
             const platform::IniFile* settings, const std::filesystem::path& programFolder,
             Services services = {});
    ~TWAlarms() override;

    // "Zapisz jako..." moved the data folder: the tables of the new one, list emptied.
    void OpenTables(const std::filesystem::path& dataFolder);

    // From the event dispatcher (alarm id + 1000, dictionary id + 100).
    void AlarmEvent(int32_t id, int32_t state, double t) override;
    void AppendHistory(int32_t id, int32_t value, double t);
    // The timer's tick: the verdict of the history file's check, when it is in.
    void PollTables();

    // The Alarm table of a saved configuration; false when it is in use (message 40005 is the
    // caller's to show).
    bool RebuildAlarmTable(TSystem& system);
    bool AddAlarmRow(int32_t id, int32_t pr, std::string_view descript, std::string_view name,
                     std::string_view group);

    void UpdateCount();
    // The pop-up text of a row: time, group, name, priority and description on their lines.
    QString AlarmText(const TCurrentAlarm& row) const;

    TAlarmTables& Tables() { return tables_; }
    const TAlarmSettings& Settings() const { return settings_; }
    QTableView* Grid() const { return grid_; }
    QString CountLabel() const;
    // The pop-up now in use, if any.
    TAlarmBox* AlarmBox() const { return popup_; }

public slots:
    void Button1Click(); // "Potwierdź" on the current row
    void Button3Click(); // "Potwierdź wszystkie"

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Tells of the failure of a history write, and of the tables moved aside meanwhile.
    void Report(bool ok);
    void ReportSetAside();
    void Refresh();
    TAlarmBox* PopUp();

    TAlarmTables tables_;
    TAlarmSettings settings_;
    Services services_;
    TAlarmListModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QLabel* label1_ = nullptr;
    QPushButton* button1_ = nullptr;
    QPushButton* button3_ = nullptr;
    QPointer<TAlarmBox> popup_;
    std::unique_ptr<TAlarmBox> ownPopup_;
    TEscKeyState* escKey_ = nullptr;
    QString reported_;
    const platform::Clock& clock_;
};

} // namespace kalvero
