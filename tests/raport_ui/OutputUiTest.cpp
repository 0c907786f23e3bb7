// The Wykres and Podgląd/Drukuj commands through the real main window: the chart view with its
// tabs, pixels, read-out, parameters dialog, copy and save; the report through the print options
// to a file and to the preview; the faults of a chart report and of a failed write.
#include "UiTestSupport.h"

#include "platform/chart/ChartWidget.h"
#include "raport/core/ReportTypes.h"
#include "raport/ui/DlgParam.h"
#include "raport/ui/OknoWkr.h"

#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QRadioButton>
#include <QXmlStreamReader>

#include "platform/reportengine/ui/PrintOutput.h"

using namespace uitest;
using archive::msOf;
using archive::TimeMs;
using testsupport::quote;
using testsupport::run;

namespace {

// All samples and the report range are placed relative to this start.
const TimeMs kStart = msOf(2026, 3, 10, 8, 0, 0, 0);
const TimeMs kMin = archive::kMsPerMinute;
const QColor kGreen(0, 128, 0), kBlue(0, 0, 255), kRed(255, 0, 0);

// Converts archive milliseconds to the date value that the range fields and the chart's x axis
// use.
double days(TimeMs ms) { return platform::msToDateTime(ms); }

// Counts pixels exactly equal to c inside in, bottom and right edges included; a null rectangle
// means the whole image. Pixels blended by antialiasing do not match.
int countColour(const QImage& image, QColor c, QRect in = {})
{
    if (in.isNull())
        in = image.rect();
    int n = 0;
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x)
            n += image.pixelColor(x, y) == c;
    return n;
}

// Builds a chart report through the main window and runs the chart command, with its modal windows
// answered by callbacks.
class OutputTest : public RaportUiTest {
protected:
    // Generates a chart report of two variables over ten minutes, one row per kind given.
    void generate(std::vector<const char*> kinds, int type = rtWykres)
    {
        // One sample of each variable a minute, at 1 s and 2 s past it: variable 1 rises from 10
        // to 19 (m = 9 gives 19), variable 2 from 2 to 6.5.
        std::vector<testsupport::Sample> s;
        for (int m = 0; m < 10; ++m) {
            s.push_back({kStart + m * kMin + 1000, 1, 10.0 + m});
            s.push_back({kStart + m * kMin + 2000, 2, 2.0 + m / 2.0});
        }
        // The data is written only on the first call, so a second generate in one test reuses the
        // same samples.
        if (!written_)
            testsupport::writeSamples(data, s);
        written_ = true;
        ReportTemplate t = newTemplate();
        t.head.reportType = type;
        t.head.period = 2; // 1 min
        // Colour codes for the first and second row; only two exist, so kinds may hold at most two
        // entries.
        const char* colours[] = {"2", "12"};
        for (size_t i = 0; i < kinds.size(); ++i) {
            // Row i shows variable i+1 as an average; the first row is named Moc and any later one
            // Temp.
            TemplateRow r = cells(std::to_string(i + 1), "średnia");
            r[gcNazwa] = i == 0 ? "Moc" : "Temp";
            r[gcJednostka] = "kW";
            // The chart kind text, such as "A-liniowy", is converted to CP1250 before going into
            // the template.
            r[gcWykres] = platform::utf8ToCp1250(kinds[i]);
            r[gcKolor] = colours[i];
            t.rows.push_back(r);
        }
        t.header = {platform::utf8ToCp1250("Kotłownia Żerań")};
        t.set(tfCheckN1, true);
        writeTemplate("r.rap", t);
        start();
        node = addReport(QStringLiteral("Raport wykresu"), QStringLiteral("r.rap"), data);
        select(node);
        // The range covers the ten minutes of data, kStart to kStart plus 10 minutes.
        setRange(days(kStart), days(kStart + 10 * kMin));
        w->BtnRaportClick();
        // Generation must have finished for this node, or the chart and print commands have
        // nothing to show.
        ASSERT_EQ(w->GeneratedNode, node);
        // Messages from generation are dropped, so each test sees only its own.
        messages.shown.clear();
    }

    // Runs the Wykres command; `f` gets the shown view.
    template <class F>
    void withChartView(F f)
    {
        bool shown = false;
        // The chart view runs modally, so checks happen inside this callback while it is shown.
        // Any other dialog goes to onNested, or is rejected when none is set.
        onModal = [&](QDialog& d) {
            if (auto* v = qobject_cast<TOknoWkr*>(&d)) {
                shown = true;
                EXPECT_EQ(v, liveWindow<TOknoWkr>("OknoWkr"));
                f(*v);
                return int(QDialog::Rejected);
            }
            return onNested ? onNested(d) : int(QDialog::Rejected);
        };
        uiOf(w).BtnWykres->click();
        EXPECT_TRUE(shown) << "the chart view is not shown";
        // The view must be freed once its modal run ends.
        EXPECT_EQ(liveWindow<TOknoWkr>("OknoWkr"), nullptr) << "freed after the modal showing";
        // Both callbacks are cleared so a later command runs without them.
        onModal = nullptr;
        onNested = nullptr;
    }

    QTreeWidgetItem* node = nullptr;
    bool written_ = false;
    // Dialogs the chart view opens while it is shown.
    std::function<int(QDialog&)> onNested;
};

TEST_F(OutputTest, TheChartViewDrawsEachRowOnItsChart)
{
    // Chart A gets the line row and chart B the bar row.
    generate({"A-liniowy", "B-słupkowy"});
    withChartView([&](TOknoWkr& v) {
        EXPECT_EQ(v.windowTitle(), QStringLiteral("Raport wykresu"));
        EXPECT_TRUE(v.PageControl1->isTabVisible(0));
        EXPECT_TRUE(v.PageControl1->isTabVisible(1));
        v.resize(800, 600);
        // Rendering off screen at a fixed size makes the pixel counts independent of the window.
        const QImage a = v.DBChart1->render(QSize(600, 400));
        const QImage b = v.DBChart2->render(QSize(600, 400));
        EXPECT_GT(countColour(a, kGreen), 50);
        // Blue is the bar row's colour, which is drawn on chart B only.
        EXPECT_EQ(countColour(a, kBlue), 0);
        EXPECT_GT(countColour(b, kBlue), 200); // bars
        // Legend entries: the variable only; hidden level lines are left out.
        const platform::chart::Chart& c = v.DBChart1->chart();
        // Chart A holds three series: Moc first, then level lines, of which series 1 starts
        // inactive.
        ASSERT_EQ(c.seriesCount(), 3u);
        EXPECT_EQ(c.series(0).title, QStringLiteral("Moc"));
        EXPECT_EQ(c.series(0).size(), 10u);
        EXPECT_FALSE(c.series(1).active);
    });
}

TEST_F(OutputTest, TabsOfAnUnusedChartAreHidden)
{
    // When every row uses one chart, the other chart's tab is hidden and the used chart is active.
    const struct {
        std::vector<const char*> kinds;
        bool a, b;
        int active;
    } cases[] = {{{"B-liniowy", "B-punktowy"}, false, true, 1}, {{"A-liniowy", "A-schodkowy"}, true, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kinds[0]);
        generate(c.kinds);
        withChartView([&](TOknoWkr& v) {
            EXPECT_EQ(v.PageControl1->isTabVisible(0), c.a);
            EXPECT_EQ(v.PageControl1->isTabVisible(1), c.b);
            EXPECT_EQ(v.activeChart(), c.active);
        });
        // Resetting windows and group lets generate run again in the same test; written_ stays
        // true, so the data is not written twice.
        windows = RaportWindows();
        group = nullptr;
    }
}

TEST_F(OutputTest, TheReadOutFollowsTheMouseInsideThePlot)
{
    generate({"A-liniowy"});
    withChartView([&](TOknoWkr& v) {
        v.resize(800, 600);
        // Lets the resize take effect so the frame read below matches the drawn plot.
        QCoreApplication::processEvents();
        platform::chart::ChartWidget* c = v.DBChart1;
        const platform::chart::Frame f = c->frame();
        auto move = [&](QPointF pos) {
            QMouseEvent e(QEvent::MouseMove, pos, c->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(c, &e);
        };
        // Five minutes and half a second past the start, at 12.5: X shows 08:05:00, and Y shows
        // the value with a comma and two decimals.
        move(QPointF(f.toPixelX(days(kStart + 5 * kMin + 500)), f.toPixelY(12.5)));
        EXPECT_EQ(v.LabelXa->text(), QStringLiteral(" X:  2026-03-10 08:05:00"));
        EXPECT_EQ(v.LabelYa->text(), QStringLiteral(" Y:  12,50"));
        move(f.plot.topLeft() - QPointF(3, 3)); // outside: the labels keep their text
        EXPECT_EQ(v.LabelYa->text(), QStringLiteral(" Y:  12,50"));
    });
}

TEST_F(OutputTest, TheParametersDialogSetsALevelLineAndTheScale)
{
    generate({"A-liniowy"});
    withChartView([&](TOknoWkr& v) {
        // Answers the dialog opened by Poziom, which must open on TabSheet4.
        onNested = [&](QDialog& d) {
            auto* p = qobject_cast<TDlgParam*>(&d);
            if (!p)
                return int(QDialog::Rejected);
            EXPECT_EQ(liveWindow<TDlgParam>("DlgParam"), p);
            EXPECT_EQ(p->PageControl->currentWidget(), p->TabSheet4);
            // Data from 10 to 19: the range in force.
            EXPECT_EQ(p->EditMinY->text(), QStringLiteral("10"));
            EXPECT_EQ(p->EditMaxY->text(), QStringLiteral("19"));
            EXPECT_FALSE(p->EditPoziom1->isEnabled());
            // Switching level 1 on marks it "tak" in grid row 1, column 2.
            p->CheckWysP1->click();
            EXPECT_EQ(p->StringGridPkt->item(1, 2)->text(), QStringLiteral("tak"));
            p->EditPoziom1->setText(QStringLiteral("15"));
            // Automatic scale checks and disables both ends.
            p->CheckAutoY->setChecked(false);
            // The box was unchecked without its signal and the handler is called directly, which
            // makes the ends editable; the real click below turns the automatic scale back on.
            p->CheckAutoYClick(true);
            EXPECT_TRUE(p->CheckMaxY->isEnabled());
            p->CheckAutoY->click();
            EXPECT_TRUE(p->CheckMaxY->isChecked() && p->CheckMinY->isChecked());
            EXPECT_FALSE(p->CheckMaxY->isEnabled() || p->EditMaxY->isEnabled());
            p->BOk->click();
            return int(QDialog::Accepted);
        };
        v.Poziom->trigger();
        EXPECT_EQ(liveWindow<TDlgParam>("DlgParam"), nullptr);
        // The level of 15 set in the dialog becomes series 1, a line through two points at 15.
        EXPECT_EQ(v.LevelA1(), 15.0);
        const platform::chart::Series& level = v.DBChart1->chart().series(1);
        EXPECT_TRUE(level.active);
        EXPECT_EQ(level.ys(), (std::vector<double>{15, 15}));
        // The line is drawn across the plot at 15.
        const QImage image = v.DBChart1->render(QSize(600, 400));
        // probe is only a paint device for Layout, which gives the same frame as the 600x400
        // render so the pixel row of 15 can be found.
        QImage probe(600, 400, QImage::Format_ARGB32);
        QPainter painter(&probe);
        const platform::chart::Frame f = platform::chart::Layout(v.DBChart1->chart(), painter, QRectF(0, 0, 600, 400));
        const int y = int(f.toPixelY(15));
        // A three-pixel band around that row must hold red over more than half the plot's width.
        EXPECT_GT(countColour(image, kRed, QRect(int(f.plot.left()), y - 1, int(f.plot.width()), 3)), int(f.plot.width() / 2));

        // A bad value-axis entry: the message, the dialog stays open until OK.
        onNested = [&](QDialog& d) {
            auto* p = qobject_cast<TDlgParam*>(&d);
            // Turning the automatic scale off makes the increment count. Zastosuj then rejects "x"
            // with one message, and Anuluj closes the dialog.
            p->CheckAutoY->click();
            p->EditIncY->setText(QStringLiteral("x"));
            p->BZastosuj->click();
            p->BAnuluj->click();
            return int(QDialog::Rejected);
        };
        messages.shown.clear();
        v.ParamY->trigger();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, QStringLiteral("Nieprawidłowe dane - oś Y."));
        EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Błąd"));
    });
}

TEST_F(OutputTest, CopyAndSaveTheChart)
{
    generate({"A-liniowy"});
    const fs::path svg = dir.path() / "wykres.svg";
    withChartView([&](TOknoWkr& v) {
        v.WykrCopy->trigger();
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        ASSERT_NE(mime, nullptr);
        EXPECT_TRUE(mime->data(QStringLiteral("image/svg+xml")).contains("<svg"));
        EXPECT_TRUE(mime->hasImage());

        // The name the next file chooser returns.
        files.next = q(svg);
        v.WykrSave->trigger();
        // The chooser opens in the main window's working folder.
        EXPECT_EQ(files.dirs.back(), w->WorkDir);
        std::ifstream in(svg);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        QXmlStreamReader xml(QByteArray::fromStdString(text));
        // The saved file must parse as XML and contain an svg element.
        bool root = false;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("svg"))
                root = true;
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        EXPECT_TRUE(root);
        EXPECT_NE(text.find("Moc"), std::string::npos);

        // An existing file is replaced only when the user says yes.
        std::ofstream(svg) << "old";
        // Refusing the overwrite must leave the three bytes of "old" in place.
        messages.answer = MsgResult::No;
        v.WykrSave->trigger();
        ASSERT_FALSE(messages.shown.empty());
        EXPECT_TRUE(messages.shown.back().text.startsWith(QStringLiteral("Plik o tej nazwie już istnieje.\n")));
        EXPECT_EQ(messages.shown.back().buttons, MsgButtons::YesNo);
        // Still the three bytes of "old", so the file was not replaced.
        EXPECT_EQ(testsupport::readBytes(svg).size(), 3u);
        messages.answer = MsgResult::Yes;
        v.WykrSave->trigger();
        EXPECT_GT(testsupport::readBytes(svg).size(), 100u);

        // A file that cannot be written: the file error, nothing else changes.
        messages.shown.clear();
        // The folder does not exist, so the write fails.
        files.next = q(dir.path() / "brak" / "w.svg");
        v.WykrSave->trigger();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Błąd"));
        // What failed and the file first, the system's reason after.
        const QString failed = QString::fromUtf8("Nie można zapisać pliku %1:\n").arg(files.next);
        EXPECT_TRUE(messages.shown[0].text.startsWith(failed)) << messages.shown[0].text.toStdString();
        // The system's reason follows the prefix, so the text is longer than the prefix alone.
        EXPECT_GT(messages.shown[0].text.size(), failed.size());
    });
}

TEST_F(OutputTest, ABadIncrementShowsNoView)
{
    generate({"A-liniowy"});
    // The increment of chart A is read when the command runs, and the error stops it before any
    // view is created.
    uiOf(w).ChartA.Inc->setText(QStringLiteral("abc"));
    uiOf(w).BtnWykres->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QString::fromUtf8("'abc' nie jest poprawną liczbą"));
    EXPECT_EQ(std::count(modalShown.begin(), modalShown.end(), QStringLiteral("OknoWkr")), 0);
    EXPECT_EQ(liveWindow<TOknoWkr>("OknoWkr"), nullptr);
}

TEST_F(OutputTest, TheChartReportToAPdfFileWithItsCharts)
{
    generate({"A-liniowy", "B-liniowy"});
    const fs::path pdf = dir.path() / "raport.pdf";
    files.next = q(pdf);
    // The report goes to the file choice, named by files.next.
    printTo(QStringLiteral("Plik"));
    EXPECT_TRUE(messages.shown.empty());
    ASSERT_TRUE(fs::exists(pdf));
    // pdftotext extracts the page text, so the header and the legend line can be searched.
    const std::string text = run("pdftotext -layout " + quote(pdf) + " -").out;
    EXPECT_NE(text.find("Kotłownia Żerań"), std::string::npos) << text;
    EXPECT_NE(text.find("A: Moc [kW]"), std::string::npos) << text;
    // Both charts are drawn: the series colours land on the page.
    ASSERT_EQ(run("pdftoppm -r 72 -aa no -aaVector no -png -f 1 -l 1 " + quote(pdf) + " " + quote(dir.path() / "page")).status, 0);
    // pdftoppm names the first page page-1.png after the given prefix.
    QImage page(q(dir.path() / "page-1.png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(countColour(page, kGreen), 20);
    EXPECT_GT(countColour(page, kBlue), 20);
}

TEST_F(OutputTest, AChartFieldErrorStopsTheReport)
{
    generate({"A-liniowy"});
    // With the automatic scale off, the Max field is parsed; "12x" stops the report before the
    // print options open and before any file is written.
    uiOf(w).ChartA.Auto->setChecked(false);
    uiOf(w).ChartA.Max->setText(QStringLiteral("12x"));
    files.next = q(dir.path() / "nie.pdf");
    printTo(QStringLiteral("Plik"));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Niewłaściwy format danych w polach edycyjnych - wykres A."));
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(std::count(modalShown.begin(), modalShown.end(), QStringLiteral("OpcjeWydruku")), 0);
    EXPECT_FALSE(fs::exists(dir.path() / "nie.pdf"));
}

TEST_F(OutputTest, AFailedWriteKeepsTheWorkingFolder)
{
    generate({"A-liniowy"});
    // The current folder before the failed write must still be current after it.
    const QString before = QDir::currentPath();
    files.next = q(dir.path() / "brak" / "raport.pdf");
    printTo(QStringLiteral("Plik"));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Błąd"));
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST_F(OutputTest, PreviewOfTheGeneratedReportOrThePlainLayout)
{
    generate({"A-liniowy"});
    int pages = 0;
    QString title;
    // Records the preview's title and page count; updatePreview lays out the pages before
    // pageCount is read.
    auto preview = [&](QDialog& d) {
        title = d.windowTitle();
        if (QPrintPreviewWidget* p = platform::reportengine::previewWidget(&d)) {
            p->updatePreview();
            pages = p->pageCount();
        }
    };
    printTo(QStringLiteral("Podgląd"), preview);
    EXPECT_EQ(title, QStringLiteral("Podgląd raportu"));
    EXPECT_GE(pages, 1);

    // Another node selected: the plain layout, which also reaches a file.
    select(addReport(QStringLiteral("Inny"), QStringLiteral("r.rap"), data));
    // A second node on the same template, which has not been generated, is printed in the plain
    // layout.
    files.next = q(dir.path() / "plain.txt");
    printTo(QStringLiteral("Plik"));
    std::ifstream in(dir.path() / "plain.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Raport"), std::string::npos);
    // The generated report's header is absent, showing that the plain layout was printed.
    EXPECT_EQ(text.find("Kotłownia"), std::string::npos) << text;
}

TEST_F(OutputTest, AnEventsReportWithoutItsAlarmTableMustBeGeneratedAgain)
{
    generate({"A-liniowy"});
    // The type changes after generation; printing then needs the Alarm table, and its absence
    // fails the print.
    uiOf(w).ComboTyp->setCurrentIndex(rtZdarzenia); // the data folder has no Alarm table
    messages.shown.clear();
    printTo(QStringLiteral("Plik"));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Nie można otworzyć pliku opisu zdarzeń.\n")))
        << messages.shown[0].text.toStdString();
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Błąd"));
    // The generated node is cleared and Raport is enabled, so the report must be generated again.
    EXPECT_EQ(w->GeneratedNode, nullptr);
    EXPECT_TRUE(uiOf(w).BtnRaport->isEnabled());
    EXPECT_EQ(std::count(modalShown.begin(), modalShown.end(), QStringLiteral("OpcjeWydruku")), 0);
}

TEST_F(OutputTest, TheSeriesGridChoosersSetColourAndShowing)
{
    generate({"A-liniowy"});
    withChartView([&](TOknoWkr& v) {
        onNested = [&](QDialog& d) {
            auto* p = qobject_cast<TDlgParam*>(&d);
            EXPECT_EQ(p->PageControl->currentWidget(), p->TabSheet3);
            QTableWidget* g = p->StringGridPkt;
            EXPECT_EQ(g->rowCount(), 3); // Moc, Poziom1, Poziom2
            // Stops before the item() calls below when the grid has another size.
            if (g->rowCount() != 3)
                return int(QDialog::Rejected);
            EXPECT_EQ(g->item(0, 1)->text(), QStringLiteral("32768"));
            // The colour chooser over the cell of "Moc", on the cell's colour.
            emit g->cellDoubleClicked(0, 1);
            // Double-clicking the colour cell of Moc shows the colour chooser on the cell's
            // current value.
            EXPECT_TRUE(p->ComboColor->isVisible());
            EXPECT_EQ(p->ComboColor->currentText(), QStringLiteral("32768"));
            p->ComboColor->setCurrentIndex(12);
            // activated commits the choice, hides the chooser and writes the new code into the
            // cell.
            emit p->ComboColor->activated(12);
            EXPECT_FALSE(p->ComboColor->isVisible());
            EXPECT_EQ(g->item(0, 1)->text(), QStringLiteral("16711680"));
            // "tak" for Poziom1 checks its box on the page "Poziomice".
            emit g->cellDoubleClicked(1, 2);
            EXPECT_TRUE(p->ComboTak->isVisible());
            p->ComboTak->setCurrentIndex(0);
            emit p->ComboTak->activated(0);
            EXPECT_EQ(g->item(1, 2)->text(), QStringLiteral("tak"));
            EXPECT_TRUE(p->CheckWysP1->isChecked());
            EXPECT_TRUE(p->EditPoziom1->isEnabled());
            // Moving on with the chooser shown writes its text.
            emit g->cellDoubleClicked(0, 2);
            // A yes/no chooser opened on Moc's showing cell and set to "nie" is committed when the
            // current cell moves.
            p->ComboTak->setCurrentIndex(1);
            g->setCurrentCell(2, 0);
            EXPECT_FALSE(p->ComboTak->isVisible());
            EXPECT_EQ(g->item(0, 2)->text(), QStringLiteral("nie"));
            p->BOk->click();
            return int(QDialog::Accepted);
        };
        v.ParamSerie->trigger();
        const platform::chart::Chart& c = v.DBChart1->chart();
        // After OK, Moc has the chosen colour and is hidden by "nie", while Poziom1 is shown.
        EXPECT_EQ(c.series(0).color, kBlue);
        EXPECT_FALSE(c.series(0).active);
        EXPECT_TRUE(c.series(1).active);
    });
}

// For the NTabela type, printing shows no message and never opens the print options.
TEST_F(OutputTest, AnNTabelaReportPrintsNothing)
{
    generate({"A-liniowy"});
    uiOf(w).ComboTyp->setCurrentIndex(rtNTabela);
    printTo(QStringLiteral("Plik"));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(std::count(modalShown.begin(), modalShown.end(), QStringLiteral("OpcjeWydruku")), 0);
}

} // namespace
