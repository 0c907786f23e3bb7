/*
 * Looks through folders in the given order for an executable of one name, recording each distinct
 * path it tries.
 */
#include "kalvero/app/ReportProgram.h"

#include <QDir>
#include <QFileInfo>

namespace kalvero {

TProgramLookup FindProgram(const QString& fileName, const QStringList& folders)
{
    TProgramLookup found;
    for (const QString& folder : folders) {
        // Cleaned absolute paths let one folder that is spelled two ways be tried only once.
        const QString path = QDir::cleanPath(QDir(folder).absoluteFilePath(fileName));
        if (found.tried.contains(path))
            continue;
        found.tried.push_back(path);
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable()) {
            found.program = path;
            break;
        }
    }
    return found;
}

} // namespace kalvero
