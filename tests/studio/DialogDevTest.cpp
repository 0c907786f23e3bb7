// The properties dialog driven as a user would: pages and controls by kind, the checks that
// keep it open, "Zastosuj" then "Anuluj", and its picture for a numeric variable.
#include "kalvero/studio/DialogDev.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <memory>

#include "StudioWorld.h"
#include "kalvero/model/Prototypes.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"

namespace kalvero {
namespace {

using test::Q;

// Drives the device properties dialog through its public widgets as a user would. The first test
// builds one object per case, cloned from the prototype registry or, for a kind without a
// prototype, built directly. It hangs that object under the demo system or under a cloned parent,
// then checks which notebook page SetObject selects and which named controls are visible on that
// page. The second test runs the dialog modally through a hook that fills fields and clicks
// buttons, checking the messages that keep it open, that Button1 commits edits before Cancel, and
// the return codes 2 and 1. The third saves a grab of the dialog for a numeric variable.
TEST(DialogDev, PageAndVisibleControlsByKindAndParentKind)
{
    test::DemoConfig demo;
    struct Case {
        int32_t kind;
        int32_t parentKind; // 0: no parent
        int page;
        std::vector<const char*> shown, hidden;
    };
    const Case cases[] = {
        {1, 88, kPageVariable, {"Edit5", "ComboBox5", "ComboBox4", "Edit6", "CheckBox1"},
         {"Edit28", "CheckBoxZ_DEF", "CheckBoxTime"}},
        {4, 83, kPageVariable, {"Edit5", "ComboBox5"}, {"ComboBox4", "Edit6", "Edit7", "CheckBox1", "CheckBox2"}},
        {8, 209, kPageVariable, {"Edit28", "ComboBox4"}, {"ComboBox5", "CheckBoxZ_DEF"}},
        {9, 203, kPageVariable, {"CheckBoxZ_DEF", "CheckBoxTime"}, {"ComboBox5", "Edit28"}},
        {88, 1, kPageDevice, {"Edit3", "Edit4", "Edit25", "ComboBox6", "Label34"}, {}},
        {300, 1, kPageDevice, {"Edit4", "CheckBox3"}, {"Edit3", "Edit25", "ComboBox6"}},
        {211, 1, kPageDevice, {"Edit4"}, {"Edit3", "ComboBox6"}},
        {10, 202, kPageAlarm, {"Edit20", "Edit22"}, {}},
        {11, 204, kPageTrigger, {"Edit24", "ComboBox2"}, {}},
        {12, 206, kPageDefinition, {"Memo1"}, {}},
        {204, 1, kPageArchive, {"ComboBox7", "ArchOff"}, {}},
        {209, 1, kPageDdeClient, {"Edit26", "Edit27"}, {}},
        {210, 1, kPageTcpClient, {"Edit29", "Edit30"}, {}},
        {15, 300, kPageLink, {"Edit31", "Edit32"}, {}},
        {202, 1, kPageEmpty, {}, {}},
        {1000, 0, kPageEmpty, {}, {}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TZmienna> parent;
        // Parent kind 1 stands for the demo system itself, so only larger kinds need a cloned
        // parent. For kind 0 the pointer stays empty, and the dynamic_cast in SetParent yields
        // nullptr, which leaves the object without a parent.
        if (c.parentKind > 1) {
            parent.reset(PrototypeRegistry()->FindByType(c.parentKind)->Clone());
            // The clone's next link is cleared so the clone points at nothing else while the
            // unique_ptr owns and frees it on its own.
            parent->SetNextLink(nullptr);
        }
        // Kind 1000 is never looked up, so a bare TZmienna is built for it; that case checks the
        // empty page for an object whose kind no page handles.
        TZmienna* proto = c.kind == 1000 ? nullptr : PrototypeRegistry()->FindByType(c.kind);
        std::unique_ptr<TZmienna> obj(proto ? proto->Clone() : new TZmienna("T", "t", c.kind));
        obj->SetNextLink(nullptr);
        // The kind is set after cloning so that the bare object and every clone carry exactly the
        // case's kind.
        obj->kind = c.kind;
        obj->SetParent(c.parentKind == 1 ? &demo.sys : dynamic_cast<TSlownik*>(parent.get()));
        TDialogDev dialog;
        dialog.SetObject(obj.get());
        dialog.show();
        const std::string what = std::to_string(c.kind) + " in " + std::to_string(c.parentKind);
        // The message names the case, for example "300 in 1", so a failure shows which kind and
        // parent kind went wrong.
        EXPECT_EQ(dialog.Notebook1->currentIndex(), c.page) << what;
        QWidget* page = dialog.Notebook1->currentWidget();
        for (const char* name : c.shown) {
            auto* w = dialog.findChild<QWidget*>(name);
            ASSERT_NE(w, nullptr) << name;
            // Visibility is judged relative to the current page, so a control counts as shown only
            // if nothing between it and the page is hidden.
            EXPECT_TRUE(w->isVisibleTo(page)) << what << ": " << name;
        }
        for (const char* name : c.hidden)
            EXPECT_FALSE(dialog.findChild<QWidget*>(name)->isVisibleTo(page)) << what << ": " << name;
        // The ComboBox6 count is the same for every case, whatever page the kind selects.
        EXPECT_EQ(dialog.ComboBox6->count(), 100);
        dialog.hide();
    }
}

TEST(DialogDev, ChecksKeepTheDialogOpenAndApplyKeepsChanges)
{
    test::DemoConfig demo;
    TZmiennaNum* curr = demo.curr;
    // The hook runs on the next modal widget, so every step inside it happens while the Run call
    // below is blocked in the dialog's loop.
    test::OnNextModal([](QWidget* w) {
        auto* d = qobject_cast<TDialogDev*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Modyfikacja");
        // The expression is built from the variable's scale and offset: 1 and 0 give "1*$X+0", and
        // after this edit 0.1 and 5 give "0.1*$X+5".
        EXPECT_EQ(d->Edit5->text(), "1*$X+0");
        EXPECT_EQ(d->ComboBox5->count(), 9);
        d->Edit1->setText("Inp");
        // "Inp" clashes with another name in the same dictionary, so OK leaves the dialog open and
        // shows the duplicate-name message.
        QTest::mouseClick(d->OKBtn, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->Komunikat->text(), "Nazwa już istnieje w tym słowniku");
        d->Edit1->setText("Prad");
        // Index 11 is rejected as a duplicate, while 10, set next, passes the same check.
        d->Edit23->setText("11");
        QTest::mouseClick(d->Button1, Qt::LeftButton);
        EXPECT_EQ(d->Komunikat->text(), "Indeks już istnieje w tym słowniku");
        d->Edit23->setText("10");
        // The trailing " V" makes the expression unparsable, so Button1 reports the bad-expression
        // message and applies nothing.
        d->Edit5->setText("0.1*$X+5 V");
        QTest::mouseClick(d->Button1, Qt::LeftButton);
        EXPECT_EQ(d->Komunikat->text(), "Błędne wyrażenie");
        d->Edit5->setText("0.1*$X+5");
        d->Edit6->setText("");
        QTest::mouseClick(d->Button1, Qt::LeftButton);
        // An empty message after Button1 means every check passed and the edits were applied while
        // the dialog stayed open.
        EXPECT_EQ(d->Komunikat->text(), "");
        QTest::mouseClick(d->CancelBtn, Qt::LeftButton);
    });
    // Cancel after applying returns 2, yet the values applied earlier stay on the variable, as the
    // next checks show.
    EXPECT_EQ(TDialogDev::Run(*curr, nullptr), 2);
    EXPECT_STREQ(curr->Name(), "Prad");
    // Scale 0.1 and offset 5 are read back from the accepted "0.1*$X+5".
    EXPECT_FLOAT_EQ(curr->scale, 0.1f);
    EXPECT_FLOAT_EQ(curr->offset, 5.0f);

    test::OnNextModal([](QWidget* w) {
        auto* d = qobject_cast<TDialogDev*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Edit5->text(), "0.1*$X+5");
        d->Edit2->setText("Prąd fazy L1");
        QTest::mouseClick(d->OKBtn, Qt::LeftButton);
    });
    // OK returns 1 and commits the new description.
    EXPECT_EQ(TDialogDev::Run(*curr, nullptr), 1);
    // The description is stored in the model's ANSI encoding, so the UTF-8 text is converted
    // before comparing.
    EXPECT_EQ(curr->Description(), test::Ansi("Prąd fazy L1"));
}

TEST(DialogDev, ScreenshotOfANumericVariable)
{
    test::DemoConfig demo;
    // The range is set before SetObject so that the picture and Edit7 show a maximum of 250.
    demo.curr->minimum = 0;
    demo.curr->maximum = 250;
    TDialogDev dialog;
    dialog.SetObject(demo.curr);
    dialog.show();
    const QImage image = dialog.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The folder is created first, because saving into a missing folder fails and the assertion
    // would fail with it.
    QDir().mkpath(KALVERO_SCREENSHOT_DIR);
    ASSERT_TRUE(image.save(QString(KALVERO_SCREENSHOT_DIR) + "/properties-variable.png"));
    EXPECT_EQ(dialog.Edit1->text(), "Curr");
    EXPECT_EQ(dialog.Edit7->text(), "250");
    EXPECT_EQ(dialog.ComboBox3->currentText(), "A");
}

} // namespace
} // namespace kalvero
