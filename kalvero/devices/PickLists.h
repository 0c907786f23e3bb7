#pragma once
// Pick lists: CR-separated texts whose entries are numbered from a first number.
#include <string_view>

namespace kalvero {

// Entry `number` of a CR-separated pick list whose first entry is `first`; empty when none.
std::string_view PickListEntry(std::string_view list, int first, int number);
// The number of `text` in the list (entries numbered from `first`), compared exactly, or -1.
int PickListNumber(std::string_view list, int first, std::string_view text);

} // namespace kalvero
