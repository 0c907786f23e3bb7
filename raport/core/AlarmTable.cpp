#include "raport/core/AlarmTable.h"

#include "common/archive/Archive.h"

#include <algorithm>
#include <cmath>

namespace raport {

using platform::tables::Database;
using platform::tables::Statement;

bool AlarmTable::load(const std::filesystem::path& dataDir)
{
    rows_.clear();
    first_.clear();
    error_.clear();
    const auto file = platform::tables::findFileNoCase(dataDir, archive::tableFileName(archive::kAlarmTable));
    if (!file) {
        error_ = "cannot open " + (dataDir / archive::tableFileName(archive::kAlarmTable)).string();
        return false;
    }
    Database db;
    if (!db.open(*file, Database::Mode::ReadOnly)) {
        error_ = db.error();
        return false;
    }
    return load(db, platform::tables::tableNameOf(*file));
}

bool AlarmTable::load(Database& db, const std::string& table)
{
    rows_.clear();
    first_.clear();
    error_.clear();
    Statement st;
    if (!db.prepare("SELECT \"Id\", \"Pr\", \"Group\", \"Name\", \"Descript\" FROM " +
                        platform::tables::quoteIdentifier(table) + " ORDER BY rowid",
                    st)) {
        error_ = db.error();
        return false;
    }
    Statement::Step s;
    while ((s = st.step()) == Statement::Step::Row) {
        rows_.push_back({st.int64At(0), st.int64At(1), std::string(st.textAt(2)), std::string(st.textAt(3)),
                         std::string(st.textAt(4))});
        first_.try_emplace(rows_.back().Id, rows_.size() - 1);
    }
    if (s == Statement::Step::Error) {
        error_ = st.error();
        rows_.clear();
        first_.clear();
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
