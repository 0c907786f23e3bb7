/*
 * Reports configuration content that the program cannot interpret. The first child of unknown kind
 * and the first stored port with an impossible field each add one line to the user's message and
 * one Events description. With neither, both the message and the events stay empty.
 */
#include "kalvero/app/UnknownContent.h"

#include <QDir>
#include <QFileInfo>

#include "kalvero/comm/PortSettings.h"
#include "kalvero/comm/PortEnvironment.h"
#include "kalvero/model/System.h"
#include "kalvero/model/UnknownKinds.h"
#include "platform/ansi/Cp1250.h"

namespace kalvero {

TUnknownContent FindUnknownContent(TSystem& system, const PortRecords& ports, const QString& path)
{
    TUnknownContent found;
    const std::string file = QFileInfo(path).fileName().toStdString();
    QStringList lines;
    if (const TZmienna* object = FirstOfUnknownKind(system)) {
        std::string where;
        // An object with no path is named by its own name.
        if (!object->GetPath(where))
            where = object->Name();
        const std::string kind = std::to_string(object->kind);
        lines << QStringLiteral("obiekt %1 (nr %2): nieznany typ %3")
                     .arg(QString::fromStdString(platform::cp1250ToUtf8(where)), QString::number(object->id),
                          QString::fromStdString(kind));
        found.events.push_back(file + ": nieznany typ " + kind + ", " + where);
    }
    for (int i = 0; i < kStoredPortCount; ++i) {
        const auto problem = ImpossibleField(ports[size_t(i)]);
        if (!problem)
            continue;
        const std::string port = ComPortName(i);
        lines << QStringLiteral("port %1: %2 %3 (dozwolone %4)")
                     .arg(QString::fromStdString(port), QString::fromStdString(problem->field),
                          QString::fromStdString(problem->value), QString::fromStdString(problem->allowed));
        // The port text is built in UTF-8 and converted to Windows-1250 for the Events
        // description.
        found.events.push_back(
            platform::utf8ToCp1250(file + ": " + port + ", " + problem->field + " " + problem->value));
        // Only the first port with an impossible field is reported.
        break;
    }
    if (lines.isEmpty())
        return found;
    // For example, one unknown object and one bad port give two lines, joined by newlines under
    // the heading.
    found.message = QString::fromUtf8("Plik konfiguracji %1 zawiera zapisy, których program nie zna:\n%2\n"
                                      "Konfiguracja została wczytana; plik pozostaje bez zmian do czasu zapisania.")
                        .arg(QDir::toNativeSeparators(path), lines.join(QLatin1Char('\n')));
    return found;
}

} // namespace kalvero
