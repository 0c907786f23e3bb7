/*
 * Keeps texts in a vector sorted by id, each entry holding the UTF-8 text and its Windows-1250
 * form made once at add(), so a lookup is a binary search with no conversion. add() appends,
 * inserts in order or replaces the text of an id already held; ansi() and utf8() share find().
 */
#include "platform/strings/StringTable.h"

#include <algorithm>

#include "platform/ansi/Cp1250.h"

namespace platform {
namespace {
// Returned by reference for absent ids, so it must outlive every caller.
const std::string kEmpty;
}

void StringTable::add(int id, std::string_view utf8)
{
    // Tables are filled in id order, so the new entry normally goes to the end.
    auto it = entries_.end();
    // A search is needed only when the last id is not below the new one: with ids 1, 2, 5, adding
    // 3 lands before 5, while adding 6 appends.
    if (!entries_.empty() && entries_.back().id >= id)
        it = std::lower_bound(entries_.begin(), entries_.end(), id, [](const Entry& e, int v) { return e.id < v; });
    if (it != entries_.end() && it->id == id) {
        it->utf8 = std::string(utf8);
        it->ansi = utf8ToCp1250(utf8);
        return;
    }
    entries_.insert(it, Entry{id, std::string(utf8), utf8ToCp1250(utf8)});
}

const StringTable::Entry* StringTable::find(int id) const
{
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id, [](const Entry& e, int v) { return e.id < v; });
    return it != entries_.end() && it->id == id ? &*it : nullptr;
}

const std::string& StringTable::ansi(int id) const
{
    const Entry* e = find(id);
    // A missing id gives the shared empty string, never a dangling reference.
    return e ? e->ansi : kEmpty;
}

const std::string& StringTable::utf8(int id) const
{
    const Entry* e = find(id);
    return e ? e->utf8 : kEmpty;
}

bool StringTable::has(int id) const { return find(id) != nullptr; }

std::vector<int> StringTable::ids() const
{
    std::vector<int> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_)
        out.push_back(e.id);
    return out;
}

} // namespace platform
