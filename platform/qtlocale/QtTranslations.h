#pragma once
// Qt's own dialogs and buttons ("Save As", "Cancel", ...) speak the programs' language.
#include <QString>

namespace platform {

// Installs Qt's Polish translations on the running application, from Qt's translations folder
// unless `folder` names another. False when they are not there (the texts stay English).
bool installPolishQtTranslations(const QString& folder = {});

// Whatever Qt names or formats for the user is Polish whatever the user's environment: the
// dates, sizes and file types of its file dialogs, month and day names, the default locale of
// every widget. The C library keeps the user's locale (the numbers the system reads and writes
// go through platform/cnum), and so do programs started later. Call before the QApplication is
// made: Qt takes the system's locale once, at its first use.
void usePolishLocale();

} // namespace platform
