// The report tree in the main window: reading and writing "raport.drz", the tree commands
// through the real node and group dialogs, the modes and their save points.
#include "raport/core/ReportTree.h"
#include "raport/ui/DlgRapgrp.h"
#include "raport/ui/DlgRapnode.h"
#include "raport/ui/FolderBrowser.h"
#include "raport/ui/OknoWkr.h"
#include "common/archive/Archive.h"
#include "platform/chart/Chart.h"
#include "platform/chart/ChartWidget.h"
#include "tests/raport_ui/UiTestSupport.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCompleter>
#include <QFileDialog>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace uitest {

namespace {

// Reads the whole file byte for byte, keeping "\r\n" pairs, so tests can compare written content
// exactly. A file that cannot be opened yields an empty string rather than an error.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Fixture over RaportUiTest with helpers for the tree. It writes "raport.drz" into the
// configuration folder before start(), reaches report items by position, switches to configuration
// mode, and scripts the answer to the next modal dialog through onModal.
class TreeUiTest : public RaportUiTest {
protected:
    // Turns each "\n" into "\r\n" and then recodes the UTF-8 text to code page 1250, so tests can
    // write the tree as readable UTF-8 with plain line ends. Text that already holds "\r\n" would
    // come out as "\r\r\n".
    void writeTree(const std::string& text)
    {
        std::string bytes;
        for (char c : text)
            bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
        // Binary mode, so the stream adds no line-end translation of its own on top of the pairs
        // built above.
        std::ofstream(config / "raport.drz", std::ios::binary) << platform::utf8ToCp1250(bytes);
    }
    // Returns the r-th report of the g-th group with no range check. Qt's topLevelItem gives null
    // past the end, so callers assert the counts before they use it.
    QTreeWidgetItem* report(int g, int r) { return uiOf(w).RapTree->topLevelItem(g)->child(r); }
    // Switches through the menu action, as a user would. The assertion ends only this helper, not
    // the calling test, so a caller goes on even when the mode did not change.
    void configMode()
    {
        uiOf(w).mTrybKonfig->trigger();
        ASSERT_EQ(w->ConfigMode, 1);
    }
    // Answers the next group dialog with a name.
    void answerGroup(const QString& name)
    {
        // The name is captured by value because the handler runs later, when a command opens the
        // dialog. Any other dialog is rejected untouched. For the group dialog, the OK click runs
        // the dialog's own checks, and the handler hands back whatever result that click left, so
        // a refused name does not come back as accepted.
        onModal = [name](QDialog& d) {
            auto* g = dynamic_cast<TDlgRapgrp*>(&d);
            if (!g)
                return int(QDialog::Rejected);
            g->LabeledEdit1->setText(name);
            g->BtnOK->click();
            return d.result();
        };
    }
    // Answers the next node dialog: fields typed as given, then OK.
    void answerNode(const QString& name, const QString& file, const QString& dataDir)
    {
        // Same scheme for the node dialog. setEditText puts the file name into the editable combo
        // as typed text without choosing an entry of its list, so the dialog's own handling of
        // typed names is what gets exercised.
        onModal = [name, file, dataDir](QDialog& d) {
            auto* n = dynamic_cast<TDlgRapnode*>(&d);
            if (!n)
                return int(QDialog::Rejected);
            n->EditName->setText(name);
            n->ComboFile->setEditText(file);
            n->EditPath->setText(dataDir);
            n->BtnOK->click();
            return d.result();
        };
    }
};

} // namespace

// Reads a group's picture and its reports from the WEZELnn sections. The second report has no
// R02File and is left out, and that entry alone marks the tree as not ready.
TEST_F(TreeUiTest, TheTreeIsReadWithItsPicturesAndAnIncompleteEntryShowsTheRedLabel)
{
    writeTemplate("moc.rap", ReportTemplate{});
    // R01File names a foreign folder that is dropped, R01IMG sets the picture, R02 lacks a file
    // entry, and WEZEL02 is a group with no reports.
    writeTree("[WEZEL01]\nWName=Kotłownia\nR01Name=Moc\nR01File=C:\\stare\\moc.rap\nR01Data=" + data.string() +
              "\nR01IMG=3\nR02Name=Bez pliku\nR02Data=x\n[WEZEL02]\nWName=Pusta\n");
    start();
    // Both groups are kept, the empty one included, but the first group keeps only its complete
    // report.
    ASSERT_EQ(uiOf(w).RapTree->topLevelItemCount(), 2);
    EXPECT_EQ(uiOf(w).RapTree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(report(0, 0)->text(0), QStringLiteral("Moc"));
    // Stored without the "C:\stare\" folder: only the file name survives.
    EXPECT_EQ(report(0, 0)->data(0, TOknoGl::RoleTemplateFile).toString(), QStringLiteral("moc.rap"));
    EXPECT_EQ(report(0, 0)->data(0, TOknoGl::RoleImage).toInt(), 3);
    // The group item itself carries picture 0.
    EXPECT_EQ(uiOf(w).RapTree->topLevelItem(0)->data(0, TOknoGl::RoleImage).toInt(), 0);
    // The incomplete entry alone leaves TreeReady false and shows LabErrTree, although the other
    // report is usable.
    EXPECT_FALSE(w->TreeReady);
    EXPECT_TRUE(uiOf(w).LabErrTree->isVisible());
    // A complete report whose template exists can still be generated.
    select(report(0, 0));
    EXPECT_TRUE(uiOf(w).BtnRaport->isEnabled());
    EXPECT_TRUE(w->ReportSelected);
    // The template is looked up under the configuration folder, not under the folder the file
    // entry named.
    EXPECT_EQ(w->TemplatePath, q(config) + QStringLiteral("/moc.rap"));
}

// Tree commands change only the tree in memory and set TreeModified. raport.drz is written when
// configuration mode is left, and only if something changed.
TEST_F(TreeUiTest, TreeCommandsBuildATreeThatIsWrittenOnLeavingConfigurationMode)
{
    // The node dialog below is given this data folder, so the folder is made to exist first.
    fs::create_directories(data);
    start();
    configMode();
    // isVisibleTo judges visibility relative to the window, so the check holds whatever the
    // window's own visibility.
    EXPECT_TRUE(uiOf(w).ToolBar1->isVisibleTo(w));
    EXPECT_FALSE(uiOf(w).ToolBar2->isVisibleTo(w));
    answerGroup(QStringLiteral("Kotłownia"));
    // Adding a group with the scripted name gives the first top-level item and marks the tree
    // changed.
    uiOf(w).NodeGrAddm->trigger();
    ASSERT_EQ(uiOf(w).RapTree->topLevelItemCount(), 1);
    EXPECT_TRUE(w->TreeModified);

    // A typed name with folders keeps only its file name, in the letters typed.
    answerNode(QStringLiteral("Moc"), QStringLiteral("../inne/Moc.RAP"), q(data) + "/");
    uiOf(w).NodeAddm->trigger();
    ASSERT_EQ(uiOf(w).RapTree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(report(0, 0)->data(0, TOknoGl::RoleTemplateFile).toString(), QStringLiteral("Moc.RAP"));
    EXPECT_EQ(report(0, 0)->data(0, TOknoGl::RoleImage).toInt(), 1); // no file yet: a new tabela
    // The new report becomes current, and that is what enables template editing for it.
    EXPECT_EQ(uiOf(w).RapTree->currentItem(), report(0, 0));
    EXPECT_TRUE(uiOf(w).TemplEditm->isEnabled());

    // The same file in other letters is refused and the dialog stays open.
    messages.shown.clear();
    // "MOC" has neither the extension nor the case of the stored "Moc.RAP", yet it counts as the
    // same file, so the second report is not added.
    answerNode(QStringLiteral("Drugi"), QStringLiteral("MOC"), q(data) + "/");
    uiOf(w).NodeAddm->trigger();
    EXPECT_EQ(uiOf(w).RapTree->topLevelItem(0)->childCount(), 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("Nazwa pliku raportu musi być unikalna\nInny raport bazuje na wskazanym pliku!."));
    // Editing a report may keep its own file name.
    answerNode(QStringLiteral("Moc czynna"), QStringLiteral("moc.rap"), q(data) + "/");
    // The edit acts on the current report. "moc.rap" names the report's own file in other letters,
    // which the uniqueness check lets pass, and the report then stores the new spelling.
    uiOf(w).NodeEditm->trigger();
    EXPECT_EQ(report(0, 0)->text(0), QStringLiteral("Moc czynna"));
    EXPECT_EQ(report(0, 0)->data(0, TOknoGl::RoleTemplateFile).toString(), QStringLiteral("moc.rap"));

    // Nothing is written while configuration mode lasts.
    ASSERT_FALSE(fs::exists(config / "raport.drz"));
    uiOf(w).mTrybRaport->trigger();
    EXPECT_EQ(w->ConfigMode, 0);
    EXPECT_FALSE(w->TreeModified);
    EXPECT_TRUE(w->TreeReady);
    // Read back from disk with the core reader, independent of the window.
    const TreeRead back = readReportTree(config);
    ASSERT_EQ(back.groups.size(), 1u);
    EXPECT_EQ(back.groups[0].name, "Kotłownia");
    ASSERT_EQ(back.groups[0].reports.size(), 1u);
    EXPECT_EQ(back.groups[0].reports[0].name, "Moc czynna");
    // The data folder is stored exactly as typed, trailing "/" included.
    EXPECT_EQ(back.groups[0].reports[0].data, data.string() + "/");

    // Leaving configuration mode again without a tree command does not touch the file.
    const auto stamp = fs::last_write_time(config / "raport.drz");
    fs::last_write_time(config / "raport.drz", stamp - std::chrono::hours(1));
    configMode();
    uiOf(w).mTrybRaport->trigger();
    EXPECT_EQ(fs::last_write_time(config / "raport.drz"), stamp - std::chrono::hours(1));
}

// Each refusal of the node dialog leaves the group without reports. The first three refusals say
// all fields must be filled, under the caption "Uwaga".
TEST_F(TreeUiTest, DialogsRefuseEmptyAndTooLongInput)
{
    writeTree("[WEZEL01]\nWName=G\n");
    start();
    configMode();
    struct Case {
        const char* what;
        QString name, file, dataDir, message;
    };
    const QString all = QStringLiteral("Wszystkie pola muszą być wypełnione.");
    // The last case only checks that no report is added: its empty message skips the message
    // checks below.
    const Case cases[] = {
        {"no name", QString(), QStringLiteral("a"), QStringLiteral("/d/"), all},
        {"no file", QStringLiteral("a"), QString(), QStringLiteral("/d/"), all},
        {"no data folder", QStringLiteral("a"), QStringLiteral("a"), QString(), all},
        {"a file name that the tree file would cut", QStringLiteral("a"), QString(260, 'f'), QStringLiteral("/d/"),
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        answerNode(c.name, c.file, c.dataDir);
        uiOf(w).NodeAddm->trigger();
        // Still no report after every case, since the group began empty and each case is refused.
        EXPECT_EQ(uiOf(w).RapTree->topLevelItem(0)->childCount(), 0);
        if (!c.message.isEmpty()) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, c.message);
            EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Uwaga"));
        }
    }
    // The edit fields take no more than the file gives back.
    onModal = [](QDialog& d) {
        auto* n = dynamic_cast<TDlgRapnode*>(&d);
        n->EditName->setText(QString(300, 'x'));
        EXPECT_EQ(n->EditName->text().size(), 253);
        return int(QDialog::Rejected);
    };
    uiOf(w).NodeAddm->trigger();
    messages.shown.clear();
    // An empty group name is refused with its own message, and no group is added.
    answerGroup(QString());
    uiOf(w).NodeGrAddm->trigger();
    EXPECT_EQ(uiOf(w).RapTree->topLevelItemCount(), 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Wpisz nazwę grupy raportów"));
}

// Import copies a chosen file into the configuration folder under the name in the box, with ".rap"
// added when missing. It never replaces a file of the same name in any case of letters, and it
// reports each failure.
TEST_F(TreeUiTest, ImportNeverOverwritesAndSaysWhenTheCopyFails)
{
    writeTree("[WEZEL01]\nWName=G\n");
    // The import's source lies outside the configuration folder, in the test's temporary folder.
    const fs::path outside = dir.path() / "zrodlo.rap";
    std::ofstream(outside) << "nowy";
    // An existing template whose name differs from the second case's only in case, and whose
    // content must survive.
    std::ofstream(config / "Istnieje.rap") << "stary";
    start();
    configMode();
    struct Case {
        const char* what;
        QString typed;
        bool copied;
        QString message;
    };
    const Case cases[] = {
        {"a new name", QStringLiteral("nowy"), true, QString()},
        {"an existing file in other letters", QStringLiteral("istnieje.RAP"), false,
         QStringLiteral("Nie można skopiować pliku szablonu:")},
        {"no name", QString(), false, QStringLiteral("Musi być podana nazwa pliku docelowego!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        // The scripted file dialog answers the import with this source.
        files.next = q(outside);
        // c is captured by reference. The handler runs inside trigger() below, while c still
        // refers to this case.
        onModal = [&](QDialog& d) {
            auto* n = dynamic_cast<TDlgRapnode*>(&d);
            n->ComboFile->setEditText(c.typed);
            EXPECT_TRUE(n->ImportBtn->isEnabled());
            n->ImportBtn->click();
            if (c.copied) {
                // "nowy" gains the ".rap" extension and becomes an entry of the list. The import
                // button is disabled because the box now names a listed file.
                EXPECT_EQ(n->ComboFile->currentText(), QStringLiteral("nowy.rap"));
                EXPECT_GE(n->ComboFile->currentIndex(), 0);
                EXPECT_FALSE(n->ImportBtn->isEnabled());
            } else if (!c.typed.isEmpty()) {
                // For a typed name, the failed copy leaves the button as it was. With no name, the
                // button is not checked.
                EXPECT_TRUE(n->ImportBtn->isEnabled()); // the list is unchanged
            }
            return int(QDialog::Rejected);
        };
        uiOf(w).NodeAddm->trigger();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.shown.empty());
        } else {
            ASSERT_EQ(messages.shown.size(), 1u);
            // Only the start of the message is compared, since the copy failure goes on with
            // details that are not fixed here.
            EXPECT_TRUE(messages.shown[0].text.startsWith(c.message));
        }
    }
    // The copy holds the source's bytes, and the file of the same name in other letters kept its
    // own content.
    EXPECT_EQ(slurp(config / "nowy.rap"), "nowy");
    EXPECT_EQ(slurp(config / "Istnieje.rap"), "stary");
    // A source that is gone.
    messages.shown.clear();
    // A path in the temporary folder that is never created, so the source is missing.
    files.next = q(dir.path() / "brak.rap");
    onModal = [](QDialog& d) {
        auto* n = dynamic_cast<TDlgRapnode*>(&d);
        n->ComboFile->setEditText(QStringLiteral("x"));
        n->ImportBtn->click();
        return int(QDialog::Rejected);
    };
    uiOf(w).NodeAddm->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Źródłowy plik nie istnieje!"));
}

// Names differ by case here. The box keeps what the user typed, also when he leaves it, and the
// report stores it so; the completion offers the listed names and changes the text only when
// the user picks one. A listed file in capitals is the file the report gets.
TEST_F(TreeUiTest, TheTemplateFileBoxKeepsWhatIsTypedAndOffersTheListedNames)
{
    writeTree("[WEZEL01]\nWName=G\n");
    // Two lower-case names share the prefix "ta", and a chart template in capitals carries a type
    // that must reach the report's picture.
    writeTemplate("tabela.rap", newTemplate());
    writeTemplate("taryfa.rap", newTemplate());
    ReportTemplate chart = newTemplate();
    chart.head.reportType = rtWykres;
    writeTemplate("Moc.RAP", chart);
    start();
    // The window, and later the dialog, are made active and waited for, since the completion popup
    // and typed keys depend on focus.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    configMode();

    struct Case {
        const char* what;
        QString first, rest;  // typed in two goes
        QStringList offered;  // after the first go
        QString kept, stored; // the box when left, the report's file
        bool listed;          // the box names a listed file: no import
        int image;            // the report's picture: its template's type + 1
    };
    // In the first case "TABELA.RAP" differs from the listed "tabela.rap" only in case and is not
    // taken as listed, so Import stays on and the picture is 1. In the second case the typed text
    // equals "Moc.RAP" exactly, and the picture comes from the chart template.
    const Case cases[] = {
        {"a listed name in other letters", "TA", "BELA.RAP", {"tabela.rap", "taryfa.rap"}, "TABELA.RAP",
         "TABELA.RAP", false, 1},
        {"a listed name in capitals", "Mo", "c.RAP", {"Moc.RAP"}, "Moc.RAP", "Moc.RAP", true, rtWykres + 1},
    };
    // The popup of the box's completion, when it shows.
    auto offer = [](TDlgRapnode& n) -> QAbstractItemView* {
        auto* completer = n.findChild<QCompleter*>();
        QAbstractItemView* popup = completer ? completer->popup() : nullptr;
        // A missing completer and a hidden popup both give null, and then nothing counts as
        // offered.
        return popup && popup->isVisible() ? popup : nullptr;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        onModal = [&](QDialog& d) {
            auto* n = dynamic_cast<TDlgRapnode*>(&d);
            if (!n)
                return int(QDialog::Rejected);
            d.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            // The ASCII case text doubles as the report's name, which is checked on the node
            // afterwards.
            n->EditName->setText(QString::fromLatin1(c.what));
            n->EditPath->setText(q(data) + "/");
            n->ComboFile->setFocus();
            // "TA" in capitals offers both lower-case names, so the completion compares without
            // regard to case.
            QTest::keyClicks(n->ComboFile, c.first);
            QStringList offered;
            if (QAbstractItemView* popup = offer(*n))
                for (int r = 0; r < popup->model()->rowCount(); ++r)
                    offered << popup->model()->index(r, 0).data().toString();
            // Sorted so the popup's row order does not matter; the expected lists are written
            // sorted.
            offered.sort();
            EXPECT_EQ(offered, c.offered) << "the listed names are offered";
            QTest::keyClicks(n->ComboFile, c.rest);
            // Escape goes to the popup only if the popup still shows. The next check proves the
            // key reached the popup rather than the dialog.
            if (QAbstractItemView* popup = offer(*n))
                QTest::keyClick(popup, Qt::Key_Escape);
            EXPECT_TRUE(d.isVisible()) << "Escape closed the offer, not the dialog";
            // Leaving the box.
            n->EditName->setFocus();
            // Delivers the focus change, so whatever the box does on losing focus has run before
            // its text is read.
            QCoreApplication::processEvents();
            EXPECT_EQ(n->ComboFile->currentText().toStdString(), c.kept.toStdString());
            // Import is offered exactly when the box does not name a listed file.
            EXPECT_EQ(n->ImportBtn->isEnabled(), !c.listed);
            n->BtnOK->click();
            return d.result();
        };
        uiOf(w).NodeAddm->trigger();
        // The added report is current, and having a parent proves it is a report rather than a
        // group.
        QTreeWidgetItem* node = uiOf(w).RapTree->currentItem();
        ASSERT_TRUE(node && node->parent());
        EXPECT_EQ(node->text(0), QString::fromLatin1(c.what));
        EXPECT_EQ(node->data(0, TOknoGl::RoleTemplateFile).toString().toStdString(), c.stored.toStdString());
        EXPECT_EQ(node->data(0, TOknoGl::RoleImage).toInt(), c.image);
    }

    // Picking an offered name puts it into the box.
    QString picked;
    onModal = [&](QDialog& d) {
        auto* n = dynamic_cast<TDlgRapnode*>(&d);
        if (!n)
            return int(QDialog::Rejected);
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        n->ComboFile->setFocus();
        // Only "taryfa.rap" starts with "TAR". Down selects it in the popup and Return picks it.
        QTest::keyClicks(n->ComboFile, QStringLiteral("TAR"));
        if (QAbstractItemView* popup = offer(*n)) {
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Return);
        }
        EXPECT_TRUE(d.isVisible());
        // The box then holds the listed spelling, in lower case, and Import is off.
        picked = n->ComboFile->currentText();
        EXPECT_FALSE(n->ImportBtn->isEnabled());
        return int(QDialog::Rejected);
    };
    uiOf(w).NodeAddm->trigger();
    EXPECT_EQ(picked.toStdString(), "taryfa.rap");
}

// The import's file dialog, the real one, says what the file is for.
TEST_F(TreeUiTest, TheImportDialogAsksForTheTemplateToImport)
{
    // A real file dialog replaces the scripted one for this test. It lives on the stack until the
    // test ends.
    QtFileDialogs real;
    services.files = &real;
    writeTree("[WEZEL01]\nWName=G\n");
    start();
    configMode();
    QString title;
    onModal = [&](QDialog& d) {
        auto* n = dynamic_cast<TDlgRapnode*>(&d);
        if (!n)
            return int(QDialog::Rejected);
        n->ComboFile->setEditText(QStringLiteral("nowy"));
        // The file dialog runs its own loop: answered from there once it shows.
        QTimer poll;
        // Each tick looks for a visible file dialog among the top-level widgets, records its title
        // and rejects it. That ends the import without a file.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<QFileDialog*>(top); f && f->isVisible()) {
                    title = f->windowTitle();
                    f->reject();
                }
        });
        // Fires every 10 ms. The timer stops when it goes out of scope at the end of the handler.
        poll.start(10);
        n->ImportBtn->click();
        return int(QDialog::Rejected);
    };
    uiOf(w).NodeAddm->trigger();
    EXPECT_EQ(title, QStringLiteral("Wybierz plik szablonu do importu"));
    // A cancelled file dialog shows no message.
    EXPECT_TRUE(messages.shown.empty());
}

// folderHoldsMatch tells whether a folder holds a file matching a name or pattern, ignoring case.
// The node dialog's folder button asks with the same "Variable.DB".
TEST_F(TreeUiTest, TheDataFolderNeedsAVariableTable)
{
    struct Case {
        const char* what;
        std::string file;
        bool ok;
    };
    for (const Case& c : {Case{"exact name", "Variable.DB", true}, Case{"other case", "variable.db", true},
                          Case{"another table", "Alarm.DB", false}}) {
        SCOPED_TRACE(c.what);
        testsupport::TempFolder d;
        // An empty file is enough for a match.
        std::ofstream(d.path() / c.file) << "";
        EXPECT_EQ(folderHoldsMatch(q(d.path()), QStringLiteral("Variable.DB")), c.ok);
    }
    testsupport::TempFolder d;
    std::ofstream(d.path() / "Vavizoz.CFG") << "";
    EXPECT_TRUE(folderHoldsMatch(q(d.path()), QStringLiteral("*.cfg")));
    // An empty folder string never matches.
    EXPECT_FALSE(folderHoldsMatch(QString(), QStringLiteral("*.cfg")));
    // Folder and pattern together must stay below 258 characters.
    EXPECT_FALSE(folderHoldsMatch(q(d.path()) + QString(258 - d.path().string().size() - 5, '/'), QStringLiteral("*.cfg")));

    // The node dialog's button: a chosen folder gets a trailing "/", a cancel changes nothing.
    writeTree("[WEZEL01]\nWName=G\n");
    start();
    configMode();
    QString shown;
    onModal = [&](QDialog& dlg) {
        auto* n = dynamic_cast<TDlgRapnode*>(&dlg);
        // The scripted folder is set only for the first click. Clearing it makes the second ask
        // end as a cancel.
        nextFolder = QStringLiteral("/dane/K1");
        n->SpeedButton2->click();
        nextFolder.clear();
        shown = n->EditPath->text();
        n->SpeedButton2->click();
        EXPECT_EQ(n->EditPath->text(), shown);
        return int(QDialog::Rejected);
    };
    uiOf(w).NodeAddm->trigger();
    EXPECT_EQ(shown, QStringLiteral("/dane/K1/"));
    // Both clicks ask for a folder. The first asks with the data table's name, its own title, and
    // the configuration folder as the start.
    ASSERT_EQ(folderAsks.size(), 2u);
    EXPECT_EQ(folderAsks[0].pattern, QStringLiteral("Variable.DB"));
    EXPECT_EQ(folderAsks[0].title, QStringLiteral("Wybierz katalog danych raportu"));
    EXPECT_EQ(folderAsks[0].initial, w->ConfigDir);
}

// Deleting asks first. No keeps the report and leaves the tree unmarked, while Yes removes it. The
// template file stays on disk in both cases.
TEST_F(TreeUiTest, DeletingAsksAndLeavesTheTemplateFiles)
{
    writeTemplate("a.rap", ReportTemplate{});
    writeTree("[WEZEL01]\nWName=G1\nR01Name=A\nR01File=a.rap\nR01Data=" + data.string() +
              "\nR02Name=B\nR02File=b.rap\nR02Data=d\n[WEZEL02]\nWName=G2\n");
    start();
    configMode();
    select(report(0, 0));
    // Answers for the next two questions, in order: No to the first deletion, Yes to the second.
    messages.answers = {MsgResult::No, MsgResult::Yes};
    uiOf(w).NodeDelm->trigger();
    EXPECT_EQ(uiOf(w).RapTree->topLevelItem(0)->childCount(), 2);
    EXPECT_FALSE(w->TreeModified);
    uiOf(w).NodeDelm->trigger();
    EXPECT_EQ(uiOf(w).RapTree->topLevelItem(0)->childCount(), 1);
    EXPECT_TRUE(w->TreeModified);
    EXPECT_EQ(messages.shown.back().text, QStringLiteral("Czy usunąć raport A?"));
    EXPECT_TRUE(fs::exists(config / "a.rap"));
    // A new report elsewhere may now take the freed name.
    w->TemplatePath = QStringLiteral("A.RAP");
    EXPECT_TRUE(w->IsTemplateFileUnique(true));
    // With the group selected, the same command deletes the whole group and asks its own question.
    select(uiOf(w).RapTree->topLevelItem(0));
    messages.answer = MsgResult::Yes;
    uiOf(w).NodeDelm->trigger();
    EXPECT_EQ(messages.shown.back().text, QStringLiteral("Czy usunąć grupę raportów G1?"));
    ASSERT_EQ(uiOf(w).RapTree->topLevelItemCount(), 1);
    EXPECT_EQ(uiOf(w).RapTree->topLevelItem(0)->text(0), QStringLiteral("G2"));
}

// The close box saves a changed tree, just as leaving configuration mode does.
TEST_F(TreeUiTest, ClosingTheWindowSavesTheTree)
{
    writeTree("[WEZEL01]\nWName=Stara\n");
    start();
    configMode();
    select(uiOf(w).RapTree->topLevelItem(0));
    answerGroup(QStringLiteral("Nowa"));
    // With a group selected, the edit command opens the group dialog, which is answered "Nowa".
    uiOf(w).NodeEditm->trigger();
    EXPECT_TRUE(w->TreeModified);
    w->close(); // the window's close box, not Koniec
    // at(0) throws rather than reading past the end if the file holds no group.
    EXPECT_EQ(readReportTree(config).groups.at(0).name, "Nowa");
}

// A tree that cannot be written is reported under "Błąd", stays marked as changed, and leaves the
// file as it was.
TEST_F(TreeUiTest, AFailedWriteIsReportedAndTheTreeStaysMarked)
{
    writeTree("[WEZEL01]\nWName=G\n");
    start();
    configMode();
    uiOf(w).RapTree->topLevelItem(0)->setText(0, QStringLiteral("a\nb")); // no line break fits the file
    // setText bypasses the tree commands, so the mark they would set is set by hand.
    w->TreeModified = true;
    messages.shown.clear();
    uiOf(w).mTrybRaport->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Błąd"));
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Nie można zapisać drzewka raportów:")));
    EXPECT_TRUE(w->TreeModified);
    // The file still holds the name written before start().
    EXPECT_EQ(readReportTree(config).groups.at(0).name, "G");
}

TEST_F(TreeUiTest, AnotherConfigurationFolderSavesTheOldTreeFirst)
{
    writeTree("[WEZEL01]\nWName=Stara\n");
    const fs::path other = dir.path() / "Inna";
    fs::create_directories(other);
    // The ".cfg" file lets the folder pass the "*.cfg" check that the folder choice asks with. The
    // folder also brings its own tree with one report.
    std::ofstream(other / "Vavizoz.cfg") << "";
    std::ofstream(other / "raport.drz") << "[WEZEL01]\r\nWName=Inna\r\nR01Name=r\r\nR01File=r.rap\r\nR01Data=d\r\n";
    start();
    uiOf(w).RapTree->topLevelItem(0)->setText(0, QStringLiteral("Zmieniona"));
    // The rename was made without a command, so it is marked by hand.
    w->TreeModified = true;
    nextFolder = q(other);
    // "Ścieżka..." with the scripted folder. The changed old tree must be written to the old
    // folder before the new one is read.
    uiOf(w).BtnCfgDir->click();
    EXPECT_EQ(readReportTree(config).groups.at(0).name, "Zmieniona");
    // The chosen folder is stored with a trailing "/".
    EXPECT_EQ(w->ConfigDir, q(other) + "/");
    EXPECT_EQ(uiOf(w).RapTree->topLevelItem(0)->text(0), QStringLiteral("Inna"));
    EXPECT_TRUE(w->TreeReady);
    EXPECT_FALSE(uiOf(w).LabErrTree->isVisible());
    // The program folder's RAPORT.INI now names the new folder on its Dir= line.
    EXPECT_NE(slurp(program / "RAPORT.INI").find("Dir=" + other.string() + "/"), std::string::npos);
    ASSERT_FALSE(folderAsks.empty());
    EXPECT_EQ(folderAsks.back().pattern, QStringLiteral("*.cfg"));
    EXPECT_EQ(folderAsks.back().title, QStringLiteral("Wybierz katalog konfiguracji"));
}

// With no report selected, nothing that needs one is offered: not after "Ścieżka..." to a
// folder whose tree holds no report, whatever was generated and viewed before, and not after
// a time parameter is changed there.
TEST_F(TreeUiTest, WithoutASelectedReportTheReportCommandsAreDisabled)
{
    testsupport::writeSamples(data, {{archive::msOf(2026, 3, 1, 1), 1, 5.0}});
    ReportTemplate t = newTemplate();
    t.rows = {cells("1", "średnia")};
    writeTemplate("a.rap", t);
    struct Case {
        const char* what;
        std::optional<std::string> tree; // the new folder's raport.drz, none: no file
        bool treeReady;
    };
    const Case cases[] = {
        {"no tree file", std::nullopt, false},
        {"a tree file without groups", std::string(), true},
        {"a group without reports", std::string("[WEZEL01]\r\nWName=Pusta\r\n"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same tree and an INI naming the original folder, because the
        // previous case moved the program to the other folder.
        writeTree("[WEZEL01]\nWName=G\nR01Name=A\nR01File=a.rap\nR01Data=" + data.string() + "\n");
        const fs::path other = dir.path() / "Inna";
        // Cleared so that no tree file from a previous case stays behind.
        fs::remove_all(other);
        fs::create_directories(other);
        std::ofstream(other / "Vavizoz.cfg") << "";
        if (c.tree)
            std::ofstream(other / "raport.drz", std::ios::binary) << *c.tree;
        std::ofstream(program / "RAPORT.INI") << "[Raport]\r\nDir=" << config.string() << "\r\n";
        start();
        // "Edytuj szablon" offered for the report in configuration mode.
        configMode();
        select(report(0, 0));
        ASSERT_TRUE(uiOf(w).TemplEditm->isEnabled());
        ASSERT_TRUE(uiOf(w).BtnEdit->isEnabled());
        uiOf(w).mTrybRaport->trigger();
        select(report(0, 0));
        // One day of the samples written above. Generating first puts views on offer, which the
        // folder change must withdraw.
        setRange(platform::EncodeDateTime(2026, 3, 1, 0, 0, 0, 0), platform::EncodeDateTime(2026, 3, 2, 0, 0, 0, 0));
        uiOf(w).BtnRaport->click();
        ASSERT_TRUE(uiOf(w).BtnTabela->isEnabled());
        ASSERT_TRUE(uiOf(w).BtnAlarm->isEnabled());

        nextFolder = q(other);
        uiOf(w).BtnCfgDir->click();
        ASSERT_EQ(w->ConfigDir, q(other) + "/");
        // Only the missing file leaves the tree not ready and shows the red label.
        EXPECT_EQ(w->TreeReady, c.treeReady);
        EXPECT_EQ(uiOf(w).LabErrTree->isVisible(), !c.treeReady);
        EXPECT_FALSE(w->ReportSelected);
        auto expectNothingOffered = [this] {
            for (QToolButton* b : {uiOf(w).BtnRaport, uiOf(w).BtnTabela, uiOf(w).BtnWykres, uiOf(w).BtnAlarm})
                EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
            for (QAction* a : {uiOf(w).mGenerujrap, uiOf(w).mTabela, uiOf(w).mWykres, uiOf(w).mZdarzenia})
                EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        };
        expectNothingOffered();
        // A time typed in now has no report to unlock.
        uiOf(w).FTimePicker->setFocus();
        // Up in the time field changes a time parameter, which must not bring the commands back.
        QTest::keyClick(uiOf(w).FTimePicker, Qt::Key_Up);
        expectNothingOffered();
        // Nor is there a template to edit in configuration mode.
        configMode();
        EXPECT_FALSE(uiOf(w).TemplEditm->isEnabled());
        EXPECT_FALSE(uiOf(w).BtnEdit->isEnabled());
        // Reset before the next case calls start() again.
        windows = RaportWindows();
        group = nullptr;
    }
}

// A report whose template cannot be read (not there, a folder, not a template, cut short) has nothing to
// generate and does not offer the views of the report generated before; its events can still
// be looked at.
TEST_F(TreeUiTest, AReportWithoutAReadableTemplateCannotBeGenerated)
{
    testsupport::writeSamples(data, {{archive::msOf(2026, 3, 1, 1), 1, 5.0}});
    ReportTemplate t = newTemplate();
    t.rows = {cells("1", "średnia")};
    writeTemplate("a.rap", t);
    fs::create_directories(config / "katalog.rap");
    std::ofstream(config / "krotki.rap", std::ios::binary) << "krótki";
    // Sound templates of two rows cut short: "Fala" stands in the last row, 12.5 is its offset.
    ReportTemplate two = t;
    // The sixth cell of the second row holds "12.5", and its name cell is set to "Fala". The cuts
    // below are measured from these marks.
    two.rows.push_back(cells("2", "ostatnia", " ", " ", " ", "12.5"));
    two.rows[1][gcNazwa] = "Fala";
    ReportTemplate statement = two;
    statement.head.reportType = rtZestawienie;
    const fs::path tabela = writeTemplate("tabela.rap", two), zestawienie = writeTemplate("zestawienie.rap", statement);
    const std::string text = slurp(tabela);
    // Offset of the last ";\r\n" in the plain table template.
    const size_t lastRow = text.rfind(";\r\n");
    // Writes the first length bytes of a written template under a new name. The assertion makes
    // sure the result really is shorter than the whole.
    auto writeCut = [this](const fs::path& from, const std::string& name, size_t length) {
        const std::string whole = slurp(from);
        ASSERT_LT(length, whole.size());
        std::ofstream(config / name, std::ios::binary) << whole.substr(0, length);
    };
    // 130 bytes of the statement template, which the expected message places inside its periods
    // block.
    writeCut(zestawienie, "okresy.rap", 130);
    writeCut(tabela, "bez-konca.rap", text.find("===\r\n"));
    // Two bytes into "Fala", so the row breaks off inside its name cell.
    writeCut(tabela, "w-wierszu.rap", text.find("Fala") + 2);
    // Keeps the last ";\r\n" whole and cuts right after it.
    writeCut(tabela, "po-komorce.rap", lastRow + 3);
    // Two bytes into "12.5", inside the last cell.
    writeCut(tabela, "w-komorce.rap", text.rfind("12.5") + 2);
    auto damaged = [this](const char* file, const char* why) {
        // The expected damage message: the template's full path, then the reason, then a full
        // stop.
        return QStringLiteral("Szablon ") + q(config / file) + QStringLiteral(" jest uszkodzony: ") + q(std::string_view(why)) + '.';
    };
    // One link points at itself and the other at a name that does not exist. Both targets are
    // relative to the configuration folder.
    fs::create_symlink("petla.rap", config / "petla.rap");
    fs::create_symlink("nie-ma.rap", config / "donikad.rap");
    struct Case {
        const char* what;
        std::string file;
        QString message, caption;
    };
    const Case cases[] = {
        {"missing", "brak.rap", QStringLiteral("Plik szablonu raportu nie istnieje\nNależy go utworzyć."),
         QStringLiteral("Uwaga")},
        {"a folder", "katalog.rap",
         QStringLiteral("Nie można otworzyć pliku szablonu: ta ścieżka nie jest plikiem.\n") + q(config / "katalog.rap"),
         QStringLiteral("Błąd")},
        {"a link loop", "petla.rap",
         QStringLiteral("Nie można otworzyć pliku szablonu: pętla dowiązań symbolicznych.\n") + q(config / "petla.rap"),
         QStringLiteral("Błąd")},
        {"a link to nothing", "donikad.rap",
         QStringLiteral("Nie można otworzyć pliku szablonu: dowiązanie symboliczne do nieistniejącego pliku.\n") +
             q(config / "donikad.rap"),
         QStringLiteral("Błąd")},
        {"shorter than a template", "krotki.rap", damaged("krotki.rap", "plik jest krótszy niż nagłówek"),
         QStringLiteral("Błąd")},
        {"cut inside the periods block of a zestawienie", "okresy.rap",
         damaged("okresy.rap", "plik kończy się w bloku okresów szczytów"), QStringLiteral("Błąd")},
        {"cut before ===", "bez-konca.rap", damaged("bez-konca.rap", "brak wiersza \"===\""), QStringLiteral("Błąd")},
        {"cut inside a line", "w-wierszu.rap", damaged("w-wierszu.rap", "ostatni wiersz zmiennych ma 3 z 13 komórek"),
         QStringLiteral("Błąd")},
        {"cut inside a row after a line end", "po-komorce.rap",
         damaged("po-komorce.rap", "ostatni wiersz zmiennych ma 0 z 13 komórek"), QStringLiteral("Błąd")},
        {"cut inside the last cell", "w-komorce.rap",
         damaged("w-komorce.rap", "plik kończy się w środku ostatniej komórki ostatniego wiersza zmiennych"),
         QStringLiteral("Błąd")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Report A always has the good template and B has the case's file, so A can be generated
        // first and B selected afterwards.
        writeTree("[WEZEL01]\nWName=G\nR01Name=A\nR01File=a.rap\nR01Data=" + data.string() + "\nR02Name=B\nR02File=" +
                  c.file + "\nR02Data=" + data.string() + "\n");
        start();
        // "Edytuj szablon" offered for the report in configuration mode.
        configMode();
        select(report(0, 0));
        ASSERT_TRUE(uiOf(w).TemplEditm->isEnabled());
        ASSERT_TRUE(uiOf(w).BtnEdit->isEnabled());
        uiOf(w).mTrybRaport->trigger();
        select(report(0, 0));
        setRange(platform::EncodeDateTime(2026, 3, 1, 0, 0, 0, 0), platform::EncodeDateTime(2026, 3, 2, 0, 0, 0, 0));
        uiOf(w).BtnRaport->click();
        // The generated report puts its views on offer before B is selected.
        ASSERT_TRUE(uiOf(w).mTabela->isEnabled());
        messages.shown.clear();
        // Selecting B shows exactly one message for the unreadable template. B still counts as
        // selected, with an empty grid and a new template in the editor.
        select(report(0, 1));
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.message);
        EXPECT_EQ(messages.shown[0].caption, c.caption);
        EXPECT_TRUE(w->ReportSelected);
        EXPECT_EQ(uiOf(w).StringGridPkt->rowCount(), 0);
        EXPECT_EQ(uiOf(w).ComboTyp->currentIndex(), rtTabela) << "the editor holds a new template";
        auto expectOnlyEvents = [this] {
            for (QToolButton* b : {uiOf(w).BtnRaport, uiOf(w).BtnTabela, uiOf(w).BtnWykres})
                EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
            for (QAction* a : {uiOf(w).mGenerujrap, uiOf(w).mTabela, uiOf(w).mWykres})
                EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
            EXPECT_TRUE(uiOf(w).BtnAlarm->isEnabled());
            EXPECT_TRUE(uiOf(w).mZdarzenia->isEnabled());
        };
        expectOnlyEvents();
        uiOf(w).FTimePicker->setFocus();
        QTest::keyClick(uiOf(w).FTimePicker, Qt::Key_Up);
        expectOnlyEvents();
        // The report with its template is served again.
        select(report(0, 0));
        EXPECT_TRUE(uiOf(w).BtnRaport->isEnabled());
        // Reset before the next case calls start() again.
        windows = RaportWindows();
        group = nullptr;
    }
}

// A template cut exactly after a whole row cannot be told from one with fewer rows: it is read
// as that and generated from.
TEST_F(TreeUiTest, ATemplateCutAfterAWholeRowIsReadAsTheShorterOne)
{
    // Samples of two variables at the same moment, one for each row.
    testsupport::writeSamples(data, {{archive::msOf(2026, 3, 1, 1), 1, 5.0}, {archive::msOf(2026, 3, 1, 1), 2, 7.0}});
    ReportTemplate t = newTemplate();
    t.rows = {cells("1", "ostatnia"), cells("2", "ostatnia")};
    const std::string whole = slurp(writeTemplate("pelny.rap", t));
    // Everything before the last ";\r\n" of the two-row template.
    std::ofstream(config / "ciety.rap", std::ios::binary) << whole.substr(0, whole.rfind(";\r\n"));
    writeTree("[WEZEL01]\nWName=G\nR01Name=A\nR01File=ciety.rap\nR01Data=" + data.string() + "\n");
    start();
    select(report(0, 0));
    EXPECT_TRUE(messages.shown.empty());
    ASSERT_EQ(uiOf(w).StringGridPkt->rowCount(), 1) << "the first row only";
    EXPECT_EQ(uiOf(w).StringGridPkt->item(0, gcId)->text(), QStringLiteral("1"));
    ASSERT_TRUE(uiOf(w).BtnRaport->isEnabled());
    setRange(platform::EncodeDateTime(2026, 3, 1, 0, 0, 0, 0), platform::EncodeDateTime(2026, 3, 2, 0, 0, 0, 0));
    uiOf(w).BtnRaport->click();
    EXPECT_TRUE(uiOf(w).BtnTabela->isEnabled());
    // The generated node is the report read from the cut file.
    EXPECT_EQ(w->GeneratedNode, report(0, 0));
}

// Reading the same folder again rebuilds the tree, so the pointer to the generated node must be
// dropped along with the old items.
TEST_F(TreeUiTest, ReadingTheSameFolderAgainForgetsTheGeneratedReport)
{
    testsupport::writeSamples(data, {{archive::msOf(2026, 3, 1, 1), 1, 5.0}});
    ReportTemplate t = newTemplate();
    t.rows = {cells("1", "średnia")};
    writeTemplate("a.rap", t);
    // The ".cfg" file lets the configuration folder be chosen again through "Ścieżka...".
    std::ofstream(config / "Vavizoz.cfg") << "";
    writeTree("[WEZEL01]\nWName=G\nR01Name=A\nR01File=a.rap\nR01Data=" + data.string() + "\n");
    start();
    select(report(0, 0));
    setRange(platform::EncodeDateTime(2026, 3, 1, 0, 0, 0, 0), platform::EncodeDateTime(2026, 3, 2, 0, 0, 0, 0));
    uiOf(w).BtnRaport->click();
    ASSERT_EQ(w->GeneratedNode, report(0, 0));

    nextFolder = q(config);
    uiOf(w).BtnCfgDir->click(); // "Ścieżka..." on the folder already in use
    ASSERT_EQ(uiOf(w).RapTree->topLevelItemCount(), 1);
    EXPECT_EQ(w->GeneratedNode, nullptr) << "the old tree's node is gone";
    // Deleting the group compares against the generated node: it must not reach the freed one.
    configMode();
    select(uiOf(w).RapTree->topLevelItem(0));
    messages.answer = MsgResult::Yes;
    uiOf(w).NodeDelm->trigger();
    EXPECT_EQ(uiOf(w).RapTree->topLevelItemCount(), 0);
}

TEST_F(TreeUiTest, TemplateEditingEndsWithTheTypePictureAndTheSaveQuestion)
{
    ReportTemplate t;
    resetTemplate(t);
    // Written as a reset template, which the last check expects to read back as rtTabela.
    writeTemplate("a.rap", t);
    writeTree("[WEZEL01]\nWName=G\nR01Name=A\nR01File=a.rap\nR01Data=" + data.string() + "\n");
    start();
    configMode();
    select(report(0, 0));
    uiOf(w).BtnEdit->click();
    EXPECT_TRUE(w->TemplateEditing);
    EXPECT_FALSE(w->TemplateModified);
    EXPECT_EQ(uiOf(w).LabMode->text(), QStringLiteral("Edycja szablonu raportu"));
    EXPECT_EQ(uiOf(w).EditTitle->text(), QStringLiteral("A"));
    EXPECT_TRUE(uiOf(w).BtnNowy->isEnabled());
    // The type is switched in the editor, and its change handler is called directly.
    uiOf(w).ComboTyp->setCurrentIndex(rtWykres);
    w->ComboTypChange();
    // The save question is answered No.
    messages.answer = MsgResult::No;
    uiOf(w).BtnEdit->click();
    EXPECT_FALSE(w->TemplateEditing);
    EXPECT_EQ(messages.shown.back().text, QStringLiteral("Szablon A został zmieniony. Czy zapisać zmiany?"));
    // The picture follows the new type and the tree is marked changed, while the file on disk
    // keeps the old type.
    EXPECT_EQ(report(0, 0)->data(0, TOknoGl::RoleImage).toInt(), rtWykres + 1); // also when not saved
    EXPECT_TRUE(w->TreeModified);
    ReportTemplate onDisk;
    ASSERT_TRUE(loadTemplateFile(config / "a.rap", onDisk).ok());
    EXPECT_EQ(onDisk.head.reportType, rtTabela);
}

// The lower box of configuration mode names the selected report's file and data folder, also
// after the template (whose header the editor loaded) has been edited, and after its properties.
TEST_F(TreeUiTest, TheLowerBoxNamesTheReportsFilesAfterItsTemplateAndPropertiesWereEdited)
{
    ReportTemplate t;
    resetTemplate(t);
    // The header line is stored in code page 1250, as the file holds it.
    t.header = {platform::utf8ToCp1250("Kotłownia K1")};
    writeTemplate("a.rap", t);
    writeTree("[WEZEL01]\nWName=G\nR01Name=A\nR01File=a.rap\nR01Data=" + data.string() + "/\n");
    start();
    configMode();
    select(report(0, 0));
    // Expected box text: the file's full path and the data folder as stored, with their fixed
    // labels and spacing.
    const std::string lines = "Nazwa pliku:   " + (config / "a.rap").string() + "\nKatalog danych:  " + data.string() + '/';
    EXPECT_EQ(uiOf(w).Memo2->toPlainText().toStdString(), lines);

    struct Case {
        const char* what;
        bool edit; // a change before leaving, answered No
    };
    for (const Case& c : {Case{"template looked at", false}, Case{"template changed, not saved", true}}) {
        SCOPED_TRACE(c.what);
        uiOf(w).BtnEdit->click();
        ASSERT_TRUE(w->TemplateEditing);
        // This click is the change that makes leaving ask the save question, which is answered No.
        if (c.edit)
            uiOf(w).CheckSummary->click();
        messages.answer = MsgResult::No;
        uiOf(w).BtnEdit->click();
        ASSERT_FALSE(w->TemplateEditing);
        EXPECT_EQ(uiOf(w).Memo2->toPlainText().toStdString(), lines);
        // The cursor is left at the start of the text.
        EXPECT_EQ(uiOf(w).Memo2->textCursor().position(), 0);
    }

    // Properties: another data folder.
    const fs::path other = dir.path() / "Inne";
    fs::create_directories(other);
    // Only the data folder changes, and the box must follow it.
    answerNode(QStringLiteral("A"), QStringLiteral("a.rap"), q(other) + '/');
    uiOf(w).NodeEditm->trigger();
    EXPECT_EQ(uiOf(w).Memo2->toPlainText().toStdString(),
              "Nazwa pliku:   " + (config / "a.rap").string() + "\nKatalog danych:  " + other.string() + '/');
}

// Generating an events report leaves the interval and gap of the previous results as they were.
TEST_F(TreeUiTest, AnEventsRunKeepsThePreviousIntervalAndGap)
{
    ReportTemplate t;
    resetTemplate(t);
    t.head.reportType = rtZdarzenia;
    writeTemplate("z.rap", t);
    writeTree("[WEZEL01]\nWName=G\nR01Name=Z\nR01File=z.rap\nR01Data=" + data.string() + "\n");
    start();
    select(report(0, 0));
    // Two different values, so a swap or a reset of either would show.
    w->generation().results().Interval = 60000;
    w->generation().results().Gap = 60001;
    setRange(platform::EncodeDateTime(2026, 3, 1, 0, 0, 0, 0), platform::EncodeDateTime(2026, 3, 2, 0, 0, 0, 0));
    uiOf(w).BtnRaport->click();
    EXPECT_EQ(w->generation().results().Interval, 60000);
    EXPECT_EQ(w->generation().results().Gap, 60001);
}

} // namespace uitest

namespace uitest {

// The demo program folder carries a report tree that the report program serves as laid out.
TEST_F(RaportUiTest, TheDemoFolderStartsWithItsReportTree)
{
    const fs::path demo = dir.path() / "demo";
    // The folder is quoted for the shell and the tool's output is discarded; only its exit status
    // is checked.
    ASSERT_EQ(testsupport::run(std::string(KALVERO_DEMO_TOOL) + " '" + demo.string() + "' >/dev/null").status, 0);
    services.programFolder = demo;
    start();
    EXPECT_EQ(w->ConfigDir, q(demo) + "/Demo/");
    EXPECT_TRUE(w->TreeReady);
    ASSERT_EQ(uiOf(w).RapTree->topLevelItemCount(), 1);
    QTreeWidgetItem* group = uiOf(w).RapTree->topLevelItem(0);
    ASSERT_EQ(group->childCount(), 4);
    messages.shown.clear();
    // The first report must be read without any message and show four rows.
    select(group->child(0));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(uiOf(w).StringGridPkt->rowCount(), 4);
    EXPECT_EQ(w->DataDir, q(demo) + "/Demo/DANE/");
    EXPECT_TRUE(uiOf(w).BtnRaport->isEnabled());
}

// The demo's chart and statement reports generate from the archive the demo lays out: the
// chart view opens with a time axis labelled every hour, and the statement holds the energy
// counter's increase over the day.
TEST_F(RaportUiTest, TheDemoChartAndStatementReportsGenerateFromItsArchive)
{
    const fs::path demo = dir.path() / "demo";
    ASSERT_EQ(testsupport::run(std::string(KALVERO_DEMO_TOOL) + " '" + demo.string() + "' >/dev/null").status, 0);
    services.programFolder = demo;
    start();
    ASSERT_EQ(uiOf(w).RapTree->topLevelItemCount(), 1);
    QTreeWidgetItem* group = uiOf(w).RapTree->topLevelItem(0);
    // Finds a report of the group by its shown name, or null when none has it.
    auto report = [group](const char* name) -> QTreeWidgetItem* {
        for (int i = 0; i < group->childCount(); ++i)
            if (group->child(i)->text(0) == QString::fromUtf8(name))
                return group->child(i);
        return nullptr;
    };
    // The history ends when the tool ran: the report ranges start before it.
    const double now = platform::systemClock().now();

    QTreeWidgetItem* chart = report("Wykres fali");
    ASSERT_NE(chart, nullptr);
    select(chart);
    EXPECT_EQ(uiOf(w).ComboTyp->currentText(), QStringLiteral("wykres"));
    // Times are in days: this asks for four hours up to now, and the check below expects results
    // spanning three hours.
    setRange(now - 4.0 / 24, now);
    messages.shown.clear();
    w->BtnRaportClick();
    // The streamed text runs only when the expectation fails, that is when a message was shown, so
    // front() is never reached on an empty list.
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text.toStdString();
    EXPECT_EQ(w->generation().results().EndTime - w->generation().results().StartTime, 3 * archive::kMsPerHour);
    ASSERT_TRUE(uiOf(w).BtnWykres->isEnabled());
    bool shown = false;
    // Checks the chart view when it opens, then rejects it.
    onModal = [&](QDialog& d) {
        if (auto* view = qobject_cast<TOknoWkr*>(&d)) {
            shown = true;
            const platform::chart::Chart& c = view->chartWidget(0)->chart();
            EXPECT_GE(c.seriesCount(), 2u);
            // Every sample of three hours, one each 10 s.
            if (c.seriesCount() > 0) {
                // Three hours at one sample each 10 s make 1080, hence more than 1000.
                EXPECT_GT(c.series(0).size(), 1000u);
            }
            double min = 0, max = 0;
            platform::chart::AxisRange(c, platform::chart::AxisId::Bottom, min, max);
            const auto ticks = platform::chart::Ticks(c.bottom, min, max, 800, 60);
            EXPECT_GE(ticks.size(), 3u);
            if (!ticks.empty()) {
                // The first tick carries a label.
                EXPECT_FALSE(platform::chart::TickText(c.bottom, ticks.front(), c.bottom.step).isEmpty());
            }
        }
        return int(QDialog::Rejected);
    };
    uiOf(w).BtnWykres->click();
    EXPECT_TRUE(shown) << "the chart view is not shown";
    // Clears the scripted answer so that later dialogs do not reach this handler.
    onModal = nullptr;

    QTreeWidgetItem* statement = report("Zestawienie energii");
    ASSERT_NE(statement, nullptr);
    select(statement);
    EXPECT_EQ(uiOf(w).ComboTyp->currentText(), QStringLiteral("zestawienie"));
    // A day from a minute after the first sample.
    setRange(now - 1.0 + 1.0 / 1440, now);
    messages.shown.clear();
    w->BtnRaportClick();
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text.toStdString();
    ASSERT_EQ(w->generation().results().Rows.Rows.size(), 1u);
    // 100 kWh an hour over the day.
    const rec_db& energy = w->generation().results().Rows.Rows[0];
    // At 100 kWh an hour, the counter rises by 2400 over 24 hours; the check allows 5 either way.
    EXPECT_NEAR(energy.Maximum - energy.Minimum, 2400, 5);
    EXPECT_TRUE(uiOf(w).BtnTabela->isEnabled());
}

} // namespace uitest
