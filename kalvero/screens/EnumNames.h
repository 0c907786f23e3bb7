#pragma once
// An element's enumeration value as the screen file names it and as the element dialog shows
// it. Each enumeration keeps one table of these beside its declaration, indexed by value, which
// the reader, the writer and the dialog all use.
#include <cstddef>
#include <vector>
#include <string>

namespace kalvero {

struct TEnumName {
    const char* stored;
    // Empty for values the dialog does not offer.
    const char* shown = "";
};

// The stored names of a table, lowest value first.
template <size_t N> std::vector<std::string> StoredNames(const TEnumName (&names)[N])
{
    std::vector<std::string> out;
    for (const TEnumName& n : names)
        out.emplace_back(n.stored);
    return out;
}

} // namespace kalvero
