#include "kalvero/archive/TableSalvage.h"

#include <sqlite3.h>

#include <chrono>
#include <exception>
#include <fstream>
#include <new>
#include <system_error>

#include "common/archive/Archive.h"
#include "common/archive/TableLogs.h"
#include "platform/fileio/AtomicFile.h"
#include "platform/fileio/FileProblem.h"
#include "platform/tables/PageRows.h"

namespace kalvero {

namespace tables = platform::tables;
namespace fs = std::filesystem;

namespace {

// Rows per transaction of the new table: short, so the archive writer's own inserts never wait
// long for the lock.
constexpr int kBatchRows = 2000;

constexpr const char* kMarkerExtension = ".salvage";

bool sameValue(const tables::StoredValue& v, const tables::Statement& st, int column)
{
    if (std::holds_alternative<std::monostate>(v))
        return st.isNull(column);
    if (const auto* i = std::get_if<int64_t>(&v))
        return !st.isNull(column) && st.int64At(column) == *i;
    if (const auto* d = std::get_if<double>(&v))
        return !st.isNull(column) && st.realAt(column) == *d;
    return st.textAt(column) == std::get<std::string>(v);
}

} // namespace

TSalvageResult salvageTable(const fs::path& from, const fs::path& to, const tables::TableLayout& layout,
                            const TSalvageControl& control)
{
    TSalvageResult result;
    auto fail = [&](std::string why) {
        result.complete = false;
        result.why = std::move(why);
        return result;
    };
    // A file the program may not read now still holds its rows: they wait for a later salvage
    // (the access given back), not counted as none.
    const platform::FileProblem problem = platform::fileProblem(from);
    if (problem == platform::FileProblem::NoAccess || problem == platform::FileProblem::Unreadable) {
        result.notRead = true;
        return fail(platform::fileProblemText(problem));
    }
    // A log beside the file set aside that is not the table's (another file's, one that would lose
    // rows the file holds, one that cuts the file below its trees) is passed over, as Raport
    // passes it over: the rows are read from the file alone. The copy keeps it as it was found.
    bool withLog = true;
    if (tables::hasLogFrames(from)) {
        const tables::LogVerdict log = archive::judgeTableLog(from, layout, control.stop);
        if (control.stop && control.stop->load())
            return fail({});
        withLog = log.kind != tables::LogVerdict::Kind::NotOwn;
    }
    tables::FileImage image;
    if (!image.load(from, control.stop, withLog))
        return image.stopped() ? fail({}) : result; // nothing that can be read as pages: nothing to carry

    // The new table's failures, named so in the user's message.
    const auto newTableFailed = [&](const std::string& why) {
        // In Polish: SQLite's own words are English.
        return "nie można zapisać nowej tabeli: " + tableTroubleText(to, 0, why);
    };
    tables::Database dst;
    if (!tables::openTableFile(dst, to, tables::Database::Mode::Create, &layout))
        return fail(newTableFailed(dst.error()));
    // The rowid goes in with the fields of a table with rowids (the auto-increment field is it).
    const bool clustered = layout.clustered();
    bool aliased = false;
    for (const auto& c : layout.columns)
        aliased |= c.type == tables::ColumnType::AutoIncrement;
    const bool withRowid = !clustered && !aliased;
    std::string names, params, keyTest;
    int n = 0;
    for (const auto& c : layout.columns) {
        names += (n ? "," : "") + tables::quoteIdentifier(c.name);
        params += (n ? ",?" : "?") + std::to_string(n + 1);
        ++n;
    }
    const std::string table = tables::quoteIdentifier(layout.name);
    if (withRowid) {
        names += ",rowid";
        params += ",?" + std::to_string(n + 1);
    }
    // A row already there is sought by its key: the key fields, or the rowid.
    std::vector<int> keyColumns;
    if (clustered) {
        for (size_t k = 0; k < layout.key.size(); ++k) {
            keyTest += (k ? " AND " : "") + tables::quoteIdentifier(layout.key[k]) + "=?" + std::to_string(k + 1);
            keyColumns.push_back(layout.columnIndex(layout.key[k]));
        }
    } else {
        keyTest = "rowid=?1";
    }
    tables::Statement insert, present, move;
    if (!dst.prepare("INSERT OR IGNORE INTO " + table + " (" + names + ") VALUES (" + params + ")", insert) ||
        !dst.prepare("SELECT " + names + " FROM " + table + " WHERE " + keyTest, present))
        return fail(newTableFailed(dst.error()));
    // A row of the new table in the rowid of a row still to carry (written while the file set
    // aside could not be read) moves up past the rows carried and those already after them, so
    // the old rows keep their ids and order and the new ones follow, theirs kept too.
    if (!clustered && !dst.prepare("UPDATE " + table + " SET rowid = max(coalesce((SELECT max(rowid) FROM " + table +
                                       "), 0), ?2) + 1 WHERE rowid = ?1",
                                   move))
        return fail(newTableFailed(dst.error()));

    const tables::RowTest plausible = archive::plausibleRows(layout);
    int inBatch = 0;
    int64_t pending = 0; // rows of the open transaction
    std::string why; // of a failure; empty when asked to stop
    const auto bind = [&](tables::Statement& st, const tables::StoredRow& r) {
        st.reset();
        for (size_t i = 0; i < r.values.size(); ++i) {
            const tables::StoredValue& v = r.values[i];
            const int at = int(i + 1);
            if (const auto* x = std::get_if<int64_t>(&v))
                st.bindInt(at, *x);
            else if (const auto* d = std::get_if<double>(&v))
                st.bindReal(at, *d);
            else if (const auto* t = std::get_if<std::string>(&v))
                st.bind(at, tables::Value(std::string_view(*t)));
            else
                st.bindNull(at);
        }
        if (withRowid)
            st.bindInt(int(r.values.size() + 1), r.rowid);
    };
    // Commits the open batch; false when it fails or the salvage is asked to stop after it.
    const auto commit = [&](bool last) {
        if (inBatch == 0)
            return true;
        inBatch = 0;
        if (!dst.commit()) {
            why = newTableFailed(dst.error());
            dst.rollback();
            return false;
        }
        result.rows += pending;
        pending = 0;
        if (control.batchDone)
            control.batchDone(result.rows);
        return last || !(control.stop && control.stop->load());
    };
    int64_t highestRowid = 0; // of the rows to carry, in a table with rowids
    // Carries one row; false to stop (why says why, empty when asked to stop).
    const auto carry = [&](const tables::StoredRow& r) {
        if (inBatch == 0 && !dst.begin()) {
            why = newTableFailed(dst.error());
            return false;
        }
        ++inBatch;
        // The batch is given up: its rows are not in the new table.
        const auto failed = [&](const std::string& error) {
            why = newTableFailed(error);
            insert.reset();
            dst.rollback();
            inBatch = 0;
            pending = 0;
            return false;
        };
        bind(insert, r);
        if (insert.step() != tables::Statement::Step::Done)
            return failed(insert.error());
        insert.reset();
        if (sqlite3_changes(dst.handle()) > 0) {
            ++pending;
        } else if (control.resume || !clustered) {
            // Already there: carried by the salvage cut short when it is the same row. A row of
            // the writer's own in its place is not: in a table with rowids it moves up.
            present.reset();
            if (clustered)
                for (size_t k = 0; k < keyColumns.size(); ++k)
                    present.bindInt(int(k + 1), std::get<int64_t>(r.values[size_t(keyColumns[k])]));
            else
                present.bindInt(1, r.rowid);
            bool same = present.step() == tables::Statement::Step::Row;
            for (size_t i = 0; same && i < r.values.size(); ++i)
                same = sameValue(r.values[i], present, int(i));
            present.reset();
            if (same) {
                ++pending;
            } else if (!clustered) {
                move.reset();
                move.bindInt(1, r.rowid);
                move.bindInt(2, highestRowid);
                const bool moved = move.step() == tables::Statement::Step::Done;
                move.reset();
                if (!moved)
                    return failed(move.error());
                bind(insert, r);
                if (insert.step() != tables::Statement::Step::Done)
                    return failed(insert.error());
                insert.reset();
                pending += sqlite3_changes(dst.handle()) > 0;
            }
        }
        return inBatch < kBatchRows || commit(false);
    };

    // The row of the highest rowid first: what is appended meanwhile comes after it.
    std::optional<tables::StoredRow> highest;
    if (!clustered) {
        const tables::PageRowsStats first = tables::readTableRows(
            image, layout, plausible,
            [&](const tables::StoredRow& r) {
                highest = r; // rows come in key order
                return true;
            },
            control.stop);
        if (first.stopped)
            return fail({});
        if (highest)
            highestRowid = highest->rowid;
        if (highest && !carry(*highest))
            return fail(why);
    }
    const tables::PageRowsStats stats = tables::readTableRows(
        image, layout, plausible,
        [&](const tables::StoredRow& r) { return (highest && r.rowid == highest->rowid) || carry(r); }, control.stop);
    result.unreadable = stats.unreadableCells;
    result.lostPages = stats.unreadablePages;
    // Asked to stop while reading: the rows of the open batch are kept all the same.
    if (stats.stopped && why.empty())
        commit(true);
    if (stats.stopped || !commit(true))
        return fail(why);
    return result;
}

fs::path salvageMarker(const fs::path& tableFile)
{
    return tableFile.parent_path() / (tableFile.stem().string() + kMarkerExtension);
}

namespace {

// The file set aside on the first line; on the second, why it could not be opened (when that was
// the reason), so the salvage done again tells the file as it was.
bool markSalvage(const TTableSetAside& moved)
{
    std::string text = moved.movedTo.filename().string() + "\n";
    if (!moved.reason.empty())
        text += moved.reason + "\n";
    return platform::writeFileAtomic(salvageMarker(moved.original).string(),
                                     {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

} // namespace

std::vector<TTableSetAside> interruptedSalvages(const fs::path& folder,
                                                const std::function<bool(const std::string& table)>& wanted)
{
    std::vector<TTableSetAside> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path marker = it->path();
        const std::string table = marker.stem().string();
        std::error_code kind;
        if (marker.extension() != kMarkerExtension || !it->is_regular_file(kind) || !wanted(table))
            continue;
        std::string copy, reason;
        std::ifstream in(marker);
        std::getline(in, copy);
        std::getline(in, reason);
        // A plain name of a file in the folder, nothing else.
        const fs::path named(copy);
        std::error_code fileKind;
        if (copy.empty() || named.has_parent_path() || copy == "." || copy == ".." ||
            !fs::is_regular_file(folder / named, fileKind)) {
            fs::remove(marker, fileKind);
            continue;
        }
        TTableSetAside moved;
        const std::string fileName = archive::tableFileName(table);
        moved.original = tableEntry(folder, fileName).value_or(folder / fileName);
        moved.movedTo = folder / named;
        moved.reason = reason;
        found.push_back(std::move(moved));
    }
    return found;
}

TTableSalvage::~TTableSalvage() { Finish(0); }

void TTableSalvage::Start(TTableSetAside moved, tables::TableLayout layout, bool resume)
{
    // Marked before the first row goes in: a salvage cut short is found by its marker. One that
    // cannot be written only loses that.
    if (!resume)
        markSalvage(moved);
    // The new table is made here, before the table's owner and the salvage's thread both open
    // it: two connections making one file at once may find it locked without waiting (the
    // owner's write then fails). A table that cannot be made is the salvage's to tell.
    {
        tables::Database made;
        tables::openTableFile(made, moved.original, tables::Database::Mode::Create, &layout);
    }
    std::lock_guard lock(shared_->m);
    shared_->queue.push_back({std::move(moved), std::move(layout), resume});
    if (shared_->running)
        return;
    if (thread_.joinable())
        thread_.join(); // its loop has ended
    shared_->running = true;
    thread_ = std::thread(Run, shared_);
}

void TTableSalvage::Carry(Job& job, Shared& shared)
{
    TSalvageControl control;
    control.stop = &shared.stop;
    control.resume = job.resume;
    int64_t carried = 0; // committed so far: what a failure leaves carried
    control.batchDone = [&](int64_t rows) {
        carried = rows;
        if (shared.batchDone)
            shared.batchDone(rows);
    };
    TSalvageResult r;
    // Whatever fails here (a file that asks for more memory than there is, say) ends this
    // salvage as one cut short: the program runs on, and the next opening tries again.
    const auto failed = [&](std::string why) {
        r = TSalvageResult();
        r.rows = carried;
        r.complete = false;
        r.why = std::move(why);
    };
    try {
        r = salvageTable(job.moved.movedTo, job.moved.original, job.layout, control);
    } catch (const std::bad_alloc&) {
        failed("za mało pamięci");
    } catch (const std::exception& e) {
        failed("nieoczekiwany błąd: " + std::string(e.what()));
    } catch (...) {
        failed("nieoczekiwany błąd");
    }
    job.moved.rowsCarried = r.rows;
    job.moved.rowsUnreadable = r.unreadable;
    job.moved.pagesUnreadable = r.lostPages;
    job.moved.salvageCut = !r.complete;
    job.moved.salvageFailure = r.why;
    job.moved.rowsNotRead = r.notRead;
}

void TTableSalvage::Run(const std::shared_ptr<Shared>& shared)
{
    try {
        for (;;) {
            std::unique_lock lock(shared->m);
            if (shared->queue.empty() || shared->stop) {
                // What was not begun is told as cut short; its marker stays.
                for (Job& job : shared->queue) {
                    job.moved.rowsCarried = 0;
                    job.moved.salvageCut = true;
                    shared->ended.push_back(std::move(job.moved));
                }
                shared->queue.clear();
                shared->running = false;
                shared->idle.notify_all();
                return;
            }
            Job job = std::move(shared->queue.front());
            shared->queue.pop_front();
            shared->current = job.moved.original;
            lock.unlock();
            Carry(job, *shared);
            lock.lock();
            shared->current.reset();
            shared->ended.push_back(std::move(job.moved));
        }
    } catch (...) {
        // No memory even for the bookkeeping: the salvages not told stay marked, for the next
        // opening, and the thread ends without ending the program.
        std::lock_guard lock(shared->m);
        shared->queue.clear();
        shared->current.reset();
        shared->running = false;
        shared->idle.notify_all();
    }
}

bool TTableSalvage::Busy(const fs::path& table) const
{
    std::lock_guard lock(shared_->m);
    if (shared_->current == table)
        return true;
    for (const Job& job : shared_->queue)
        if (job.moved.original == table)
            return true;
    return false;
}

bool TTableSalvage::Running() const
{
    std::lock_guard lock(shared_->m);
    return shared_->running;
}

std::vector<TTableSetAside> TTableSalvage::TakeEnded()
{
    std::vector<TTableSetAside> ended;
    {
        std::lock_guard lock(shared_->m);
        ended.swap(shared_->ended);
    }
    for (const TTableSetAside& m : ended) {
        std::error_code ec;
        if (!m.salvageCut)
            fs::remove(salvageMarker(m.original), ec);
    }
    return ended;
}

void TTableSalvage::Finish(int ms)
{
    {
        std::unique_lock lock(shared_->m);
        shared_->idle.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !shared_->running; });
        shared_->stop = true;
    }
    if (thread_.joinable())
        thread_.join();
    shared_->stop = false;
}

} // namespace kalvero
