#include "raport/core/CheckedTable.h"

#include "common/archive/Archive.h"
#include "common/archive/TableLogs.h"
#include "platform/fileio/FileProblem.h"
#include "platform/tables/TreeCheck.h"
#include "raport/core/TableFailure.h"

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <mutex>
#include <optional>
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
    bool foreignLog = false; // the -wal beside the file is no log of it (why says why)
};

std::string refusal(const fs::path& file, const Verdict& v)
{
    return v.foreignLog ? foreignLogFailure(file) : tableReadFailure(file, v.why, true);
}

// The log's header: a restart of the log (new salts) changes it.
std::string walHeader(const fs::path& file)
{
    std::ifstream in(file.string() + "-wal", std::ios::binary);
    char header[32] = {};
    in.read(header, sizeof header);
    return std::string(header, size_t(in.gcount()));
}

// Why the -wal beside the file is no log of the table, as Kalvero judges it before it writes the
// table (archive::judgeTableLog): such a log is never read, nor written into the file. Nothing
// when it is the table's, or there is none. Judged before any connection that reads through the
// log opens the file: SQLite would lay it over the file (another month's log names no table of
// this one), and a connection that may write makes a -wal of its own. A connection that never
// writes holds a read of the file meanwhile, so that no checkpoint writes past what is judged; a
// verdict against the log stands only when the log was not begun anew while it was judged.
std::optional<std::string> logFault(const fs::path& file, const platform::tables::TableLayout& layout)
{
    if (!platform::tables::hasLogFrames(file))
        return std::nullopt;
    for (int attempt = 0;; ++attempt) {
        platform::tables::Database held;
        if (held.open(file, platform::tables::Database::Mode::Inspect))
            held.beginRead();
        const std::string before = walHeader(file);
        platform::tables::LogVerdict v = archive::judgeTableLog(file, layout);
        if (v.kind != platform::tables::LogVerdict::Kind::NotOwn)
            return std::nullopt;
        if (attempt == 2 || walHeader(file) == before)
            return std::move(v.fault);
    }
}

// One program checks an unchanged file once: the verdicts by the file's path and layout.
std::mutex verdictsLock;
std::map<std::pair<std::string, std::string>, Verdict>& verdicts()
{
    static std::map<std::pair<std::string, std::string>, Verdict> v;
    return v;
}

std::pair<std::string, std::string> verdictKey(const fs::path& file, const platform::tables::TableLayout& layout)
{
    return {fs::absolute(file).string(), layout.name};
}

// The verdict on `file` while it stays as `identity` tells, if any.
std::optional<Verdict> verdictOf(const fs::path& file, const platform::tables::TableLayout& layout,
                                 const FileIdentity& identity)
{
    std::lock_guard lock(verdictsLock);
    const auto it = verdicts().find(verdictKey(file, layout));
    if (it == verdicts().end() || !(it->second.identity == identity))
        return std::nullopt;
    return it->second;
}

void keepVerdict(const fs::path& file, const platform::tables::TableLayout& layout, const Verdict& v)
{
    std::lock_guard lock(verdictsLock);
    verdicts()[verdictKey(file, layout)] = v;
}

// The trees of an open file checked, or the verdict of the same file unchanged taken again.
bool treesSound(platform::tables::Database& db, const platform::tables::TableLayout& layout, std::string& error)
{
    const fs::path& file = db.path();
    const FileIdentity identity = identityOf(file);
    if (const auto known = verdictOf(file, layout, identity)) {
        if (known->why.empty())
            return true;
        error = refusal(file, *known);
        return false;
    }
    Verdict v{identity, {}, false};
    int code = 0;
    const bool holds = platform::tables::checkTableFile(db, layout, v.why, code);
    if (!holds && code != 0) {
        // SQLite itself failed reading the schema: said as any other failure of its, not kept.
        error = tableReadFailure(file, v.why, platform::tables::isDamageCode(code), code);
        return false;
    }
    if (holds)
        v.why.clear();
    keepVerdict(file, layout, v);
    if (v.why.empty())
        return true;
    error = refusal(file, v);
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
    // A table refused before, unchanged since, is refused again without opening it; else the log
    // beside it is judged first, a log that is not the table's named whether the file read with it
    // holds together (it would lose rows the file holds) or not (the table is not called damaged
    // for it).
    if (const auto known = verdictOf(opened, layout, before)) {
        if (!known->why.empty()) {
            error = refusal(opened, *known);
            return false;
        }
    } else if (auto fault = logFault(opened, layout)) {
        const Verdict v{before, std::move(*fault), true};
        keepVerdict(opened, layout, v);
        error = refusal(opened, v);
        return false;
    }
    if (!db.open(file, platform::tables::Database::Mode::ReadOnly)) {
        if (db.foreignLog())
            error = foreignLogFailure(opened);
        else if (!db.damageReason().empty())
            error = tableReadFailure(opened, db.damageReason(), true); // a reason of the layer's own
        else if (db.damaged())
            error = tableReadFailure(opened, db.error(), true, db.errorCode());
        else
            error = tableReadFailure(file, db.error(), false, db.errorCode());
        return false;
    }
    // Until its log is found the table's own, the table is closed without writing the -wal into
    // it: the log may be no log of it, and checking a table changes nothing in it. A table refused
    // is closed so.
    db.keepLogAtClose();
    const auto refuse = [&db] {
        db.close();
        return false;
    };
    // Held until the caller closes the table: no commit, checkpoint or log restart of the program
    // that writes it changes what was checked before the rows are read.
    if (!db.beginRead()) {
        error = tableReadFailure(db.path(), db.error(), db.damaged(), db.errorCode());
        return refuse();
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
        return refuse();
    }
    if (!treesSound(db, layout, error)) {
        refuse();
        // The pages are read by the file's name: a file put in its place meanwhile (Kalvero
        // rebuilds the Variable and Alarm tables at each save) is not the one SQLite opened.
        if (attempt < 2 && identityOf(opened).inode != before.inode)
            return openCheckedTable(db, file, layout, error, attempt + 1);
        return false;
    }
    // No log, or the table's own: the last reader's close writes it in, as Kalvero's would.
    db.writeLogAtClose();
    return true;
}

} // namespace

bool openCheckedTable(platform::tables::Database& db, const fs::path& file, const platform::tables::TableLayout& layout,
                      std::string& error)
{
    return openCheckedTable(db, file, layout, error, 0);
}

} // namespace raport
