/*
 * Works out, for one cell of an SQLite b-tree page, where its parts lie: an interior page's child
 * number, the rowid or payload-size varints, and how much payload stays on the page before a
 * four-byte overflow page number.
 */
#include "platform/tables/BtreePage.h"

#include "platform/tables/FileImage.h"

namespace platform::tables::btree {

uint64_t localPayload(uint32_t usable, uint8_t type, uint64_t size)
{
    const uint64_t u = usable;
    const uint64_t most = type == kTableLeaf ? u - 35 : (u - 12) * 64 / 255 - 23;
    const uint64_t least = (u - 12) * 32 / 255 - 23;
    if (size <= most)
        return size;
    // With usable 4096 and a table leaf, most is 4061 and least is 489; a 5000-byte payload gives
    // 489 + 4511 % 4092 = 908 bytes kept here.
    const uint64_t k = least + (size - least) % (u - 4);
    return k <= most ? k : least;
}

bool parseCell(std::span<const uint8_t> area, size_t at, uint8_t type, uint32_t usable, CellParts& c)
{
    c = {};
    if (isInterior(type)) {
        if (at + 4 > area.size())
            return false;
        c.child = be32(area.data() + at);
        at += 4;
    }
    uint64_t v = 0;
    if (type == kTableInterior) {
        if (!readVarint(area, at, v))
            return false;
        c.rowid = int64_t(v);
        c.end = at;
        return true;
    }
    if (!readVarint(area, at, c.size))
        return false;
    if (type == kTableLeaf) {
        if (!readVarint(area, at, v))
            return false;
        c.rowid = int64_t(v);
    }
    const uint64_t local = localPayload(usable, type, c.size);
    const bool overflow = local < c.size;
    // The sum is compared with what remains after `at`, so a huge local size cannot wrap past the
    // area's end.
    if (at > area.size() || local + (overflow ? 4 : 0) > area.size() - at)
        return false;
    c.payload = at;
    c.local = size_t(local);
    if (overflow)
        c.overflow = be32(area.data() + at + local);
    c.end = at + size_t(local) + (overflow ? 4 : 0);
    return true;
}

} // namespace platform::tables::btree
