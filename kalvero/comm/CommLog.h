#pragma once
// Warnings of the ports and their transactions, in the logging category "kalvero.comm" (what an
// operator looks for in the program's log when a link stays dead), and the news that a link
// works again.
#include <string_view>

namespace kalvero {

void CommWarning(std::string_view text);
void CommInfo(std::string_view text);

} // namespace kalvero
