#pragma once
// A configuration file that is there but was not loaded: what the event log keeps of it. The
// program then runs an empty configuration and leaves the file as it is, so the row is what
// tells later why the plant ran without its configuration.
#include <filesystem>
#include <string>

#include "platform/fileio/FileProblem.h"

namespace kalvero {

// The event log's description, in Polish (UTF-8), short enough for its 60 characters:
// "Uszkodzony plik: Vavizoz.cfg; nieznana wersja 774" for a file read but refused (code: the
// loader's result), "Vavizoz.cfg: w miejscu pliku jest folder" for one that could not be read
// (problem), as the other files' rows say it. For a version refused, the file's first two
// bytes are read again to name the version.
std::string configNotLoadedEventText(const std::filesystem::path& file, int code, platform::FileProblem problem);

} // namespace kalvero
