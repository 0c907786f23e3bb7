/*
 * Keeps a program-wide change counter, read with acquire order and raised by one with acq_rel.
 */
#include "kalvero/model/TreeGeneration.h"

#include <atomic>

namespace kalvero {

namespace {
std::atomic<uint64_t> generation{0};
}

uint64_t TreeGeneration() { return generation.load(std::memory_order_acquire); }

void BumpTreeGeneration() { generation.fetch_add(1, std::memory_order_acq_rel); }

} // namespace kalvero
