#include "raport/ui/RaportApp.h"

#include "platform/ending/EndSignals.h"
#include "platform/help/HelpContext.h"
#include "platform/help/HelpWindow.h"
#include "raport/ui/DataModule.h"
#include "raport/ui/DlgAbout.h"
#include "raport/ui/Splash.h"
#include "raport/ui/DlgWykonuje.h"
#include "raport/ui/OknoGl.h"
#include "raport/ui/UiTexts.h"
#include "platform/qtlocale/FileTypes.h"
#include "platform/qtlocale/QtTranslations.h"
#include "platform/qtlocale/WindowFit.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <exception>

namespace raport::ui {

RaportWindows::RaportWindows() = default;
RaportWindows::RaportWindows(RaportWindows&&) noexcept = default;
RaportWindows& RaportWindows::operator=(RaportWindows&&) noexcept = default;

RaportWindows::~RaportWindows()
{
    if (main)
        main->attachWindows(nullptr, nullptr, nullptr);
    progress.reset();
    dm.reset();
    main.reset();
}

RaportWindows createRaportWindows(const RaportServices& services)
{
    RaportWindows w;
    w.main = std::make_unique<TOknoGl>(services);
    w.dm = std::make_unique<TDM>();
    // Not owned by the main window: a busy main window is disabled, and the progress window
    // must stay usable.
    w.progress = std::make_unique<TDlgWykonuje>();
    w.about = new TDlgAbout(*w.main);
    w.main->attachWindows(w.dm.get(), w.progress.get(), w.about);
    return w;
}

int runRaport(int argc, char** argv, const RaportRun& run)
{
    platform::usePolishLocale();
    QApplication app(argc, argv);
    const QString title = QString::fromUtf8(text::AppTitle.data(), static_cast<qsizetype>(text::AppTitle.size()));
    QApplication::setApplicationName(title.trimmed());
    platform::installPolishQtTranslations();
    platform::installWindowFit(app);
    platform::installFileTypesByName(app);
    // The help pages (text::HelpFile in the original) are built into the program.
    platform::help::HelpWindow help(QStringLiteral(":/help/raport"), QStringLiteral("Raport - Pomoc"));
    platform::help::InstallF1(&app, [&help](int context) { help.Show(context); });
    ShowSplash();
    try {
        QtMessageService messages;
        QtFileDialogs files;
        QtSplash splash;
        RaportServices services;
        services.messages = &messages;
        services.files = &files;
        services.splash = &splash;
        services.showHelp = [&help](int context) { help.Show(context); };
        // --program-folder FOLDER stands in for the program's own folder (RAPORT.INI, ~temp.db),
        // as a copy of the program in that folder would find it.
        const QStringList args = QCoreApplication::arguments();
        if (const qsizetype i = args.indexOf(QStringLiteral("--program-folder")); i >= 0 && i + 1 < args.size())
            services.programFolder = args[i + 1].toStdString();
        RaportWindows windows = createRaportWindows(services);
        // A logout or `kill` ends the program asking nothing and saving nothing the user did not
        // save; its tables close as at a normal end, and SQLite removes what it keeps beside them.
        platform::EndSignals endSignals([&](int) {
            messages.endWithoutAsking();
            files.endWithoutAsking();
            windows.main->EndWithoutAsking();
        });
        windows.main->show();
        if (run.started)
            QTimer::singleShot(0, windows.main.get(), [&] { run.started(*windows.main); });
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, title.trimmed(),
                              QString::fromUtf8("Program kończy pracę z powodu błędu: %1").arg(QString::fromLocal8Bit(e.what())));
        return 1;
    }
}

} // namespace raport::ui
