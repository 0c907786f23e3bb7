#pragma once
// The archive tables that Kalvero writes into a data folder and Raport reads: their names,
// layouts and field order, the no-value marker, the time column and the month iteration.
//
// Time columns hold INTEGER milliseconds since 1899-12-30 00:00 local wall-clock time (TimeMs),
// exact, so the unique (Time, Id) index and the nearest match on Time behave as on date-time
// keys. msToDays / daysToMs convert to and from the date-time days of the class library.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/tables/Tables.h"

namespace archive {

using TimeMs = int64_t;

inline constexpr TimeMs kMsPerDay = 86'400'000;
inline constexpr TimeMs kMsPerHour = 3'600'000;
inline constexpr TimeMs kMsPerMinute = 60'000;

// Id of the start marker row that Kalvero writes 100 ms before the first sample after a start.
inline constexpr int32_t kMarkerId = -1;

TimeMs daysToMs(double days);
double msToDays(TimeMs ms);

// A calendar date and time of day as the wall clock shows it.
struct CivilTime {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, ms = 0;
};
// False (and `out` untouched) for a date outside the years 1 to 9999 or a bad field.
bool toMs(const CivilTime& c, TimeMs& out);
// Throws std::invalid_argument on a bad date; for tests and tools with fixed dates.
TimeMs msOf(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0);
CivilTime civilOf(TimeMs ms);

// "yyyy-mm-dd hh:nn:ss.zzz", the form the tools print and read.
std::string formatTime(TimeMs ms);
// Reads "yyyy-mm-dd", "yyyy-mm-dd hh:nn", "yyyy-mm-dd hh:nn:ss" or with ".zzz"; a "T" may
// stand for the blank.
bool parseTime(std::string_view text, TimeMs& out);

// One month of the archive: the tables are named after it.
struct YearMonth {
    int year = 1899;
    int month = 12;

    static YearMonth of(TimeMs t);
    YearMonth next() const { return month == 12 ? YearMonth{year + 1, 1} : YearMonth{year, month + 1}; }
    // 00:00 of the first day.
    TimeMs firstDay() const;
    bool operator==(const YearMonth&) const = default;
};

// "D2026-12", the monthly data table; "A2026-12", the monthly alarm history table.
std::string dataTableName(YearMonth m);
std::string alarmTableName(YearMonth m);
// The file of a table in its folder: name + ".DB" (looked up without regard to case).
std::string tableFileName(std::string_view table);

inline constexpr const char* kVariableTable = "Variable";
inline constexpr const char* kAlarmTable = "Alarm";
inline constexpr const char* kEventsTable = "Events";

// Event number of the Events table for a damaged file that the program found and will not use
// as it is (a month's table moved aside, a users file passed over) or uses holding what it does
// not know (a configuration's unknown object or impossible port record); the description names it.
// 1 to 4 are the program's start, end, login and logout.
inline constexpr int32_t kEventDamagedFile = 5;
// Event number for a server port that could not be opened (the LinkTCP or the web server of a
// second start); the description names the server and the port.
inline constexpr int32_t kEventPortUnavailable = 6;

// Field positions of the monthly data table, read by position.
enum DataField : int { DataTime = 0, DataId = 1, DataResult = 2 };
// Field positions of the alarm history table.
enum AlarmHistoryField : int { HistTime = 0, HistCount = 1, HistId = 2, HistEvent = 3 };

// Time, Id, Result; primary unique index on Time and Id.
platform::tables::TableLayout dataTableLayout(std::string_view name);
// Time, Count (auto-increment), Id, Event (0 cleared, 1 set, 2 acknowledged); primary index on
// Time and Count.
platform::tables::TableLayout alarmHistoryLayout(std::string_view name);
// Id, Name 20, Unit 20, Descript 50.
platform::tables::TableLayout variableLayout();
// Id, Pr, Group 20, Name 20, Descript 50.
platform::tables::TableLayout alarmLayout();
// Time, Id, User 28, Description 60 (the event log in the program folder).
platform::tables::TableLayout eventsLayout();

// Whether the table of the layout's name in the database has exactly the layout's fields, in
// order; false when it has other fields, none, or they cannot be read. The programs read the
// tables' fields by position, so a table of other fields is no table of theirs.
bool hasLayoutFields(platform::tables::Database& db, const platform::tables::TableLayout& layout);

// Appends samples to the data table of one month of a folder, created when missing. Rows go
// in through one prepared statement inside begin()/commit().
class DataTableWriter {
public:
    bool open(const std::filesystem::path& folder, YearMonth month);
    bool begin() { return db_.begin(); }
    bool append(TimeMs time, int32_t id, double result);
    bool commit() { return db_.commit(); }
    bool rollback() { return db_.rollback(); }
    void close() { db_.close(); }
    // Without writing its -wal into the file: a month found damaged is set aside as it was.
    void closeKeepingLog() { db_.closeKeepingLog(); }
    const std::string& error() const { return error_.empty() ? db_.error() : error_; }
    // The last failure found the month's file damaged or no database (see
    // platform::tables::isDamageCode), not merely locked or full.
    bool damaged() const { return error_.empty() ? db_.damaged() : appenderDamaged_; }
    // The last append was refused as a duplicate of an existing Time and Id.
    bool duplicate() const;

private:
    platform::tables::Database db_;
    platform::tables::Appender appender_;
    std::string error_;
    bool appenderDamaged_ = false;
};

} // namespace archive
