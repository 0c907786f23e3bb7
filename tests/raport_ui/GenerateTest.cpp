// The Generate command through the main window: the busy and Generate states, the refusals of
// the time range and the grid, generation on small data folders, the progress window's Esc and
// close box, the tree selection that unlocks Generate again, and the generation part on a
// scripted window.
#include "UiTestSupport.h"
#include "tests/support/DamagedFile.h"

#include "raport/core/ReportTypes.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace uitest;
using archive::msOf;
using archive::TimeMs;
using testsupport::Sample;

namespace {

// Qt sets WA_ForceDisabled only on a widget disabled in its own right, not on one disabled through
// a disabled parent. So after the whole window is disabled, isEnabled() is false for every child,
// while this still shows whether the child itself was switched off.
bool ownEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

// Turns milliseconds into the platform's day-based date-time, which is the unit setRange and the
// pickers take.
double days(TimeMs ms) { return platform::msToDateTime(ms); }

// Counts the showings of a window.
class ShowCounter : public QObject {
public:
    // Watches the window through an event filter that counts QEvent::Show and returns false, so
    // the window still handles every event itself.
    explicit ShowCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            ++shows;
        return false;
    }
    int shows = 0;
};

// What a tabela or N-tabela with a 1 h period writes for samples that lie inside their hours:
// per hour with a sample of a row's Id, the row's mean (średnia) or sum (suma), 1e20 for a row
// without samples in that hour.
struct Expected {
    std::vector<TimeMs> times;
    std::vector<std::vector<double>> values;
};
// Builds the expected work table. Each sample of a listed Id goes into the bucket (time - start) /
// kMsPerHour, so a sample at start + 70 min falls in hour 1. Buckets come out in ascending order
// because std::map is ordered. A bucket exists only if at least one listed Id has a sample in it.
Expected hourly(const std::vector<Sample>& samples, TimeMs start, const std::vector<std::pair<int, bool>>& rows)
{
    std::map<TimeMs, std::map<int, std::vector<double>>> byHour;
    for (const Sample& s : samples)
        for (const auto& [id, mean] : rows)
            if (s.id == id)
                byHour[(s.time - start) / archive::kMsPerHour][id].push_back(s.value);
    Expected e;
    for (const auto& [hour, ids] : byHour) {
        e.times.push_back(start + hour * archive::kMsPerHour);
        std::vector<double> v;
        for (const auto& [id, mean] : rows) {
            const auto it = ids.find(id);
            // A row without samples in an hour that exists gets 1e20, which is what the report
            // writes for an empty cell.
            if (it == ids.end()) {
                v.push_back(1e20);
                continue;
            }
            double sum = 0;
            for (double x : it->second)
                sum += x;
            // With twoVariables and rows {1 mean, 2 sum}: hour 0 gives (2+4)/2 = 3 and 5+7.5 =
            // 12.5; hour 1 gives 10.5 and 1e20; hour 2 gives 1e20 and -1+3 = 2.
            v.push_back(mean ? sum / static_cast<double>(it->second.size()) : sum);
        }
        e.values.push_back(std::move(v));
    }
    return e;
}

// 10 March 2026 in milliseconds. Every range and sample time below is built from it.
const TimeMs kStart = msOf(2026, 3, 10);

// Variable 1 has samples at minutes 10, 40, 70 and 100, and variable 2 at 20, 50, 130 and 170.
// Each of the three hours has data for at least one of them, but variable 1 has none in hour 2 and
// variable 2 none in hour 1.
std::vector<Sample> twoVariables()
{
    return {{kStart + 10 * 60'000, 1, 2.0},   {kStart + 20 * 60'000, 2, 5.0},  {kStart + 40 * 60'000, 1, 4.0},
            {kStart + 50 * 60'000, 2, 7.5},   {kStart + 70 * 60'000, 1, 10.0}, {kStart + 100 * 60'000, 1, 11.0},
            {kStart + 130 * 60'000, 2, -1.0}, {kStart + 170 * 60'000, 2, 3.0}};
}

} // namespace

TEST_F(RaportUiTest, BusyLocksTheWindowAndTheInputsAndNeverFreesGenerate)
{
    struct Case {
        const char* what;
        bool period;     // "okres" instead of "czas końcowy"
        bool generateOn; // Generate before the generation
    };
    // One case for each radio, with Generate in both states beforehand. The inputs re-enabled
    // after busy follow the radio chosen.
    for (const Case c : {Case{"end time, Generate on", false, true}, Case{"period, Generate off", true, false}}) {
        SCOPED_TRACE(c.what);
        start();
        (c.period ? uiOf(w).RadioOkres : uiOf(w).RadioCzas)->setChecked(true);
        // LockGenerate(true) disables both the tool button and the menu entry. The expectations
        // below show that the two always move together.
        w->LockGenerate(!c.generateOn);
        EXPECT_EQ(uiOf(w).BtnRaport->isEnabled(), c.generateOn);
        EXPECT_EQ(uiOf(w).mGenerujrap->isEnabled(), c.generateOn);

        // Busy disables the whole window. The loop below checks that each input was also disabled
        // in its own right, so enabling the window alone does not bring it back.
        w->SetBusy(true);
        EXPECT_FALSE(w->isEnabled());
        EXPECT_FALSE(ownEnabled(uiOf(w).BtnRaport));
        EXPECT_FALSE(uiOf(w).mGenerujrap->isEnabled());
        for (QWidget* x : std::initializer_list<QWidget*>{uiOf(w).FDatePicker, uiOf(w).FTimePicker, uiOf(w).LDatePicker,
                                                          uiOf(w).LTimePicker, uiOf(w).MaskOkres, uiOf(w).DateTimeOkres, uiOf(w).ComboTyp,
                                                          uiOf(w).StringGridPkt, uiOf(w).RadioCzas, uiOf(w).RadioOkres})
            EXPECT_FALSE(ownEnabled(x)) << x->objectName().toStdString();

        // Freeing re-enables the end-time pickers only under "czas końcowy" and the period fields
        // only under "okres", but it never releases Generate. Only LockGenerate(false) does.
        w->SetBusy(false);
        EXPECT_TRUE(w->isEnabled());
        EXPECT_FALSE(uiOf(w).BtnRaport->isEnabled()) << "freeing never enables Generate";
        EXPECT_FALSE(uiOf(w).mGenerujrap->isEnabled());
        EXPECT_TRUE(uiOf(w).FDatePicker->isEnabled());
        EXPECT_TRUE(uiOf(w).FTimePicker->isEnabled());
        EXPECT_EQ(uiOf(w).LDatePicker->isEnabled(), !c.period);
        EXPECT_EQ(uiOf(w).LTimePicker->isEnabled(), !c.period);
        EXPECT_EQ(uiOf(w).MaskOkres->isEnabled(), c.period);
        EXPECT_EQ(uiOf(w).DateTimeOkres->isEnabled(), c.period);
        for (QWidget* x :
             std::initializer_list<QWidget*>{uiOf(w).ComboTyp, uiOf(w).StringGridPkt, uiOf(w).RadioCzas, uiOf(w).RadioOkres})
            EXPECT_TRUE(x->isEnabled()) << x->objectName().toStdString();
        w->LockGenerate(false);
        EXPECT_TRUE(uiOf(w).BtnRaport->isEnabled());
        EXPECT_TRUE(uiOf(w).mGenerujrap->isEnabled());
        // Fresh windows for the next case; start() then builds everything again.
        windows = RaportWindows();
    }
}

TEST_F(RaportUiTest, BadTimeRangesAndGridsAreRefusedBeforeAnythingIsRead)
{
    testsupport::writeSamples(data, twoVariables());
    struct Case {
        const char* what;
        int type;
        int period;
        std::vector<TemplateRow> rows;
        std::optional<std::pair<int, double>> periodMode; // days and the period's time of day (days)
        double startDays, endDays;
        std::function<void(TOknoGl*)> touch;
        std::string text, caption;
        bool generateAfter;
    };
    // The start time in days. The end times of the cases are offsets from it, e.g. s - 0.5 is
    // twelve hours before.
    const double s = days(kStart);
    const std::vector<TemplateRow> good = {cells("1", "średnia")};
    // Each case expects exactly one error message. Time-range refusals leave Generate locked,
    // while template and grid refusals leave it released so that a corrected template can be
    // generated.
    const Case cases[] = {
        {"start equal to end", rtTabela, 8, good, std::nullopt, s, s, {},
         "Nieprawidłowe wartości przedziału czasu.", "Błąd", false},
        {"end before start", rtTabela, 8, good, std::nullopt, s, s - 0.5, {},
         "Nieprawidłowe wartości przedziału czasu.", "Błąd", false},
        {"a period of 0 days and 00:00", rtTabela, 8, good, std::pair{0, 1.0}, s, 0, {},
         "Nieprawidłowe wartości przedziału czasu.", "Błąd", false},
        {"period days that are no number", rtTabela, 8, good, std::pair{1, 1.0}, s, 0,
         [](TOknoGl* w) { uiOf(w).MaskOkres->clear(); }, "'' nie jest poprawną liczbą całkowitą", "Raport", true},
        {"no variable rows", rtTabela, 8, {}, std::nullopt, s, s + 1, {},
         "Brak definicji zmiennych.\nUzupełnij tabelę na zakładce 'Parametry raportu'.", "Błąd", true},
        {"faulty cells, every row listed",
         rtNTabela, 8,
         {cells("1", "suma"), cells("x", "średnia", "abc"), cells("3", "nic", " 1,5 ", "2,5", "1.0", "B"),
          cells("4", "EXP", "$0*2")},
         std::nullopt, s, s + 1, {},
         "Błąd parametru w wierszu:\n1 : \n2 :  Id, Min,\n3 :  Wartość, A, B,\n4 : \n", "Błąd w szablonie", true},
        {"no period chosen", rtTabela, -1, {cells("1", "suma"), cells("2", "suma")}, std::nullopt, s, s + 1, {},
         "Błąd parametru w wierszu:\n1 : , Okres\n2 : , Okres\n", "Błąd w szablonie", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportTemplate t = newTemplate();
        t.head.reportType = c.type;
        t.head.period = c.period;
        t.rows = c.rows;
        // Switches the template to the period mode: the "okres" radio on, "czas" off, and the
        // period's days and time written into the header.
        if (c.periodMode) {
            t.set(tfRadioCzas, false);
            t.set(tfRadioOkres, true);
            t.head.periodDays = static_cast<uint8_t>(c.periodMode->first);
            t.head.periodTime = c.periodMode->second;
        }
        writeTemplate("r.rap", t);
        start();
        select(addReport(QStringLiteral("Raport"), QStringLiteral("r.rap"), data));
        ASSERT_TRUE(uiOf(w).BtnRaport->isEnabled());
        setRange(c.startDays, c.endDays);
        // Runs after setRange, so it can undo what the template loaded, e.g. empty the period days
        // so the integer conversion fails on ''.
        if (c.touch)
            c.touch(w);
        // Counting the progress window's showings proves that nothing was read: a refused run
        // never shows it.
        ShowCounter progress(windows.progress.get());
        messages.shown.clear();
        w->BtnRaportClick();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text.toStdString(), c.text);
        EXPECT_EQ(messages.shown[0].caption.toStdString(), c.caption);
        EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
        EXPECT_EQ(uiOf(w).BtnRaport->isEnabled(), c.generateAfter);
        EXPECT_EQ(uiOf(w).mGenerujrap->isEnabled(), c.generateAfter);
        EXPECT_EQ(progress.shows, 0) << "nothing was read";
        EXPECT_EQ(w->GeneratedNode, nullptr);
        // No work table file is made for a refused run.
        EXPECT_FALSE(fs::exists(program / "~temp.db"));
        windows = RaportWindows();
        // The group node belongs to the discarded windows, so the pointer is reset together with
        // them.
        group = nullptr;
    }
}

TEST_F(RaportUiTest, GenerateFillsTheWorkTableOfTheReportType)
{
    const std::vector<Sample> samples = twoVariables();
    testsupport::writeSamples(data, samples);
    struct Case {
        const char* what;
        int type;
        std::vector<TemplateRow> rows;
        // The oracle's view of the rows, in grid order. The N-tabela case lists Id 2 first to show
        // that columns follow the grid, not the Ids.
        std::vector<std::pair<int, bool>> oracle; // per row: Id, mean (else sum)
        size_t columns;
        bool tabela, wykres;
    };
    const Case cases[] = {
        {"tabela", rtTabela, {cells("1", "średnia"), cells("2", "suma")}, {{1, true}, {2, false}}, 8, true, false},
        {"wykres", rtWykres, {cells("1", "średnia"), cells("2", "suma")}, {{1, true}, {2, false}}, 8, false, true},
        {"N-tabela with a row without samples",
         rtNTabela,
         {cells("2", "suma"), cells("1", "średnia"), cells("3", "średnia")},
         {{2, false}, {1, true}, {3, true}},
         3,
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportTemplate t = newTemplate();
        t.head.reportType = c.type;
        t.head.period = 8; // 1 h
        t.rows = c.rows;
        writeTemplate("r.rap", t);
        start();
        QTreeWidgetItem* node = addReport(QStringLiteral("Raport"), QStringLiteral("r.rap"), data);
        select(node);
        // Three hours from kStart, so every sample of twoVariables lies inside the range.
        setRange(days(kStart), days(kStart + 3 * archive::kMsPerHour));
        ShowCounter progress(windows.progress.get());
        messages.shown.clear();
        w->BtnRaportClick();

        for (const Shown& m : messages.shown)
            ADD_FAILURE() << "unexpected message: " << m.text.toStdString();
        // The work table's layout depends on the report type and the row count. Tabela and wykres
        // have 8 value columns whatever the row count, N-tabela one per row.
        const WorkTable got = readWorkTable(program, workTableLayout(c.type, c.rows.size()));
        // A Time column plus the value columns, e.g. 1 + 3 = 4 for the N-tabela with three rows.
        ASSERT_EQ(got.columns.size(), 1 + c.columns);
        if (c.type == rtNTabela) {
            EXPECT_EQ(got.columns, (std::vector<std::string>{"Time", "A0", "A1", "A2"}));
        }
        // Worked values for the three-hour range are traced at the hourly helper: times kStart, +1
        // h and +2 h.
        const Expected e = hourly(samples, kStart, c.oracle);
        EXPECT_EQ(got.times, e.times);
        ASSERT_EQ(got.values.size(), e.values.size());
        for (size_t r = 0; r < e.values.size(); ++r)
            for (size_t i = 0; i < c.columns; ++i) {
                if (i < e.values[r].size()) {
                    ASSERT_TRUE(got.values[r][i].has_value()) << r << "," << i;
                    EXPECT_DOUBLE_EQ(*got.values[r][i], e.values[r][i]) << r << "," << i;
                } else {
                    // Columns past the grid's rows have no row record, so their cells stay null
                    // rather than 1e20.
                    EXPECT_FALSE(got.values[r][i].has_value()) << "no row record for column " << i;
                }
            }

        EXPECT_EQ(w->generation().results().StartTime, kStart);
        EXPECT_EQ(w->generation().results().EndTime, kStart + 3 * archive::kMsPerHour);
        EXPECT_EQ(w->generation().results().Interval, archive::kMsPerHour);
        // The gap is one millisecond more than the interval: 3 600 001 for a one-hour period.
        EXPECT_EQ(w->generation().results().Gap, archive::kMsPerHour + 1);
        EXPECT_EQ(w->generation().results().Rows.Rows.size(), c.rows.size());
        EXPECT_EQ(w->GeneratedNode, node);
        EXPECT_FALSE(uiOf(w).BtnRaport->isEnabled());
        EXPECT_FALSE(uiOf(w).mGenerujrap->isEnabled());
        EXPECT_EQ(uiOf(w).BtnTabela->isEnabled(), c.tabela);
        EXPECT_EQ(uiOf(w).mTabela->isEnabled(), c.tabela);
        EXPECT_EQ(uiOf(w).BtnWykres->isEnabled(), c.wykres);
        EXPECT_EQ(uiOf(w).mWykres->isEnabled(), c.wykres);
        // The progress window was shown exactly once and is hidden again when the run ends.
        EXPECT_EQ(progress.shows, 1);
        EXPECT_FALSE(windows.progress->isVisible());
        EXPECT_EQ(windows.progress->windowTitle(), QStringLiteral("Raport - Konwersja na plik tymczasowy  (ESC - Anuluj)"));
        EXPECT_TRUE(w->isEnabled());
        // Every table of the data module is closed after a finished run.
        for (DmTable* table : {&windows.dm->TableData, &windows.dm->TableVariable, &windows.dm->TableAlarm, &windows.dm->TableB, &windows.dm->TableC,
                               &windows.dm->TableTempAlr, &windows.dm->TableD, &windows.dm->TableE})
            EXPECT_FALSE(table->active());
        windows = RaportWindows();
        group = nullptr;
    }
}

TEST_F(RaportUiTest, ARangeWithoutDataSaysSoAndStillRemembersTheNode)
{
    testsupport::writeSamples(data, twoVariables());
    ReportTemplate t = newTemplate();
    t.head.period = 8;
    t.rows = {cells("1", "średnia")};
    writeTemplate("r.rap", t);
    start();
    QTreeWidgetItem* node = addReport(QStringLiteral("Raport"), QStringLiteral("r.rap"), data);
    select(node);
    const TimeMs before = msOf(2025, 6, 1);
    // A day in June 2025, months before the samples, so the walk finds nothing.
    setRange(days(before), days(before + archive::kMsPerDay));
    w->BtnRaportClick();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Brak danych w podanym przedziale czasu."));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Informacja"));
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Information);
    // Even a run without data records which node it ran for, and Generate stays locked as the busy
    // state left it.
    EXPECT_EQ(w->GeneratedNode, node);
    EXPECT_FALSE(uiOf(w).BtnRaport->isEnabled()) << "left disabled by the busy state";
    EXPECT_TRUE(readWorkTable(program, workTableB()).times.empty());
}

// A month table the walk cannot read as one is named, not taken for no data, and no report is
// made from the part read before the damage: a few bytes garbled in the middle of a page let
// SQLite read on without an error of its own, as does a cell pointer equal to its neighbour,
// which reads one row twice and loses the next.
TEST_F(RaportUiTest, ADamagedMonthTableIsNamedNotTakenForNoData)
{
    ReportTemplate t = newTemplate();
    t.head.period = 8;
    t.rows = {cells("1", "średnia")};
    writeTemplate("r.rap", t);
    start();
    QTreeWidgetItem* node = addReport(QStringLiteral("Raport"), QStringLiteral("r.rap"), data);
    // The month table the samples of March 2026 are written to. Each case damages it differently.
    const std::filesystem::path month = data / "D2026-03.DB";
    // Thousands of minutes from kStart: a page in the middle lies well inside the range.
    std::vector<Sample> minutes;
    // 5000 minutes is about three and a half days of samples, enough to fill many pages, so page 5
    // lies inside the range.
    for (int i = 0; i < 5000; ++i)
        minutes.push_back({kStart + i * 60'000, 1, double(i)});
    const struct {
        const char* what;
        std::vector<Sample> samples;
        std::function<void()> damage;
    } damages[] = {
        {"a folder", twoVariables(),
         [&] {
             std::filesystem::remove_all(month);
             std::filesystem::create_directories(month / "x");
         }},
        {"a table of other fields", twoVariables(),
         [&] {
             std::filesystem::remove_all(month);
             platform::tables::Database db;
             ASSERT_TRUE(db.open(month, platform::tables::Database::Mode::Create));
             ASSERT_TRUE(db.exec("CREATE TABLE \"D2026-03\" (Czas INTEGER, Numer INTEGER, Wartosc REAL)"));
         }},
        {"a cell pointer one byte off in the middle", minutes,
         [&] { ASSERT_TRUE(test_support::MoveCellPointer(month, 5, -1)); }},
        {"a key garbled past the range in the middle", minutes,
         [&] { ASSERT_TRUE(test_support::GarbleRecord(month, 5, 0, std::string(6, '\x7f'))); }},
        {"a cell pointer equal to its neighbour in the middle", minutes,
         [&] { ASSERT_TRUE(test_support::CopyCellPointer(month, 5, 4)); }},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        // remove_all because an earlier case may have left a folder in place of the file.
        std::filesystem::remove_all(month);
        testsupport::writeSamples(data, d.samples);
        ASSERT_TRUE(std::filesystem::exists(month));
        d.damage();
        select(node);
        setRange(days(kStart), days(kStart + 5000 * 60'000));
        // A failed case may leave Generate locked, so each case releases it before its run.
        w->LockGenerate(false);
        messages.shown.clear();
        w->BtnRaportClick();
        ASSERT_EQ(messages.shown.size(), 1u);
        const std::string text = messages.shown[0].text.toStdString();
        // rfind with position 0 matches only at the start, so this checks that the message begins
        // with the table's path.
        EXPECT_EQ(text.rfind("Uszkodzona tabela " + month.string(), 0), 0u) << text;
        EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
        // Nothing is written to the work table, not even the rows read before the damage was
        // found.
        EXPECT_TRUE(readWorkTable(program, workTableB()).times.empty()) << "no rows of the part read before";
        EXPECT_FALSE(uiOf(w).BtnTabela->isEnabled()) << "no view offered";
        EXPECT_FALSE(uiOf(w).BtnWykres->isEnabled());
    }
}

// An events report over an Alarm table cut short fails its run as a damaged month table does:
// the table is named, and no events are left to view or print without their words and texts.
TEST_F(RaportUiTest, AnAlarmTableCutShortFailsTheEventsRun)
{
    ReportTemplate t = newTemplate();
    t.head.reportType = rtZdarzenia;
    writeTemplate("z.rap", t);
    std::vector<std::tuple<int64_t, int64_t, const char*, const char*>> alarms = {
        {0, 0, "System", "Reset"}, {1, 0, "System", "Set"}, {2, 0, "System", "Ack"}};
    std::vector<std::array<int64_t, 3>> history;
    // 390 alarms and one history event each, with 3 System rows besides, so the Alarm table spans
    // several pages.
    for (int64_t id = 10; id < 400; ++id) {
        alarms.emplace_back(id, 1, "Hala", "Drzwi");
        history.push_back({kStart + id * 60'000, id, 1});
    }
    testsupport::writeAlarmFolder(data, history, alarms);
    const std::filesystem::path file = data / "Alarm.DB";
    // 1508 is not a multiple of the 4096-byte page, so the file now ends in the middle of a page.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 1508);
    start();
    select(addReport(QStringLiteral("Zdarzenia"), QStringLiteral("z.rap"), data));
    setRange(days(kStart), days(kStart + archive::kMsPerDay));
    messages.shown.clear();
    w->BtnRaportClick();
    ASSERT_EQ(messages.shown.size(), 1u);
    // Its structure tells it first: the page the cut went through.
    const auto cutPage = std::to_string((std::filesystem::file_size(file) + 4095) / 4096);
    EXPECT_EQ(messages.shown[0].text, QString::fromStdString("Uszkodzona tabela " + file.string() + " (strona " +
                                                             cutPage + " tabeli Alarm jest ucięta)"));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Błąd"));
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
    EXPECT_FALSE(w->generation().results().available) << "nothing to print";
    // The events run stops before any work table exists.
    EXPECT_FALSE(std::filesystem::exists(program / "~temp.db")) << "the run ended before the work table was made";
}

// A run stopped by an error leaves nothing to view or print, for its own report or any other,
// until a run succeeds: not the view buttons, not their menu entries, not the generated layout
// of Podgląd/Drukuj. Then a run that succeeds offers its results as before.
TEST_F(RaportUiTest, ARunStoppedByAnErrorLeavesNothingToViewOrPrint)
{
    const std::filesystem::path month = data / "D2026-03.DB";
    const std::filesystem::path workTable = program / "~temp.db";
    std::vector<Sample> minutes;
    for (int i = 0; i < 5000; ++i)
        minutes.push_back({kStart + i * 60'000, 1, double(i)});
    const char* const heading = "Kotłownia Żerań";
    auto templateOf = [&](int type) {
        ReportTemplate t = newTemplate();
        t.head.reportType = type;
        t.head.period = 8; // 1 h
        t.rows = {cells("1", "średnia")};
        // Stored in the template's CP1250 encoding. The printed text below is then searched for
        // the UTF-8 heading.
        t.header = {platform::utf8ToCp1250(heading)};
        t.set(tfCheckN1, true);
        return t;
    };
    // A second report of another kind, generated first so that results of a different report are
    // on hand when the failing run starts.
    writeTemplate("statystyka.rap", templateOf(rtZmienne));
    struct Case {
        const char* what;
        int type;
        std::function<void()> stop, mend;
        bool tabela, wykres; // offered after the run that succeeds
    };
    // Two ways to damage the month table and one to make the work table impossible to create, a
    // folder standing at its path. Each has a mend that lets the next run succeed.
    const Case cases[] = {
        {"tabela, a page in the middle of the month table garbled", rtTabela,
         [&] { ASSERT_TRUE(test_support::DamageMiddlePage(month)); },
         [&] {
             std::filesystem::remove(month);
             testsupport::writeSamples(data, minutes);
         },
         true, false},
        {"wykres, a page in the middle of the month table garbled", rtWykres,
         [&] { ASSERT_TRUE(test_support::DamageMiddlePage(month)); },
         [&] {
             std::filesystem::remove(month);
             testsupport::writeSamples(data, minutes);
         },
         false, true},
        {"tabela, no work table can be made", rtTabela,
         [&] {
             std::filesystem::remove(workTable);
             std::filesystem::create_directories(workTable / "x");
         },
         [&] { std::filesystem::remove_all(workTable); }, true, false},
    };
    const fs::path printed = dir.path() / "wydruk.txt";
    // Sets the next answer of the file dialog, prints to the "Plik" target and returns the whole
    // file.
    auto printedText = [&] {
        std::filesystem::remove(printed);
        files.next = q(printed);
        printTo(QStringLiteral("Plik"));
        std::ifstream in(printed);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(month);
        testsupport::writeSamples(data, minutes);
        writeTemplate("minutowe.rap", templateOf(c.type));
        start();
        QTreeWidgetItem* other = addReport(QStringLiteral("Statystyka zmiennych"), QStringLiteral("statystyka.rap"), data);
        QTreeWidgetItem* node = addReport(QStringLiteral("Wartości minutowe"), QStringLiteral("minutowe.rap"), data);
        setRange(days(kStart), days(kStart + 5000 * 60'000));
        select(other);
        messages.shown.clear();
        w->BtnRaportClick();
        ASSERT_TRUE(messages.shown.empty());
        select(node);
        // Right after generating another report, this node offers no view even before its own run.
        ASSERT_FALSE(uiOf(w).mTabela->isEnabled()) << "the results on hand are the report's before";

        // The damage is applied after the first run, so the failure cannot come from the other
        // report.
        c.stop();
        w->BtnRaportClick();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
        auto nothingOffered = [&](const char* when) {
            SCOPED_TRACE(when);
            EXPECT_FALSE(uiOf(w).BtnTabela->isEnabled());
            EXPECT_FALSE(uiOf(w).mTabela->isEnabled());
            EXPECT_FALSE(uiOf(w).BtnWykres->isEnabled());
            EXPECT_FALSE(uiOf(w).mWykres->isEnabled());
        };
        // Checked three times: on this node, on the report generated before and on this node
        // again, so no selection brings views back.
        nothingOffered("right after the run");
        select(other);
        nothingOffered("the report generated before");
        select(node);
        nothingOffered("this report selected again");
        // A failed run releases Generate so it can be tried again.
        EXPECT_TRUE(uiOf(w).BtnRaport->isEnabled()) << "it can be generated again";
        EXPECT_TRUE(uiOf(w).mGenerujrap->isEnabled());
        messages.shown.clear();
        const std::string plain = printedText();
        EXPECT_TRUE(messages.shown.empty());
        // Printing still works but gives the plain layout with "Raport" and without the template
        // heading.
        EXPECT_NE(plain.find("Raport"), std::string::npos) << "the plain layout";
        EXPECT_EQ(plain.find(heading), std::string::npos) << plain;

        c.mend();
        w->BtnRaportClick();
        EXPECT_TRUE(messages.shown.empty());
        // 5000 minutes are 83 h 20 min, so hourly rows 0 to 83 make 84.
        EXPECT_EQ(readWorkTable(program, workTableB()).times.size(), 84u); // 5000 minutes by the hour
        EXPECT_EQ(uiOf(w).BtnTabela->isEnabled(), c.tabela);
        EXPECT_EQ(uiOf(w).mTabela->isEnabled(), c.tabela);
        EXPECT_EQ(uiOf(w).BtnWykres->isEnabled(), c.wykres);
        EXPECT_EQ(uiOf(w).mWykres->isEnabled(), c.wykres);
        // Leaving and coming back keeps the views, since this node is now the generated one.
        select(other);
        select(node);
        EXPECT_EQ(uiOf(w).BtnTabela->isEnabled(), c.tabela);
        EXPECT_EQ(uiOf(w).BtnWykres->isEnabled(), c.wykres);
        EXPECT_NE(printedText().find(heading), std::string::npos) << "the generated report";
        windows = RaportWindows();
        group = nullptr;
    }
}

namespace {

// A report template of one row (variable 1, also drawn on chart A) with a heading.
ReportTemplate viewedTemplate(int type, const char* heading)
{
    // Each template has a heading, so a print of the generated report can be told apart from the
    // plain layout.
    ReportTemplate t = newTemplate();
    t.head.reportType = type;
    t.head.period = 8; // 1 h
    TemplateRow r = cells("1", "średnia");
    r[gcNazwa] = "Moc";
    r[gcWykres] = "A-liniowy";
    r[gcKolor] = "2";
    t.rows = {r};
    t.header = {platform::utf8ToCp1250(heading)};
    t.set(tfCheckN1, true);
    return t;
}

} // namespace

// A view is offered only for the report whose run left the results on hand, on the tool bar and
// in the menu alike: after a good run of a tabela, a wykres and a zmienne report, another report
// of each kind and the group offer none of them, each menu entry agreeing with its button. Back
// on the generated report its own views are offered again and open under its name.
TEST_F(RaportUiTest, OnlyTheGeneratedReportOffersTheViewsOfItsResultsInTheMenuToo)
{
    testsupport::writeSamples(data, twoVariables());
    struct Kind {
        int type;
        const char* name;
        bool tabela, wykres; // its views after a run
    };
    const Kind kinds[] = {{rtTabela, "Wartości minutowe", true, false},
                          {rtWykres, "Wykres fali", false, true},
                          {rtZmienne, "Statystyka zmiennych", true, false}};
    // Two copies of each kind, in files such as r01.rap and r02.rap, so each kind also has a
    // report that was not generated.
    for (size_t k = 0; k < std::size(kinds); ++k)
        for (int copy : {1, 2})
            writeTemplate("r" + std::to_string(k) + std::to_string(copy) + ".rap", viewedTemplate(kinds[k].type, "Kotłownia"));
    struct Offer {
        bool generate, tabela, wykres;
    };
    auto expectOffered = [this](const QString& where, Offer o) {
        SCOPED_TRACE(where.toStdString());
        const RaportUi& ui = uiOf(w);
        EXPECT_EQ(ui.BtnRaport->isEnabled(), o.generate);
        EXPECT_EQ(ui.mGenerujrap->isEnabled(), o.generate);
        EXPECT_EQ(ui.BtnTabela->isEnabled(), o.tabela);
        EXPECT_EQ(ui.mTabela->isEnabled(), o.tabela);
        EXPECT_EQ(ui.BtnWykres->isEnabled(), o.wykres);
        EXPECT_EQ(ui.mWykres->isEnabled(), o.wykres);
    };
    for (size_t g = 0; g < std::size(kinds); ++g) {
        const Kind& generated = kinds[g];
        SCOPED_TRACE(generated.name);
        start();
        std::vector<QTreeWidgetItem*> nodes;
        // Nodes are added kind by kind and copy by copy, so nodes[2 * g] is the first copy of the
        // generated kind.
        for (size_t k = 0; k < std::size(kinds); ++k)
            for (int copy : {1, 2})
                nodes.push_back(addReport(q(std::string_view(kinds[k].name)) + (copy == 1 ? "" : " 2"),
                                          QStringLiteral("r%1%2.rap").arg(k).arg(copy), data));
        QTreeWidgetItem* node = nodes[2 * g];
        select(node);
        setRange(days(kStart), days(kStart + 3 * archive::kMsPerHour));
        messages.shown.clear();
        w->BtnRaportClick();
        ASSERT_TRUE(messages.shown.empty()) << messages.shown.front().text.toStdString();
        ASSERT_EQ(w->GeneratedNode, node);
        const Offer own{false, generated.tabela, generated.wykres};
        expectOffered(QStringLiteral("right after the run"), own);

        for (QTreeWidgetItem* other : nodes) {
            if (other == node)
                continue;
            select(other);
            // Any other report offers Generate but no view, even one of the same kind.
            expectOffered(other->text(0), {true, false, false});
            // Triggering both menu entries on another report opens no window.
            EXPECT_TRUE(viewsOpenedBy([this] {
                            uiOf(w).mTabela->trigger();
                            uiOf(w).mWykres->trigger();
                        }).empty())
                << other->text(0).toStdString();
        }
        select(group);
        // The group offers nothing, not even Generate.
        expectOffered(QStringLiteral("the group"), {false, false, false});

        select(node);
        expectOffered(QStringLiteral("the generated report again"), own);
        const std::vector<QString> opened = viewsOpenedBy([this] {
            uiOf(w).mTabela->trigger();
            uiOf(w).mWykres->trigger();
        });
        // Only one entry is enabled for each kind, so the two triggers open exactly one view,
        // titled with the node's name.
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], (generated.wykres ? QStringLiteral("Wykres: ") : QStringLiteral("Tabela: ")) +
                                 q(std::string_view(generated.name)));
        windows = RaportWindows();
        group = nullptr;
    }
}

// The view commands refuse for themselves what the rule does not offer: on a report without the
// results on hand no view opens, from its menu entry triggered directly nor from an entry left
// enabled by mistake, and Podgląd/Drukuj prints the plain layout, not the results. So also for
// the generated report when its template can no longer be read, and in configuration mode after
// another report's template was loaded into the editor.
TEST_F(RaportUiTest, NoViewOpensAndNothingPrintsOfResultsThatAreNotTheSelectedReports)
{
    testsupport::writeSamples(data, twoVariables());
    const char* const waveHeading = "Fala kotłowni";
    const char* const minuteHeading = "Minutowe kotłowni";
    writeTemplate("minutowe.rap", viewedTemplate(rtTabela, minuteHeading));
    const fs::path printed = dir.path() / "wydruk.txt";
    // Like the earlier helper, but the print can be started from the tool bar or the menu.
    auto printedText = [&](From from) {
        fs::remove(printed);
        files.next = q(printed);
        printTo(QStringLiteral("Plik"), {}, from);
        std::ifstream in(printed);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    struct Case {
        const char* what;
        // From the generated wave report and the minute report to the state looked at.
        std::function<void(QTreeWidgetItem* wave, QTreeWidgetItem* minutes)> reach;
        From print;
    };
    const Case cases[] = {
        {"another report selected", [this](QTreeWidgetItem*, QTreeWidgetItem* minutes) { select(minutes); },
         From::ToolBar},
        {"the generated report again, its template gone",
         [this](QTreeWidgetItem* wave, QTreeWidgetItem* minutes) {
             // With the template file gone, selecting the generated node again reports the missing
             // template once. The message is cleared so the print check starts from none.
             fs::remove(config / "fala.rap");
             select(minutes);
             select(wave);
             ASSERT_EQ(messages.shown.size(), 1u);
             EXPECT_EQ(messages.shown[0].text, QStringLiteral("Plik szablonu raportu nie istnieje\nNależy go utworzyć."));
             messages.shown.clear();
         },
         From::ToolBar},
        {"configuration mode, the editor holding the other report's template",
         [this](QTreeWidgetItem* wave, QTreeWidgetItem* minutes) {
             select(minutes);
             // Configuration mode is entered while the minute report is selected, so the editor
             // holds its template. The generated node stays the wave report.
             uiOf(w).mTrybKonfig->trigger();
             select(wave);
             ASSERT_EQ(w->GeneratedNode, wave);
         },
         From::Menu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeTemplate("fala.rap", viewedTemplate(rtWykres, waveHeading));
        start();
        QTreeWidgetItem* wave = addReport(QStringLiteral("Wykres fali"), QStringLiteral("fala.rap"), data);
        QTreeWidgetItem* minutes = addReport(QStringLiteral("Wartości minutowe"), QStringLiteral("minutowe.rap"), data);
        select(wave);
        setRange(days(kStart), days(kStart + 3 * archive::kMsPerHour));
        messages.shown.clear();
        w->BtnRaportClick();
        ASSERT_TRUE(messages.shown.empty());
        ASSERT_TRUE(uiOf(w).mWykres->isEnabled());
        c.reach(wave, minutes);

        const RaportUi& ui = uiOf(w);
        EXPECT_FALSE(ui.mTabela->isEnabled());
        EXPECT_FALSE(ui.mWykres->isEnabled());
        auto trigger = [&] {
            ui.mTabela->trigger();
            ui.mWykres->trigger();
        };
        EXPECT_TRUE(viewsOpenedBy(trigger).empty()) << "the menu entries";
        // Entries enabled by mistake, or a shortcut: the commands check for themselves.
        ui.mTabela->setEnabled(true);
        ui.mWykres->setEnabled(true);
        EXPECT_TRUE(viewsOpenedBy(trigger).empty()) << "entries left enabled";
        EXPECT_EQ(liveWindow<TOknoTab>("OknoTab"), nullptr);
        EXPECT_EQ(liveWindow<TOknoWkr>("OknoWkr"), nullptr);

        // The printed text, trimmed, is only "Raport": neither the wave heading nor the minute
        // heading appears.
        EXPECT_EQ(QString::fromStdString(printedText(c.print)).trimmed().toStdString(), "Raport") << "the plain layout";
        EXPECT_TRUE(messages.shown.empty());
        windows = RaportWindows();
        group = nullptr;
    }
}

TEST_F(RaportUiTest, ZdarzeniaSkipsTheGridAndKeepsThePreviousRowRecords)
{
    testsupport::writeSamples(data, twoVariables());
    ReportTemplate t = newTemplate();
    t.head.period = 8;
    t.rows = {cells("1", "średnia"), cells("2", "suma")};
    writeTemplate("r.rap", t);
    start();
    select(addReport(QStringLiteral("Raport"), QStringLiteral("r.rap"), data));
    setRange(days(kStart), days(kStart + 3 * archive::kMsPerHour));
    w->BtnRaportClick();
    // A first run with two rows, whose sum of row 2 is kept to show it survives the events run.
    ASSERT_EQ(w->generation().results().Rows.Rows.size(), 2u);
    const double sumBefore = w->generation().results().Rows.Rows[1].Sum;

    // The same window switched to zdarzenia with an empty grid: no grid check, the records stay.
    // The folder has an Alarm table but no alarm history.
    {
        // An empty Alarm table and no alarm history, so the events run finds nothing.
        const platform::tables::TableLayout l = archive::alarmLayout();
        platform::tables::Database db;
        ASSERT_TRUE(platform::tables::openTableFile(db, data / "Alarm.DB", platform::tables::Database::Mode::CreateAnew, &l));
    }
    // rtZdarzenia serves as the combo index of the report type.
    uiOf(w).ComboTyp->setCurrentIndex(rtZdarzenia);
    uiOf(w).StringGridPkt->setRowCount(0);
    // Locked before the run to show that a run which copies nothing releases Generate.
    w->LockGenerate(true);
    messages.shown.clear();
    w->BtnRaportClick();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.toStdString(), std::string(raport::text::NoData));
    ASSERT_EQ(w->generation().results().Rows.Rows.size(), 2u);
    EXPECT_EQ(w->generation().results().Rows.Rows[1].Sum, sumBefore);
    EXPECT_TRUE(uiOf(w).BtnRaport->isEnabled()) << "nothing copied: Generate is released";
    EXPECT_FALSE(uiOf(w).BtnTabela->isEnabled());
    EXPECT_FALSE(uiOf(w).BtnWykres->isEnabled());
}

TEST_F(RaportUiTest, ARefusedGridKeepsTheRowRecordsOfTheReportGeneratedBefore)
{
    testsupport::writeSamples(data, twoVariables());
    ReportTemplate good = newTemplate();
    good.head.period = 8;
    good.rows = {cells("1", "średnia"), cells("2", "suma")};
    writeTemplate("good.rap", good);
    const struct {
        const char* what;
        std::vector<TemplateRow> rows;
    } cases[] = {{"no variable rows", {}}, {"a faulty cell", {cells("x", "suma")}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReportTemplate bad = newTemplate();
        // Period 2 differs from the good template's 8, so a kept interval of one hour shows that
        // the refused run left the results alone.
        bad.head.period = 2;
        bad.rows = c.rows;
        writeTemplate("bad.rap", bad);
        start();
        QTreeWidgetItem* generated = addReport(QStringLiteral("Dobry"), QStringLiteral("good.rap"), data);
        QTreeWidgetItem* refused = addReport(QStringLiteral("Zły"), QStringLiteral("bad.rap"), data);
        select(generated);
        setRange(days(kStart), days(kStart + 3 * archive::kMsPerHour));
        w->BtnRaportClick();
        ASSERT_EQ(w->generation().results().Rows.Rows.size(), 2u);
        const double sumBefore = w->generation().results().Rows.Rows[1].Sum;

        select(refused);
        messages.shown.clear();
        w->BtnRaportClick();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
        ASSERT_EQ(w->generation().results().Rows.Rows.size(), 2u);
        // The row records of the earlier run are unchanged after the refusal, as are the interval
        // and the generated node.
        EXPECT_EQ(w->generation().results().Rows.Rows[1].Sum, sumBefore);
        EXPECT_EQ(w->generation().results().Interval, archive::kMsPerHour);
        EXPECT_EQ(w->GeneratedNode, generated);
        select(generated);
        EXPECT_TRUE(uiOf(w).BtnTabela->isEnabled()) << "the earlier report can still be viewed";
        windows = RaportWindows();
        group = nullptr;
    }
}

TEST_F(RaportUiTest, EscOrTheCloseBoxStopsTheWalkAndTheUserIsToldTheReportIsIncomplete)
{
    std::vector<Sample> samples;
    // 3000 samples one minute apart, about fifty hours, so the stop comes long before the end.
    for (int i = 0; i < 3000; ++i)
        samples.push_back({kStart + i * 60'000LL, 1, static_cast<double>(i)});
    testsupport::writeSamples(data, samples);
    ReportTemplate t = newTemplate();
    t.head.period = 0; // every time stamp its own row
    t.rows = {cells("1", "ostatnia")};
    writeTemplate("r.rap", t);

    struct Case {
        const char* what;
        std::function<void(TOknoGl*)> stop;
    };
    // Delivers the key press synchronously to the given widget, so the stop takes effect inside
    // the walk.
    auto esc = [](QWidget* target) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
    };
    const Case cases[] = {
        {"Esc on the progress window", [this, esc](TOknoGl*) { esc(windows.progress.get()); }},
        {"Esc with the focus left on the main window", [esc](TOknoGl* w) { esc(uiOf(w).RapTree); }},
        {"the close box", [this](TOknoGl*) { windows.progress->close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        // Zero means progress is reported after each step, so the second signal comes early in the
        // walk.
        w->generation().setProgressEvery(std::chrono::milliseconds(0));
        QTreeWidgetItem* node = addReport(QStringLiteral("Raport"), QStringLiteral("r.rap"), data);
        select(node);
        setRange(days(kStart), days(kStart + 10 * archive::kMsPerDay));
        int updates = 0;
        bool busyDuringWalk = false;
        QString labelDuringWalk;
        // On the second progress signal, records whether the window is busy and the progress
        // window shows, notes the label, then stops the run.
        QObject::connect(windows.progress.get(), &TDlgWykonuje::progressed, w, [&] {
            if (++updates == 2) {
                busyDuringWalk = !w->isEnabled() && !ownEnabled(uiOf(w).BtnRaport) && windows.progress->isVisible();
                labelDuringWalk = windows.progress->Label1->text();
                c.stop(w);
            }
        });
        messages.shown.clear();
        w->BtnRaportClick();
        EXPECT_TRUE(busyDuringWalk);
        // The label shows the day being walked, the first day of the range.
        EXPECT_EQ(labelDuringWalk, QStringLiteral("2026-03-10"));
        const WorkTable got = readWorkTable(program, workTableB());
        EXPECT_GT(got.times.size(), 0u);
        // Fewer than half the samples are written, which shows the stop ended the walk promptly.
        EXPECT_LT(got.times.size(), samples.size() / 2) << "the walk went on after the stop";
        // What was written is the walk's start, row for row.
        for (size_t i = 0; i < got.times.size(); ++i) {
            EXPECT_EQ(got.times[i], samples[i].time);
            EXPECT_EQ(got.values[i][0], samples[i].value);
        }
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Informacja"));
        EXPECT_EQ(messages.shown[0].text.toStdString(), std::string(raport::text::Incomplete));
        // Rows were written, so Generate stays locked and the partial result is offered for
        // viewing.
        EXPECT_FALSE(uiOf(w).BtnRaport->isEnabled()) << "rows were written";
        EXPECT_EQ(w->GeneratedNode, node);
        EXPECT_TRUE(uiOf(w).BtnTabela->isEnabled()) << "what the walk gathered is offered";
        EXPECT_TRUE(uiOf(w).mTabela->isEnabled());
        EXPECT_FALSE(windows.progress->isVisible());

        // The next generation starts with the flag down and reads everything.
        QObject::disconnect(windows.progress.get(), &TDlgWykonuje::progressed, w, nullptr);
        // Released by hand, because the stopped run left Generate locked.
        w->LockGenerate(false);
        messages.shown.clear();
        w->BtnRaportClick();
        EXPECT_TRUE(messages.shown.empty());
        // A full run writes one row per sample, all 3000.
        EXPECT_EQ(readWorkTable(program, workTableB()).times.size(), samples.size());
        windows = RaportWindows();
        group = nullptr;
    }
}

TEST_F(RaportUiTest, TheTreeSelectionAndTimeChangesUnlockGenerate)
{
    testsupport::writeSamples(data, twoVariables());
    ReportTemplate t = newTemplate();
    t.head.period = 8;
    t.rows = {cells("1", "średnia")};
    t.header = {platform::utf8ToCp1250("Nagłówek")};
    writeTemplate("r.rap", t);
    start();
    QTreeWidgetItem* first = addReport(QStringLiteral("Pierwszy"), QStringLiteral("r.rap"), data);
    // A data folder as the node dialog of the original wrote it.
    QTreeWidgetItem* second = addReport(QStringLiteral("Drugi"), QStringLiteral("r.rap"), fs::path());
    // The node's data folder is given with backslashes and a trailing backslash. Selecting the
    // node must still give the forward-slash form ending in "/".
    second->setData(0, TOknoGl::RoleDataDir, q(data).replace('/', '\\') + '\\');
    QTreeWidgetItem* missing = addReport(QStringLiteral("Bez szablonu"), QStringLiteral("brak.rap"), data);

    select(first);
    EXPECT_TRUE(w->ReportSelected);
    EXPECT_EQ(w->NodeName, QStringLiteral("Pierwszy"));
    EXPECT_EQ(w->TemplatePath.toStdString(), config.string() + "/r.rap");
    // DataDir always ends in "/" after selection, as does the converted folder of the second node.
    EXPECT_EQ(w->DataDir.toStdString(), data.string() + "/");
    EXPECT_EQ(uiOf(w).Memo2->toPlainText(), QStringLiteral("Nagłówek"));
    setRange(days(kStart), days(kStart + 3 * archive::kMsPerHour));
    w->BtnRaportClick();
    ASSERT_EQ(w->GeneratedNode, first);
    EXPECT_TRUE(uiOf(w).mTabela->isEnabled());

    select(second);
    EXPECT_EQ(w->DataDir.toStdString(), data.string() + "/");
    // Another report releases Generate and offers no view of the first node's results.
    EXPECT_TRUE(uiOf(w).BtnRaport->isEnabled());
    EXPECT_TRUE(uiOf(w).mGenerujrap->isEnabled());
    EXPECT_FALSE(uiOf(w).BtnTabela->isEnabled());
    EXPECT_FALSE(uiOf(w).mTabela->isEnabled()) << "the entry goes with its button";

    select(first); // the generated node: its views, no second generation
    EXPECT_FALSE(uiOf(w).BtnRaport->isEnabled());
    EXPECT_TRUE(uiOf(w).BtnTabela->isEnabled());
    EXPECT_TRUE(uiOf(w).mTabela->isEnabled());
    EXPECT_FALSE(uiOf(w).BtnWykres->isEnabled());

    // A time parameter changed by the user unlocks Generate and forgets the generated node, and
    // with it the views of its results, menu entries included.
    w->TemplateModified = false;
    uiOf(w).FTimePicker->setTime(QTime(1, 0));
    // Changing the start time releases Generate, forgets the generated node and marks the template
    // as changed.
    EXPECT_TRUE(uiOf(w).BtnRaport->isEnabled());
    EXPECT_TRUE(uiOf(w).mGenerujrap->isEnabled());
    EXPECT_EQ(w->GeneratedNode, nullptr);
    EXPECT_TRUE(w->TemplateModified);
    EXPECT_FALSE(uiOf(w).BtnTabela->isEnabled());
    EXPECT_FALSE(uiOf(w).mTabela->isEnabled());

    select(group);
    EXPECT_FALSE(w->ReportSelected);
    EXPECT_FALSE(uiOf(w).BtnRaport->isEnabled());
    // With the group selected, the alarm button is disabled along with Generate.
    EXPECT_FALSE(uiOf(w).BtnAlarm->isEnabled());
    uiOf(w).FTimePicker->setTime(QTime(2, 0)); // without a selected report nothing is unlocked
    EXPECT_FALSE(uiOf(w).BtnRaport->isEnabled());

    messages.shown.clear();
    select(missing);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Plik szablonu raportu nie istnieje\nNależy go utworzyć."));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Uwaga"));
    // A missing template is an Information message captioned "Uwaga". It also empties the grid and
    // the heading memo and keeps Generate locked.
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Information);
    EXPECT_FALSE(uiOf(w).BtnRaport->isEnabled());
    EXPECT_EQ(uiOf(w).StringGridPkt->rowCount(), 0);
    EXPECT_TRUE(uiOf(w).Memo2->toPlainText().isEmpty());
}

namespace {

// The window's side of a generation played by a script: the inputs it gives and, in order, the
// calls it gets.
class ScriptedWindow : public GenerationWindow {
public:
    // The start is always set. If conversion holds a text, it becomes the error and the call fails
    // before the end is set. The caller must pass a non-null error.
    bool readTimeRange(TimeMs& s, TimeMs& e, QString* error) const override
    {
        s = start;
        if (!conversion.isEmpty()) {
            *error = conversion;
            return false;
        }
        e = end;
        return true;
    }
    ReportTemplate generationInput() const override { return input; }
    // Generate always counts as released, so every generate() call gets past that check.
    bool generateReleased() const override { return true; }
    // Each callback only appends a word to calls, so a test can compare the exact order of calls.
    void lockGenerate(bool lock) override { calls.push_back(lock ? "lock" : "release"); }
    void setBusy(bool busy) override { calls.push_back(busy ? "busy" : "free"); }
    void generationEnded() override { calls.push_back("ended"); }
    void showViews(std::optional<bool> table, std::optional<bool> chart) override
    {
        // An unset optional is written "-", so table on and chart off give "views 1 0".
        auto state = [](std::optional<bool> b) { return b ? (*b ? "1" : "0") : "-"; };
        calls.push_back(std::string("views ") + state(table) + " " + state(chart));
    }

    TimeMs start = 0, end = 0;
    QString conversion; // set: the period's days are not a number
    ReportTemplate input;
    std::vector<std::string> calls;
};

} // namespace

// The generation part with the window's controls played by a script, each case after a first
// tabela run: a refused run and an events run leave the row records, the interval and the gap of
// the run before for the output commands, a run that builds rows replaces them. The window is
// busy only around a walk and hears of its end once.
TEST_F(RaportUiTest, TheGenerationPartReplacesTheResultsOnlyWithTheRowsOfAWalk)
{
    testsupport::writeSamples(data, twoVariables());
    {
        const platform::tables::TableLayout l = archive::alarmLayout();
        platform::tables::Database db;
        ASSERT_TRUE(
            platform::tables::openTableFile(db, data / "Alarm.DB", platform::tables::Database::Mode::CreateAnew, &l));
    }
    start(false);
    // Set directly because no tree node is selected in this window.
    w->DataDir = q(data) + "/";
    const TimeMs end = kStart + 3 * archive::kMsPerHour;
    const TimeMs hour = archive::kMsPerHour;
    auto input = [](int type, int period, std::vector<TemplateRow> rows) {
        ReportTemplate t = newTemplate();
        t.head.reportType = type;
        t.head.period = period;
        t.rows = std::move(rows);
        return t;
    };
    // A run that walks rows: busy, Generate locked, views of the table only, then free and the end
    // reported exactly once.
    const std::vector<std::string> walkedRows = {"busy", "lock", "views 1 0", "free", "ended"};
    struct Case {
        const char* what;
        TimeMs start, end;
        QString conversion;
        ReportTemplate input;
        std::vector<std::string> calls;
        size_t told; // messages
        size_t rows;
        TimeMs interval;
    };
    // Refusals call nothing, or only lock for a bad time range, and keep the two rows and the
    // one-hour interval. An events run without events goes busy and frees, but releases Generate
    // and offers no view. Only the N-tabela walk replaces the results, with one row and half an
    // hour.
    const Case cases[] = {
        {"end before start", end, kStart, {}, input(rtTabela, 8, {cells("1", "średnia")}), {"lock"}, 1, 2, hour},
        {"period days that are no number", kStart, end, QStringLiteral("x"), input(rtTabela, 8, {cells("1", "średnia")}),
         {}, 1, 2, hour},
        {"a faulty cell", kStart, end, {}, input(rtTabela, 2, {cells("x", "suma")}), {}, 1, 2, hour},
        {"an events run without events",
         kStart,
         end,
         {},
         input(rtZdarzenia, 2, {}),
         {"busy", "release", "views 0 0", "free", "ended"},
         1,
         2,
         hour},
        {"an N-tabela of 30 min", kStart, end, {}, input(rtNTabela, 7, {cells("2", "suma")}), walkedRows, 0, 1, hour / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedWindow window;
        // A new part for each case, first given a good two-row tabela run whose results each case
        // starts from.
        ReportGenerationPart part(*w, window);
        window.start = kStart;
        window.end = end;
        window.input = input(rtTabela, 8, {cells("1", "średnia"), cells("2", "suma")});
        messages.shown.clear();
        part.generate();
        ASSERT_TRUE(messages.shown.empty());
        ASSERT_EQ(window.calls, walkedRows);
        ASSERT_EQ(part.results().Rows.Rows.size(), 2u);
        const double sumBefore = part.results().Rows.Rows[1].Sum;

        window.calls.clear();
        window.start = c.start;
        window.end = c.end;
        window.conversion = c.conversion;
        window.input = c.input;
        part.generate();
        EXPECT_EQ(window.calls, c.calls);
        EXPECT_EQ(messages.shown.size(), c.told);
        const GenerationResults& r = part.results();
        ASSERT_EQ(r.Rows.Rows.size(), c.rows);
        // With two rows the records are those of the first run, proven by the unchanged sum of row
        // 2.
        if (c.rows == 2) {
            EXPECT_EQ(r.Rows.Rows[1].Sum, sumBefore);
        }
        EXPECT_EQ(r.Interval, c.interval);
        // The gap is one millisecond past the interval, in the results and in their row records
        // alike. For 30 min that is 1 800 001.
        EXPECT_EQ(r.Gap, c.interval + 1);
        EXPECT_EQ(r.Rows.Gap, c.interval + 1);
    }
}

// The user selects a picker's whole text and types a new value over it, as in any other field;
// the time pickers took that only section by section.
TEST_F(RaportUiTest, APickerSelectedWholeTakesATypedValue)
{
    start();
    struct Case {
        const char* what;
        DateTimePicker* picker;
        QString typed;
        double part; // the time of day or the date typed, in days
    };
    const Case cases[] = {
        {"start time", uiOf(w).FTimePicker, QStringLiteral("10:00:00"), platform::EncodeTime(10, 0, 0, 0)},
        {"end time", uiOf(w).LTimePicker, QStringLiteral("07:30:15"), platform::EncodeTime(7, 30, 15, 0)},
        {"period time", uiOf(w).DateTimeOkres, QStringLiteral("23:59:59"), platform::EncodeTime(23, 59, 59, 0)},
        {"start date", uiOf(w).FDatePicker, QStringLiteral("2025-12-31"), platform::EncodeDate(2025, 12, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.picker->setEnabled(true);
        c.picker->setFocus();
        // For a time picker the date part must stay untouched, for a date picker the time part.
        const bool time = c.picker->kind() == DateTimePicker::Kind::Time;
        const double untouched = time ? platform::DateOf(c.picker->value()) : platform::TimeOf(c.picker->value());
        // Ctrl+A selects the whole text, so the keys typed next replace it rather than one
        // section.
        QTest::keyClick(c.picker, Qt::Key_A, Qt::ControlModifier);
        // As a keyboard types them: ":" with Shift pressed and released around it.
        for (const QChar ch : c.typed) {
            const bool shifted = ch == QLatin1Char(':');
            if (shifted)
                QTest::keyPress(c.picker, Qt::Key_Shift);
            QTest::keyClick(c.picker, ch.toLatin1(), shifted ? Qt::ShiftModifier : Qt::NoModifier);
            if (shifted)
                QTest::keyRelease(c.picker, Qt::Key_Shift);
        }
        // The field shows exactly what was typed, and the value's edited part matches it within
        // 1e-9 day.
        EXPECT_EQ(c.picker->text().toStdString(), c.typed.toStdString());
        const double v = c.picker->value();
        EXPECT_NEAR(time ? platform::TimeOf(v) : platform::DateOf(v), c.part, 1e-9);
        EXPECT_EQ(time ? platform::DateOf(v) : platform::TimeOf(v), untouched) << "the other part is kept";
    }
}
