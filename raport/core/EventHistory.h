#pragma once
// One month of the alarm history as the event viewer browses it: the month's table read with
// its texts from the Alarm table, narrowed by event kind and by a selection of alarms. Every
// value reaches SQLite through bound parameters, so names and groups may hold any character.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/archive/Archive.h"
#include "raport/core/AlarmTable.h"

namespace raport {

// Which events are shown: 0 cleared ("wyłączone"), 1 set ("załączone"), 2 acknowledged
// ("potwierdzone").
struct EventKinds {
    bool cleared = true, set = true, acknowledged = true;
};

// "(Event=0 OR Event=1 OR Event=2)", each kind not shown as "Event=-1".
std::string kindFilterText(const EventKinds& k);

// The checked items of each filter list whose group is on "wybrane"; nullopt for "wszystkie".
struct AlarmSelection {
    std::optional<std::vector<std::string>> names;      // UTF-8, compared as whole texts
    std::optional<std::vector<int64_t>> priorities;
    std::optional<std::vector<std::string>> groups;     // UTF-8
    bool chosen() const { return names || priorities || groups; }
    // Some chosen list has a checked item.
    bool anyItem() const;
};

// The Ids of the Alarm rows of a folder's Alarm table that match every chosen list, in table
// order (an Id on several rows comes once per row). False with *error when the table cannot
// be read.
bool matchingAlarmIds(const std::filesystem::path& dataDir, const AlarmSelection& selection,
                      std::vector<int64_t>& ids, std::string* error = nullptr);

// "(Id=1012 OR Id=1015)", or "(Id=-1)" when no row matches.
std::string alarmFilterText(const std::vector<int64_t>& ids);

// The file name of a month's alarm history table as the viewer forms it: "a2009-03.db".
std::string alarmMonthFileName(archive::YearMonth m);

struct EventViewRow {
    archive::TimeMs Time = 0;
    int64_t Count = 0, Id = 0, Event = 0;
    // Looked up in the Alarm table: Eve by Event, the others by Id; empty when there is none.
    std::string Eve, Group, Name, Descript;
    std::optional<int64_t> Pr;
};

// The rows of a month's alarm history table in the order of its index (Time, Count) whose
// kind is shown and, when `ids` is given, whose Id is among them. False, with no rows, when the
// table cannot be read whole; *error then names the file and why, in Polish ("Uszkodzona tabela
// ..." for damage).
bool readEventMonth(const std::filesystem::path& file, const EventKinds& kinds,
                    const std::optional<std::vector<int64_t>>& ids, const AlarmTable& texts,
                    std::vector<EventViewRow>& rows, std::string* error = nullptr);

// The first row at or after `start` (rows in time order); the last row when none is, and
// nothing when there are no rows.
std::optional<size_t> firstAtOrAfter(const std::vector<EventViewRow>& rows, archive::TimeMs start);

} // namespace raport
