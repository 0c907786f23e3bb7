// The sweep's program: offscreen on a screen of a common desktop's size, with Qt's settings
// (the file dialogs' remembered sizes) in a folder of its own, and the Polish of the two
// programs.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/qtlocale/FileTypes.h"
#include "platform/qtlocale/QtTranslations.h"
#include "platform/qtlocale/WindowFit.h"

int main(int argc, char** argv)
{
    QTemporaryDir home;
    const QString screen = home.filePath(QStringLiteral("screen.json"));
    QFile f(screen);
    if (f.open(QIODevice::WriteOnly))
        f.write(R"({"screens": [{"name": "Sweep", "x": 0, "y": 0, "width": 1600, "height": 1000,
                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    f.close();
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screen));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    // The file dialogs show their details: sizes, types and dates.
    QDir(home.path()).mkpath(QStringLiteral("QtProject"));
    QFile qt(home.filePath(QStringLiteral("QtProject.conf")));
    if (qt.open(QIODevice::WriteOnly))
        qt.write("[FileDialog]\nviewMode=Detail\n");
    qt.close();
    // As both programs start.
    platform::usePolishLocale();
    QApplication app(argc, argv);
    platform::installPolishQtTranslations();
    platform::installWindowFit(app);
    platform::installFileTypesByName(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
