// Raport's help through its windows: "Pomoc" of the event viewer and its filter, the
// toolbars' and the menu's "Pomoc" at the contents, F1 by the control's context, and the
// viewer on its contents page.
#include "platform/help/HelpContext.h"
#include "platform/help/HelpWindow.h"
#include "raport/ui/DlgAlarm.h"
#include "raport/ui/DlgFiltr.h"
#include "raport/ui/DlgRapgrp.h"
#include "raport/ui/DlgRapnode.h"
#include "raport/ui/OknoTab.h"
#include "raport/ui/OknoWkr.h"
#include "raport/ui/UiTexts.h"
#include "tests/raport_ui/UiTestSupport.h"

#include <QKeyEvent>
#include <QTextBrowser>

#include <memory>

namespace uitest {

namespace {

using platform::help::HelpContextAt;

class HelpUiTest : public RaportUiTest {
protected:
    void SetUp() override
    {
        RaportUiTest::SetUp();
        // Installed before start() so the main window is built with help available; the test at
        // the end without it finds every Pomoc disabled. The lambda captures this, so it records
        // each context before the window shows its page.
        services.showHelp = [this](int context) {
            asked.push_back(context);
            help.Show(context);
        };
        start();
    }
    // Gives an empty string while no viewer has been opened, so a title comparison fails instead
    // of dereferencing null.
    QString shownTitle() const { return help.Viewer() ? help.Viewer()->CurrentTitle() : QString(); }

    // Help window over the Raport help resources, held by the fixture so each test begins with no
    // page shown.
    platform::help::HelpWindow help{QStringLiteral(":/help/raport"), QStringLiteral("Raport - Pomoc")};
    // Every context asked for, in order and with repeats, so a test can check a whole sequence or
    // just the latest.
    std::vector<int> asked;
};

TEST_F(HelpUiTest, EventViewerAndItsFilterOpenTheirPages)
{
    auto* viewer = new TDlgAlarm(*w);
    viewer->show();
    ASSERT_TRUE(viewer->ButtonPomoc->isEnabled());
    viewer->ButtonPomoc->click();
    // The viewer's own button is the only request so far, and it asks for 111.
    EXPECT_EQ(asked, std::vector<int>{111});
    EXPECT_EQ(shownTitle(), QStringLiteral("Zdarzenia"));
    // The filter dialog comes with the viewer, so its button can be reached without opening the
    // filter.
    ASSERT_NE(viewer->DlgFiltr, nullptr);
    viewer->DlgFiltr->ButtonPomoc->click();
    // Only back() is checked, since the list now holds both requests.
    EXPECT_EQ(asked.back(), 112);
    EXPECT_EQ(shownTitle(), QStringLiteral("Filtr zdarzeń"));
    // F1 anywhere in the viewer asks for its context.
    EXPECT_EQ(HelpContextAt(viewer->DatePicker), 111);
    // A control of the filter dialog resolves to the filter's 112, not the viewer's 111.
    EXPECT_EQ(HelpContextAt(viewer->DlgFiltr->ButtonOk), 112);
    viewer->close();
}

TEST_F(HelpUiTest, PomocOfTheMainWindowOpensTheContentsAndF1TheControlsContext)
{
    // Both toolbar buttons ask for context 0, the contents page, as the menu item does below.
    for (const char* name : {"BtnPomoc1", "BtnPomoc2"}) {
        auto* b = w->findChild<QToolButton*>(name);
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
        EXPECT_EQ(asked.back(), 0) << name;
    }
    uiOf(w).mPomoc->trigger();
    // Three requests: two buttons and the menu, each for 0.
    EXPECT_EQ(asked, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(shownTitle(), QStringLiteral("Raport - spis treści"));

    // Main-window controls paired with the context F1 must find for them; the date and time
    // pickers share 106.
    const struct {
        QWidget* widget;
        int context;
    } cases[] = {
        {uiOf(w).RapTree, 100},    {uiOf(w).FDatePicker, 106}, {uiOf(w).LTimePicker, 106}, {uiOf(w).ComboTyp, 103},
        {uiOf(w).StringGridPkt, 104}, {uiOf(w).TabOkresy, 104},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HelpContextAt(c.widget), c.context) << c.widget->objectName().toStdString();
    // These windows are built only so their context can be read; none is shown.
    TOknoTab table(services, w);
    TOknoWkr chart(services, w);
    TDlgRapnode node(*w);
    TDlgRapgrp group(*w);
    EXPECT_EQ(HelpContextAt(&table), 103);
    EXPECT_EQ(HelpContextAt(&chart), 103);
    EXPECT_EQ(HelpContextAt(&node), 104);
    EXPECT_EQ(HelpContextAt(&group), 104);

    // F1 through the application, as the program installs it.
    std::unique_ptr<QObject> f1(platform::help::InstallF1(qApp, services.showHelp));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // The key press goes to the date picker, so the installed filter must resolve 106 and call the
    // same handler the buttons use. The unique_ptr removes the filter at the end of the test.
    QApplication::sendEvent(uiOf(w).FDatePicker, &press);
    EXPECT_EQ(asked.back(), 106);
    EXPECT_EQ(shownTitle(), QStringLiteral("Czas raportu"));
}

TEST_F(HelpUiTest, ViewerOnItsContentsShowsThePagesTitle)
{
    uiOf(w).mPomoc->trigger();
    platform::help::HelpViewer* viewer = help.Viewer();
    ASSERT_NE(viewer, nullptr);
    viewer->resize(900, 620);
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer->Title->text(), QStringLiteral("Raport - spis treści"));
    EXPECT_TRUE(viewer->Browser->toPlainText().startsWith(QStringLiteral("Raport - spis treści")));
    const QImage shot = viewer->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const fs::path shots = fs::path(KALVERO_BINARY_DIR) / "screenshots";
    fs::create_directories(shots);
    EXPECT_TRUE(shot.save(QString::fromStdString((shots / "help-raport-contents.png").string())));
}

// Runs on the base fixture without installing a help handler, so each Pomoc button and the menu
// item must be disabled with the NotAvailable text as tooltip.
TEST_F(RaportUiTest, WithoutHelpEveryPomocIsDisabledAndSaysWhy)
{
    start();
    auto* viewer = new TDlgAlarm(*w);
    const std::string_view na = raport::ui::text::NotAvailable;
    // NotAvailable is a string_view with no terminating zero, so its length is passed explicitly.
    const QString why = QString::fromUtf8(na.data(), qsizetype(na.size()));
    const QAbstractButton* buttons[] = {viewer->ButtonPomoc, viewer->DlgFiltr->ButtonPomoc,
                                        w->findChild<QToolButton*>("BtnPomoc1"), w->findChild<QToolButton*>("BtnPomoc2")};
    for (const QAbstractButton* b : buttons) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->toolTip(), why);
    }
    EXPECT_FALSE(uiOf(w).mPomoc->isEnabled());
    // The viewer is never shown here, so it is deleted directly.
    delete viewer;
}

} // namespace

} // namespace uitest
