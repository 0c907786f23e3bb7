// "Edytuj obiekty..." of a real main window opens the configuration editor on its tree, and the
// part installs the properties dialog as every object's EditDialog and the editor's picker as
// the screens' variable picker.
#include "kalvero/studio/StudioPart.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "../shell/MainFormTestSupport.h"
#include "StudioWorld.h"
#include "kalvero/app/MainForm.h"
#include "kalvero/screens/ScreenServices.h"
#include "kalvero/studio/DialogDev.h"
#include "kalvero/studio/DialogStudio.h"

namespace kalvero {
namespace {

class StudioPartTest : public test::MainFormFixture {};

TEST_F(StudioPartTest, EditObjectsOpensTheEditorOnTheProgramsTree)
{
    TStudioPart studio;
    TShellParts p = parts.Parts();
    p.configEditor = &studio;
    shellParts = p;
    Start();
    studio.Attach(*main);
    ASSERT_TRUE(TZmienna::EditDialogHook);

    QStringList roots;
    dialogs.onExec = [&roots, this](QDialog& d) {
        auto* editor = dynamic_cast<TDialogStudio*>(&d);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->root, &system);
        EXPECT_EQ(editor->pickerMode, 0);
        editor->FormShow();
        for (int i = 0; i < editor->TreeView1->topLevelItemCount(); ++i)
            roots << editor->TreeView1->topLevelItem(i)->text(0);
    };
    main->SetEditMode(1);
    QAction* command = main->Action("EditStudio");
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    EXPECT_EQ(dialogs.runs, 1);
    EXPECT_TRUE(roots.contains("Szablony"));
    EXPECT_GT(roots.size(), 6);
}

// The screens know no editor: the element dialog's picker is the editor's while the part exists.
TEST(StudioPartPicker, ScreensPickVariablesWithTheEditorWhileThePartExists)
{
    test::DemoConfig demo;
    const TScreenServices saved = ScreenServices();
    ScreenServices().system = &demo.sys;
    QString text = QStringLiteral("10*");
    {
        TStudioPart studio;
        test::OnNextModal([](QWidget* w) {
            auto* picker = qobject_cast<TDialogStudio*>(w);
            ASSERT_NE(picker, nullptr);
            EXPECT_EQ(picker->pickerMode, 1);
            EXPECT_EQ(picker->root, ScreenServices().system);
            EXPECT_EQ(picker->EditLine->text(), "10*");
            picker->EditLine->setText(QStringLiteral("10*$Licznik.Curr"));
            QTest::mouseClick(picker->OkBtn, Qt::LeftButton);
        });
        EXPECT_TRUE(DefaultScreenPrompts().PickVariable(nullptr, text));
        EXPECT_EQ(text, "10*$Licznik.Curr");
    }
    EXPECT_FALSE(DefaultScreenPrompts().PickVariable(nullptr, text));
    EXPECT_EQ(text, "10*$Licznik.Curr");
    ScreenServices() = saved;
}

} // namespace
} // namespace kalvero
