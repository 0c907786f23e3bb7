/*
 * Turns the configuration loader's failure into the event log's one-line description. A file that
 * could not be opened (the cannot-open code, or a file problem that blocks the file) gets the
 * unreadable-file wording; any other file gets the damaged-file wording, with a reason chosen from
 * the loader's code. For a refused version the file is opened again, and its first two bytes are
 * read to name the version.
 */
#include "kalvero/app/DamagedConfigFile.h"

#include <cstdint>
#include <fstream>

#include "kalvero/app/FileEventText.h"
#include "kalvero/model/ConfigFile.h"

namespace kalvero {

namespace {

// The file's version tag (little-endian u16); -1 when the file holds less than two bytes.
int StoredVersion(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    unsigned char tag[2] = {};
    if (!in.read(reinterpret_cast<char*>(tag), 2))
        return -1;
    // Little-endian: the bytes 0x06 and 0x03 give 6 | 3 << 8 = 774.
    return int(tag[0]) | int(tag[1]) << 8;
}

std::string Reason(const std::filesystem::path& file, int code)
{
    switch (code) {
    case kConfigBadVersion: {
        const int version = StoredVersion(file);
        // A file shorter than two bytes has no tag; otherwise the number read goes into the text,
        // as in "nieznana wersja 774".
        return version < 0 ? "brak znacznika wersji" : "nieznana wersja " + std::to_string(version);
    }
    case kConfigUnknownKind:
        return "nieznany typ obiektu";
    case kConfigDamaged:
        return "zapis ucięty lub niespójny";
    default:
        // Any other code is shown as its number.
        return "kod odczytu " + std::to_string(code);
    }
}

} // namespace

std::string configNotLoadedEventText(const std::filesystem::path& file, int code, platform::FileProblem problem)
{
    const std::string name = file.filename().string();
    // Either condition is enough: a blocking problem takes the unreadable wording whatever the
    // code is.
    if (code == kConfigCannotOpen || platform::blocksFile(problem))
        return unreadableFileEventText(name, problem);
    return damagedFileEventText(name, Reason(file, code));
}

} // namespace kalvero
