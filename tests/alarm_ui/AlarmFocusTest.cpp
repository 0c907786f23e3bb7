// The alarm window and the pop-up open by themselves, under a real window manager that focuses
// new windows: the keyboard stays with the window the user types in (a dialog's field, the main
// window's open menu), and the windows still come forward. Runs in its own Xvfb with openbox.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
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
#include "tests/alarm_ui/XSession.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

namespace {

using namespace std::chrono_literals;
using test_support::WaitUntil;

test_support::XSession* session = nullptr;
std::string sessionProblem;

void Turn() { QApplication::processEvents(QEventLoop::AllEvents, 10); }

size_t StackIndex(const std::vector<xcb_window_t>& stacking, const QWidget& w)
{
    return size_t(std::find(stacking.begin(), stacking.end(), xcb_window_t(w.winId())) - stacking.begin());
}

class AlarmFocusFixture {
protected:
    void Prepare(bool popUp)
    {
        probe = std::make_unique<test_support::XProbe>(session->Display());
        ASSERT_TRUE(probe->Connected());

        fileMenu = main.menuBar()->addMenu(QStringLiteral("&Plik"));
        QAction* open = fileMenu->addAction(QStringLiteral("&Otwórz..."));
        fileMenu->addAction(QStringLiteral("&Zapisz"));
        QObject::connect(open, &QAction::triggered, [this] { opened = true; });
        main.setCentralWidget(new QLabel(QStringLiteral("Obraz"), &main));
        main.resize(600, 400);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

        ini.loadBytes(popUp ? "[Alarms]\r\nAlarmBoxOn=1\r\nSoundsOn=1\r\n" : "[Alarms]\r\n");
        sound = new TRecordingSound();
        box = std::make_unique<kalvero::TAlarmBox>(std::unique_ptr<kalvero::TAlarmSound>(sound));
        kalvero::TWAlarms::Services s;
        s.alarmBox = [this] { return box.get(); };
        alarms = std::make_unique<kalvero::TWAlarms>(clock, folder.path(), &ini, folder.path(), std::move(s));
        alarms->AddAlarmRow(1001, 1, "Fala powyzej 80", "Fala", "Proces");
    }

    void SetAlarm() { alarms->AlarmEvent(1001, kalvero::kEventSet, clock.now()); }

    // Waits for the alarm's windows to be mapped and for the window manager to have done what it
    // does on mapping; the program handles no event meanwhile.
    void WindowsMapped(bool popUp)
    {
        ASSERT_TRUE(probe->WaitViewable(xcb_window_t(alarms->winId()), 5s));
        if (popUp) {
            ASSERT_TRUE(probe->WaitViewable(xcb_window_t(box->winId()), 5s));
        }
        ASSERT_TRUE(probe->RoundTripWindowManager(5s));
    }

    using TRecordingSound = kalvero::TRecordingSound;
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
    void SetUp() override
    {
        if (!session)
            GTEST_SKIP() << sessionProblem;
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

class AlarmPopUpFocus : public AlarmFocusFixture, public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!session)
            GTEST_SKIP() << sessionProblem;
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
    probe->Key(0xff1b); // Escape
    EXPECT_TRUE(WaitUntil([&] { return !box->isVisible(); }, 5s, Turn));
    ASSERT_FALSE(sound->requests.empty());
    EXPECT_FALSE(sound->requests.back().play) << "the sound goes on";
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no server.
    std::unique_ptr<test_support::XSession> x;
    if (!GTEST_FLAG_GET(list_tests)) {
        const std::string missing = test_support::XSession::MissingPrograms();
        if (!missing.empty()) {
            sessionProblem = "no X session: " + missing + " not installed (scripts/deps.sh --tests)";
        } else {
            std::string error;
            x = test_support::XSession::Start(&error);
            if (!x) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            session = x.get();
        }
    }
    // The window manager's focus is what is tested: the real X platform, on the session's own server.
    if (session) {
        qputenv("DISPLAY", session->Display().c_str());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
