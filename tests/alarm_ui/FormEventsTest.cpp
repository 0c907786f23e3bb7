/*
 * Checks the events form and the archive info message against real files in a temporary folder:
 * TDM1 logs events under a manual clock, then TFormEvents1 reads the events file back and the
 * tests inspect its grid model's headers, cells, batched loading and error text.
 * ArchiveInfoMessage is checked before and after a data table for the clock's month exists.
 */
#include "kalvero/events/FormEvents.h"

#include <gtest/gtest.h>

#include <QTableView>

#include <cstdlib>
#include <filesystem>

#include "kalvero/archive/DataModule.h"
#include "platform/ansi/Cp1250.h"
#include "platform/datetime/Clock.h"
#include "platform/datetime/DateTime.h"
#include "platform/format/Format.h"
#include "tests/support/TempDir.h"

namespace kalvero {
namespace {

namespace fs = std::filesystem;

struct Folder : test_support::TempDir {
    Folder() : TempDir("events-ui") {}
};

// Reads the display text, so the tests compare what the grid shows, not the stored values.
QString Cell(const QAbstractItemModel* m, int row, int col) { return m->data(m->index(row, col)).toString(); }

TEST(FormEvents, ShowsTheLogInFileOrder)
{
    platform::FormatSettings fs;
    platform::setDefaultFormatSettings(fs);
    Folder folder;
    platform::ManualClock clock(platform::EncodeDateTime(2024, 3, 11, 0, 0, 0, 0)); // midnight keeps its time
    TDM1 dm(clock);
    dm.OpenEvents(folder.path());
    dm.LogEvent(kEventStart, "System", platform::utf8ToCp1250("Start programu"));
    // Ninety seconds after midnight puts the second event at 00:01:30.
    clock.advanceSeconds(90);
    // The user name is stored in Cp1250, and the grid must show the Ż back as Unicode.
    dm.LogEvent(kEventLogin, platform::utf8ToCp1250("Żaneta"), platform::utf8ToCp1250("Zalogowany"));

    TFormEvents1 form(dm.EventsFile());
    EXPECT_EQ(form.windowTitle(), "Zdarzenia");
    EXPECT_TRUE(form.Error().isEmpty());
    const QAbstractItemModel* m = form.Grid()->model();
    const char* titles[] = {"Czas", "Id", "Użytkownik", "Opis"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8(titles[c]));
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(Cell(m, 0, 0), "2024-03-11 00:00:00");
    EXPECT_EQ(Cell(m, 0, 1), "1");
    EXPECT_EQ(Cell(m, 1, 0), "2024-03-11 00:01:30");
    EXPECT_EQ(Cell(m, 1, 2), QStringLiteral("Żaneta"));
    EXPECT_EQ(Cell(m, 1, 3), "Zalogowany");
    EXPECT_EQ(form.Grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST(FormEvents, LongLogIsReadInBatchesToTheEnd)
{
    Folder folder;
    platform::ManualClock clock(platform::EncodeDateTime(2024, 3, 11, 8, 0, 0, 0));
    TDM1 dm(clock);
    dm.OpenEvents(folder.path());
    for (int i = 0; i < 1234; ++i)
        dm.LogEvent(100 + i, "System", "x");
    TFormEvents1 form(dm.EventsFile());
    QAbstractItemModel* m = form.Grid()->model();
    // The model loads rows in batches, so a log this long is not all there when the form opens.
    EXPECT_LT(m->rowCount(), 1234); // the first batch only
    while (m->canFetchMore({}))
        m->fetchMore({});
    ASSERT_EQ(m->rowCount(), 1234);
    // The last row's id is 100 + 1233.
    EXPECT_EQ(Cell(m, 1233, 1), "1333");
}

TEST(FormEvents, MissingTableGivesAnEmptyGridAndAReason)
{
    Folder folder;
    // No events table was ever written here, yet the form still builds, with no rows and a reason
    // in Error.
    TFormEvents1 form(folder.path() / "Events.DB");
    EXPECT_EQ(form.Grid()->model()->rowCount(), 0);
    EXPECT_FALSE(form.Error().isEmpty());
}

TEST(ArchiveInfo, LinesOfTheMessageBox)
{
    Folder folder;
    platform::ManualClock clock(platform::EncodeDateTime(2024, 3, 11, 8, 0, 0, 0));
    TDM1 dm(clock);
    ASSERT_TRUE(dm.PrepareDataFolder(folder.path()));
    EXPECT_TRUE(ArchiveInfoMessage(dm, clock.now()).startsWith(QString::fromUtf8("Nie można odczytać tabeli danych ")));
    archive::DataTableWriter w;
    // The year and month match the clock, so this is the table ArchiveInfoMessage reports,
    // D2024-03.DB.
    ASSERT_TRUE(w.open(folder.path(), {2024, 3}));
    ASSERT_TRUE(w.append(1, 1, 1.0));
    w.close();
    const QStringList lines = ArchiveInfoMessage(dm, clock.now()).split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Data File: " + QString::fromStdString((folder.path() / "D2024-03.DB").string()));
    EXPECT_TRUE(lines[1].startsWith(QString::fromUtf8("Record count: 1 , Size data: 20 B, Max size: ")))
        << lines[1].toStdString();
}

} // namespace
} // namespace kalvero
