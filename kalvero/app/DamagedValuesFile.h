#pragma once
// A damaged values file (Exp.dat): the values it still held are restored, then the file is
// moved aside, as a damaged table is, before the next save (every 10 s) replaces it, and the
// user is told what was not restored.
#include <filesystem>
#include <string>

#include "kalvero/model/ConfigFile.h"
#include "platform/fileio/FileProblem.h"

namespace kalvero {

struct TValuesSetAside {
    std::filesystem::path original;
    std::filesystem::path movedTo; // empty when it could not be moved: it must not be written over
    ValuesRestore restore;
};

// "Exp.dat" becomes "Exp.damaged-20261214-120500.dat" (now, a date-time); the reason is
// appended to `why` when the file cannot be moved.
TValuesSetAside setValuesFileAside(const std::filesystem::path& file, double now, const ValuesRestore& restore,
                                   std::string& why);

// The message of the box and the status line, in Polish (UTF-8).
std::string damagedValuesText(const TValuesSetAside& moved);
// The event log's description, in Polish (UTF-8), short enough for its 60 characters.
std::string damagedValuesEventText(const TValuesSetAside& moved);
// The event log's description of a values file that could not be opened at all (a folder, no
// access): "Exp.dat: w miejscu pliku jest folder".
std::string valuesNotReadEventText(const std::filesystem::path& file, platform::FileProblem problem);

} // namespace kalvero
