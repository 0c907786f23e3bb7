// The template editor: the variable grid's row commands and in-cell selectors, the type
// switch, the chart axis options, the variable browser and the event lists of a template.
#include "raport/ui/DlgBaza.h"
#include "tests/raport_ui/UiTestSupport.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

namespace uitest {

namespace {

// Fixture for the template editor. It adds a way to open one template for editing and helpers that
// read and write grid cells by row and column.
class EditorUiTest : public RaportUiTest {
protected:
    // A report in configuration mode with template editing on.
    void editReport(const ReportTemplate& t)
    {
        // editReport writes the template as r.rap and a raport.drz with one node G holding report
        // R, which points at it with the data folder. It then starts the program and opens the
        // report as a user would: configuration mode, select the report, click Edit.
        writeTemplate("r.rap", t);
        // The .drz lines end in CRLF, and the Data value ends with a slash after the folder.
        std::ofstream(config / "raport.drz") << "[WEZEL01]\r\nWName=G\r\nR01Name=R\r\nR01File=r.rap\r\nR01Data="
                                             << data.string() << "/\r\n";
        start();
        uiOf(w).mTrybKonfig->trigger();
        uiOf(w).RapTree->setCurrentItem(uiOf(w).RapTree->topLevelItem(0)->child(0));
        uiOf(w).BtnEdit->click();
        ASSERT_TRUE(w->TemplateEditing);
    }
    static ReportTemplate fresh()
    {
        ReportTemplate t;
        // A default-constructed template put through resetTemplate, the same starting point each
        // test builds on.
        resetTemplate(t);
        return t;
    }
    QString cell(int row, int col) const
    {
        // A cell without an item reads as an empty string, so a missing item and an empty text
        // compare equal.
        const QTableWidgetItem* it = uiOf(w).StringGridPkt->item(row, col);
        return it ? it->text() : QString();
    }
    void setCell(int row, int col, const QString& text)
    {
        // Rows added by the row commands may lack items in some columns, so an item is created
        // when there is none.
        if (QTableWidgetItem* it = uiOf(w).StringGridPkt->item(row, col))
            it->setText(text);
        else
            uiOf(w).StringGridPkt->setItem(row, col, new QTableWidgetItem(text));
    }
};

} // namespace

TEST_F(EditorUiTest, RowCommandsKeepTheOrderAndGiveColoursByPosition)
{
    editReport(fresh());
    QTableWidget* g = uiOf(w).StringGridPkt;
    // The popup handler sets which commands are enabled. With no rows only Dodaj is enabled, since
    // Usuń, Kopiuj and Usuń wszystkie need a row.
    w->PopupMenuPopup();
    EXPECT_FALSE(uiOf(w).pmUsun->isEnabled());
    EXPECT_FALSE(uiOf(w).pmKopiuj->isEnabled());
    EXPECT_FALSE(uiOf(w).pmUsunWszy->isEnabled());
    EXPECT_TRUE(uiOf(w).pmDodaj->isEnabled());
    // Seventeen adds. Label10 counts the rows, and each new row gets the defaults checked below.
    for (int i = 0; i < 17; ++i)
        uiOf(w).pmDodaj->trigger();
    EXPECT_EQ(uiOf(w).Label10->text(), QStringLiteral("17"));
    // The colour comes from the row's position: row 1 gets 1, and row 16 gets 0 again like row 0.
    EXPECT_EQ(cell(0, gcKolor), QStringLiteral("0"));
    EXPECT_EQ(cell(1, gcKolor), QStringLiteral("1"));
    EXPECT_EQ(cell(16, gcKolor), QStringLiteral("0"));
    EXPECT_EQ(cell(0, gcWartosc), QStringLiteral("ostatnia"));
    EXPECT_EQ(cell(0, gcFormat), QStringLiteral("###0.###"));
    EXPECT_EQ(cell(0, gcWykres), QStringLiteral("A-liniowy"));
    EXPECT_TRUE(w->TemplateModified);
    w->PopupMenuPopup();
    EXPECT_TRUE(uiOf(w).pmUsun->isEnabled());

    // Copy takes every cell of the current row, the colour included.
    for (int r = 0; r < g->rowCount(); ++r)
        setCell(r, gcId, QString::number(100 + r));
    // Row 1 gets an expression in the min column, so the copy is also checked on a non-default
    // cell.
    setCell(1, gcMin, QStringLiteral("$0*2"));
    // The current cell picks the row that Kopiuj copies. The copy is appended as the last row,
    // which is row 17 of 18.
    g->setCurrentCell(1, gcId);
    uiOf(w).pmKopiuj->trigger();
    ASSERT_EQ(g->rowCount(), 18);
    for (int c = gcId; c < kGridColumns; ++c)
        EXPECT_EQ(cell(17, c), cell(1, c)) << c;
    // Deleting a row moves the rows below it up, in their order.
    g->setCurrentCell(2, gcId);
    // Row 2 held id 102. After the delete, row 2 shows 103 and the count label drops from 18 to
    // 17.
    uiOf(w).pmUsun->trigger();
    EXPECT_EQ(g->rowCount(), 17);
    EXPECT_EQ(cell(1, gcId), QStringLiteral("101"));
    EXPECT_EQ(cell(2, gcId), QStringLiteral("103"));
    EXPECT_EQ(uiOf(w).Label10->text(), QStringLiteral("17"));
    // A row dragged to another place is stored there.
    w->StringGridPktRowMoved(0, 3);
    EXPECT_EQ(cell(0, gcId), QStringLiteral("101"));
    EXPECT_EQ(cell(3, gcId), QStringLiteral("100"));
    EXPECT_EQ(w->generationInput().rows[3][gcId], "100");

    // Deleting all rows leaves none, and a row added afterwards has no id of its own.
    uiOf(w).pmUsunWszy->trigger();
    EXPECT_EQ(g->rowCount(), 0);
    EXPECT_EQ(uiOf(w).Label10->text(), QStringLiteral("0"));
    uiOf(w).pmDodaj->trigger();
    EXPECT_EQ(cell(0, gcId), QString()); // a row added later starts empty
}

TEST_F(EditorUiTest, SelectorsStandInForTheEditorOfTheirColumns)
{
    ReportTemplate t = fresh();
    t.head.reportType = rtWykres;
    // Row 0 has a known value kind, chart style B-punktowy and colour text "x". Row 1 has a value
    // kind outside the selector's list and colour 1.
    t.rows = {cells("7", "suma"), cells("8", "nie-ma-takiej")};
    t.rows[0][gcWykres] = "B-punktowy";
    t.rows[0][gcKolor] = "x";
    t.rows[1][gcKolor] = "1";
    editReport(t);
    QTableWidget* g = uiOf(w).StringGridPkt;
    // The parameters page is shown and events are processed so the grid has real geometry for
    // visualRect and visibility checks.
    uiOf(w).PageControl1->setCurrentWidget(uiOf(w).TabSheet3);
    QCoreApplication::processEvents();

    struct Case {
        const char* what;
        int row, col;
        QComboBox* selector;
        int index;    // the item shown
        bool emptied; // leaving the selector changes the cell
    };
    // Expected items: "suma" is item 3 and B-punktowy is item 9. An unknown kind shows no item
    // (-1) and is the only case whose cell changes when left. "x" shows colour 0 but keeps its
    // text.
    const Case cases[] = {
        {"a known value kind", 0, gcWartosc, uiOf(w).ComboWart, 3, false},
        {"an unknown value kind shows no item", 1, gcWartosc, uiOf(w).ComboWart, -1, true},
        {"a chart style", 0, gcWykres, uiOf(w).ComboWykres, 9, false},
        {"a colour cell without a number is colour 0", 0, gcKolor, uiOf(w).ComboColor, 0, false},
        {"a colour by number", 1, gcKolor, uiOf(w).ComboColor, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case, so the flag checked afterwards reflects only this case's show and
        // leave.
        w->TemplateModified = false;
        g->setCurrentCell(c.row, c.col);
        // Opening these columns shows the combo selector instead of a text editor.
        g->editItem(g->item(c.row, c.col));
        EXPECT_TRUE(c.selector->isVisible());
        EXPECT_EQ(c.selector->currentIndex(), c.index);
        EXPECT_FALSE(w->TemplateModified) << "a selector shown is no edit";
        const QRect r = g->visualRect(g->model()->index(c.row, c.col));
        // The selector is placed one pixel inside the cell's top-left corner.
        EXPECT_EQ(c.selector->geometry().topLeft(), r.topLeft() + QPoint(1, 1));
        // Moving to another column hides the selector. Only a value the list does not hold is
        // written back, and it is written back empty.
        g->setCurrentCell(c.row, gcId); // leave: the selector goes
        EXPECT_FALSE(c.selector->isVisible());
        EXPECT_EQ(w->TemplateModified, c.emptied);
    }
    // The unknown value kind became empty when its selector was left; colour "x" kept its text.
    EXPECT_EQ(cell(1, gcWartosc), QString());
    EXPECT_EQ(cell(0, gcKolor), QStringLiteral("x"));

    // Choosing an item writes it into the cell.
    g->setCurrentCell(0, gcWartosc);
    g->editItem(g->item(0, gcWartosc));
    // setCurrentIndex does not emit activated in Qt, so the signal is emitted by hand as a user's
    // pick would. Item 15 writes "exp" and closes the selector.
    uiOf(w).ComboWart->setCurrentIndex(15);
    emit uiOf(w).ComboWart->activated(15);
    EXPECT_EQ(cell(0, gcWartosc), QStringLiteral("exp"));
    EXPECT_FALSE(uiOf(w).ComboWart->isVisible());
    g->setCurrentCell(0, gcKolor);
    g->editItem(g->item(0, gcKolor));
    // The colour cell stores the chosen item's index as text, so item 12 writes "12".
    uiOf(w).ComboColor->setCurrentIndex(12);
    emit uiOf(w).ComboColor->activated(12);
    EXPECT_EQ(cell(0, gcKolor), QStringLiteral("12"));
    // A text column gets the grid's own editor and no selector.
    g->setCurrentCell(0, gcMin);
    g->editItem(g->item(0, gcMin));
    for (QComboBox* c : {uiOf(w).ComboWart, uiOf(w).ComboWykres, uiOf(w).ComboColor})
        EXPECT_FALSE(c->isVisible());
}

TEST_F(EditorUiTest, TheTypeSwitchShowsThePagesAndColumnsOfTheType)
{
    editReport(fresh());
    QTableWidget* g = uiOf(w).StringGridPkt;
    // True when the page's tab is visible in PageControl1.
    auto tab = [this](QWidget* p) { return uiOf(w).PageControl1->isTabVisible(uiOf(w).PageControl1->indexOf(p)); };
    struct Case {
        int type;
        bool params, chart, events, peaks;
        std::vector<int> hidden;
        bool format;
    };
    // Per type: which pages show, which of the format, chart and colour columns are hidden, and
    // whether the common format field is enabled. For zdarzenia the parameters page is hidden
    // altogether.
    const Case cases[] = {
        {rtTabela, true, false, false, false, {gcWykres, gcKolor}, false},
        {rtZmienne, true, false, false, false, {gcFormat, gcWykres, gcKolor}, true},
        {rtWykres, true, true, false, false, {gcFormat}, false},
        {rtZdarzenia, false, false, true, false, {}, false},
        {rtZestawienie, true, false, false, true, {gcFormat, gcWykres, gcKolor}, true},
        {rtNTabela, true, false, false, false, {gcWykres, gcKolor}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // ComboTyp's item index is used as the report type constant. The change handler is called
        // directly after setting it.
        uiOf(w).ComboTyp->setCurrentIndex(c.type);
        w->ComboTypChange();
        EXPECT_TRUE(tab(uiOf(w).TabTyp));
        EXPECT_EQ(tab(uiOf(w).TabSheet3), c.params);
        EXPECT_EQ(tab(uiOf(w).TabWykres), c.chart);
        EXPECT_EQ(tab(uiOf(w).TabZdarzenia), c.events);
        EXPECT_EQ(tab(uiOf(w).TabOkresy), c.peaks);
        // Only these three columns are checked; a column must be hidden exactly when the case
        // lists it.
        for (int col : {gcFormat, gcWykres, gcKolor})
            EXPECT_EQ(g->isColumnHidden(col), std::find(c.hidden.begin(), c.hidden.end(), col) != c.hidden.end())
                << col;
        EXPECT_EQ(uiOf(w).EditFormat->isEnabled(), c.format);
    }
    // zestawienie puts the default peak periods back each time.
    uiOf(w).PeakPickers[2]->setValue(uiOf(w).PeakPickers[2]->value() + 0.1);
    uiOf(w).ComboTyp->setCurrentIndex(rtZestawienie);
    w->ComboTypChange();
    EXPECT_DOUBLE_EQ(uiOf(w).PeakPickers[2]->value(), defaultPeakPeriods().values[2]);
}

TEST_F(EditorUiTest, AxisOptionsFollowEachOtherOnOneChartOnly)
{
    ReportTemplate t = fresh();
    t.head.reportType = rtWykres;
    editReport(t);
    const ChartUi& a = uiOf(w).ChartA;
    const ChartUi& b = uiOf(w).ChartB;
    // Chart B's enabled states are recorded first, to show at the end that clicks on chart A leave
    // B untouched.
    const bool bAutoMax = b.AutoMax->isEnabled(), bMax = b.Max->isEnabled();
    a.Auto->setChecked(false);
    // The handler is given the clicked box, so one handler serves Auto, AutoMax and AutoMin.
    w->CheckAAutoClick(a.Auto);
    EXPECT_TRUE(a.AutoMax->isEnabled());
    EXPECT_TRUE(a.AutoMin->isEnabled());
    // After the scale stops being automatic, the max field is enabled exactly when AutoMax is
    // unchecked.
    EXPECT_EQ(a.Max->isEnabled(), !a.AutoMax->isChecked());
    a.AutoMax->setChecked(false);
    w->CheckAAutoClick(a.AutoMax);
    EXPECT_TRUE(a.Max->isEnabled());
    EXPECT_TRUE(a.CMax->isEnabled());
    a.CMax->setChecked(true);
    // Checking CMax and running the min/max handler enables DMax.
    w->CheckAMinMaxClick();
    EXPECT_TRUE(a.DMax->isEnabled());
    // "auto maks" again takes "dostępne maks" off.
    a.AutoMax->setChecked(true);
    w->CheckAAutoClick(a.AutoMax);
    EXPECT_FALSE(a.CMax->isChecked());
    EXPECT_FALSE(a.Max->isEnabled());
    // "automatyczna skala" checks both autos and clears both limits.
    a.CMin->setChecked(true);
    a.Auto->setChecked(true);
    w->CheckAAutoClick(a.Auto);
    EXPECT_TRUE(a.AutoMax->isChecked());
    EXPECT_TRUE(a.AutoMin->isChecked());
    EXPECT_FALSE(a.CMin->isChecked());
    EXPECT_FALSE(a.AutoMax->isEnabled());
    EXPECT_FALSE(a.Min->isEnabled());
    // Chart B's states are the same as before A was changed.
    EXPECT_EQ(b.AutoMax->isEnabled(), bAutoMax);
    EXPECT_EQ(b.Max->isEnabled(), bMax);
}

// On the chart page the title box keeps to its one line, right above the axis boxes; the X box
// keeps its own height beside the taller Y box.
TEST_F(EditorUiTest, TheChartPageBoxesAreSizedToWhatTheyHold)
{
    ReportTemplate t = fresh();
    t.head.reportType = rtWykres;
    editReport(t);
    uiOf(w).PageControl1->setCurrentWidget(uiOf(w).TabWykres);
    for (int chart = 0; chart < 2; ++chart) {
        SCOPED_TRACE(chart);
        uiOf(w).PageControl2->setCurrentIndex(chart);
        QCoreApplication::processEvents();
        const ChartUi& c = chart == 0 ? uiOf(w).ChartA : uiOf(w).ChartB;
        // The boxes are found as the parents of the WysT, WysX and WysY check boxes. qobject_cast
        // gives null when a parent is not a QGroupBox, and the ASSERT then stops the iteration.
        auto* title = qobject_cast<QGroupBox*>(c.WysT->parentWidget());
        auto* x = qobject_cast<QGroupBox*>(c.WysX->parentWidget());
        auto* y = qobject_cast<QGroupBox*>(c.WysY->parentWidget());
        ASSERT_TRUE(title && x && y);
        ASSERT_TRUE(title->isVisible());
        EXPECT_EQ(title->title(), QStringLiteral("Nazwa wykresu"));
        // The title box's height stays between its minimum size hint and its size hint plus 4 px.
        EXPECT_LE(title->height(), title->sizeHint().height() + 4);
        EXPECT_GE(title->height(), title->minimumSizeHint().height());
        // The X box starts at or below the title box's bottom, at most 16 px lower, and level with
        // the Y box.
        EXPECT_GE(x->geometry().top(), title->geometry().bottom());
        EXPECT_LE(x->geometry().top() - title->geometry().bottom(), 16);
        EXPECT_EQ(x->geometry().top(), y->geometry().top());
        EXPECT_LE(x->height(), x->sizeHint().height() + 4);
        // The page is taller than the boxes: the rest lies below them, not inside them.
        EXPECT_LT(y->geometry().bottom() + 20, y->parentWidget()->height());
    }
}

TEST_F(EditorUiTest, TheVariableBrowserAddsRowsOnlyOnTheParametersPage)
{
    writeVariableRows(data, {{3, "Moc", "kW", "Moc czynna"}, {5, "Temp", "°C", "Temperatura wody"}});
    editReport(fresh());
    uiOf(w).PageControl1->setCurrentWidget(uiOf(w).TabSheet3);
    // Runs while the browser is modal. A double-click on row 1 (Temp, id 5) adds it, and NavFirst
    // then Dodaj adds Moc. A double-click while the type page is current adds nothing. Zamknij
    // then closes the dialog.
    onModal = [this](QDialog& d) {
        auto* b = dynamic_cast<TDlgBaza*>(&d);
        EXPECT_EQ(b->DBGrid->rowCount(), 2);
        b->DBGrid->selectRow(1);
        b->DBGridDblClick();
        b->NavFirst->click();
        b->mDodaj->trigger();
        // Another page active: nothing is added.
        uiOf(w).PageControl1->setCurrentWidget(uiOf(w).TabTyp);
        b->DBGridDblClick();
        uiOf(w).PageControl1->setCurrentWidget(uiOf(w).TabSheet3);
        b->BtnZamknij->click();
        return d.result();
    };
    // Cleared so the check below shows that the browser's additions mark the template.
    w->TemplateModified = false;
    uiOf(w).pmZmienne->trigger();
    ASSERT_EQ(uiOf(w).StringGridPkt->rowCount(), 2);
    // Grid order follows the order of adding: Temp from the double-click first, then Moc.
    EXPECT_EQ(cell(0, gcId), QStringLiteral("5"));
    EXPECT_EQ(cell(0, gcJednostka), QStringLiteral("°C"));
    EXPECT_EQ(cell(0, gcOpis), QStringLiteral("Temperatura wody"));
    EXPECT_EQ(cell(1, gcNazwa), QStringLiteral("Moc"));
    // Moc is in row 1, so it gets colour 1 by position.
    EXPECT_EQ(cell(1, gcKolor), QStringLiteral("1"));
    EXPECT_EQ(w->generationInput().rows[0][gcNumber], " ");
    EXPECT_TRUE(w->TemplateModified);
    // The Variable table is closed again once the browser is gone.
    EXPECT_FALSE(windows.dm->TableVariable.active());

    // Without a usable Variable table: the message names the file and why, no browser; one that
    // stands there but cannot be read is named as it is on the disk. One cut short (a copy
    // stopped part way) is found by its structure: its lost rows would be offered as empty ones.
    const fs::path variables = data / "Variable.DB";
    // A missing file is named by the folder and the lower-case name, then the reason after a line
    // break. Files that exist are named as they are on disk.
    const QString opening = q(data) + "/variable.db\n";
    const QString damaged = "Uszkodzona tabela " + q(variables);
    const struct {
        const char* what;
        std::function<void()> make;
        QString why;
    } cases[] = {
        {"missing", [] {}, opening + "brak pliku"},
        {"garbage", [&] { std::ofstream(variables, std::ios::binary) << std::string(8192, '\x5a'); },
         damaged + " (plik nie jest bazą danych)"},
        {"a folder", [&] { fs::create_directories(variables / "x"); }, damaged + " (w miejscu pliku jest folder)"},
        {"a link loop", [&] { fs::create_symlink("Variable.DB", variables); },
         damaged + " (pętla dowiązań symbolicznych)"},
        {"a link to nothing", [&] { fs::create_symlink("nie-ma.DB", variables); },
         damaged + " (dowiązanie symboliczne do nieistniejącego pliku)"},
        {"cut short",
         [&] {
             // Four hundred rows make a file of several pages. Cutting 1508 bytes off the end
             // leaves page 5 short, which the message must name.
             std::vector<VariableRow> rows;
             for (int64_t id = 1; id <= 400; ++id)
                 rows.push_back({id, "Moc", "kW", "Moc czynna"});
             writeVariableRows(data, rows);
             fs::resize_file(variables, fs::file_size(variables) - 1508);
         },
         damaged + " (strona 5 tabeli Variable jest ucięta)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears whatever the previous case left there, whether a file, a folder or a link.
        fs::remove_all(variables);
        c.make();
        messages.shown.clear();
        modalShown.clear();
        uiOf(w).pmZmienne->trigger();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, QStringLiteral("Nie można otworzyć pliku opisu zmiennych.\n") + c.why)
            << messages.shown[0].text.toStdString();
        EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Błąd"));
        // No modal dialog was shown, so the browser did not open after the message.
        EXPECT_TRUE(modalShown.empty());
    }
}

TEST_F(EditorUiTest, EditingKeepsTheStoredEventSelection)
{
    writeAlarmRows(data, {{0, 0, "System", "Reset", ""}, {10, 3, "Kotłownia", "Pompa", ""},
                          {11, 1, "Hala", "Drzwi", ""}, {12, 3, "Hala", "Okno", ""}});
    // The template stores "wybrane" with the second alarm name (Okno) of the sorted list.
    ReportTemplate t = fresh();
    t.head.reportType = rtZdarzenia;
    t.set(tfRadioWszyA, false);
    // Marks item 2 of the sorted name list.
    t.lines[tlAlarms] = checkListToText({false, false, true});
    editReport(t);
    QListWidget* names = uiOf(w).FilterA.List;
    // The System row is left out of every list: three names, sorted, with Drzwi first and Pompa
    // checked as item 2.
    ASSERT_EQ(names->count(), 3);
    EXPECT_EQ(names->item(0)->text(), QStringLiteral("Drzwi"));
    EXPECT_EQ(names->item(2)->text(), QStringLiteral("Pompa"));
    EXPECT_EQ(names->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(names->item(2)->checkState(), Qt::Checked);
    EXPECT_TRUE(uiOf(w).FilterA.Wyb->isChecked());
    // Priorities 3, 1, 3 and groups Kotłownia, Hala, Hala each appear once.
    EXPECT_EQ(uiOf(w).FilterP.List->count(), 2); // priorities and groups once each
    EXPECT_EQ(uiOf(w).FilterG.List->count(), 2);
    // Loading the stored selection into the lists does not mark the template as changed.
    EXPECT_FALSE(w->TemplateModified);
}

TEST_F(EditorUiTest, EditsAreSavedAsTheGoldenTemplate)
{
    ReportTemplate t = fresh();
    // The header is stored in the single-byte code page, so the UTF-8 text is converted before it
    // goes into the template.
    t.header = {platform::utf8ToCp1250("Kotłownia K1")};
    editReport(t);
    uiOf(w).ComboTyp->setCurrentIndex(rtWykres);
    w->ComboTypChange();
    uiOf(w).PageControl1->setCurrentWidget(uiOf(w).TabSheet3);
    uiOf(w).pmDodaj->trigger();
    uiOf(w).pmDodaj->trigger();
    QTableWidget* g = uiOf(w).StringGridPkt;
    setCell(0, gcId, QStringLiteral("3"));
    setCell(0, gcNazwa, QStringLiteral("Moc"));
    setCell(1, gcId, QStringLiteral("5"));
    setCell(1, gcMin, QStringLiteral("$0*2"));
    g->setCurrentCell(1, gcWartosc);
    g->editItem(g->item(1, gcWartosc));
    uiOf(w).ComboWart->setCurrentIndex(15);
    emit uiOf(w).ComboWart->activated(15);
    g->setCurrentCell(1, gcWykres);
    g->editItem(g->item(1, gcWykres));
    uiOf(w).ComboWykres->setCurrentIndex(5);
    emit uiOf(w).ComboWykres->activated(5);
    uiOf(w).ChartA.Auto->setChecked(false);
    // Chart A is set to manual scale, so the saved file carries non-default axis settings.
    w->CheckAAutoClick(uiOf(w).ChartA.Auto);
    uiOf(w).ChartA.Title->setText(QStringLiteral("Moc w kW"));
    // ModifyTempl marks the template; Zapisz then writes it and clears the mark.
    w->ModifyTempl();
    uiOf(w).BtnZapisz->click();
    EXPECT_FALSE(w->TemplateModified);
    const auto saved = testsupport::readBytes(config / "r.rap");
    const auto golden = testsupport::readBytes(fs::path(KALVERO_SOURCE_DIR) / "tests/raport_ui/golden/edited.rap");
    // The saved file must match the golden file byte for byte.
    EXPECT_EQ(saved, golden);
    if (saved != golden) // for a reviewed update of the golden file
        std::ofstream(fs::path(KALVERO_BINARY_DIR) / "edited.rap.actual", std::ios::binary)
            .write(reinterpret_cast<const char*>(saved.data()), static_cast<std::streamsize>(saved.size()));
}

// The number column 0 shows in a row, as the grid's style draws it: whole, not elided.
bool numberShownWhole(QTableWidget* g, int row)
{
    // Fills a style option the way the grid's item view would for the number cell of `row`, with
    // the row's own number as the text.
    QStyleOptionViewItem o;
    o.initFrom(g);
    o.widget = g;
    o.font = g->font();
    o.fontMetrics = QFontMetrics(o.font);
    o.rect = g->visualRect(g->model()->index(row, gcNumber));
    o.text = QString::number(row);
    o.features = QStyleOptionViewItem::HasDisplay;
    o.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Asks the grid's style for the text area inside that cell.
    const QRect text = g->style()->subElementRect(QStyle::SE_ItemViewItemText, &o, g);
    // Each side loses the focus frame margin plus one pixel. The number counts as whole when
    // eliding to what remains leaves it unchanged; for example row 12 must show "12", not a
    // shortened form.
    const int margin = g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
    return o.fontMetrics.elidedText(o.text, Qt::ElideRight, text.width() - 2 * margin) == o.text;
}

// A template of three rows grown to thirteen by the row commands: every number in column 0 is
// drawn whole; a selector stands within its cell, clear of the next row, and its list shows a few
// rows with a scroll bar.
TEST_F(EditorUiTest, GrownRowsShowTheirNumbersAndSelectorsStayInTheirCells)
{
    ReportTemplate t = fresh();
    t.head.reportType = rtWykres;
    for (int i = 0; i < 3; ++i)
        t.rows.push_back(cells(std::to_string(i + 1), "średnia"));
    for (TemplateRow& r : t.rows)
        r[gcWykres] = "A-liniowy", r[gcKolor] = "3";
    editReport(t);
    uiOf(w).PageControl1->setCurrentWidget(uiOf(w).TabSheet3);
    QCoreApplication::processEvents();
    QTableWidget* g = uiOf(w).StringGridPkt;
    ASSERT_EQ(g->rowCount(), 3);
    for (int i = 0; i < 9; ++i)
        uiOf(w).pmDodaj->trigger();
    g->setCurrentCell(1, gcId);
    uiOf(w).pmKopiuj->trigger();
    // Three rows, plus nine adds, plus one copy, make 13. Rows 10 to 12 carry two-digit numbers in
    // column 0.
    ASSERT_EQ(g->rowCount(), 13);
    for (int r = 0; r < g->rowCount(); ++r)
        EXPECT_TRUE(numberShownWhole(g, r)) << "row " << r << ", column 0 " << g->columnWidth(gcNumber) << " wide";

    for (auto [col, selector] : {std::pair{gcWartosc, uiOf(w).ComboWart}, std::pair{gcWykres, uiOf(w).ComboWykres},
                                 std::pair{gcKolor, uiOf(w).ComboColor}}) {
        SCOPED_TRACE(selector->objectName().toStdString());
        g->setCurrentCell(4, col);
        g->editItem(g->item(4, col));
        ASSERT_TRUE(selector->isVisible());
        const QRect cell = g->visualRect(g->model()->index(4, col));
        // The whole selector must lie inside row 4's cell rectangle.
        EXPECT_TRUE(cell.contains(selector->geometry())) << "cell " << cell.top() << "-" << cell.bottom()
                                                         << ", selector " << selector->geometry().top() << "-"
                                                         << selector->geometry().bottom();
        selector->showPopup();
        QAbstractItemView* list = selector->view();
        // Waits up to 5 s for the popup list to become visible.
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 5000));
        const int rowHeight = list->sizeHintForRow(0);
        ASSERT_GT(rowHeight, 0);
        // Integer division counts only the rows shown whole.
        const int rowsShown = list->viewport()->height() / rowHeight;
        EXPECT_LE(rowsShown, selector->maxVisibleItems());
        // Fewer rows shown than items, no more than maxVisibleItems, with a scroll bar: the list
        // scrolls instead of growing.
        EXPECT_LT(rowsShown, selector->count());
        EXPECT_TRUE(list->verticalScrollBar()->isVisible());
        selector->hidePopup();
        g->setCurrentCell(4, gcId);
    }
    EXPECT_EQ(uiOf(w).ComboWart->maxVisibleItems(), 5);
}

} // namespace uitest

namespace uitest {

// Ending the program while a changed template is being edited asks as leaving the editor does:
// "Tak" saves it, "Nie" leaves the file as it was.
TEST_F(EditorUiTest, ATemplateChangedWhenTheProgramEndsIsOfferedForSaving)
{
    for (const MsgResult answer : {MsgResult::Yes, MsgResult::No}) {
        SCOPED_TRACE(answer == MsgResult::Yes ? "Tak" : "Nie");
        ReportTemplate t = fresh();
        t.head.reportType = rtZestawienie;
        // Zestawienie with the default periods, so the peak pickers are in use and a date change
        // marks the template.
        t.periods = defaultPeakPeriods();
        editReport(t);
        const auto before = testsupport::readBytes(config / "r.rap");
        uiOf(w).PeakPickers[0]->setDate(QDate(2009, 5, 1));
        ASSERT_TRUE(w->TemplateModified);

        // The answer given to the save question. Yes must write the new date, and No must leave
        // the file's bytes unchanged.
        messages.answer = answer;
        messages.shown.clear();
        w->BtnKoniecClick();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, QStringLiteral("Szablon R został zmieniony. Czy zapisać zmiany?"));
        ReportTemplate saved;
        // The file is read back in both cases, and it must still load.
        ASSERT_TRUE(loadTemplateFile(config / "r.rap", saved).ok());
        if (answer == MsgResult::Yes)
            EXPECT_EQ(saved.periods.values[0], platform::EncodeDate(2009, 5, 1));
        else
            EXPECT_EQ(testsupport::readBytes(config / "r.rap"), before);
    }
}

TEST_F(EditorUiTest, PeakEditsMoveTheWinterDatesAndAreOfferedForSavingOnLeaving)
{
    ReportTemplate t = fresh();
    t.head.reportType = rtZestawienie;
    t.periods = defaultPeakPeriods();
    editReport(t);
    EXPECT_FALSE(w->TemplateModified);
    for (size_t k : {size_t(6), size_t(7)}) {
        // Pickers 6 and 7 are disabled and carry a tooltip; their dates are derived from pickers 0
        // and 1.
        EXPECT_FALSE(uiOf(w).PeakPickers[k]->isEnabled()) << "winter dates follow the summer dates";
        EXPECT_FALSE(uiOf(w).PeakPickers[k]->toolTip().isEmpty());
    }

    // The user moves summer to 1 May - 15 October.
    uiOf(w).PeakPickers[0]->setDate(QDate(2009, 5, 1));
    uiOf(w).PeakPickers[1]->setDate(QDate(2009, 10, 15));
    // Winter ends the day before summer starts and begins the day after it ends. A summer of 1 May
    // to 15 October gives a winter of 16 October to 30 April.
    EXPECT_EQ(uiOf(w).PeakPickers[7]->date(), QDate(2009, 4, 30));
    EXPECT_EQ(uiOf(w).PeakPickers[6]->date(), QDate(2009, 10, 16));
    EXPECT_TRUE(w->TemplateModified);

    messages.answer = MsgResult::Yes;
    messages.shown.clear();
    // A second click on Edit leaves editing and asks about saving. The Yes answer saves the edited
    // and derived dates.
    uiOf(w).BtnEdit->click();
    ASSERT_FALSE(w->TemplateEditing);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Szablon R został zmieniony. Czy zapisać zmiany?"));
    ReportTemplate saved;
    ASSERT_TRUE(loadTemplateFile(config / "r.rap", saved).ok());
    EXPECT_EQ(saved.periods.values[0], platform::EncodeDate(2009, 5, 1));
    EXPECT_EQ(saved.periods.values[1], platform::EncodeDate(2009, 10, 15));
    EXPECT_EQ(saved.periods.values[6], platform::EncodeDate(2009, 10, 16));
    EXPECT_EQ(saved.periods.values[7], platform::EncodeDate(2009, 4, 30));

    // Every peak time marks the template, summer's and winter's alike.
    for (size_t k : {size_t(2), size_t(5), size_t(8), size_t(11)}) {
        SCOPED_TRACE(k);
        uiOf(w).BtnEdit->click();
        ASSERT_TRUE(w->TemplateEditing);
        ASSERT_FALSE(w->TemplateModified);
        // Pickers 2, 5, 8 and 11 take times. The expected saved value puts each time on one fixed
        // date part.
        uiOf(w).PeakPickers[k]->setTime(QTime(6, 30));
        EXPECT_TRUE(w->TemplateModified);
        messages.answer = MsgResult::Yes;
        // Each pass enters editing, changes one time, and leaves with Yes, so the file is saved
        // again each time.
        uiOf(w).BtnEdit->click();
        ASSERT_TRUE(loadTemplateFile(config / "r.rap", saved).ok());
        EXPECT_EQ(saved.periods.values[k], platform::EncodeDateTime(2001, 1, 1, 6, 30, 0, 0));
    }
}

} // namespace uitest

namespace uitest {

// Expressions name a row by the number column 0 shows, counted from 0; the handle rows are
// dragged by carries no number of its own beside it.
TEST_F(EditorUiTest, OnlyColumnZeroNumbersTheRows)
{
    ReportTemplate t = fresh();
    // Row 2's expression refers to rows 0 and 1 by the numbers column 0 shows.
    t.rows = {cells("1", "suma"), cells("2", "suma"), cells("3", "exp", "$0+$1")};
    editReport(t);
    uiOf(w).PageControl1->setCurrentWidget(uiOf(w).TabSheet3);
    QCoreApplication::processEvents();
    QTableWidget* g = uiOf(w).StringGridPkt;
    // Cleared so that selection highlighting does not make one header section look different from
    // another.
    g->clearSelection();
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(g->item(r, gcNumber)->text(), QString::number(r));
    QHeaderView* handle = g->verticalHeader();
    ASSERT_TRUE(handle->isVisible());
    const QImage picture = handle->grab().toImage();
    // Cuts an 18-pixel strip at the top of a row's header section. Identical strips for rows 0, 1
    // and 2 mean no per-row number is drawn there.
    auto section = [&](int r) { return picture.copy(0, handle->sectionViewportPosition(r), picture.width(), 18); };
    ASSERT_GE(picture.height(), 3 * 18);
    EXPECT_EQ(section(0), section(1)) << "a number drawn on the handle";
    EXPECT_EQ(section(1), section(2)) << "a number drawn on the handle";
}

} // namespace uitest

namespace uitest {

namespace {

// Three reports whose templates between them show every page of the editor: a chart (type,
// parameters, charts; the period fields in use), an event list and a peak-zone statement.
class TemplateMarkTest : public EditorUiTest {
protected:
    void SetUp() override
    {
        // Beyond the base setup, it writes one variable, three alarms and the three templates. A
        // raport.drz lists them as reports R0 to R2 of node G.
        EditorUiTest::SetUp();
        writeVariableRows(data, {{3, "Moc", "kW", "Moc czynna"}});
        writeAlarmRows(data, {{0, 0, "System", "Reset", ""}, {10, 3, "Hala", "Drzwi", ""}, {11, 1, "Hala", "Okno", ""}});
        ReportTemplate chart = fresh();
        chart.head.reportType = rtWykres;
        // The chart template uses a period rather than a time range, so the period fields are
        // enabled on the type page.
        chart.set(tfRadioCzas, false);
        chart.set(tfRadioOkres, true);
        chart.head.period = 2;
        chart.header = {"Kotlownia"};
        chart.rows = {cells("3", "suma"), cells("4", "exp", "$0*2")};
        chart.rows[1][gcWykres] = "B-liniowy";
        chart.rows[1][gcKolor] = "1";
        ReportTemplate events = fresh();
        events.head.reportType = rtZdarzenia;
        events.set(tfRadioWszyA, false);
        events.lines[tlAlarms] = checkListToText({false, true});
        ReportTemplate peaks = fresh();
        peaks.head.reportType = rtZestawienie;
        peaks.periods = defaultPeakPeriods();
        peaks.rows = {cells("3", "przyrost")};
        writeTemplate(files[0], chart);
        writeTemplate(files[1], events);
        writeTemplate(files[2], peaks);
        std::ofstream drz(config / "raport.drz");
        drz << "[WEZEL01]\r\nWName=G\r\n";
        for (int r = 0; r < 3; ++r)
            drz << "R0" << r + 1 << "Name=R" << r << "\r\nR0" << r + 1 << "File=" << files[r] << "\r\nR0" << r + 1
                << "Data=" << data.string() << "/\r\n";
        drz.close();
        start();
        // The window must be active for the focus and key events sent later to reach its widgets.
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        uiOf(w).mTrybKonfig->trigger();
    }
    // Opens report `report` of node G for editing. It checks that editing begins with the template
    // unmarked.
    void edit(int report)
    {
        uiOf(w).RapTree->setCurrentItem(uiOf(w).RapTree->topLevelItem(0)->child(report));
        uiOf(w).BtnEdit->click();
        ASSERT_TRUE(w->TemplateEditing);
        ASSERT_FALSE(w->TemplateModified);
    }
    bool pageShown(QWidget* page) const { return uiOf(w).PageControl1->isTabVisible(uiOf(w).PageControl1->indexOf(page)); }
    std::vector<uint8_t> bytes(int report) const { return testsupport::readBytes(config / files[report]); }
    // Returns the grid's in-place text editor, a visible QLineEdit inside the viewport, or nullptr
    // when none is open.
    QLineEdit* cellEditor() const
    {
        for (QLineEdit* e : uiOf(w).StringGridPkt->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    // Leaves template editing as the user does; the questions asked come back.
    std::vector<std::string> leave()
    {
        messages.shown.clear();
        uiOf(w).BtnEdit->click();
        EXPECT_FALSE(w->TemplateEditing);
        std::vector<std::string> asked;
        for (const Shown& m : messages.shown)
            asked.push_back(m.text.toStdString());
        return asked;
    }
    // Template file names by report number, which is also the report's position under node G.
    const std::string files[3] = {"wykres.rap", "zdarzenia.rap", "zestawienie.rap"};
};

} // namespace

TEST_F(TemplateMarkTest, LookingAtEveryPageAndLeavingAsksNothingAndKeepsTheFile)
{
    QTableWidget* g = uiOf(w).StringGridPkt;
    for (int report = 0; report < 3; ++report) {
        SCOPED_TRACE(files[report]);
        const auto before = bytes(report);
        edit(report);
        // Every page shown, and every control on it given the focus, as the Tab key walks it.
        for (int i = 0; i < uiOf(w).PageControl1->count(); ++i) {
            if (!uiOf(w).PageControl1->isTabVisible(i))
                continue;
            uiOf(w).PageControl1->setCurrentIndex(i);
            QCoreApplication::processEvents();
            for (QWidget* c : uiOf(w).PageControl1->widget(i)->findChildren<QWidget*>())
                if (c->isVisible() && c->isEnabled() && c->focusPolicy() != Qt::NoFocus) {
                    c->setFocus(Qt::TabFocusReason);
                    QCoreApplication::processEvents();
                }
        }
        if (pageShown(uiOf(w).TabSheet3)) {
            // A click into a cell, a text cell opened and left as it was, a selector opened and
            // left, the grid scrolled.
            uiOf(w).PageControl1->setCurrentWidget(uiOf(w).TabSheet3);
            QCoreApplication::processEvents();
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, gcNazwa)).center());
            g->editItem(g->item(0, gcNazwa));
            ASSERT_NE(cellEditor(), nullptr);
            // Return closes the editor with its text unchanged.
            QTest::keyClick(cellEditor(), Qt::Key_Return);
            g->setCurrentCell(0, gcWartosc);
            g->editItem(g->item(0, gcWartosc));
            ASSERT_TRUE(uiOf(w).ComboWart->isVisible());
            g->setCurrentCell(0, gcId);
            // Sends a scroll change directly, as a scrolled grid would.
            emit g->horizontalScrollBar()->valueChanged(1);
            // The variable browser opened and closed with nothing added.
            onModal = [](QDialog&) { return int(QDialog::Rejected); };
            uiOf(w).pmZmienne->trigger();
            ASSERT_EQ(modalShown.back(), QStringLiteral("DlgBaza"));
        }
        // "Nowy" answered No.
        messages.answers = {MsgResult::No};
        uiOf(w).BtnNowy->click();
        // Any later question would be answered Yes and rewrite the file, so an unexpected question
        // would also fail the byte check.
        messages.answer = MsgResult::Yes; // were it asked, the template would be written
        EXPECT_EQ(leave(), std::vector<std::string>{});
        EXPECT_EQ(bytes(report), before);
        messages.answer = MsgResult::No;
    }
}

TEST_F(TemplateMarkTest, EveryKindOfRealEditAsksOnLeaving)
{
    QTableWidget* g = uiOf(w).StringGridPkt;
    // Opens the cell's text editor and types `text` after its contents. It then moves to column 0,
    // which commits the edit. The ASSERT returns from this lambda only.
    auto typeCell = [this, g](int row, int col, const char* text) {
        g->setCurrentCell(row, col);
        g->editItem(g->item(row, col));
        QLineEdit* e = cellEditor();
        ASSERT_NE(e, nullptr);
        QTest::keyClicks(e, QString::fromUtf8(text));
        g->setCurrentCell(row, gcNumber); // leaving the cell commits it
    };
    // Opens a selector column and picks `item`, emitting activated by hand as a user's pick would.
    auto choose = [g](int row, int col, QComboBox* selector, int item) {
        g->setCurrentCell(row, col);
        g->editItem(g->item(row, col));
        ASSERT_TRUE(selector->isVisible());
        selector->setCurrentIndex(item);
        emit selector->activated(item);
    };
    // Gives the control focus, then presses Down, which moves a combo box to its next item.
    auto keyDown = [](QWidget* c) {
        c->setFocus();
        QTest::keyClick(c, Qt::Key_Down);
    };
    struct Case {
        const char* what;
        int report;
        QWidget* page;
        std::function<void()> act;
    };
    // Report 0, the chart template, covers the type, parameters and chart pages. Report 1 covers
    // the event filters, and report 2 the common format and the peak periods. Answering Tak to
    // Nowy also counts as an edit.
    const Case cases[] = {
        {"header typed", 0, uiOf(w).TabTyp, [this] { QTest::keyClicks(uiOf(w).Memo1, QStringLiteral(" K1")); }},
        {"report type chosen", 0, uiOf(w).TabTyp,
         [this] {
             uiOf(w).ComboTyp->setCurrentIndex(rtTabela);
             emit uiOf(w).ComboTyp->activated(rtTabela);
         }},
        {"time mode", 0, uiOf(w).TabTyp, [this] { uiOf(w).RadioCzas->click(); }},
        {"period days typed", 0, uiOf(w).TabTyp,
         [this] {
             uiOf(w).MaskOkres->selectAll();
             QTest::keyClicks(uiOf(w).MaskOkres, QStringLiteral("07"));
         }},
        {"period hours", 0, uiOf(w).TabTyp, [this] { uiOf(w).DateTimeOkres->setTime(QTime(5, 0)); }},
        {"print option", 0, uiOf(w).TabTyp, [this] { uiOf(w).CheckN2->click(); }},
        {"text cell typed", 0, uiOf(w).TabSheet3, [&] { typeCell(0, gcNazwa, "Moc"); }},
        {"expression cell typed", 0, uiOf(w).TabSheet3, [&] { typeCell(1, gcMin, "+1"); }},
        {"value kind chosen", 0, uiOf(w).TabSheet3, [&] { choose(0, gcWartosc, uiOf(w).ComboWart, 0); }},
        {"chart style chosen", 0, uiOf(w).TabSheet3, [&] { choose(1, gcWykres, uiOf(w).ComboWykres, 0); }},
        {"colour chosen", 0, uiOf(w).TabSheet3, [&] { choose(1, gcKolor, uiOf(w).ComboColor, 9); }},
        {"row added", 0, uiOf(w).TabSheet3, [this] { uiOf(w).pmDodaj->trigger(); }},
        {"row dragged", 0, uiOf(w).TabSheet3, [g] { g->verticalHeader()->moveSection(0, 1); }},
        {"row deleted", 0, uiOf(w).TabSheet3,
         [this, g] {
             g->setCurrentCell(1, gcId);
             uiOf(w).pmUsun->trigger();
         }},
        {"variable added from the browser", 0, uiOf(w).TabSheet3,
         [this] {
             onModal = [](QDialog& d) {
                 auto* b = dynamic_cast<TDlgBaza*>(&d);
                 b->DBGrid->selectRow(0);
                 b->DBGridDblClick();
                 return int(QDialog::Rejected);
             };
             uiOf(w).pmZmienne->trigger();
         }},
        {"interval chosen", 0, uiOf(w).TabSheet3, [&] { keyDown(uiOf(w).ComboOkres); }},
        {"chart title typed", 0, uiOf(w).TabWykres, [this] { QTest::keyClicks(uiOf(w).ChartA.Title, QStringLiteral(" A")); }},
        {"chart title shown", 0, uiOf(w).TabWykres, [this] { uiOf(w).ChartB.WysT->click(); }},
        {"x step chosen", 0, uiOf(w).TabWykres, [&] { keyDown(uiOf(w).ChartA.IncX); }},
        {"y scale", 0, uiOf(w).TabWykres, [this] { uiOf(w).ChartA.Auto->click(); }},
        {"event filter", 1, uiOf(w).TabZdarzenia, [this] { uiOf(w).FilterP.Wszy->click(); }},
        {"event checked", 1, uiOf(w).TabZdarzenia, [this] { uiOf(w).FilterA.List->item(0)->setCheckState(Qt::Checked); }},
        {"event kind", 1, uiOf(w).TabZdarzenia, [this] { uiOf(w).CheckWyl->click(); }},
        {"common format typed", 2, uiOf(w).TabSheet3, [this] { QTest::keyClicks(uiOf(w).EditFormat, QStringLiteral("0")); }},
        {"summer date", 2, uiOf(w).TabOkresy, [this] { uiOf(w).PeakPickers[0]->setDate(QDate(2009, 5, 1)); }},
        {"peak time", 2, uiOf(w).TabOkresy, [this] { uiOf(w).PeakPickers[9]->setTime(QTime(9, 15)); }},
        {"Nowy answered Tak", 2, uiOf(w).TabTyp,
         [this] {
             messages.answers = {MsgResult::Yes};
             uiOf(w).BtnNowy->click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = bytes(c.report);
        edit(c.report);
        // The case's page must be available for this template before it is made current.
        ASSERT_TRUE(pageShown(c.page));
        uiOf(w).PageControl1->setCurrentWidget(c.page);
        QCoreApplication::processEvents();
        c.act();
        // Exactly one question is asked, naming the edited report.
        EXPECT_EQ(leave(), std::vector<std::string>{"Szablon R" + std::to_string(c.report) +
                                                    " został zmieniony. Czy zapisać zmiany?"});
        EXPECT_EQ(bytes(c.report), before) << "answered No";
    }
}

} // namespace uitest
