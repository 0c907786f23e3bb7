#pragma once
// The seams between the report program's windows and the desktop: message boxes, file
// dialogs, the clock and the program folder. The program uses the Qt implementations; tests
// pass their own and answer them.
#include <QString>

#include <filesystem>
#include <functional>

class QAbstractButton;
class QAction;
class QDialog;
class QWidget;

namespace platform {
class Clock;
}

namespace raport::ui {

enum class MsgIcon { None, Information, Question, Error };
enum class MsgButtons { Ok, YesNo, YesNoCancel };
enum class MsgResult { Ok, Yes, No, Cancel };

class MessageService {
public:
    virtual ~MessageService() = default;
    // A modal message box; returns the button pressed. A question closed without an answer (Esc,
    // its close box) is No, or Cancel when it offers Cancel.
    virtual MsgResult show(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon,
                           MsgButtons buttons = MsgButtons::Ok, MsgResult defaultButton = MsgResult::Ok) = 0;
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // The file chosen, or an empty text when the user cancels. `filter` is a Qt name filter;
    // an empty `title` leaves the dialog its own.
    virtual QString openFile(QWidget* parent, const QString& dir, const QString& filter,
                             const QString& defaultSuffix, const QString& title = QString()) = 0;
    // Does not ask about an existing file: the caller does.
    virtual QString saveFile(QWidget* parent, const QString& dir, const QString& filter,
                             const QString& defaultSuffix, const QString& title = QString()) = 0;
};

// The splash window of the start (built by the start-up hint and splash code).
class SplashWindow {
public:
    virtual ~SplashWindow() = default;
    virtual bool exists() const = 0;
    virtual void close() = 0;
};

// Once the program ends on a signal (endWithoutAsking), the real services show nothing more: a
// box answers at once as if closed unanswered, a file dialog as cancelled, so whatever asked goes
// on to its end without waiting for a user who is not there.
class QtMessageService : public MessageService {
public:
    MsgResult show(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons,
                   MsgResult defaultButton) override;
    void endWithoutAsking() { ending_ = true; }

private:
    bool ending_ = false;
};

class QtFileDialogs : public FileDialogService {
public:
    QString openFile(QWidget* parent, const QString& dir, const QString& filter, const QString& defaultSuffix,
                     const QString& title = QString()) override;
    QString saveFile(QWidget* parent, const QString& dir, const QString& filter, const QString& defaultSuffix,
                     const QString& title = QString()) override;
    void endWithoutAsking() { ending_ = true; }

private:
    bool ending_ = false;
};

struct RaportServices {
    MessageService* messages = nullptr; // required
    FileDialogService* files = nullptr; // required
    const platform::Clock* clock = nullptr; // null: the system clock
    // The folder of the program file; empty: the folder of the running executable.
    std::filesystem::path programFolder;
    SplashWindow* splash = nullptr;
    // Runs a modal dialog and returns its result (QDialog::Accepted or Rejected); tests answer
    // the dialog through it. Empty: QDialog::exec().
    std::function<int(QDialog&)> runModal;
    // The folder browser whose OK needs a file matching `pattern` in the folder: the folder
    // chosen, or an empty text when cancelled. Empty: SelectFolderWithFile.
    std::function<QString(QWidget* owner, const QString& initial, const QString& pattern, const QString& title)>
        selectFolder;
    // Shows a help page by context number (0: the contents). Empty: nothing is shown.
    std::function<void(int context)> showHelp;
    // Opens a document with the desktop's program for its type; empty: openWithDesktopProgram.
    std::function<bool(const QString& file)> openDocument;
};

// Hands a file to the desktop's program for its type; false when the desktop names no program
// for that type (asked through xdg-mime) or the hand-over cannot start.
bool openWithDesktopProgram(const QString& file);

// Help contexts of the windows and controls ("Raport.chm" in the original).
enum HelpContext : int {
    hcContents = 0,
    hcMainWindow = 100,
    hcReportType = 103, // the report type list, the table view and the chart view
    hcTemplate = 104,   // the template tabs, the node and group dialogs
    hcTimes = 106,      // the time pickers
    hcVariables = 109,  // the variable browser
    hcEvents = 111,     // the event viewer
    hcEventFilter = 112 // its filter dialog
};

// F1 anywhere in `widget` (unless a control inside has its own) asks for `context`.
void SetHelpContext(QWidget* widget, int context);
// A "Pomoc" button or action opens `context` while the program has help; without it, it is
// disabled and says so.
void WireHelp(QAbstractButton* button, const RaportServices& services, int context);
void WireHelp(QAction* action, const RaportServices& services, int context);

} // namespace raport::ui
