#pragma once
// Kalvero's string table: messages, object descriptions, device group names, parameter
// descriptions and pick lists by number. Pick lists are CR-separated texts ("\r"), entry 0
// first. An id without a text gives an empty text.
#include <string>
#include <string_view>

#include "platform/strings/StringTable.h"

namespace kalvero {

// Built on first use (thread-safe) and never changed afterwards, so any thread may read it.
const platform::StringTable& Strings();

// Windows-1250 bytes, as the system stores and compares its texts. The view points into the
// table: it stays valid for the life of the program and is followed by a NUL, so data() may
// be passed on as a C string.
std::string_view LoadStr(int id);
std::string LoadStrUtf8(int id);

} // namespace kalvero
