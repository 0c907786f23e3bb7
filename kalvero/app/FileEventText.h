#pragma once
// The event log's row of one of the program's own files that is there but was not used whole,
// in one wording for every file (UTF-8, within the Events table's 60 characters), so the log
// tells later why the plant ran without part of what it keeps.
#include <string>
#include <string_view>

#include "platform/fileio/FileProblem.h"

namespace kalvero {

// A file that could not be opened at all: "Obrazy.gfc: w miejscu pliku jest folder".
std::string unreadableFileEventText(std::string_view fileName, platform::FileProblem problem);

// A file read but found damaged: "Uszkodzony plik: Obrazy.gfc; okno 2 (bajt 120)"; the reason
// may be empty.
std::string damagedFileEventText(std::string_view fileName, std::string_view reason);

} // namespace kalvero
