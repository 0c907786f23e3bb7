/*
 * Keeps one handler in a function-local static and passes nonzero request bits to it; with no
 * handler set, requests do nothing.
 */
#include "kalvero/editor/ReloadRequests.h"

#include <utility>

namespace kalvero {

namespace {
std::function<void(unsigned)>& Handler()
{
    static std::function<void(unsigned)> handler;
    return handler;
}
} // namespace

void SetDefinitionReloadHandler(std::function<void(unsigned bits)> handler) { Handler() = std::move(handler); }

void RequestDefinitionReload(unsigned bits)
{
    if (bits && Handler())
        Handler()(bits);
}

} // namespace kalvero
