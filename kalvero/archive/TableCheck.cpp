#include "kalvero/archive/TableCheck.h"

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <tuple>

#include <sqlite3.h>

#include "common/archive/Archive.h"
#include "kalvero/archive/TableFiles.h"
#include "platform/fileio/FileProblem.h"
#include "platform/tables/FileImage.h"
#include "platform/tables/RowsKept.h"
#include "platform/tables/TreeCheck.h"

namespace kalvero {

namespace fs = std::filesystem;
namespace tables = platform::tables;

struct TTableCheck::Shared {
    std::mutex m;
    std::condition_variable doneCv;
    tables::Database* db = nullptr; // while the check runs, for Cancel's interrupt
    std::atomic<bool> stop{false};  // Cancel: the pages' reading ends too
    bool done = false;
    Verdict verdict = Verdict::Sound;
    std::string why;
    int64_t rows = -1;
    std::optional<TTableSetAside> log; // a log that damaged the table, set aside
};

namespace {

// Whether SQLite finds the file damaged, or a damage is met while checking; false when it is
// sound or the check could not tell (interrupted, locked, a read error).
bool QuickCheckFails(tables::Database& db)
{
    tables::Statement st;
    if (!db.prepare("PRAGMA quick_check(1)", st))
        return db.damaged();
    if (st.step() != tables::Statement::Step::Row)
        return st.damaged();
    return st.textAt(0) != "ok";
}

std::string DamagedText(const fs::path& file, int code = SQLITE_CORRUPT)
{
    return file.filename().string() + ": " + std::string(tables::damageText(code));
}

// A log that cannot be moved: the table must not be opened beside it.
std::string StuckLogText(const TTableSetAside& log)
{
    return log.original.filename().string() + ": dziennik zapisu innej tabeli (" + foreignLogText(log, false) +
           "), nie można go przenieść: " + log.reason;
}

// What tells the file and its log unchanged: their identity, size and change time, and the
// log's header, which a log begun anew rewrites (new salts).
struct FilesStamp {
    std::tuple<ino_t, off_t, time_t, long> db{}, wal{};
    std::string walHead;
    bool operator==(const FilesStamp&) const = default;
};

FilesStamp StampOf(const fs::path& file)
{
    const auto of = [](const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return std::tuple<ino_t, off_t, time_t, long>{};
        return std::tuple{st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    };
    FilesStamp s;
    s.db = of(file.string());
    s.wal = of(file.string() + "-wal");
    std::ifstream in(file.string() + "-wal", std::ios::binary);
    char head[32] = {};
    in.read(head, sizeof head);
    s.walHead.assign(head, size_t(in.gcount()));
    return s;
}

// What the pages say of the file: its trees read with its log laid over them, and, when they do
// not hold together (or SQLite could never write the log back), read without the log.
struct PagesVerdict {
    enum Kind { Sound, Unknown, LogDamages, Damaged } kind = Unknown;
    std::string why; // Polish; of LogDamages: why the log is not the table's
};

bool TreesHold(const tables::FileImage& image, const tables::TableLayout& layout,
               std::vector<tables::TreeRoot>& trees, std::string& why)
{
    return tables::schemaTreesOf(image, trees, why) && tables::checkImage(image, trees, layout, why);
}

// `rowsOnlyAdded`: the table's rows are never changed or deleted, so a log of its own keeps every
// row the file alone holds.
PagesVerdict JudgePages(const fs::path& file, const tables::TableLayout& layout, bool rowsOnlyAdded,
                        const std::atomic<bool>& stop)
{
    tables::FileImage withLog;
    // No page size at all: no database, which SQLite tells.
    if (!withLog.load(file, &stop))
        return {};
    std::string why;
    std::vector<tables::TreeRoot> logTrees;
    const bool holds = TreesHold(withLog, layout, logTrees, why);
    const bool refused = withLog.walRefused();
    if (withLog.walPages() == 0 && !refused)
        return holds ? PagesVerdict{PagesVerdict::Sound, {}} : PagesVerdict{PagesVerdict::Damaged, why};
    if (holds && !refused && !rowsOnlyAdded)
        return {PagesVerdict::Sound, {}};
    // The log adds pages: the file alone tells whether they are what damages it.
    tables::FileImage alone;
    std::string aloneWhy;
    std::vector<tables::TreeRoot> aloneTrees;
    const bool aloneHolds = alone.load(file, &stop, false) && TreesHold(alone, layout, aloneTrees, aloneWhy);
    if (stop.load())
        return {};
    if (holds && !refused) {
        // A sound tree may still be another file's rows where the table's own stood.
        std::string lost;
        if (!aloneHolds || layout.name.empty() ||
            tables::logKeepsRows(alone, aloneTrees, withLog, logTrees, layout.name, lost))
            return {PagesVerdict::Sound, {}};
        return {PagesVerdict::LogDamages, "odczytana z nim " + lost};
    }
    if (aloneHolds)
        return {PagesVerdict::LogDamages,
                refused ? std::string("jego ramka wskazuje stronę lub rozmiar, jakich plik tabeli mieć nie może")
                        : "odczytana z nim tabela byłaby uszkodzona: " + why};
    return {PagesVerdict::Damaged,
            holds ? std::string("dziennik zapisu wskazuje stronę lub rozmiar, jakich plik tabeli mieć nie może, więc "
                                "nie da się go zapisać do tabeli")
                  : why};
}

} // namespace

TTableCheck::~TTableCheck() { Cancel(); }

void TTableCheck::Start(const fs::path& file, double now, std::string countTable,
                        std::optional<tables::TableLayout> layout)
{
    Cancel();
    file_ = file;
    why_.clear();
    rows_ = -1;
    logSetAside_ = setForeignLogAside(file, now);
    if (logSetAside_ && logSetAside_->movedTo.empty()) {
        verdict_ = Verdict::Damaged;
        why_ = StuckLogText(*logSetAside_);
        logSetAside_.reset(); // told as the file's damage
        return;
    }
    verdict_ = Verdict::Running;
    shared_ = std::make_shared<Shared>();
    thread_ = std::thread([shared = shared_, file, now, table = std::move(countTable), layout = std::move(layout)] {
        Run(shared, file, now, table, layout, true);
    });
}

TTableCheck::Verdict TTableCheck::Take()
{
    if (thread_.joinable())
        thread_.join();
    verdict_ = shared_->verdict;
    why_ = shared_->why;
    rows_ = verdict_ == Verdict::Sound ? shared_->rows : -1;
    if (shared_->log)
        logSetAside_ = std::move(shared_->log);
    shared_.reset();
    return verdict_;
}

TTableCheck::Verdict TTableCheck::Poll()
{
    if (verdict_ != Verdict::Running)
        return verdict_;
    {
        std::lock_guard lock(shared_->m);
        if (!shared_->done)
            return verdict_;
    }
    return Take();
}

TTableCheck::Verdict TTableCheck::Wait(int ms)
{
    if (verdict_ != Verdict::Running)
        return verdict_;
    {
        std::unique_lock lock(shared_->m);
        if (!shared_->doneCv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return shared_->done; }))
            return verdict_;
    }
    return Take();
}

std::optional<std::string> TTableCheck::CheckNow(const fs::path& file, const tables::TableLayout& layout, double now,
                                                 std::vector<TTableSetAside>& told)
{
    if (auto log = setForeignLogAside(file, now)) {
        if (log->movedTo.empty())
            return StuckLogText(*log);
        told.push_back(std::move(*log));
    }
    const auto shared = std::make_shared<Shared>();
    Run(shared, file, now, {}, layout, false);
    if (shared->log)
        told.push_back(std::move(*shared->log));
    if (shared->verdict != Verdict::Damaged)
        return std::nullopt;
    return std::move(shared->why);
}

void TTableCheck::Cancel()
{
    if (shared_) {
        std::lock_guard lock(shared_->m);
        shared_->stop = true;
        if (shared_->db)
            sqlite3_interrupt(shared_->db->handle()); // safe from another thread while it is open
    }
    if (thread_.joinable())
        thread_.join();
    // A log set aside before the check was abandoned is still told.
    if (shared_ && shared_->log)
        logSetAside_ = std::move(shared_->log);
    shared_.reset();
    verdict_ = Verdict::None;
    why_.clear();
    rows_ = -1;
}

// One reading of the file; `logDamages` with the reason in `why` when its log is what damages it.
TTableCheck::Verdict TTableCheck::CheckOnce(Shared& shared, const fs::path& file, const std::string& countTable,
                                            const std::optional<tables::TableLayout>& layout, bool rowsOnlyAdded,
                                            std::string& why, int64_t& rows, bool& logDamages)
{
    Verdict verdict = Verdict::Sound;
    tables::Database db;
    // Read as it lies, by a connection that never writes: one that may would lay a -wal's pages
    // into the file at its close, and the file set aside would no longer be the one found. A file
    // SQLite cannot open as damaged may be a sound one under a log not its own.
    const bool opened = db.open(file, tables::Database::Mode::Inspect);
    if (!opened && !db.damaged())
        return verdict; // cannot tell (a lock, a read error)
    {
        std::lock_guard lock(shared.m);
        if (shared.stop)
            return verdict;
        if (opened)
            shared.db = &db;
    }
    // Held while the pages are read: no checkpoint writes past what it reads, and the log's
    // frames it reads are not written over.
    if (opened)
        db.beginRead();
    PagesVerdict pages = JudgePages(file, layout.value_or(tables::TableLayout{}), rowsOnlyAdded, shared.stop);
    if (shared.stop) {
        // Abandoned: no verdict is taken.
    } else if (pages.kind == PagesVerdict::LogDamages) {
        logDamages = true;
        why = std::move(pages.why);
    } else if (pages.kind == PagesVerdict::Damaged) {
        verdict = Verdict::Damaged;
        why = file.filename().string() + ": " + pages.why;
    } else if (!opened) {
        verdict = Verdict::Damaged;
        why = DamagedText(file, db.errorCode());
    } else if (QuickCheckFails(db)) {
        verdict = Verdict::Damaged;
        why = DamagedText(file);
    } else if (layout && db.tableExists(layout->name) && !archive::hasLayoutFields(db, *layout)) {
        verdict = Verdict::Damaged;
        why = file.filename().string() + ": tabela " + layout->name + " ma inne pola";
    } else if (!countTable.empty()) {
        if (const auto n = db.rowCount(countTable))
            rows = *n;
    }
    db.endRead();
    std::lock_guard lock(shared.m);
    shared.db = nullptr;
    return verdict;
}

void TTableCheck::Run(const std::shared_ptr<Shared>& shared, const fs::path& file, double now,
                      const std::string& countTable, const std::optional<tables::TableLayout>& layout,
                      bool rowsOnlyAdded)
{
    Verdict verdict = Verdict::Sound;
    std::string why;
    int64_t rows = -1;
    bool logDamages = false;
    std::optional<TTableSetAside> log;
    const platform::FileProblem problem = platform::fileProblem(file);
    if (platform::blocksFile(problem)) {
        // A folder, a link loop or a link to nothing where the table's file belongs: no table
        // can be kept there.
        verdict = Verdict::Damaged;
        why = file.filename().string() + ": " + platform::fileProblemText(problem);
    } else {
        // A verdict of damage stands only when the file and its log stayed as they were while
        // they were read: a program writing or checkpointing them meanwhile (or beginning the log
        // anew) may have been read half way. Changed all the while: damage is not told.
        for (int attempt = 0; attempt < 3 && !shared->stop; ++attempt) {
            const FilesStamp before = StampOf(file);
            why.clear();
            rows = -1;
            logDamages = false;
            verdict = CheckOnce(*shared, file, countTable, layout, rowsOnlyAdded, why, rows, logDamages);
            if ((verdict == Verdict::Sound && !logDamages) || StampOf(file) == before)
                break;
            verdict = Verdict::Sound;
            logDamages = false;
            why.clear();
        }
        // Once no connection of the check holds it: the log goes, the table stays as it was.
        if (logDamages && !shared->stop) {
            TTableSetAside moved = setDamagingLogAside(file, now, why);
            if (moved.movedTo.empty()) {
                verdict = Verdict::Damaged;
                why = StuckLogText(moved);
            } else {
                log = std::move(moved);
                why.clear();
            }
        }
    }
    std::lock_guard lock(shared->m);
    shared->verdict = verdict;
    shared->why = std::move(why);
    shared->rows = rows;
    shared->log = std::move(log);
    shared->done = true;
    shared->doneCv.notify_all();
}

} // namespace kalvero
