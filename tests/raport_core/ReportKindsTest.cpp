// The pieces of each report kind agree: its reader fills the work table its row names, and the
// table view of a kind that has one finds its fields there. A type no kind has generates nothing.
#include "raport/core/ReportKinds.h"
#include "raport/core/ReportRun.h"
#include "raport/core/TableView.h"

#include "TestSupport.h"
#include "WalkTool.h"

#include <gtest/gtest.h>

#include <optional>

using namespace raport;
using namespace testsupport;
using archive::msOf;

namespace {

const TimeMs S = msOf(2026, 5, 4);
const TimeMs kMin = archive::kMsPerMinute;

std::vector<std::string> tableColumns(platform::tables::Database& db)
{
    platform::tables::Statement st;
    EXPECT_TRUE(db.prepare("PRAGMA table_info(" + platform::tables::quoteIdentifier(kWorkTableName) + ")", st));
    std::vector<std::string> names;
    while (st.step() == platform::tables::Statement::Step::Row)
        names.emplace_back(st.textAt(1));
    return names;
}

GenerateResult generate(const fs::path& data, const fs::path& work, const ReportTemplate& t, ReportRows& rows,
                        TimeMs start = S)
{
    GenerateRequest req;
    req.tpl = &t;
    req.DataDir = data;
    req.StartTime = start;
    req.EndTime = start + 2 * archive::kMsPerHour;
    SqliteWorkTable out(work);
    GenerateResult r = generateReport(req, rows, out);
    out.close();
    return r;
}

} // namespace

TEST(ReportKinds, EachReaderFillsTheWorkTableOfItsRowAndItsViewReadsIt)
{
    TempFolder dir;
    const fs::path data = dir.path() / "DANE";
    fs::create_directory(data);
    writeSamples(data, {{S + 10 * kMin, 1, 2.0}, {S + 20 * kMin, 2, 5.0}, {S + 70 * kMin, 1, 4.0}});
    writeAlarmFolder(data, {{S + 15 * kMin, 1, 1}, {S + 25 * kMin, 1, 0}}, {{1, 2, "Kotły", "Pompa"}});
    ASSERT_EQ(reportKinds().size(), size_t(kReportTypeCount));
    for (const ReportKind& k : reportKinds()) {
        SCOPED_TRACE(std::string(k.name));
        ASSERT_EQ(&reportKind(k.type), &k);
        const ReportTemplate t = templateOf(k.type, 8 /* 1 h */, {rowOf(1, "suma"), rowOf(2, "średnia")});
        ReportRows rows;
        const GenerateResult r = generate(data, dir.path(), t, rows);
        ASSERT_TRUE(r.hasRows());
        platform::tables::Database db;
        ASSERT_TRUE(db.open(dir.path() / kWorkTableFile, platform::tables::Database::Mode::ReadOnly));
        std::vector<std::string> expected;
        for (const auto& c : workTableLayout(k.type, rows.Rows.size()).columns)
            expected.push_back(c.name);
        EXPECT_EQ(tableColumns(db), expected);
        if (k.tableView) {
            std::string error;
            EXPECT_TRUE(workTableFits(db, tableViewSpec(k.type, t.rows, rows.Rows.size(), ""), error)) << error;
        }
    }
}

// Tabela and Wykres after a run, by kind: a walk that wrote rows or found none switches them, a
// run stopped by an error (its work table, a damaged month table) switches both off: it left
// nothing to view.
TEST(ReportKinds, AWalkSwitchesTheViewsOfItsKindAndAStoppedRunSwitchesThemOff)
{
    TempFolder dir;
    const fs::path data = dir.path() / "DANE";
    fs::create_directory(data);
    writeSamples(data, {{S + 10 * kMin, 1, 2.0}, {S + 70 * kMin, 1, 4.0}});
    writeAlarmFolder(data, {{S + 15 * kMin, 1, 1}}, {{1, 2, "Kotły", "Pompa"}});
    // The month's data and alarm tables are folders: nothing can open them as tables.
    const fs::path damaged = dir.path() / "USZKODZONE";
    fs::create_directory(damaged);
    writeAlarmFolder(damaged, {}, {{1, 2, "Kotły", "Pompa"}});
    for (const char* month : {"D2026-05.DB", "A2026-05.DB"})
        fs::create_directories(damaged / month / "x");
    const struct {
        int type;
        bool tabela, wykres;
    } kinds[] = {{rtTabela, true, false},    {rtZmienne, true, false},     {rtWykres, false, true},
                 {rtZdarzenia, false, false}, {rtZestawienie, true, false}, {rtNTabela, true, false}};
    using Status = ReaderResult::Status;
    // A zmienne run without data still writes a row per variable.
    const struct {
        const char* what;
        const fs::path& data;
        TimeMs start;
        fs::path work;
        bool results;
    } runs[] = {
        {"rows written", data, S, dir.path(), true},
        {"no data", data, S - 400 * archive::kMsPerDay, dir.path(), true},
        {"no work table", data, S, dir.path() / "missing" / "deeper", false},
        {"a damaged month table", damaged, S, dir.path(), false},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(std::string(reportKind(k.type).name));
        const ReportTemplate t = templateOf(k.type, 8 /* 1 h */, {rowOf(1, "suma")});
        for (const auto& run : runs) {
            SCOPED_TRACE(run.what);
            ReportRows rows;
            const GenerateResult r = generate(run.data, run.work, t, rows, run.start);
            ASSERT_EQ(r.stage, GenerateResult::Stage::Walked);
            if (run.results)
                ASSERT_TRUE(r.reader.status == Status::Rows || r.reader.status == Status::NoData);
            else
                ASSERT_TRUE(r.reader.status == Status::WorkTableFailed || r.reader.status == Status::DataTableFailed);
            EXPECT_EQ(r.leftResults(), run.results);
            EXPECT_EQ(r.tabela, std::optional(run.results && k.tabela));
            EXPECT_EQ(r.wykres, std::optional(run.results && k.wykres));
        }
    }
}

// A template of a later program, or one whose type was never chosen: its grid is still checked,
// then the missing reader is told and nothing is written.
TEST(ReportKinds, ATypeNoKindHasIsRefusedAfterItsGridIsChecked)
{
    TempFolder dir;
    for (const int type : {-1, kReportTypeCount}) {
        SCOPED_TRACE(type);
        ReportRows rows;
        const GenerateResult good = generate(dir.path(), dir.path(), templateOf(type, 8, {rowOf(1, "suma")}), rows);
        EXPECT_EQ(good.stage, GenerateResult::Stage::NoReader);
        EXPECT_FALSE(good.leftResults());
        EXPECT_EQ(good.tabela, std::optional(false));
        EXPECT_EQ(good.wykres, std::optional(false));
        ASSERT_EQ(good.messages.size(), 1u);
        EXPECT_EQ(good.messages[0].text, text::NoReader);
        EXPECT_EQ(rows.Rows.size(), 1u) << "the row records were built";
        EXPECT_FALSE(fs::exists(dir.path() / kWorkTableFile));

        const GenerateResult bad = generate(dir.path(), dir.path(), templateOf(type, 8, {rowOf(1, "nic")}), rows);
        EXPECT_EQ(bad.stage, GenerateResult::Stage::Rows);
    }
}
