#include "kalvero/archive/TableCheck.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <sqlite3.h>

#include "common/archive/Archive.h"
#include "kalvero/archive/TableFiles.h"
#include "platform/fileio/FileProblem.h"

namespace kalvero {

namespace tables = platform::tables;

struct TTableCheck::Shared {
    std::mutex m;
    std::condition_variable doneCv;
    tables::Database* db = nullptr; // while the check runs, for Cancel's interrupt
    bool cancelled = false;
    bool done = false;
    Verdict verdict = Verdict::Sound;
    std::string why;
    int64_t rows = -1;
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

std::string DamagedText(const std::filesystem::path& file)
{
    return file.filename().string() + ": " + std::string(tables::damageText(SQLITE_CORRUPT));
}

// A foreign log that could not be moved: the table must not be opened beside it.
std::string StuckLogText(const TTableSetAside& log)
{
    return log.original.filename().string() + ": dziennik zapisu innej tabeli (strony po " +
           std::to_string(log.logPageSize) + " bajtów), nie można go przenieść: " + log.reason;
}

} // namespace

TTableCheck::~TTableCheck() { Cancel(); }

void TTableCheck::Start(const std::filesystem::path& file, double now, std::string countTable,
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
    thread_ = std::thread([shared = shared_, file, table = std::move(countTable), layout = std::move(layout)] {
        Run(shared, file, table, layout);
    });
}

TTableCheck::Verdict TTableCheck::Take()
{
    if (thread_.joinable())
        thread_.join();
    verdict_ = shared_->verdict;
    why_ = shared_->why;
    rows_ = verdict_ == Verdict::Sound ? shared_->rows : -1;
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

std::optional<std::string> TTableCheck::CheckNow(const std::filesystem::path& file,
                                                 const tables::TableLayout& layout, double now,
                                                 std::vector<TTableSetAside>& told)
{
    if (auto log = setForeignLogAside(file, now)) {
        if (log->movedTo.empty())
            return StuckLogText(*log);
        told.push_back(std::move(*log));
    }
    const auto shared = std::make_shared<Shared>();
    Run(shared, file, {}, layout);
    if (shared->verdict != Verdict::Damaged)
        return std::nullopt;
    return std::move(shared->why);
}

void TTableCheck::Cancel()
{
    if (shared_) {
        std::lock_guard lock(shared_->m);
        shared_->cancelled = true;
        if (shared_->db)
            sqlite3_interrupt(shared_->db->handle()); // safe from another thread while it is open
    }
    if (thread_.joinable())
        thread_.join();
    shared_.reset();
    verdict_ = Verdict::None;
    why_.clear();
    rows_ = -1;
}

void TTableCheck::Run(const std::shared_ptr<Shared>& shared, const std::filesystem::path& file,
                      const std::string& countTable, const std::optional<tables::TableLayout>& layout)
{
    Verdict verdict = Verdict::Sound;
    std::string why;
    int64_t rows = -1;
    tables::Database db;
    const platform::FileProblem problem = platform::fileProblem(file);
    if (platform::blocksFile(problem)) {
        // A folder, a link loop or a link to nothing where the table's file belongs: no table
        // can be kept there.
        verdict = Verdict::Damaged;
        why = file.filename().string() + ": " + platform::fileProblemText(problem);
    } else if (!db.open(file, tables::Database::Mode::ReadCopy)) {
        // Read as it lies: a connection that may write would lay a -wal's pages into the file
        // at its close, and the file set aside would no longer be the one found.
        if (db.damaged()) {
            verdict = Verdict::Damaged;
            why = file.filename().string() + ": " + std::string(tables::damageText(db.errorCode()));
        }
    } else {
        bool cancelled = false;
        {
            std::lock_guard lock(shared->m);
            cancelled = shared->cancelled;
            if (!cancelled)
                shared->db = &db;
        }
        if (!cancelled) {
            if (QuickCheckFails(db)) {
                verdict = Verdict::Damaged;
                why = DamagedText(file);
            } else if (layout && db.tableExists(layout->name) && !archive::hasLayoutFields(db, *layout)) {
                verdict = Verdict::Damaged;
                why = file.filename().string() + ": tabela " + layout->name + " ma inne pola";
            } else if (!countTable.empty()) {
                if (const auto n = db.rowCount(countTable))
                    rows = *n;
            }
            std::lock_guard lock(shared->m);
            shared->db = nullptr;
        }
    }
    db.close();
    std::lock_guard lock(shared->m);
    shared->verdict = verdict;
    shared->why = std::move(why);
    shared->rows = rows;
    shared->done = true;
    shared->doneCv.notify_all();
}

} // namespace kalvero
