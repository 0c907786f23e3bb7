#include "raport/core/CheckedTable.h"

#include "common/archive/Archive.h"
#include "platform/fileio/FileProblem.h"
#include "platform/tables/TreeCheck.h"
#include "raport/core/TableFailure.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <tuple>

namespace fs = std::filesystem;

namespace raport {

namespace {

// What tells an unchanged file: the file's device, inode, size and change time, and the size and
// change time of its -wal when it holds anything (a commit grows the log or, after a checkpoint,
// rewrites the file).
struct FileIdentity {
    int64_t device = 0, inode = 0, size = 0, mtime = 0, walSize = -1, walMtime = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const fs::path& file)
{
    FileIdentity id;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) {
        id.device = int64_t(st.st_dev);
        id.inode = int64_t(st.st_ino);
        id.size = int64_t(st.st_size);
        id.mtime = int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    }
    // An empty log is no log: a reader's open makes one afresh each time.
    if (::stat((file.string() + "-wal").c_str(), &st) == 0 && st.st_size > 0) {
        id.walSize = int64_t(st.st_size);
        id.walMtime = int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    }
    return id;
}

struct Verdict {
    FileIdentity identity;
    std::string why; // empty: sound
};

// One program checks an unchanged file once: the verdicts by the file's path and layout.
std::mutex verdictsLock;
std::map<std::pair<std::string, std::string>, Verdict>& verdicts()
{
    static std::map<std::pair<std::string, std::string>, Verdict> v;
    return v;
}

// The trees of an open file checked, or the verdict of the same file unchanged taken again.
bool treesSound(platform::tables::Database& db, const platform::tables::TableLayout& layout, std::string& error)
{
    const fs::path& file = db.path();
    const auto key = std::pair{fs::absolute(file).string(), layout.name};
    const FileIdentity identity = identityOf(file);
    {
        std::lock_guard lock(verdictsLock);
        const auto it = verdicts().find(key);
        if (it != verdicts().end() && it->second.identity == identity) {
            if (it->second.why.empty())
                return true;
            error = tableReadFailure(file, it->second.why, true);
            return false;
        }
    }
    std::string why;
    int code = 0;
    if (platform::tables::checkTableFile(db, layout, why, code)) {
        why.clear();
    } else if (code != 0) {
        // SQLite itself failed reading the schema: said as any other failure of its, not kept.
        error = tableReadFailure(file, why, platform::tables::isDamageCode(code), code);
        return false;
    }
    {
        std::lock_guard lock(verdictsLock);
        verdicts()[key] = {identity, why};
    }
    if (why.empty())
        return true;
    error = tableReadFailure(file, why, true);
    return false;
}

} // namespace

namespace {

bool openCheckedTable(platform::tables::Database& db, const fs::path& file, const platform::tables::TableLayout& layout,
                      std::string& error, int attempt)
{
    db.close();
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        const std::string reason = platform::fileProblemText(platform::fileProblem(file));
        error = tableReadFailure(file, reason.empty() ? "to nie jest plik" : reason, true);
        return false;
    }
    const fs::path opened = platform::tables::findFileNoCase(file.parent_path(), file.filename().string()).value_or(file);
    const FileIdentity before = identityOf(opened);
    if (!db.open(file, platform::tables::Database::Mode::ReadOnly)) {
        error = tableReadFailure(file, db.error(), db.damaged(), db.errorCode());
        return false;
    }
    // Held until the caller closes the table: no commit, checkpoint or log restart of the program
    // that writes it changes what was checked before the rows are read.
    if (!db.beginRead()) {
        error = tableReadFailure(db.path(), db.error(), db.damaged(), db.errorCode());
        db.close();
        return false;
    }
    // Another program's table of that name, or none, would read as no rows at all.
    if (!archive::hasLayoutFields(db, layout)) {
        if (db.damaged()) {
            error = tableReadFailure(db.path(), db.error(), true, db.errorCode());
        } else {
            std::string fields;
            for (const auto& c : layout.columns)
                fields += (fields.empty() ? "" : ", ") + c.name;
            error = tableReadFailure(db.path(), "brak tabeli o polach " + fields, true);
        }
        db.close();
        return false;
    }
    if (!treesSound(db, layout, error)) {
        db.close();
        // The pages are read by the file's name: a file put in its place meanwhile (Kalvero
        // rebuilds the Variable and Alarm tables at each save) is not the one SQLite opened.
        if (attempt < 2 && identityOf(opened).inode != before.inode)
            return openCheckedTable(db, file, layout, error, attempt + 1);
        return false;
    }
    return true;
}

} // namespace

bool openCheckedTable(platform::tables::Database& db, const fs::path& file, const platform::tables::TableLayout& layout,
                      std::string& error)
{
    return openCheckedTable(db, file, layout, error, 0);
}

} // namespace raport
