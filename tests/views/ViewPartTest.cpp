// The view part inside a real main window with the real configuration editor: what a delete
// in the editor does to the table and trend windows, and the table designer's variable picker.
#include "kalvero/views/ViewPart.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>

#include "../shell/MainFormTestSupport.h"
#include "../studio/StudioWorld.h"
#include "kalvero/model/ViewDefinitions.h"
#include "kalvero/studio/DialogDev.h"
#include "kalvero/studio/DialogStudio.h"
#include "kalvero/studio/StudioPart.h"
#include "kalvero/views/Tabele.h"
#include "kalvero/views/Wykresy.h"

namespace kalvero::test {
namespace {

class ViewPartTest : public MainFormFixture {
protected:
    // A user variable of the values list shown by the table (row 0: its name, then its
    // value), the first bar and the trend's first curve.
    void SetUp() override
    {
        TSystem s;
        s.Init();
        auto* values = static_cast<TSlownik*>(s.FindList(kKindValuesList));
        listName = values->Name();
        path = "$" + listName + ".Zadana";
        auto* v = static_cast<TZmiennaNum*>(values->FindByType(0)->Clone());
        v->SetName("Zadana");
        v->id = 1;
        v->SetFlags(zfUser | zfWritable, 1);
        values->AddChild(v);
        std::string tableText = "LRow=2\r\nLCol=2\r\nw0k0=Zadana\r\nw0k1=" + path;
        s.FindList(kKindTableList)->FirstChild(0)->ConfigText(tableText, 0);
        std::string bars = "b0=" + path;
        s.FindList(kKindBarList)->FirstChild(0)->ConfigText(bars, 0);
        std::string trendText = "zX=0:10\r\nk0=" + path;
        s.FindList(kKindTrendList)->FirstChild(0)->ConfigText(trendText, 0);
        ASSERT_TRUE(SaveConfigFile(s, program / "Vavizoz.cfg", DefaultPortRecords()));

        TShellParts p = parts.Parts();
        p.views = &views;
        p.configEditor = &studio;
        shellParts = p;
        Build();
        views.Attach(*main);
        studio.Attach(*main);
        main->show(); // the first show opens the configuration
        tableWindow = qobject_cast<TTabele*>(main->TableWindow());
        trendWindow = qobject_cast<TWykresy*>(main->TrendWindow());
        ASSERT_NE(tableWindow, nullptr);
        ASSERT_NE(trendWindow, nullptr);
    }

    // The main window goes before the parts it was built with.
    void TearDown() override { main.reset(); }

    TZmienna* Zadana() { return system.FindByPath(path, 0); }

    TViewWindowsPart views{clock};
    TStudioPart studio;
    std::string listName, path;
    TTabele* tableWindow = nullptr;
    TWykresy* trendWindow = nullptr;
};

void Click(QTreeWidget* tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    tree->scrollToItem(found.first());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.first()).center());
}

TEST_F(ViewPartTest, DeletingInTheEditorRebindsBothWindowsAtOnce)
{
    TZmienna* zadana = Zadana();
    ASSERT_NE(zadana, nullptr);
    EXPECT_EQ(tableWindow->CellObject(0, 1), zadana);
    EXPECT_EQ(tableWindow->BarVariable(0), zadana);
    ASSERT_EQ(trendWindow->Sampler().Histories().size(), 1u);
    EXPECT_EQ(trendWindow->Sampler().Histories()[0].krzywa->variable, zadana);

    main->SetEditMode(1);
    dialogs.onExec = [this](QDialog& d) {
        auto* editor = dynamic_cast<TDialogStudio*>(&d);
        ASSERT_NE(editor, nullptr);
        editor->show();
        Click(editor->TreeView1, Q(listName));
        Click(editor->ListView1, QStringLiteral("Zadana"));
        editor->Delete1->trigger();
        editor->hide();
    };
    main->Action("EditStudio")->trigger();
    ASSERT_EQ(Zadana(), nullptr);

    // Still in edit mode, before any rebuild of the main window's own: nothing names the
    // deleted variable, and the windows go on safely.
    EXPECT_EQ(tableWindow->CellObject(0, 1), nullptr);
    EXPECT_EQ(tableWindow->BarVariable(0), nullptr);
    ASSERT_EQ(trendWindow->Sampler().Histories().size(), 1u);
    EXPECT_EQ(trendWindow->Sampler().Histories()[0].krzywa->variable, nullptr);
    EXPECT_EQ(tableWindow->StringGrid1()->item(0, 1)->text(), Q(path));
    main->SetEditMode(0);
    clock.advanceMs(60000);
    tableWindow->RefreshValues();
    trendWindow->Sample();
    EXPECT_EQ(tableWindow->StringGrid1()->item(0, 1)->text(), Q(path));
    EXPECT_TRUE(trendWindow->Sampler().Histories()[0].xs.empty());
}

TEST_F(ViewPartTest, DefinitionsAppliedInThePropertiesDialogReloadAtTheNextTick)
{
    struct Case {
        int32_t list;
        const char* text;
    };
    const Case cases[] = {{kKindTableList, "LRow=1\r\nLCol=1\r\nw0k0=Inna"}, {kKindBarList, "b3=$X.y\r\nbd3=Trzeci"}};
    for (const Case& c : cases) {
        TZmienna* definition = system.FindList(c.list)->FirstChild(0);
        OnNextModal([&c](QWidget* w) {
            auto* dialog = qobject_cast<TDialogDev*>(w);
            ASSERT_NE(dialog, nullptr);
            dialog->Memo1->setPlainText(QString::fromLatin1(c.text).replace("\r\n", "\n"));
            QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
        });
        ASSERT_EQ(definition->EditDialog(main.get()), 1) << c.text;
        std::string text;
        definition->ConfigText(text, 1);
        ASSERT_EQ(text, c.text);
    }
    // Nothing changes before the window's tick.
    EXPECT_EQ(tableWindow->StringGrid1()->rowCount(), 2);
    EXPECT_EQ(tableWindow->BarLabel(3), "");
    tableWindow->RefreshValues();
    EXPECT_EQ(tableWindow->StringGrid1()->rowCount(), 1);
    EXPECT_EQ(tableWindow->StringGrid1()->item(0, 0)->text(), "Inna");
    EXPECT_EQ(tableWindow->BarLabel(3), "Trzeci");
}

TEST_F(ViewPartTest, TheTableDesignerPicksACellsVariable)
{
    main->SetEditMode(1);
    QTableWidget* grid = tableWindow->StringGrid1();
    int pickers = 0;
    OnNextModal([this, &pickers](QWidget* w) {
        auto* picker = qobject_cast<TDialogStudio*>(w);
        ASSERT_NE(picker, nullptr);
        ++pickers;
        EXPECT_EQ(picker->pickerMode, 1);
        EXPECT_EQ(picker->EditLine->text(), "Zadana");
        picker->EditLine->clear();
        Click(picker->TreeView1, Q(listName));
        Click(picker->ListView1, QStringLiteral("Zadana"));
        QTest::mouseClick(picker->WstawBtn, Qt::LeftButton);
        QTest::mouseClick(picker->OkBtn, Qt::LeftButton);
    });
    grid->setCurrentCell(0, 0);
    tableWindow->StringGrid1DblClick();
    ASSERT_EQ(pickers, 1);
    EXPECT_EQ(grid->item(0, 0)->text(), Q(path));

    // Cancel keeps the cell.
    OnNextModal([&pickers](QWidget* w) {
        auto* picker = qobject_cast<TDialogStudio*>(w);
        ASSERT_NE(picker, nullptr);
        ++pickers;
        picker->EditLine->setText(QStringLiteral("inne"));
        QTest::mouseClick(picker->CancelBtn, Qt::LeftButton);
    });
    tableWindow->StringGrid1DblClick();
    EXPECT_EQ(pickers, 2);
    EXPECT_EQ(grid->item(0, 0)->text(), Q(path));

    // Stored with "Zapisz Tabelę", bound once back in run mode.
    main->Action("EditSaveTab")->trigger();
    main->SetEditMode(0);
    EXPECT_EQ(tableWindow->CellObject(0, 0), Zadana());
    EXPECT_NE(tableWindow->CellObject(0, 0), nullptr);
}

// A cell typed in the designer, its editor still open, reaches the definition however the
// designer is left, and so survives the next load.
TEST_F(ViewPartTest, ATypedCellReachesTheDefinitionHoweverTheDesignerIsLeft)
{
    auto* other = new QLineEdit(main.get());
    main->statusBar()->addWidget(other);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    QTableWidget* grid = tableWindow->StringGrid1();
    struct Case {
        const char* how;
        const char* typed;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"Zapisz Tabelę", "Zapisana", [this] { main->Action("EditSaveTab")->trigger(); }},
        {"a click on another control", "Opuszczona", [other] { QTest::mouseClick(other, Qt::LeftButton); }},
        {"a switch to run mode", "Przelaczona", [this] { main->SetEditMode(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        main->SetEditMode(1);
        grid->setCurrentCell(1, 0);
        grid->setFocus();
        // The first key opens the cell's editor, which takes the rest.
        const QString typed = QString::fromLatin1(c.typed);
        QTest::keyClicks(grid, typed.left(1));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(grid->isAncestorOf(editor));
        QTest::keyClicks(editor, typed.mid(1));
        // Still typing: the text lives in the cell editor.
        ASSERT_EQ(editor->text(), c.typed);

        c.leave();
        std::string text;
        system.FindList(kKindTableList)->FirstChild(0)->ConfigText(text, 1);
        EXPECT_NE(text.find(std::string("w1k0=") + c.typed + "\r\n"), std::string::npos) << text;
        main->SetEditMode(0);
        EXPECT_EQ(grid->item(1, 0)->text(), c.typed);
        // Run mode: no cell editor is left open to type into.
        for (const QLineEdit* e : grid->findChildren<QLineEdit*>())
            EXPECT_FALSE(e->isVisible());
    }
}

} // namespace
} // namespace kalvero::test
