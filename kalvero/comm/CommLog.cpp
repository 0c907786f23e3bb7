/*
 * Sends comm warnings and info notes to the Qt category kalvero.comm, turning the UTF-8 text into
 * the local 8-bit encoding first.
 */
#include "kalvero/comm/CommLog.h"

#include <QLoggingCategory>
#include <QString>

namespace kalvero {

namespace {
Q_LOGGING_CATEGORY(lcComm, "kalvero.comm")

QByteArray Local(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toLocal8Bit();
}
} // namespace

void CommWarning(std::string_view text) { qCWarning(lcComm, "%s", Local(text).constData()); }

void CommInfo(std::string_view text) { qCInfo(lcComm, "%s", Local(text).constData()); }

} // namespace kalvero
