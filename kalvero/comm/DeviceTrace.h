#pragma once
// The trace of the polling ("kalvero.devices", debug level, off unless a logging rule switches it
// on): requests and replies on the ports, block reads, retries and writes of the devices.
// qCDebug formats nothing while the category is off.
#include <QLoggingCategory>

namespace kalvero {

Q_DECLARE_LOGGING_CATEGORY(lcDevices)

} // namespace kalvero
