#pragma once
// Warnings of the ports and their transactions, in the logging category "kalvero.comm" (what an
// operator looks for in the program's log when a link stays dead).
#include <string_view>

namespace kalvero {

void CommWarning(std::string_view text);

} // namespace kalvero
