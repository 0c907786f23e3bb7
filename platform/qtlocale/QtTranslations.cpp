#include "platform/qtlocale/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform {

bool installPolishQtTranslations(const QString& folder)
{
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    // "qt" is the catalogue that pulls in the modules' own (qtbase, ...).
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qt"), QStringLiteral("_"), from)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void usePolishLocale()
{
    // Qt reads its system locale from LC_ALL (before LC_* and LANG) at the first use and keeps
    // it; LC_ALL says Polish for that one reading and is put back at once, before the
    // application sets the C library's locale from the environment.
    const bool had = qEnvironmentVariableIsSet("LC_ALL");
    const QByteArray all = qgetenv("LC_ALL");
    qputenv("LC_ALL", "pl_PL.UTF-8");
    (void)QLocale::system();
    if (had)
        qputenv("LC_ALL", all);
    else
        qunsetenv("LC_ALL");
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
}

} // namespace platform
