// Kalvero's help through its real windows offscreen: "Pomoc" and F1 of the properties dialog
// by the object's kind, of the element dialog by its mode, of the port and parameter dialogs,
// F1 of the windows opened from the menus, and "&Pomoc" at the contents; the viewer shows the
// page asked for and its title.
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/alarms/AlarmBox.h"
#include "kalvero/alarms/WAlarms.h"
#include "kalvero/app/AboutBox.h"
#include "kalvero/app/HelpPart.h"
#include "kalvero/app/UsersDlg.h"
#include "kalvero/devdialogs/DialogPort.h"
#include "kalvero/devdialogs/DialogProgram.h"
#include "kalvero/events/FormEvents.h"
#include "kalvero/frame/HelpTopic.h"
#include "kalvero/model/Prototypes.h"
#include "kalvero/model/System.h"
#include "kalvero/screens/DialogObiekt.h"
#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/Okno.h"
#include "kalvero/screens/elements/image/PImage.h"
#include "kalvero/screens/elements/label/PLabel.h"
#include "kalvero/screens/elements/page/PageControl.h"
#include "kalvero/studio/DialogDev.h"
#include "kalvero/studio/DialogStudio.h"
#include "kalvero/views/Tabele.h"
#include "kalvero/views/Wykresy.h"
#include "platform/datetime/Clock.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/studio/StudioWorld.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>

#include <memory>

namespace kalvero {
namespace {

// The page the viewer shows, by its title; empty while there is no viewer.
QString ShownTitle(THelpWindowPart& help)
{
    platform::help::HelpViewer* v = help.Window().Viewer();
    // A hidden viewer counts as showing nothing. That is why the tests hide it between steps: a
    // control that then fails to open help yields an empty title instead of a stale one.
    return v && v->isVisible() ? v->CurrentTitle() : QString();
}

// This asks the help window for a topic directly. The tests use it to learn the expected title
// before going through a dialog, then compare the dialog's result with it.
QString TitleOf(THelpWindowPart& help, int topic)
{
    help.Window().Show(topic);
    return ShownTitle(help);
}

// The properties dialog's help button and F1 in its editor must both open the topic chosen by the
// object's kind. The object is placed in the list given by each case.
TEST(KalveroHelp, PropertiesDialogOpensTheTopicOfTheObjectsKind)
{
    test::DemoConfig demo;
    THelpWindowPart help;
    const struct {
        int32_t kind;
        int32_t list; // kind of the list the object lives in
        int topic;
    } cases[] = {
        {88, 0, 118},   // a device
        {10, 202, 122}, // an alarm
        {13, 207, 126}, // a trend
        {15, 300, 0},   // a link has no page of its own: the contents
    };
    for (const auto& c : cases) {
        std::unique_ptr<TZmienna> obj(PrototypeRegistry()->FindByType(c.kind)->Clone());
        obj->SetNextLink(nullptr);
        // A list of 0 means the object sits directly under the system, not in a list.
        obj->SetParent(c.list ? dynamic_cast<TSlownik*>(demo.sys.FindList(c.list)) : &demo.sys);
        TDialogDev dialog;
        dialog.SetObject(obj.get());
        dialog.show();
        // Button2 is the help button. It is enabled only while a THelpWindowPart exists, as the
        // next test shows.
        ASSERT_TRUE(dialog.Button2->isEnabled()) << c.kind;
        // The expected title is read first, then the viewer is hidden, so the click must open it
        // again itself.
        const QString title = TitleOf(help, c.topic);
        help.Window().Viewer()->hide();
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
        EXPECT_EQ(ShownTitle(help), title) << c.kind;
        help.Window().Viewer()->hide();
        dialog.Edit1->setFocus();
        QTest::keyClick(dialog.Edit1, Qt::Key_F1);
        EXPECT_EQ(ShownTitle(help), title) << c.kind << " F1";
        help.Window().Viewer()->hide();
    }
    // The loop only compares the dialog with a direct Show, so these lines pin what three of the
    // topics actually hold.
    EXPECT_EQ(TitleOf(help, 118), QStringLiteral("Urządzenie"));
    EXPECT_EQ(TitleOf(help, 122), QStringLiteral("Alarm"));
    EXPECT_EQ(TitleOf(help, 126), QStringLiteral("Przebiegi czasowe"));
}

// With no THelpWindowPart alive, each help button and the studio's Help1 action is disabled, and
// each carries kNotAvailableYet as its tooltip. The studio built after a part exists has Help1
// enabled, with its own hint.
TEST(KalveroHelp, WithoutTheHelpPartEveryPomocIsDisabledAndSaysWhy)
{
    test::DemoConfig demo;
    const QString why = QString::fromUtf8(kNotAvailableYet);
    TDialogDev dev;
    dev.SetObject(demo.curr);
    dev.show();
    TDialogStudio studio;
    studio.FormShow();
    TDialogPort port;
    TDialogProgram program;
    // The port dialog's help button is named "Button1" and the parameter dialog's "Button2", so
    // they are found by object name.
    for (QPushButton* b : {dev.Button2, studio.HelpBtn, port.findChild<QPushButton*>("Button1"),
                           program.findChild<QPushButton*>("Button2")}) {
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->toolTip(), why);
    }
    auto* help1 = studio.findChild<QAction*>("Help1");
    ASSERT_NE(help1, nullptr);
    EXPECT_FALSE(help1->isEnabled());
    EXPECT_EQ(help1->toolTip(), why);

    // With the part the same controls work and keep their own hints.
    THelpWindowPart help;
    TDialogStudio withHelp;
    withHelp.FormShow();
    auto* action = withHelp.findChild<QAction*>("Help1");
    EXPECT_TRUE(action->isEnabled());
    EXPECT_EQ(action->toolTip(), QStringLiteral("Wywołuje okno pomocy"));
    action->trigger();
    EXPECT_EQ(ShownTitle(help), QStringLiteral("Studio Projektu"));
    // Changing pickerMode alone is not enough; the page changes only once FormShow runs again.
    withHelp.pickerMode = 1;
    withHelp.FormShow();
    action->trigger();
    EXPECT_EQ(ShownTitle(help), QStringLiteral("Zmienne: wybór zmiennych do wyrażenia"));
}

TEST(KalveroHelp, PortAndParameterDialogsAndTheMenuOpenTheirPages)
{
    THelpWindowPart help;
    TDialogPort port;
    port.show();
    QPushButton* b = port.findChild<QPushButton*>("Button1");
    ASSERT_TRUE(b->isEnabled());
    b->click();
    EXPECT_EQ(ShownTitle(help), QStringLiteral("Ustawienia portów"));
    TDialogProgram program;
    program.show();
    program.findChild<QPushButton*>("Button2")->click();
    EXPECT_EQ(ShownTitle(help), QStringLiteral("Parametry urządzenia"));
    // ShowHelp with no topic opens the contents page.
    help.ShowHelp();
    EXPECT_EQ(ShownTitle(help), QStringLiteral("Kalvero - spis treści"));

    // A grab of the viewer on its contents page shows the page's title.
    platform::help::HelpViewer* viewer = help.Window().Viewer();
    // The resize and the processed events let the layout settle before the labels are read and the
    // grab is taken.
    viewer->resize(900, 620);
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer->Title->text(), QStringLiteral("Kalvero - spis treści"));
    EXPECT_TRUE(viewer->Browser->toPlainText().startsWith(QStringLiteral("Kalvero - spis treści")));
    const QImage shot = viewer->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // mkpath creates the screenshot folder when it is absent, so save has somewhere to write.
    QDir().mkpath(QStringLiteral(KALVERO_SCREENSHOT_DIR));
    EXPECT_TRUE(shot.save(QStringLiteral(KALVERO_SCREENSHOT_DIR "/help-kalvero-contents.png")));
}

// F1 in every window the user opens from the menus (the alarm, table, trend and events
// windows, the users dialog and the about box) opens that window's own page.
TEST(KalveroHelp, F1InEachWindowOpensItsOwnPage)
{
    // Every message is answered with mrOk without showing anything, so the users dialog never
    // waits on a box.
    class NoMessages final : public TMessageService {
    public:
        int Show(QWidget*, const QString&, const QString&, MsgIcon, MsgButtons) override { return mrOk; }
    } messages;
    THelpWindowPart help;
    test_support::TempDir folder("window-help");
    // A fixed manual clock gives the alarm and trend windows the same time on every run.
    const platform::ManualClock clock(46000.5);
    TSystem system;
    // Init and NewProject come before the windows are built, so the table and trend windows get a
    // system with a project.
    system.Init();
    system.NewProject();

    TWAlarms alarms(clock, folder.path(), nullptr, folder.path(), {});
    TTabele::Services tableServices;
    tableServices.system = &system;
    TTabele table(std::move(tableServices));
    TWykresy::Services trendServices;
    trendServices.system = &system;
    trendServices.clock = &clock;
    TWykresy trend(std::move(trendServices));
    TFormEvents1 events(folder.path() / "Events.DB");
    TUsersDlg users(QString::fromStdString(folder.path().string()), DefaultScrambleKey(), messages);
    TAboutBox about;
    const struct {
        QWidget* window;
        QWidget* focus; // a control of the window
        int topic;
        const char* title;
    } cases[] = {
        {&alarms, alarms.findChild<QTableView*>("DBGrid1"), kHelpAlarmWindow, "Lista alarmów"},
        {&table, table.StringGrid1(), kHelpTableWindow, "Okno Tabela"},
        {&trend, trend.findChild<QCheckBox*>("CheckBox1"), kHelpTrendWindow, "Okno Wykresy"},
        {&events, events.findChild<QTableView*>(), kHelpEventsWindow, "Zdarzenia"},
        {&users, users.editName, kHelpUsersDialog, "Użytkownicy"},
        {&about, about.findChild<QPushButton*>(), kHelpAboutBox, "O programie"},
    };
    // For each window, the title is learnt directly and the viewer hidden. Then the window is
    // shown, one of its controls focused and F1 pressed there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_NE(c.focus, nullptr);
        EXPECT_EQ(TitleOf(help, c.topic), QString::fromUtf8(c.title));
        help.Window().Viewer()->hide();
        c.window->show();
        c.focus->setFocus();
        QTest::keyClick(c.focus, Qt::Key_F1);
        EXPECT_EQ(ShownTitle(help), QString::fromUtf8(c.title));
        help.Window().Viewer()->hide();
        // Hiding the window before the next case leaves only that case's window holding focus.
        c.window->hide();
    }
}

// ScreenFixture supplies the area widget that the window is built in.
class ElementDialogHelp : public test::ScreenFixture {};

// The element dialog takes its mode from the element it is given. Modes 1 to 4 map to topics 114,
// 115, 116 and 113. The window itself gives mode 10, which opens the dialog's own page, 112.
TEST_F(ElementDialogHelp, ModesOneToFourOpenTheirTopicsAndTheRestTheDialogsPage)
{
    THelpWindowPart help;
    area.resize(900, 700);
    area.show();
    auto* okno = new TOkno(area);
    okno->Obraz1Click();
    TPTabSheet* page = okno->Page(0);
    const struct {
        QWidget* element;
        int mode;
        int topic;
    } cases[] = {
        {new TPImage(page), 1, 114}, {new TPLabel(page), 2, 115}, {page, 3, 116},
        {new TPGauge(page), 4, 113}, {okno, 10, 112},
    };
    for (const auto& c : cases) {
        const QString title = TitleOf(help, c.topic);
        help.Window().Viewer()->hide();
        TDialogObiekt dlg;
        dlg.Element = c.element;
        dlg.show();
        // DialogMode is read only after show, so the dialog must derive it from Element by then.
        ASSERT_EQ(dlg.DialogMode, c.mode);
        auto* button = dlg.findChild<QPushButton*>("HelpBtn");
        ASSERT_TRUE(button->isEnabled());
        button->click();
        EXPECT_EQ(ShownTitle(help), title) << c.mode;
        help.Window().Viewer()->hide();
        // F1 is sent to the dialog itself, with no child focused, and must still reach the mode's
        // topic.
        QTest::keyClick(&dlg, Qt::Key_F1);
        EXPECT_EQ(ShownTitle(help), title) << c.mode << " F1";
    }
    // These two titles pin what the image and gauge topics actually hold, beyond matching a direct
    // Show.
    EXPECT_EQ(TitleOf(help, 114), QStringLiteral("Grafika: obrazek"));
    EXPECT_EQ(TitleOf(help, 113), QStringLiteral("Pole: pole wartości"));
}

} // namespace
} // namespace kalvero
