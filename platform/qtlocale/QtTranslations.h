#pragma once
// Qt's own dialogs and buttons ("Save As", "Cancel", ...) speak the programs' language.
#include <QString>

namespace platform {

// Installs Qt's Polish translations on the running application, from Qt's translations folder
// unless `folder` names another. False when they are not there (the texts stay English).
bool installPolishQtTranslations(const QString& folder = {});

} // namespace platform
