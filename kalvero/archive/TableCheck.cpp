#include "kalvero/archive/TableCheck.h"

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <tuple>

#include <sqlite3.h>

#include "common/archive/Archive.h"
#include "common/archive/TableLogs.h"
#include "kalvero/archive/TableFiles.h"
#include "platform/fileio/FileProblem.h"
#include "platform/tables/LogVerdict.h"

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

// What the pages say of the file and its log (LogVerdict.h: one verdict with Raport's).
struct PagesVerdict {
    enum Kind { Sound, Unknown, Damaged } kind = Unknown; // of the file as it is to be read
    std::string why;                                      // Polish; of Damaged
    std::string logFault; // Polish: why the log beside it is not the table's; empty when it is
};

PagesVerdict JudgePages(const fs::path& file, const tables::TableLayout& layout, const std::atomic<bool>& stop)
{
    const tables::LogVerdict v = archive::judgeTableLog(file, layout, &stop);
    PagesVerdict pages;
    if (v.kind == tables::LogVerdict::Kind::Unread)
        return pages; // no page size at all: no database, which SQLite tells
    pages.kind = v.holds ? PagesVerdict::Sound : PagesVerdict::Damaged;
    pages.why = v.damage;
    if (v.kind == tables::LogVerdict::Kind::NotOwn)
        pages.logFault = v.fault;
    return pages;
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
        Run(shared, file, now, table, layout);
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
    Run(shared, file, now, {}, layout);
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

// One reading of the file; the log's fault in `logFault` when the log beside it is not the
// table's (the verdict then is that of the file alone).
TTableCheck::Verdict TTableCheck::CheckOnce(Shared& shared, const fs::path& file, const std::string& countTable,
                                            const std::optional<tables::TableLayout>& layout, std::string& why,
                                            int64_t& rows, std::string& logFault)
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
    PagesVerdict pages = JudgePages(file, layout.value_or(tables::TableLayout{}), shared.stop);
    if (shared.stop) {
        // Abandoned: no verdict is taken.
    } else if (!pages.logFault.empty()) {
        // SQLite reads the file through the log: the file alone is judged by its pages, and by
        // SQLite once it is opened without the log.
        logFault = std::move(pages.logFault);
        if (pages.kind == PagesVerdict::Damaged) {
            verdict = Verdict::Damaged;
            why = file.filename().string() + ": " + pages.why;
        }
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
                      const std::string& countTable, const std::optional<tables::TableLayout>& layout)
{
    Verdict verdict = Verdict::Sound;
    std::string why, logFault;
    int64_t rows = -1;
    std::optional<TTableSetAside> log;
    const platform::FileProblem problem = platform::fileProblem(file);
    if (platform::blocksFile(problem)) {
        // A folder, a link loop or a link to nothing where the table's file belongs: no table
        // can be kept there.
        verdict = Verdict::Damaged;
        why = file.filename().string() + ": " + platform::fileProblemText(problem);
    } else {
        // A verdict of damage, or against the log, stands only when the file and its log stayed
        // as they were while they were read: a program writing or checkpointing them meanwhile
        // (or beginning the log anew) may have been read half way. Changed all the while:
        // neither is told.
        for (int attempt = 0; attempt < 3 && !shared->stop; ++attempt) {
            const FilesStamp before = StampOf(file);
            why.clear();
            logFault.clear();
            rows = -1;
            verdict = CheckOnce(*shared, file, countTable, layout, why, rows, logFault);
            if ((verdict == Verdict::Sound && logFault.empty()) || StampOf(file) == before)
                break;
            verdict = Verdict::Sound;
            logFault.clear();
            why.clear();
        }
        // Once no connection of the check holds it: the log goes, the table stays as it was (a
        // file damaged by itself is then set aside without the log, its rows read without it).
        if (!logFault.empty() && !shared->stop) {
            TTableSetAside moved = setDamagingLogAside(file, now, logFault);
            if (moved.movedTo.empty()) {
                verdict = Verdict::Damaged;
                why = StuckLogText(moved);
            } else {
                log = std::move(moved);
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
