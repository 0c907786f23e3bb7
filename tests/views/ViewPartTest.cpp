// The view part inside a real main window with the real configuration editor: what a delete
// in the editor does to the table and trend windows, the table designer's variable picker, and
// the two windows closed through their frames and brought back.
#include "kalvero/views/ViewPart.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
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
#include "platform/chart/ChartWidget.h"

// Geometries read in a failure.
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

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
        // A second table and trend, so that their tabs have somewhere to switch to.
        AddDefinition(s, kKindTableList, "Druga tabela", "LRow=3\r\nLCol=1\r\nw2k0=Druga");
        AddDefinition(s, kKindTrendList, "Drugi trend", "zX=1:00");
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

    // A copy of the list's first definition with its own id, description and text, appended.
    static void AddDefinition(TSystem& s, int32_t listKind, const char* description, std::string text)
    {
        auto* list = static_cast<TSlownik*>(s.FindList(listKind));
        TZmienna* d = list->FirstChild(0)->Clone();
        d->id = list->FirstChild(0)->id + 100;
        d->SetDescription(description);
        d->ConfigText(text, 0);
        list->AddChild(d);
    }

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

// The ways a user closes an MDI child, each ending in the frame's close.
struct CloseWay {
    const char* name;
    std::function<void(QMdiSubWindow*)> close;
};

const CloseWay kCloseWays[] = {
    // What the frame's close button does, in its title bar or, maximised, in the menu bar.
    {"the close button", [](QMdiSubWindow* frame) { frame->close(); }},
    {"Ctrl+F4",
     [](QMdiSubWindow* frame) {
         QWidget* focus = QApplication::focusWidget();
         ASSERT_TRUE(focus && (focus == frame || frame->isAncestorOf(focus)));
         QTest::keyClick(focus, Qt::Key_F4, Qt::ControlModifier);
     }},
    {"Zamknij in the frame's menu",
     [](QMdiSubWindow* frame) {
         QAction* close = nullptr;
         for (QAction* a : frame->systemMenu()->actions())
             if (QKeySequence::keyBindings(QKeySequence::Close).contains(a->shortcut()))
                 close = a;
         ASSERT_NE(close, nullptr);
         close->trigger();
     }},
};

QMdiSubWindow* FrameOf(QWidget* window) { return qobject_cast<QMdiSubWindow*>(window->parentWidget()); }

// The window is in view and the one the user works in.
::testing::AssertionResult InFront(QWidget* window)
{
    QMdiSubWindow* frame = FrameOf(window);
    if (!frame)
        return ::testing::AssertionFailure() << "no frame";
    if (!window->isVisible() || frame->isMinimized())
        return ::testing::AssertionFailure()
               << "visible " << window->isVisible() << ", minimised " << frame->isMinimized();
    if (frame->mdiArea()->activeSubWindow() != frame)
        return ::testing::AssertionFailure() << "not the active window";
    return ::testing::AssertionSuccess();
}

// The table window with its two tabs, its grid of the first table showing the value, and its bar.
void ExpectWholeTable(TTabele* table, TZmienna* zadana)
{
    ASSERT_TRUE(InFront(table));
    EXPECT_EQ(table->TabControl2()->count(), 2);
    EXPECT_TRUE(table->TabControl2()->isVisible());
    QTableWidget* grid = table->StringGrid1();
    EXPECT_TRUE(grid->isVisible());
    EXPECT_GT(grid->viewport()->width(), 0);
    ASSERT_EQ(grid->rowCount(), 2);
    ASSERT_EQ(grid->columnCount(), 2);
    std::string value;
    zadana->GetValue(&value);
    EXPECT_EQ(grid->item(0, 0)->text(), "Zadana");
    EXPECT_EQ(grid->item(0, 1)->text(), Q(value));
    EXPECT_TRUE(table->Chart1()->isVisible());
    ASSERT_EQ(table->Chart1()->chart().seriesCount(), 1u);
    EXPECT_EQ(table->Chart1()->chart().series(0).size(), 1u);
}

// The trend window with its two tabs and the first trend's curve shown, sampled.
void ExpectWholeTrend(TWykresy* trend)
{
    ASSERT_TRUE(InFront(trend));
    EXPECT_EQ(trend->TabControl1()->count(), 2);
    EXPECT_TRUE(trend->TabControl1()->isVisible());
    EXPECT_TRUE(trend->Chart1()->isVisible());
    const platform::chart::Chart& c = trend->Chart1()->chart();
    ASSERT_EQ(c.seriesCount(), 2u); // the template and the one curve
    EXPECT_TRUE(c.series(1).active);
    EXPECT_GT(c.series(1).size(), 0u);
}

// The table and trend windows closed through their frames, as the user closes them, come back
// whole with "Tabela" and "Wykresy", in the main window as the user has it: shown, active, a
// screen window beside them.
TEST_F(ViewPartTest, ViewWindowsClosedThroughTheirFramesComeBackWholeByTheirCommands)
{
    main->resize(1000, 700);
    main->EditAddOknoExecute();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    struct Window {
        const char* command;
        QWidget* window;
        std::function<void()> expectWhole;
    };
    const Window windows[] = {
        {"OptionTabela", tableWindow, [this] { ExpectWholeTable(tableWindow, Zadana()); }},
        {"OptionChart", trendWindow, [this] { ExpectWholeTrend(trendWindow); }},
    };
    for (const Window& w : windows)
        for (const CloseWay& way : kCloseWays)
            for (const bool maximised : {true, false}) {
                SCOPED_TRACE(std::string(w.command) + ", " + way.name + (maximised ? ", maximised" : ", normal"));
                main->Action(w.command)->trigger();
                QMdiSubWindow* frame = FrameOf(w.window);
                if (maximised)
                    frame->showMaximized();
                else
                    frame->showNormal();
                ASSERT_TRUE(InFront(w.window));
                const QRect placed = frame->geometry();
                way.close(frame);
                // Closed: out of view, but not gone.
                ASSERT_EQ(main->TableWindow(), tableWindow);
                ASSERT_EQ(main->TrendWindow(), trendWindow);
                EXPECT_TRUE(frame->isMinimized());
                EXPECT_FALSE(w.window->isVisible());

                main->Action(w.command)->trigger();
                w.expectWhole();
                // Where and as large as it was.
                EXPECT_EQ(frame->isMaximized(), maximised);
                EXPECT_EQ(frame->geometry(), placed);
                // A tick later too.
                clock.advanceMs(5000);
                tableWindow->RefreshValues();
                trendWindow->Sample();
                w.expectWhole();
            }
}

// Brought back after closes, minimisations, a switch to edit mode and back, and after another
// configuration was opened, the two windows still answer: tabs switch, a double-click on a
// writable value opens its editor, the trend's tabs and legend act.
TEST_F(ViewPartTest, ViewWindowsBroughtBackKeepWorking)
{
    main->resize(1000, 700);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    auto bringBack = [this] {
        main->Action("OptionChart")->trigger();
        main->Action("OptionTabela")->trigger();
    };
    for (int i = 0; i < 3; ++i) {
        FrameOf(tableWindow)->close();
        FrameOf(trendWindow)->showMinimized();
        bringBack();
        FrameOf(trendWindow)->close();
        FrameOf(tableWindow)->showMinimized();
        bringBack();
    }
    FrameOf(tableWindow)->close();
    FrameOf(trendWindow)->close();
    main->SetEditMode(1);
    main->SetEditMode(0);
    // The rebuild started the histories afresh: the next sample falls due a step later.
    clock.advanceMs(5000);
    trendWindow->Sample();
    bringBack();
    ExpectWholeTable(tableWindow, Zadana());

    // The table: its tabs switch the grid, a double-click on the set-point opens its editor.
    QTableWidget* grid = tableWindow->StringGrid1();
    tableWindow->TabControl2()->setCurrentIndex(1);
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(2, 0)->text(), "Druga");
    tableWindow->TabControl2()->setCurrentIndex(0);
    ASSERT_EQ(grid->rowCount(), 2);
    const QRect cell = grid->visualRect(grid->model()->index(0, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(tableWindow->Edit1()->isVisible());
    EXPECT_EQ(tableWindow->EditorObject(), Zadana());
    QTest::keyClick(tableWindow->Edit1(), Qt::Key_Escape);
    EXPECT_FALSE(tableWindow->Edit1()->isVisible());

    // The trend: its tabs switch the chart, "Legenda" its legend.
    main->Action("OptionChart")->trigger();
    ExpectWholeTrend(trendWindow);
    platform::chart::Chart& chart = trendWindow->Chart1()->chart();
    trendWindow->TabControl1()->setCurrentIndex(1);
    EXPECT_EQ(chart.title, "Drugi trend");
    EXPECT_FALSE(chart.series(1).active);
    trendWindow->TabControl1()->setCurrentIndex(0);
    EXPECT_TRUE(chart.series(1).active);
    const bool legend = chart.legendVisible;
    QTest::mouseClick(trendWindow->CheckBox1(), Qt::LeftButton);
    EXPECT_NE(chart.legendVisible, legend);

    // Another configuration: new windows, closed and brought back alike.
    const std::filesystem::path other = program / "Druga";
    WriteTestConfig(other.string());
    folders.answers.push_back(QString::fromStdString(other.string()));
    main->Odczyt1Click();
    auto* table = qobject_cast<TTabele*>(main->TableWindow());
    auto* trend = qobject_cast<TWykresy*>(main->TrendWindow());
    ASSERT_NE(table, nullptr);
    ASSERT_NE(trend, nullptr);
    FrameOf(table)->close();
    FrameOf(trend)->close();
    main->Action("OptionTabela")->trigger();
    EXPECT_TRUE(InFront(table));
    EXPECT_TRUE(table->StringGrid1()->isVisible());
    EXPECT_EQ(table->TabControl2()->count(), 1);
    main->Action("OptionChart")->trigger();
    EXPECT_TRUE(InFront(trend));
    EXPECT_TRUE(trend->Chart1()->isVisible());
}

} // namespace
} // namespace kalvero::test
