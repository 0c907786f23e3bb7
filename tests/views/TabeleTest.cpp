// The table window driven as the operator drives it: values and frames in run mode, the bars,
// the value editor writing through the dictionary, "Kopiuj", hints, the designer in edit mode
// and the reload flags.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

#include "kalvero/screens/FormInspector.h"
#include "kalvero/frame/ShellServices.h"
#include "kalvero/views/ReloadFlags.h"
#include "kalvero/views/Tabele.h"
#include "platform/ansi/Cp1250.h"
#include "platform/chart/ChartWidget.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/views/ViewWorld.h"

namespace kalvero::test {
namespace {

class Messages final : public TMessageService {
public:
    int Show(QWidget*, const QString& title, const QString& text, MsgIcon, MsgButtons) override
    {
        shown.emplace_back(title, text);
        return mrOk;
    }
    std::vector<std::pair<QString, QString>> shown;
};

const char* const kTable = "LRow=3\r\nLCol=3\r\nWCol=90,90,90,\r\n"
                           "w0k0=Moc\r\nw0k1=$Dev.V1\r\nw1k1=$Dev.V2\r\nw2k1=$Dev.Nope\r\nw2k2=$Dev.V3\r\n";

struct TableFixture : ::testing::Test {
    ViewWorld world;
    bool edit = false;
    Messages messages;
    std::unique_ptr<TTabele> window;

    void SetUp() override
    {
        DefinitionReloadFlags = 0;
        world.Definition(kKindTableList, kTable);
        world.vars[1]->Set(1.5, zfValid | zfBelowMin, "1,5 kW");
        world.vars[2]->Set(99.0, zfValid | zfAboveMax | zfWritable, "99,0 kW");
        world.vars[3]->Set(3.0, zfValid | zfBelowMin | zfAboveMax, "3,0 kW");
    }

    void Open()
    {
        TTabele::Services s;
        s.system = &world.system;
        s.editMode = [this] { return edit; };
        s.messages = &messages;
        window = std::make_unique<TTabele>(std::move(s));
        window->Timer1().stop(); // the test ticks
        window->resize(500, 500);
        window->show();
        window->Rebuild();
        window->RefreshValues();
    }

    QString Cell(int r, int c) const
    {
        const QTableWidgetItem* item = window->StringGrid1()->item(r, c);
        return item ? item->text() : QString();
    }

    // The colour on the top edge of a cell.
    QColor FrameOf(int r, int c)
    {
        QTableWidget* g = window->StringGrid1();
        const QImage image = g->viewport()->grab().toImage();
        const QRect rect = g->visualRect(g->model()->index(r, c));
        return image.pixelColor(rect.center().x(), rect.top());
    }

    std::string Definition()
    {
        std::string text;
        world.system.FindList(kKindTableList)->FirstChild(0)->ConfigText(text, 1);
        return text;
    }
};

TEST_F(TableFixture, RunModeShowsValuesAndFramesValuesOutOfRange)
{
    Open();
    EXPECT_EQ(Cell(0, 0), "Moc");
    EXPECT_EQ(Cell(0, 1), "1,5 kW");
    EXPECT_EQ(Cell(1, 1), "99,0 kW");
    EXPECT_EQ(Cell(2, 1), "$Dev.Nope"); // an unknown path stays as written
    EXPECT_EQ(window->CellObject(2, 1), nullptr);

    EXPECT_EQ(FrameOf(0, 1), QColor(0, 0, 255));  // below minimum
    EXPECT_EQ(FrameOf(1, 1), QColor(255, 0, 0));  // above maximum
    EXPECT_EQ(FrameOf(2, 2), QColor(0, 0, 255));  // both: below minimum wins
    EXPECT_NE(FrameOf(0, 0), QColor(0, 0, 255));
    world.vars[1]->Set(1.5, zfBelowMin, "x"); // no valid value: no frame
    window->RefreshValues();
    EXPECT_NE(FrameOf(0, 1), QColor(0, 0, 255));

    // A new value shows at the next tick.
    world.vars[2]->Set(5.0, zfValid | zfWritable, "5,0 kW");
    window->RefreshValues();
    EXPECT_EQ(Cell(1, 1), "5,0 kW");
}

TEST_F(TableFixture, EditModeShowsTheDefinitionWithoutFramesAndTheTimerChangesNothing)
{
    edit = true;
    Open();
    EXPECT_EQ(Cell(0, 1), "$Dev.V1");
    EXPECT_NE(FrameOf(0, 1), QColor(0, 0, 255));
    std::string text = "LRow=3\r\nLCol=3\r\nw0k0=Nowa";
    world.system.FindList(kKindTableList)->FirstChild(0)->ConfigText(text, 0);
    window->RefreshValues();
    EXPECT_EQ(Cell(0, 0), "Moc");
    // Another dialog asks for a reload: served at the next tick.
    DefinitionReloadFlags = kReloadTableDefinition | 8;
    window->RefreshValues();
    EXPECT_EQ(Cell(0, 0), "Nowa");
    EXPECT_EQ(Cell(0, 1), "");
    EXPECT_EQ(DefinitionReloadFlags, 8u);
    DefinitionReloadFlags = 0;
}

TEST_F(TableFixture, SavingWritesTheGridBackIntoTheDefinition)
{
    edit = true;
    Open();
    QTableWidget* g = window->StringGrid1();
    g->item(0, 0)->setText(QString::fromUtf8("Moc czynna ś"));
    g->item(2, 1)->setText(QString());
    g->setColumnWidth(2, 40);
    window->SaveTable();
    EXPECT_EQ(Definition(), platform::utf8ToCp1250("Font.Size=10\r\nHRowDef=20\r\nLCol=3\r\nLRow=3\r\nWCol=90,90,40,\r\n"
                                                   "w0k0=Moc czynna ś\r\nw0k1=$Dev.V1\r\nw1k1=$Dev.V2\r\n"
                                                   "w2k2=$Dev.V3\r\n"));
}

TEST_F(TableFixture, ChangingTheTabSavesTheTableBeingLeft)
{
    TZmienna* second = world.AddDefinition(kKindTableList, 7, "Druga");
    std::string text = "LRow=2\r\nLCol=2\r\nw1k1=B";
    second->ConfigText(text, 0);
    edit = true;
    Open();
    ASSERT_EQ(window->TabControl2()->count(), 2);
    window->StringGrid1()->item(0, 0)->setText(QStringLiteral("A"));
    window->TabControl2()->setCurrentIndex(1);
    EXPECT_NE(Definition().find("w0k0=A\r\n"), std::string::npos);
    EXPECT_EQ(Cell(1, 1), "B");
    EXPECT_EQ(window->StringGrid1()->rowCount(), 2);
}

TEST_F(TableFixture, AValueEditWritesThroughTheDictionary)
{
    Open();
    QTableWidget* g = window->StringGrid1();
    g->setCurrentCell(1, 1);
    window->StringGrid1DblClick();
    QLineEdit* editor = window->Edit1();
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), "99,0 kW");
    EXPECT_EQ(editor->geometry(), g->visualRect(g->model()->index(1, 1)));
    editor->setText(QStringLiteral("1,234,5"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->isVisible());
    ASSERT_EQ(world.dict->writes.size(), 1u);
    EXPECT_EQ(world.dict->writes[0], std::make_pair(-3, std::string("1.234,5")));
    EXPECT_TRUE(messages.shown.empty());

    // A refused write shows the dictionary's own message.
    world.dict->refusal = platform::utf8ToCp1250("Błąd zapisu");
    window->StringGrid1DblClick();
    editor->setText(QStringLiteral("7"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].first, "Komunikat");
    EXPECT_EQ(messages.shown[0].second, QString::fromUtf8("Błąd zapisu"));
    EXPECT_EQ(window->EditorObject(), nullptr);

    // Esc cancels; a cell without a writable variable only hides the editor.
    window->StringGrid1DblClick();
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    g->setCurrentCell(0, 1);
    window->StringGrid1DblClick();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(world.dict->writes.size(), 2u);
}

// Answers "Komunikat" as the program does: a modal box, here closed by the test at once.
class ModalMessages final : public TMessageService {
public:
    int Show(QWidget* parent, const QString& title, const QString&, MsgIcon, MsgButtons) override
    {
        QDialog box(parent);
        box.setWindowTitle(title);
        QTimer::singleShot(0, &box, &QDialog::accept);
        box.exec();
        ++shown;
        return mrOk;
    }
    int shown = 0;
};

// After a write, refused or not, and after Esc, the table window stays the active window of
// the main window, with the focus and the current cell where they were.
TEST_F(TableFixture, TheTableStaysInFrontAfterAValueEdit)
{
    ModalMessages modal;
    QMainWindow frame;
    auto* area = new QMdiArea(&frame);
    frame.setCentralWidget(area);
    TTabele::Services s;
    s.system = &world.system;
    s.editMode = [] { return false; };
    s.messages = &modal;
    auto* table = new TTabele(std::move(s));
    table->Timer1().stop();
    // Another window after the table, as the trend and screen windows are.
    auto* other = new QWidget;
    new QLineEdit(other);
    area->addSubWindow(table)->show();
    area->addSubWindow(other)->show();
    frame.resize(900, 700);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    table->Rebuild();
    table->RefreshValues();
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(table->parentWidget()));
    QTableWidget* g = table->StringGrid1();
    g->setFocus();

    const struct {
        const char* refusal; // empty: the write is taken
        Qt::Key key;
    } cases[] = {{"Przekroczenie zakresu", Qt::Key_Return}, {"", Qt::Key_Return}, {"", Qt::Key_Escape}};
    for (const auto& c : cases) {
        world.dict->refusal = platform::utf8ToCp1250(c.refusal);
        g->setCurrentCell(1, 1);
        table->StringGrid1DblClick();
        ASSERT_TRUE(table->Edit1()->hasFocus()) << c.refusal;
        table->Edit1()->setText(QStringLiteral("5000"));
        QTest::keyClick(table->Edit1(), c.key);
        // The main window is active again once the box has gone, as the window manager makes it.
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        EXPECT_FALSE(table->Edit1()->isVisible());
        EXPECT_EQ(area->activeSubWindow()->widget(), table) << c.refusal << " " << c.key;
        EXPECT_EQ(QApplication::focusWidget(), g) << c.refusal << " " << c.key;
        EXPECT_EQ(g->currentRow(), 1);
        EXPECT_EQ(g->currentColumn(), 1);
    }
    EXPECT_EQ(modal.shown, 1);
}

TEST_F(TableFixture, KopiujCopiesTheSelectionAsTabAndLineSeparatedText)
{
    Open();
    QTableWidget* g = window->StringGrid1();
    g->setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 2), true);
    window->Kopiuj1Click();
    EXPECT_EQ(QApplication::clipboard()->text(), "Moc\t1,5 kW\t\r\n\t99,0 kW\t");
}

TEST_F(TableFixture, ThePopUpMenuOnlyInRunModeAndItsItems)
{
    Open();
    QMenu* menu = window->PopupMenu1();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Kopiuj");
    QAction* properties = menu->actions()[1];
    EXPECT_EQ(properties->text(), "Właściwości..");
    EXPECT_FALSE(properties->isVisible());
    // The hidden item inspects the window itself through its Qt properties.
    ScriptedPrompts prompts;
    ScreenServices().prompts = &prompts;
    QStringList entries, keys;
    prompts.runDialog = [&](QDialog& shown) {
        auto& inspector = static_cast<TFormInspector&>(shown);
        for (int i = 0; i < inspector.ComboBox1()->count(); ++i)
            entries << inspector.ComboBox1()->itemText(i);
        for (int r = 0; r < inspector.ValueListEditor1()->rowCount(); ++r)
            keys << inspector.ValueListEditor1()->item(r, 0)->text();
        return 0;
    };
    properties->trigger();
    ScreenServices().prompts = nullptr;
    EXPECT_EQ(entries, QStringList{window->objectName() + " :TTabele"});
    EXPECT_TRUE(keys.contains("windowTitle") && keys.contains("enabled")) << keys.join(",").toStdString();
    EXPECT_TRUE(window->StringGrid1ContextPopup(QPoint(5, 5)));
    menu->hide();
    edit = true;
    window->Rebuild();
    EXPECT_FALSE(window->StringGrid1ContextPopup(QPoint(5, 5)));
}

TEST_F(TableFixture, HintsOfCellsAndBars)
{
    world.Definition(kKindBarList, "b3=$Dev.V2");
    world.vars[2]->SetTimeStamp(46000.0 + (13 * 3600 + 14 * 60 + 15) / 86400.0);
    Open();
    QTableWidget* g = window->StringGrid1();
    window->EvMouseMove(g->visualRect(g->model()->index(1, 1)).center());
    EXPECT_EQ(g->toolTip(), "(Dev)opis V2 13:14:15");
    window->EvMouseMove(g->visualRect(g->model()->index(0, 0)).center());
    EXPECT_EQ(g->toolTip(), "");

    platform::chart::ChartWidget* chart = window->Chart1();
    const platform::chart::Frame f = chart->frame();
    window->Chart1MouseMove(QPointF(f.toPixelX(3), f.toPixelY(50)));
    EXPECT_EQ(chart->toolTip(), "opis V2");
    window->Chart1MouseMove(QPointF(f.plot.left() + 1, f.plot.top() + 1));
    EXPECT_EQ(chart->toolTip(), "");
}

TEST_F(TableFixture, BarsForValidInvalidAndHugeValuesAndTheAxisRange)
{
    world.Definition(kKindBarList, "b0=$Dev.V0\r\nbd0=Zero\r\nb1=$Dev.V1\r\nb2=$Dev.V2\r\nb5=$Dev.Nope\r\n"
                                   "b6=Dev.V3\r\nzY=50\r\nformat=0.0");
    world.vars[0]->Set(70.0);
    world.vars[1]->Set(1.0, 0);
    world.vars[2]->Set(2000000.0);
    Open();
    ASSERT_FALSE(window->BarArea()->isHidden());
    const platform::chart::Chart& c = window->Chart1()->chart();
    const platform::chart::Series& s = c.series(0);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s.x(0), 0);
    EXPECT_EQ(s.y(0), 70.0);
    EXPECT_EQ(s.labelAt(0), "Zero");
    EXPECT_EQ(s.colorAt(0), BarColor(0));
    EXPECT_EQ(s.x(1), 1);
    EXPECT_EQ(s.y(1), 0.0);
    EXPECT_EQ(s.labelAt(1), "$Dev.V1 ?");
    EXPECT_EQ(s.colorAt(1), QColor(128, 128, 128));
    EXPECT_FALSE(c.left.automatic);
    EXPECT_EQ(c.left.min, 50.0);
    EXPECT_EQ(c.left.max, 100.0);
    EXPECT_EQ(s.valueText(70.0), "70.0");
    EXPECT_EQ(window->BarVariable(5), nullptr);
    EXPECT_EQ(window->BarVariable(6), nullptr);

    // The bar of slot 0 is drawn in its colour.
    const QImage image = window->Chart1()->render();
    const platform::chart::Frame f = window->Chart1()->frame();
    EXPECT_EQ(image.pixelColor(static_cast<int>(f.toPixelX(0)), static_cast<int>(f.toPixelY(60))), BarColor(0));

    // In edit mode the chart keeps its placeholders: the value n at x = n, for every path,
    // known or not.
    edit = true;
    window->Rebuild();
    window->RefreshValues();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s.y(2), 2.0);
    EXPECT_EQ(s.y(3), 5.0);
}

// The bar area takes its Height while the window is tall enough; a low window (tiled) gives
// the bars less, so that the grid keeps at least half, and growing again gives the bars back
// their height.
TEST_F(TableFixture, TheGridKeepsAtLeastHalfOfALowWindow)
{
    world.Definition(kKindBarList, "Height=240\r\nb0=$Dev.V0\r\n");
    Open();
    QWidget* grid = window->StringGrid1()->parentWidget();
    QWidget* bars = window->BarArea();
    const struct {
        int height;
        bool low; // too low for the grid beside 240 pixels of bars
    } cases[] = {{700, false}, {300, true}, {400, true}, {700, false}};
    for (const auto& c : cases) {
        window->resize(600, c.height);
        QCoreApplication::processEvents();
        const int total = grid->height() + bars->height();
        EXPECT_GE(grid->height(), total / 2) << c.height;
        if (c.low)
            EXPECT_GE(bars->height(), total / 2 - 1) << c.height; // the rest, not less
        else
            EXPECT_EQ(bars->height(), 240) << c.height;
    }
    // A definition read while the window is low is fitted at once.
    window->resize(600, 300);
    QCoreApplication::processEvents();
    window->LoadBars();
    EXPECT_GE(grid->height(), (grid->height() + bars->height()) / 2);
}

TEST_F(TableFixture, WithoutBarDefinitionsTheBarAreaIsHidden)
{
    auto* bars = static_cast<TSlownik*>(world.system.FindList(kKindBarList));
    bars->FirstChild(0)->SetFlags(zfUser, 1);
    bars->RemoveChild(bars->FirstChild(0));
    Open();
    EXPECT_TRUE(window->BarArea()->isHidden());
    EXPECT_EQ(window->TabControl1()->count(), 0);
}

TEST_F(TableFixture, ADeletedDefinitionLeavesNothingBound)
{
    Open();
    ASSERT_NE(window->CellObject(0, 1), nullptr);
    // The configuration editor deletes the definition and asks for both reloads.
    auto* tables = static_cast<TSlownik*>(world.system.FindList(kKindTableList));
    tables->FirstChild(0)->SetFlags(zfUser, 1);
    tables->RemoveChild(tables->FirstChild(0));
    ASSERT_EQ(tables->FirstChild(0), nullptr);
    DefinitionReloadFlags = kReloadTableDefinition | kReloadBarDefinition;
    window->RefreshValues();
    EXPECT_EQ(window->CellObject(0, 1), nullptr);
    window->SaveTable(); // the tab's definition is gone: nothing is written anywhere
    EXPECT_EQ(window->EditorObject(), nullptr);
}

} // namespace
} // namespace kalvero::test
