#include "raport/core/CheckedTable.h"

#include "common/archive/Archive.h"
#include "platform/fileio/FileProblem.h"
#include "raport/core/TableFailure.h"

namespace fs = std::filesystem;

namespace raport {

bool openCheckedTable(platform::tables::Database& db, const fs::path& file, const platform::tables::TableLayout& layout,
                      std::string& error)
{
    db.close();
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        const std::string reason = platform::fileProblemText(platform::fileProblem(file));
        error = tableReadFailure(file, reason.empty() ? "to nie jest plik" : reason, true);
        return false;
    }
    if (!db.open(file, platform::tables::Database::Mode::ReadOnly)) {
        error = tableReadFailure(file, db.error(), db.damaged(), db.errorCode());
        return false;
    }
    // Another program's table of that name, or none, would read as no rows at all.
    if (!archive::hasLayoutFields(db, layout)) {
        if (db.damaged()) {
            error = tableReadFailure(file, db.error(), true, db.errorCode());
        } else {
            std::string fields;
            for (const auto& c : layout.columns)
                fields += (fields.empty() ? "" : ", ") + c.name;
            error = tableReadFailure(file, "brak tabeli o polach " + fields, true);
        }
        db.close();
        return false;
    }
    return true;
}

} // namespace raport
