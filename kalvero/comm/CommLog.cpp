#include "kalvero/comm/CommLog.h"

#include <QLoggingCategory>
#include <QString>

namespace kalvero {

namespace {
Q_LOGGING_CATEGORY(lcComm, "kalvero.comm")
}

void CommWarning(std::string_view text)
{
    qCWarning(lcComm, "%s", QString::fromUtf8(text.data(), qsizetype(text.size())).toLocal8Bit().constData());
}

} // namespace kalvero
