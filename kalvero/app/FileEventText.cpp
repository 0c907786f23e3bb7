/*
 * Builds the two event log wordings for a file: "name: why" for a file that could not be opened,
 * and "Uszkodzony plik: name; reason" for a file that was read but found damaged.
 */
#include "kalvero/app/FileEventText.h"

namespace kalvero {

std::string unreadableFileEventText(std::string_view fileName, platform::FileProblem problem)
{
    std::string why = platform::fileProblemText(problem);
    // When the problem has no text of its own, a general "cannot open" phrase is used.
    return std::string(fileName) + ": " + (why.empty() ? std::string("nie można otworzyć pliku") : why);
}

std::string damagedFileEventText(std::string_view fileName, std::string_view reason)
{
    std::string text = "Uszkodzony plik: " + std::string(fileName);
    // With an empty reason the row ends at the file name, with no "; ".
    if (!reason.empty())
        text += "; " + std::string(reason);
    return text;
}

} // namespace kalvero
