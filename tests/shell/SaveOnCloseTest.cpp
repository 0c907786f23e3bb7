// Closing with unsaved work: the designer's and the element dialog's changes survive "Zapisz"
// and a new main window, and closing asks "Czy zapisać konfigurację?" only when something
// changed since the last save.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include <algorithm>
#include <fstream>
#include <map>

#include "kalvero/screens/Designer.h"
#include "kalvero/screens/DialogObiekt.h"
#include "kalvero/screens/Okno.h"
#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/elements/gauge/PGauge.h"
#include "kalvero/screens/elements/page/PageControl.h"
#include "kalvero/screens/ScreenServices.h"
#include "platform/fileio/AtomicFile.h"
#include "tests/support/FileBlockers.h"
#include "tests/shell/MainFormTestSupport.h"

namespace kalvero::test {
namespace {

// The designer's dialogs played by the test.
class DialogPrompts final : public TScreenPrompts {
public:
    // Every text request from the designer gets no value back, so any step that needs typed text
    // is given nothing.
    std::optional<QString> InputQuery(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    // Message drops its text. Error keeps each text, in call order, in `errors`.
    void Message(QWidget*, const QString&, const QString&) override {}
    void Error(QWidget*, const QString& text) override { errors.push_back(text); }
    // Date and index pickers also return no answer.
    std::optional<DateTimeAnswer> PickDateTime(QWidget*, const QString&, const QString&, double, double) override
    {
        return std::nullopt;
    }
    std::optional<int> PickIndex(QWidget*, const QString&, const QString&, const QStringList&, int) override
    {
        return std::nullopt;
    }
    // The dialog goes to the test's `run` hook and its return value becomes the dialog's result.
    // With no hook set, the dialog counts as rejected and nothing drives it.
    int RunDialog(QDialog& dialog) override { return run ? run(dialog) : QDialog::Rejected; }

    // A test sets this hook before the action that opens a dialog. It persists until replaced, so
    // in a case loop a hook set by one case is still there for later cases unless they set their
    // own.
    std::function<int(QDialog&)> run;
    std::vector<QString> errors;
};

// Each test starts with the test configuration written into the program folder and a main window
// running at user level 4, with these prompts installed globally.
class SaveOnCloseTest : public MainFormFixture {
protected:
    // Writes the configuration first, then starts the main window.
    void SetUp() override
    {
        WriteTestConfig(program.path());
        StartAllowedToClose();
    }
    // Clears the global pointer only while it still points at this fixture's member, which is
    // destroyed with the fixture. A pointer installed by anything else is left alone.
    void TearDown() override
    {
        if (ScreenServices().prompts == &prompts)
            ScreenServices().prompts = nullptr;
    }

    // Called again after every `main.reset()`, so each fresh main window gets the same user level
    // and prompt hooks as the first one.
    void StartAllowedToClose()
    {
        Start();
        users->Users().SetDefaultLevel(4);
        ScreenServices().prompts = &prompts;
    }

    // The main window's close button; true when the window closed.
    bool Close()
    {
        // A QCloseEvent starts out accepted. sendEvent delivers it synchronously, and the window
        // must ignore it to stay open, so isAccepted() afterwards tells whether the window closed.
        QCloseEvent e;
        QApplication::sendEvent(main.get(), &e);
        return e.isAccepted();
    }

    // Counts only messages with exactly this text and Yes/No/Cancel buttons; the replace question,
    // for instance, uses other buttons and is not counted. The count covers the whole message
    // history, so callers either clear `messages.shown` or subtract an earlier count.
    size_t SaveQuestions() const
    {
        size_t n = 0;
        // The bool adds 0 or 1.
        for (const auto& m : messages.shown)
            n += m.text == QString::fromUtf8("Czy zapisać konfigurację?") && m.buttons == MsgButtons::YesNoCancel;
        return n;
    }

    // Names of the screen windows in the MDI area's default order. Sub-windows for which
    // ScreenWindowOf gives null are skipped.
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
        // Stacking order can change when a window is activated, so comparisons across restarts
        // either expect a single window or sort the lines. Each element yields "name class x,y
        // wxh", for example "Okno TPGauge 40,24 120x50".
        for (QMdiSubWindow* f : main->MdiArea()->subWindowList(QMdiArea::StackingOrder))
            if (TOkno* w = ScreenWindowOf(f))
                for (int i = 0; i < w->PageCount(); ++i)
                    for (QWidget* e : w->Designer().PageControls(w->Page(i))) {
                        // The geometry is relative to the element's parent.
                        const QRect g = e->geometry();
                        std::string line = w->objectName().toStdString() + " " + StoredClassName(*e) + " " +
                                           std::to_string(g.x()) + "," + std::to_string(g.y()) + " " +
                                           std::to_string(g.width()) + "x" + std::to_string(g.height());
                        // Only gauges add their hint, kind and fore colour.
                        if (auto* gauge = qobject_cast<TPGauge*>(e))
                            line += " " + gauge->Hint.toStdString() + " kind " + std::to_string(gauge->Kind()) +
                                    " fore " + std::to_string(gauge->ForeColor());
                        out.push_back(line);
                    }
        return out;
    }

    // Installed as the global prompts by StartAllowedToClose and removed in TearDown.
    DialogPrompts prompts;
};

TEST_F(SaveOnCloseTest, DesignerWorkSurvivesSaveAndANewMainWindow)
{
    // The designer works only in edit mode 1. EditAddOknoExecute creates a screen window, which
    // the test then reaches through `Okno`.
    main->SetEditMode(1);
    main->EditAddOknoExecute();
    TOkno* w = Okno;
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->DesignState());
    QWidget* gauge = w->Designer().AddElement("TPGauge");
    ASSERT_NE(gauge, nullptr);
    // 0x800000 is 8388608, the "fore 8388608" in the expected line below. The dialog must not
    // change it.
    static_cast<TPGauge*>(gauge)->SetForeColor(0x800000);
    TDesigner& d = w->Designer();

    // Moved by 40, 24, then its bottom-right handle dragged by 20, 10.
    const QPoint at = gauge->mapTo(w, QPoint(5, 5));
    d.MouseDown(gauge, Qt::LeftButton, {}, at);
    d.MouseMove(Qt::LeftButton, at + QPoint(40, 24));
    d.MouseUp(Qt::LeftButton, at + QPoint(40, 24));
    // Panel(2) is the handle being dragged. The expectation below implies the gauge started at 0,0
    // with size 100x40: the move puts it at 40,24 and the drag of 20,10 makes it 120x50.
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
    // Triggering the window's popup entry opens the element dialog through the prompts, so the
    // hook above drives it.
    w->PopupMenu1()->findChild<QAction*>("Edycja1")->trigger();

    // Yes is queued for the save question, so Close must save and then close.
    messages.answers.push_back(mrYes);
    ASSERT_TRUE(Close());
    EXPECT_EQ(SaveQuestions(), 1u);
    const std::vector<std::string> expected = {"Okno TPGauge 40,24 120x50 $Exp.Zadana kind 1 fore 8388608"};
    // These bytes are kept so the second close can be shown to leave the file untouched.
    const auto saved = *platform::readFile(program / "Obrazy.gfc");

    // A new main window reads the screens back from disk, so Describe shows what was saved, not
    // what was in memory.
    main.reset();
    // Cleared so that SaveQuestions counts only the second window's questions.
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
    // `asked` means the save question is expected and `answer` is queued for it. `closes` is the
    // expected result of Close, and `screensSaved` says whether Obrazy.gfc exists afterwards.
    struct Case {
        const char* what;
        std::function<void(TMainForm&)> work;
        bool asked;
        int answer;
        bool closes;
        bool screensSaved;
    };
    // One new screen window is the unsaved change most cases use.
    auto newWindow = [](TMainForm& m) {
        m.SetEditMode(1);
        m.EditAddOknoExecute();
    };
    const Case cases[] = {
        {"edit mode, nothing changed", [](TMainForm& m) { m.SetEditMode(1); }, false, mrNone, true, false},
        {"a new window, Cancel", newWindow, true, mrCancel, false, false},
        {"a new window, No", newWindow, true, mrNo, true, false},
        {"a new window, Yes", newWindow, true, mrYes, true, true},
        // The save failed: closing would throw the change away.
        {"a new window, Yes, but the screens file cannot be written",
         [&](TMainForm& m) {
             newWindow(m);
             // A directory at the file's path makes the write fail. The path still exists, which
             // is why this case expects screensSaved true while the window stays open.
             std::filesystem::create_directory(program / "Obrazy.gfc");
         },
         true, mrYes, false, true},
        {"changed, then back in run mode",
         [&](TMainForm& m) {
             newWindow(m);
             // Going back to run mode does not count as saving, so the question is still asked.
             m.SetEditMode(0);
         },
         true, mrYes, true, true},
        {"changed and saved",
         [&](TMainForm& m) {
             newWindow(m);
             // An OK is queued for the message Zapisz1Click shows.
             messages.answers.push_back(mrOk);
             m.Zapisz1Click();
             // The saved file is removed so that a later write on close would show up as
             // `screensSaved`. The modified state is left as Zapisz cleared it.
             std::filesystem::remove(program / "Obrazy.gfc");
         },
         false, mrNone, true, false},
        {"a page's caption edited in the element dialog",
         [&](TMainForm& m) {
             newWindow(m);
             messages.answers.push_back(mrOk);
             m.Zapisz1Click();
             std::filesystem::remove(program / "Obrazy.gfc");
             // This hook stays installed after the case; the next case replaces it with its own.
             prompts.run = [](QDialog& shown) {
                 auto& dlg = static_cast<TDialogObiekt&>(shown);
                 dlg.FormShow();
                 dlg.findChild<QLineEdit*>("Edit2")->setText(QString::fromUtf8("Kotłownia"));
                 dlg.OKBtnClick();
                 return dlg.result();
             };
             // With PopupTarget at page 0 the dialog edits the page, and Edit2 holds its caption.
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
             // A rejected dialog must leave nothing to save.
             prompts.run = [](QDialog&) { return int(QDialog::Rejected); };
             Okno->Designer().PopupTarget = Okno->Page(0);
             Okno->PopupMenu1()->findChild<QAction*>("Edycja1")->trigger();
         },
         false, mrNone, true, false},
    };
    // Each case gets a fresh main window, no screens file, and an empty message history and answer
    // queue, so nothing carries over except the prompts hook.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        main.reset();
        std::filesystem::remove(program / "Obrazy.gfc");
        messages.shown.clear();
        messages.answers.clear();
        StartAllowedToClose();
        c.work(*main);
        // Questions shown while the case's work runs are excluded from the check below.
        const size_t before = SaveQuestions();
        // An answer is queued only when a question is expected. An extra answer left in the queue
        // could be consumed by a later message.
        if (c.asked)
            messages.answers.push_back(c.answer);
        EXPECT_EQ(Close(), c.closes);
        EXPECT_EQ(SaveQuestions() - before, c.asked ? 1u : 0u);
        EXPECT_EQ(std::filesystem::exists(program / "Obrazy.gfc"), c.screensSaved);
        // A refused close must leave the program running with its one screen window.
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
    // The missing file proves nothing was saved even though a window was unsaved.
    main->EndWithoutAsking();
    EXPECT_EQ(SaveQuestions(), 0u);
    EXPECT_FALSE(std::filesystem::exists(program / "Obrazy.gfc"));
}

// "Otwórz..." and "Nowy..." close the configuration: what the user changed (in edit mode or
// since returned to run mode) is asked about first, as at the end. Yes saves and goes on only
// when the save succeeded, No goes on and writes nothing, Cancel leaves everything as it was;
// without a change, a cancelled chooser or a folder without a configuration nothing is asked.
TEST_F(SaveOnCloseTest, OpenAndNewAskBeforeClosingAChangedConfiguration)
{
    // The configuration as saved: the test's tree and one screen window holding a gauge.
    main->SetEditMode(1);
    // Builds the saved baseline: one screen window with one gauge, written by Zapisz.
    main->EditAddOknoExecute();
    ASSERT_NE(Okno, nullptr);
    ASSERT_NE(Okno->Designer().AddElement("TPGauge"), nullptr);
    messages.answers.push_back(mrOk);
    main->Zapisz1Click();
    // These files are restored from `saved` before every combination.
    const char* const kFiles[] = {"Vavizoz.cfg", "Obrazy.gfc", "Exp.dat"};
    std::map<std::string, std::vector<uint8_t>> saved;
    for (const char* f : kFiles)
        saved[f] = *platform::readFile(program / f);
    // A second configuration named "Inne", used as the folder "Otwórz..." opens.
    TempFolder other;
    WriteTestConfig(other.path(), "Inne");

    // What the user sees of a configuration: its tree and its screens with their elements.
    const auto snapshot = [&] {
        // Lines are sorted because stacking order may differ between the two snapshots. The tree
        // names follow unsorted.
        std::vector<std::string> lines = Describe();
        std::sort(lines.begin(), lines.end());
        for (const std::string& name : Tree())
            lines.push_back(name);
        return lines;
    };
    // A missing or non-regular file, such as the directory that blocks the save, is recorded as an
    // empty byte vector.
    const auto fileBytes = [&] {
        std::vector<std::vector<uint8_t>> bytes;
        for (const char* f : {"Vavizoz.cfg", "Obrazy.gfc"})
            bytes.push_back(std::filesystem::is_regular_file(program / f) ? *platform::readFile(program / f)
                                                                          : std::vector<uint8_t>{});
        return bytes;
    };

    const auto newWindow = [](TMainForm& m) {
        m.SetEditMode(1);
        m.EditAddOknoExecute();
    };
    // `counts` says whether the change should make the commands ask about saving.
    struct Change {
        const char* what;
        std::function<void(TMainForm&)> work;
        bool counts;
    };
    const Change changes[] = {
        {"edit mode, nothing changed", [](TMainForm& m) { m.SetEditMode(1); }, false},
        {"a new screen window saved by Zapisz",
         [&](TMainForm& m) {
             newWindow(m);
             messages.answers.push_back(mrOk);
             m.Zapisz1Click();
         },
         false},
        {"a new screen window", newWindow, true},
        {"a new screen window, then run mode again",
         [&](TMainForm& m) {
             newWindow(m);
             m.SetEditMode(0);
         },
         true},
        {"the screen window deleted",
         [](TMainForm& m) {
             m.SetEditMode(1);
             // The delete command works on the active sub-window, so the screen window is
             // activated first.
             m.MdiArea()->setActiveSubWindow(Okno->SubWindow());
             m.EditDeleteExecute();
         },
         true},
        {"a gauge moved in the designer",
         [](TMainForm& m) {
             m.SetEditMode(1);
             auto* gauge = Okno->findChild<TPGauge*>();
             // A fatal failure here returns only from the lambda; the check after change.work
             // stops the whole test.
             ASSERT_NE(gauge, nullptr);
             TDesigner& d = Okno->Designer();
             const QPoint at = gauge->mapTo(Okno, QPoint(5, 5));
             d.MouseDown(gauge, Qt::LeftButton, {}, at);
             d.MouseMove(Qt::LeftButton, at + QPoint(40, 24));
             d.MouseUp(Qt::LeftButton, at + QPoint(40, 24));
         },
         true},
        {"an object renamed in the configuration editor",
         [&](TMainForm& m) {
             m.SetEditMode(1);
             // The hook runs on each recorded call. When the configuration editor is shown it
             // renames "Srednie" to "Pompy", standing for an edit made in that editor.
             parts.onCall = [&](const std::string& call) {
                 if (call != "ShowStudio")
                     return;
                 for (TZmienna* o = system.FirstChild(0); o; o = o->Next())
                     if (std::string(o->Name()) == "Srednie")
                         o->SetName("Pompy");
             };
             m.Edytujobiekty1Click();
             // Cleared so later combinations do not rename again.
             parts.onCall = nullptr;
         },
         true},
    };
    enum class Act { ChooserCancelled, NoConfigurationThere, Yes, No, Cancel, YesButTheSaveFails };
    const struct {
        Act act;
        const char* what;
    } acts[] = {{Act::ChooserCancelled, "chooser cancelled"},
                {Act::NoConfigurationThere, "a folder without a configuration"},
                {Act::Yes, "Tak"},
                {Act::No, "Nie"},
                {Act::Cancel, "Anuluj"},
                {Act::YesButTheSaveFails, "Tak, Obrazy.gfc cannot be written"}};
    enum class Command { Open, New };

    // Every change is tried with both commands and each act, except for the combinations skipped
    // below.
    for (const Change& change : changes)
        for (Command command : {Command::Open, Command::New})
            for (const auto& a : acts) {
                // Unchanged, the answers do not matter: the command goes on without a question.
                if (!change.counts && a.act != Act::Yes)
                    continue;
                // "Nowy..." creates a new folder, so a folder without a configuration applies only
                // to "Otwórz...".
                if (a.act == Act::NoConfigurationThere && command == Command::New)
                    continue;
                SCOPED_TRACE(std::string(change.what) + (command == Command::Open ? ", Otwórz, " : ", Nowy, ") +
                             a.what);
                // remove_all also clears the directory a failing-save combination left in place of
                // Obrazy.gfc. The fakes are replaced to drop queued answers and history.
                main.reset();
                for (const char* f : kFiles) {
                    std::filesystem::remove_all(program / f);
                    ASSERT_TRUE(platform::writeFileAtomic(program / f, saved[f]));
                }
                messages = FakeMessages();
                folders = FakeFolders();
                StartAllowedToClose();
                change.work(*main);
                // Stops the whole test if the change's lambda hit a fatal assertion.
                if (HasFatalFailure())
                    return;
                // "Nowy..." is a command of edit mode.
                if (command == Command::New)
                    main->SetEditMode(1);
                // Recorded after any switch to edit mode, so a refused command must leave this
                // exact mode.
                const int mode = main->EditMode();
                const std::vector<std::string> changed = snapshot();
                const std::vector<QString> windows = ScreenNames();
                // A directory in place of the screens file makes the save behind Yes fail.
                if (a.act == Act::YesButTheSaveFails) {
                    std::filesystem::remove(program / "Obrazy.gfc");
                    std::filesystem::create_directory(program / "Obrazy.gfc");
                }
                // File bytes are taken after the blocker is placed, so they reflect it.
                const auto before = fileBytes();

                TempFolder target;
                // The chooser returns an empty folder for "no configuration there", the "Inne"
                // folder for Open, and a not-yet-existing "nowa" subfolder for New.
                const QString chosen = a.act == Act::NoConfigurationThere ? target.qpath()
                                       : command == Command::Open       ? other.qpath()
                                                                        : target.qpath() + "/nowa";
                if (a.act != Act::ChooserCancelled)
                    folders.answers.push_back(chosen);
                // The question is expected only when something changed and the chooser produced a
                // folder that holds a configuration. A cancelled chooser or an empty folder ends
                // the command before it asks.
                const bool asked = change.counts && a.act != Act::ChooserCancelled && a.act != Act::NoConfigurationThere;
                if (asked)
                    messages.answers.push_back(a.act == Act::No ? mrNo : a.act == Act::Cancel ? mrCancel : mrYes);
                // The first message after this index must be the question, with the title and icon
                // checked below.
                const size_t shown = messages.shown.size();
                if (command == Command::Open)
                    main->Odczyt1Click();
                else
                    main->Nowy1Click();

                EXPECT_EQ(SaveQuestions(), asked ? 1u : 0u);
                if (asked) {
                    ASSERT_GT(messages.shown.size(), shown);
                    EXPECT_EQ(messages.shown[shown].title, QStringLiteral("Tamsor Kalvero"));
                    EXPECT_EQ(messages.shown[shown].icon, MsgIcon::Question);
                }
                // Only Yes with a successful save, or No, lets the command go on.
                const bool goesOn = a.act == Act::Yes || a.act == Act::No;
                if (!goesOn) {
                    // Everything as it was: the folder, the mode, the windows, the tree, the files.
                    EXPECT_EQ(main->ConfigFolder(), program.qpath());
                    EXPECT_EQ(main->EditMode(), mode);
                    EXPECT_EQ(ScreenNames(), windows);
                    EXPECT_EQ(snapshot(), changed);
                    // A refused command keeps the modified flag as the change left it.
                    EXPECT_EQ(main->ConfigurationModified(), change.counts);
                    // Not compared after a failed save attempt.
                    if (a.act != Act::YesButTheSaveFails)
                        EXPECT_EQ(fileBytes(), before) << "nothing written";
                    if (a.act == Act::NoConfigurationThere)
                        EXPECT_EQ(MessageTexts().back(), QString::fromUtf8("Błąd w pliku konfiguracyjnym"));
                    if (a.act == Act::YesButTheSaveFails)
                        EXPECT_TRUE(MessageTexts().back().startsWith(
                            QString::fromUtf8("Nie można zapisać pliku obrazów synoptycznych")));
                    continue;
                }
                // The command went on.
                EXPECT_EQ(main->ConfigFolder(), chosen);
                if (command == Command::Open) {
                    // Opening "Inne" puts its name last in the tree and returns to run mode.
                    EXPECT_EQ(Tree().back(), "Inne");
                    EXPECT_EQ(main->EditMode(), 0);
                } else {
                    // A new configuration holds only these fixed lists and writes its Vavizoz.cfg
                    // into the chosen folder.
                    EXPECT_EQ(Tree(), (std::vector<std::string>{"Alarms", "Exp", "Archive", "Table", "Trends",
                                                                "Bars"}));
                    EXPECT_TRUE(std::filesystem::exists(chosen.toStdString() + "/Vavizoz.cfg"));
                }
                // After No, or with nothing changed, the first configuration's files are byte for
                // byte as before.
                if (a.act == Act::No || !change.counts) {
                    EXPECT_EQ(fileBytes(), before) << "nothing written";
                    continue;
                }
                // Tak: the first configuration, opened again, holds the change. (The new one's
                // first screen window is in no file yet: that question is answered Nie.)
                messages.answers.push_back(mrNo);
                folders.answers.push_back(program.qpath());
                main->Odczyt1Click();
                EXPECT_EQ(main->ConfigFolder(), program.qpath());
                // Equal snapshots prove that Yes saved the change before the command went on.
                EXPECT_EQ(snapshot(), changed);
            }
}


// "Nowy..." and "Zapisz jako..." write a configuration into the chosen folder. Where one is
// already (any file of one, or something standing in the place of one) they first ask whether
// to replace it, before anything is saved or closed and before the question about unsaved
// changes: Nie leaves every file as it was and the running configuration as it is. Onto the
// current configuration's own folder, however it is spelt, "Zapisz jako..." is a plain save
// and "Nowy..." asks.
TEST_F(SaveOnCloseTest, NewAndSaveAsAskBeforeReplacingAConfigurationThere)
{
    namespace fs = std::filesystem;
    // Every entry under a folder, links not followed: its kind, a link's target, a file's bytes.
    const auto contents = [](const fs::path& root) {
        // Maps each relative path to its type, link target, permissions and, for regular files,
        // the bytes. Any directory error ends the walk early and keeps what was collected.
        std::map<std::string, std::string> out;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const test_support::EntrySnapshot e = test_support::Snapshot(it->path());
            std::string what = std::to_string(int(e.type)) + " " + e.target + " " + std::to_string(int(e.perms));
            if (e.type == fs::file_type::regular)
                if (const auto bytes = platform::readFile(it->path()))
                    what.append(bytes->begin(), bytes->end());
            out[it->path().lexically_relative(root).string()] = what;
        }
        return out;
    };
    // Creates missing parent folders, then writes the text in binary mode.
    const auto writeBytes = [](const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    };

    // The tree of a freshly created configuration.
    const std::vector<std::string> kFixedLists = {"Alarms", "Exp", "Archive", "Table", "Trends", "Bars"};
    // Taken once from the configuration started in SetUp. Every case restores that configuration's
    // files.
    const std::vector<std::string> runningTree = Tree();
    // Obrazy.gfc is not kept. Each case removes it instead, so the only screens file that can
    // appear is one the command writes.
    std::map<std::string, std::vector<uint8_t>> saved;
    for (const char* f : {"Vavizoz.cfg", "Exp.dat"})
        saved[f] = *platform::readFile(program / f);

    enum class Command { New, SaveAs };
    // Where the chooser points; `other` is an empty folder of the case's own.
    struct Where {
        std::string what;
        std::function<QString(const TempFolder& other)> make;
        // `holds`, `current` and `tak` together decide whether a replace question is expected and
        // whether Yes is tried.
        bool holds;   // a configuration (or something in the place of one of its files) is there
        bool current; // the running configuration's own folder
        bool tak;     // Tak is tried too
    };
    std::vector<Where> wheres = {
        {"an empty folder", [](const TempFolder& o) { return o.qpath(); }, false, false, true},
        {"another configuration",
         [&](const TempFolder& o) {
             WriteTestConfig(o.path(), "Inne");
             writeBytes(o / "Obrazy.gfc", "obrazy innej");
             writeBytes(o / "DANE/D2026-11.DB", "archiwum innej");
             return o.qpath();
         },
         true, false, true},
        {"another configuration's screens alone",
         [&](const TempFolder& o) {
             writeBytes(o / "Obrazy.gfc", "obrazy innej");
             return o.qpath();
         },
         true, false, true},
        {"another configuration's values alone",
         [&](const TempFolder& o) {
             writeBytes(o / "Exp.dat", std::string(saved["Exp.dat"].begin(), saved["Exp.dat"].end()));
             // The trailing slash checks that the question shows the cleaned path, without it.
             return o.qpath() + "/";
         },
         true, false, true},
        {"the current configuration's folder", [&](const TempFolder&) { return program.qpath(); }, true, true, true},
        {"a link to the current configuration's folder",
         [&](const TempFolder& o) {
             // A link into the program folder counts as the current folder, however the path is
             // spelt.
             fs::create_directory_symlink(program.path(), o / "tu");
             return o.qpath() + "/tu";
         },
         true, true, true},
        {"the current configuration's folder as a/../a/",
         [&](const TempFolder&) {
             // The same folder spelt through its parent with a trailing slash. Yes is not tried
             // here.
             return program.qpath() + "/../" + QString::fromStdString(fs::path(program.path()).filename().string()) +
                    "/";
         },
         true, true, false},
    };
    // Each blocker adds a place where something stands in for Vavizoz.cfg. It counts as holding a
    // configuration, and only No is tried.
    for (const test_support::FileBlocker& b : test_support::FileBlockers())
        wheres.push_back({std::string("Vavizoz.cfg ") + b.what,
                          [&b](const TempFolder& o) {
                              b.make(o / "Vavizoz.cfg");
                              return o.qpath();
                          },
                          true, false, false});

    for (Command command : {Command::New, Command::SaveAs})
        for (const Where& where : wheres)
            for (int answer : {mrNo, mrYes}) {
                // "Zapisz jako..." onto the running configuration's own folder is a plain save and
                // asks nothing. "Nowy..." asks whenever the folder holds something.
                const bool asked = where.holds && (command == Command::New || !where.current);
                // Yes runs only where a question is expected and the place allows Yes.
                if ((!asked || !where.tak) && answer == mrYes)
                    continue;
                SCOPED_TRACE(std::string(command == Command::New ? "Nowy, " : "Zapisz jako, ") + where.what +
                             (asked ? answer == mrYes ? ", Tak" : ", Nie" : ", nothing asked"));
                main.reset();
                fs::remove(program / "Obrazy.gfc");
                for (const auto& [f, bytes] : saved)
                    ASSERT_TRUE(platform::writeFileAtomic(program / f, bytes));
                messages = FakeMessages();
                folders = FakeFolders();
                StartAllowedToClose();
                // Unsaved work, so that the question about it would follow.
                main->SetEditMode(1);
                main->EditAddOknoExecute();
                const std::vector<QString> windows = ScreenNames();
                TempFolder other;
                const QString chosen = where.make(other);
                const auto programBefore = contents(program.path());
                const auto otherBefore = contents(other.path());
                // Stays empty when the place has no screens file.
                const auto otherScreens = platform::readFile(other / "Obrazy.gfc");

                folders.answers.push_back(chosen);
                if (asked)
                    messages.answers.push_back(answer);
                // Tak to replacing, Nie to saving the work: only the command writes.
                messages.answers.push_back(command == Command::New ? mrNo : mrOk);
                if (command == Command::New)
                    main->Nowy1Click();
                else
                    main->ZapiszJako1Click();

                // replaceAt gathers every replace question. saveAt is the index of the first save
                // question, or the message count when none was shown.
                std::vector<size_t> replaceAt;
                size_t saveAt = messages.shown.size();
                for (size_t i = 0; i < messages.shown.size(); ++i) {
                    const ShownMessage& m = messages.shown[i];
                    if (m.text.startsWith(QString::fromUtf8("W folderze "))) {
                        replaceAt.push_back(i);
                        // The folder appears as QDir::cleanPath of the chosen path, so "…/" loses
                        // its slash and a link path stays unresolved.
                        EXPECT_EQ(m.text, QString::fromUtf8("W folderze %1 jest już konfiguracja. %2")
                                              .arg(QDir::cleanPath(chosen),
                                                   QString::fromUtf8(command == Command::New ? "Czy zastąpić ją nową?"
                                                                                             : "Czy ją zastąpić?")));
                        EXPECT_EQ(m.title, QStringLiteral("Tamsor Kalvero"));
                        EXPECT_EQ(m.icon, MsgIcon::Question);
                        EXPECT_EQ(m.buttons, MsgButtons::YesNoDefaultNo);
                    }
                    // Only the first save question is recorded.
                    if (m.text == QString::fromUtf8("Czy zapisać konfigurację?") && saveAt == messages.shown.size())
                        saveAt = i;
                }
                ASSERT_EQ(replaceAt.size(), asked ? 1u : 0u);

                // No to replacing must end the command before it asks about saving, writes or
                // closes anything.
                if (answer == mrNo && asked) {
                    // Nothing saved, closed or written; the command ended.
                    EXPECT_EQ(saveAt, messages.shown.size()) << "no question about saving";
                    EXPECT_EQ(contents(program.path()), programBefore);
                    EXPECT_EQ(contents(other.path()), otherBefore);
                    EXPECT_EQ(main->ConfigFolder(), program.qpath());
                    EXPECT_EQ(Tree(), runningTree);
                    EXPECT_EQ(ScreenNames(), windows);
                    EXPECT_EQ(main->EditMode(), 1);
                    EXPECT_TRUE(main->ConfigurationModified());
                    continue;
                }
                // The command went on into the chosen folder.
                EXPECT_EQ(main->ConfigFolder(), chosen);
                const std::string cfg = chosen.toStdString() + "/Vavizoz.cfg";
                if (command == Command::New) {
                    // "Nowy..." always asks about the unsaved work, and only after the replace
                    // question.
                    ASSERT_LT(saveAt, messages.shown.size());
                    if (asked) {
                        EXPECT_LT(replaceAt[0], saveAt) << "the folder is asked about first";
                    }
                    EXPECT_EQ(Tree(), kFixedLists);
                    EXPECT_EQ(LoadedNames(cfg), kFixedLists);
                } else {
                    // "Zapisz jako..." never asks about saving. It writes the running tree, writes
                    // a screens file that differs from whatever was there, and clears the modified
                    // flag.
                    EXPECT_EQ(saveAt, messages.shown.size());
                    EXPECT_EQ(LoadedNames(cfg), runningTree);
                    const auto screens = platform::readFile(chosen.toStdString() + "/Obrazy.gfc");
                    ASSERT_TRUE(screens.has_value());
                    EXPECT_NE(screens, otherScreens);
                    EXPECT_FALSE(main->ConfigurationModified());
                }
                // The archive of the configuration replaced is not touched.
                if (otherBefore.count("DANE/D2026-11.DB")) {
                    EXPECT_EQ(contents(other.path())["DANE/D2026-11.DB"], otherBefore.at("DANE/D2026-11.DB"));
                }
            }
}

} // namespace
} // namespace kalvero::test
