#pragma once
// What the main window asks of the desktop: message boxes, modal dialogs, the folder chooser
// and starting another program, and the clock. Each sits behind a small interface so tests
// answer them without a user; DefaultShellEnvironment() gives the real ones.
#include <optional>

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace platform {
class Clock;
}

namespace kalvero {

enum class MsgIcon { None, Information, Warning, Error, Question };
// YesNoDefaultNo: Tak and Nie with Nie the default, for a question whose Tak destroys something.
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, YesNoDefaultNo };
// Modal results, as the buttons answer.
enum MsgResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// The box title every message of the main window carries.
inline constexpr const char* kAppTitle = "Tamsor Kalvero";

class TMessageService {
public:
    virtual ~TMessageService();
    // Shows a modal box; returns the button pressed (MsgResult).
    virtual int Show(QWidget* parent, const QString& title, const QString& text, MsgIcon icon,
                     MsgButtons buttons) = 0;
};

class TDialogRunner {
public:
    virtual ~TDialogRunner();
    // Runs the dialog modally; returns its result (QDialog::Accepted is 1).
    virtual int Exec(QDialog& dialog) = 0;
};

class TFolderChooser {
public:
    virtual ~TFolderChooser();
    // The folder chosen, or nothing on Cancel. `start` is where the choice begins.
    virtual std::optional<QString> Choose(QWidget* parent, const QString& caption,
                                          const QString& start) = 0;
};

class TProcessStarter {
public:
    virtual ~TProcessStarter();
    // Starts the program with the arguments in the working folder and does not wait for it.
    // False when it could not be started.
    virtual bool StartDetached(const QString& program, const QStringList& arguments,
                               const QString& workingFolder) = 0;
};

struct TShellEnvironment {
    TMessageService* messages = nullptr;
    TDialogRunner* dialogs = nullptr;
    TFolderChooser* folders = nullptr;
    TProcessStarter* processes = nullptr;
    const platform::Clock* clock = nullptr;
    // The program folder (Kalvero.ini, secure.zzz, Events, Grafika, the report program),
    // without a trailing separator. Empty: the folder of the running executable.
    QString programFolder;
    // Where the programs that come with Kalvero lie (the report program). Empty: the folder of
    // the running executable.
    QString executableFolder;
};

// Message boxes, QDialog::exec, a folder dialog, QProcess::startDetached and the system
// clock; the program folder left empty.
TShellEnvironment DefaultShellEnvironment();

// The environment's program folder, or the executable's folder when it names none.
QString ProgramFolderOf(const TShellEnvironment& env);
// The environment's executable folder, or the running executable's when it names none.
QString ExecutableFolderOf(const TShellEnvironment& env);

// Once the program is ending on an end signal, the real services show nothing more: a box
// answers at once with no button, a dialog as cancelled, the folder chooser with Cancel, so
// whatever asked goes on to its end without waiting for a user who is not there.
void SetProgramEnding();
bool ProgramEnding();

// Ends the loops of every modal box and dialog open (rejected, as by Esc). Their callers go
// on; see SetProgramEnding.
void CloseModalWidgets();

} // namespace kalvero
