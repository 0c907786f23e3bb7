/*
 * Moves a damaged values file aside and words what happened. setValuesFileAside records the
 * original path and the restore counts, and fills movedTo only when moveTableAside returns a
 * target. The user's message and the log text then depend on that result: an empty movedTo means
 * the file is still in place.
 */
#include "kalvero/app/DamagedValuesFile.h"

#include "kalvero/app/FileEventText.h"
#include "kalvero/archive/TableFiles.h"

namespace kalvero {

TValuesSetAside setValuesFileAside(const std::filesystem::path& file, double now, const ValuesRestore& restore,
                                   std::string& why)
{
    TValuesSetAside moved;
    moved.original = file;
    moved.restore = restore;
    // When no target comes back, movedTo stays empty and the reason is left in why.
    if (auto target = moveTableAside(file, now, why))
        moved.movedTo = std::move(*target);
    return moved;
}

std::string damagedValuesText(const TValuesSetAside& m)
{
    // Example: with notRestored 3 and writable 20, the text says "Nie odtworzono 3 z 20 wartości
    // zadanych."
    std::string text = "Plik zapamiętanych wartości " + m.original.filename().string() +
                       " jest uszkodzony. Nie odtworzono " + std::to_string(m.restore.notRestored) + " z " +
                       std::to_string(m.restore.writable) + " wartości zadanych.";
    // The file was not moved, so saving the values must stop; otherwise the next save would
    // overwrite it.
    if (m.movedTo.empty())
        return text + " Pliku nie można przenieść; zapamiętane wartości nie będą zapisywane, aby go nie zastąpić.";
    return text + " Uszkodzony plik przeniesiono do " + m.movedTo.filename().string() + ".";
}

std::string damagedValuesEventText(const TValuesSetAside& m)
{
    // Only the count of values not restored goes into the log, which keeps the row short.
    return damagedFileEventText(m.original.filename().string(),
                                "nie odtworzono wartości: " + std::to_string(m.restore.notRestored));
}

std::string valuesNotReadEventText(const std::filesystem::path& file, platform::FileProblem problem)
{
    return unreadableFileEventText(file.filename().string(), problem);
}

} // namespace kalvero
