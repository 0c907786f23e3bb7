#pragma once
// Requests to the table window from other dialogs (the properties dialog, the configuration
// editor), served at the window's next timer tick in either mode. GUI thread only.

namespace kalvero {

inline constexpr unsigned kReloadTable = 1; // the selected table definition
inline constexpr unsigned kReloadBars = 2;  // the selected bar definition

// Other bits are ignored.
inline unsigned DefinitionReloadFlags = 0;

} // namespace kalvero
