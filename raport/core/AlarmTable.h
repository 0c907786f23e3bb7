#pragma once
// The Alarm table of a data folder as the report program reads it: every row in table order, and
// the row of an Id. Kalvero rebuilds the table on each save and an Id may stand on several rows;
// the lookup takes the first of them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/tables/Tables.h"

namespace raport {

struct AlarmRow {
    int64_t Id = 0;
    int64_t Pr = 0;
    std::string Group, Name, Descript; // UTF-8
};

class AlarmTable {
public:
    // Reads "Alarm.db" of a folder (the name without regard to case); false with error(), which
    // names the file and, for a damaged table, says so ("Uszkodzona tabela ...").
    bool load(const std::filesystem::path& dataDir);
    // Reads the table of an open database, every row checked as the month walk checks its rows.
    bool load(platform::tables::Database& db, const std::string& table);

    const std::vector<AlarmRow>& rows() const { return rows_; }
    // The first row with this Id, or none.
    const AlarmRow* find(int64_t id) const;
    // A float key (the events work table stores Id and Event as floats) matches only an
    // integral value.
    const AlarmRow* find(double key) const;
    const std::string& error() const { return error_; }

private:
    std::vector<AlarmRow> rows_;
    std::unordered_map<int64_t, size_t> first_;
    std::string error_;
};

// Fills an event row's texts from the table: Eve from the row of its event word, Group, Name,
// Descript and Pr from the row of its Id; what has no row stays as it was. True when the Id has
// a row. Keys are integers, or floats as the events work table stores them.
template <class Row, class Key>
bool fillEventTexts(Row& r, const AlarmTable& t, Key id, Key event)
{
    if (const AlarmRow* word = t.find(event))
        r.Eve = word->Name;
    const AlarmRow* source = t.find(id);
    if (!source)
        return false;
    r.Group = source->Group;
    r.Name = source->Name;
    r.Descript = source->Descript;
    r.Pr = source->Pr;
    return true;
}

// The items of the event filter lists of a template: the names of the rows with Id above 9 (a
// name that occurs twice is listed twice), their priorities as decimal text and their groups,
// each priority and group once. In table order; the lists sort them.
struct EventLists {
    std::vector<std::string> names, priorities, groups; // UTF-8
};
EventLists eventListsOf(const AlarmTable& t);

} // namespace raport
