#pragma once
// The logging category of the archive and its tables ("kalvero.archive"): one definition, so
// one logging rule switches every writer of it.
#include <QLoggingCategory>

namespace kalvero {

Q_DECLARE_LOGGING_CATEGORY(lcArchive)

} // namespace kalvero
