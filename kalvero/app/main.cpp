// Kalvero: program entry. Reads the command line, runs the program (Program.h) and shows
// whatever escapes it.
//
//   kalvero [--program-folder DIR]
//
// The program folder (Kalvero.ini, secure.zzz, Events, Grafika, the report program) is the
// executable's folder unless --program-folder names another.
#include <exception>

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

#include "kalvero/app/Program.h"
#include "platform/qtlocale/QtTranslations.h"

using namespace kalvero;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalvero"));
    platform::installPolishQtTranslations();

    QCommandLineParser cmd;
    cmd.setApplicationDescription(QStringLiteral("Tamsor Kalvero"));
    cmd.addHelpOption();
    QCommandLineOption folderOption(QStringLiteral("program-folder"),
                                    QStringLiteral("Program folder in place of the executable's."),
                                    QStringLiteral("dir"));
    cmd.addOption(folderOption);
    cmd.process(app);

    try {
        TProgramRun run;
        if (cmd.isSet(folderOption))
            run.programFolder = cmd.value(folderOption);
        return RunProgram(run);
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Tamsor Kalvero"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("Tamsor Kalvero"), QString());
    }
    return 0;
}
