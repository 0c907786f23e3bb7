#pragma once
// A counter of structural changes of the object tree (insertion, removal, chain deletion,
// clearing). Whoever caches resolved objects (formula paths) compares it and drops the cache
// when it moved. Changes happen in the GUI thread while polling is stopped; readers may be in
// any thread.
#include <atomic>
#include <cstdint>

namespace kalvero {

namespace detail {
inline std::atomic<uint64_t> treeGeneration{0};
}

// Read before every formula evaluation, so it is inline.
inline uint64_t TreeGeneration() { return detail::treeGeneration.load(std::memory_order_acquire); }
inline void BumpTreeGeneration() { detail::treeGeneration.fetch_add(1, std::memory_order_acq_rel); }

} // namespace kalvero
