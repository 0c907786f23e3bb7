// Closing with unsaved work: the designer's and the element dialog's changes survive "Zapisz"
// and a new main window, and closing asks "Czy zapisać konfigurację?" only when something
// changed since the last save.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include "kalvero/screens/Designer.h"
#include "kalvero/screens/DialogObiekt.h"
#include "kalvero/screens/Okno.h"
#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/elements/gauge/PGauge.h"
#include "kalvero/screens/elements/page/PageControl.h"
#include "kalvero/screens/ScreenServices.h"
#include "platform/fileio/AtomicFile.h"
#include "tests/shell/MainFormTestSupport.h"

namespace kalvero::test {
namespace {

// The designer's dialogs played by the test.
class DialogPrompts final : public TScreenPrompts {
public:
    std::optional<QString> InputQuery(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    void Message(QWidget*, const QString&, const QString&) override {}
    void Error(QWidget*, const QString& text) override { errors.push_back(text); }
    std::optional<DateTimeAnswer> PickDateTime(QWidget*, const QString&, const QString&, double, double) override
    {
        return std::nullopt;
    }
    std::optional<int> PickIndex(QWidget*, const QString&, const QString&, const QStringList&, int) override
    {
        return std::nullopt;
    }
    int RunDialog(QDialog& dialog) override { return run ? run(dialog) : QDialog::Rejected; }

    std::function<int(QDialog&)> run;
    std::vector<QString> errors;
};

class SaveOnCloseTest : public MainFormFixture {
protected:
    void SetUp() override
    {
        WriteTestConfig(program.path());
        StartAllowedToClose();
    }
    void TearDown() override
    {
        if (ScreenServices().prompts == &prompts)
            ScreenServices().prompts = nullptr;
    }

    void StartAllowedToClose()
    {
        Start();
        users->Users().SetDefaultLevel(4);
        ScreenServices().prompts = &prompts;
    }

    // The main window's close button; true when the window closed.
    bool Close()
    {
        QCloseEvent e;
        QApplication::sendEvent(main.get(), &e);
        return e.isAccepted();
    }

    size_t SaveQuestions() const
    {
        size_t n = 0;
        for (const auto& m : messages.shown)
            n += m.text == QString::fromUtf8("Czy zapisać konfigurację?") && m.buttons == MsgButtons::YesNoCancel;
        return n;
    }

    std::vector<QString> ScreenNames() const
    {
        std::vector<QString> names;
        for (QMdiSubWindow* f : main->MdiArea()->subWindowList())
            if (TOkno* w = ScreenWindowOf(f))
                names.push_back(w->objectName());
        return names;
    }

    // The screen windows as the designer sees them: class, bounds and binding of each element.
    std::vector<std::string> Describe()
    {
        std::vector<std::string> out;
        for (QMdiSubWindow* f : main->MdiArea()->subWindowList(QMdiArea::StackingOrder))
            if (TOkno* w = ScreenWindowOf(f))
                for (int i = 0; i < w->PageCount(); ++i)
                    for (QWidget* e : w->Designer().PageControls(w->Page(i))) {
                        const QRect g = e->geometry();
                        std::string line = w->objectName().toStdString() + " " + StoredClassName(*e) + " " +
                                           std::to_string(g.x()) + "," + std::to_string(g.y()) + " " +
                                           std::to_string(g.width()) + "x" + std::to_string(g.height());
                        if (auto* gauge = qobject_cast<TPGauge*>(e))
                            line += " " + gauge->Hint.toStdString() + " kind " + std::to_string(gauge->Kind()) +
                                    " fore " + std::to_string(gauge->ForeColor());
                        out.push_back(line);
                    }
        return out;
    }

    DialogPrompts prompts;
};

TEST_F(SaveOnCloseTest, DesignerWorkSurvivesSaveAndANewMainWindow)
{
    main->SetEditMode(1);
    main->EditAddOknoExecute();
    TOkno* w = Okno;
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->DesignState());
    QWidget* gauge = w->AddElement("TPGauge");
    ASSERT_NE(gauge, nullptr);
    static_cast<TPGauge*>(gauge)->SetForeColor(0x800000);
    TDesigner& d = w->Designer();

    // Moved by 40, 24, then its bottom-right handle dragged by 20, 10.
    const QPoint at = gauge->mapTo(w, QPoint(5, 5));
    d.MouseDown(gauge, Qt::LeftButton, {}, at);
    d.MouseMove(Qt::LeftButton, at + QPoint(40, 24));
    d.MouseUp(Qt::LeftButton, at + QPoint(40, 24));
    const QPoint handle = d.Panel(2)->mapTo(w, QPoint(6, 6));
    d.MouseDown(d.Panel(2), Qt::LeftButton, {}, handle);
    d.MouseMove(Qt::LeftButton, handle + QPoint(20, 10));
    d.MouseUp(Qt::LeftButton, handle + QPoint(20, 10));
    EXPECT_EQ(gauge->geometry(), QRect(40, 24, 120, 50));

    // The element dialog: a new path and a bar; the needle colour nobody touched stays.
    prompts.run = [](QDialog& shown) {
        auto& dlg = static_cast<TDialogObiekt&>(shown);
        dlg.FormShow();
        dlg.findChild<QLineEdit*>("Edit3")->setText("$Exp.Zadana");
        dlg.findChild<QComboBox*>("ComboBox2")->setCurrentIndex(1);
        dlg.OKBtnClick();
        return dlg.result();
    };
    w->PopupMenu1()->findChild<QAction*>("Edycja1")->trigger();

    messages.answers.push_back(mrYes);
    ASSERT_TRUE(Close());
    EXPECT_EQ(SaveQuestions(), 1u);
    const std::vector<std::string> expected = {"Okno TPGauge 40,24 120x50 $Exp.Zadana kind 1 fore 8388608"};
    const auto saved = *platform::readFile(program / "Obrazy.gfc");

    main.reset();
    messages.shown.clear();
    StartAllowedToClose();
    EXPECT_EQ(Describe(), expected);
    // Opened and closed untouched: nothing to ask, the file as it was.
    main->SetEditMode(1);
    EXPECT_TRUE(Close());
    EXPECT_EQ(SaveQuestions(), 0u);
    EXPECT_EQ(*platform::readFile(program / "Obrazy.gfc"), saved);
}

TEST_F(SaveOnCloseTest, ClosingAsksOnlyWhenSomethingIsUnsaved)
{
    struct Case {
        const char* what;
        std::function<void(TMainForm&)> work;
        bool asked;
        int answer;
        bool closes;
        bool screensSaved;
    };
    auto newWindow = [](TMainForm& m) {
        m.SetEditMode(1);
        m.EditAddOknoExecute();
    };
    const Case cases[] = {
        {"edit mode, nothing changed", [](TMainForm& m) { m.SetEditMode(1); }, false, mrNone, true, false},
        {"a new window, Cancel", newWindow, true, mrCancel, false, false},
        {"a new window, No", newWindow, true, mrNo, true, false},
        {"a new window, Yes", newWindow, true, mrYes, true, true},
        {"changed, then back in run mode",
         [&](TMainForm& m) {
             newWindow(m);
             m.SetEditMode(0);
         },
         true, mrYes, true, true},
        {"changed and saved",
         [&](TMainForm& m) {
             newWindow(m);
             messages.answers.push_back(mrOk);
             m.Zapisz1Click();
             std::filesystem::remove(program / "Obrazy.gfc");
         },
         false, mrNone, true, false},
        {"a page's caption edited in the element dialog",
         [&](TMainForm& m) {
             newWindow(m);
             messages.answers.push_back(mrOk);
             m.Zapisz1Click();
             std::filesystem::remove(program / "Obrazy.gfc");
             prompts.run = [](QDialog& shown) {
                 auto& dlg = static_cast<TDialogObiekt&>(shown);
                 dlg.FormShow();
                 dlg.findChild<QLineEdit*>("Edit2")->setText(QString::fromUtf8("Kotłownia"));
                 dlg.OKBtnClick();
                 return dlg.result();
             };
             Okno->Designer().PopupTarget = Okno->Page(0);
             Okno->PopupMenu1()->findChild<QAction*>("Edycja1")->trigger();
             EXPECT_EQ(Okno->PageCaption(0), QString::fromUtf8("Kotłownia"));
         },
         true, mrYes, true, true},
        {"the element dialog opened and cancelled",
         [&](TMainForm& m) {
             newWindow(m);
             messages.answers.push_back(mrOk);
             m.Zapisz1Click();
             std::filesystem::remove(program / "Obrazy.gfc");
             prompts.run = [](QDialog&) { return int(QDialog::Rejected); };
             Okno->Designer().PopupTarget = Okno->Page(0);
             Okno->PopupMenu1()->findChild<QAction*>("Edycja1")->trigger();
         },
         false, mrNone, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        main.reset();
        std::filesystem::remove(program / "Obrazy.gfc");
        messages.shown.clear();
        messages.answers.clear();
        StartAllowedToClose();
        c.work(*main);
        const size_t before = SaveQuestions();
        if (c.asked)
            messages.answers.push_back(c.answer);
        EXPECT_EQ(Close(), c.closes);
        EXPECT_EQ(SaveQuestions() - before, c.asked ? 1u : 0u);
        EXPECT_EQ(std::filesystem::exists(program / "Obrazy.gfc"), c.screensSaved);
        if (!c.closes) {
            ASSERT_NE(main->Zadanie(), nullptr) << "Cancel keeps the program running";
            EXPECT_EQ(ScreenNames().size(), 1u);
        }
    }

    // The end signals end without asking, whatever is unsaved.
    main.reset();
    std::filesystem::remove(program / "Obrazy.gfc");
    messages.shown.clear();
    StartAllowedToClose();
    newWindow(*main);
    main->EndWithoutAsking();
    EXPECT_EQ(SaveQuestions(), 0u);
    EXPECT_FALSE(std::filesystem::exists(program / "Obrazy.gfc"));
}

} // namespace
} // namespace kalvero::test
