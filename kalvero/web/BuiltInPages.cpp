/*
 * Returns the bytes of a page built into the program as a Qt resource under :/web/html1, looked up
 * by a relative path. The path is rebuilt part by part, so "." parts are skipped and empty or ".."
 * parts refuse the lookup.
 */
#include "kalvero/web/BuiltInPages.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

namespace kalvero::web {

std::optional<std::string> BuiltInPage(const std::filesystem::path& relative)
{
    if (relative.empty())
        return std::nullopt;
    // Resource paths are cleaned by Qt: a ".." would climb to the help pages beside these.
    QString path = QStringLiteral(":/web/html1");
    for (const std::filesystem::path& part : relative) {
        if (part == ".")
            continue;
        // For example, "css/../x" finds nothing, and "./login.html" is read as "login.html".
        if (part.empty() || part == "..")
            return std::nullopt;
        path += QLatin1Char('/') + QString::fromStdString(part.string());
    }
    // A folder or a missing resource gives nothing.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace kalvero::web
