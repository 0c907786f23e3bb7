// The alarm window and the pop-up open by themselves, under a real window manager that focuses
// new windows: the keyboard stays with the window the user types in (a dialog's field, the main
// window's open menu), and the windows still come forward; without a window manager the pop-up
// still comes above them all. The alarm window's keys in a real session: Esc is asked of the
// keyboard itself, and Tab reaches the buttons. Each test process runs its own Xvfb, with
// openbox or without.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kalvero/alarms/AlarmBox.h"
#include "kalvero/alarms/AlarmSound.h"
#include "kalvero/alarms/WAlarms.h"
#include "kalvero/archive/AlarmTables.h"
#include "platform/datetime/Clock.h"
#include "platform/datetime/DateTime.h"
#include "platform/ini/IniFile.h"
#include "platform/qtlocale/WindowFit.h"
#include "platform/tables/Tables.h"
#include "tests/alarm_ui/XSession.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

namespace {

using namespace std::chrono_literals;
using test_support::WaitUntil;

// One X session per process, of the kind its first test asks for, and the application on it: a
// test that needs another kind skips (CTest runs each test in a process of its own).
enum class SessionKind {
    Openbox,
    NoWindowManager,
    SmallScreen, // openbox on a screen narrower than the alarm window
};
constexpr int kSmallWidth = 480, kSmallHeight = 360;
SessionKind sessionKind = SessionKind::Openbox;
test_support::XSession* session = nullptr;
std::string sessionProblem;
bool sessionFailed = false; // the programs are there, yet the session did not start
std::unique_ptr<test_support::XSession> ownSession;
std::unique_ptr<QApplication> app;
int appArgc = 0;
char** appArgv = nullptr;

// Starts the session of `kind` and the application, once; whether the process runs that kind.
bool SessionOf(SessionKind kind)
{
    if (!app) {
        sessionKind = kind;
        const std::string missing = test_support::XSession::MissingPrograms();
        if (!missing.empty()) {
            sessionProblem = "no X session: " + missing + " not installed (scripts/deps.sh --tests)";
        } else {
            test_support::XSession::Options options;
            options.windowManager = kind != SessionKind::NoWindowManager;
            if (kind == SessionKind::SmallScreen) {
                options.width = kSmallWidth;
                options.height = kSmallHeight;
            }
            ownSession = test_support::XSession::Start(&sessionProblem, options);
            session = ownSession.get();
            sessionFailed = !session;
        }
        // The window manager's focus is what is tested: the real X platform, on the session's
        // own server.
        if (session) {
            qputenv("DISPLAY", session->Display().c_str());
            qputenv("QT_QPA_PLATFORM", "xcb");
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        app = std::make_unique<QApplication>(appArgc, appArgv);
        // As the program runs: windows open wholly on their screen.
        platform::installWindowFit(*app);
    }
    return session && sessionKind == kind;
}

// In SetUp: the test goes no further without its session.
#define NEED_SESSION()                                                                     \
    do {                                                                                   \
        if (!ready) {                                                                      \
            if (sessionFailed)                                                             \
                FAIL() << sessionProblem;                                                  \
            GTEST_SKIP() << (session ? "needs an X session of another kind: run it alone" \
                                     : sessionProblem);                                    \
        }                                                                                  \
    } while (false)

constexpr uint32_t kEscape = 0xff1b, kTab = 0xff09, kSpace = 0x20, kReturn = 0xff0d, kAlt = 0xffe9;

void Turn() { QApplication::processEvents(QEventLoop::AllEvents, 10); }

size_t StackIndex(const std::vector<xcb_window_t>& stacking, const QWidget& w)
{
    return size_t(std::find(stacking.begin(), stacking.end(), xcb_window_t(w.winId())) - stacking.begin());
}

class AlarmFocusFixture {
protected:
    explicit AlarmFocusFixture(SessionKind kind) : ready(SessionOf(kind)) {}

    void Prepare(bool popUp)
    {
        probe = std::make_unique<test_support::XProbe>(session->Display());
        ASSERT_TRUE(probe->Connected());

        fileMenu = main.menuBar()->addMenu(QStringLiteral("&Plik"));
        QAction* open = fileMenu->addAction(QStringLiteral("&Otwórz..."));
        fileMenu->addAction(QStringLiteral("&Zapisz"));
        QObject::connect(open, &QAction::triggered, [this] { opened = true; });
        main.setCentralWidget(new QLabel(QStringLiteral("Obraz"), &main));
        main.resize(sessionKind == SessionKind::SmallScreen ? QSize(300, 200) : QSize(600, 400));
        main.show();
        // Without a window manager nobody else gives it the keyboard.
        if (sessionKind == SessionKind::NoWindowManager)
            main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

        ini.loadBytes(popUp ? "[Alarms]\r\nAlarmBoxOn=1\r\nSoundsOn=1\r\n" : "[Alarms]\r\n");
        sound = new TRecordingSound();
        box = std::make_unique<kalvero::TAlarmBox>(std::unique_ptr<kalvero::TAlarmSound>(sound));
        kalvero::TWAlarms::Services s;
        s.alarmBox = [this] { return box.get(); };
        alarms = std::make_unique<kalvero::TWAlarms>(clock, folder.path(), &ini, folder.path(), std::move(s));
        alarms->AddAlarmRow(1001, 1, "Fala powyzej 80", "Fala", "Proces");
        alarms->AddAlarmRow(1002, 2, "Drzwi otwarte", "Drzwi", "Hala");
        alarms->AddAlarmRow(1003, 2, "Okno otwarte", "Okno", "Hala");
    }

    void SetAlarm(int32_t id = 1001) { alarms->AlarmEvent(id, kalvero::kEventSet, clock.now()); }

    // Waits for the alarm's windows to be mapped and for the window manager to have done what it
    // does on mapping; the program handles no event meanwhile.
    void WindowsMapped(bool popUp)
    {
        ASSERT_TRUE(probe->WaitViewable(xcb_window_t(alarms->winId()), 5s));
        if (popUp) {
            ASSERT_TRUE(probe->WaitViewable(xcb_window_t(box->winId()), 5s));
        }
        if (sessionKind != SessionKind::NoWindowManager) {
            ASSERT_TRUE(probe->RoundTripWindowManager(5s));
        }
    }

    // Clicks a button of the alarm window where the screen shows it.
    void ClickButton(const char* name)
    {
        auto* button = alarms->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr);
        const QPoint at = button->mapToGlobal(button->rect().center());
        probe->Click(at.x(), at.y());
    }

    // The acknowledgements written to the month's history, as "Id|Event" rows.
    std::vector<std::string> HistoryAcknowledged()
    {
        std::vector<std::string> out;
        platform::tables::Database db;
        platform::tables::Statement st;
        if (!db.open(folder.path() / "A2024-03.DB", platform::tables::Database::Mode::ReadOnly) ||
            !db.prepare("SELECT Id, Event FROM \"A2024-03\" WHERE Event = 2 ORDER BY Id", st))
            return out;
        while (st.step() == platform::tables::Statement::Step::Row)
            out.push_back(std::string(st.textAt(0)) + "|" + std::string(st.textAt(1)));
        return out;
    }

    std::vector<int32_t> Events() const
    {
        std::vector<int32_t> out;
        for (const kalvero::TCurrentAlarm& row : alarms->Tables().Rows())
            out.push_back(row.event);
        return out;
    }

    using TRecordingSound = kalvero::TRecordingSound;
    const bool ready; // first: the application is made before the windows below
    test_support::TempDir folder{"alarm-focus"};
    platform::ManualClock clock{platform::EncodeDateTime(2024, 3, 11, 12, 0, 0, 0)};
    platform::IniFile ini;
    std::unique_ptr<test_support::XProbe> probe;
    QMainWindow main;
    QMenu* fileMenu = nullptr;
    bool opened = false;
    TRecordingSound* sound = nullptr; // owned by the box
    std::unique_ptr<kalvero::TAlarmBox> box;
    std::unique_ptr<kalvero::TWAlarms> alarms;
};

struct Opening {
    const char* name;
    bool dialog; // typing in a modal dialog's field; otherwise a menu of the main window is open
    bool popUp;  // AlarmBoxOn: the pop-up opens too
};

void PrintTo(const Opening& o, std::ostream* os) { *os << o.name; }

class AlarmOpensByItself : public AlarmFocusFixture, public ::testing::TestWithParam<Opening> {
protected:
    AlarmOpensByItself() : AlarmFocusFixture(SessionKind::Openbox) {}
    void SetUp() override
    {
        NEED_SESSION();
        Prepare(GetParam().popUp);
    }
};

TEST_P(AlarmOpensByItself, KeysReachTheWindowTypedInAndTheWindowsComeForward)
{
    const Opening& c = GetParam();
    QDialog dialog(&main);
    auto* field = new QLineEdit(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(field);
    QWidget* typedIn = &main;
    if (c.dialog) {
        dialog.setModal(true);
        dialog.show();
        // Qt counts a dialog active while its parent is: the server is asked.
        ASSERT_TRUE(WaitUntil([&] { return probe->InputFocus() == xcb_window_t(dialog.winId()); }, 5s, Turn));
        ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &dialog; }, 5s, Turn));
        probe->Type("ab");
        ASSERT_TRUE(WaitUntil([&] { return field->text() == "ab"; }, 5s, Turn)) << "keys do not reach the field";
        typedIn = &dialog;
    } else {
        main.menuBar()->setActiveAction(fileMenu->menuAction());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fileMenu));
    }
    const xcb_window_t focus = probe->InputFocus();
    ASSERT_EQ(focus, xcb_window_t(typedIn->winId()));

    SetAlarm();
    if (c.dialog) {
        WindowsMapped(c.popUp);
        EXPECT_EQ(probe->InputFocus(), focus) << "a window opened by the alarm took the keyboard";
        probe->Type("cdefgh");
        WaitUntil([&] { return field->text() == "abcdefgh"; }, 3s, Turn);
        EXPECT_EQ(field->text(), "abcdefgh");
    } else {
        // Showing a window closes the open menus: the alarm's windows wait for the menu.
        EXPECT_TRUE(fileMenu->isVisible()) << "the alarm closed the open menu";
        probe->Type("o"); // the menu's "&Otwórz..."
        EXPECT_TRUE(WaitUntil([&] { return opened; }, 3s, Turn)) << "the open menu did not take the key";
        ASSERT_TRUE(WaitUntil([&] { return alarms->isVisible() && (!c.popUp || box->isVisible()); }, 5s, Turn));
        WindowsMapped(c.popUp);
        EXPECT_EQ(probe->InputFocus(), focus) << "a window opened by the alarm took the keyboard";
    }
    EXPECT_EQ(QApplication::activeWindow(), typedIn);

    // Shown as an alarm asks, above the main window; the pop-up above everything.
    EXPECT_TRUE(alarms->isVisible());
    const std::vector<xcb_window_t> stacking = probe->Stacking();
    ASSERT_LT(StackIndex(stacking, *alarms), stacking.size());
    EXPECT_GT(StackIndex(stacking, *alarms), StackIndex(stacking, main));
    if (c.popUp) {
        ASSERT_LT(StackIndex(stacking, *box), stacking.size());
        EXPECT_EQ(StackIndex(stacking, *box), stacking.size() - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Openings, AlarmOpensByItself,
                         ::testing::Values(Opening{"DialogField", true, false}, Opening{"DialogFieldPopUp", true, true},
                                           Opening{"OpenMenu", false, false}, Opening{"OpenMenuPopUp", false, true}),
                         [](const ::testing::TestParamInfo<Opening>& info) { return std::string(info.param.name); });

// A menu or list held open as an alarm comes: the alarm's windows still come into sight within a
// few seconds, the menu closed for them and the keyboard left with the main window. A click on
// an item that the program has not yet taken when the alarm comes acts, and once.
struct HeldOpen {
    const char* name;
    enum { MenuBarMenu, ContextMenu, ComboList } what;
    bool clickInFlight;
};

void PrintTo(const HeldOpen& h, std::ostream* os) { *os << h.name; }

class AlarmWhileAMenuIsOpen : public AlarmFocusFixture, public ::testing::TestWithParam<HeldOpen> {
protected:
    AlarmWhileAMenuIsOpen() : AlarmFocusFixture(SessionKind::Openbox) {}
    void SetUp() override
    {
        NEED_SESSION();
        Prepare(true);
    }

    bool Viewable(const QWidget& w) { return probe->Viewable(xcb_window_t(w.winId())); }
};

TEST_P(AlarmWhileAMenuIsOpen, TheAlarmComesWithinSecondsAndAClickInFlightActsOnce)
{
    const HeldOpen& c = GetParam();
    auto* combo = new QComboBox(&main);
    combo->addItems({QStringLiteral("Obraz 0"), QStringLiteral("Obraz 1"), QStringLiteral("Obraz 2")});
    main.setCentralWidget(combo);
    QMenu context(&main);
    QAction* copy = context.addAction(QStringLiteral("&Kopiuj"));
    context.addAction(QStringLiteral("&Wklej"));
    int acted = 0;
    QObject::connect(copy, &QAction::triggered, [&] { ++acted; });
    QObject::connect(fileMenu->actions().front(), &QAction::triggered, [&] { ++acted; });
    QObject::connect(combo, &QComboBox::activated, [&](int index) { acted += index == 2 ? 1 : 100; });
    combo->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return probe->InputFocus() == xcb_window_t(main.winId()); }, 5s, Turn));

    // The item a click is aimed at, on the screen.
    QPoint item;
    QWidget* list = nullptr;
    switch (c.what) {
    case HeldOpen::MenuBarMenu:
        main.menuBar()->setActiveAction(fileMenu->menuAction());
        list = fileMenu;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
        item = fileMenu->mapToGlobal(fileMenu->actionGeometry(fileMenu->actions().front()).center());
        break;
    case HeldOpen::ContextMenu:
        context.popup(main.mapToGlobal(QPoint(100, 100)));
        list = &context;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
        item = context.mapToGlobal(context.actionGeometry(copy).center());
        break;
    case HeldOpen::ComboList: {
        combo->showPopup();
        list = combo->view()->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
        const QModelIndex third = combo->model()->index(2, 0);
        item = combo->view()->viewport()->mapToGlobal(combo->view()->visualRect(third).center());
        break;
    }
    }
    ASSERT_EQ(QApplication::activePopupWidget(), list);
    ASSERT_TRUE(probe->WaitViewable(xcb_window_t(list->winId()), 5s));

    if (c.clickInFlight)
        probe->Click(item.x(), item.y()); // taken by the server; the program reads it later
    SetAlarm();
    EXPECT_TRUE(WaitUntil([&] { return Viewable(*alarms) && Viewable(*box); }, 5s, Turn))
        << "the alarm's windows did not come while the " << c.name << " was open";
    ASSERT_TRUE(probe->RoundTripWindowManager(5s));
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(Viewable(*list)) << "the menu stays on the screen";
    EXPECT_EQ(probe->InputFocus(), xcb_window_t(main.winId())) << "an alarm's window took the keyboard";
    const std::vector<xcb_window_t> stacking = probe->Stacking();
    ASSERT_LT(StackIndex(stacking, *box), stacking.size());
    EXPECT_EQ(StackIndex(stacking, *box), stacking.size() - 1);
    // Whatever is still on its way has come by the time the server answers this.
    probe->RoundTripWindowManager(5s);
    for (int i = 0; i < 5; ++i)
        Turn();
    EXPECT_EQ(acted, c.clickInFlight ? 1 : 0) << "the click in flight acted " << acted << " times";
}

INSTANTIATE_TEST_SUITE_P(
    Menus, AlarmWhileAMenuIsOpen,
    ::testing::Values(HeldOpen{"MenuBarMenuLeftOpen", HeldOpen::MenuBarMenu, false},
                      HeldOpen{"MenuBarMenuClicked", HeldOpen::MenuBarMenu, true},
                      HeldOpen{"ContextMenuLeftOpen", HeldOpen::ContextMenu, false},
                      HeldOpen{"ContextMenuClicked", HeldOpen::ContextMenu, true},
                      HeldOpen{"ComboListLeftOpen", HeldOpen::ComboList, false},
                      HeldOpen{"ComboListClicked", HeldOpen::ComboList, true}),
    [](const ::testing::TestParamInfo<HeldOpen>& info) { return std::string(info.param.name); });

class AlarmPopUpFocus : public AlarmFocusFixture, public ::testing::Test {
protected:
    AlarmPopUpFocus() : AlarmFocusFixture(SessionKind::Openbox) {}
    void SetUp() override
    {
        NEED_SESSION();
        Prepare(true);
    }
};

// The pop-up waits for the user: a click gives it the keyboard, and Esc answers it as "OK" does.
TEST_F(AlarmPopUpFocus, ClickedItTakesTheKeyboardAndEscClosesIt)
{
    SetAlarm();
    WindowsMapped(true);
    EXPECT_EQ(probe->InputFocus(), xcb_window_t(main.winId()));
    int x = 0, y = 0;
    ASSERT_TRUE(probe->CentreOf(xcb_window_t(box->winId()), &x, &y));
    probe->Click(x, y);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == box.get(); }, 5s, Turn));
    probe->Key(kEscape);
    EXPECT_TRUE(WaitUntil([&] { return !box->isVisible(); }, 5s, Turn));
    ASSERT_FALSE(sound->requests.empty());
    EXPECT_FALSE(sound->requests.back().play) << "the sound goes on";
}

// An alarm's pop-up is the window a single Alt+Tab goes to from the window the user types in,
// as the window manager orders the windows it has not focused yet; once it has the keyboard,
// Esc or Enter answers it.
TEST_F(AlarmPopUpFocus, AltTabReachesItAndAKeyClosesIt)
{
    const struct {
        const char* name;
        uint32_t key;
    } closings[] = {{"Esc", kEscape}, {"Enter", kReturn}};
    for (const auto& closing : closings) {
        SCOPED_TRACE(closing.name);
        SetAlarm();
        WindowsMapped(true);
        ASSERT_EQ(probe->InputFocus(), xcb_window_t(main.winId()));
        probe->KeyDown(kAlt);
        probe->Key(kTab);
        // Alt let go only once the window manager holds the keyboard for its choice.
        ASSERT_TRUE(probe->RoundTripWindowManager(5s));
        probe->KeyUp(kAlt);
        ASSERT_TRUE(probe->RoundTripWindowManager(5s));
        ASSERT_TRUE(WaitUntil([&] { return probe->InputFocus() == xcb_window_t(box->winId()); }, 3s, Turn))
            << "Alt+Tab went to " << probe->InputFocus() << ", not to the pop-up " << box->winId();
        ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == box.get(); }, 5s, Turn));
        probe->Key(closing.key);
        EXPECT_TRUE(WaitUntil([&] { return !box->isVisible(); }, 5s, Turn)) << "the key did not close it";
        ASSERT_FALSE(sound->requests.empty());
        EXPECT_FALSE(sound->requests.back().play) << "the sound goes on";
        // The next alarm finds the user back in the main window.
        main.activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return probe->InputFocus() == xcb_window_t(main.winId()); }, 5s, Turn));
    }
}

// Esc that closes a dialog has its release land wherever the keyboard is then: in another
// program's window, with another program holding the keyboard. The program never sees that
// release; the key is up all the same, and "Potwierdź wszystkie" goes through every row. Held
// down, it stops it.
struct EscRelease {
    const char* name;
    enum { OtherProgramsWindow, OtherProgramsGrab, NotReleased } where;
};

void PrintTo(const EscRelease& r, std::ostream* os) { *os << r.name; }

class EscAfterADialog : public AlarmFocusFixture, public ::testing::TestWithParam<EscRelease> {
protected:
    EscAfterADialog() : AlarmFocusFixture(SessionKind::Openbox) {}
    void SetUp() override
    {
        NEED_SESSION();
        Prepare(false);
    }
    void TearDown() override
    {
        if (probe)
            probe->KeyUp(kEscape); // never left down for the next test
    }
};

TEST_P(EscAfterADialog, AcknowledgingAllStopsOnlyWhileEscIsDown)
{
    const EscRelease& c = GetParam();
    for (int32_t id : {1001, 1002, 1003})
        SetAlarm(id);
    WindowsMapped(false);
    bool clicked = false;
    QObject::connect(alarms->findChild<QPushButton*>("Button3"), &QPushButton::clicked, [&] { clicked = true; });

    QDialog dialog(&main);
    (new QVBoxLayout(&dialog))->addWidget(new QLineEdit(&dialog));
    dialog.show();
    ASSERT_TRUE(WaitUntil([&] { return probe->InputFocus() == xcb_window_t(dialog.winId()); }, 5s, Turn));
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &dialog; }, 5s, Turn));
    probe->KeyDown(kEscape);
    ASSERT_TRUE(WaitUntil([&] { return !dialog.isVisible(); }, 5s, Turn)) << "Esc did not close the dialog";
    switch (c.where) {
    case EscRelease::OtherProgramsWindow:
        probe->FocusOwnWindow();
        probe->KeyUp(kEscape);
        break;
    case EscRelease::OtherProgramsGrab:
        ASSERT_TRUE(probe->GrabKeyboard());
        probe->KeyUp(kEscape);
        probe->UngrabKeyboard();
        break;
    case EscRelease::NotReleased:
        break;
    }
    for (int i = 0; i < 5; ++i)
        Turn();

    if (c.where != EscRelease::NotReleased) {
        // The window opening by itself counts every alarm standing.
        alarms->close();
        SetAlarm(1001);
        ASSERT_TRUE(WaitUntil([&] { return alarms->isVisible(); }, 5s, Turn));
        EXPECT_EQ(alarms->CountLabel(), "4/4");
        WindowsMapped(false);
    }

    ClickButton("Button3");
    ASSERT_TRUE(WaitUntil([&] { return clicked; }, 5s, Turn)) << "the click did not reach the button";
    const std::vector<int32_t> all(alarms->Tables().Rows().size(), kalvero::kEventAcknowledged);
    if (c.where == EscRelease::NotReleased) {
        EXPECT_EQ(Events(), std::vector<int32_t>(3, kalvero::kEventSet)) << "held Esc did not stop the loop";
        EXPECT_TRUE(HistoryAcknowledged().empty());
        probe->KeyUp(kEscape);
        clicked = false;
        ClickButton("Button3");
        ASSERT_TRUE(WaitUntil([&] { return clicked; }, 5s, Turn));
    }
    EXPECT_EQ(Events(), all) << "a released Esc still stops the loop";
    std::vector<std::string> written = HistoryAcknowledged();
    written.erase(std::unique(written.begin(), written.end()), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"1001|2", "1002|2", "1003|2"}));
    EXPECT_EQ(alarms->CountLabel(), c.where == EscRelease::NotReleased ? "3/3" : "4/4");
}

INSTANTIATE_TEST_SUITE_P(Releases, EscAfterADialog,
                         ::testing::Values(EscRelease{"InAnotherProgramsWindow", EscRelease::OtherProgramsWindow},
                                           EscRelease{"WhileAnotherProgramHoldsTheKeyboard",
                                                      EscRelease::OtherProgramsGrab},
                                           EscRelease{"NotReleased", EscRelease::NotReleased}),
                         [](const ::testing::TestParamInfo<EscRelease>& info) { return std::string(info.param.name); });

class AlarmWindowKeys : public AlarmFocusFixture, public ::testing::Test {
protected:
    AlarmWindowKeys() : AlarmFocusFixture(SessionKind::Openbox) {}
    void SetUp() override
    {
        NEED_SESSION();
        Prepare(false);
    }
};

// Tab leaves the grid for the buttons and Shift+Tab comes back; Space on "Potwierdź wszystkie"
// acknowledges every alarm.
TEST_F(AlarmWindowKeys, TabReachesTheButtons)
{
    for (int32_t id : {1001, 1002})
        SetAlarm(id);
    WindowsMapped(false);
    alarms->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == alarms.get(); }, 5s, Turn));
    alarms->Grid()->setFocus();
    alarms->Grid()->setCurrentIndex(alarms->Grid()->model()->index(0, 0));
    const struct {
        uint32_t key;
        bool shift;
        const char* focus; // the object name of the widget that has the focus after it
    } steps[] = {{kTab, false, "Button1"}, {kTab, false, "Button3"}, {kTab, true, "Button1"},
                 {kTab, true, "DBGrid1"}, {kTab, false, "Button1"}, {kTab, false, "Button3"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.shift ? "Shift+Tab to " : "Tab to ") + step.focus);
        if (step.shift)
            probe->ShiftKey(step.key);
        else
            probe->Key(step.key);
        EXPECT_TRUE(WaitUntil(
            [&] { return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == step.focus; },
            3s, Turn))
            << "focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                                           : std::string("nothing"));
    }
    probe->Key(kSpace);
    EXPECT_TRUE(WaitUntil([&] { return Events() == std::vector<int32_t>(2, kalvero::kEventAcknowledged); }, 3s, Turn));
}

// Without a window manager nothing keeps a window on top but the order the program maps and
// raises its windows in: the pop-up, shown first for an alarm, stays above the alarm window the
// same alarm opens after it, above the alarm window brought forward, and above a dialog opened.
class PopUpWithoutWindowManager : public AlarmFocusFixture, public ::testing::Test {
protected:
    PopUpWithoutWindowManager() : AlarmFocusFixture(SessionKind::NoWindowManager) {}
    void SetUp() override
    {
        NEED_SESSION();
        Prepare(true);
    }

    bool BoxOnTop(std::initializer_list<const QWidget*> others)
    {
        const std::vector<xcb_window_t> order = probe->RootChildren();
        const size_t boxAt = StackIndex(order, *box);
        if (boxAt >= order.size())
            return false;
        for (const QWidget* w : others)
            if (StackIndex(order, *w) >= order.size() || StackIndex(order, *w) > boxAt)
                return false;
        return true;
    }
};

TEST_F(PopUpWithoutWindowManager, ThePopUpStaysAboveTheProgramsWindows)
{
    QDialog dialog(&main);
    dialog.resize(300, 200);
    const struct {
        const char* what;
        std::function<void()> act;
        const QWidget* shown;
    } steps[] = {
        {"the alarm window the alarm opens", [&] { SetAlarm(); }, alarms.get()},
        {"the alarm window brought forward",
         [&] {
             alarms->raise();
             alarms->activateWindow();
         },
         alarms.get()},
        {"a dialog opened", [&] { dialog.show(); }, &dialog},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        ASSERT_TRUE(probe->WaitViewable(xcb_window_t(step.shown->winId()), 5s));
        ASSERT_TRUE(probe->WaitViewable(xcb_window_t(box->winId()), 5s));
        EXPECT_TRUE(WaitUntil([&] { return BoxOnTop({&main, alarms.get(), step.shown}); }, 3s, Turn))
            << "the pop-up is beneath";
    }
}

// Windows the program opens on a screen too small for them lie wholly on it, the frame the
// window manager adds included: the alarm window an alarm opens, narrowed to the screen, and the
// pop-up at the screen's top left.
class AlarmWindowsOnASmallScreen : public AlarmFocusFixture, public ::testing::Test {
protected:
    AlarmWindowsOnASmallScreen() : AlarmFocusFixture(SessionKind::SmallScreen) {}
    void SetUp() override
    {
        NEED_SESSION();
        Prepare(true);
    }

    bool OnTheScreen(const QWidget& w, std::string* where)
    {
        int x = 0, y = 0, width = 0, height = 0;
        if (!probe->OuterRect(xcb_window_t(w.winId()), &x, &y, &width, &height))
            return false;
        *where = std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
                 std::to_string(height);
        return x >= 0 && y >= 0 && x + width <= kSmallWidth && y + height <= kSmallHeight;
    }
};

TEST_F(AlarmWindowsOnASmallScreen, TheyOpenWhollyOnIt)
{
    ASSERT_GT(alarms->width(), kSmallWidth) << "the alarm window must be too wide for the screen";
    SetAlarm();
    WindowsMapped(true);
    for (const QWidget* w : {static_cast<const QWidget*>(alarms.get()), static_cast<const QWidget*>(box.get())}) {
        SCOPED_TRACE(w->objectName().toStdString());
        std::string where;
        EXPECT_TRUE(WaitUntil([&] { return OnTheScreen(*w, &where); }, 3s, Turn)) << "with its frame at " << where;
    }
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    appArgc = argc;
    appArgv = argv;
    // The first test starts the session (listing the tests needs none).
    const int result = RUN_ALL_TESTS();
    app.reset();
    ownSession.reset();
    return result;
}
