#include "raport/core/AlarmTable.h"

#include "common/archive/Archive.h"
#include "raport/core/CheckedTable.h"
#include "raport/core/TableFailure.h"

#include <algorithm>
#include <cmath>

namespace raport {

using platform::tables::Cursor;
using platform::tables::Database;

bool AlarmTable::load(const std::filesystem::path& dataDir)
{
    rows_.clear();
    first_.clear();
    error_.clear();
    const std::string fileName = archive::tableFileName(archive::kAlarmTable);
    const auto file = platform::tables::findEntryNoCase(dataDir, fileName);
    if (!file) {
        error_ = tableReadFailure(dataDir / fileName, "brak pliku", false);
        return false;
    }
    Database db;
    if (!openCheckedTable(db, *file, archive::alarmLayout(), error_))
        return false;
    return load(db, platform::tables::tableNameOf(*file));
}

bool AlarmTable::load(Database& db, const std::string& table)
{
    rows_.clear();
    first_.clear();
    error_.clear();
    // Each row is checked as it comes: a table cut short reads on without an error of SQLite's,
    // its lost rows coming out empty, and their events would be reported without their texts.
    static const std::string columns[] = {"Id", "Pr", "Group", "Name", "Descript"};
    Cursor c;
    // A table refused is closed without writing its -wal into it.
    if (!c.open(db, table, columns, {}, 0)) {
        error_ = tableReadFailure(db.path(), db.error(), db.damaged(), db.errorCode());
        db.keepLogAtClose();
        return false;
    }
    c.start();
    while (c.next()) {
        rows_.push_back({c.int64At(0), c.int64At(1), std::string(c.textAt(2)), std::string(c.textAt(3)),
                         std::string(c.textAt(4))});
        first_.try_emplace(rows_.back().Id, rows_.size() - 1);
    }
    if (c.failed()) {
        error_ = cursorReadFailure(db.path(), c);
        rows_.clear();
        first_.clear();
        db.keepLogAtClose();
        return false;
    }
    return true;
}

const AlarmRow* AlarmTable::find(int64_t id) const
{
    const auto it = first_.find(id);
    return it == first_.end() ? nullptr : &rows_[it->second];
}

const AlarmRow* AlarmTable::find(double key) const
{
    if (!std::isfinite(key) || std::fabs(key) > 9e18)
        return nullptr;
    const auto k = static_cast<int64_t>(key);
    return static_cast<double>(k) == key ? find(k) : nullptr;
}

EventLists eventListsOf(const AlarmTable& t)
{
    EventLists l;
    auto addOnce = [](std::vector<std::string>& v, std::string s) {
        if (std::find(v.begin(), v.end(), s) == v.end())
            v.push_back(std::move(s));
    };
    for (const AlarmRow& r : t.rows()) {
        if (r.Id <= 9)
            continue; // the event words and the reserved rows
        l.names.push_back(r.Name);
        addOnce(l.priorities, std::to_string(r.Pr));
        addOnce(l.groups, r.Group);
    }
    return l;
}

} // namespace raport
