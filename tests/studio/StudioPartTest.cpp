// "Edytuj obiekty..." of a real main window opens the configuration editor on its tree, and the
// part installs the properties dialog as every object's EditDialog.
#include "kalvero/studio/StudioPart.h"

#include <gtest/gtest.h>

#include <QAction>

#include "../shell/MainFormTestSupport.h"
#include "kalvero/app/MainForm.h"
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

} // namespace
} // namespace kalvero
