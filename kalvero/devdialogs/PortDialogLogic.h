#pragma once
// What the port settings dialog shows of a port's record and what "Zastosuj" makes of its
// fields, without widgets.
#include <string>

#include "kalvero/model/PortRecord.h"

namespace kalvero {

class TPort;

// What the dialog's controls hold. A list without a selection is -1.
struct TPortDialogFields {
    int baudIndex = -1;
    int protocol = -1;
    int lineMode = -1;
    std::string timeout;    // "Auto" for automatic
    std::string host;
    std::string socketPort;
};

// The controls for a record: "Auto" for a timeout of 0 or less.
TPortDialogFields PortDialogFields(const TPortSettings& s);
// The record "Zastosuj" stores for port `index` from `old` and the controls: a timeout that is
// not an integer is -1 (automatic), a socket port that is not one 0, the host cut to 29
// characters. A list without a selection keeps the old value, so the record stays in its tables.
TPortSettings PortSettingsFromDialog(const TPortSettings& old, int index, const TPortDialogFields& f);
// Stores and applies the record under the port's lock. A new port number, line mode, host or
// socket port closes the port, so the next request opens it with them.
void ApplyPortSettings(TPort& port, const TPortSettings& s);

} // namespace kalvero
