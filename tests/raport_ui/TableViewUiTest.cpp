// The Tabela command: the table view of the last generation driven through its real widgets,
// its exports from the buttons, and a large result that opens without reading it whole.
#include "UiTestSupport.h"

#include "raport/core/ReportTypes.h"
#include "raport/ui/OknoTab.h"
#include "raport/ui/WorkTableModel.h"

#include <QFileInfo>
#include <QLabel>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <sys/stat.h>

using namespace uitest;
using archive::msOf;
using archive::TimeMs;
using testsupport::Sample;

namespace {

const TimeMs kStart = msOf(2026, 3, 10);
const TimeMs kMin = archive::kMsPerMinute;

double days(TimeMs ms) { return platform::msToDateTime(ms); }

class TableViewTest : public RaportUiTest {
protected:
    // Generates a report of a type over two hours of two variables, or of the rows given.
    void generate(int type, std::vector<TemplateRow> rows = {})
    {
        // The samples are written only on the first call, so a test that generates once per report
        // type reuses one archive. Variable 1 has 2 and 4 in hour 0 (mean 3) and 10 in hour 1.
        // Variable 2 has only 5, in hour 0, so its sum is 5 there and hour 1 has no value.
        if (!written_)
            testsupport::writeSamples(data, {{kStart + 10 * kMin, 1, 2.0},
                                         {kStart + 20 * kMin, 2, 5.0},
                                         {kStart + 40 * kMin, 1, 4.0},
                                         {kStart + 70 * kMin, 1, 10.0}});
        written_ = true;
        ReportTemplate t = newTemplate();
        t.head.reportType = type;
        t.head.period = 8; // 1 h
        // Row order sets the column order in the view: variable 1 (mean) becomes column 1 "Moc"
        // and variable 2 (sum) becomes column 2 "Temp".
        t.rows = {cells("1", "średnia"), cells("2", "suma")};
        t.rows[0][gcNazwa] = "Moc";
        t.rows[0][gcJednostka] = "kW";
        // The template keeps texts in the single-byte Polish encoding, so the description is
        // converted before it is stored; the legend must show it decoded again.
        t.rows[0][gcOpis] = platform::utf8ToCp1250("moc czynna");
        t.rows[1][gcNazwa] = "Temp";
        // Rows given by the caller replace both default rows whole, names and units included.
        if (!rows.empty())
            t.rows = std::move(rows);
        writeTemplate("r.rap", t);
        start();
        select(addReport(QStringLiteral("Raport"), QStringLiteral("r.rap"), data));
        // A two-hour range with the one-hour period gives exactly two result rows, which is what
        // the tests expect in "Liczba rekordów".
        setRange(days(kStart), days(kStart + 2 * archive::kMsPerHour));
        w->BtnRaportClick();
        // The generation's own messages are dropped so that each test counts only the messages
        // raised by its own steps.
        messages.shown.clear();
    }

    // Runs the Tabela command and `f` on the shown window, then closes it.
    template <class F>
    void withTableView(F f)
    {
        // Tabela shows the view modally, so the check is queued before the click and runs inside
        // the dialog's event loop; `ran` proves the timer fired at all.
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ran = true;
            // `f` runs only on a window that exists and is shown; otherwise a failure is recorded
            // and the test goes on instead of waiting on a dialog.
            if (liveWindow<TOknoTab>("OknoTab") && liveWindow<TOknoTab>("OknoTab")->isVisible())
                f(*liveWindow<TOknoTab>("OknoTab"));
            else
                ADD_FAILURE() << "the table view is not shown";
            // Rejecting the dialog ends its modal loop, which lets the click below return.
            if (liveWindow<TOknoTab>("OknoTab"))
                liveWindow<TOknoTab>("OknoTab")->reject();
        });
        uiOf(w).BtnTabela->click();
        EXPECT_TRUE(ran);
        // Once the click returns, the view must already be destroyed; a window left alive would be
        // found by the next withTableView.
        EXPECT_EQ(liveWindow<TOknoTab>("OknoTab"), nullptr) << "freed after the modal showing";
    }

    static QString cell(TOknoTab& t, int row, int column)
    {
        // Reads the text the grid draws, through the view's own model, not the work table.
        return t.DBGrid->model()->data(t.DBGrid->model()->index(row, column), Qt::DisplayRole).toString();
    }
    static QStringList titles(TOknoTab& t)
    {
        QStringList l;
        // A hidden column is listed as "-", so one list checks both which columns are shown and
        // their header texts.
        for (int c = 0; c < t.DBGrid->model()->columnCount(); ++c)
            l << (t.DBGrid->isColumnHidden(c) ? QStringLiteral("-")
                                              : t.DBGrid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        return l;
    }

    // Set after the first generate so later calls skip writing the samples again.
    bool written_ = false;
};

} // namespace

TEST_F(TableViewTest, TabelaShowsTheRangeTheLegendTheCountAndTheNoValueMark)
{
    generate(rtTabela);
    ASSERT_TRUE(uiOf(w).BtnTabela->isEnabled());
    // The title is set after the generation, so the view takes its window title from the field
    // when it opens.
    uiOf(w).EditTitle->setText(QStringLiteral("Kotłownia"));
    withTableView([&](TOknoTab& t) {
        EXPECT_EQ(t.windowTitle(), QStringLiteral("Kotłownia"));
        EXPECT_EQ(t.Label2->text(), QStringLiteral("Zakres danych: od 2026-03-10  00:00:00  do  2026-03-10  02:00:00"));
        EXPECT_EQ(t.Label11->text(), QStringLiteral("Liczba rekordów:  2"));
        // The work table has nine columns. Only the time and the two variables used are shown, and
        // the six unused ones are hidden.
        EXPECT_EQ(titles(t), (QStringList{"Time", "Moc", "Temp", "-", "-", "-", "-", "-", "-"}));
        EXPECT_EQ(t.Legend[0]->text(), QStringLiteral("Moc [kW] - moc czynna"));
        EXPECT_EQ(t.Legend[1]->text(), QStringLiteral("Temp [ ] -  "));
        EXPECT_EQ(t.Legend[2]->text(), QStringLiteral("C:"));
        EXPECT_EQ(t.Panel1->height(), 113);
        EXPECT_TRUE(t.BtnPodsumowanie->isVisible());
        // Hour 0: mean 3 and sum 5; hour 1: mean 10 and no sample of Temp.
        EXPECT_EQ(cell(t, 0, 0), QStringLiteral("2026-03-10 00:00:00")) << "midnight shows its time";
        EXPECT_EQ(cell(t, 0, 1), QStringLiteral("3"));
        EXPECT_EQ(cell(t, 0, 2), QStringLiteral("5"));
        EXPECT_EQ(cell(t, 1, 0), QStringLiteral("2026-03-10 01:00:00"));
        EXPECT_EQ(cell(t, 1, 1), QStringLiteral("10"));
        // "---" marks hour 1 of Temp, which has no sample.
        EXPECT_EQ(cell(t, 1, 2), QStringLiteral("---"));
        EXPECT_EQ(t.DBGrid->model()->data(t.DBGrid->model()->index(1, 2), Qt::TextAlignmentRole).value<Qt::Alignment>(),
                  Qt::AlignHCenter | Qt::AlignTop);
        expectColumnsFit(t.DBGrid);
        savePicture(&t, dir.path(), "raport-table-view.png", 400);

        // The summary button shows the main window's summary text in a message box with the
        // report's name as caption.
        t.BtnPodsumowanie->click();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].caption, QStringLiteral(" Raport"));
        EXPECT_EQ(messages.shown[0].text, w->BuildSummaryText());
        EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Podsumowanie:\rseria1 - zakres: < ")));

        // Navigator: last, then prior.
        t.NavButtons[3]->click();
        EXPECT_EQ(t.DBGrid->currentIndex().row(), 1);
        t.NavButtons[1]->click();
        EXPECT_EQ(t.DBGrid->currentIndex().row(), 0);
    });
}

// A run refused before anything is read (a range that ends before it starts, a faulty grid)
// leaves the results of the run before it, and the view shows them with their own range.
TEST_F(TableViewTest, ARefusedRunLeavesTheRangeOfTheResultsShown)
{
    generate(rtTabela);
    // The range of the first successful run, kept so each refused run can be compared with it.
    QString range;
    withTableView([&](TOknoTab& t) { range = t.Label2->text(); });
    ASSERT_TRUE(range.contains(QStringLiteral("02:00:00"))) << range.toStdString();
    struct Case {
        const char* what;
        std::function<void()> spoil;
        QString message;
    };
    // Both cases are refused before any data is read. The second case overrides the first case's
    // bad range with a valid one, so only the grid fault refuses it.
    const Case cases[] = {
        {"a range that ends before it starts",
         [&] { setRange(days(kStart + 10 * archive::kMsPerHour), days(kStart + 9 * archive::kMsPerHour)); },
         QStringLiteral("Nieprawidłowe wartości przedziału czasu.")},
        {"a faulty grid",
         [&] {
             setRange(days(kStart + 10 * archive::kMsPerHour), days(kStart + 11 * archive::kMsPerHour));
             // A non-numeric id in row 0 is the grid fault.
             uiOf(w).StringGridPkt->item(0, gcId)->setText(QStringLiteral("x"));
         },
         QStringLiteral("Błąd parametru w wierszu:")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        // Cleared before each run so the refusal is the only message counted.
        messages.shown.clear();
        w->BtnRaportClick();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_TRUE(messages.shown[0].text.startsWith(c.message)) << messages.shown[0].text.toStdString();
        // The earlier results are kept, so Tabela stays offered after a refusal.
        ASSERT_TRUE(uiOf(w).BtnTabela->isEnabled());
        withTableView([&](TOknoTab& t) {
            // The view shows the range of the results it holds, not the refused range.
            EXPECT_EQ(t.Label2->text(), range);
            EXPECT_EQ(t.Label11->text(), QStringLiteral("Liczba rekordów:  2"));
        });
    }
}

TEST_F(TableViewTest, ZmienneAndZestawienieHideTheLegend)
{
    struct Case {
        int type;
        QStringList titles;
        bool summary;
        QString firstRow;
    } cases[] = {
        {rtZmienne, {"Name", "Result", "Unit", "Descript"}, true, "Moc|2|kW|moc czynna"},
        {rtZestawienie, {"Name", "Unit", "Top1", "Top2", "Rest", "Total"}, false, "Moc|kW|0|0|8|8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The second case reuses the samples written by the first, because `written_` is already
        // set.
        generate(c.type);
        // The format prints up to three decimals with no trailing zeros, so the expected texts
        // below hold whole numbers.
        uiOf(w).EditFormat->setText(QStringLiteral("0.###"));
        withTableView([&](TOknoTab& t) {
            EXPECT_EQ(titles(t), c.titles);
            // The panel's top alone: the legend hidden, what stays in sight whole inside it.
            EXPECT_GE(t.Panel1->height(), 48);
            EXPECT_EQ(t.BtnPodsumowanie->isVisible(), c.summary);
            // Both types hide every legend label.
            for (const QLabel* l : t.Legend)
                EXPECT_FALSE(l->isVisible());
            // Every visible child of the panel has to lie wholly inside the panel's rectangle.
            for (const QWidget* child : t.Panel1->findChildren<QWidget*>())
                if (child->isVisible())
                    EXPECT_TRUE(t.Panel1->rect().contains(child->geometry())) << child->objectName().toStdString();
            QStringList first;
            for (int col = 0; col < c.titles.size(); ++col)
                first << cell(t, 0, col);
            EXPECT_EQ(first.join(QLatin1Char('|')), c.firstRow);
        });
        if (c.type == rtZestawienie) {
            // The statement walk took the template's peak periods into the generation's results.
            EXPECT_EQ(w->generation().results().peaks.SummerStart, (std::array<uint16_t, 2>{1, 4}));
            EXPECT_EQ(w->generation().results().peaks.SummerEnd, (std::array<uint16_t, 2>{30, 9}));
            EXPECT_EQ(w->generation().results().peaks.SummerPeaks[3], (std::array<uint16_t, 2>{22, 0}));
            EXPECT_EQ(w->generation().results().peaks.WinterStart, (std::array<uint16_t, 2>{1, 10}));
            EXPECT_EQ(w->generation().results().peaks.WinterPeaks[2], (std::array<uint16_t, 2>{16, 0}));
        }
        // Cleared before the next case, whose generate() calls start() and adds the report again.
        windows = RaportWindows();
        group = nullptr;
    }
}

TEST_F(TableViewTest, ExportsFromTheButtons)
{
    const fs::path csv = dir.path() / "out.csv";
    std::vector<QString> opened;
    // Records each file handed to the desktop program.
    services.openDocument = [&](const QString& f) {
        opened.push_back(f);
        return false; // no spreadsheet program here: the user saves the workbook
    };
    generate(rtTabela);
    withTableView([&](TOknoTab& t) {
        // The next file dialog answers with this path.
        files.next = q(csv);
        t.ToFileBtn->click();
        const std::vector<uint8_t> bytes = testsupport::readBytes(csv);
        const std::string text(bytes.begin(), bytes.end());
        // The header names only the shown columns. Each data row writes all nine fields, each
        // followed by ';', and the six unused fields stay empty.
        EXPECT_EQ(text, "Time;Moc;Temp;\n2026-03-10 00:00:00;3;5;;;;;;;\n2026-03-10 01:00:00;10;---;;;;;;;\n");

        // An existing file: "No" keeps it.
        messages.answer = MsgResult::No;
        // Writes a four-byte file in the target's place, so an unchanged size shows that "No" left
        // it alone.
        std::ofstream(csv) << "keep";
        t.ToFileBtn->click();
        ASSERT_FALSE(messages.shown.empty());
        EXPECT_EQ(messages.shown.back().caption, QStringLiteral("Uwaga"));
        EXPECT_EQ(testsupport::readBytes(csv).size(), 4u);

        const fs::path xlsx = dir.path() / "arkusz.xlsx";
        files.next = q(xlsx);
        // Button1 builds the workbook. It hands the workbook to openDocument, whose false answer
        // makes the view ask for a place to save it.
        t.Button1->click();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_TRUE(opened[0].endsWith(QStringLiteral(".xlsx")));
        EXPECT_FALSE(QFileInfo::exists(opened[0])) << "the temporary workbook is removed once saved";
        ASSERT_TRUE(fs::exists(xlsx));
        EXPECT_EQ(messages.shown.back().caption, QStringLiteral("Informacja"));
        EXPECT_TRUE(messages.shown.back().text.endsWith(q(xlsx))) << "the user is told where it went";
        const std::vector<uint8_t> zip = testsupport::readBytes(xlsx);
        ASSERT_GT(zip.size(), 4u);
        // An xlsx workbook is a zip archive, and a zip archive starts with "PK".
        EXPECT_EQ(std::string(zip.begin(), zip.begin() + 2), "PK");
    });
}

// Both exports are the user's files: his umask decides their mode, as for any new file.
TEST_F(TableViewTest, BothExportsTakeTheirModeFromTheUmask)
{
    std::vector<fs::perms> handedOver;
    services.openDocument = [&](const QString& f) {
        // Records the mode of the temporary workbook at the moment it is handed over, before it is
        // removed.
        handedOver.push_back(fs::status(f.toStdString()).permissions());
        return false; // no spreadsheet program here: the user saves the workbook
    };
    generate(rtTabela);
    withTableView([&](TOknoTab& t) {
        // Mask 022 should give 0644 and mask 027 should give 0640, because a new file is created
        // with 0666 with the mask's bits removed.
        for (const mode_t mask : {mode_t(022), mode_t(027)}) {
            SCOPED_TRACE(mask);
            const fs::path csv = dir.path() / ("out" + std::to_string(mask) + ".csv");
            const fs::path xlsx = dir.path() / ("out" + std::to_string(mask) + ".xlsx");
            // The umask applies to the whole process, so it is set only around the two exports and
            // restored before the checks.
            const mode_t old = ::umask(mask);
            files.next = q(csv);
            t.ToFileBtn->click();
            files.next = q(xlsx);
            t.Button1->click();
            ::umask(old);
            const fs::perms expected = static_cast<fs::perms>(0666 & ~mask);
            ASSERT_TRUE(fs::exists(csv));
            ASSERT_TRUE(fs::exists(xlsx));
            EXPECT_EQ(fs::status(csv).permissions(), expected);
            EXPECT_EQ(fs::status(xlsx).permissions(), expected);
            ASSERT_FALSE(handedOver.empty());
            EXPECT_EQ(handedOver.back(), expected) << "the workbook handed to the spreadsheet program";
        }
    });
}

// Eight variables fill both legend columns: each line shows whole, below the buttons, at the
// window's first size and at its smallest.
TEST_F(TableViewTest, TheLegendOfEightVariablesIsNotCoveredByTheButtons)
{
    std::vector<TemplateRow> rows;
    for (int i = 1; i <= 8; ++i) {
        // Only the first two rows use variables 1 and 2; the other six repeat variable 1, so all
        // eight rows have data and a legend line.
        TemplateRow r = cells(i <= 2 ? std::to_string(i) : "1", "średnia");
        r[gcNazwa] = "Zmienna" + std::to_string(i);
        r[gcJednostka] = "kW";
        // Long descriptions make the legend lines wide enough to reach toward the buttons.
        r[gcOpis] = platform::utf8ToCp1250("opis zmiennej numer " + std::to_string(i) + " w kotłowni");
        rows.push_back(r);
    }
    generate(rtTabela, rows);
    withTableView([&](TOknoTab& t) {
        auto check = [&](const char* size) {
            SCOPED_TRACE(size);
            // Lets pending layout and resize events run before geometry is measured.
            QCoreApplication::processEvents();
            for (const QLabel* l : t.Legend) {
                SCOPED_TRACE(l->text().toStdString());
                ASSERT_TRUE(l->isVisible());
                EXPECT_TRUE(l->text().startsWith(QStringLiteral("Zmienna")));
                // Where the label draws its text, however wide the label is.
                const QRect contents = l->contentsRect();
                // The rectangle covers the width of the text itself, so a wide label whose empty
                // part lies under a button still passes.
                const QRect text(l->mapTo(&t, contents.topLeft()),
                                 QSize(l->fontMetrics().horizontalAdvance(l->text()), contents.height()));
                for (const QPushButton* b : {t.ToFileBtn, t.Button1, t.BtnPodsumowanie}) {
                    const QRect button(b->mapTo(&t, QPoint(0, 0)), b->size());
                    EXPECT_FALSE(text.intersects(button)) << b->text().toStdString();
                }
                EXPECT_GE(l->height(), l->fontMetrics().height()) << "no line cut at the bottom";
                EXPECT_TRUE(t.Panel1->rect().contains(l->geometry()));
            }
        };
        // At the first size each line must also fit whole; at the smallest size only the overlap,
        // height and containment checks apply.
        check("first");
        for (const QLabel* l : t.Legend)
            EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(l->text()))
                << "whole: " << l->text().toStdString();
        savePicture(&t, dir.path(), "raport-table-view-eight.png", 400);
        // The window is shrunk to its minimum size to test the tightest layout.
        t.resize(t.minimumSize());
        check("smallest");
    });
}

TEST_F(TableViewTest, AMissingWorkTableIsReportedAndGenerateReleased)
{
    generate(rtTabela);
    // Generation is locked by hand, so the test can show that the failure unlocks it.
    w->LockGenerate(true);
    // Removes the work table that the generation wrote.
    fs::remove(program / kWorkTableFile);
    uiOf(w).BtnTabela->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Nie można otworzyć pliku tymczasowego.\r")));
    EXPECT_TRUE(messages.shown[0].text.endsWith(QStringLiteral("~temp.db")));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Błąd"));
    // The failure forgets the generated report and re-enables both generate controls.
    EXPECT_EQ(w->GeneratedNode, nullptr);
    EXPECT_TRUE(uiOf(w).BtnRaport->isEnabled());
    EXPECT_TRUE(uiOf(w).mGenerujrap->isEnabled());
    EXPECT_EQ(liveWindow<TOknoTab>("OknoTab"), nullptr);
    // The results are gone: their view is offered nowhere, so no entry is left that does nothing.
    EXPECT_FALSE(uiOf(w).BtnTabela->isEnabled());
    EXPECT_FALSE(uiOf(w).mTabela->isEnabled());
}

TEST_F(TableViewTest, AWorkTableOfAnotherTypeIsReportedWithoutAWindow)
{
    generate(rtZmienne);
    QTreeWidgetItem* node = w->GeneratedNode;
    // The combo is changed after the generation, and the view reads its fields by the selected
    // type, so it asks for Top1 .. Total in a Zmienne table.
    uiOf(w).ComboTyp->setCurrentIndex(rtZestawienie); // fields Top1 .. Total are not in the table
    // Queued so that a wrongly shown modal view is reported and closed instead of blocking the
    // test.
    QTimer::singleShot(0, [] {
        if (liveWindow<TOknoTab>("OknoTab")) {
            ADD_FAILURE() << "the table view was shown";
            liveWindow<TOknoTab>("OknoTab")->reject();
        }
    });
    w->BtnTabelaClick();
    ASSERT_EQ(messages.shown.size(), 1u);
    // What failed, the table's path, then why on a line of its own.
    const QString failed = QStringLiteral("Nie można otworzyć pliku tymczasowego.\r") + q(program / kWorkTableFile) + "\n";
    EXPECT_TRUE(messages.shown[0].text.startsWith(failed)) << messages.shown[0].text.toStdString();
    // Something follows the path line: the reason.
    EXPECT_GT(messages.shown[0].text.size(), failed.size());
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Błąd"));
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(liveWindow<TOknoTab>("OknoTab"), nullptr);
    EXPECT_EQ(w->GeneratedNode, node) << "only a tabela failure forgets the generated report";
}

// A work table that cannot be read is told in Polish: what failed, the file, then why, never
// SQLite's English words.
TEST_F(TableViewTest, AnUnreadableWorkTableIsToldInPolish)
{
    const fs::path file = program / kWorkTableFile;
    // Opens the file for reading and writing without truncating it and writes `bytes` at offset
    // `at`, leaving the rest of the file as it was.
    const auto overwrite = [&file](std::streamoff at, const std::string& bytes) {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(at);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    struct Case {
        const char* what;
        int generated, viewed; // report types
        std::function<void()> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"not a database", rtZmienne, rtZmienne, [&] { overwrite(0, std::string(200, 'x')); }, "plik nie jest bazą danych"},
        {"a damaged page", rtZmienne, rtZmienne, [&] { overwrite(4096, std::string(4096, '\xff')); },
         "uszkodzona struktura pliku bazy danych"},
        {"a folder in its place", rtZestawienie, rtZestawienie,
         [&] {
             fs::remove(file);
             fs::create_directory(file);
         },
         "w miejscu pliku jest folder"},
        {"no file", rtNTabela, rtNTabela, [&] { fs::remove(file); }, "brak pliku"},
        {"a database without the table", rtZmienne, rtZmienne,
         [&] {
             fs::remove(file);
             platform::tables::Database db;
             // A new database in the table's place that holds only another table.
             ASSERT_TRUE(db.open(file, platform::tables::Database::Mode::Create));
             ASSERT_TRUE(db.exec("CREATE TABLE inna (x INTEGER)"));
         },
         "brak tabeli ~temp w pliku"},
        {"the table of another type", rtZmienne, rtZestawienie, [] {}, "brak pola Top1 w tabeli ~temp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        generate(c.generated);
        // The view type is set after the generation, so "generated" and "viewed" may differ.
        uiOf(w).ComboTyp->setCurrentIndex(c.viewed);
        c.damage();
        QTimer::singleShot(0, [] {
            if (liveWindow<TOknoTab>("OknoTab")) {
                ADD_FAILURE() << "the table view was shown";
                liveWindow<TOknoTab>("OknoTab")->reject();
            }
        });
        w->BtnTabelaClick();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text.toStdString(),
                  "Nie można otworzyć pliku tymczasowego.\r" + file.string() + "\n" + c.reason);
        EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Błąd"));
        messages.shown.clear();
        windows = RaportWindows();
        group = nullptr;
        // remove_all also takes away the folder left by the folder case, so the next generation
        // can write the file.
        fs::remove_all(file);
    }
}

// A result far larger than a screen opens reading only the pages on screen, and jumping to its
// end reads only the last page.
TEST_F(TableViewTest, ALargeResultOpensWithoutReadingItWhole)
{
    generate(rtTabela);
    const int64_t n = 300'000;
    {
        // The scope closes the work table before the view opens it. It replaces the generated
        // table with `n` rows.
        SqliteWorkTable work(program);
        ASSERT_TRUE(work.create(workTableB()));
        for (int64_t i = 0; i < n; ++i) {
            // Rows are one second apart and column 1 holds the row number; the other seven fields
            // are empty.
            const platform::tables::Value v[] = {kStart + i * 1000, static_cast<double>(i), {}, {}, {}, {}, {}, {}, {}};
            ASSERT_TRUE(work.append(v));
        }
        ASSERT_TRUE(work.close());
    }
    withTableView([&](TOknoTab& t) {
        QCoreApplication::processEvents();
        ASSERT_NE(t.model(), nullptr);
        // The row count is known without reading the rows; only the pages shown are read.
        EXPECT_EQ(t.model()->rowCount(), n);
        EXPECT_EQ(t.Label11->text(), QStringLiteral("Liczba rekordów:  300000"));
        EXPECT_LE(t.model()->pagesRead(), 2);
        t.NavButtons[3]->click();
        QCoreApplication::processEvents();
        // The last row holds n − 1 = 299999 in column 1.
        EXPECT_EQ(cell(t, static_cast<int>(n - 1), 1), QString::number(n - 1));
        EXPECT_LE(t.model()->pagesRead(), 5);
        // However far the view jumps, the model keeps no more pages than its limit.
        EXPECT_LE(t.model()->pagesKept(), WorkTableModel::kKeptPages);
    });
}

namespace uitest {

// xdg-open would start and "succeed" with no program for the type; the desktop's answer decides.
TEST(DesktopProgramTest, NoDefaultProgramForTheTypeMeansNotOpened)
{
    testsupport::TempFolder bin;
    const fs::path script = bin.path() / "xdg-mime";
    // The fake xdg-mime exits with success but prints no program name.
    std::ofstream(script) << "#!/bin/sh\nexit 0\n"; // names no program
    // The script must be executable to be found and run through PATH.
    fs::permissions(script, fs::perms::owner_all);
    const QByteArray path = qgetenv("PATH");
    // PATH holds only the temporary folder, so the fake script is the xdg-mime that runs.
    qputenv("PATH", QByteArray::fromStdString(bin.path().string()));
    const bool opened = openWithDesktopProgram(q(bin.path() / "a.xlsx"));
    // PATH is restored before the check, so a failed expectation leaves the process environment
    // unchanged.
    qputenv("PATH", path);
    EXPECT_FALSE(opened);
}

} // namespace uitest
