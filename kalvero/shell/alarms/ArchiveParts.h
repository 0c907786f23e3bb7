#pragma once
// TArchiveParts: the main window's parts for the data module, the archive, the event log and
// the alarms, on TDM1, TWAlarms and TAlarmBox. The program entry makes one in place of
// TBasicParts; the main window's timer, its commands "Alarmy", "Zdarzenia" and "Ekstrema..."
// and its configuration commands reach these through the parts interface.
//
// Failures of the 100 ms timer's work are shown once per failure, after the tick (never from
// inside it), so a stuck table neither repeats its box every tick nor re-enters the timer.
#include <memory>

#include <QPointer>
#include <QString>

#include "kalvero/archive/DataModule.h"
#include "kalvero/shell/ShellParts.h"

namespace kalvero {

class TAlarmBox;
class TWAlarms;

class TArchiveParts : public TShellParts {
public:
    explicit TArchiveParts(const platform::Clock& clock);
    ~TArchiveParts() override;

    void OpenEvents(const std::filesystem::path& programFolder) override;
    void LogEvent(int id, std::string_view user, std::string_view description) override;
    void PrepareTables(const std::filesystem::path& dataFolder) override;
    void RebuildVariableTable() override;
    void RebuildAlarmTable() override;
    void WriteArchive(double now) override;
    void DispatchEvents(double now) override;
    void ShowArchiveInfo() override;
    void ShowEvents() override;
    void CloseTables() override;

    QWidget* CreateAlarmWindow() override;
    void ShowAlarmWindow() override;
    void AlarmWindowReopenTables(QWidget* alarmWindow) override;
    void CloseAlarmPopup() override;

    TDM1& DataModule() { return dm_; }
    // The program-wide pop-up, made on first use.
    TAlarmBox& AlarmBox();
    TWAlarms* AlarmWindow() const;

private:
    // Shows a message box with the program's title once the current tick is over.
    void ShowLater(const QString& text);
    std::filesystem::path ConfigFolder() const;

    const platform::Clock& clock_;
    TDM1 dm_;
    QPointer<TWAlarms> alarms_;
    std::unique_ptr<TAlarmBox> popup_;
    bool messagePending_ = false;
};

} // namespace kalvero
