#pragma once
// The source texts of Kalvero's string table (StringsData.cpp), read once by Strings().
#include <cstddef>

namespace kalvero::detail {

struct StringSource {
    int id;
    const char* utf8;
};

extern const StringSource kStringSources[];
extern const size_t kStringSourceCount;

} // namespace kalvero::detail
