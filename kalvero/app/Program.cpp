#include "kalvero/app/Program.h"

#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include "kalvero/app/AboutBox.h"
#include "kalvero/app/MainForm.h"
#include "kalvero/app/ProgramParts.h"
#include "kalvero/app/UsersDlg.h"
#include "kalvero/comm/PortEnvironment.h"
#include "kalvero/comm/Ports.h"
#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/frame/Settings.h"
#include "kalvero/frame/ShellServices.h"
#include "kalvero/links/LinkClasses.h"
#include "kalvero/model/System.h"
#include "kalvero/screens/DialogObiekt.h"
#include "platform/ending/EndSignals.h"
#include "platform/format/Format.h"
#include "platform/ini/IniFile.h"

namespace kalvero {

namespace {

// The ports live from before the first window to after the last part.
class PortsScope {
public:
    explicit PortsScope(const TPortEnvironment& env) { ConstructPorts(env); }
    ~PortsScope() { DestroyPorts(); }
    PortsScope(const PortsScope&) = delete;
    PortsScope& operator=(const PortsScope&) = delete;
};

} // namespace

int RunProgram(const TProgramRun& run)
{
    // Separators of the user's locale, taken once before any thread formats a value.
    platform::defaultFormatSettings();
    // The device and link list classes replace their stand-ins before the registry is filled.
    RegisterDeviceClasses();
    RegisterLinkClasses();
    TSystem& system = GlobalSystem();

    TShellEnvironment env = DefaultShellEnvironment();
    TObjectDialogFolders folders;
    env.folders = &folders;
    if (run.messages)
        env.messages = run.messages;
    if (run.dialogs)
        env.dialogs = run.dialogs;
    if (run.folders)
        env.folders = run.folders;
    if (!run.programFolder.isEmpty())
        env.programFolder = QDir(run.programFolder).absolutePath();
    const QString programFolder = ProgramFolderOf(env);

    // The ports exist before any window; [SerialPorts] may name the COM devices.
    platform::IniFile portNames;
    portNames.loadFile(
        QFile::encodeName(QDir(programFolder).filePath(QString::fromLatin1(kSettingsFileName))).toStdString());
    SerialPortMap serialPorts;
    serialPorts.Load(portNames);
    TPortEnvironment portEnv;
    portEnv.serialPorts = &serialPorts;
    const PortsScope ports(portEnv);

    TProgramParts parts(system, *env.clock);
    auto mainForm = std::make_unique<TMainForm>(system, parts.Parts(), env);
    parts.Attach(*mainForm);
    parts.Links().SetIdleLimitMs(int64_t(mainForm->Settings().tcpIdleSeconds) * 1000);
    mainForm->SetAboutBox(new TAboutBox(mainForm.get()));
    mainForm->SetUsersDialog(
        new TUsersDlg(programFolder, mainForm->Settings().usersKey, *env.messages, mainForm.get()));
    platform::EndSignals endSignals([&](int) { mainForm->EndWithoutAsking(); });
    // The program ends with its main window: the alarm window and the pop-up are windows of
    // their own and would otherwise keep the event loop, the servers and the process alive.
    QObject::connect(mainForm.get(), &TMainForm::Closed, qApp, [] { QCoreApplication::exit(0); },
                     Qt::QueuedConnection);
    mainForm->show();
    if (run.started)
        QTimer::singleShot(0, mainForm.get(), [&] { run.started(*mainForm, parts); });
    return QApplication::exec();
}

} // namespace kalvero
