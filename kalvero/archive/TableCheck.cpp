#include "kalvero/archive/TableCheck.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <sqlite3.h>

#include "common/archive/Archive.h"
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

// SQLite's first complaint about the file, or a damage met while checking; empty when the file
// is sound or the check could not tell (interrupted, locked, a read error).
std::string QuickCheck(tables::Database& db)
{
    tables::Statement st;
    if (!db.prepare("PRAGMA quick_check(1)", st))
        return db.damaged() ? db.error() : std::string();
    if (st.step() != tables::Statement::Step::Row)
        return st.damaged() ? st.error() : std::string();
    const std::string_view verdict = st.textAt(0);
    return verdict == "ok" ? std::string() : std::string(verdict);
}

} // namespace

TTableCheck::~TTableCheck() { Cancel(); }

void TTableCheck::Start(const std::filesystem::path& file, std::string countTable,
                        std::optional<tables::TableLayout> layout)
{
    Cancel();
    file_ = file;
    why_.clear();
    rows_ = -1;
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
                                                 const tables::TableLayout& layout)
{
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
    } else if (!db.open(file, tables::Database::Mode::ReadOnly)) {
        if (db.damaged()) {
            verdict = Verdict::Damaged;
            why = db.error();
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
            const std::string complaint = QuickCheck(db);
            if (!complaint.empty()) {
                verdict = Verdict::Damaged;
                why = "quick_check of " + file.filename().string() + ": " + complaint;
            } else if (layout && db.tableExists(layout->name) && !archive::hasLayoutFields(db, *layout)) {
                verdict = Verdict::Damaged;
                why = file.filename().string() + ": table " + layout->name + " has other fields";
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
