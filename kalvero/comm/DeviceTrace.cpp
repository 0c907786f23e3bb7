#include "kalvero/comm/DeviceTrace.h"

namespace kalvero {

// Debug messages are off by default: the trace costs one flag test per place when unused.
Q_LOGGING_CATEGORY(lcDevices, "kalvero.devices", QtInfoMsg)

} // namespace kalvero
