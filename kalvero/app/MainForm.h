#pragma once
// TMainForm: the MDI frame of Kalvero, caption "Tamsor Kalvero". It owns the program-wide
// state of the shell (folders, edit-mode flag, settings, the polling thread and its scheduler
// lists), runs the 100 ms timer, and carries the configuration commands, the run and edit
// modes and the rights of the user level.
//
// Folders are kept without a trailing separator; the data folder is the configuration folder
// and "DANE". Everything here runs in the GUI thread.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include "kalvero/app/MainCommands.h"
#include "kalvero/frame/Settings.h"
#include "kalvero/frame/ShellParts.h"
#include "kalvero/frame/ShellServices.h"
#include "platform/fileio/FileProblem.h"
#include "platform/ini/IniFile.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

namespace kalvero {

class TAboutBox;
class TScheduler;
class TSystem;
class TUsersDlg;
class TUsersList;
class TZadanie;

// Text of the archive status panel: "DB:%d", "DB:---" (-1), "DB:Off" (-2), "DB:Error".
QString ArchiveStatusText(int status);

class TMainForm : public QMainWindow, public TShellHost {
    Q_OBJECT
public:
    static constexpr const char* kConfigFileName = "Vavizoz.cfg";
    static constexpr const char* kValuesFileName = "Exp.dat";
    static constexpr const char* kScreensFileName = "Obrazy.gfc";
    static constexpr const char* kDataFolderName = "DANE";
    static constexpr const char* kReportProgram = "raport";
    static constexpr int kTimerMs = 100;

    // The create handler and the constructor: run mode, the prototype registry, the
    // template catalogue and a new configuration, the scheduler lists (all to be rebuilt), the
    // polling thread (running, inactive), Kalvero.ini read into memory and its settings.
    // Throws std::invalid_argument when a required part (data, alarms, links, screens) is
    // missing.
    TMainForm(TSystem& system, const TShellParts& parts, const TShellEnvironment& env, QWidget* parent = nullptr);
    // The destroy handler: polling ended, ports closed under their locks, the DDE server and
    // the lists freed, "Koniec programu" logged, the tables closed.
    ~TMainForm() override;

    void SetUsersDialog(TUsersDlg* dialog) { usersDlg_ = dialog; }
    void SetAboutBox(TAboutBox* box) { aboutBox_ = box; }

    // --- State other parts read ---
    QWidget* HostWindow() override { return this; }
    TSystem& System() override { return system_; }
    const TShellParts& Parts() const { return parts_; }
    const TShellEnvironment& Environment() const override { return env_; }
    const TKalveroSettings& Settings() const { return settings_; }
    platform::IniFile& SettingsFile() override { return settingsFile_; }
    const QString& ProgramFolder() const override { return programFolder_; }
    const QString& ConfigFolder() const override { return configFolder_; }
    const QString& DataFolder() const override { return dataFolder_; }
    int EditMode() const override { return editMode_; }
    int ArchiveStatus() const override { return archiveStatus_; }
    void SetArchiveStatus(int status) override;
    int StartMarker() const override { return startMarker_; }
    void SetStartMarker(int flag) override { startMarker_ = flag; }
    TScheduler& Scheduler() { return *scheduler_; }
    // Null once the program is closing.
    TZadanie* Zadanie() { return zadanie_.get(); }
    QMdiArea* MdiArea() const { return mdi_; }
    QWidget* TrendWindow() const { return trendWindow_; }
    QWidget* TableWindow() const { return tableWindow_; }
    QWidget* AlarmWindow() const { return alarmWindow_; }
    QAction* Action(TCommand id) const { return actions_[size_t(id)]; }
    // By the action's object name (tests and help pages know the commands so); null if none.
    QAction* Action(const char* name) const;
    QMenu* EditMenu() const { return editMenu_; }
    QToolBar* ToolBar() const { return toolBar_; }
    QTimer& Timer1() { return timer1_; }
    QString HintText() const;
    // Puts a notice where the hints go, until the next notice replaces it; a hint stands over it
    // only while the pointer is on its control.
    void ShowStatusText(const QString& text) override;
    // Problems of one moment stand side by side in the status line until a notice replaces them.
    void ReportProblem(const QString& text) override;
    QMdiArea* WindowArea() override { return mdi_; }
    TUsersList* UsersList() override { return Users(); }
    void LogEvent(int id, std::string_view user, std::string_view text) override;
    // The logged-in user's level, or the default level when nobody is logged in.
    int EffectiveLevel() const;
    TUsersList* Users() const;

    // --- Start-up, timer, shut-down ---
    void FormShow();
    void EvTimer();
    // True when the program may close (level above 1, and Yes to the question when asked).
    bool FormCloseQuery();
    // True when the user changed the configuration, the screens or a table's design since they
    // were last saved or opened (NoteChange), or the table designer holds what was typed.
    bool ConfigurationModified();
    void NoteChange() override { configModified_ = true; }
    // Before the configuration is closed (the end, "Otwórz...", "Nowy..."), unsaved changes
    // ask "Czy zapisać konfigurację?": Yes saves as "Zapisz" does (the table designer's grid
    // included) and goes on only when that save succeeded, No goes on without saving, Cancel
    // keeps everything as it is. True when the caller may go on; without a change nothing is
    // asked.
    bool AskSaveChanges();
    void FormClose();
    // Ends the program as "W&yjście" does, but without the level test and the question: the
    // values file written, the polling ended, and the event loop left so that the window's
    // destruction closes the ports, logs the end and removes the DDE socket. For the end
    // signals (a logout, a service manager). Works at any moment: a modal box or dialog open
    // is closed and no other is shown; the window closes from the event loop once the code
    // that opened the box has gone on to its end.
    void EndWithoutAsking();
    bool Ending() const { return endWithoutAsking_; }
    // False after a configuration failed to load, until one is saved: the values file is then
    // left as it is.
    bool ConfigLoaded() const { return configLoaded_; }
    void UpdateMenuItems();
    void StatusBarDblClick();

    // --- Configuration, modes, rights ---
    // 1 when the file existed, 0 otherwise.
    int OpenConfig(const QString& path);
    void CloseConfig();
    // Makes the data folder and points the tables and the devices' download folders at the
    // configuration. An empty folder prepares nothing: no table is made in the working folder.
    void PrepareDataFolder();
    // Whether the data folder was prepared: not yet when the program started without a
    // configuration file, until the first save.
    bool DataFolderReady() const override { return dataFolderReady_; }
    // "Nowy..." and "Zapisz jako..." write a configuration into the chosen folder. One that is
    // there already (any of its files, or whatever stands in the place of one) is replaced only
    // when the user answers Tak to `question`, asked before anything is saved or closed. True
    // when the command may go on.
    bool MayReplaceConfigIn(const QString& folder, const char* question);
    void SetEditMode(int edit);
    void ApplyRights(int level);
    void LoadScreens();
    // False when the screens file could not be written (the message was shown).
    bool SaveScreens();
    bool SaveScreensIn(const QString& folder);

    // --- Menu commands ---
    void Odczyt1Click();
    void Nowy1Click();
    void Zapisz1Click();
    void ZapiszJako1Click();
    void TrybEdycji1Click();
    void FileUser1Execute();
    void ProgramRaport1Click();
    void Edytujobiekty1Click();
    void Uaktualnij1Click();
    void ZapiszTab1Click();
    void EditAddOknoExecute();
    void EditDeleteExecute();

private:
    // The table's handlers that have no other caller; each runs only with its part there.
    friend std::span<const TCommandRow> MainCommands();
    void ExitCommand();
    void WebSettingsCommand();
    void ProgramDialogCommand();
    void PortDialogCommand();
    void AlarmsCommand();
    void TableCommand();
    void ChartCommand();
    void ScreensCommand();
    void HarmonicsCommand();
    void ArchiveInfoCommand();
    void EventsCommand();
    void EditModeCommand();
    void ToolBarCommand();
    void CascadeCommand();
    void TileCommand();
    void HelpCommand();
    void AboutCommand();

signals:
    // The window has closed for good (its close was allowed): the program ends with it.
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The menus, their actions and the tool bar, from the command table.
    void BuildActions();
    QMenu* MenuFor(TMenu id);
    // The window menu's list of the MDI children, read afresh each time the menu opens.
    void ListWindows(QMenu* menu);
    // A damaged or unreadable users file: one event and one message at start.
    void ReportDamagedUsersFile();
    // Kalvero.ini there but not readable, or not text: one event and one message at start.
    void ReportSettingsFileProblem();
    // A configuration that loaded but holds what the program does not know: named at load.
    void ReportUnknownContent(const QString& path);
    // Menu entries, check mark and tool bar colour of a mode.
    void ShowModeInMenus(bool editing);
    // A command whose part is not built is disabled and says so in its tooltip; otherwise it
    // is enabled as `allowed` says.
    void EnableCommand(const TCommandRow& row, bool allowed);
    // Every command of that mode rule.
    void EnableWhen(TWhen when, bool allowed);
    void RunCommand(const TCommandRow& row);
    void ClosePorts();
    void PortsFromRecords();
    void PortsToRecords();
    bool SaveConfigFile();
    // The configuration file of `tree` into `folder`; false after the message naming the file.
    bool WriteConfigFile(TSystem& tree, const QString& folder);
    // "Nowy..." and "Zapisz jako..." write into the chosen folder before the configuration moves
    // there: the folder made, the configuration file of `tree` written, the data folder made.
    // False, after the message naming what failed, when any of it could not be done: the
    // running configuration then stays where it was.
    bool WriteConfigIn(const QString& folder, TSystem& tree);
    // The configuration's folders become `folder` and its data folder, which is prepared.
    void MoveTo(const QString& folder);
    static QString DataFolderIn(const QString& folder);
    // The trend, table and alarm windows that a configuration has and that are not there yet.
    void AddMissingConfigWindows();
    void SaveValuesFile();
    // Exp.dat into the loaded configuration; a file that cannot be opened or is damaged is told.
    void RestoreValues();
    // "Zapisz" without its question: the table designer's grid, the configuration, the tables'
    // lists and the screens. False when the configuration or the screens could not be written
    // (the message was shown).
    bool SaveAll();
    // A configuration file that exists but was not loaded (damaged, or something in its place
    // that cannot be read): its message, and one row in the event log naming the file and why.
    // The file is left as it is.
    void ReportConfigNotLoaded(const QString& path, int code, platform::FileProblem problem);
    // The configuration file's bytes as they would be saved; none when it cannot be stored.
    std::optional<std::vector<uint8_t>> ConfigBytes();
    // After a save: nothing is unsaved.
    void MarkSaved();
    void CreateViewWindows();
    void RebuildViewWindows();
    void FreeWindow(QPointer<QWidget>& window);
    void FinishEnd();
    void ShowMaximised(QWidget* window);
    void Message(int stringId, MsgIcon icon);
    void ErrorMessage(const QString& text);
    QString ConfigFile(const char* name) const;
    std::string Native(const QString& path) const;

    TSystem& system_;
    TShellParts parts_;
    TShellEnvironment env_;
    TKalveroSettings settings_;
    platform::IniFile settingsFile_;
    platform::FileProblem settingsProblem_ = platform::FileProblem::None;
    bool settingsNotText_ = false; // Kalvero.ini read, but with control bytes in it
    QString programFolder_;
    QString configFolder_;
    QString dataFolder_;
    int editMode_ = 0;
    int archiveStatus_ = -1;
    int startMarker_ = 0;
    double nextRepaint_ = 0.0;
    double nextSave_ = 0.0;
    bool shown_ = false;
    bool endWithoutAsking_ = false;
    int busy_ = 0; // start-up or a configuration being replaced: the end waits for it
    bool configLoaded_ = true;
    bool dataFolderReady_ = false;
    bool valuesSaveFailed_ = false;
    // A damaged values file that could not be moved aside: not written over.
    bool keepValuesFile_ = false;
    // The notice of the status line (a hint shows only while the pointer is on its control), the
    // reported problems it holds, and those reported before the event log was open, in
    // Windows-1250.
    QString notice_;
    QString problemsShown_;
    std::vector<std::string> pendingProblems_;
    bool eventsOpen_ = false;
    // The user changed something since the last save or open.
    bool configModified_ = false;

    std::unique_ptr<TScheduler> scheduler_;
    std::unique_ptr<TZadanie> zadanie_;

    QMdiArea* mdi_ = nullptr;
    std::array<QAction*, size_t(TCommand::Count)> actions_{};
    std::array<QMenu*, size_t(TMenu::Count)> menus_{};
    std::vector<QAction*> windowEntries_; // the window list's separator and entries
    QMenu* editMenu_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QWidget* statusPanel_ = nullptr;
    QLabel* hintPanel_ = nullptr;
    QTimer timer1_;
    QMetaObject::Connection activeFormChange_;

    QPointer<QWidget> trendWindow_;
    QPointer<QWidget> tableWindow_;
    QPointer<QWidget> alarmWindow_;
    TUsersDlg* usersDlg_ = nullptr;
    TAboutBox* aboutBox_ = nullptr;
};

} // namespace kalvero
