#pragma once
// Fixtures of the archive tests: a temporary folder, a configuration of the six fixed lists
// with archive triggers whose values the tests set, a manual clock, and readers of the tables.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/archive/Archive.h"
#include "kalvero/model/ArchiveTrigger.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/System.h"
#include "platform/datetime/Clock.h"
#include "platform/datetime/DateTime.h"
#include "platform/tables/Tables.h"
#include "tests/support/TempDir.h"

namespace kalvero::test {

namespace fs = std::filesystem;

struct TempFolder : test_support::TempDir {
    TempFolder() : TempDir("archive-test") {}
};

inline std::string Shell(const std::string& cmd) { return test_support::CommandOutput(cmd); }

inline double At(int year, int month, int day, int h = 0, int m = 0, int s = 0, int ms = 0)
{
    return platform::EncodeDateTime(year, month, day, h, m, s, ms);
}

// A trigger whose value the test sets.
class TestTrigger : public TZmiennaA {
public:
    double GetValue(std::string*) override { return value; }
    double value = 0.0;
};

class ArchiveWorld {
public:
    ArchiveWorld() : clock(At(2024, 3, 11, 12)) { sys.NewProject(); }

    TArchiwum& List() { return *static_cast<TArchiwum*>(sys.FindList(kKindArchiveList)); }

    TestTrigger& AddTrigger(int32_t id, const char* name = "T", const char* unit = "")
    {
        auto* t = new TestTrigger();
        t->id = id;
        t->SetName(name);
        t->unit = unit;
        List().AddChild(t);
        return *t;
    }

    // Marks the trigger due with a sample at `time` (the polling thread's part).
    void Due(TestTrigger& t, double time, double value)
    {
        t.SetTimeStamp(time);
        t.value = value;
        t.SetFlags(zfValid, 1);
        List().SetFlags(zfValid, 1);
    }

    TSystem sys;
    platform::ManualClock clock;
};

struct DataRow {
    archive::TimeMs time;
    int32_t id;
    double result;
    bool operator==(const DataRow&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const DataRow& r)
{
    return os << "{" << archive::formatTime(r.time) << ", " << r.id << ", " << r.result << "}";
}

// Every row of a monthly data table in key order; empty when the file is missing.
inline std::vector<DataRow> ReadMonth(const fs::path& folder, archive::YearMonth m)
{
    std::vector<DataRow> rows;
    const std::string name = archive::dataTableName(m);
    platform::tables::Database db;
    if (!db.open(folder / archive::tableFileName(name), platform::tables::Database::Mode::ReadOnly))
        return rows;
    platform::tables::Statement st;
    if (!db.prepare("SELECT Time, Id, Result FROM \"" + name + "\" ORDER BY Time, Id", st))
        return rows;
    while (st.step() == platform::tables::Statement::Step::Row)
        rows.push_back({st.int64At(0), static_cast<int32_t>(st.int64At(1)), st.realAt(2)});
    return rows;
}

// Rows of any table as "a|b|c" lines (texts as UTF-8), in rowid order.
inline std::vector<std::string> DumpTable(const fs::path& file, const std::string& table,
                                          const std::string& columns)
{
    std::vector<std::string> out;
    platform::tables::Database db;
    if (!db.open(file, platform::tables::Database::Mode::ReadOnly))
        return out;
    platform::tables::Statement st;
    if (!db.prepare("SELECT " + columns + " FROM \"" + table + "\" ORDER BY rowid", st))
        return out;
    while (st.step() == platform::tables::Statement::Step::Row) {
        std::string line;
        for (int c = 0; c < st.columnCount(); ++c) {
            if (c)
                line += '|';
            line += std::string(st.textAt(c));
        }
        out.push_back(line);
    }
    return out;
}

} // namespace kalvero::test
