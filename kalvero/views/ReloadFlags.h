#pragma once
// Requests to the table window from other dialogs (the properties dialog, the configuration
// editor), served at the window's next timer tick in either mode. GUI thread only.
// Its bits are the requests' kReloadTableDefinition and kReloadBarDefinition.
#include "kalvero/editor/ReloadRequests.h"

namespace kalvero {

// Other bits are ignored.
inline unsigned DefinitionReloadFlags = 0;

} // namespace kalvero
