// The configuration editor and the picker driven as a user would, on a demo configuration.
#include "kalvero/studio/DialogStudio.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCollator>
#include <QComboBox>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <fstream>
#include <map>
#include <memory>

#include "StudioWorld.h"
#include "kalvero/editor/PropertyPages.h"
#include "kalvero/editor/ReloadRequests.h"
#include "kalvero/frame/ShellServices.h"
#include "kalvero/model/Alarm.h"
#include "kalvero/model/ArchiveTrigger.h"
#include "kalvero/model/Average.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/ansi/Cp1250.h"
#include "tests/support/TempDir.h"

namespace kalvero {
namespace {

using test::Q;

// Drives the configuration editor and its picker mode on a demo configuration. The Editor fixture
// points a shown TDialogStudio at the demo system. It gives the dialog a Messages stub that
// records each text and answers OK, and a file chooser that returns nextFile, or nothing when
// nextFile is empty. Its helpers find tree nodes and list rows by exact text, click them as a user
// would, and replay a drag enter, move and drop on a node. The tests then check tree order,
// pictures and column widths, command enabling, copying, deleting and converting variables, the
// picker's built text, and importing and exporting dictionary files.
class Messages final : public TMessageService {
public:
    // Records the text instead of showing a box and always reports OK, so commands that warn never
    // block a test.
    int Show(QWidget*, const QString&, const QString& text, MsgIcon, MsgButtons) override
    {
        texts.push_back(text);
        return mrOk;
    }
    // The texts are kept in the order they were shown, so tests can count them and index the
    // latest one.
    std::vector<QString> texts;
};

struct Editor {
    test::DemoConfig demo;
    TDialogStudio studio;
    Messages messages;
    QString nextFile;

    // Picker 0 opens the editor; picker 1 opens the variable picker, titled "Zmienne", which
    // leaves out the "Szablony" catalogue.
    explicit Editor(int picker = 0)
    {
        studio.root = &demo.sys;
        studio.listingMask = zfUser | zfPolled | zfStrictRefs | zfCopyable;
        studio.pickerMode = picker;
        studio.messages = &messages;
        // An empty nextFile answers like a cancelled chooser. The bool is ignored, so opening and
        // saving both get the same path.
        studio.chooseFile = [this](QWidget*, bool) -> std::optional<QString> {
            if (nextFile.isEmpty())
                return std::nullopt;
            return nextFile;
        };
        // The dialog is shown so that item rectangles and mouse clicks have real geometry to work
        // on.
        studio.show();
    }

    QTreeWidgetItem* Node(const char* utf8Name)
    {
        // The search is recursive, so nodes at any depth are found. On duplicate names the first
        // match wins, and nullptr means there is no such node.
        const QList<QTreeWidgetItem*> found =
            studio.TreeView1->findItems(QString::fromUtf8(utf8Name), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    QTreeWidgetItem* Row(const char* utf8Name)
    {
        // Rows are matched only at the top level of the list, and by exact text.
        const QList<QTreeWidgetItem*> found = studio.ListView1->findItems(QString::fromUtf8(utf8Name), Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Clicks as a user does: the node, then optionally a row.
    void Pick(const char* node, const char* row = nullptr)
    {
        QTreeWidgetItem* n = Node(node);
        ASSERT_NE(n, nullptr) << node;
        // The node is scrolled into view first; otherwise its rectangle could lie outside the
        // viewport and the click would miss it.
        n->treeWidget()->scrollToItem(n);
        QTest::mouseClick(studio.TreeView1->viewport(), Qt::LeftButton, {},
                          studio.TreeView1->visualItemRect(n).center());
        // The assertion checks that the click itself, not a call, made the node current.
        ASSERT_EQ(studio.TreeView1->currentItem(), n);
        if (row) {
            QTreeWidgetItem* r = Row(row);
            ASSERT_NE(r, nullptr) << row;
            QTest::mouseClick(studio.ListView1->viewport(), Qt::LeftButton, {},
                              studio.ListView1->visualItemRect(r).center());
            ASSERT_TRUE(r->isSelected()) << row;
        }
        // Enabling is refreshed explicitly, so the tests read the command states that follow the
        // clicks.
        studio.ActionList1Update();
    }
    bool Drop(const char* node)
    {
        QTreeWidgetItem* n = Node(node);
        QMimeData mime;
        // Only the list's mime type is set. The tests pick the source object before every Drop, so
        // the data carries nothing else.
        mime.setData(TStudioList::kMimeType, "x");
        const QPointF at = studio.TreeView1->visualItemRect(n).center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(studio.TreeView1->viewport(), &enter);
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
        // The event is set to ignored first, so it ends up accepted only if the tree accepts the
        // target; a refused target makes Drop return false without sending the drop.
        move.ignore();
        QCoreApplication::sendEvent(studio.TreeView1->viewport(), &move);
        if (!move.isAccepted())
            return false;
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(studio.TreeView1->viewport(), &drop);
        return true;
    }
    QStringList RootTexts() const
    {
        // The texts come in the tree's displayed order, which is what the sorting test compares.
        QStringList out;
        for (int i = 0; i < studio.TreeView1->topLevelItemCount(); ++i)
            out << studio.TreeView1->topLevelItem(i)->text(0);
        return out;
    }
};

// The tree is sorted by name as Polish sorts names (not by code point); the configuration's own
// order is left alone.
TEST(DialogStudio, TreeIsSortedByNameInPolishOrder)
{
    Editor e;
    EXPECT_EQ(e.studio.windowTitle(), "Studio Projektu");
    // A top-level object whose name starts with "Ś" is added. By code point it would come after
    // "Trends", since U+015A is above every ASCII letter; by Polish collation it falls between
    // "Szablony" and "Table".
    auto* averages = new TAverage(0);
    averages->SetName(test::Ansi("Średnie").c_str());
    // It gets zfUser, one of the flags in the fixture's listing mask, so that the tree lists it.
    averages->SetFlags(zfUser, 1);
    e.demo.sys.InsertAfter(averages);
    // The configuration's own child order is recorded before FillTree, so the test can prove that
    // sorting touches only the tree.
    std::vector<std::string> stored;
    for (TZmienna* o = e.demo.sys.FirstChild(0); o; o = o->Next())
        stored.emplace_back(o->Name());
    e.studio.FillTree();
    EXPECT_EQ(e.RootTexts(), QString::fromUtf8("Alarms Archive Bars Exp Licznik Szablony Średnie Table Trends")
                                 .split(QLatin1Char(' ')));
    std::vector<std::string> after;
    for (TZmienna* o = e.demo.sys.FirstChild(0); o; o = o->Next())
        after.emplace_back(o->Name());
    EXPECT_EQ(after, stored);
    QTreeWidgetItem* catalogue = e.Node("Szablony");
    ASSERT_GT(catalogue->childCount(), 1);
    static const QCollator polish{QLocale(QLocale::Polish)};
    // Each pair of neighbouring templates must compare as not descending under the Polish
    // collator.
    for (int i = 1; i < catalogue->childCount(); ++i)
        EXPECT_LE(polish.compare(catalogue->child(i - 1)->text(0), catalogue->child(i)->text(0)), 0);

    e.Pick("Licznik");
    // Picking a device lists its rows: column 1 holds the index and column 2 the description,
    // while Opis shows the node's description.
    EXPECT_EQ(e.studio.ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(e.studio.Opis->text(), "Licznik energii");
    EXPECT_EQ(e.Row("Curr")->text(1), "10");
    EXPECT_EQ(e.Row("Curr")->text(2), "Prąd");

    // A second fixture with its own demo configuration opens in picker mode.
    Editor picker(1);
    EXPECT_EQ(picker.studio.windowTitle(), "Zmienne");
    EXPECT_FALSE(picker.RootTexts().contains("Szablony"));
    EXPECT_TRUE(picker.RootTexts().contains("Licznik"));
}

// Every node draws the picture of its kind: the same kind the same picture, another kind
// another one; and the editor opens wide enough to show a row's longest description whole.
TEST(DialogStudio, NodesShowTheirKindsPictureAndTheRowsFitTheirColumns)
{
    Editor e;
    std::map<int32_t, std::vector<QImage>> byKind;
    // Icons are compared as 16x16 images, so two pictures count as equal only if their pixels
    // match.
    auto image = [](const QTreeWidgetItem* item) { return item->icon(0).pixmap(16, 16).toImage(); };
    for (int i = 0; i < e.studio.TreeView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* node = e.studio.TreeView1->topLevelItem(i);
        // Each node keeps its object pointer in the user role of column 0.
        auto* obj = static_cast<TZmienna*>(node->data(0, Qt::UserRole).value<void*>());
        ASSERT_NE(obj, nullptr);
        ASSERT_FALSE(node->icon(0).isNull()) << node->text(0).toStdString();
        // The catalogue is a kind of node of its own; devices of every model share one picture.
        byKind[obj == e.demo.catalogue ? -1 : TDialogStudio::KindImage(obj->kind)].push_back(image(node));
    }
    const QTreeWidgetItem* catalogue = e.Node("Szablony");
    for (int i = 0; i < catalogue->childCount(); ++i)
        EXPECT_FALSE(catalogue->child(i)->icon(0).isNull());
    // The catalogue, the six fixed lists and the devices.
    ASSERT_GE(byKind.size(), 8u);
    for (const auto& [kind, images] : byKind) {
        // Every node of one kind must match the first picture of that kind, and the first pictures
        // of any two kinds must differ.
        for (const QImage& same : images)
            EXPECT_EQ(same, images.front()) << "image " << kind;
        for (const auto& [other, otherImages] : byKind)
            if (other != kind) {
                EXPECT_NE(images.front(), otherImages.front()) << "images " << kind << " and " << other;
            }
    }

    const QString longest = QString::fromUtf8("Średnia moc czynna trzech faz (15 min.)");
    // The length is counted in UTF-16 units, where "Ś" counts as one, giving 39.
    ASSERT_EQ(longest.size(), 39);
    // Descriptions are stored in Cp1250, so the UTF-8 text is converted before it is set.
    e.demo.curr->SetDescription(platform::utf8ToCp1250(longest.toStdString()).c_str());
    // The longest name a variable may have.
    e.demo.curr->SetName("PradSredniFazyL1_15");
    // The name is 19 bytes long, the length the nearby comment calls the longest a variable may
    // have.
    ASSERT_EQ(std::string(e.demo.curr->Name()).size(), 19u);
    e.Pick("Licznik");
    QTreeWidgetItem* row = e.Row("PradSredniFazyL1_15");
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->icon(0).isNull());
    QTreeWidget* list = e.studio.ListView1;
    const QFontMetrics fm(list->font());
    for (int column = 0; column < 3; ++column) {
        // A column's right edge is its viewport position plus its width, and it must lie inside
        // the viewport so that no column is cut off.
        const int end = list->header()->sectionViewportPosition(column) + list->columnWidth(column);
        EXPECT_LE(end, list->viewport()->width()) << "column " << column;
        // The text must be strictly narrower than its column, so it is drawn whole.
        EXPECT_LT(fm.horizontalAdvance(row->text(column)), list->columnWidth(column)) << "column " << column;
    }
    // The name beside the row's picture is drawn whole.
    EXPECT_LE(fm.horizontalAdvance(row->text(0)) + list->style()->pixelMetric(QStyle::PM_SmallIconSize),
              list->columnWidth(0));
    // The header word "Indeks" must also fit within the index column.
    EXPECT_LT(fm.horizontalAdvance(QStringLiteral("Indeks")), list->columnWidth(1));
}

// What the list shows and what the commands act on agree from the start: the node the tree
// makes current when it takes the focus is selected, its rows listed and its commands enabled.
TEST(DialogStudio, OnOpeningTheListedNodeIsTheSelectedOne)
{
    Editor e;
    e.studio.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e.studio));
    // Tab focus with no current item lets the tree choose one itself, and the test expects that to
    // be the first root, "Alarms".
    e.studio.TreeView1->setFocus(Qt::TabFocusReason);
    QTreeWidgetItem* node = e.studio.TreeView1->currentItem();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), "Alarms");
    EXPECT_TRUE(node->isSelected());
    // Enabling is refreshed before the selected dictionary and the command states are read.
    e.studio.ActionList1Update();
    EXPECT_EQ(e.studio.SelectedDictionary(), e.demo.sys.FindList(kKindAlarmList));
    EXPECT_TRUE(e.studio.Properties1->isEnabled());
    EXPECT_TRUE(e.studio.CopyZm1->isEnabled());
    EXPECT_EQ(e.studio.ListView1->topLevelItemCount(), 0); // the demo holds no alarm
}

TEST(DialogStudio, EnablingRules)
{
    Editor e;
    // The expression object's name comes from the demo rather than being written out, so the case
    // follows whatever name the demo gives it.
    const char* exp = e.demo.exp->Name();
    const struct {
        std::string node;
        const char* row;
        // kopiuj, kasuj and wlasciwosci are the expected enabled states of CopyDev1, Delete1 and
        // Properties1.
        bool kopiuj, kasuj, wlasciwosci;
    } cases[] = {
        {"Szablony", nullptr, false, false, true},
        {"Licznik", nullptr, true, true, true},
        {"Licznik", "Curr", true, true, true},
        {exp, nullptr, false, false, true},
    };
    for (const auto& c : cases) {
        e.Pick(c.node.c_str(), c.row);
        EXPECT_EQ(e.studio.CopyDev1->isEnabled(), c.kopiuj) << c.node;
        EXPECT_EQ(e.studio.Delete1->isEnabled(), c.kasuj) << c.node;
        EXPECT_EQ(e.studio.Properties1->isEnabled(), c.wlasciwosci) << c.node;
    }
    // A template row under "Szablony" can be copied but not deleted.
    QTreeWidgetItem* firstTemplate = e.Node("Szablony")->child(0);
    // The row text is passed as UTF-8 because the Pick helpers decode UTF-8.
    e.Pick("Szablony", firstTemplate->text(0).toUtf8().constData());
    EXPECT_TRUE(e.studio.CopyDev1->isEnabled());
    EXPECT_FALSE(e.studio.Delete1->isEnabled());
    // Opening the popup recomputes ToArchiv1, which a template row leaves disabled and a device
    // variable enables.
    e.studio.PopupMenu2Popup();
    EXPECT_FALSE(e.studio.ToArchiv1->isEnabled());
    e.Pick("Licznik", "Curr");
    e.studio.PopupMenu2Popup();
    EXPECT_TRUE(e.studio.ToArchiv1->isEnabled());
}

TEST(DialogStudio, CopyOfATemplateJoinsAsLastObjectOnlyAfterOk)
{
    Editor e;
    QTreeWidgetItem* firstTemplate = e.Node("Szablony")->child(0);
    const std::string name = firstTemplate->text(0).toStdString();
    const int before = e.demo.TopLevelCount();
    const int32_t lastId = e.demo.LastTopLevel()->id;
    {
        // Answer 2 cancels the properties dialog, and offered records each object shown to it. The
        // scope ends this answerer before the OK one is set up.
        test::DialogAnswers cancel(2);
        e.Pick("Szablony", name.c_str());
        e.studio.CopyDev1->trigger();
        ASSERT_EQ(cancel.offered.size(), 1u);
        EXPECT_EQ(e.demo.TopLevelCount(), before); // the copy is freed (ASan tells otherwise)
    }
    test::DialogAnswers ok(1);
    ok.edit = [](TZmienna& obj) {
        // The offered copy still carries kAutoId; its real id is given only after OK, one past the
        // last top-level id.
        EXPECT_EQ(obj.id, kAutoId);
        obj.SetName("Nowy");
    };
    e.Pick("Szablony", name.c_str());
    e.studio.CopyDev1->trigger();
    ASSERT_EQ(e.demo.TopLevelCount(), before + 1);
    TZmienna* added = e.demo.LastTopLevel();
    EXPECT_STREQ(added->Name(), "Nowy");
    EXPECT_EQ(added->id, lastId + 1);
    EXPECT_TRUE(added->TestFlags(zfUser));
    EXPECT_NE(e.Node("Nowy"), nullptr);

    // Dragging a template row onto the tree does the same.
    ok.edit = [](TZmienna& obj) { obj.SetName("Drugi"); };
    e.Pick("Szablony", name.c_str());
    // Dropping onto any node with a template row selected adds a copy, which gets the next id,
    // lastId + 2.
    EXPECT_TRUE(e.Drop("Licznik"));
    EXPECT_STREQ(e.demo.LastTopLevel()->Name(), "Drugi");
    EXPECT_EQ(e.demo.LastTopLevel()->id, lastId + 2);
}

TEST(DialogStudio, AddAndDeleteVariables)
{
    Editor e;
    unsigned reloads = 0;
    // The handler collects the union of every reload requested during the test.
    SetDefinitionReloadHandler([&reloads](unsigned bits) { reloads |= bits; });
    test::DialogAnswers ok(1);
    ok.edit = [](TZmienna& obj) { obj.SetName("Nowa"); };
    const std::string exp = e.demo.exp->Name();

    e.Pick(exp.c_str());
    // With only the expression node picked, CopyZm1 adds a fresh variable of kind 9 flagged
    // zfUser, which the list shows at once.
    e.studio.CopyZm1->trigger();
    TZmienna* added = e.demo.exp->FindByPath("Nowa", 2);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->kind, 9);
    EXPECT_TRUE(added->TestFlags(zfUser));
    EXPECT_NE(e.Row("Nowa"), nullptr);

    ok.edit = [](TZmienna& obj) { obj.SetName("Kopia"); };
    e.Pick("Licznik", "Curr");
    // With the Curr row picked, CopyZm1 copies that variable. The copy keeps id 10 and unit "A".
    e.studio.CopyZm1->trigger();
    TZmienna* copy = e.demo.device->FindByPath("Kopia", 2);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->id, 10);
    EXPECT_EQ(dynamic_cast<TZmiennaNum*>(copy)->unit, "A");

    // "Kasuj" in the list deletes the row's object; on a fixed list in the tree nothing.
    e.Pick("Licznik", "Kopia");
    // The last click landed in the list, so Delete1 acts on the row.
    ASSERT_EQ(e.studio.FocusSide(), TDialogStudio::Side::List);
    e.studio.Delete1->trigger();
    EXPECT_EQ(e.demo.device->FindByPath("Kopia", 2), nullptr);
    EXPECT_EQ(e.Row("Kopia"), nullptr);
    // Deleting a row requests exactly the table, bar and tree reloads.
    EXPECT_EQ(reloads, kReloadTableDefinition | kReloadBarDefinition | kReloadTree);

    const int before = e.demo.TopLevelCount();
    e.Pick(exp.c_str());
    ASSERT_EQ(e.studio.FocusSide(), TDialogStudio::Side::Tree);
    // The command is called directly because Delete1 is disabled on this node, and even so it
    // deletes nothing.
    e.studio.Delete1Execute();
    EXPECT_EQ(e.demo.TopLevelCount(), before);
    e.Pick("Licznik");
    // With the tree focused on a device, Delete1 removes the whole device and its node.
    e.studio.Delete1->trigger();
    EXPECT_EQ(e.demo.TopLevelCount(), before - 1);
    EXPECT_EQ(e.Node("Licznik"), nullptr);
    // The handler is cleared because it captures a local by reference that dies at the end of the
    // test.
    SetDefinitionReloadHandler(nullptr);
}

TEST(DialogStudio, VariablesBecomeTriggersAndAlarms)
{
    Editor e;
    test::DialogAnswers ok(1);
    auto* archive = dynamic_cast<TSlownik*>(e.demo.sys.FindList(kKindArchiveList));
    auto* alarms = dynamic_cast<TSlownik*>(e.demo.sys.FindList(kKindAlarmList));

    e.Pick("Licznik", "Curr");
    // A variable dropped onto a device or onto the expression node is refused.
    EXPECT_FALSE(e.Drop("Licznik"));
    EXPECT_FALSE(e.Drop(e.demo.exp->Name()));
    // Dropped onto the archive list, the variable becomes a trigger named "Arch" with mode "TRUE",
    // source "$Licznik.Curr" and a 60-second period.
    ASSERT_TRUE(e.Drop(archive->Name()));
    auto* trig = dynamic_cast<TZmiennaA*>(archive->FirstChild());
    ASSERT_NE(trig, nullptr);
    EXPECT_STREQ(trig->Name(), "Arch");
    EXPECT_EQ(trig->mode, "TRUE");
    EXPECT_EQ(trig->source, "$Licznik.Curr");
    EXPECT_DOUBLE_EQ(trig->period, 60 * kOneSecond);
    EXPECT_TRUE(trig->TestFlags(zfUser));

    e.Pick("Licznik", "Curr");
    // ToArchiv1 appends a second trigger named from the node and the row joined by an underscore,
    // "Licznik_Curr".
    e.studio.ToArchiv1->trigger();
    ASSERT_NE(trig->Next(), nullptr);
    EXPECT_STREQ(trig->Next()->Name(), "Licznik_Curr");

    e.Pick("Licznik", "Curr");
    // ToAlarm1 adds an alarm named "Alr" whose condition is the variable's path.
    e.studio.ToAlarm1->trigger();
    auto* alarm = dynamic_cast<TAlarm*>(alarms->FirstChild());
    ASSERT_NE(alarm, nullptr);
    EXPECT_EQ(alarm->condition, "$Licznik.Curr");
    EXPECT_STREQ(alarm->Name(), "Alr");

    test::DialogAnswers cancel(2);
    e.Pick("Licznik", "Curr");
    // With the dialog answered 2, no second alarm is added.
    e.studio.ToAlarm1->trigger();
    EXPECT_EQ(alarm->Next(), nullptr);
}

TEST(DialogStudio, PickerReturnsTheBuiltText)
{
    test::DemoConfig demo;
    // drive queues an action to run on the next modal picker, so it acts while PickVariableText
    // waits.
    auto drive = [](std::function<void(TDialogStudio&)> act) {
        test::OnNextModal([act](QWidget* w) {
            auto* d = qobject_cast<TDialogStudio*>(w);
            ASSERT_NE(d, nullptr);
            act(*d);
        });
    };
    auto click = [](TDialogStudio& d, const char* node, const char* row) {
        // Nodes are searched only at the top level here, which suffices for device nodes.
        QTreeWidgetItem* n = d.TreeView1->findItems(node, Qt::MatchExactly).first();
        QTest::mouseClick(d.TreeView1->viewport(), Qt::LeftButton, {}, d.TreeView1->visualItemRect(n).center());
        QTreeWidgetItem* r = d.ListView1->findItems(row, Qt::MatchExactly).first();
        QTest::mouseClick(d.ListView1->viewport(), Qt::LeftButton, {}, d.ListView1->visualItemRect(r).center());
    };

    // Worked example: the line starts as "10*", inserting Curr appends "$Licznik.Curr", and
    // choosing entry 0 in ComboBox1 appends "+", giving "10*$Licznik.Curr+".
    QString text = "10*";
    drive([&](TDialogStudio& d) {
        EXPECT_EQ(d.EditLine->text(), "10*");
        click(d, "Licznik", "Curr");
        QTest::mouseClick(d.WstawBtn, Qt::LeftButton);
        d.ComboBox1->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand as a user's
        // choice would emit it.
        emit d.ComboBox1->activated(0);
        QTest::mouseClick(d.OkBtn, Qt::LeftButton);
    });
    EXPECT_TRUE(PickVariableText(nullptr, demo.sys, text));
    EXPECT_EQ(text, "10*$Licznik.Curr+");

    drive([&](TDialogStudio& d) {
        click(d, "Licznik", "Inp");
        // Double-clicking Inp changes only the picker's line; Cancel then makes the call return
        // false and leaves text as it was.
        QTest::mouseDClick(d.ListView1->viewport(), Qt::LeftButton, {},
                           d.ListView1->visualItemRect(d.ListView1->currentItem()).center());
        QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
    });
    EXPECT_FALSE(PickVariableText(nullptr, demo.sys, text));
    EXPECT_EQ(text, "10*$Licznik.Curr+");

    // OK with no edits returns true, and the text is unchanged because the line starts from the
    // passed text.
    drive([](TDialogStudio& d) { QTest::mouseClick(d.OkBtn, Qt::LeftButton); });
    EXPECT_TRUE(PickVariableText(nullptr, demo.sys, text));
    EXPECT_EQ(text, "10*$Licznik.Curr+");
}

TEST(DialogStudio, DictionaryFilesAndRegisterLists)
{
    Editor e;
    test_support::TempDir dir("studio-files");
    test::DialogAnswers ok(1);
    ok.edit = [](TZmienna& obj) {
        // Each offered object is named "F" followed by its kind, so the import gets names without
        // any interaction.
        std::string name = std::string("F") + std::to_string(obj.kind);
        obj.SetName(name.c_str());
    };
    const QString dev = QString::fromStdString((dir.path() / "licznik.dev").string());

    e.Pick("Licznik");
    e.nextFile = dev;
    // The device is saved to the path the chooser returns.
    e.studio.DevToFile1Execute();
    std::ifstream in(dev.toStdString(), std::ios::binary);
    const std::vector<char> first((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(first.size(), 6u);

    const int before = e.demo.TopLevelCount();
    // nextFile still names the saved file, so the import reads it back as a new last top-level
    // device of kind 88 whose first variable is Curr, with no message shown.
    e.studio.DevFromFile1Execute();
    ASSERT_EQ(e.demo.TopLevelCount(), before + 1);
    auto* back = dynamic_cast<TSlownik*>(e.demo.LastTopLevel());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->kind, 88);
    EXPECT_STREQ(back->FirstChild()->Name(), "Curr");
    EXPECT_TRUE(back->TestFlags(zfUser));
    EXPECT_TRUE(e.messages.texts.empty());

    const std::string bad = (dir.path() / "bad.dev").string();
    // This six-byte file is rejected with a single format message, and nothing is added.
    std::ofstream(bad, std::ios::binary) << "\x02\x05\x01\x00\x00\x00";
    e.nextFile = QString::fromStdString(bad);
    e.studio.DevFromFile1Execute();
    ASSERT_EQ(e.messages.texts.size(), 1u);
    EXPECT_EQ(e.messages.texts[0], "Zły format pliku");
    EXPECT_EQ(e.demo.TopLevelCount(), before + 1);

    const std::string csv = (dir.path() / "LISTA.CSV").string();
    // The first row yields a dictionary whose address is 3, and the second row yields its variable
    // "Obroty".
    std::ofstream(csv) << "3;1;Pompa;Pompa wody\n1;1;Obroty;Obroty;rpm\n";
    e.nextFile = QString::fromStdString(csv);
    e.studio.DevFromFile1Execute();
    ASSERT_EQ(e.demo.TopLevelCount(), before + 2);
    auto* pump = dynamic_cast<TSlownik*>(e.demo.LastTopLevel());
    EXPECT_EQ(pump->address, 3u);
    EXPECT_STREQ(pump->FirstChild()->Name(), "Obroty");

    // nextFile still names the CSV. The changed second field in row 2 is rejected with a message
    // starting "Wiersz 2:", and nothing is added.
    std::ofstream(csv) << "3;1;Pompa;Pompa wody\n1;77;Obroty;Obroty;rpm\n";
    e.studio.DevFromFile1Execute();
    EXPECT_EQ(e.demo.TopLevelCount(), before + 2);
    ASSERT_EQ(e.messages.texts.size(), 2u);
    EXPECT_TRUE(e.messages.texts[1].startsWith("Wiersz 2:")) << e.messages.texts[1].toStdString();
}

TEST(DialogStudio, ScreenshotOfTheEditor)
{
    Editor e;
    // A fixed size keeps the saved picture the same from run to run.
    e.studio.resize(640, 420);
    e.Pick("Licznik", "Curr");
    const QImage image = e.studio.grab().toImage();
    ASSERT_FALSE(image.isNull());
    QDir().mkpath(KALVERO_SCREENSHOT_DIR);
    EXPECT_TRUE(image.save(QString(KALVERO_SCREENSHOT_DIR) + "/configuration-editor.png"));
}

} // namespace
} // namespace kalvero
