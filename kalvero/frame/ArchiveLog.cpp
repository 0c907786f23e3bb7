/*
 * Defines lcArchive once, for every file that declares it through the header.
 */
#include "kalvero/frame/ArchiveLog.h"

namespace kalvero {

Q_LOGGING_CATEGORY(lcArchive, "kalvero.archive")

} // namespace kalvero
