/*
 * Builds the program's string table once from the source list and answers lookups by id in either
 * encoding.
 */
#include "kalvero/strings/Strings.h"

#include "kalvero/strings/StringsData.h"

namespace kalvero {

const platform::StringTable& Strings()
{
    // A static local set up by a lambda: the language runs it exactly once, even when several
    // threads call first together.
    static const platform::StringTable table = [] {
        platform::StringTable t;
        for (size_t i = 0; i < detail::kStringSourceCount; ++i)
            t.add(detail::kStringSources[i].id, detail::kStringSources[i].utf8);
        return t;
    }();
    return table;
}

std::string_view LoadStr(int id) { return Strings().ansi(id); }

std::string LoadStrUtf8(int id) { return Strings().utf8(id); }

} // namespace kalvero
