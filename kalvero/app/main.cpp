// Kalvero: program entry. Builds the forms in their order (the main window's parts, the main
// window, about box, users dialog), runs the event loop and shows whatever escapes it.
//
//   kalvero [--program-folder DIR]
//   kalvero -h | --help        prints the options
//
// The program folder (Kalvero.ini, secure.zzz, Events, Grafika, the report program) is the
// executable's folder unless --program-folder names another.
#include <cstdio>
#include <exception>
#include <memory>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QMessageBox>

#include "kalvero/comm/PortEnvironment.h"
#include "kalvero/app/AboutBox.h"
#include "kalvero/app/EndSignals.h"
#include "kalvero/app/MainForm.h"
#include "kalvero/app/ProgramParts.h"
#include "kalvero/app/UsersDlg.h"
#include "kalvero/comm/Ports.h"
#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/frame/Settings.h"
#include "kalvero/frame/ShellServices.h"
#include "kalvero/links/LinkClasses.h"
#include "kalvero/model/System.h"
#include "kalvero/screens/DialogObiekt.h"
#include "platform/format/Format.h"
#include "platform/ini/IniFile.h"
#include "platform/qtlocale/QtTranslations.h"
#include "platform/qtlocale/WindowFit.h"

using namespace kalvero;

int main(int argc, char** argv)
{
    platform::usePolishLocale();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalvero"));
    platform::installPolishQtTranslations();
    platform::installWindowFit(app);

    // Qt's own help option speaks English; this one and its usage text are Polish.
    QCommandLineParser cmd;
    cmd.setApplicationDescription(QStringLiteral("Tamsor Kalvero"));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QString::fromUtf8("Wyświetla ten opis i kończy program."));
    cmd.addOption(helpOption);
    const QCommandLineOption folderOption(
        QStringLiteral("program-folder"),
        QString::fromUtf8("Katalog programu (Kalvero.ini, secure.zzz, Events, Grafika) w miejsce katalogu, "
                          "w którym leży program."),
        QStringLiteral("katalog"));
    cmd.addOption(folderOption);
    if (!cmd.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "%s\n\n%s", cmd.errorText().toLocal8Bit().constData(),
                     cmd.helpText().toLocal8Bit().constData());
        return 1;
    }
    if (cmd.isSet(helpOption)) {
        std::fputs(cmd.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }

    try {
        // Separators of the user's locale, taken once before any thread formats a value.
        platform::defaultFormatSettings();
        // The device and link list classes replace their stand-ins before the registry is
        // filled.
        RegisterDeviceClasses();
        RegisterLinkClasses();
        TSystem& system = GlobalSystem();

        TShellEnvironment env = DefaultShellEnvironment();
        TObjectDialogFolders folders;
        env.folders = &folders;
        if (cmd.isSet(folderOption))
            env.programFolder = QDir(cmd.value(folderOption)).absolutePath();
        const QString programFolder = ProgramFolderOf(env);

        // The ports exist before any window; [SerialPorts] may name the COM devices.
        platform::IniFile portNames;
        portNames.loadFile(QFile::encodeName(QDir(programFolder).filePath(QString::fromLatin1(kSettingsFileName)))
                               .toStdString());
        SerialPortMap serialPorts;
        serialPorts.Load(portNames);
        TPortEnvironment portEnv;
        portEnv.serialPorts = &serialPorts;
        ConstructPorts(portEnv);

        int rc = 0;
        {
            TProgramParts parts(system, *env.clock);
            auto mainForm = std::make_unique<TMainForm>(system, parts.Parts(), env);
            parts.Attach(*mainForm);
            parts.Links().SetIdleLimitMs(int64_t(mainForm->Settings().tcpIdleSeconds) * 1000);
            mainForm->SetAboutBox(new TAboutBox(mainForm.get()));
            mainForm->SetUsersDialog(
                new TUsersDlg(programFolder, mainForm->Settings().usersKey, *env.messages, mainForm.get()));
            TEndSignals endSignals([&](int) { mainForm->EndWithoutAsking(); });
            mainForm->show();
            rc = app.exec();
        }
        DestroyPorts();
        return rc;
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Tamsor Kalvero"),
                              QString::fromUtf8("Program kończy pracę z powodu błędu: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("Tamsor Kalvero"), QString());
    }
    return 0;
}
