#include "kalvero/alarms/WAlarms.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include <QApplication>
#include <QColor>
#include <QHeaderView>
#include <QMenu>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>

#include "kalvero/alarms/AlarmBox.h"
#include "kalvero/alarms/AlarmSound.h"
#include "kalvero/model/Alarm.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/System.h"
#include "platform/ansi/Cp1250.h"
#include "platform/datetime/Clock.h"
#include "platform/datetime/DateTime.h"
#include "platform/format/Format.h"
#include "platform/ini/IniFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

namespace kalvero {
namespace {

namespace fs = std::filesystem;
using Request = TRecordingSound::Request;

std::string A(std::string_view utf8) { return platform::utf8ToCp1250(utf8); }

struct TempFolder : test_support::TempDir {
    TempFolder() : TempDir("alarm-ui") {}
};

class WAlarmsTest : public ::testing::Test {
protected:
    WAlarmsTest() : clock(platform::EncodeDateTime(2024, 3, 11, 12, 0, 0, 0))
    {
        platform::FormatSettings fs;
        fs.shortDateFormat = "yyyy-mm-dd";
        fs.longTimeFormat = "hh:nn:ss";
        fs.dateSeparator = '-';
        fs.timeSeparator = ':';
        platform::setDefaultFormatSettings(fs);
        ini.loadBytes("[Alarms]\r\nAlarmBoxOn=1\r\nSoundsOn=1\r\nEventCount=3\r\nevent0file=a.wav\r\n"
                      "event0pr=4\r\nevent1file=b.wav\r\nevent1pr=2\r\nevent2file=c.wav\r\nevent2pr=4\r\n");
        sound = new TRecordingSound();
        box = std::make_unique<TAlarmBox>(std::unique_ptr<TAlarmSound>(sound));
    }

    // Null escHeld: the window follows the Esc key itself.
    std::unique_ptr<TWAlarms> Make(const platform::IniFile* settings, StopRequested escHeld = {})
    {
        TWAlarms::Services s;
        s.escHeld = std::move(escHeld);
        s.alarmBox = [this] { return box.get(); };
        s.reportError = [this](const QString& text) { errors.push_back(text); };
        auto w = std::make_unique<TWAlarms>(clock, folder.path(), settings, "/prog", std::move(s));
        const char* rows[][4] = {{"1001", "4", "Kotłownia", "Temp1"}, {"1002", "2", "Hala", "Drzwi"},
                                 {"1003", "1", "Hala", "Okno"}};
        for (auto& r : rows)
            w->AddAlarmRow(std::atoi(r[0]), std::atoi(r[1]), A("Opis ") + r[3], r[3], A(r[2]));
        return w;
    }

    QColor Colour(TWAlarms& w, int row)
    {
        const QAbstractItemModel* m = w.Grid()->model();
        return m->data(m->index(row, 0), Qt::ForegroundRole).value<QColor>();
    }

    TempFolder folder;
    platform::ManualClock clock;
    platform::IniFile ini;
    TRecordingSound* sound = nullptr; // owned by the box
    std::unique_ptr<TAlarmBox> box;
    std::vector<QString> errors;
};

TEST_F(WAlarmsTest, GridColumnsAndEmptyCount)
{
    auto w = Make(&ini);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Lista alarmów"));
    EXPECT_EQ(w->CountLabel(), "0/0");
    const QAbstractItemModel* m = w->Grid()->model();
    const char* titles[] = {"Czas", "Grupa", "Nazwa", "Pr", "Opis"};
    const int widths[] = {125, 84, 74, 32};
    ASSERT_EQ(m->columnCount(), 5);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8(titles[c]));
        if (c == 0) {
            EXPECT_GE(w->Grid()->columnWidth(c), widths[c]) << "the time's room grows with the font";
        } else if (c < 4) {
            EXPECT_EQ(w->Grid()->columnWidth(c), widths[c]);
        }
    }
}

// "Czas" holds the date and the time on one line in the grid's own font.
TEST_F(WAlarmsTest, TheTimeShowsOnOneLine)
{
    auto w = Make(&ini);
    w->AlarmEvent(1001, 1, clock.now());
    QTableView* grid = w->Grid();
    const QModelIndex time = grid->model()->index(0, 0);
    ASSERT_EQ(time.data().toString(), QStringLiteral("2024-03-11 12:00:00"));
    QStyleOptionViewItem opt;
    opt.initFrom(grid->viewport());
    opt.font = grid->font();
    opt.fontMetrics = QFontMetrics(opt.font);
    const int oneLine = grid->itemDelegate()->sizeHint(opt, time).width();
    EXPECT_LE(oneLine, grid->columnWidth(0) - 1) << "the cell's text and margins, inside the grid line";
    EXPECT_FALSE(grid->wordWrap());
}

TEST_F(WAlarmsTest, SetAlarmShowsTheWindowThePopUpAndItsSound)
{
    auto w = Make(&ini);
    EXPECT_FALSE(w->isVisible());
    // At midnight the time is shown like every other: the grid's column keeps one form.
    w->AlarmEvent(1001, 1, platform::EncodeDateTime(2024, 3, 11, 0, 0, 0, 0));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->CountLabel(), "1/1");
    EXPECT_EQ(w->Grid()->model()->data(w->Grid()->model()->index(0, 0)).toString(), QStringLiteral("2024-03-11 00:00:00"));
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->Text(), QStringLiteral("2024-03-11 00:00:00\nKotłownia\nTemp1\n4\nOpis Temp1"));
    // Priority 4: the first entry of that priority, not the later c.wav.
    EXPECT_EQ(sound->requests, (std::vector<Request>{{true, "/prog/Media/a.wav"}}));

    // The same sound again does not restart; another priority replaces it.
    w->AlarmEvent(1001, 1, clock.now());
    EXPECT_EQ(sound->requests.size(), 1u);
    w->AlarmEvent(1002, 1, clock.now());
    EXPECT_EQ(sound->requests.back(), (Request{true, "/prog/Media/b.wav"}));
    // A source without a sound entry plays the empty name, unchecked.
    w->AlarmEvent(1003, 1, clock.now());
    EXPECT_EQ(sound->requests.back(), (Request{true, ""}));
    EXPECT_EQ(w->CountLabel().toStdString(), "4/4"); // 1001 was set twice

    box->AlarmOKClick();
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(sound->requests.back(), (Request{false, ""}));
    EXPECT_TRUE(box->Playing().empty());
    // A second stop with the sound already off asks nothing more.
    const size_t n = sound->requests.size();
    box->StopSound();
    EXPECT_EQ(sound->requests.size(), n);
}

TEST_F(WAlarmsTest, PopUpAndSoundFollowTheSettings)
{
    const struct {
        const char* name;
        const char* ini; // nullptr: no settings file
        bool popUp;
        size_t requests;
    } cases[] = {
        {"no settings file", nullptr, false, 0},
        {"pop-up without sound", "[Alarms]\nAlarmBoxOn=1\nEventCount=1\nevent0file=a.wav\nevent0pr=4\n", true, 0},
        {"sound without pop-up", "[Alarms]\nSoundsOn=1\nEventCount=1\nevent0file=a.wav\nevent0pr=4\n", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        box->hide();
        sound->requests.clear();
        platform::IniFile settings;
        if (c.ini)
            settings.loadBytes(c.ini);
        auto w = Make(c.ini ? &settings : nullptr);
        w->AlarmEvent(1001, 1, clock.now());
        EXPECT_EQ(box->isVisible(), c.popUp);
        EXPECT_EQ(sound->requests.size(), c.requests);
        EXPECT_TRUE(w->isVisible());
    }
}

TEST_F(WAlarmsTest, RowColoursFollowTheEvent)
{
    auto w = Make(&ini);
    w->AlarmEvent(1001, 1, clock.now()); // stays set: red
    w->AlarmEvent(1002, 1, clock.now());
    w->AlarmEvent(1002, 0, clock.now()); // cleared, not acknowledged: blue
    w->AlarmEvent(1003, 1, clock.now());
    w->Grid()->setCurrentIndex(w->Grid()->model()->index(2, 0));
    w->Button1Click(); // acknowledged: black
    EXPECT_EQ(Colour(*w, 0), QColor(Qt::red));
    EXPECT_EQ(Colour(*w, 1), QColor(Qt::blue));
    EXPECT_EQ(Colour(*w, 2), QColor(Qt::black));
    EXPECT_EQ(w->CountLabel(), "2/3");
}

TEST_F(WAlarmsTest, AcknowledgeButtons)
{
    auto w = Make(&ini);
    w->Button1Click(); // no current row: nothing
    EXPECT_EQ(w->CountLabel(), "0/0");
    w->AlarmEvent(1001, 1, clock.now());
    w->AlarmEvent(1002, 1, clock.now());
    w->AlarmEvent(1002, 0, clock.now());
    w->Grid()->setCurrentIndex(w->Grid()->model()->index(1, 0));
    w->Button1Click(); // the cleared row goes
    EXPECT_EQ(w->Grid()->model()->rowCount(), 1);
    EXPECT_EQ(w->CountLabel(), "1/1");
    w->AlarmEvent(1003, 1, clock.now());
    w->AlarmEvent(1003, 0, clock.now());
    w->Button3Click();
    ASSERT_EQ(w->Tables().Rows().size(), 1u);
    EXPECT_EQ(w->Tables().Rows()[0].event, kEventAcknowledged);
    EXPECT_EQ(w->CountLabel(), "1/1");
}

TEST_F(WAlarmsTest, HeldEscStopsAcknowledgingAll)
{
    // No Esc service given: the window follows the key itself.
    auto w = Make(&ini);
    for (int id : {1001, 1002, 1003})
        w->AlarmEvent(id, 1, clock.now());
    // The windows are up before the operator acts (offscreen, the pop-up shown last takes the
    // focus from the alarm window then).
    QCoreApplication::processEvents();
    // The operator presses Esc while the loop runs: the press is still waiting in the queue.
    QCoreApplication::postEvent(w.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    w->Button3Click();
    for (const TCurrentAlarm& row : w->Tables().Rows())
        EXPECT_EQ(row.event, kEventSet);
    // Released: the next click acknowledges every alarm.
    QCoreApplication::postEvent(w.get(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::processEvents();
    w->Button3Click();
    for (const TCurrentAlarm& row : w->Tables().Rows())
        EXPECT_EQ(row.event, kEventAcknowledged);
}

// The count label is the list's own: the window shown while Esc is held, then an acknowledged
// alarm cleared, a set one cleared and everything acknowledged, and the label says at every step
// what a count of the rows says, never below 0.
TEST_F(WAlarmsTest, TheCountFollowsTheListWhateverEscDid)
{
    bool esc = false;
    auto w = Make(&ini, [&esc] { return esc; });
    auto recount = [&] {
        int active = 0;
        for (const TCurrentAlarm& row : w->Tables().Rows())
            active += row.event == kEventSet || row.event == kEventAcknowledged;
        return std::to_string(active) + "/" + std::to_string(w->Tables().Rows().size());
    };
    const struct {
        const char* what;
        std::function<void()> act;
        const char* label;
    } steps[] = {
        {"two alarms set", [&] { w->AlarmEvent(1001, 1, clock.now()); w->AlarmEvent(1002, 1, clock.now()); }, "2/2"},
        {"the first acknowledged",
         [&] {
             w->Grid()->setCurrentIndex(w->Grid()->model()->index(0, 0));
             w->Button1Click();
         },
         "2/2"},
        {"shown again while Esc is held",
         [&] {
             w->close();
             esc = true;
             w->show();
             esc = false;
         },
         "2/2"},
        {"the acknowledged alarm cleared", [&] { w->AlarmEvent(1001, 0, clock.now()); }, "1/1"},
        {"the other cleared", [&] { w->AlarmEvent(1002, 0, clock.now()); }, "0/1"},
        {"shown again while Esc is held, then everything acknowledged",
         [&] {
             w->close();
             esc = true;
             w->show();
             esc = false;
             w->Button3Click();
         },
         "0/0"},
        {"a clear with nothing left", [&] { w->AlarmEvent(1002, 0, clock.now()); }, "0/0"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(w->CountLabel().toStdString(), recount());
        EXPECT_EQ(w->CountLabel().toStdString(), step.label);
    }
}

TEST_F(WAlarmsTest, ClosingHidesAndTheNextEventShowsAgain)
{
    auto w = Make(&ini);
    w->show();
    QPointer<TWAlarms> alive(w.get());
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(alive.isNull());
    w->AlarmEvent(1001, 2, clock.now()); // history only, yet the window comes back
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->CountLabel(), "0/0");
}

// Showing a window closes the program's open menus: an alarm that comes while one is open
// sounds at once, and its windows open when the menu has closed (a menu left open is closed for
// them within seconds: AlarmFocusTest). A pop-up closed meanwhile, as a mode switch closes it,
// stays closed and silent.
TEST_F(WAlarmsTest, WindowsOpenedByAnAlarmWaitForAnOpenMenu)
{
    using namespace std::chrono_literals;
    auto turn = [] { QApplication::processEvents(QEventLoop::AllEvents, 10); };
    auto w = Make(&ini);
    QMenu menu;
    menu.addAction(QStringLiteral("Otwórz..."));
    for (bool closedMeanwhile : {false, true}) {
        SCOPED_TRACE(closedMeanwhile ? "pop-up closed while it waits" : "pop-up waits");
        w->close();
        box->Dismiss();
        menu.popup(QPoint(10, 10));
        ASSERT_EQ(QApplication::activePopupWidget(), &menu);
        const size_t sounds = sound->requests.size();
        w->AlarmEvent(closedMeanwhile ? 1002 : 1001, 1, clock.now());
        EXPECT_TRUE(menu.isVisible());
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(sound->requests.size(), sounds + 1) << "the sound waits for nothing";
        if (closedMeanwhile)
            box->Dismiss();
        menu.close();
        // The pop-up, asked first, would show first.
        EXPECT_TRUE(test_support::WaitUntil([&] { return w->isVisible() && (closedMeanwhile || box->isVisible()); },
                                            5s, turn));
        EXPECT_EQ(box->isVisible(), !closedMeanwhile);
        EXPECT_EQ(sound->requests.back().play, !closedMeanwhile);
    }
}

TEST_F(WAlarmsTest, HistoryFailureIsReportedOncePerFailure)
{
    auto w = Make(&ini);
    // The data folder moved away and a file in its place: no month's table can be made there,
    // while the tables already open go on in the folder's new place.
    const fs::path moved = folder.path().string() + ".moved";
    auto block = [&] {
        fs::rename(folder.path(), moved);
        std::ofstream(folder.path()) << "not a folder";
    };
    auto unblock = [&] {
        fs::remove(folder.path());
        fs::rename(moved, folder.path());
    };
    clock.set(platform::EncodeDateTime(2024, 4, 2, 0, 0, 0, 0));
    block();
    for (int i = 0; i < 5; ++i)
        w->AlarmEvent(1001, 1, clock.now());
    EXPECT_EQ(errors.size(), 1u);
    // The list is still kept.
    EXPECT_EQ(w->CountLabel(), "5/5");
    unblock();
    w->AlarmEvent(1001, 0, clock.now());
    block();
    clock.set(platform::EncodeDateTime(2024, 5, 2, 0, 0, 0, 0));
    w->AlarmEvent(1002, 1, clock.now());
    EXPECT_EQ(errors.size(), 2u);
    unblock();
}

TEST_F(WAlarmsTest, RebuiltAlarmTableRenamesTheListRows)
{
    auto w = Make(&ini);
    TSystem sys;
    sys.NewProject();
    auto* alarm = new TAlarm();
    alarm->id = 1;
    alarm->SetName("Nowy");
    alarm->priority = 9;
    alarm->message = A("Grupa B");
    static_cast<TSlownik*>(sys.FindList(kKindAlarmList))->AddChild(alarm);
    w->AlarmEvent(1001, 1, clock.now());
    ASSERT_TRUE(w->RebuildAlarmTable(sys));
    const QAbstractItemModel* m = w->Grid()->model();
    EXPECT_EQ(m->data(m->index(0, 2), Qt::DisplayRole).toString(), "Nowy");
    EXPECT_EQ(m->data(m->index(0, 3), Qt::DisplayRole).toString(), "9");
    EXPECT_EQ(m->data(m->index(0, 1), Qt::DisplayRole).toString(), "Grupa B");
}

TEST_F(WAlarmsTest, WindowMakesItsOwnPopUpWhenNoneIsGiven)
{
    auto w = std::make_unique<TWAlarms>(clock, folder.path(), &ini, "/prog");
    EXPECT_EQ(w->AlarmBox(), nullptr);
    w->AlarmEvent(1001, 1, clock.now());
    ASSERT_NE(w->AlarmBox(), nullptr);
    EXPECT_TRUE(w->AlarmBox()->isVisible());
    EXPECT_TRUE(w->AlarmBox()->SoundOn());
}

} // namespace
} // namespace kalvero
