// Pictures of the main window with a template loaded, for people to look at: saved in the
// test's folder and under screenshots/ of the build tree.
#include "UiTestSupport.h"

#include <QTabWidget>

using namespace uitest;


// Loads a four-row table template into a two-report tree and saves two pictures: the reporting
// view, and the same grid in template editing.
TEST_F(RaportUiTest, MainWindowWithATemplateLoaded)
{
    ReportTemplate t = newTemplate();
    t.head.reportType = rtTabela;
    t.head.period = 8;
    // The header lines, names and units hold Polish letters, so they are converted from UTF-8 to
    // CP1250 before they go into the template.
    t.header = {platform::utf8ToCp1250("Kotłownia K1 – zużycie ciepła"), platform::utf8ToCp1250("Raport godzinowy")};
    t.rows = {cells("1", "średnia"), cells("2", "suma"), cells("3", "maksimum", "0", "95"), cells("4", "exp", "$1-$0")};
    const char* names[] = {"Temp. zasilania", "Energia", "Temp. powrotu", "Różnica"};
    const char* units[] = {"°C", "GJ", "°C", "GJ"};
    // Row i takes names[i] and units[i]; both arrays have four entries, matching the four rows set
    // just above.
    for (size_t i = 0; i < t.rows.size(); ++i) {
        t.rows[i][gcNazwa] = platform::utf8ToCp1250(names[i]);
        t.rows[i][gcJednostka] = platform::utf8ToCp1250(units[i]);
    }
    writeTemplate("kotlownia.rap", t);
    start();
    group = new QTreeWidgetItem(uiOf(w).RapTree, QStringList{QStringLiteral("Ciepłownia")});
    QTreeWidgetItem* node = addReport(QStringLiteral("Kotłownia K1"), QStringLiteral("kotlownia.rap"), data);
    // This second entry names zest.rap, which this test does not write.
    addReport(QStringLiteral("Zestawienie miesięczne"), QStringLiteral("zest.rap"), data);
    uiOf(w).RapTree->expandAll();
    select(node);
    // Selecting the report fills StringGridPkt from its template. Four rows confirm the load
    // finished before the first picture is taken.
    ASSERT_EQ(uiOf(w).StringGridPkt->rowCount(), 4);
    savePicture(w, dir.path(), "raport-main-window.png");

    // The variable grid as the template editor shows it.
    w->SetTemplateEditing(true);
    uiOf(w).PageControl1->setCurrentWidget(uiOf(w).TabSheet3);
    savePicture(w, dir.path(), "raport-template-grid.png");
}

TEST_F(RaportUiTest, ReportTreeAndTemplateEditorInConfigurationMode)
{
    ReportTemplate t = newTemplate();
    t.head.reportType = rtWykres;
    t.rows = {cells("1", "średnia"), cells("2", "maksimum")};
    t.rows[1][gcWykres] = "B-liniowy";
    t.rows[1][gcKolor] = "9";
    writeTemplate("moc.rap", t);
    // The tree file is INI text with CRLF line ends: group WEZEL01 holds reports R01 and R02, and
    // WEZEL02 is a group with no reports.
    std::ofstream(config / "raport.drz")
        << platform::utf8ToCp1250("[WEZEL01]\r\nWName=Ciepłownia\r\nR01Name=Moc\r\nR01File=moc.rap\r\nR01Data=" +
                                  data.string() + "/\r\nR01IMG=3\r\nR02Name=Zdarzenia\r\nR02File=zd.rap\r\nR02Data=" +
                                  data.string() + "/\r\nR02IMG=4\r\n[WEZEL02]\r\nWName=Woda\r\n");
    start();
    uiOf(w).mTrybKonfig->trigger();
    // Child 0 of the first group is report R01, "Moc", whose template was just written.
    uiOf(w).RapTree->setCurrentItem(uiOf(w).RapTree->topLevelItem(0)->child(0));
    ASSERT_TRUE(uiOf(w).Memo2->toPlainText().startsWith(QStringLiteral("Nazwa pliku:   ")));
    savePicture(w, dir.path(), "raport-report-tree.png");

    uiOf(w).BtnEdit->click();
    ASSERT_TRUE(w->TemplateEditing);
    uiOf(w).PageControl1->setCurrentWidget(uiOf(w).TabSheet3);
    // Row 1's Kolor cell holds "9". Opening its editor is what makes ComboColor visible for the
    // picture.
    uiOf(w).StringGridPkt->setCurrentCell(1, gcKolor);
    uiOf(w).StringGridPkt->editItem(uiOf(w).StringGridPkt->item(1, gcKolor));
    ASSERT_TRUE(uiOf(w).ComboColor->isVisible());
    savePicture(w, dir.path(), "raport-template-editor.png");
}
