#pragma once
// "RAPORT.INI" in the program folder, section [Raport]: Dir, the report configuration folder
// (empty or missing: the program folder), and Dlgoff, 1 when the start-up hint is not shown.
// Read and written through the INI codec, so other sections and keys stay as they are.
#include <QString>

#include <filesystem>

namespace raport::ui {

struct RaportIniSettings {
    QString configDir; // with a trailing "/"; the program folder when Dir is empty or missing
    int hintOff = 0;
    // The message when the file stands there but cannot be used (a folder, a link loop or to
    // nothing, no access, no text: the defaults hold), or when Dir names no folder; empty
    // otherwise. Nothing is written to the file here.
    QString problem;
};

// The file is looked up without regard to case; a missing or unusable file gives the defaults.
RaportIniSettings readRaportIni(const std::filesystem::path& programFolder);
// Writes [Raport] Dir (Windows-1250, as the original stored it). Empty when written; else the
// message for the user, naming the file and why: the file then stays as it was.
[[nodiscard]] QString writeRaportIniDir(const std::filesystem::path& programFolder, const QString& configDir);
// Writes [Raport] Dlgoff as an integer; the result as writeRaportIniDir's.
[[nodiscard]] QString writeRaportIniHintOff(const std::filesystem::path& programFolder, int hintOff);

// A folder as the file gives it: backslashes become "/", and a trailing "/" is added.
QString folderFromIniText(const QString& text);
// A folder text with a trailing "/".
QString withTrailingSlash(const QString& folder);

} // namespace raport::ui
