/*
 * Implements the desktop services with Qt widgets and QProcess and hands them out through
 * DefaultShellEnvironment. One atomic flag, set by SetProgramEnding, is checked by the message
 * box, dialog and folder services before they show anything; once it is set, they return a
 * no-answer result at once. Starting a program does not check it. The two folder functions fall
 * back to the executable's folder when the environment names none.
 */
#include "kalvero/frame/ShellServices.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>

#include <atomic>

#include "platform/datetime/Clock.h"
#include "platform/ending/ModalWidgets.h"

namespace kalvero {

TMessageService::~TMessageService() = default;
TDialogRunner::~TDialogRunner() = default;
TFolderChooser::~TFolderChooser() = default;
TProcessStarter::~TProcessStarter() = default;

namespace {

// Atomic so that it can be set and read from different threads without a data race.
std::atomic<bool> programEnding{false};

class QtMessages final : public TMessageService {
public:
    int Show(QWidget* parent, const QString& title, const QString& text, MsgIcon icon,
             MsgButtons buttons) override
    {
        // Checked before the box is built, so nothing appears and the caller gets mrNone.
        if (ProgramEnding())
            return mrNone;
        QMessageBox box(parent);
        box.setWindowTitle(title);
        box.setText(text);
        switch (icon) {
        case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
        }
        switch (buttons) {
        case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case MsgButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case MsgButtons::YesNoDefaultNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            // No is the default, so Enter does not confirm a destructive question.
            box.setDefaultButton(QMessageBox::No);
            break;
        }
        // The standard button pressed maps to its MsgResult, and any other return value gives
        // mrNone.
        switch (box.exec()) {
        case QMessageBox::Ok: return mrOk;
        case QMessageBox::Cancel: return mrCancel;
        case QMessageBox::Yes: return mrYes;
        case QMessageBox::No: return mrNo;
        default: return mrNone;
        }
    }
};

class QtDialogs final : public TDialogRunner {
public:
    int Exec(QDialog& dialog) override { return ProgramEnding() ? int(QDialog::Rejected) : dialog.exec(); }
};

class QtFolders final : public TFolderChooser {
public:
    std::optional<QString> Choose(QWidget* parent, const QString& caption, const QString& start) override
    {
        if (ProgramEnding())
            return std::nullopt;
        const QString dir = QFileDialog::getExistingDirectory(parent, caption, start);
        // getExistingDirectory returns an empty string on Cancel, which becomes no folder.
        if (dir.isEmpty())
            return std::nullopt;
        return dir;
    }
};

class QtProcesses final : public TProcessStarter {
public:
    bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) override
    {
        QProcess p;
        p.setProgram(program);
        p.setArguments(arguments);
        p.setWorkingDirectory(workingFolder);
        // Standard input comes from the null device, so the started program does not inherit this
        // one's input.
        p.setStandardInputFile(QProcess::nullDevice());
        return p.startDetached();
    }
};

} // namespace

TShellEnvironment DefaultShellEnvironment()
{
    // Function-local statics, so every call returns pointers to the same services, valid until the
    // program ends.
    static QtMessages messages;
    static QtDialogs dialogs;
    static QtFolders folders;
    static QtProcesses processes;
    TShellEnvironment env;
    env.messages = &messages;
    env.dialogs = &dialogs;
    env.folders = &folders;
    env.processes = &processes;
    env.clock = &platform::systemClock();
    return env;
}

void SetProgramEnding() { programEnding = true; }

bool ProgramEnding() { return programEnding; }

void CloseModalWidgets() { platform::closeModalWidgets(); }

QString ProgramFolderOf(const TShellEnvironment& env)
{
    return env.programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : env.programFolder;
}

QString ExecutableFolderOf(const TShellEnvironment& env)
{
    return env.executableFolder.isEmpty() ? QCoreApplication::applicationDirPath() : env.executableFolder;
}

} // namespace kalvero
