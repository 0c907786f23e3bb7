#pragma once
// The parts around the main window. The frame (TMainForm) holds the program-wide state, the
// menus and the modes; everything else it drives sits behind one small interface per concern,
// implemented by its own area and put together at start-up (ProgramParts.h). A test replaces
// any one of them.
//
// The data module, alarm, link and screen parts are always there. The others belong to
// windows and dialogs that are built one by one: while a pointer in TShellParts is null, the
// commands that need it are disabled and say that they are not available yet.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "platform/fileio/FileProblem.h"

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace platform {
class IniFile;
}

namespace kalvero {

class TSystem;
class TUsersList;
class TZmienna;
struct TShellEnvironment;

// What a part may read and set of the frame. The main window is the one real host.
class TShellHost {
public:
    virtual ~TShellHost();

    // Parent of message boxes and modal dialogs.
    virtual QWidget* HostWindow() = 0;
    virtual TSystem& System() = 0;
    virtual const TShellEnvironment& Environment() const = 0;
    // Kalvero.ini in memory (the alarm window reads [Alarms], the web window [WebSvr]).
    virtual platform::IniFile& SettingsFile() = 0;
    // Folders without a trailing separator.
    virtual const QString& ProgramFolder() const = 0;
    virtual const QString& ConfigFolder() const = 0;
    virtual const QString& DataFolder() const = 0;
    // Whether the data folder was made ready for the tables: not yet for a configuration the
    // program started without, until its first save. Until then no window makes a table there.
    virtual bool DataFolderReady() const { return true; }
    virtual int EditMode() const = 0;
    // The archive status panel's value (see ArchiveStatusText) and the start-marker flag the
    // archive writer consumes.
    virtual int ArchiveStatus() const = 0;
    virtual void SetArchiveStatus(int status) = 0;
    virtual int StartMarker() const = 0;
    virtual void SetStartMarker(int flag) = 0;
    // A notice where the hints go, until the next notice replaces it; a hint shows over it only
    // while the pointer is on the hint's control.
    virtual void ShowStatusText(const QString& text) { (void)text; }
    // A problem the user must learn of though nothing waits for an answer (a server port that
    // cannot be opened): shown where the hints go and logged in the event log, also when it
    // comes during start-up before the log is open.
    virtual void ReportProblem(const QString& text) { ShowStatusText(text); }
    // The user changed the configuration, a screen or a table's design (the designer, the
    // element dialog, the inspector, the configuration editor, the port and table dialogs):
    // closing the program, "Otwórz..." and "Nowy..." then ask whether to save it. Values the
    // running screens show are no change.
    virtual void NoteChange() {}
    // The area of the MDI windows, the users list and the event log (the web view serves and
    // logs through them); none by default.
    virtual QMdiArea* WindowArea() { return nullptr; }
    virtual TUsersList* UsersList() { return nullptr; }
    virtual void LogEvent(int id, std::string_view user, std::string_view text) { (void)id, (void)user, (void)text; }
};

// The data module: event log, data folder tables, archive writing and its information boxes.
class TDataPart {
public:
    virtual ~TDataPart();
    // Opens the Events table in the program folder, created when missing. When no log can be
    // kept there (a folder the program may not write), events are not logged and the reason is
    // returned (Polish, UTF-8) for the start to tell; empty otherwise.
    virtual std::string OpenEvents(const std::filesystem::path& programFolder) = 0;
    // Appends an event while the Events table is open; texts are Windows-1250.
    virtual void LogEvent(int id, std::string_view user, std::string_view description) = 0;
    // Points the monthly data table and the Variable table at the data folder and creates the
    // empty Variable table there when the folder has none.
    virtual void PrepareTables(const std::filesystem::path& dataFolder) = 0;
    virtual void RebuildVariableTable() = 0;
    // The 100 ms timer's archive work in run mode.
    virtual void WriteArchive(double now) = 0;
    // "Ekstrema..." and a double click on the archive status panel.
    virtual void ShowArchiveInfo() = 0;
    // "Zdarzenia": the events window, modally.
    virtual void ShowEvents() = 0;
    // Program end: every table of the data module.
    virtual void CloseTables() = 0;
};

// The alarm window, its tables and the alarm pop-up.
class TAlarmPart {
public:
    virtual ~TAlarmPart();
    // The window is freed by the main window when the configuration closes; null when it
    // cannot be made. Without a configuration (no data folder) it is empty and writes nothing.
    virtual QWidget* CreateAlarmWindow() = 0;
    // "Alarmy": shows the window made by CreateAlarmWindow (the main window makes one first
    // when there is none).
    virtual void ShowAlarmWindow() = 0;
    virtual void AlarmWindowReopenTables(QWidget* alarmWindow) = 0;
    virtual void RebuildAlarmTable() = 0;
    // The 100 ms timer: changed alarms and dictionary states become alarm events.
    virtual void DispatchEvents(double now) = 0;
    virtual void CloseAlarmPopup() = 0;
};

// The DDE server, the DDE client lists, the LinkTCP server and the TCP client lists.
class TLinkPart {
public:
    virtual ~TLinkPart();
    virtual void CreateDdeServer() = 0;
    virtual bool HasDdeServer() const = 0;
    virtual void DdeStart() = 0;
    virtual void DdeStop() = 0;
    virtual void DdeFreeItems() = 0;
    virtual void FreeDdeServer() = 0;
    virtual void OpenDdeClientLinks() = 0;
    virtual void CloseDdeClientLinks() = 0;
    virtual void PollDdeClientLinks(double now) = 0;
    // Opens the LinkTCP server on the port of the settings (the text as written). Empty when it
    // listens; otherwise the server stays closed and the result is the problem in Polish,
    // naming the port or the text that is no port number.
    virtual std::string StartTcpServer(std::string_view portText) = 0;
    virtual void OpenTcpClients() = 0;
    virtual void CloseTcpClients() = 0;
};

// What reading the screens file found.
struct TScreensLoad {
    // For the user (UTF-8): what the elements changed of what they read, then the damage;
    // empty when there is nothing to say.
    std::string message;
    // The file is there but could not be opened at all (a folder, no access): no window read.
    platform::FileProblem problem = platform::FileProblem::None;
    // The record reading stopped at, 1 for the first (0: none), and the byte it starts at.
    int damagedRecord = 0;
    size_t damagedAt = 0;
    // Whether the file was not read whole.
    bool Damaged() const { return platform::blocksFile(problem) || damagedRecord > 0; }
};

// The screen windows (MDI children of the main window) and the screens file.
class TScreenPart {
public:
    virtual ~TScreenPart();
    // Reads every screen window of the file into the area. A damaged record ends reading: the
    // windows before it stay, the file is left alone, and the result tells which record it was
    // (nothing to say when everything was read, or the file is missing). A file that cannot be
    // read at all (a folder, no access) gives no window and a result that says why.
    virtual TScreensLoad LoadScreens(QMdiArea& area, const std::filesystem::path& file) = 0;
    // Writes every screen window of the area, back-most first. False with a reason on failure.
    virtual bool SaveScreens(QMdiArea& area, const std::filesystem::path& file, std::string* error) = 0;
    // The bytes SaveScreens would write; throws when a window cannot be stored.
    virtual std::vector<uint8_t> EncodeScreens(QMdiArea& area) = 0;
    // "Nowe Okno": a new screen window with its first page, in the given mode.
    virtual void NewScreenWindow(QMdiArea& area, bool editing) = 0;
    // "Kasuj Okno": frees the frame's window when it is a screen window; false otherwise.
    virtual bool DeleteScreenWindow(QMdiSubWindow* frame) = 0;
    // The current screen window ("Obrazy synoptyczne"), or null.
    virtual QWidget* CurrentScreenWindow() const = 0;
    // Configuration close: frees the current screen window and clears it.
    virtual void FreeCurrentScreenWindow() = 0;
    // Mode switch: every screen window of the area takes the mode and rebinds its elements.
    virtual void ShowScreens(QMdiArea& area, bool editing) = 0;
};

// The table and trend windows (MDI children of the main window).
class TViewPart {
public:
    virtual ~TViewPart();
    virtual QWidget* CreateTrendWindow() = 0;
    virtual QWidget* CreateTableWindow() = 0;
    virtual void RebuildTableWindow(QWidget* tableWindow) = 0;
    virtual void RebuildTrendWindow(QWidget* trendWindow) = 0;
    // "Zapisz Tabelę": stores the displayed table definition in the configuration.
    virtual void SaveTable(QWidget* tableWindow) = 0;
    // True while the table designer holds what was typed or dragged and not yet stored in the
    // definition.
    virtual bool TableModified(QWidget* tableWindow)
    {
        (void)tableWindow;
        return false;
    }
};

// "Harmoniczne...": the harmonics window, modally, starting at `first`.
class THarmonicsPart {
public:
    virtual ~THarmonicsPart();
    virtual void ShowHarmonics(TZmienna* first) = 0;
};

// "Edytuj obiekty...": the configuration editor, modally.
class TConfigEditorPart {
public:
    virtual ~TConfigEditorPart();
    virtual void ShowStudio() = 0;
};

// "Programowanie...": the device parameter dialog, modally, given the first top-level object.
class TProgramDialogPart {
public:
    virtual ~TProgramDialogPart();
    virtual void ShowProgramDialog(TZmienna* first) = 0;
};

// "Ustawienia portu...": the port settings dialog, modally.
class TPortDialogPart {
public:
    virtual ~TPortDialogPart();
    virtual void ShowPortDialog() = 0;
};

// "Serwer www": the web server settings window, modally.
class TWebPart {
public:
    virtual ~TWebPart();
    virtual void ShowWebSettings() = 0;
};

// "&Pomoc": the contents of the help.
class THelpPart {
public:
    virtual ~THelpPart();
    virtual void ShowHelp() = 0;
};

// The parts the main window is given; it owns none of them. data, alarms, links and screens
// are required; a null command part disables its commands.
struct TShellParts {
    TDataPart* data = nullptr;
    TAlarmPart* alarms = nullptr;
    TLinkPart* links = nullptr;
    TScreenPart* screens = nullptr;
    TViewPart* views = nullptr;
    THarmonicsPart* harmonics = nullptr;
    TConfigEditorPart* configEditor = nullptr;
    TProgramDialogPart* programDialog = nullptr;
    TPortDialogPart* portDialog = nullptr;
    TWebPart* web = nullptr;
    THelpPart* help = nullptr;
};

// The tooltip of a command whose window is not built yet.
inline constexpr const char* kNotAvailableYet = "Ta funkcja nie jest jeszcze dostępna w tej wersji programu.";

} // namespace kalvero
