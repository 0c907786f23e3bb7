// Templates in and out of the main window's controls: a file loaded into the window and saved
// from it again comes back byte for byte; the load rules that set the window; the file commands
// with their questions and refusals.
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <cerrno>
#include <cstring>

using namespace uitest;
using platform::utf8ToCp1250;

namespace {

std::vector<uint8_t> bytesOf(const fs::path& p) { return testsupport::readBytes(p); }

// Tells whether a page's tab is visible in the main tab control.
bool tabShown(TOknoGl* w, QWidget* page) { return uiOf(w).PageControl1->isTabVisible(uiOf(w).PageControl1->indexOf(page)); }

// A template as the window writes it back: the title line is the report's node name and the
// check lists have no items to name.
ReportTemplate windowTemplate(int type)
{
    ReportTemplate t = newTemplate();
    t.head.reportType = type;
    t.lines[tlTitle] = "Raport";
    t.lines[tlAlarms] = t.lines[tlPriorities] = t.lines[tlGroups] = "";
    return t;
}

} // namespace

TEST_F(RaportUiTest, ATemplateGoesThroughTheWindowByteForByte)
{
    struct Case {
        const char* what;
        ReportTemplate t;
    };
    // Each case is written as a file, loaded into a new window and saved again; the saved bytes
    // must equal the written ones.
    std::vector<Case> cases;
    {
        ReportTemplate t = windowTemplate(rtTabela);
        t.head.period = 8;
        // Three header lines, one of them empty, and Polish text in the file's encoding, so empty
        // lines and non-ASCII bytes both come back as they were.
        t.header = {utf8ToCp1250("Zużycie energii – Łódź"), "", "linia 3"};
        t.rows = {cells("12", "średnia", "0", "100", "1,5", "-2"), cells("7", "exp", "$0*2")};
        t.rows[1][gcNumber] = "1"; // what an older file kept in column 0
        t.rows[0][gcNazwa] = utf8ToCp1250("Moc czynna");
        t.rows[0][gcJednostka] = "kW";
        cases.push_back({"tabela with header lines and rows", t});
    }
    {
        ReportTemplate t = windowTemplate(rtZestawienie);
        t.head.period = 15;
        t.lines[tlFormat] = "0.00";
        // Twelve values: summer dates, four summer times, winter dates and four winter times. The
        // dates are whole days and the times are day 1 plus a fraction, except one time, which
        // carries another date part that the window must keep.
        t.periods.values = {platform::EncodeDate(2026, 4, 2), platform::EncodeDate(2026, 9, 29),
                            platform::EncodeDateTime(2001, 1, 1, 6, 30, 0, 0), 1.0 + 13.25 / 24, 1.0 + 18.5 / 24,
                            1.0 + 21.0 / 24, platform::EncodeDate(2026, 10, 2), platform::EncodeDate(2027, 3, 30),
                            1.0 + 7.0 / 24, 1.0 + 12.0 / 24, 1.0 + 16.0 / 24, 1.0 + 20.75 / 24};
        t.rows = {cells("3", "przyrost")};
        cases.push_back({"zestawienie with its statement periods", t});
    }
    {
        ReportTemplate t = windowTemplate(rtWykres);
        // Many chart flags at once, with A and B set differently, so a swap between the two charts
        // would show in the bytes.
        t.head.flags = tfRadioCzas | tfCheckAWysT | tfCheckBWysX | tfCheckALog | tfCheckBMax | tfCheckAMin |
                       tfCheckAAutoMax | tfCheckBAutoMin | tfCheckN3 | tfCheckSummary;
        t.head.aIncX = 0;
        t.head.bIncX = 17;
        t.head.aMax = 12.5;
        t.head.aMin = -3.25;
        // Very small and very large numbers, so the window's number texts must keep them exactly.
        t.head.bMax = 1e-5;
        t.head.bMin = 250000;
        t.head.aInc = 0.5;
        t.head.bInc = 1e21;
        t.lines[tlATitle] = utf8ToCp1250("Temperatura zewnętrzna");
        t.lines[tlBTitle] = "";
        t.lines[tlAFormatX] = "hh:nn";
        t.lines[tlBFormatX] = "yyyy-mm-dd hh:nn:ss.zzz (pełny)";
        t.lines[tlBFormat] = "0.0 'kW'";
        t.rows = {cells("1", "maksimum"), cells("2", "minimum")};
        t.rows[0][gcWykres] = utf8ToCp1250("B-słupkowy");
        t.rows[0][gcKolor] = "9";
        cases.push_back({"wykres with both chart set-ups", t});
    }
    {
        ReportTemplate t = windowTemplate(rtNTabela);
        t.head.flags = tfRadioOkres | tfRadioWszyP | tfCheckZal | tfCheckPot;
        t.head.periodDays = 31;
        // Day 1 plus 6 h 15 min 30 s, so a time with seconds must come back exactly.
        t.head.periodTime = 1.0 + (6 * 3600 + 15 * 60 + 30) / 86400.0;
        t.head.period = 14;
        for (int i = 0; i < 20; ++i)
            t.rows.push_back(cells(std::to_string(100 + i), "ostatnia"));
        cases.push_back({"N-tabela in period mode", t});
    }
    {
        ReportTemplate t = windowTemplate(rtZdarzenia);
        t.head.flags = tfRadioWszyA | tfRadioWszyG | tfCheckWyl;
        t.head.reportType = -1; // nothing selected
        cases.push_back({"no type selected, no rows", t});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path in = writeTemplate("in.rap", c.t);
        start();
        // The window writes the node name as the title line, and windowTemplate set that line to
        // "Raport", so the two match.
        w->NodeName = QStringLiteral("Raport");
        w->LoadTemplate(q(in));
        // A well-formed file loads without any message.
        EXPECT_TRUE(messages.shown.empty());
        const fs::path out = config / "out.rap";
        ASSERT_TRUE(w->SaveTemplate(q(out)));
        EXPECT_EQ(bytesOf(out), bytesOf(in));
        // Replaced so the next case starts a new window.
        windows = RaportWindows();
    }
}

TEST_F(RaportUiTest, LoadingSetsTheWindowForTheReportType)
{
    struct Case {
        int type;
        std::vector<int> hiddenColumns;
        bool periodEnabled, formatEnabled, chartsEnabled;
    };
    // The columns hidden and the controls enabled depend only on the report type.
    const Case cases[] = {
        {rtTabela, {7, 8}, true, false, false},     {rtNTabela, {7, 8}, true, false, false},
        {rtZmienne, {6, 7, 8}, true, true, false},  {rtZestawienie, {6, 7, 8}, true, true, false},
        {rtWykres, {6}, true, false, true},         {rtZdarzenia, {}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ReportTemplate t = windowTemplate(c.type);
        t.header = {"a", "b"};
        t.rows = {cells("1", "suma"), cells("2", "suma"), cells("3", "suma")};
        t.rows[0][gcNazwa] = platform::utf8ToCp1250("Wejście analogowe 1");
        t.rows[0][gcJednostka] = platform::utf8ToCp1250("m³/h");
        // The template's limits are shown as report-time limits; only A's maximum and B's minimum
        // are checked, so only those two fields are editable.
        t.head.aMax = 40;
        t.head.aMin = -5;
        t.head.bMax = 7.5;
        t.set(tfCheckAMax, true);
        t.set(tfCheckBMin, true);
        // Zestawienie uses the period mode, which disables the end-time pickers checked at the
        // end.
        t.set(tfRadioCzas, c.type != rtZestawienie);
        t.set(tfRadioOkres, c.type == rtZestawienie);
        const fs::path p = writeTemplate("t.rap", t);
        start();
        w->NodeName = QStringLiteral("Węzeł");
        w->LoadTemplate(q(p));
        for (int col = 0; col < kGridColumns; ++col) {
            const bool hidden = std::find(c.hiddenColumns.begin(), c.hiddenColumns.end(), col) != c.hiddenColumns.end();
            EXPECT_EQ(uiOf(w).StringGridPkt->isColumnHidden(col), hidden) << "column " << col;
        }
        EXPECT_EQ(uiOf(w).ComboOkres->isEnabled(), c.periodEnabled);
        EXPECT_EQ(uiOf(w).EditFormat->isEnabled(), c.formatEnabled);
        EXPECT_EQ(uiOf(w).PageControl2->isEnabled(), c.chartsEnabled);
        // The title field takes the node name, not the template's title line.
        EXPECT_EQ(uiOf(w).EditTitle->text(), QStringLiteral("Węzeł"));
        // Label10 shows the number of rows, here three.
        EXPECT_EQ(uiOf(w).Label10->text(), QStringLiteral("3"));
        EXPECT_EQ(uiOf(w).Memo2->toPlainText(), QStringLiteral("a\nb"));
        EXPECT_EQ(uiOf(w).StringGridPkt->item(2, 0)->text(), QStringLiteral("2")) << "rows count from 0";
        expectColumnsFit(uiOf(w).StringGridPkt);
        // The report-time limits: always the template's texts, editable where offered.
        EXPECT_EQ(uiOf(w).ChartA.DMax->text(), QStringLiteral("40"));
        EXPECT_EQ(uiOf(w).ChartA.DMin->text(), QStringLiteral("-5"));
        // The limit is shown with a decimal comma.
        EXPECT_EQ(uiOf(w).ChartB.DMax->text(), QStringLiteral("7,5"));
        EXPECT_TRUE(uiOf(w).ChartA.DMax->isEnabled());
        EXPECT_FALSE(uiOf(w).ChartA.DMin->isEnabled());
        EXPECT_FALSE(uiOf(w).ChartB.DMax->isEnabled());
        EXPECT_TRUE(uiOf(w).ChartB.DMin->isEnabled());
        EXPECT_EQ(uiOf(w).LDatePicker->isEnabled(), c.type != rtZestawienie);
        EXPECT_EQ(uiOf(w).LTimePicker->isEnabled(), c.type != rtZestawienie);
        windows = RaportWindows();
    }
}

TEST_F(RaportUiTest, AFileThatCannotBeReadLeavesTheEditorCleared)
{
    ReportTemplate t = windowTemplate(rtTabela);
    t.rows = {cells("1", "suma")};
    t.header = {"h"};
    const fs::path good = writeTemplate("good.rap", t);
    // A file shorter than the template head.
    std::ofstream(config / "short.rap", std::ios::binary) << "krótki";
    fs::create_directories(config / "folder.rap");
    struct Case {
        const char* what;
        fs::path file;
        bool message;
    };
    // A missing file clears the editor silently; a short file and a folder both clear it and show
    // one error.
    for (const Case& c : {Case{"missing", config / "brak.rap", false}, Case{"shorter than the head", config / "short.rap", true},
                          Case{"a folder", config / "folder.rap", true}}) {
        SCOPED_TRACE(c.what);
        start();
        // A good file is loaded first, so that the clearing is visible afterwards.
        w->LoadTemplate(q(good));
        ASSERT_EQ(uiOf(w).StringGridPkt->rowCount(), 1);
        messages.shown.clear();
        w->LoadTemplate(q(c.file));
        EXPECT_EQ(uiOf(w).StringGridPkt->rowCount(), 0);
        EXPECT_TRUE(uiOf(w).Memo1->toPlainText().isEmpty());
        EXPECT_TRUE(uiOf(w).Memo2->toPlainText().isEmpty());
        EXPECT_EQ(messages.shown.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Błąd"));
        }
        windows = RaportWindows();
    }
}

TEST_F(RaportUiTest, SaveKeepsTheModifiedMarkAndTheOldFileWhenNothingWasWritten)
{
    ReportTemplate t = windowTemplate(rtTabela);
    t.rows = {cells("1", "suma")};
    const fs::path p = writeTemplate("r.rap", t);
    const std::vector<uint8_t> before = bytesOf(p);
    struct Case {
        const char* what;
        std::function<void(TOknoGl*)> spoil;
        QString templatePath; // empty: the report's own file
        QString text;         // the start of the message
    };
    const Case cases[] = {
        {"a folder that does not exist", {}, q(config / "brak" / "r.rap"), QStringLiteral("Nie można utworzyć pliku.")},
        {"a folder in the template's place", [this](TOknoGl*) { fs::create_directories(config / "katalog.rap" / "w"); },
         q(config / "katalog.rap"),
         QStringLiteral("Nie można utworzyć pliku.\nNie można zastąpić pliku ") + q(config / "katalog.rap") +
             QStringLiteral(": w tym miejscu jest katalog (") + QString::fromLocal8Bit(std::strerror(EISDIR)) +
             QStringLiteral(").\nSzablon pozostaje oznaczony jako zmieniony.")},
        {"a header line \"===\"", [](TOknoGl* w) { uiOf(w).Memo1->setPlainText(QStringLiteral("góra\n===\ndół")); }, {},
         QStringLiteral("Szablonu nie zapisano: wiersz nagłówka 2")},
        {"a cell that is \";\"", [](TOknoGl* w) { uiOf(w).StringGridPkt->item(0, gcNazwa)->setText(QStringLiteral(";")); }, {},
         QStringLiteral("Szablonu nie zapisano: komórka")},
        {"a chart A number", [](TOknoGl* w) { uiOf(w).ChartA.Inc->setText(QStringLiteral("1.5")); }, {},
         QStringLiteral("Niewłaściwy format danych w polach edycyjnych Wykres A.")},
        {"a chart B number", [](TOknoGl* w) { uiOf(w).ChartB.Min->setText(QStringLiteral("x")); }, {},
         QStringLiteral("Niewłaściwy format danych w polach edycyjnych Wykres B.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        // The report's own file unless the case names another target.
        w->TemplatePath = c.templatePath.isEmpty() ? q(p) : c.templatePath;
        w->LoadTemplate(q(p));
        // The mark is set by hand before the save, so a failed save must leave it set.
        w->TemplateModified = true;
        if (c.spoil)
            c.spoil(w);
        messages.shown.clear();
        w->BtnZapiszClick();
        EXPECT_TRUE(w->TemplateModified);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_TRUE(messages.shown[0].text.startsWith(c.text)) << messages.shown[0].text.toStdString();
        EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Błąd"));
        // In every case the original file keeps its bytes.
        EXPECT_EQ(bytesOf(p), before);
        // The case with a missing folder must not create that folder.
        EXPECT_FALSE(fs::exists(config / "brak"));
        windows = RaportWindows();
    }
    // And a save that works clears the mark.
    start();
    w->TemplatePath = q(p);
    w->LoadTemplate(q(p));
    w->TemplateModified = true;
    uiOf(w).StringGridPkt->item(0, gcNazwa)->setText(QStringLiteral("Licznik"));
    w->BtnZapiszClick();
    EXPECT_FALSE(w->TemplateModified);
    ReportTemplate back;
    ASSERT_TRUE(loadTemplateFile(p, back).ok());
    EXPECT_EQ(back.rows[0][gcNazwa], "Licznik");
    // Only .rap files may remain in the configuration folder after a successful save.
    for (const auto& e : fs::directory_iterator(config))
        EXPECT_EQ(e.path().extension(), ".rap") << "no temporary file left: " << e.path();
}

TEST_F(RaportUiTest, SavingCopiesTheOfferedChartLimitsToTheReportPage)
{
    start();
    uiOf(w).ChartA.Max->setText(QStringLiteral("80"));
    uiOf(w).ChartA.Min->setText(QStringLiteral("-10"));
    uiOf(w).ChartB.Max->setText(QStringLiteral("3,5"));
    uiOf(w).ChartB.Min->setText(QStringLiteral("1"));
    // Only A's maximum and B's minimum are checked, so only those two are copied: A gets 80 and B
    // gets 1, while A's minimum and B's maximum show 0.
    uiOf(w).ChartA.CMax->setChecked(true);
    uiOf(w).ChartB.CMin->setChecked(true);
    ASSERT_TRUE(w->SaveTemplate(q(config / "x.rap")));
    EXPECT_EQ(uiOf(w).ChartA.DMax->text(), QStringLiteral("80"));
    EXPECT_EQ(uiOf(w).ChartA.DMin->text(), QStringLiteral("0"));
    EXPECT_EQ(uiOf(w).ChartB.DMax->text(), QStringLiteral("0"));
    EXPECT_EQ(uiOf(w).ChartB.DMin->text(), QStringLiteral("1"));
}

TEST_F(RaportUiTest, SaveAsAsksBeforeReplacingAFile)
{
    ReportTemplate t = windowTemplate(rtTabela);
    t.rows = {cells("1", "suma")};
    const fs::path mine = writeTemplate("moj.rap", t);
    ReportTemplate other = windowTemplate(rtZmienne);
    const fs::path existing = writeTemplate("inny.rap", other);
    const std::vector<uint8_t> existingBefore = bytesOf(existing);
    struct Case {
        const char* what;
        fs::path target;
        std::optional<MsgResult> answer; // nullopt: no question expected
        bool written;
    };
    const Case cases[] = {
        {"existing file, No", existing, MsgResult::No, false},
        {"existing file, Yes", existing, MsgResult::Yes, true},
        {"new file", config / "nowy.rap", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is rewritten before each case, because the "Yes" case replaces it.
        fs::remove(existing);
        writeTemplate("inny.rap", other);
        start();
        w->TemplatePath = q(mine);
        w->NodeName = QStringLiteral("Raport");
        w->LoadTemplate(q(mine));
        w->TemplateModified = true;
        files.next = q(c.target);
        // Records the folder each file dialog starts in.
        files.dirs.clear();
        messages.shown.clear();
        if (c.answer)
            messages.answers = {*c.answer};
        w->BtnZapiszJakoClick();
        ASSERT_EQ(files.dirs.size(), 1u);
        // The dialog starts in the configuration folder, given with a trailing '/'.
        EXPECT_EQ(files.dirs[0].toStdString(), config.string() + "/");
        ASSERT_EQ(messages.shown.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(messages.shown[0].text, QStringLiteral("Plik o tej nazwie już istnieje.\n") + q(c.target) +
                                                  QStringLiteral("\nCzy go zastąpić?"));
            EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Uwaga"));
            EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNo);
        }
        EXPECT_EQ(bytesOf(c.target), c.written ? bytesOf(mine) : existingBefore);
        // Save As writes a copy: the report's own path and its modified mark stay as they were.
        EXPECT_EQ(w->TemplatePath, q(mine));
        EXPECT_TRUE(w->TemplateModified);
        windows = RaportWindows();
    }
}

TEST_F(RaportUiTest, NewTemplateAsksAndKeepsTheSummaryFilterAndTitle)
{
    ReportTemplate t = windowTemplate(rtWykres);
    // Summary, one event kind and "all alarms" are set here, and the test then checks that a new
    // template keeps them.
    t.head.flags = tfRadioOkres | tfCheckSummary | tfCheckZal | tfRadioWszyA;
    t.head.period = 5;
    t.head.periodDays = 3;
    t.header = {"nagłówek"};
    t.rows = {cells("1", "suma")};
    const fs::path p = writeTemplate("r.rap", t);
    for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        SCOPED_TRACE(answer == MsgResult::Yes ? "Yes" : "No");
        start();
        w->NodeName = QStringLiteral("Węzeł");
        w->LoadTemplate(q(p));
        // A report-time limit changed by hand: "No" must keep 55, while "Yes" resets it to 0.
        uiOf(w).ChartA.DMax->setText(QStringLiteral("55"));
        messages.answers = {answer};
        messages.shown.clear();
        w->BtnNowyClick();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Funkcja spowoduje wykasowanie")));
        EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNo);
        const bool reset = answer == MsgResult::Yes;
        EXPECT_EQ(uiOf(w).ComboTyp->currentIndex(), reset ? rtTabela : rtWykres);
        EXPECT_EQ(uiOf(w).ComboOkres->currentIndex(), reset ? 0 : 5);
        EXPECT_EQ(uiOf(w).StringGridPkt->rowCount(), reset ? 0 : 1);
        EXPECT_EQ(uiOf(w).Memo1->toPlainText().isEmpty(), reset);
        EXPECT_EQ(uiOf(w).Memo2->toPlainText().isEmpty(), reset);
        EXPECT_EQ(uiOf(w).RadioCzas->isChecked(), reset);
        // The period field shows the template's three days, or 00 after the reset.
        EXPECT_EQ(uiOf(w).MaskOkres->text(), reset ? QStringLiteral("00") : QStringLiteral("03"));
        EXPECT_EQ(uiOf(w).ChartA.DMax->text(), reset ? QStringLiteral("0") : QStringLiteral("55"));
        // These three hold after either answer.
        EXPECT_EQ(uiOf(w).ChartA.Title->text(), QStringLiteral("Wykres"));
        EXPECT_EQ(uiOf(w).ChartA.IncX->currentText(), QStringLiteral("1 godz"));
        EXPECT_EQ(uiOf(w).EditFormat->text(), QStringLiteral("###0.###"));
        // What a new template keeps.
        EXPECT_TRUE(uiOf(w).CheckSummary->isChecked());
        EXPECT_TRUE(uiOf(w).CheckZal->isChecked());
        EXPECT_TRUE(uiOf(w).FilterA.Wszy->isChecked());
        EXPECT_TRUE(uiOf(w).FilterP.Wyb->isChecked());
        EXPECT_EQ(uiOf(w).EditTitle->text(), QStringLiteral("Węzeł"));
        if (reset) { // the default peak periods: summer from 1 April
            EXPECT_EQ(uiOf(w).PeakPickers[0]->value(), platform::EncodeDate(2009, 4, 1));
        }
        windows = RaportWindows();
    }
}

TEST_F(RaportUiTest, OpenLoadsAFileIntoTemplateEditingWithoutChangingTheReportsFile)
{
    ReportTemplate t = windowTemplate(rtWykres);
    t.rows = {cells("5", "ostatnia")};
    const fs::path other = writeTemplate("inny.rap", t);
    start();
    // The report's own file differs from the file opened, and opening must not change it.
    w->TemplatePath = q(config / "moj.rap");
    files.next = q(other);
    w->BtnOtworzClick();
    EXPECT_EQ(uiOf(w).ComboTyp->currentIndex(), rtWykres);
    EXPECT_EQ(uiOf(w).StringGridPkt->rowCount(), 1);
    EXPECT_EQ(w->TemplatePath, q(config / "moj.rap"));
    // The opened template is not yet saved to the report's file, so it is marked modified.
    EXPECT_TRUE(w->TemplateModified);
    EXPECT_TRUE(tabShown(w, uiOf(w).TabTyp));
    EXPECT_TRUE(tabShown(w, uiOf(w).TabSheet3));
    EXPECT_TRUE(tabShown(w, uiOf(w).TabWykres));
    EXPECT_FALSE(tabShown(w, uiOf(w).TabZdarzenia));
    EXPECT_FALSE(tabShown(w, uiOf(w).TabOkresy));
    EXPECT_FALSE(tabShown(w, uiOf(w).TabSheet1));
    EXPECT_EQ(uiOf(w).PageControl1->currentWidget(), uiOf(w).TabTyp);
    EXPECT_TRUE(uiOf(w).BtnZapisz->isEnabled());
    EXPECT_TRUE(uiOf(w).mZapiszJako->isEnabled());

    // A cancelled dialog changes nothing.
    files.next.clear();
    // With no file chosen the dialog counts as cancelled, and the type changed by hand stays.
    uiOf(w).ComboTyp->setCurrentIndex(rtTabela);
    w->BtnOtworzClick();
    EXPECT_EQ(uiOf(w).ComboTyp->currentIndex(), rtTabela);
}

// The real dialogs of Otwórz and Zapisz jako start in the report configuration folder whatever
// folder a dialog was used in before: an open and a save each finished in a folder of their own.
TEST_F(RaportUiTest, OpenAndSaveAsStartInTheConfigurationFolder)
{
    // Real Qt file dialogs replace the test's scripted ones.
    QtFileDialogs real;
    services.files = &real;
    const fs::path elsewhere = dir.path() / "Gdzie indziej";
    const fs::path another = dir.path() / "Jeszcze inny";
    fs::create_directories(elsewhere);
    fs::create_directories(another);
    ReportTemplate t = windowTemplate(rtWykres);
    t.rows = {cells("5", "ostatnia")};
    // The opened template lives in another folder, so the open dialog finishes elsewhere.
    fs::rename(writeTemplate("inny.rap", t), elsewhere / "inny.rap");
    writeTemplate("moj.rap", windowTemplate(rtTabela));
    // A report tree with one group "G" and one report "R" on moj.rap.
    std::ofstream(config / "raport.drz", std::ios::binary)
        << "[WEZEL01]\r\nWName=G\r\nR01Name=R\r\nR01File=moj.rap\r\nR01Data=" << data.string() << "/\r\n";
    start();
    // The report is edited in configuration mode.
    uiOf(w).mTrybKonfig->trigger();
    uiOf(w).RapTree->setCurrentItem(uiOf(w).RapTree->topLevelItem(0)->child(0));
    uiOf(w).BtnEdit->click();
    ASSERT_TRUE(w->TemplateEditing);

    // Each dialog, once it shows, tells its folder and is then answered: a file of `folder`
    // chosen, or cancelled.
    std::vector<std::string> startedIn;
    const auto answer = [&](const fs::path& folder, const char* name) {
        // The dialog is modal and blocks the click, so a timer polls every 10 ms until a visible
        // file dialog appears and then answers it.
        auto* poll = new QTimer(w);
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll, folder, name] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<QFileDialog*>(top);
                if (!d || !d->isVisible())
                    continue;
                // The poll is deleted once it has answered, so it handles exactly one dialog.
                poll->deleteLater();
                startedIn.push_back(d->directory().absolutePath().toStdString());
                if (!name) {
                    d->reject();
                    return;
                }
                // The dialog is moved away from where it started before it is accepted, so a later
                // dialog starting there again would show up in `startedIn`.
                d->setDirectory(q(folder));
                d->selectFile(q(folder / name));
                // accept is called through the meta-object, queued inside the dialog's own loop.
                QMetaObject::invokeMethod(d, "accept");
                return;
            }
        });
        poll->start(10);
    };
    answer(elsewhere, "inny.rap");
    uiOf(w).BtnOtworz->click();
    EXPECT_EQ(uiOf(w).ComboTyp->currentIndex(), rtWykres);
    answer(another, "kopia.rap");
    uiOf(w).BtnZapiszJako->click();
    EXPECT_TRUE(fs::exists(another / "kopia.rap"));
    // The last two dialogs are cancelled; they too must start in the configuration folder.
    answer({}, nullptr);
    uiOf(w).BtnZapiszJako->click();
    answer({}, nullptr);
    uiOf(w).BtnOtworz->click();
    // Normalised to match the absolute path the dialog reports.
    const std::string folder = fs::path(config).lexically_normal().string();
    EXPECT_EQ(startedIn, (std::vector<std::string>{folder, folder, folder, folder}));
    // Save As to another folder left the report's own path unchanged.
    EXPECT_EQ(w->TemplatePath, q(config / "moj.rap"));
}

TEST_F(RaportUiTest, CheckListTexts)
{
    QListWidget list;
    for (int i = 0; i < 4; ++i) {
        auto* item = new QListWidgetItem(QStringLiteral("a%1").arg(i), &list);
        item->setCheckState(Qt::Unchecked);
    }
    EXPECT_EQ(TOknoGl::CheckListToText(&list), "");
    // The list has four items, so 9 and -1 are out of range, "x" is no index and the "3" after the
    // last comma is skipped; only 0 and 2 are checked.
    TOknoGl::CheckListFromText(&list, "0,2,x,9,-1,3");
    EXPECT_EQ(TOknoGl::CheckListToText(&list), "0,2,") << "entries that are no index, and text after the last comma, are skipped";
    // Item 1 is checked by hand; loading empty text leaves it and the others checked.
    list.item(1)->setCheckState(Qt::Checked);
    TOknoGl::CheckListFromText(&list, "");
    EXPECT_EQ(TOknoGl::CheckListToText(&list), "0,1,2,") << "items are only ever checked";
}

namespace {

// The demo program folder; Raport starts on its report tree.
class DemoTemplatesTest : public RaportUiTest {
protected:
    void layOutDemo()
    {
        demo = dir.path() / "demo";
        // The demo tool must lay out the demo folder and exit with status 0; its output is
        // discarded.
        ASSERT_EQ(testsupport::run(std::string(KALVERO_DEMO_TOOL) + " '" + demo.string() + "' >/dev/null").status, 0);
        services.programFolder = demo;
    }
    QTreeWidgetItem* report(const QString& name) const
    {
        // Searches only the first top-level group and returns null if no report there has the
        // name.
        QTreeWidgetItem* group = uiOf(w).RapTree->topLevelItem(0);
        for (int i = 0; group && i < group->childCount(); ++i)
            if (group->child(i)->text(0) == name)
                return group->child(i);
        return nullptr;
    }
    // Template editing of a report on, `check` run, and off again.
    template <class F>
    void inEditor(QTreeWidgetItem* node, F check)
    {
        uiOf(w).RapTree->setCurrentItem(node);
        uiOf(w).BtnEdit->click();
        ASSERT_TRUE(w->TemplateEditing);
        check();
        // Any question shown on leaving the editor is answered No.
        messages.answer = MsgResult::No;
        uiOf(w).BtnEdit->click();
        ASSERT_FALSE(w->TemplateEditing);
    }
    fs::path demo;
};

// The end pickers go with "czas końcowy", the period fields with "okres".
void expectTimeModeFields(TOknoGl* w)
{
    const bool end = uiOf(w).RadioCzas->isChecked();
    const bool period = uiOf(w).RadioOkres->isChecked();
    // Exactly one time mode is chosen, and only its own fields are enabled.
    EXPECT_NE(end, period);
    EXPECT_EQ(uiOf(w).LDatePicker->isEnabled(), end);
    EXPECT_EQ(uiOf(w).LTimePicker->isEnabled(), end);
    EXPECT_EQ(uiOf(w).MaskOkres->isEnabled(), period);
    EXPECT_EQ(uiOf(w).DateTimeOkres->isEnabled(), period);
}

} // namespace

// Each template loaded sets the time mode's fields as a click on the mode would, whatever the
// template before it or a generation left: in the report list and in the editor.
TEST_F(DemoTemplatesTest, ThePeriodFieldsFollowTheTimeModeOfEachTemplateLoaded)
{
    layOutDemo();
    const fs::path demoConfig = demo / "Demo";
    ReportTemplate czas = newTemplate();
    czas.rows = {cells("1", "średnia")};
    ReportTemplate okres = czas;
    okres.set(tfRadioCzas, false);
    okres.set(tfRadioOkres, true);
    // The period mode with a one-day period.
    okres.head.periodDays = 1;
    ASSERT_TRUE(saveTemplateFile(demoConfig / "czas.rap", czas).ok());
    ASSERT_TRUE(saveTemplateFile(demoConfig / "okres.rap", okres).ok());
    start();
    ASSERT_EQ(uiOf(w).RapTree->topLevelItemCount(), 1);
    // The data folder given with a trailing '/', as the report nodes keep it.
    const QString dane = q(demoConfig / "DANE") + '/';
    TOknoGl::addReportNode(uiOf(w).RapTree->topLevelItem(0), QStringLiteral("Czas"), QStringLiteral("czas.rap"), dane);
    TOknoGl::addReportNode(uiOf(w).RapTree->topLevelItem(0), QStringLiteral("Okres"), QStringLiteral("okres.rap"), dane);
    struct Step {
        const char* report;
        bool period;   // the template's mode
        bool generate; // a generation after loading it
    };
    // Each mode follows the other, also after a generation in the other mode.
    const Step steps[] = {{"Wartości minutowe", false, true}, {"Zestawienie energii", true, false},
                          {"Statystyka zmiennych", false, false}, {"Wykres fali", true, true},
                          {"Czas", false, false},                 {"Okres", true, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.report);
        QTreeWidgetItem* node = report(QString::fromUtf8(s.report));
        ASSERT_NE(node, nullptr);
        select(node);
        EXPECT_EQ(uiOf(w).RadioOkres->isChecked(), s.period);
        expectTimeModeFields(w);
        if (s.generate) {
            const double now = platform::systemClock().now();
            // The last hour before now.
            setRange(now - 1.0 / 24, now);
            w->BtnRaportClick();
            expectTimeModeFields(w);
        }
    }
    // The same reports are then opened in the editor.
    uiOf(w).mTrybKonfig->trigger();
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string("editing ") + s.report);
        inEditor(report(QString::fromUtf8(s.report)), [&] {
            EXPECT_EQ(uiOf(w).RadioOkres->isChecked(), s.period);
            expectTimeModeFields(w);
        });
    }
}

// The Y-axis options of a chart as a click on "automatyczna skala", "auto maks" or "auto min"
// leaves them (within the chart pages, which only a chart report enables).
void expectAxisOptions(const ChartUi& c, QWidget* pages)
{
    SCOPED_TRACE(c.Auto->objectName().toStdString());
    const bool automatic = c.Auto->isChecked();
    const bool maxFree = !automatic && !c.AutoMax->isChecked();
    const bool minFree = !automatic && !c.AutoMin->isChecked();
    // isEnabledTo ignores the chart pages' own state, so the options are checked even for a report
    // whose charts are disabled.
    EXPECT_EQ(c.AutoMax->isEnabledTo(pages), !automatic);
    EXPECT_EQ(c.AutoMin->isEnabledTo(pages), !automatic);
    EXPECT_EQ(c.Max->isEnabledTo(pages), maxFree);
    EXPECT_EQ(c.CMax->isEnabledTo(pages), maxFree);
    EXPECT_EQ(c.Min->isEnabledTo(pages), minFree);
    EXPECT_EQ(c.CMin->isEnabledTo(pages), minFree);
}

// Each template loaded sets the Y-axis options of both charts as a click would, whatever the
// template before it or a click left: in the report list and in the editor.
TEST_F(DemoTemplatesTest, TheYAxisOptionsFollowTheAutomaticScaleOfEachTemplateLoaded)
{
    layOutDemo();
    const fs::path demoConfig = demo / "Demo";
    ReportTemplate automatic = newTemplate();
    automatic.head.reportType = rtWykres;
    automatic.rows = {cells("1", "średnia")};
    ReportTemplate fixed = automatic;
    // Both charts lose their automatic scale and auto maximum; only B loses its auto minimum, so
    // the two charts differ.
    for (TemplateFlag f : {tfCheckAAuto, tfCheckAAutoMax, tfCheckBAuto, tfCheckBAutoMax, tfCheckBAutoMin})
        fixed.set(f, false); // chart A keeps "auto min"
    fixed.head.aMax = 120;
    ASSERT_TRUE(saveTemplateFile(demoConfig / "stala.rap", fixed).ok());
    ASSERT_TRUE(saveTemplateFile(demoConfig / "auto.rap", automatic).ok());
    start();
    ASSERT_EQ(uiOf(w).RapTree->topLevelItemCount(), 1);
    QTreeWidgetItem* demoGroup = uiOf(w).RapTree->topLevelItem(0);
    const int demoReports = demoGroup->childCount();
    ASSERT_GT(demoReports, 0);
    const QString dane = q(demoConfig / "DANE") + '/';
    QTreeWidgetItem* fixedNode =
        TOknoGl::addReportNode(demoGroup, QStringLiteral("Stała skala"), QStringLiteral("stala.rap"), dane);
    QTreeWidgetItem* autoNode =
        TOknoGl::addReportNode(demoGroup, QStringLiteral("Automatyczna skala"), QStringLiteral("auto.rap"), dane);
    std::vector<QTreeWidgetItem*> order;
    for (int i = 0; i < demoReports; ++i)
        order.push_back(demoGroup->child(i));
    // After the demo reports, the fixed and the automatic template alternate, and a demo report
    // follows last, so each direction of the change is loaded.
    for (QTreeWidgetItem* n : {fixedNode, autoNode, fixedNode, demoGroup->child(0)})
        order.push_back(n);
    auto expectBoth = [this] {
        expectAxisOptions(uiOf(w).ChartA, uiOf(w).PageControl2);
        expectAxisOptions(uiOf(w).ChartB, uiOf(w).PageControl2);
    };
    for (QTreeWidgetItem* node : order) {
        SCOPED_TRACE(node->text(0).toStdString());
        select(node);
        // Every node here except the fixed template has chart A on its automatic scale.
        EXPECT_EQ(uiOf(w).ChartA.Auto->isChecked(), node != fixedNode);
        expectBoth();
    }
    uiOf(w).mTrybKonfig->trigger();
    for (QTreeWidgetItem* node : order) {
        SCOPED_TRACE("editing " + node->text(0).toStdString());
        inEditor(node, [&] {
            expectBoth();
            if (node == fixedNode) {
                // A click on "auto min" frees the minimum; the next template loaded rules again.
                uiOf(w).ChartA.AutoMin->click();
                EXPECT_TRUE(uiOf(w).ChartA.Min->isEnabled());
            }
        });
    }
}

// A new template covers every alarm and every kind of event; so does every template the demo
// lays out, so a new template started from one of them inherits nothing less.
TEST_F(DemoTemplatesTest, ANewTemplateCoversEveryKindOfEvent)
{
    auto expectEveryEvent = [this] {
        for (QCheckBox* c : {uiOf(w).CheckZal, uiOf(w).CheckWyl, uiOf(w).CheckPot})
            EXPECT_TRUE(c->isChecked()) << c->text().toStdString();
        for (const FilterUi* f : {&uiOf(w).FilterA, &uiOf(w).FilterP, &uiOf(w).FilterG})
            EXPECT_TRUE(f->Wszy->isChecked()) << f->Wszy->objectName().toStdString();
    };
    // A fresh window.
    start();
    w->BtnNowyClick();
    // A fresh window's new template already covers every event.
    expectEveryEvent();
    windows = RaportWindows();

    layOutDemo();
    start();
    uiOf(w).mTrybKonfig->trigger();
    ASSERT_EQ(uiOf(w).RapTree->topLevelItemCount(), 1);
    for (int i = 0; i < uiOf(w).RapTree->topLevelItem(0)->childCount(); ++i) {
        QTreeWidgetItem* node = uiOf(w).RapTree->topLevelItem(0)->child(i);
        SCOPED_TRACE(node->text(0).toStdString());
        inEditor(node, [&] {
            expectEveryEvent();
            // Yes to the wipe question, so the new template really replaces the demo one, and it
            // must still cover every event.
            messages.answers = {MsgResult::Yes};
            uiOf(w).BtnNowy->click();
            expectEveryEvent();
        });
    }
}
