/*
 * Turns a table file's failure into a Polish reason or message. A problem with the path itself
 * comes first, then SQLite's damage codes, then a lock, and otherwise a generic read error.
 * tableReadFailure wraps a reason into the user's message naming the file; cursorReadFailure feeds
 * it a cursor's state.
 */
#include "raport/core/TableFailure.h"

#include <sqlite3.h>

#include "platform/fileio/FileProblem.h"
#include "platform/tables/Tables.h"

namespace raport {

// A missing file gets its own short reason, and a problem that platform::blocksFile says blocks
// the file gives that problem's text. Only after these does the SQLite code count.
std::string tableFailureReason(const std::filesystem::path& file, int sqliteCode, bool forWriting)
{
    const platform::FileProblem problem = platform::fileProblem(file, forWriting);
    if (problem == platform::FileProblem::Missing)
        return "brak pliku";
    if (platform::blocksFile(problem))
        return platform::fileProblemText(problem);
    if (const std::string_view damage = platform::tables::damageText(sqliteCode); !damage.empty())
        return std::string(damage);
    // Masking with 0xff reduces an extended result code to its primary code, so every BUSY or
    // LOCKED variant matches.
    switch (sqliteCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "plik jest zablokowany przez inny program";
    default:
        return platform::fileProblemText(platform::FileProblem::Unreadable);
    }
}

// A reason is appended in parentheses only when it is not empty.
std::string tableReadFailure(const std::filesystem::path& file, const std::string& why, bool damaged, int code)
{
    const std::string name = file.string();
    auto withReason = [](std::string text, const std::string& reason) {
        return reason.empty() ? text : text + " (" + reason + ")";
    };
    if (damaged) {
        // SQLite's damage codes are said in Polish; a reason of our own stands as it is.
        std::string reason(platform::tables::damageText(code));
        // With no Polish damage text but a SQLite code, only the text after the last ": " is kept:
        // a why of "x: y" gives "y". Without any ": " the whole why stands.
        if (reason.empty() && code != 0) {
            // SQLite's words after the path they name.
            const size_t colon = why.rfind(": ");
            reason = colon == std::string::npos ? why : why.substr(colon + 2);
        } else if (reason.empty()) {
            reason = why;
        }
        return withReason("Uszkodzona tabela " + name, reason);
    }
    // An own message that already names the file is returned whole, so the path is not said twice.
    if (code == 0 && why.find(name) != std::string::npos)
        return why;
    // Without damage SQLite's words (a lock, an open failure) are said in Polish too.
    return withReason("Nie można odczytać tabeli " + name, code != 0 ? tableFailureReason(file, code) : why);
}

std::string foreignLogFailure(const std::filesystem::path& file)
{
    return "Nie można odczytać tabeli " + file.string() + " (plik " + file.filename().string() +
           "-wal obok niej nie jest jej dziennikiem)";
}

std::string cursorReadFailure(const std::filesystem::path& file, const platform::tables::Cursor& c)
{
    // When the cursor refused a row, the code is passed as 0, so the cursor's own error text is
    // used rather than a reason built from the SQLite code.
    return tableReadFailure(file, c.error(), c.damaged(), c.rowFault().empty() ? c.errorCode() : 0);
}

} // namespace raport
