#include "kalvero/archive/AlarmTables.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "common/archive/TableLogs.h"
#include "kalvero/archive/TableFiles.h"
#include "platform/ansi/Cp1250.h"
#include "platform/datetime/Clock.h"

namespace kalvero {

namespace fs = std::filesystem;
namespace tables = platform::tables;

namespace {

// How long the end (or the month's change) waits for the check of a history file whose events
// wait in memory; past it they go into its log as it is, which is then not written into the file
// (the next opening checks both). Short: the program ends within moments of being told to.
constexpr int kCheckWaitMs = 500;

// The table's file in the folder (see tableEntry), or where a new one goes.
fs::path TableFile(const fs::path& folder, const std::string& table)
{
    const std::string fileName = archive::tableFileName(table);
    return tableEntry(folder, fileName).value_or(folder / fileName);
}

// A current list that a kill cut short as it was made: a file of no bytes, or one beside the
// rollback journal of its making (the list is written in WAL mode once made, so a journal beside
// it is only ever that). It holds no row of any run.
bool LeftOverList(const fs::path& file)
{
    std::error_code ec, sizeError;
    if (!fs::is_regular_file(file, ec))
        return false;
    return (fs::file_size(file, sizeError) == 0 && !sizeError) || entryExists(file.string() + "-journal");
}

} // namespace

TAlarmTables::TAlarmTables(const platform::Clock& clock) : clock_(clock) {}

TAlarmTables::~TAlarmTables() { CloseTables(); }

void TAlarmTables::CloseTables()
{
    // The events that wait for the check are not lost: a history file is read in moments.
    FinishHistoryCheck(true);
    lookup_ = tables::Statement();
    insertCurrent_ = tables::Statement();
    updateCurrent_ = tables::Statement();
    deleteCurrent_ = tables::Statement();
    historyAppender_ = tables::Appender();
    alarmAppender_ = tables::Appender();
    alarm_.close();
    current_.close();
    history_.close();
    historyName_.clear();
}

namespace {

RowFiller AlarmRowFiller(std::span<const TAlarmRow> rows)
{
    return [rows](tables::Appender& out) {
        for (const TAlarmRow& r : rows) {
            const tables::Value v[] = {int64_t{r.id}, int64_t{r.pr}, tables::Ansi{r.group}, tables::Ansi{r.name},
                                       tables::Ansi{r.descript}};
            if (!out.append(v))
                return false;
        }
        return true;
    };
}

// Whether the Alarm table of the file has a row of every Id of `rows`; false also when it
// cannot be read.
bool HasEveryId(const fs::path& file, std::span<const TAlarmRow> rows)
{
    tables::Database db;
    tables::Statement st;
    if (!db.open(file, tables::Database::Mode::ReadOnly) || !db.prepare("SELECT DISTINCT \"Id\" FROM \"Alarm\"", st))
        return false;
    std::vector<int64_t> ids;
    tables::Statement::Step s;
    while ((s = st.step()) == tables::Statement::Step::Row)
        ids.push_back(st.int64At(0));
    if (s != tables::Statement::Step::Done)
        return false;
    std::sort(ids.begin(), ids.end());
    return std::all_of(rows.begin(), rows.end(),
                       [&](const TAlarmRow& r) { return std::binary_search(ids.begin(), ids.end(), int64_t{r.id}); });
}

} // namespace

bool TAlarmTables::OpenAlarmTable(const std::vector<TAlarmRow>* configRows)
{
    lookup_ = tables::Statement();
    alarmAppender_ = tables::Appender();
    const tables::TableLayout layout = archive::alarmLayout();
    const std::string fileName = archive::tableFileName(archive::kAlarmTable);
    auto found = tableEntry(folder_, fileName);
    const fs::path file = found.value_or(folder_ / fileName);
    bool setAside = false;
    if (found) {
        if (auto removed = removeEmptyTable(file)) {
            // Told as removed; the configuration's rows fill the new table below.
            setAside_.push_back(std::move(*removed));
            setAside = true;
            found.reset();
        }
    }
    if (found) {
        // A damaged or foreign table would leave the list closed and the window dark: the
        // program writes this table whole at "Zapisz", so it can build it again. It is small:
        // checked here.
        if (auto why = TTableCheck::CheckNow(file, layout, clock_.now(), setAside_)) {
            if (!SetAside(file, std::move(*why))) {
                alarm_.close();
                return false;
            }
            setAside = true;
        }
    }
    if (configRows && (setAside || !found || !HasEveryId(file, *configRows))) {
        // Rows of the configuration the table lacks (one copied without its data folder, or
        // written by another tool) would show alarms without group, name or description.
        std::string why;
        if (!rewriteTable(file, layout, AlarmRowFiller(*configRows), &why)) {
            error_ = "Nie można zapisać tabeli " + file.filename().string() + ": " + tableTroubleText(file, 0, why);
        } else if (setAside) {
            setAside_.back().rebuilt = true;
        } else if (found) {
            TTableSetAside rebuilt;
            rebuilt.original = file;
            rebuilt.kept = true;
            setAside_.push_back(std::move(rebuilt));
        }
    }
    if (!tables::openTableFile(alarm_, file, tables::Database::Mode::Create, &layout) ||
        !alarm_.prepare("SELECT \"Pr\",\"Group\",\"Name\",\"Descript\" FROM \"Alarm\" WHERE \"Id\"=?1 "
                        "ORDER BY rowid LIMIT 1",
                        lookup_) ||
        !alarmAppender_.open(alarm_, layout)) {
        error_ = "Nie można otworzyć tabeli " + file.filename().string() + ": " +
                 tableTroubleText(file, alarm_.errorCode(), alarm_.error());
        alarm_.close();
        return false;
    }
    return true;
}

bool TAlarmTables::OpenCurrent(bool anew)
{
    insertCurrent_ = tables::Statement();
    updateCurrent_ = tables::Statement();
    deleteCurrent_ = tables::Statement();
    const tables::TableLayout layout = currentAlarmLayout();
    const fs::path file = TableFile(folder_, kCurrentAlarmTable);
    if (anew && LeftOverList(file)) {
        // Made anew here in any case, and nothing of it was lost: replaced without a word.
    } else if (auto removed = removeEmptyTable(file)) {
        setAside_.push_back(std::move(*removed));
    } else if (entryExists(file)) {
        // The list is small: checked here, before it is emptied or written, so a damaged one is
        // kept for a look and the user told instead of being silently made anew.
        if (auto why = TTableCheck::CheckNow(file, layout, clock_.now(), setAside_);
            why && !SetAside(file, std::move(*why))) {
            current_.close();
            return false;
        }
    }
    const auto mode = anew ? tables::Database::Mode::CreateAnew : tables::Database::Mode::Create;
    if (!tables::openTableFile(current_, file, mode, &layout) ||
        !current_.prepare("INSERT INTO \"alrtmp\" (\"Time\",\"Id\",\"Event\") VALUES (?1,?2,?3)", insertCurrent_) ||
        !current_.prepare("UPDATE \"alrtmp\" SET \"Event\"=?1 WHERE rowid=?2", updateCurrent_) ||
        !current_.prepare("DELETE FROM \"alrtmp\" WHERE rowid=?1", deleteCurrent_)) {
        error_ = "Nie można otworzyć tabeli " + file.filename().string() + ": " +
                 tableTroubleText(file, current_.errorCode(), current_.error());
        current_.close();
        return false;
    }
    return true;
}

bool TAlarmTables::SetAside(const fs::path& file, std::string why)
{
    setAside_.push_back(setTableAside(file, clock_.now(), why));
    if (setAside_.back().movedTo.empty()) {
        error_ = "Tabela " + file.filename().string() + " nie jest zapisywana: " + why;
        return false;
    }
    return true;
}

bool TAlarmTables::SetHistoryAside(const fs::path& file, const std::string& name, std::string why)
{
    if (!SetAside(file, std::move(why)))
        return false;
    // A link loop, a link to nothing or a folder holds no rows. The error_code form: this runs
    // on the timer's events.
    std::error_code ec;
    if (!fs::is_regular_file(setAside_.back().movedTo, ec))
        return true;
    historySalvage_.Start(std::move(setAside_.back()), archive::alarmHistoryLayout(name));
    setAside_.pop_back();
    historySalvaging_ = file;
    checkingName_ = name;
    return true;
}

bool TAlarmTables::EndHistorySalvage(bool wait)
{
    // Ends at once (the end, or the month's change): what was carried stays carried, the next
    // opening carries the rest, and the events go in after the rows carried so far.
    if (wait)
        historySalvage_.Finish(0);
    for (TTableSetAside& m : historySalvage_.TakeEnded())
        setAside_.push_back(std::move(m));
    if (historySalvaging_ && historySalvage_.Busy(*historySalvaging_))
        return false;
    historySalvaging_.reset();
    return true;
}

std::vector<TArchiveWriter::SetAside> TAlarmTables::TakeSetAside()
{
    for (TTableSetAside& m : historySalvage_.TakeEnded())
        setAside_.push_back(std::move(m));
    std::vector<TArchiveWriter::SetAside> out;
    out.swap(setAside_);
    return out;
}

bool TAlarmTables::OpenHistory(const std::string& name)
{
    const tables::TableLayout layout = archive::alarmHistoryLayout(name);
    const fs::path file = TableFile(folder_, name);
    bool damaged = false;
    auto open = [&] {
        if (tables::openTableFile(history_, file, tables::Database::Mode::Create, &layout) &&
            historyAppender_.open(history_, layout))
            return true;
        error_ = "Nie można otworzyć historii alarmów " + file.filename().string() + ": " +
                 (history_.error().empty() ? tableTroubleText(file, 0, historyAppender_.error())
                                           : tableTroubleText(file, history_.errorCode(), history_.error()));
        std::error_code ec;
        damaged = history_.damaged() || historyAppender_.damaged() ||
                  (entryExists(file) && !fs::is_regular_file(file, ec));
        historyAppender_ = tables::Appender();
        history_.closeKeepingLog(); // a damaged file is set aside as it was found
        return false;
    };
    if (!open()) {
        // Damage the check did not see (or a file that changed since) is set aside as well.
        if (!damaged)
            return false;
        if (!SetHistoryAside(file, name, error_)) {
            historyRefused_ = file;
            return false;
        }
        if (!checkingName_.empty())
            return true; // opened once its readable rows are in the new file
        if (!open())
            return false;
    }
    historyName_ = name;
    historySound_ = history_.path();
    return true;
}

bool TAlarmTables::EnsureHistory(double now)
{
    const std::string name = archive::alarmTableName(archive::YearMonth::of(archive::daysToMs(now)));
    if (history_.isOpen() && name == historyName_)
        return true;
    if (!checkingName_.empty()) {
        if (name == checkingName_)
            return true; // the event waits for the verdict
        // The month changed while its predecessor's file was being checked: that one first.
        FinishHistoryCheck(true);
        if (history_.isOpen() && name == historyName_)
            return true;
    }
    historyAppender_ = tables::Appender();
    history_.close();
    historyName_.clear();
    if (folder_.empty())
        return NoFolder();
    const fs::path file = TableFile(folder_, name);
    if (file == historyRefused_ && entryExists(file))
        return false; // damaged and not movable: said once already
    // A month's history of no bytes lost its events: removed and told, a new one takes them.
    if (auto removed = removeEmptyTable(file))
        setAside_.push_back(std::move(*removed));
    if (file != historySound_ && entryExists(file)) {
        // A file that was there before is not trusted on its first opening in this run.
        historyCheck_.Start(file, clock_.now(), {}, archive::alarmHistoryLayout(name));
        if (auto log = historyCheck_.TakeLogSetAside())
            setAside_.push_back(std::move(*log));
        checkingName_ = name;
        return true;
    }
    return OpenHistory(name);
}

bool TAlarmTables::FinishHistoryCheck(bool wait)
{
    if (checkingName_.empty())
        return true;
    bool ok = true;
    bool unchecked = false; // the check did not end in time (the end)
    if (!historySalvaging_) {
        TTableCheck::Verdict verdict = wait ? historyCheck_.Wait(kCheckWaitMs) : historyCheck_.Poll();
        if (verdict == TTableCheck::Verdict::Running && !wait)
            return true;
        const fs::path file = historyCheck_.File();
        const std::string why = historyCheck_.Why();
        historyCheck_.Cancel();
        // A log that damaged the history was set aside by the check: it opens without it.
        if (auto log = historyCheck_.TakeLogSetAside())
            setAside_.push_back(std::move(*log));
        if (verdict == TTableCheck::Verdict::Damaged) {
            ok = SetHistoryAside(file, checkingName_, why);
            if (!ok)
                historyRefused_ = file;
        } else {
            // Sound, or the check could not tell in time: written as it is.
            unchecked = verdict == TTableCheck::Verdict::Running;
            historySound_ = file;
        }
    }
    if (!EndHistorySalvage(wait))
        return true; // the events wait on for the rows before them
    const std::string name = std::exchange(checkingName_, std::string());
    ok = ok && OpenHistory(name);
    if (!checkingName_.empty())
        return true; // the new file failed as well: its rows are being carried in turn
    if (ok && unchecked) {
        // Its log, not known to be its own, is not written into the file at close; the next
        // opening checks them both.
        sqlite3_db_config(history_.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        historySound_.clear();
    }
    std::vector<PendingEvent> pending;
    pending.swap(pendingHistory_);
    if (ok)
        for (const PendingEvent& e : pending)
            AppendHistoryRow(e.id, e.value, e.t);
    return ok;
}

bool TAlarmTables::PollHistory() { return FinishHistoryCheck(false); }

bool TAlarmTables::OpenTables(const fs::path& dataFolder, const std::vector<TAlarmRow>* configRows)
{
    CloseTables();
    folder_ = dataFolder;
    historyRefused_.clear();
    rows_.clear();
    error_.clear();
    if (folder_.empty())
        return NoFolder();
    if (OpenAlarmTable(configRows))
        OpenCurrent(true);
    const double now = clock_.now();
    // Salvages a kill or the end cut short are done again; the events of this month's history
    // wait for its rows, as after a move.
    const std::string current = archive::alarmTableName(archive::YearMonth::of(archive::daysToMs(now)));
    for (TTableSetAside& moved : interruptedSalvages(folder_, [](const std::string& table) {
             return table[0] == 'A' && archive::monthOfTableName(table);
         })) {
        const std::string name = moved.original.stem().string();
        if (name == current) {
            checkingName_ = name;
            historySalvaging_ = moved.original;
        }
        historySalvage_.Start(std::move(moved), archive::alarmHistoryLayout(name), true);
    }
    if (!EnsureHistory(now))
        return false;
    return AppendHistory(kProgramStartSource, kEventSet, now);
}

void TAlarmTables::AppendHistoryRow(int32_t id, int32_t value, double t)
{
    const tables::Value row[] = {archive::daysToMs(t), int64_t{id}, int64_t{value}};
    historyAppender_.append(row); // a failed history row is ignored
}

bool TAlarmTables::AppendHistory(int32_t id, int32_t value, double t)
{
    const bool earlier = PollHistory();
    if (!EnsureHistory(clock_.now()))
        return false;
    if (!checkingName_.empty())
        pendingHistory_.push_back({t, id, value});
    else
        AppendHistoryRow(id, value, t);
    return earlier;
}

void TAlarmTables::LookUp(TCurrentAlarm& row)
{
    row.known = false;
    row.pr = 0;
    row.group.clear();
    row.name.clear();
    row.descript.clear();
    if (!lookup_.valid())
        return;
    lookup_.reset();
    lookup_.bindInt(1, row.id);
    if (lookup_.step() == tables::Statement::Step::Row) {
        row.known = true;
        row.pr = static_cast<int32_t>(lookup_.int64At(0));
        row.group = lookup_.ansiAt(1);
        row.name = lookup_.ansiAt(2);
        row.descript = lookup_.ansiAt(3);
    }
    lookup_.reset();
}

std::string TAlarmTables::CurrentTrouble(const tables::Statement& st) const
{
    return "Nie można zapisać tabeli " + current_.path().filename().string() + ": " +
           tableTroubleText(current_.path(), st.errorCode(), st.error());
}

bool TAlarmTables::InsertCurrent(archive::TimeMs time, int32_t id, int32_t event, TCurrentAlarm& out)
{
    insertCurrent_.reset();
    insertCurrent_.bindInt(1, time);
    insertCurrent_.bindInt(2, id);
    insertCurrent_.bindInt(3, event);
    if (insertCurrent_.step() != tables::Statement::Step::Done) {
        error_ = CurrentTrouble(insertCurrent_);
        insertCurrent_.reset();
        return false;
    }
    insertCurrent_.reset();
    out.rowid = sqlite3_last_insert_rowid(current_.handle());
    out.time = time;
    out.id = id;
    out.event = event;
    LookUp(out);
    return true;
}

bool TAlarmTables::SetEvent(TCurrentAlarm& row, int32_t event)
{
    updateCurrent_.reset();
    updateCurrent_.bindInt(1, event);
    updateCurrent_.bindInt(2, row.rowid);
    const bool ok = updateCurrent_.step() == tables::Statement::Step::Done;
    if (!ok)
        error_ = CurrentTrouble(updateCurrent_);
    updateCurrent_.reset();
    if (ok)
        row.event = event;
    return ok;
}

bool TAlarmTables::DeleteRow(size_t index)
{
    deleteCurrent_.reset();
    deleteCurrent_.bindInt(1, rows_[index].rowid);
    const bool ok = deleteCurrent_.step() == tables::Statement::Step::Done;
    if (!ok)
        error_ = CurrentTrouble(deleteCurrent_);
    deleteCurrent_.reset();
    if (ok)
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
    return ok;
}

TAlarmTables::EventResult TAlarmTables::AlarmEvent(int32_t id, int32_t state, double t)
{
    EventResult r;
    r.historyOk = AppendHistory(id, state, t);
    if (!current_.isOpen())
        return r;
    if (state == kEventSet) {
        TCurrentAlarm row;
        if (InsertCurrent(archive::daysToMs(t), id, kEventSet, row)) {
            rows_.push_back(std::move(row));
            r.setRow = static_cast<int>(rows_.size() - 1);
        }
        r.listChanged = true;
    } else if (state == kEventCleared) {
        for (auto& row : rows_)
            if (row.id == id && row.event == kEventSet)
                SetEvent(row, kEventCleared);
        for (size_t i = 0; i < rows_.size(); ++i) {
            if (rows_[i].id == id && rows_[i].event == kEventAcknowledged) {
                DeleteRow(i);
                break;
            }
        }
        r.listChanged = true;
    }
    return r;
}

bool TAlarmTables::Acknowledge(size_t index)
{
    if (index >= rows_.size() || rows_[index].event == kEventAcknowledged)
        return true;
    const bool ok = AppendHistory(rows_[index].id, kEventAcknowledged, clock_.now());
    if (rows_[index].event == kEventSet)
        SetEvent(rows_[index], kEventAcknowledged);
    else
        DeleteRow(index);
    return ok;
}

bool TAlarmTables::AcknowledgeAll(const StopRequested& stop)
{
    const double t = clock_.now();
    bool ok = true;
    size_t i = 0;
    while (i < rows_.size() && !(stop && stop())) {
        TCurrentAlarm& row = rows_[i];
        if (row.event == kEventSet && SetEvent(row, kEventAcknowledged))
            ok = AppendHistory(row.id, kEventAcknowledged, t) && ok;
        if (rows_[i].event != kEventCleared) {
            ++i;
        } else {
            ok = AppendHistory(rows_[i].id, kEventAcknowledged, t) && ok;
            if (!DeleteRow(i))
                ++i; // a row that cannot be deleted must not stall the loop
        }
    }
    return ok;
}

int TAlarmTables::ActiveCount() const
{
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const TCurrentAlarm& row) {
        return row.event == kEventSet || row.event == kEventAcknowledged;
    }));
}

std::string TAlarmTables::CountText() const
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d/%d", ActiveCount(), static_cast<int>(rows_.size()));
    return buf;
}

bool TAlarmTables::AddAlarmRow(int32_t id, int32_t pr, std::string_view descript, std::string_view name,
                               std::string_view group)
{
    if (!alarm_.isOpen()) {
        error_ = "Tabela " + archive::tableFileName(archive::kAlarmTable) + " nie jest otwarta";
        return false;
    }
    const tables::Value row[] = {int64_t{id}, int64_t{pr}, tables::Ansi{group}, tables::Ansi{name},
                                 tables::Ansi{descript}};
    if (!alarmAppender_.append(row)) {
        error_ = "Nie można zapisać tabeli " + alarm_.path().filename().string() + ": " +
                 tableTroubleText(alarm_.path(), 0, alarmAppender_.error());
        return false;
    }
    return true;
}

bool TAlarmTables::NoFolder()
{
    // An empty folder would put the tables into the working folder.
    error_ = "brak katalogu danych";
    return false;
}

bool TAlarmTables::RebuildAlarmTable(std::span<const TAlarmRow> rows)
{
    if (folder_.empty())
        return NoFolder();
    lookup_ = tables::Statement();
    alarmAppender_ = tables::Appender();
    alarm_.close();
    const std::string fileName = archive::tableFileName(archive::kAlarmTable);
    const fs::path file = tables::findFileNoCase(folder_, fileName).value_or(folder_ / fileName);
    std::string why;
    const bool ok = rewriteTable(file, archive::alarmLayout(), AlarmRowFiller(rows), &why);
    if (!ok)
        error_ = "Nie można zapisać tabeli " + file.filename().string() + ": " + tableTroubleText(file, 0, why);
    OpenAlarmTable(nullptr);
    if (!current_.isOpen() && alarm_.isOpen())
        OpenCurrent(false);
    for (auto& row : rows_)
        LookUp(row);
    return ok;
}

fs::path TAlarmSettings::SoundFor(int32_t priority) const
{
    for (const auto& s : sounds)
        if (s.priority == priority)
            return s.file;
    return {};
}

namespace {

// The index of a key "event<i>file" (any case), or -1. Digits as a number prints them, so
// the key is the one the reader of that index would ask for.
int64_t soundKeyIndex(std::string_view key)
{
    constexpr std::string_view head = "event", tail = "file";
    if (key.size() <= head.size() + tail.size() || !platform::ansiSameText(key.substr(0, head.size()), head) ||
        !platform::ansiSameText(key.substr(key.size() - tail.size()), tail))
        return -1;
    const std::string_view digits = key.substr(head.size(), key.size() - head.size() - tail.size());
    if (digits.size() > 1 && digits[0] == '0')
        return -1;
    int64_t v = -1;
    const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || p != digits.data() + digits.size())
        return -1;
    return v;
}

} // namespace

TAlarmSettings ReadAlarmSettings(const platform::IniFile* ini, const fs::path& programFolder)
{
    TAlarmSettings s;
    if (!ini)
        return s;
    constexpr const char* section = "Alarms";
    s.alarmBoxOn = ini->readInteger(section, "AlarmBoxOn", 0) != 0;
    s.soundsOn = ini->readInteger(section, "SoundsOn", 0) != 0;
    const int count = ini->readInteger(section, "EventCount", 0);
    // Only indices that have a file key can give an entry, so walk those instead of counting
    // up to a value that may be huge.
    std::vector<int64_t> indices;
    for (const std::string& key : ini->keys(section)) {
        const int64_t i = soundKeyIndex(key);
        if (i >= 0 && i < count)
            indices.push_back(i);
    }
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    for (int64_t i : indices) {
        const std::string n = std::to_string(i);
        std::string file = ini->readString(section, "event" + n + "file", "");
        if (file.empty())
            continue;
        std::replace(file.begin(), file.end(), '\\', '/');
        s.sounds.push_back({programFolder / "Media" / fs::path(platform::cp1250ToUtf8(file)),
                            ini->readInteger(section, "event" + n + "pr", -1)});
    }
    return s;
}

} // namespace kalvero
