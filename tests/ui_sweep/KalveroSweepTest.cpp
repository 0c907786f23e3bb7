// Every window and dialog of Kalvero that a user reaches from the menus, the tool bar and the
// popups, on the demo configuration, at its opening size: no text cut, no English.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "kalvero/alarms/AlarmBox.h"
#include "kalvero/alarms/WAlarms.h"
#include "kalvero/app/AboutBox.h"
#include "kalvero/app/MainForm.h"
#include "kalvero/app/ProgramParts.h"
#include "kalvero/app/UsersDlg.h"
#include "kalvero/comm/Ports.h"
#include "kalvero/devdialogs/DialogProgram.h"
#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/links/LinkClasses.h"
#include "kalvero/model/System.h"
#include "kalvero/screens/DialogObiekt.h"
#include "kalvero/screens/Designer.h"
#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/Okno.h"
#include "kalvero/screens/ScreenElement.h"
#include "kalvero/screens/elements/page/PageControl.h"
#include "kalvero/studio/DialogStudio.h"
#include "kalvero/views/Tabele.h"
#include "kalvero/web/WebForm.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"
#include "tests/ui_sweep/SweepCheck.h"

namespace kalvero::sweeptest {
namespace {

namespace fs = std::filesystem;
using sweep::WindowWatcher;

// Process starter that launches nothing and reports success. A command that would start another
// program goes on as if the start worked, and nothing is left running after a case.
class NoProcesses final : public TProcessStarter {
public:
    // Ignores the program, arguments and folder it is given, and returns true on every call.
    bool StartDetached(const QString&, const QStringList&, const QString&) override { return true; }
};

// The demo program folder laid out by the tool, and the program on it as main() builds it,
// with its servers off so that cases run side by side.
class KalveroWorld {
public:
    // `ini`: more of Kalvero.ini, appended before the program starts; `web`: the web server
    // runs (on a free port).
    KalveroWorld(const char* ini, bool web, const std::vector<std::pair<const char*, const char*>>& replace = {})
    {
        // Runs the demo tool, named at build time, to lay out the demo configuration in this
        // world's own temporary folder. A nonzero status throws, so the case fails before any
        // window exists.
        const auto r = test_support::RunCommand(std::string(KALVERO_DEMO_TOOL) + " " + dir.path().string());
        if (r.status != 0)
            throw std::runtime_error("kalvero-demo failed");
        // The extra text gets a CRLF on each side, so it starts on its own line even if the demo's
        // file has no final line break. A null `ini` appends nothing.
        if (ini)
            std::ofstream(dir.path() / "Kalvero.ini", std::ios::app) << "\r\n" << ini << "\r\n";
        // The case's own replacements run before the two fixed ones below. Each throws when its
        // text is absent, so a replacement that matches nothing fails the case instead of leaving
        // the demo's value in place.
        for (const auto& [from, to] : replace)
            ReplaceIni(from, to);
        // The TCP server is switched off in every case. The web server stays on only when `web` is
        // set, and then the demo's Port=8080 becomes a port that is free right now. Two cases
        // running side by side therefore never ask for the same port.
        ReplaceIni("[TcpServer]\r\nActive=1", "[TcpServer]\r\nActive=0");
        ReplaceIni("[WebSvr]\r\nActive=1\r\nPort=8080",
                   web ? "[WebSvr]\r\nActive=1\r\nPort=" + std::to_string(test_support::FreeServerPort())
                       : std::string("[WebSvr]\r\nActive=0\r\nPort=8080"));
        // The DDE service socket of this case alone.
        fs::create_directories(dir.path() / "run");
        // Set before the main form is built and unset in the destructor, so it covers the
        // program's whole life in this case.
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString((dir.path() / "run").string()));

        // The static's initializer runs once per process. Device and link classes are registered
        // once, and ports are built only if not built yet; later worlds reuse them.
        static bool once = [] {
            RegisterDeviceClasses();
            RegisterLinkClasses();
            if (!Ports.Constructed())
                ConstructPorts();
            return true;
        }();
        (void)once;
        // Starts from the default shell environment, then points its folders and process starter
        // at members of this world. Those members are declared before `env`, so they outlive it.
        QApplication::setApplicationName(QStringLiteral("Kalvero"));
        env = DefaultShellEnvironment();
        env.folders = &folders;
        env.processes = &processes;
        env.programFolder = QString::fromStdString(dir.path().string());
        // The parts are built first, because the main form takes their list, and are attached to
        // the form afterwards. The destructor releases them in reverse order: form first, then
        // parts.
        parts = std::make_unique<TProgramParts>(system, *env.clock);
        main = std::make_unique<TMainForm>(system, parts->Parts(), env);
        parts->Attach(*main);
        // The about box and the users dialog get the main form as their Qt parent, so the form
        // deletes them. `users` is a plain pointer that is valid only while `main` lives.
        main->SetAboutBox(new TAboutBox(main.get()));
        users = new TUsersDlg(env.programFolder, main->Settings().usersKey, *env.messages, main.get());
        main->SetUsersDialog(users);
        main->show();
        // Construction waits until the main form has a table window and the global `Okno` is set,
        // so every case starts with both present.
        sweep::WaitFor([this] { return main->TableWindow() && Okno; });
    }

    ~KalveroWorld()
    {
        // The form goes before the parts it was attached to, mirroring construction.
        main.reset();
        parts.reset();
        qunsetenv("XDG_RUNTIME_DIR");
    }

    // Reads and writes in binary mode, so the CRLF line ends in `from` match the file byte for
    // byte. Only the first occurrence is replaced, and text that is not found throws.
    void ReplaceIni(const std::string& from, const std::string& to)
    {
        const fs::path p = dir.path() / "Kalvero.ini";
        std::ifstream in(p, std::ios::binary);
        std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = s.find(from);
        if (at == std::string::npos)
            throw std::runtime_error("Kalvero.ini of the demo has no " + from);
        s.replace(at, from.size(), to);
        std::ofstream(p, std::ios::binary | std::ios::trunc) << s;
    }

    // Walks the users list until `At` returns null and marks every level-4 user as logged in. The
    // main form then gets level-4 rights whether or not such a user was found.
    void AsAdmin()
    {
        TUsersList& list = users->Users();
        for (int i = 0; list.At(i); ++i)
            if (list.At(i)->level == 4)
                list.SetLoggedIn(list.At(i));
        main->ApplyRights(4);
    }

    // Edit mode is switched on only after admin rights are applied. `processEvents` lets the
    // switch reach the widgets before the case opens anything.
    void Editing()
    {
        AsAdmin();
        main->SetEditMode(1);
        QApplication::processEvents();
    }

    // A disabled command fails with its text and tooltip instead of triggering to no effect.
    // Because ASSERT_TRUE sits in this helper, a failure returns from `Run` only, and the caller's
    // lambda goes on.
    void Run(TCommand c)
    {
        QAction* a = main->Action(c);
        ASSERT_TRUE(a->isEnabled()) << a->text().toStdString() << ": " << a->toolTip().toStdString();
        a->trigger();
    }

    // Looks up an action of the screen window's popup menu by object name, such as "Skaluj1". It
    // returns null when no action has that name.
    QAction* Popup(const char* name) { return Okno->PopupMenu1()->findChild<QAction*>(QString::fromLatin1(name)); }

    // Declared first, so the demo folder exists before the constructor body uses it, and it is
    // destroyed last, after the program that reads it.
    test_support::TempDir dir{"ui-sweep"};
    TObjectDialogFolders folders;
    NoProcesses processes;
    TShellEnvironment env;
    TSystem system;
    std::unique_ptr<TProgramParts> parts;
    std::unique_ptr<TMainForm> main;
    TUsersDlg* users = nullptr;
};

// `qobject_cast` gives null for a widget of another class or for null, so `As` serves both as a
// type test and as a cast.
template <class W> W* As(QWidget* w) { return qobject_cast<W*>(w); }

// Sends a press and then a release, synchronously, at a widget-local point, with the global
// position mapped from it. The press carries the button in its buttons state and the release
// carries none, as a real click does.
void Press(QWidget* w, Qt::MouseButton button, const QPoint& at)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), w->mapToGlobal(QPointF(at)), button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Returns the first visible screen element of `Okno` whose Hint equals `path`. It returns null
// when none matches, including when the matching element is hidden.
TScreenElement* ElementBoundTo(const QString& path)
{
    for (auto* e : Okno->findChildren<TScreenElement*>())
        if (e->Hint == path && e->isVisible())
            return e;
    return nullptr;
}

// The watcher of the case running: what a case changes in a window is checked again.
WindowWatcher* gWatcher = nullptr;

// Presses each button of a dialog that opens another ("...", "Czcionka..", "Kolor tła..").
void OpenEachSubDialog(QWidget* window)
{
    // Clicks only buttons that are visible, enabled and whose text ends in "..". Both "..." and
    // "Czcionka.." match, since three dots also end in two. Clicks run in the order `findChildren`
    // returns the buttons.
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && b->text().endsWith(QStringLiteral("..")))
            b->click();
}

// One sweep case: how the world starts, what is done before and to open the window, and what is
// done inside each window the watcher reports.
struct Case {
    const char* name;
    // More of Kalvero.ini, or null.
    const char* ini;
    // Captions that must be among the windows checked.
    std::vector<const char*> reach;
    // The commands of the main window's table that the case opens.
    std::vector<TCommand> commands;
    // Runs after the world is built and before the watcher exists. It may be empty.
    std::function<void(KalveroWorld&)> prepare;
    // Opens the windows under test. It gets the watcher so it can check windows that stay open.
    std::function<void(KalveroWorld&, WindowWatcher&)> open;
    // Called for each window the watcher reports, with the depth it gives. The cases act at depth
    // 0, except the studio, which also acts at depth 1. It may be empty.
    std::function<void(KalveroWorld&, QWidget* window, int depth)> inside;
    // When true, the web server runs on a free port; otherwise it is off.
    bool web = false;
    // Lines of the demo's Kalvero.ini replaced before the program starts (from, to).
    std::vector<std::pair<const char*, const char*>> replace = {};
};

// Commands that open no window of their own.
const std::set<TCommand> kNoWindow{
    TCommand::EditSaveTable,  TCommand::EditUpdate,     TCommand::EditDeleteWindow,
    TCommand::OptionReport,   TCommand::OptionEditMode, TCommand::OptionToolBar,  TCommand::WindowCascade,
    TCommand::WindowTile,
    // Hidden in the menu and on the tool bar: no user reaches them.
    TCommand::OptionHarmonics, TCommand::OptionExtremes,
};

// Builds the list fresh on every call. The suite's instantiation and EveryCommandIsSwept both call
// it, so both see the same cases, and only the `commands` field feeds the coverage test.
std::vector<Case> Cases()
{
    std::vector<Case> c;
    // Opens nothing. It checks the main form and each MDI sub-window as they are right after
    // start.
    c.push_back({"MainWindow", nullptr, {"Tamsor Kalvero - [Zakład demonstracyjny]"}, {}, {},
                 [](KalveroWorld& w, WindowWatcher& watcher) {
                     watcher.CheckNow(w.main.get());
                     for (QMdiSubWindow* s : w.main->MdiArea()->subWindowList())
                         watcher.CheckNow(s);
                 },
                 {}});
    c.push_back({"FileOpen", nullptr, {"Otwórz"}, {TCommand::FileOpen}, {},
                 [](KalveroWorld& w, WindowWatcher&) { w.Run(TCommand::FileOpen); }, {}});
    c.push_back({"FileUser", nullptr, {"Użytkownicy", "Tamsor Kalvero"}, {TCommand::FileUser}, {},
                 [](KalveroWorld& w, WindowWatcher&) { w.Run(TCommand::FileUser); },
                 [](KalveroWorld& w, QWidget* window, int depth) {
                     // Drives the users dialog only at depth 0, so the message boxes opened by the
                     // logins are left to the watcher.
                     if (depth != 0)
                         return;
                     // A refused login's box, then an administrator, who sees the accounts too.
                     w.users->editName->setText(QStringLiteral("nikt"));
                     w.users->ZalogujClick();
                     w.users->editName->setText(QStringLiteral("ADMIN"));
                     w.users->editPassword->setText(QStringLiteral("x"));
                     w.users->ZalogujClick();
                     // The dialog is checked again because its contents changed while it stayed
                     // open.
                     gWatcher->CheckNow(window);
                 }});
    // OK at once: the chooser starts at the demo's own folder, so the question whether to
    // replace it follows, with Nie the default.
    c.push_back({"FileNew", nullptr, {"Nowa konfiguracja", "Tamsor Kalvero"}, {TCommand::FileNew},
                 [](KalveroWorld& w) { w.Editing(); },
                 [](KalveroWorld& w, WindowWatcher&) { w.Run(TCommand::FileNew); },
                 [](KalveroWorld&, QWidget* window, int depth) {
                     // The chooser is accepted only at the top level. The question box that
                     // follows is inspected here, not answered.
                     if (auto* chooser = As<TDialogObiekt>(window); chooser && depth == 0) {
                         chooser->OKBtnClick();
                         return;
                     }
                     if (auto* box = As<QMessageBox>(window)) {
                         EXPECT_EQ(box->icon(), QMessageBox::Question);
                         ASSERT_NE(box->button(QMessageBox::No), nullptr);
                         EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
                     }
                 }});
    c.push_back({"FileSave", nullptr, {"Tamsor Kalvero"}, {TCommand::FileSave}, [](KalveroWorld& w) { w.Editing(); },
                 [](KalveroWorld& w, WindowWatcher&) { w.Run(TCommand::FileSave); }, {}});
    c.push_back({"FileSaveAs", nullptr, {"Zapisz jako"}, {TCommand::FileSaveAs}, [](KalveroWorld& w) { w.Editing(); },
                 [](KalveroWorld& w, WindowWatcher&) { w.Run(TCommand::FileSaveAs); }, {}});
    c.push_back({"Studio", nullptr, {"Studio Projektu", "Modyfikacja", "menu", "Zachowaj jako", "Otwórz"}, {TCommand::EditStudio}, [](KalveroWorld& w) { w.Editing(); },
                 [](KalveroWorld& w, WindowWatcher&) { w.Run(TCommand::EditStudio); },
                 [](KalveroWorld&, QWidget* window, int depth) {
                     // At depth 1, windows opened from the studio have their ".." buttons pressed.
                     // Only depth 0 drives the studio itself.
                     if (depth == 1) {
                         OpenEachSubDialog(window);
                         return;
                     }
                     auto* studio = As<TDialogStudio>(window);
                     if (depth != 0 || !studio)
                         return;
                     // The popups of the tree and of the list.
                     emit studio->TreeView1->customContextMenuRequested(QPoint(5, 5));
                     emit studio->ListView1->customContextMenuRequested(QPoint(5, 5));
                     // Each dictionary's properties, and those of its first entry.
                     QTreeWidget* tree = studio->TreeView1;
                     // For each top-level dictionary: select it and run the tree's click handler,
                     // open its properties, then double-click the first entry of the list if the
                     // list has any.
                     for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                         tree->setCurrentItem(tree->topLevelItem(i));
                         studio->TreeView1Click();
                         studio->Properties1->trigger();
                         if (studio->ListView1->topLevelItemCount() > 0) {
                             studio->ListView1->setCurrentItem(studio->ListView1->topLevelItem(0));
                             studio->ListView1DblClick();
                         }
                     }
                     // The dictionary files, from a dictionary that may be written to one.
                     for (int i = 0; i < tree->topLevelItemCount() && !studio->DevToFile1->isEnabled(); ++i) {
                         tree->setCurrentItem(tree->topLevelItem(i));
                         studio->TreeView1Click();
                         studio->PopupMenu1Popup(); // what the tree's popup enables
                     }
                     // Writing and then reading the dictionary files; each one is reached as a
                     // file dialog ("Zachowaj jako", "Otwórz" in `reach`).
                     studio->DevToFile1->trigger();
                     studio->DevFromFile1->trigger();
                 }});
    c.push_back({"NewWindow", nullptr, {"Obrazy synoptyczne"}, {TCommand::EditAddWindow}, [](KalveroWorld& w) { w.Editing(); },
                 [](KalveroWorld& w, WindowWatcher&) { w.Run(TCommand::EditAddWindow); }, {}});
    c.push_back({"WebSettings", nullptr, {"Serwer www"}, {TCommand::EditWeb}, [](KalveroWorld& w) { w.Editing(); },
                 [](KalveroWorld& w, WindowWatcher&) { w.Run(TCommand::EditWeb); },
                 [](KalveroWorld&, QWidget* window, int depth) {
                     // No browser starts: the status line names the address.
                     if (auto* form = As<TWebForm>(window); form && depth == 0) {
                         // `openUrl` is replaced by a function returning false, so the click takes
                         // the path where no browser opens. The form is checked again because the
                         // click changes it.
                         form->openUrl = [](const QUrl&) { return false; };
                         form->Button1->click();
                         gWatcher->CheckNow(window);
                     }
                 },
                 true});
    c.push_back({"ProgramDialog", nullptr, {"Parametry"}, {TCommand::OptionProgram}, [](KalveroWorld& w) { w.AsAdmin(); },
                 [](KalveroWorld& w, WindowWatcher&) { w.Run(TCommand::OptionProgram); },
                 [](KalveroWorld&, QWidget* window, int depth) {
                     // The group's file commands: the save and open dialogs.
                     if (auto* dlg = As<TDialogProgram>(window); dlg && depth == 0)
                         for (const char* command : {"DoPliku", "ZPliku"}) {
                             // DoPliku runs first and ZPliku second. Each time, ComboBox3Click is
                             // called, the command name is typed into the value box, and Button1
                             // is clicked.
                             dlg->ComboBox3Click();
                             dlg->valueBox->setEditText(QString::fromLatin1(command));
                             dlg->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
                         }
                 }});
    c.push_back({"PortDialog", nullptr, {"Ustawienia portów"}, {TCommand::OptionPort}, [](KalveroWorld& w) { w.AsAdmin(); },
                 [](KalveroWorld& w, WindowWatcher&) { w.Run(TCommand::OptionPort); }, {}});
    c.push_back({"Alarms", nullptr, {"Lista alarmów"}, {TCommand::OptionAlarms}, {},
                 [](KalveroWorld& w, WindowWatcher& watcher) {
                     // With one alarm set, so that its row shows.
                     w.Run(TCommand::OptionAlarms);
                     // The alarm window must be a TWAlarms, or the case stops here. The alarm is
                     // raised at the environment clock's current time, and the window is checked
                     // again once its row exists.
                     auto* alarms = qobject_cast<TWAlarms*>(w.main->AlarmWindow());
                     ASSERT_TRUE(alarms);
                     alarms->AlarmEvent(1004, 1, w.env.clock->now());
                     watcher.CheckNow(alarms);
                 },
                 {}});
    // The appended ini text turns on the alarm box, so raising the same alarm as the case above
    // opens it. Nothing else in this case opens a window.
    c.push_back({"AlarmPopUp", "[Alarms]\r\nAlarmBoxOn=1", {"AlarmBox(Tamsor Kalvero)"}, {}, {},
                 [](KalveroWorld& w, WindowWatcher&) {
                     auto* alarms = qobject_cast<TWAlarms*>(w.main->AlarmWindow());
                     ASSERT_TRUE(alarms);
                     alarms->AlarmEvent(1004, 1, w.env.clock->now());
                 },
                 {}});
    // The table's caption is not listed in `reach`, so the table window is checked explicitly.
    c.push_back({"Table", nullptr, {}, {TCommand::OptionTable}, {},
                 [](KalveroWorld& w, WindowWatcher& watcher) {
                     w.Run(TCommand::OptionTable);
                     watcher.CheckNow(w.main->TableWindow());
                 },
                 {}});
    // The wait ends only when no popup is active, so the case does not finish with the menu still
    // open.
    c.push_back({"TablePopup", nullptr, {"menu"}, {}, {},
                 [](KalveroWorld& w, WindowWatcher&) {
                     auto* table = qobject_cast<TTabele*>(w.main->TableWindow());
                     ASSERT_TRUE(table);
                     emit table->StringGrid1()->customContextMenuRequested(QPoint(5, 5));
                     sweep::WaitFor([] { return !QApplication::activePopupWidget(); });
                 },
                 {}});
    c.push_back({"TableNormal", nullptr, {"Tabela"}, {}, {},
                 [](KalveroWorld& w, WindowWatcher& watcher) {
                     // As the user sees it once restored from its maximised state.
                     auto* frame = qobject_cast<QMdiSubWindow*>(w.main->TableWindow()->parentWidget());
                     ASSERT_TRUE(frame);
                     frame->showNormal();
                     watcher.CheckNow(frame);
                 },
                 {}});
    c.push_back({"Trends", nullptr, {}, {TCommand::OptionChart}, {},
                 [](KalveroWorld& w, WindowWatcher& watcher) {
                     w.Run(TCommand::OptionChart);
                     watcher.CheckNow(w.main->TrendWindow());
                 },
                 {}});
    c.push_back({"Screens", nullptr, {"Zakład demonstracyjny"}, {TCommand::OptionScreens}, {},
                 [](KalveroWorld& w, WindowWatcher& watcher) {
                     w.Run(TCommand::OptionScreens);
                     // `Okno` is the global screen window; its sub-window is restored before the
                     // check, as the table's is above.
                     Okno->SubWindow()->showNormal();
                     watcher.CheckNow(Okno->SubWindow());
                 },
                 {}});
    c.push_back({"ScreenPopup", nullptr, {"menu"}, {}, [](KalveroWorld& w) { w.Editing(); },
                 [](KalveroWorld&, WindowWatcher&) {
                     // Right-clicks 5 pixels in from the left and bottom edges of page 0, for
                     // example at (5, 395) on a page 400 pixels high.
                     QWidget* page = Okno->Page(0);
                     Press(page, Qt::RightButton, QPoint(5, page->height() - 5));
                     sweep::WaitFor([] { return !QApplication::activePopupWidget(); });
                 },
                 {}});
    c.push_back({"Scale", nullptr, {"Skalowanie", "Tamsor Kalvero"}, {}, [](KalveroWorld& w) { w.Editing(); },
                 [](KalveroWorld& w, WindowWatcher&) { w.Popup("Skaluj1")->trigger(); },
                 [](KalveroWorld&, QWidget* window, int depth) {
                     // A scale that is no number: its message.
                     if (auto* d = As<QInputDialog>(window); d && depth == 0) {
                         // "abc" is accepted as the scale, which is not a number, so a message box
                         // follows.
                         d->setTextValue(QStringLiteral("abc"));
                         d->accept();
                     }
                 }});
    c.push_back({"ValueWrite", nullptr, {"Zmiana wartości"}, {}, {},
                 [](KalveroWorld&, WindowWatcher&) {
                     // No edit mode here: a left click at (3, 3) on the element bound to
                     // $Exp.Zadana opens the value dialog.
                     TScreenElement* e = ElementBoundTo(QStringLiteral("$Exp.Zadana"));
                     ASSERT_TRUE(e);
                     Press(e, Qt::LeftButton, QPoint(3, 3));
                 },
                 {}});
    c.push_back({"DeletePage", nullptr, {"Zakład demonstracyjny"}, {}, [](KalveroWorld& w) { w.Editing(); },
                 [](KalveroWorld& w, WindowWatcher&) {
                     // A page removed with nothing selected on it asks first.
                     w.Popup("Obraz1")->trigger();
                     // The page is chosen through Obraz1 before Usun1 asks to remove it.
                     w.Popup("Usun1")->trigger();
                 },
                 {}});
    c.push_back({"ShowRanges", nullptr, {}, {}, [](KalveroWorld& w) { w.Editing(); },
                 [](KalveroWorld& w, WindowWatcher&) { w.Popup("Poka1")->trigger(); }, {}});
    c.push_back({"ElementDialogs", nullptr,
                 {"Edycja", "Object Inspector", "Wybierz czcionkę", "Wybierz kolor", "Otwórz"}, {}, [](KalveroWorld& w) { w.Editing(); },
                 [](KalveroWorld& w, WindowWatcher&) {
                     // Each class the designer adds, in the element dialog and the inspector.
                     for (const ElementClass* cls : ElementClassList()) {
                         if (!cls->addItem.name || !cls->create)
                             continue;
                         // A failed add stops the case and names the class.
                         ASSERT_TRUE(Okno->Designer().AddElement(cls->name.c_str())) << cls->name;
                         w.Popup("Edycja1")->trigger();
                         w.Popup("Properties1")->trigger();
                     }
                     // The page and the window, then alignment and "Zamień" on two elements.
                     Okno->Designer().AnchorControl = nullptr;
                     Okno->Designer().PopupTarget = Okno->Designer().ActivePage();
                     w.Popup("Edycja1")->trigger();
                     w.Popup("Properties1")->trigger();
                     Okno->Designer().SelectAllClick();
                     w.Popup("Edycja1")->trigger();
                     w.Popup("Zamien1")->trigger();
                 },
                 [](KalveroWorld&, QWidget* window, int depth) {
                     // Acts only on top-level windows, so the font, colour and picture dialogs
                     // opened below are not driven in turn.
                     if (depth != 0)
                         return;
                     // The popups of the element dialog's rows and of the inspector's grid.
                     for (auto* grid : window->findChildren<QTableWidget*>(QStringLiteral("ValueListEditor1")))
                         if (grid->isVisible() && grid->contextMenuPolicy() == Qt::CustomContextMenu) {
                             emit grid->customContextMenuRequested(QPoint(5, 5));
                             sweep::WaitFor([] { return !QApplication::activePopupWidget(); });
                         }
                     // The element dialog's fonts, colours and pictures.
                     if (sweep::Caption(window) == QStringLiteral("Edycja"))
                         OpenEachSubDialog(window);
                 }});
    // NoteChange marks the configuration as changed so that a save question follows. The replaced
    // line ExitDlg=0 to ExitDlg=1 makes the end question appear first.
    c.push_back({"Exit", nullptr, {"Tamsor Kalvero"}, {TCommand::FileExit},
                 [](KalveroWorld& w) {
                     w.Editing();
                     w.main->NoteChange();
                 },
                 [](KalveroWorld& w, WindowWatcher&) {
                     w.Run(TCommand::FileExit);
                     EXPECT_TRUE(w.main->isVisible()) << "the save question was cancelled";
                 },
                 [](KalveroWorld&, QWidget* window, int depth) {
                     // Yes to ending; the question about saving follows and is cancelled.
                     auto* box = As<QMessageBox>(window);
                     // Answers only the box with exactly this text. Every other box, the save
                     // question included, is left to the watcher.
                     if (depth == 0 && box && box->text() == QString::fromUtf8("Czy zakończyć program?"))
                         box->button(QMessageBox::Yes)->click();
                 },
                 false,
                 {{"ExitDlg=0", "ExitDlg=1"}}});
    c.push_back({"Events", nullptr, {"Zdarzenia"}, {TCommand::OptionEvents}, {},
                 [](KalveroWorld& w, WindowWatcher&) { w.Run(TCommand::OptionEvents); }, {}});
    // Calls the status bar's double-click handler directly, without a mouse event.
    c.push_back({"ArchiveInfo", nullptr, {"Tamsor Kalvero"}, {}, {},
                 [](KalveroWorld& w, WindowWatcher&) { w.main->StatusBarDblClick(); }, {}});
    // No caption is required, so the case passes as long as some window is checked and nothing is
    // found.
    c.push_back({"Help", nullptr, {}, {TCommand::HelpContents}, {},
                 [](KalveroWorld& w, WindowWatcher&) { w.Run(TCommand::HelpContents); }, {}});
    c.push_back({"About", nullptr, {"O programie"}, {TCommand::HelpAbout}, {},
                 [](KalveroWorld& w, WindowWatcher&) { w.Run(TCommand::HelpAbout); }, {}});
    return c;
}

// A case by its name in the test's listing.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class KalveroSweep : public ::testing::TestWithParam<Case> {};

TEST_P(KalveroSweep, NoTextCutNoEnglish)
{
    const Case& c = GetParam();
    // The world is built per case, with that case's ini text, replacements and web flag, so no
    // state carries over except the registrations done once per process.
    KalveroWorld world(c.ini, c.web, c.replace);
    if (c.prepare)
        c.prepare(world);
    // The callback passes each reported window to the case's `inside`, when there is one, and
    // always returns false.
    WindowWatcher watcher([&](QWidget* w, int depth) {
        if (c.inside)
            c.inside(world, w, depth);
        return false;
    });
    // Global, so the `inside` lambdas, which get no watcher argument, can ask for a check again.
    gWatcher = &watcher;
    c.open(world, watcher);
    // After `open` returns, the windows still shown are checked too.
    watcher.CheckShown();
    // Each caption in `reach` must be among the checked captions. A failure lists every caption
    // that was checked.
    for (const char* caption : c.reach)
        EXPECT_TRUE(watcher.Checked().contains(QString::fromUtf8(caption)))
            << "not reached: " << caption << "; checked: " << watcher.Checked().join(" | ").toStdString();
    EXPECT_FALSE(watcher.Checked().isEmpty()) << "no window reached";
    // Any finding of the watcher fails the case, and all findings are printed, one per line.
    EXPECT_TRUE(watcher.Findings().isEmpty()) << watcher.Findings().join("\n").toStdString();
    std::cout << "checked: " << watcher.Checked().join(" | ").toStdString() << "\n";
}

// Names each test by its case name, so the names must be unique and may contain only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Windows, KalveroSweep, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A command added to the main window gets its case (or says that it opens nothing).
TEST(KalveroSweepCases, EveryCommandIsSwept)
{
    // Coverage is the commands that open nothing, plus the commands of every case. Each row of
    // MainCommands must be among them; a missing row is reported by its object name.
    std::set<TCommand> covered = kNoWindow;
    for (const Case& c : Cases())
        covered.insert(c.commands.begin(), c.commands.end());
    for (const TCommandRow& row : MainCommands())
        EXPECT_TRUE(covered.count(row.id)) << row.objectName;
}

} // namespace
} // namespace kalvero::sweeptest
