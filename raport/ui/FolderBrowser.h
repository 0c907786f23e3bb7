#pragma once
// The folder browser whose OK is enabled only for a folder holding a file that matches a
// pattern ("Variable.DB" for a data folder, "*.cfg" for a configuration folder).
#include <QString>

class QWidget;

namespace raport::ui {

// The folder holds a file matching the pattern (wildcards allowed, case ignored), and folder
// path plus pattern stay below 258 characters, as the original's path buffer required. An
// empty path (a selection that is no file-system folder) never matches.
bool folderHoldsMatch(const QString& folder, const QString& pattern);

// Returns -1 when no result buffer is given, 1 when the user cancelled, 0 when a folder was
// chosen; *result then holds its path without a trailing "/", cut to maxLength characters.
int SelectFolderWithFile(QWidget* owner, const QString& initial, const QString& pattern, QString* result,
                         const QString& title, int maxLength);

} // namespace raport::ui
