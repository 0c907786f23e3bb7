#pragma once
// The parts of the program that the main window drives but does not own: the data module's
// tables and event log, the archive writer and event dispatcher, the alarm window and pop-up,
// the table and trend windows, the DDE and LinkTCP servers and client links, and the dialogs
// of other areas. The main window calls them in the order its commands require; each part
// overrides what it provides. A call a part does not provide does nothing (a window that
// cannot be made is null).
//
// TBasicParts provides the event log and the Variable table of a new data folder; the rest
// is connected as those areas arrive.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/tables/Tables.h"

class QWidget;

namespace platform {
class Clock;
}

namespace kalvero {

class TMainForm;
class TZmienna;

class TShellParts {
public:
    virtual ~TShellParts();

    // The main window, once it is built.
    virtual void Attach(TMainForm& main);

    // --- Data module ---
    // Opens the Events table in the program folder, created when missing. Failures are
    // swallowed: events are then not logged.
    virtual void OpenEvents(const std::filesystem::path& programFolder);
    // Appends an event while the Events table is open; texts are Windows-1250.
    virtual void LogEvent(int id, std::string_view user, std::string_view description);
    // Closes the monthly data table and the Variable table, points them at the data folder and
    // creates the empty Variable table there when the folder has none.
    virtual void PrepareTables(const std::filesystem::path& dataFolder);
    virtual void RebuildVariableTable();
    virtual void RebuildAlarmTable();
    // The 100 ms timer's work in run mode.
    virtual void WriteArchive(double now);
    virtual void DispatchEvents(double now);
    virtual void ShowArchiveInfo();
    virtual void ShowEvents();
    // Program end: every table of the data module.
    virtual void CloseTables();

    // --- Alarms ---
    virtual QWidget* CreateAlarmWindow();
    virtual void ShowAlarmWindow();
    virtual void AlarmWindowReopenTables(QWidget* alarmWindow);
    virtual void CloseAlarmPopup();

    // --- Table and trend windows (MDI children) ---
    virtual QWidget* CreateTrendWindow();
    virtual QWidget* CreateTableWindow();
    virtual void RebuildTableWindow(QWidget* tableWindow);
    virtual void RebuildTrendWindow(QWidget* trendWindow);
    virtual void SaveTable(QWidget* tableWindow);

    // --- DDE and LinkTCP ---
    virtual void CreateDdeServer();
    virtual bool HasDdeServer() const;
    virtual void DdeStart();
    virtual void DdeStop();
    virtual void DdeFreeItems();
    virtual void FreeDdeServer();
    virtual void OpenDdeClientLinks();
    virtual void CloseDdeClientLinks();
    virtual void PollDdeClientLinks(double now);
    virtual void StartTcpServer(int port);
    virtual void OpenTcpClients();
    virtual void CloseTcpClients();

    // --- Dialogs of other areas, shown modally ---
    virtual void ShowStudio();
    virtual void ShowProgramDialog(TZmienna* first);
    virtual void ShowPortDialog();
    virtual void ShowHarmonics(TZmienna* first);
    virtual void ShowWebSettings();
    virtual void ShowHelp();

protected:
    TMainForm* main_ = nullptr;
};

// The event log and the Variable table of a data folder, on our table layer.
class TBasicParts : public TShellParts {
public:
    explicit TBasicParts(const platform::Clock& clock);
    ~TBasicParts() override;

    void OpenEvents(const std::filesystem::path& programFolder) override;
    void LogEvent(int id, std::string_view user, std::string_view description) override;
    void PrepareTables(const std::filesystem::path& dataFolder) override;
    void CloseTables() override;

    bool EventsOpen() const { return events_.isOpen(); }

private:
    const platform::Clock& clock_;
    platform::tables::Database events_;
    platform::tables::Appender eventsAppender_;
    std::filesystem::path dataFolder_;
};

} // namespace kalvero
