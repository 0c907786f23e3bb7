/*
 * Defines the archive's logging category, named "kalvero.archive".
 */
#include "kalvero/shell/ArchiveLog.h"

namespace kalvero {

Q_LOGGING_CATEGORY(lcArchive, "kalvero.archive")

} // namespace kalvero
