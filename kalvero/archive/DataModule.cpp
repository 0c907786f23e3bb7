#include "kalvero/archive/DataModule.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <utility>

#include "common/archive/Archive.h"
#include "kalvero/archive/TableFiles.h"
#include "kalvero/archive/TableSalvage.h"
#include "kalvero/model/Alarm.h"
#include "kalvero/model/ArchiveTrigger.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/KindCatalogue.h"
#include "kalvero/model/KindCodes.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"
#include "platform/datetime/Clock.h"

namespace kalvero {

namespace fs = std::filesystem;
namespace tables = platform::tables;

namespace {

constexpr int kPortCount = 100;
constexpr const char* kSystemGroup = "System";

// Bytes a data table row takes as stored: Time 8, Id 4, Result 8.
constexpr int64_t kDataRecordSize = 20;

std::string str(int id) { return std::string(LoadStr(id)); }

// An empty folder would put a table into the working folder: no table is made without one.
constexpr const char* kNoDataFolder = "brak katalogu danych";

} // namespace

bool IsDeviceKind(int32_t kind) { return TraitsOfKind(kind).alarmRow; }

bool IsSafeFolderName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '\0')
            return false;
    // Blanks or points alone would name the folder itself on the original system.
    return name.find_first_not_of(". ") != std::string_view::npos;
}

std::vector<TAlarmRow> BuildAlarmRows(TSystem& system)
{
    std::vector<TAlarmRow> rows;
    rows.reserve(4 + kPortCount + 32);
    rows.push_back({0, 0, kSystemGroup, "Reset", ""});
    rows.push_back({1, 0, kSystemGroup, "Set", ""});
    rows.push_back({2, 0, kSystemGroup, "Ack", ""});
    rows.push_back({kProgramStartSource, 0, kSystemGroup, "Program", str(40010)});
    const std::string noPort = str(40007);
    for (int port = 1; port <= kPortCount; ++port)
        rows.push_back({kPortSource, 0, kSystemGroup, "COM" + std::to_string(port), noPort});

    const std::string noAnswer = str(40008);
    const std::string noLink = str(40009);
    for (TZmienna* obj = system.FirstChild(0); obj; obj = obj->Next()) {
        if (IsDeviceKind(obj->kind))
            rows.push_back({obj->id + kDictionarySourceBase, 0, kSystemGroup, obj->Name(), noAnswer});
        if (obj->kind == kKindClientTcp || obj->kind == kKindClientDde || obj->kind == kKindArchiveList)
            rows.push_back({obj->id + kDictionarySourceBase, 0, kSystemGroup, obj->Name(), noLink});
    }
    if (TZmienna* alarms = system.FindList(kKindAlarmList)) {
        for (TZmienna* a = alarms->FirstChild(0); a; a = a->Next()) {
            auto* alarm = dynamic_cast<TAlarm*>(a);
            rows.push_back({a->id + kAlarmSourceBase, alarm ? alarm->priority : 0,
                            alarm ? alarm->message : std::string(), a->Name(), a->Description()});
        }
    }
    return rows;
}

bool AppendVariableRows(tables::Appender& out, TZmienna* first)
{
    for (TZmienna* v = first; v; v = v->Next()) {
        std::string_view unit;
        if (auto* trigger = dynamic_cast<TZmiennaA*>(v))
            unit = trigger->unit;
        else if (auto* num = dynamic_cast<TZmiennaNum*>(v))
            unit = num->unit;
        const tables::Value row[] = {int64_t{v->id}, tables::Ansi{v->Name()}, tables::Ansi{unit},
                                     tables::Ansi{v->Description()}};
        if (!out.append(row))
            return false;
    }
    return true;
}

TDM1::TDM1(const platform::Clock& clock) : clock_(clock), writer_(clock) {}

TDM1::~TDM1() { CloseTables(); }

namespace {

// Why no event log can be made or opened in the program folder, in Polish: the folder's own
// rights first (the usual cause), then the file's, then the engine's words.
std::string EventsTrouble(const fs::path& file, int engineCode, const std::string& engineError)
{
    const fs::path folder = file.parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return "brak katalogu programu";
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        if (errno == EROFS)
            return "katalog programu jest tylko do odczytu";
        if (errno == EACCES || errno == EPERM)
            return "brak uprawnień do zapisu w katalogu programu";
    }
    return tableTroubleText(file, engineCode, engineError);
}

} // namespace

std::string TDM1::OpenEvents(const fs::path& programFolder)
{
    CloseEvents();
    eventsProblem_.clear();
    eventsLateProblem_.clear();
    if (programFolder.empty())
        return {}; // no log rather than one in the working folder
    const std::string fileName = archive::tableFileName(archive::kEventsTable);
    eventsFile_ = tableEntry(programFolder, fileName).value_or(programFolder / fileName);
    // A link loop or a link to nothing would leave the log unwritten without a word.
    if (std::string trouble = tableFileTrouble(eventsFile_); !trouble.empty()) {
        ReplaceDamagedEvents(std::move(trouble));
        return eventsProblem_;
    }
    // A salvage of the log that a kill or the end cut short is done again before anything is
    // appended: the log is opened once its rows are in (PollEvents).
    for (TTableSetAside& moved : interruptedSalvages(programFolder, [&](const std::string& table) {
             return table == eventsFile_.stem().string();
         })) {
        eventsSalvage_.Start(std::move(moved), archive::eventsLayout(), true);
        return {};
    }
    // A log of no bytes lost its events: the new one says so first.
    if (auto emptied = removeEmptyTable(eventsFile_))
        eventsToTell_.push_back(std::move(*emptied));
    // A -wal of another page size, which SQLite would lay over the log, is set aside first. One
    // that cannot be moved keeps the log closed.
    const auto keptClosed = [&] {
        for (TTableSetAside& told : eventsToTell_)
            eventsSetAside_.push_back(std::move(told));
        eventsToTell_.clear();
        return eventsProblem_;
    };
    if (auto foreign = setForeignLogAside(eventsFile_, clock_.now())) {
        eventsToTell_.push_back(std::move(*foreign));
        if (eventsToTell_.back().movedTo.empty())
            return keptClosed();
    }
    std::error_code ec;
    if (!fs::is_regular_file(eventsFile_, ec)) {
        OpenCheckedEvents(); // a new log
        return eventsProblem_;
    }
    // No log is kept in a folder that may not be written (nothing could be set aside either).
    if (::faccessat(AT_FDCWD, programFolder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        NoEventLog();
        return keptClosed();
    }
    // Opened once it is found sound (PollEvents); the events wait meanwhile.
    eventsCheck_.Start(eventsFile_, clock_.now(), {}, archive::eventsLayout());
    return eventsProblem_;
}

void TDM1::OpenCheckedEvents()
{
    bool damaged = false;
    if (!events_.isOpen() && !OpenEventsTable(damaged)) {
        if (damaged) {
            ReplaceDamagedEvents(events_.error().empty() ? eventsAppender_.error() : events_.error());
        } else {
            NoEventLog();
            for (TTableSetAside& told : eventsToTell_)
                eventsSetAside_.push_back(std::move(told));
            eventsToTell_.clear();
        }
        return;
    }
    for (TTableSetAside& told : eventsToTell_) {
        AppendEvent(clock_.now(), archive::kEventDamagedFile, "System", setAsideEventText(told));
        eventsSetAside_.push_back(std::move(told));
    }
    eventsToTell_.clear();
}

void TDM1::NoEventLog()
{
    eventsProblem_ = "Nie można otworzyć dziennika zdarzeń " + eventsFile_.string() + " (" +
                     (events_.error().empty() ? EventsTrouble(eventsFile_, 0, eventsAppender_.error())
                                              : EventsTrouble(eventsFile_, events_.errorCode(), events_.error())) +
                     "): zdarzenia nie są zapisywane";
}

bool TDM1::OpenEventsTable(bool& damaged)
{
    const tables::TableLayout layout = archive::eventsLayout();
    damaged = false;
    std::error_code ec;
    if (fs::is_regular_file(eventsFile_, ec)) {
        // A table of other fields would refuse every event without a word; found before the
        // file is opened for writing, and read as it lies (set aside, it is the file found).
        tables::Database reader;
        if (reader.open(eventsFile_, tables::Database::Mode::ReadCopy) && reader.tableExists(layout.name) &&
            !archive::hasLayoutFields(reader, layout)) {
            damaged = true;
            return false;
        }
    }
    if (!tables::openTableFile(events_, eventsFile_, tables::Database::Mode::Create, &layout)) {
        damaged = events_.damaged() || (fs::exists(eventsFile_, ec) && !fs::is_regular_file(eventsFile_, ec));
        events_.close();
        return false;
    }
    if (!eventsAppender_.open(events_, layout)) {
        damaged = eventsAppender_.damaged() || events_.damaged();
        eventsAppender_ = tables::Appender();
        events_.close();
        return false;
    }
    return true;
}

void TDM1::ReplaceDamagedEvents(std::string why)
{
    eventsAppender_ = tables::Appender();
    // Closed as it is: the last connection would otherwise write its -wal into the damaged file
    // at close, and the file set aside would not be the one found.
    if (events_.isOpen())
        sqlite3_db_config(events_.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    events_.close();
    TTableSetAside moved = setTableAside(eventsFile_, clock_.now(), why);
    std::error_code ec;
    if (!moved.movedTo.empty() && fs::is_regular_file(moved.movedTo, ec)) {
        // Its readable rows go into the new log first, with their rowids; the events wait.
        eventsSalvage_.Start(std::move(moved), archive::eventsLayout());
        return;
    }
    eventsSetAside_.push_back(moved);
    bool damaged = false;
    if (moved.movedTo.empty())
        return; // told with the move
    if (!OpenEventsTable(damaged)) {
        NoEventLog();
        return;
    }
    AppendEvent(clock_.now(), archive::kEventDamagedFile, "System", setAsideEventText(moved));
}

void TDM1::AppendEvent(double time, int32_t id, std::string_view user, std::string_view description)
{
    if (!events_.isOpen())
        return;
    const tables::Value row[] = {archive::daysToMs(time), int64_t{id}, tables::Ansi{user},
                                 tables::Ansi{description}};
    eventsAppender_.append(row); // the event log never reports its own failures
}

void TDM1::LogEvent(int32_t id, std::string_view user, std::string_view description)
{
    if (EventsChecking()) {
        pendingEvents_.push_back({clock_.now(), id, std::string(user), std::string(description)});
        return;
    }
    AppendEvent(clock_.now(), id, user, description);
}

bool TDM1::EventsChecking()
{
    // Busy as found before the poll: a salvage that ends between the poll's look and a second
    // look would be told done before the poll took what it carried.
    const bool busy = eventsCheck_.Poll() == TTableCheck::Verdict::Running || eventsSalvage_.Running();
    PollEvents();
    return busy || eventsCheck_.Poll() == TTableCheck::Verdict::Running || eventsSalvage_.Running();
}

void TDM1::PollEvents()
{
    const TTableCheck::Verdict verdict = eventsCheck_.Poll();
    if (verdict == TTableCheck::Verdict::Running)
        return;
    // A -wal that damaged the log was set aside by the check: the log opens without it.
    if (auto log = eventsCheck_.TakeLogSetAside())
        eventsToTell_.push_back(std::move(*log));
    if (verdict == TTableCheck::Verdict::Damaged) {
        std::string why = eventsCheck_.Why();
        eventsCheck_.Cancel();
        ReplaceDamagedEvents(std::move(why));
    } else if (verdict == TTableCheck::Verdict::Sound) {
        eventsCheck_.Cancel();
        const std::string before = eventsProblem_;
        OpenCheckedEvents();
        if (eventsProblem_ != before)
            eventsLateProblem_ = eventsProblem_;
    }
    if (eventsSalvage_.Running())
        return; // the events wait for the rows before them
    for (TTableSetAside& moved : eventsSalvage_.TakeEnded()) {
        // The new log says first what became of the old one.
        bool damaged = false;
        if (events_.isOpen() || OpenEventsTable(damaged))
            AppendEvent(clock_.now(), archive::kEventDamagedFile, "System", setAsideEventText(moved));
        eventsSetAside_.push_back(std::move(moved));
    }
    // What was set aside before the log opened, in its first rows.
    if (events_.isOpen()) {
        for (TTableSetAside& told : eventsToTell_) {
            AppendEvent(clock_.now(), archive::kEventDamagedFile, "System", setAsideEventText(told));
            eventsSetAside_.push_back(std::move(told));
        }
        eventsToTell_.clear();
    }
    for (const PendingEvent& e : pendingEvents_)
        AppendEvent(e.time, e.id, e.user, e.description);
    pendingEvents_.clear();
}

std::vector<TArchiveWriter::SetAside> TDM1::TakeEventsSetAside()
{
    std::vector<TArchiveWriter::SetAside> out;
    out.swap(eventsSetAside_);
    return out;
}

void TDM1::CloseEvents()
{
    // The events that wait for the check are not lost at the end: a small log is read in
    // moments. Past a short bound (the program ends within moments of being told to) they go
    // into the log as it is, which is then not written into the file at close (it is not known
    // to be the file's): the next opening checks both.
    if (eventsCheck_.Wait(500) == TTableCheck::Verdict::Running) {
        eventsCheck_.Cancel();
        bool damaged = false;
        if (!pendingEvents_.empty() && !events_.isOpen() && OpenEventsTable(damaged))
            sqlite3_db_config(events_.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    // A salvage under way ends at once: what was carried stays, the next opening carries the
    // rest, and the events of this run go in after the rows carried so far.
    eventsSalvage_.Finish(0);
    PollEvents();
    for (const PendingEvent& e : pendingEvents_)
        AppendEvent(e.time, e.id, e.user, e.description);
    pendingEvents_.clear();
    for (TTableSetAside& told : eventsToTell_)
        eventsSetAside_.push_back(std::move(told));
    eventsToTell_.clear();
    eventsAppender_ = tables::Appender();
    events_.close();
}

bool TDM1::PrepareDataFolder(const fs::path& dataFolder)
{
    writer_.SetDataFolder(dataFolder);
    variableRebuild_ = false;
    dataFolderProblem_.clear();
    std::error_code ec;
    fs::create_directories(dataFolder, ec);
    if (!fs::is_directory(dataFolder, ec)) {
        dataFolderProblem_ = "Nie można utworzyć katalogu danych " + dataFolder.string() + " (" +
                             (ec ? systemErrorText(ec) : tableTroubleText(dataFolder, 0)) + ")";
        return false;
    }
    const std::string fileName = archive::tableFileName(archive::kVariableTable);
    const tables::TableLayout layout = archive::variableLayout();
    fs::path file = dataFolder / fileName;
    if (const auto found = tableEntry(dataFolder, fileName)) {
        file = *found;
        if (auto removed = removeEmptyTable(file)) {
            // Removed rather than set aside, and the table is built again.
            removed->rebuilt = true;
            dataSetAside_.push_back(std::move(*removed));
            variableRebuild_ = true;
        } else if (auto damage = TTableCheck::CheckNow(file, layout, clock_.now(), dataSetAside_)) {
            // Raport names the archived variables from it: a damaged one or one of other fields
            // would leave every report without names, so it is set aside and built again. It is
            // small: checked here.
            std::string why = std::move(*damage);
            TTableSetAside moved = setTableAside(file, clock_.now(), why);
            const bool movedAway = !moved.movedTo.empty();
            moved.rebuilt = movedAway;
            dataSetAside_.push_back(std::move(moved));
            if (!movedAway) {
                dataFolderProblem_ = "Nie można przygotować katalogu danych " + dataFolder.string() + " (" + why + ")";
                return false;
            }
            variableRebuild_ = true;
        }
    }
    // Made when missing, also in a sound file that lacks it.
    tables::Database db;
    if (tables::openTableFile(db, file, tables::Database::Mode::Create, &layout))
        return true;
    dataFolderProblem_ = "Nie można przygotować katalogu danych " + dataFolder.string() + " (tabela " +
                         file.filename().string() + ": " + tableTroubleText(file, db.errorCode(), db.error()) + ")";
    return false;
}

bool TDM1::RebuildSetAsideVariableTable(TSystem& system)
{
    if (!std::exchange(variableRebuild_, false))
        return true;
    return WriteVariableTable(system).empty();
}

std::vector<TTableSetAside> TDM1::TakeDataSetAside()
{
    std::vector<TTableSetAside> out;
    out.swap(dataSetAside_);
    return out;
}

std::string TDM1::WriteVariableTable(TSystem& system)
{
    TZmienna* list = system.FindList(kKindArchiveList);
    TZmienna* first = list ? list->FirstChild(0) : nullptr;
    if (DataFolder().empty())
        return kNoDataFolder;
    const std::string fileName = archive::tableFileName(archive::kVariableTable);
    const fs::path file = tableEntry(DataFolder(), fileName).value_or(DataFolder() / fileName);
    std::string why;
    if (!rewriteTable(file, archive::variableLayout(),
                      [first](tables::Appender& out) { return AppendVariableRows(out, first); }, &why))
        return why.empty() ? std::string("Variable table not written") : why;
    return {};
}

TRebuildResult TDM1::RebuildVariableTable(TSystem& system, const fs::path& configFolder)
{
    TZmienna* list = system.FindList(kKindArchiveList);
    if (DataFolder().empty())
        return {0, kNoDataFolder, {}};
    if (list && list->FirstChild(0)) {
        if (std::string why = WriteVariableTable(system); !why.empty())
            return {kMsgVariableTableBusy, why, {}};
    }
    return RebuildDeviceTables(system, configFolder);
}

TRebuildResult TDM1::RebuildDeviceTables(TSystem& system, const fs::path& configFolder)
{
    TRebuildResult result;
    if (configFolder.empty()) {
        result.error = kNoDataFolder;
        return result;
    }
    for (TZmienna* obj = system.FirstChild(0); obj; obj = obj->Next()) {
        TZmienna* first = obj->kind == kKindWendo ? obj->FirstChild(0) : nullptr;
        if (!first)
            continue;
        if (!IsSafeFolderName(obj->Name())) {
            result.refusedDevices.push_back(obj->Name());
            continue;
        }
        const fs::path folder = configFolder / fs::path(platform::cp1250ToUtf8(obj->Name()));
        std::error_code ec;
        fs::create_directories(folder, ec);
        std::string why;
        if (!fs::is_directory(folder, ec)) {
            why = "cannot create " + folder.string();
        } else if (rewriteTable(folder / archive::tableFileName(archive::kAlarmTable), archive::alarmLayout(),
                                nullptr, &why) &&
                   rewriteTable(folder / archive::tableFileName(archive::kVariableTable),
                                archive::variableLayout(),
                                [first](tables::Appender& out) { return AppendVariableRows(out, first); },
                                &why)) {
            continue;
        }
        result.messageId = kMsgVariableTableBusy;
        result.error = why;
        break;
    }
    return result;
}

std::string TDM1::ArchiveInfoText(double now) const
{
    const std::string name = archive::dataTableName(archive::YearMonth::of(archive::daysToMs(now)));
    const std::string fileName = archive::tableFileName(name);
    if (DataFolder().empty())
        return "Nie można odczytać tabeli danych " + fileName + ": " + kNoDataFolder;
    const fs::path path = tables::findFileNoCase(DataFolder(), fileName).value_or(DataFolder() / fileName);
    std::string text = "Data File: " + path.string();

    // What failed first, then the engine's own words.
    const auto failed = [&path](const std::string& why) {
        return "Nie można odczytać tabeli danych " + path.string() + ": " + why;
    };
    tables::Database db;
    if (!db.open(path, tables::Database::Mode::ReadOnly))
        return failed(tableTroubleText(path, db.errorCode(), db.error()));
    const auto count = db.rowCount(name);
    if (!count)
        return failed(tableTroubleText(path, db.errorCode(), db.error()));
    int64_t pageSize = 0, maxPages = 0;
    tables::Statement st;
    if (db.prepare("PRAGMA page_size", st) && st.step() == tables::Statement::Step::Row)
        pageSize = st.int64At(0);
    if (db.prepare("PRAGMA max_page_count", st) && st.step() == tables::Statement::Step::Row)
        maxPages = st.int64At(0);
    // The engine's size limit of one table file; the whole file here.
    const int64_t maxMb = pageSize > 0 && maxPages > 0 ? std::min<int64_t>(pageSize * maxPages >> 20, INT_MAX) : 0;
    char buf[160];
    std::snprintf(buf, sizeof buf, "\rRecord count: %lld , Size data: %lld B, Max size: %lld MB",
                  static_cast<long long>(*count), static_cast<long long>(*count * kDataRecordSize),
                  static_cast<long long>(maxMb));
    return text + buf;
}

void TDM1::CloseTables()
{
    writer_.Close();
    CloseEvents();
}

} // namespace kalvero
