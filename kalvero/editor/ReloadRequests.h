#pragma once
// Requests from the editing dialogs to the table and trend windows: a definition changed
// (kReloadTableDefinition, kReloadBarDefinition) or the tree changed under them (kReloadTree:
// a definition or list they may show was deleted, so they rebuild before touching one again).
// GUI thread only. Without a handler the requests are dropped.
#include <functional>

namespace kalvero {

// The table window reloads its selected table definition (1) or bar definition (2) at its next
// timer tick; an apply of the properties dialog raises one of them.
inline constexpr unsigned kReloadTableDefinition = 1;
inline constexpr unsigned kReloadBarDefinition = 2;
// The tree changed under the windows (a definition list or definition was deleted).
inline constexpr unsigned kReloadTree = 4;

void SetDefinitionReloadHandler(std::function<void(unsigned bits)> handler);
void RequestDefinitionReload(unsigned bits);

} // namespace kalvero
