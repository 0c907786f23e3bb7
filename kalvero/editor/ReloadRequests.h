#pragma once
// Requests from the editing dialogs to the table and trend windows: a definition changed
// (kReloadTableDefinition, kReloadBarDefinition) or the tree changed under them (kReloadTree:
// a definition or list they may show was deleted, so they rebuild before touching one again).
// GUI thread only. Without a handler the requests are dropped.
#include <functional>

namespace kalvero {

void SetDefinitionReloadHandler(std::function<void(unsigned bits)> handler);
void RequestDefinitionReload(unsigned bits);

} // namespace kalvero
