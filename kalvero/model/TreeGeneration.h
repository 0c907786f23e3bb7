#pragma once
// A counter of structural changes of the object tree (insertion, removal, chain deletion,
// clearing). Whoever caches resolved objects (formula paths) compares it and drops the cache
// when it moved. Changes happen in the GUI thread while polling is stopped; readers may be in
// any thread.
#include <cstdint>

namespace kalvero {

uint64_t TreeGeneration();
void BumpTreeGeneration();

} // namespace kalvero
