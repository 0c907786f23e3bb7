#include "kalvero/archive/ArchiveWriter.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>
#include <utility>

#include "common/archive/TableLogs.h"
#include "kalvero/archive/TableFiles.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/System.h"
#include "platform/datetime/Clock.h"

namespace kalvero {

namespace fs = std::filesystem;

namespace {

int32_t monthKey(archive::YearMonth m) { return m.year * 12 + (m.month - 1); }
archive::YearMonth monthOfKey(int32_t k) { return {k / 12, k % 12 + 1}; }

// zfChanged only when the state really changes, so the event dispatcher raises one event per
// change.
void setCommState(TSlownik& list, int32_t state)
{
    if (list.CommState() != state) {
        list.SetCommState(state);
        list.SetFlags(zfChanged, 1);
    }
}

} // namespace

TArchiveWriter::TArchiveWriter(const platform::Clock& clock) : TArchiveWriter(clock, Options{}) {}

TArchiveWriter::TArchiveWriter(const platform::Clock& clock, Options options)
    : clock_(clock), options_(options)
{
    options_.queueCapacity = std::max<size_t>(options_.queueCapacity, 2);
}

TArchiveWriter::~TArchiveWriter()
{
    // Ends at once: what was carried so far stays, and the next start carries the rest.
    salvage_.Finish(0);
    Close();
}

void TArchiveWriter::SetDataFolder(const fs::path& dataFolder)
{
    // The folder's next opening carries the rest of a salvage stopped here.
    salvage_.Finish(0);
    TakeSalvaged();
    Close();
    check_.Cancel();
    checkedFile_.clear();
    folder_ = dataFolder;
    status_ = kArchiveNone;
    head_ = count_ = 0;
    retryAtMs_ = retryDelayMs_ = 0;
    reported_.clear();
    // Salvages a kill or the end cut short are done again now, the months written meanwhile.
    if (!folder_.empty())
        for (TTableSetAside& moved : interruptedSalvages(folder_, [](const std::string& table) {
                 return table[0] == 'D' && archive::monthOfTableName(table);
             }))
            salvage_.Start(moved, archive::dataTableLayout(moved.original.stem().string()), true);
}

void TArchiveWriter::Close()
{
    table_.close();
    tableOpen_ = false;
    tableMonth_ = -1;
}

void TArchiveWriter::CloseDamaged()
{
    table_.closeKeepingLog();
    Close();
}

void TArchiveWriter::Push(const Row& row)
{
    if (count_ == ring_.size()) {
        if (ring_.size() < options_.queueCapacity) {
            // Grow: lay the rows out from index 0 again.
            std::vector<Row> bigger;
            bigger.reserve(std::min(options_.queueCapacity, std::max<size_t>(64, ring_.size() * 2)));
            for (size_t i = 0; i < count_; ++i)
                bigger.push_back(At(i));
            bigger.resize(bigger.capacity());
            ring_.swap(bigger);
            head_ = 0;
        } else {
            // Full: the oldest row goes.
            head_ = (head_ + 1) % ring_.size();
            --count_;
            ++dropped_;
        }
    }
    ring_[(head_ + count_) % ring_.size()] = row;
    ++count_;
}

void TArchiveWriter::Pop(size_t n)
{
    n = std::min(n, count_);
    if (n == 0)
        return;
    head_ = (head_ + n) % ring_.size();
    count_ -= n;
    if (count_ == 0)
        head_ = 0;
}

void TArchiveWriter::Collect(TSlownik& list, double now)
{
    const int32_t month = monthKey(archive::YearMonth::of(archive::daysToMs(now)));
    for (TZmienna* t = list.FirstChild(0); t; t = t->Next()) {
        if (!t->TestFlags(zfValid))
            continue;
        t->SetFlags(zfValid, 0);
        const archive::TimeMs time = archive::daysToMs(t->TimeStamp());
        if (marker_) {
            marker_ = false;
            Push({time - 100, 0.0, archive::kMarkerId, month});
        }
        Push({time, t->GetValue(nullptr), t->id, month});
    }
}

bool TArchiveWriter::Checked(int32_t month, const std::string& fileName, bool& waiting, std::string& why)
{
    const auto found = tableEntry(folder_, fileName);
    if (found) {
        // A month's file of no bytes lost its rows (its month begins anew here): told once, as
        // it is removed and a new table takes the samples.
        if (auto removed = removeEmptyTable(*found)) {
            if (check_.File() == *found)
                check_.Cancel();
            setAside_.push_back(std::move(*removed));
            checkedFile_ = folder_ / fileName;
            return true;
        }
    }
    if (found && !tableFileTrouble(*found).empty()) {
        // A link loop or a link to nothing put in the file's place, even after its check: no
        // table can be opened there, and it is not a passing outage.
        check_.Cancel();
        if (!MoveAside(month, why))
            return false;
        checkedFile_ = folder_ / fileName;
        return true;
    }
    if (!found || *found == checkedFile_) {
        checkedFile_ = found.value_or(folder_ / fileName); // a file made now needs no check
        return true;
    }
    const std::string table = archive::dataTableName(monthOfKey(month));
    if (check_.File() != *found || check_.Poll() == TTableCheck::Verdict::None)
        check_.Start(*found, clock_.now(), table, archive::dataTableLayout(table));
    const TTableCheck::Verdict verdict = check_.Poll();
    // A log that damaged the month was set aside by the check: the month opens without it.
    if (auto log = check_.TakeLogSetAside())
        setAside_.push_back(std::move(*log));
    switch (verdict) {
    case TTableCheck::Verdict::Running:
    case TTableCheck::Verdict::None:
        waiting = true;
        return false;
    case TTableCheck::Verdict::Damaged:
        why = check_.Why();
        check_.Cancel();
        if (!MoveAside(month, why))
            return false;
        break;
    case TTableCheck::Verdict::Sound:
        checkedRows_ = check_.Rows();
        check_.Cancel();
        break;
    }
    checkedFile_ = *found;
    return true;
}

bool TArchiveWriter::OpenMonth(int32_t month, std::string& why, bool& waiting)
{
    if (tableOpen_ && tableMonth_ == month) {
        // Someone may have deleted or moved the file by hand: write to a new one, not into an
        // unlinked file.
        std::error_code ec;
        if (fs::exists(tableFile_, ec))
            return true;
    }
    Close();
    const archive::YearMonth m = monthOfKey(month);
    const std::string fileName = archive::tableFileName(archive::dataTableName(m));
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (!Checked(month, fileName, waiting, why))
        return waiting;
    if (!table_.open(folder_, m)) {
        why = TableTrouble(month);
        if (!table_.damaged() || !MoveAside(month, why) || !table_.open(folder_, m)) {
            if (why.empty())
                why = TableTrouble(month);
            return false;
        }
    }
    tableFile_ = platform::tables::findFileNoCase(folder_, fileName).value_or(folder_ / fileName);
    // The record number shown is the row count of the month's table; counted once per open,
    // by the check when it has just read the file off this thread. The count reads every page,
    // so a damaged page found here is a damaged table too.
    recordCount_ = 0;
    const int64_t counted = std::exchange(checkedRows_, -1);
    platform::tables::Database reader;
    if (counted >= 0) {
        recordCount_ = counted;
    } else if (reader.open(tableFile_, platform::tables::Database::Mode::ReadOnly)) {
        const auto rows = reader.rowCount(archive::dataTableName(m));
        if (!rows && reader.damaged()) {
            reader.closeKeepingLog();
            table_.closeKeepingLog();
            why = tableTroubleText(tableFile_, reader.errorCode(), reader.error());
            if (!MoveAside(month, why) || !table_.open(folder_, m)) {
                if (why.empty())
                    why = TableTrouble(month);
                return false;
            }
        }
        recordCount_ = rows.value_or(0);
    }
    tableOpen_ = true;
    tableMonth_ = month;
    return true;
}

bool TArchiveWriter::MoveAside(int32_t month, std::string& why)
{
    CloseDamaged();
    checkedRows_ = -1; // counted in the file set aside
    const std::string fileName = archive::tableFileName(archive::dataTableName(monthOfKey(month)));
    const auto found = tableEntry(folder_, fileName);
    if (!found)
        return true; // gone already: a new table is made in its place
    // The new table of a month whose rows are still being carried is damaged in turn: that
    // salvage ends first (its file set aside stays, and its marker).
    if (salvage_.Busy(*found))
        salvage_.Finish(10'000);
    SetAside moved = setTableAside(*found, clock_.now(), why);
    if (moved.movedTo.empty())
        return false;
    // A file only refused for writing still has rows to read; a link to nothing, a link loop
    // or a folder holds none. The error_code form: this runs on the timer's archive write.
    std::error_code ec;
    if (!fs::is_regular_file(moved.movedTo, ec)) {
        setAside_.push_back(std::move(moved));
        return true;
    }
    salvage_.Start(std::move(moved), archive::dataTableLayout(archive::dataTableName(monthOfKey(month))));
    return true;
}

void TArchiveWriter::TakeSalvaged()
{
    std::vector<SetAside> ended = salvage_.TakeEnded();
    if (ended.empty())
        return;
    for (SetAside& m : ended)
        setAside_.push_back(std::move(m));
    // Counted again with the rows carried when the table is next opened.
    Close();
}

std::vector<TArchiveWriter::SetAside> TArchiveWriter::TakeSetAside()
{
    TakeSalvaged();
    std::vector<SetAside> out;
    out.swap(setAside_);
    return out;
}

bool TArchiveWriter::Flush(TSlownik& list, std::string& why)
{
    int32_t errors = list.errorCount;
    bool ok = true;
    int32_t setAsideMonth = -1; // a month moved aside in this flush: its new file must do
    while (ok && count_ > 0) {
        const int32_t month = At(0).month;
        bool waiting = false;
        if (!OpenMonth(month, why, waiting)) {
            ok = false;
            break;
        }
        if (waiting)
            break; // the rows wait in the queue for the file's check

        if (!table_.begin()) {
            why = TableTrouble(month);
            const bool damaged = table_.damaged();
            damaged ? CloseDamaged() : Close();
            if (damaged && setAsideMonth != month && MoveAside(month, why)) {
                setAsideMonth = month;
                continue;
            }
            ok = false;
            break;
        }
        size_t tried = 0, good = 0;
        bool damaged = false;
        for (; tried < count_ && At(tried).month == month; ++tried) {
            const Row& r = At(tried);
            if (table_.append(r.time, r.id, r.value)) {
                errors = 0;
                ++good;
            } else if (table_.duplicate()) {
                ++errors;
            } else {
                // The rest waits for a later tick; what went in so far is committed.
                why = TableTrouble(month);
                damaged = table_.damaged();
                ++errors;
                ok = false;
                break;
            }
        }
        if (damaged && setAsideMonth != month) {
            // Nothing of this batch goes into the damaged file: all of it is written again
            // into the month's new table.
            table_.rollback();
            CloseDamaged();
            if (MoveAside(month, why)) {
                setAsideMonth = month;
                ok = true;
                continue;
            }
            break;
        }
        if (!table_.commit()) {
            if (table_.damaged() && setAsideMonth != month) {
                why = TableTrouble(month);
                table_.rollback();
                CloseDamaged();
                if (MoveAside(month, why)) {
                    setAsideMonth = month;
                    ok = true;
                    continue;
                }
                break;
            }
            // Nothing of this batch is stored: all of it stays queued.
            why = TableTrouble(month);
            Close();
            ok = false;
            break;
        }
        Pop(tried);
        written_ += good;
        recordCount_ += static_cast<int64_t>(good);
        if (good > 0)
            status_ = static_cast<int32_t>(std::min<int64_t>(recordCount_, INT32_MAX));
        if (!ok)
            Close();
    }
    list.errorCount = errors;
    return ok;
}

std::string TArchiveWriter::TableTrouble(int32_t month) const
{
    const std::string fileName = archive::tableFileName(archive::dataTableName(monthOfKey(month)));
    return tableTroubleText(tableEntry(folder_, fileName).value_or(folder_ / fileName), 0, table_.error());
}

std::string TArchiveWriter::Fail(TSlownik& list, const std::string& why)
{
    setCommState(list, kCommNoLink);
    status_ = kArchiveError;
    retryDelayMs_ = retryDelayMs_ == 0 ? options_.firstRetryMs
                                       : std::min(options_.maxRetryMs, retryDelayMs_ * 2);
    retryAtMs_ = clock_.monotonicMs() + retryDelayMs_;
    // What failed first, then the engine's or the system's own words.
    std::string text = "Nie można zapisać archiwum w katalogu danych " + folder_.string() + ": " +
                       (why.empty() ? std::string("nieznana przyczyna") : why);
    if (dropped_ > 0)
        text += " (utracone próbki: " + std::to_string(dropped_) + ")";
    if (text == reported_)
        return {};
    reported_ = text;
    return text;
}

std::string TArchiveWriter::WriteArchive(TSystem& system, double now)
{
    auto* list = static_cast<TSlownik*>(system.FindList(kKindArchiveList));
    if (!list)
        return {};
    // Without a data folder nothing is written anywhere (never into the working folder); the
    // due samples wait in their triggers, and the user learns why once.
    if (folder_.empty()) {
        bool due = false;
        for (TZmienna* t = list->FirstChild(0); t && !due; t = t->Next())
            due = t->TestFlags(zfValid);
        if (!due || list->TestFlags(zfDisabled))
            return {};
        status_ = kArchiveError;
        const std::string text = "Nie można zapisać archiwum: brak katalogu danych (konfiguracja nie została "
                                 "jeszcze zapisana)";
        if (text == reported_)
            return {};
        reported_ = text;
        return text;
    }
    try {
        if (list->TestFlags(zfDisabled)) {
            status_ = kArchiveDisabled;
            return {};
        }
        if (list->TestFlags(zfValid)) {
            list->SetFlags(zfValid, 0);
            Collect(*list, now);
        }
        if (count_ == 0)
            return {};
        if (retryAtMs_ != 0 && clock_.monotonicMs() < retryAtMs_)
            return {};
        std::string why;
        if (!Flush(*list, why))
            return Fail(*list, why);
        retryAtMs_ = retryDelayMs_ = 0;
        reported_.clear();
        if (list->errorCount > kArchiveErrorLimit) {
            setCommState(*list, kCommNoLink);
            list->errorCount = 1;
        } else if (list->errorCount == 0) {
            setCommState(*list, kCommOk);
        }
        if (list->GetValue(nullptr) != 0.0)
            status_ = kArchiveError;
        return {};
    } catch (const std::bad_alloc&) {
        Close();
        return Fail(*list, "za mało pamięci");
    } catch (const std::system_error& e) {
        Close();
        return Fail(*list, systemErrorText(e.code()));
    } catch (...) {
        Close();
        return Fail(*list, {});
    }
}

} // namespace kalvero
