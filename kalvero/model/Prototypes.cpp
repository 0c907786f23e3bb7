/*
 * Keeps the installed registry in an atomic pointer. The release store pairs with the acquire
 * load, so a reader sees the registry as filled before it was installed.
 */
#include "kalvero/model/Prototypes.h"

#include <atomic>

namespace kalvero {

namespace {
std::atomic<TSlownik*> registry{nullptr};
}

TSlownik* PrototypeRegistry() { return registry.load(std::memory_order_acquire); }

void SetPrototypeRegistry(TSlownik* r) { registry.store(r, std::memory_order_release); }

} // namespace kalvero
