// Kalvero: program entry. Reads the command line, runs the program (Program.h) and shows
// whatever escapes it.
//
//   kalvero [--program-folder DIR]
//   kalvero -h | --help        prints the options
//
// The program folder (Kalvero.ini, secure.zzz, Events, Grafika, the report program) is the
// executable's folder unless --program-folder names another.
#include <cstdio>
#include <exception>

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

#include "kalvero/app/Program.h"
#include "platform/qtlocale/FileTypes.h"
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
    platform::installFileTypesByName(app);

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
        TProgramRun run;
        if (cmd.isSet(folderOption))
            run.programFolder = cmd.value(folderOption);
        return RunProgram(run);
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Tamsor Kalvero"),
                              QString::fromUtf8("Program kończy pracę z powodu błędu: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("Tamsor Kalvero"), QString());
    }
    return 0;
}
