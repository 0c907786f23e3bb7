// The data module: its tables open from the folders set before, close in one call, and the
// events work table finds its texts in the Alarm table.
#include "UiTestSupport.h"

using namespace uitest;
using platform::tables::Value;

namespace {

// Creates an Alarm table in `folder` and fills it with five rows. Ids 0 to 2 are System rows whose
// names the event codes are looked up by. Ids 10 and 11 carry priorities 3 and 1 and the group,
// name and description texts. Because gtest's ASSERT returns from this helper only, a caller goes
// on after a failure here.
void writeAlarmTable(const fs::path& folder, const fs::path& file)
{
    platform::tables::Database db;
    const auto layout = archive::alarmLayout();
    ASSERT_TRUE(platform::tables::openTableFile(db, folder / file, platform::tables::Database::Mode::Create, &layout))
        << db.error();
    platform::tables::Appender a;
    ASSERT_TRUE(a.open(db, layout));
    // The fields are in the layout's column order, because the Value array below is filled by
    // position.
    struct Row {
        int64_t id, pr;
        const char *group, *name, *descript;
    };
    for (const Row& r : {Row{0, 0, "System", "Reset", ""}, Row{1, 0, "System", "Set", ""}, Row{2, 0, "System", "Ack", ""},
                         Row{10, 3, "Kotłownia", "Pompa", "Awaria pompy obiegowej"}, Row{11, 1, "Hala", "Drzwi", ""}}) {
        // Column order must match the layout: id, priority, group, name, description.
        const Value v[] = {r.id, r.pr, std::string_view(r.group), std::string_view(r.name), std::string_view(r.descript)};
        ASSERT_TRUE(a.append(v)) << a.error();
    }
}

// Creates an empty Variable table with its layout. A file with the right structure is enough for
// open() to succeed.
void writeVariableTable(const fs::path& folder, const fs::path& file)
{
    platform::tables::Database db;
    const auto layout = archive::variableLayout();
    ASSERT_TRUE(platform::tables::openTableFile(db, folder / file, platform::tables::Database::Mode::Create, &layout))
        << db.error();
}

} // namespace

TEST_F(RaportUiTest, TablesOpenFromTheirFoldersAndCloseTogether)
{
    writeAlarmTable(data, "alarm.db"); // names are found without regard to case
    writeVariableTable(data, "VARIABLE.DB");
    // Writes one sample in the month that setDataMonth is given below, so a data table exists for
    // that month only.
    testsupport::writeSamples(data, {{archive::msOf(2026, 2, 3, 4), 7, 1.5}});
    // The work table is created in the program folder with the tabela layout and closed before the
    // program starts, so TableB can open the file.
    SqliteWorkTable work(program);
    ASSERT_TRUE(work.create(workTableB()));
    ASSERT_TRUE(work.close());

    start(false);
    TDM& dm = *windows.dm;
    // Folders are set before open(), which builds its path from them.
    dm.TableVariable.setFolder(q(data));
    dm.TableAlarm.setFolder(q(data));
    dm.setDataMonth(q(data), {2026, 2}, false);
    dm.setWorkDir(q(program), 0);
    // Each table opens from its own folder. On failure the message shows the file name and the
    // table's error.
    for (DmTable* t : {&dm.TableVariable, &dm.TableAlarm, &dm.TableData, &dm.TableB})
        EXPECT_TRUE(t->open()) << t->fileName() << ": " << t->error();
    EXPECT_EQ(dm.TableData.tableName(), "D2026-02");
    // TableE expects a different layout from the file written above, so it must fail to open.
    EXPECT_FALSE(dm.TableE.open()) << "the work table holds the tabela layout";
    // Moving to a month without data makes open() fail and leaves an error text.
    dm.setDataMonth(q(data), {2026, 3}, false);
    EXPECT_FALSE(dm.TableData.open()) << "no table for March";
    EXPECT_FALSE(dm.TableData.error().empty());

    // Setting the file name directly opens the February table again, whatever month was set.
    dm.TableData.setFileName("D2026-02.DB");
    ASSERT_TRUE(dm.TableData.open());
    // One call closes all eight tables, including those never opened.
    dm.CloseTables();
    for (DmTable* t : {&dm.TableData, &dm.TableVariable, &dm.TableAlarm, &dm.TableB, &dm.TableC, &dm.TableTempAlr,
                       &dm.TableD, &dm.TableE})
        EXPECT_FALSE(t->active());
    // Work tables by report type: wykres uses B, zmienne C, zdarzenia TempAlr, zestawienie D and
    // N-tabela E.
    EXPECT_EQ(&dm.workTable(rtWykres), &dm.TableB);
    EXPECT_EQ(&dm.workTable(rtZmienne), &dm.TableC);
    EXPECT_EQ(&dm.workTable(rtZdarzenia), &dm.TableTempAlr);
    EXPECT_EQ(&dm.workTable(rtZestawienie), &dm.TableD);
    EXPECT_EQ(&dm.workTable(rtNTabela), &dm.TableE);
}

TEST_F(RaportUiTest, TheEventsWorkTableLooksItsTextsUpInTheAlarmTable)
{
    writeAlarmTable(data, "Alarm.DB");
    SqliteWorkTable work(program);
    ASSERT_TRUE(work.create(workTableTempAlr()));
    // Only time, id and event are written; the other five columns are left empty. The expected
    // rows show readTempAlr supplying the texts and priority from the Alarm table.
    struct Row {
        archive::TimeMs time;
        double id, event;
    };
    // Worked lookups: id 10 with event 1 finds Pompa and event name "Set", and id 11 with event 0
    // finds Drzwi and "Reset". Id 12 is not in the Alarm table, so it is not found, but event 2
    // still names "Ack". Id 10.5 with event 7 matches nothing and leaves every text empty.
    const Row rows[] = {{1000, 10, 1}, {2000, 11, 0}, {3000, 12, 2}, {4000, 10.5, 7}};
    for (const Row& r : rows) {
        const Value v[] = {r.time, r.id, r.event, Value(), Value(), Value(), Value(), Value()};
        ASSERT_TRUE(work.append(v)) << work.error();
    }
    ASSERT_TRUE(work.close());

    start(false);
    windows.dm->TableAlarm.setFolder(q(data));
    windows.dm->setWorkDir(q(program), 0);
    std::vector<TempAlrRow> got;
    // readTempAlr needs both the Alarm table and the work table open.
    EXPECT_FALSE(windows.dm->readTempAlr(got)) << "both tables must be open";
    ASSERT_TRUE(windows.dm->TableAlarm.open()) << windows.dm->TableAlarm.error();
    ASSERT_TRUE(windows.dm->TableTempAlr.open()) << windows.dm->TableTempAlr.error();
    ASSERT_TRUE(windows.dm->readTempAlr(got)) << windows.dm->error();
    // One result per work row, in the order the rows were written.
    ASSERT_EQ(got.size(), 4u);
    struct Expect {
        const char *eve, *group, *name, *descript;
        int64_t pr;
        bool found;
    };
    const Expect expect[] = {{"Set", "Kotłownia", "Pompa", "Awaria pompy obiegowej", 3, true},
                             {"Reset", "Hala", "Drzwi", "", 1, true},
                             {"Ack", "", "", "", 0, false},
                             {"", "", "", "", 0, false}};
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].Time, rows[i].time);
        EXPECT_EQ(got[i].Id, rows[i].id);
        EXPECT_EQ(got[i].Event, rows[i].event);
        EXPECT_EQ(got[i].Eve, expect[i].eve);
        EXPECT_EQ(got[i].Group, expect[i].group);
        EXPECT_EQ(got[i].Name, expect[i].name);
        EXPECT_EQ(got[i].Descript, expect[i].descript);
        EXPECT_EQ(got[i].Pr, expect[i].pr);
        EXPECT_EQ(got[i].found, expect[i].found);
    }
}
