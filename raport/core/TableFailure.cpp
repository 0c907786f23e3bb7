#include "raport/core/TableFailure.h"

#include <sqlite3.h>

#include "platform/fileio/FileProblem.h"
#include "platform/tables/Tables.h"

namespace raport {

std::string tableFailureReason(const std::filesystem::path& file, int sqliteCode, bool forWriting)
{
    const platform::FileProblem problem = platform::fileProblem(file, forWriting);
    if (problem == platform::FileProblem::Missing)
        return "brak pliku";
    if (platform::blocksFile(problem))
        return platform::fileProblemText(problem);
    if (const std::string_view damage = platform::tables::damageText(sqliteCode); !damage.empty())
        return std::string(damage);
    switch (sqliteCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "plik jest zablokowany przez inny program";
    default:
        return platform::fileProblemText(platform::FileProblem::Unreadable);
    }
}

} // namespace raport
