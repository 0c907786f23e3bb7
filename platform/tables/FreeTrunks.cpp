#include "platform/tables/FreeTrunks.h"

#include <algorithm>
#include <unordered_set>

namespace platform::tables {

std::vector<bool> freePagesFromTrunks(const FileImage& image)
{
    const uint32_t last = image.pageCount();
    std::vector<bool> free(size_t(last) + 1, false);
    if (last < 2)
        return free;
    const uint32_t mostLeaves = image.usableSize() / 4 - 2;
    // Pages that read as trunks: their next trunk, and whether another trunk names them as free.
    std::vector<uint32_t> nextOf(size_t(last) + 1, 0);
    std::vector<bool> trunk(size_t(last) + 1, false), listed(size_t(last) + 1, false);
    std::unordered_set<uint32_t> named;
    for (uint32_t n = 2; n <= last; ++n) {
        image.clearCache();
        const std::span<const uint8_t> p = image.page(n);
        if (p.size() < 8 || image.validBytes(n) < image.pageSize())
            continue;
        const uint32_t next = be32(p.data()), count = be32(p.data() + 4);
        if (next == n || (next != 0 && (next < 2 || next > last)) || count > mostLeaves)
            continue;
        named.clear();
        bool reads = true;
        for (uint32_t i = 0; reads && i < count; ++i) {
            const uint32_t leaf = be32(p.data() + 8 + 4 * i);
            reads = leaf >= 2 && leaf <= last && leaf != n && named.insert(leaf).second;
        }
        if (!reads)
            continue;
        trunk[n] = true;
        nextOf[n] = next;
    }
    image.clearCache();
    // A trunk read again may have changed since (the files cut or written meanwhile): its leaves
    // are taken only as far as they still lie in the file.
    const auto leavesOf = [&](uint32_t n, auto each) {
        const std::span<const uint8_t> p = image.page(n);
        if (p.size() < 8)
            return;
        const uint32_t count = std::min(be32(p.data() + 4), mostLeaves);
        for (uint32_t i = 0; i < count; ++i)
            if (const uint32_t leaf = be32(p.data() + 8 + 4 * i); leaf <= last)
                each(leaf);
        image.clearCache();
    };
    // What the trunks name as free: a trunk named so is an old one, freed and listed.
    for (uint32_t n = 2; n <= last; ++n)
        if (trunk[n])
            leavesOf(n, [&](uint32_t leaf) { listed[leaf] = true; });
    std::vector<bool> namedNext(size_t(last) + 1, false);
    for (uint32_t n = 2; n <= last; ++n)
        if (trunk[n] && !listed[n] && nextOf[n] != 0)
            namedNext[nextOf[n]] = true;
    // Each chain from its head (a trunk no other trunk leads to), as far as it holds together.
    std::vector<bool> seen(size_t(last) + 1, false);
    for (uint32_t head = 2; head <= last; ++head) {
        if (!trunk[head] || listed[head] || namedNext[head])
            continue;
        for (uint32_t n = head; n != 0 && trunk[n] && !listed[n] && !seen[n]; n = nextOf[n]) {
            seen[n] = true;
            free[n] = true;
            leavesOf(n, [&](uint32_t leaf) { free[leaf] = true; });
        }
    }
    return free;
}

} // namespace platform::tables
