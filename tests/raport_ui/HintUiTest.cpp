// The start-up hint and its switch in "RAPORT.INI", the about box, and the pictures of the
// tree and the template editor.
#include "raport/ui/DlgAbout.h"
#include "raport/ui/DlgMode.h"
#include "tests/raport_ui/UiTestSupport.h"

#include <QCheckBox>
#include <QPushButton>

namespace uitest {

namespace {

// Reads RAPORT.INI in binary so the CRLF line ends stay intact for exact comparison; a missing
// file yields an empty string.
std::string iniText(const fs::path& program)
{
    std::ifstream in(program / "RAPORT.INI", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST_F(RaportUiTest, TheHintShowsAtStartUnlessSwitchedOff)
{
    // Dlgoff=0 shows the hint as a modal dialog at start and ticks the menu's Pokaz item; Dlgoff=1
    // shows no hint and leaves the item unticked.
    for (const int off : {0, 1}) {
        SCOPED_TRACE(off);
        // The ini is rewritten in each pass with the config folder and the switch, before the
        // program starts.
        std::ofstream(program / "RAPORT.INI") << "[Raport]\r\nDir=" << config.string() << "\r\nDlgoff=" << off << "\r\n";
        modalShown.clear();
        start();
        EXPECT_EQ(std::count(modalShown.begin(), modalShown.end(), QStringLiteral("DlgMode")), off ? 0 : 1);
        EXPECT_EQ(uiOf(w).mPokaz->isChecked(), off == 0);
        // The hint window is built even when it is not shown.
        ASSERT_NE(liveWindow<TDlgMode>("DlgMode"), nullptr);
        // Replacing the window set frees every window of the previous start, the hint included, so
        // the next pass starts fresh.
        windows = RaportWindows();
        EXPECT_EQ(liveWindow<TDlgMode>("DlgMode"), nullptr);
    }
}

TEST_F(RaportUiTest, TheHintWritesDlgoffOnlyWhenItsBoxWasClicked)
{
    // An ini without Dlgoff; the untouched case compares the file with this text byte for byte.
    const std::string before = "[Raport]\r\nDir=" + config.string() + "\r\n";
    struct Case {
        const char* what;
        int clicks;
        const char* written; // nullptr: file untouched
    };
    // With no click the file stays as it was. One click ticks the box and writes 1. Two clicks
    // leave the box unticked, yet 0 is still written because the box was clicked.
    for (const Case c : {Case{"untouched", 0, nullptr}, Case{"ticked", 1, "Dlgoff=1"},
                         Case{"ticked and unticked", 2, "Dlgoff=0"}}) {
        SCOPED_TRACE(c.what);
        std::ofstream(program / "RAPORT.INI", std::ios::binary) << before;
        // Answers only the hint; any other modal dialog is rejected.
        onModal = [&c](QDialog& d) {
            auto* m = dynamic_cast<TDlgMode*>(&d);
            if (!m)
                return int(QDialog::Rejected);
            EXPECT_EQ(m->windowTitle(), QStringLiteral("Co można zrobić w programie Raport"));
            for (int i = 0; i < c.clicks; ++i)
                m->CheckPokaz->click();
            m->BtnOK->click();
            // Returns the result that OK set, as a real modal run would.
            return d.result();
        };
        start();
        if (c.written)
            EXPECT_NE(iniText(program).find(c.written), std::string::npos) << iniText(program);
        else
            EXPECT_EQ(iniText(program), before);
        // Frees this pass's windows so the next start builds them again.
        windows = RaportWindows();
    }
}

TEST_F(RaportUiTest, TheMenuSwitchWritesAtOnceAndTheHintKeepsItsOwnBox)
{
    // Starts with the hint switched off, so the menu item is unticked.
    std::ofstream(program / "RAPORT.INI") << "[Raport]\r\nDir=" << config.string() << "\r\nDlgoff=1\r\n";
    start();
    EXPECT_FALSE(uiOf(w).mPokaz->isChecked());
    uiOf(w).mPokaz->trigger();
    EXPECT_TRUE(uiOf(w).mPokaz->isChecked());
    // Each trigger changes HintOff and the file at once, without any dialog.
    EXPECT_EQ(w->HintOff, 0);
    EXPECT_NE(iniText(program).find("Dlgoff=0"), std::string::npos);
    uiOf(w).mPokaz->trigger();
    EXPECT_EQ(w->HintOff, 1);
    EXPECT_NE(iniText(program).find("Dlgoff=1"), std::string::npos);
    // Shown through the menu after being switched off there: its box is unticked.
    uiOf(w).mPodpowiedz->trigger();
    EXPECT_TRUE(liveWindow<TDlgMode>("DlgMode")->isVisible());
    EXPECT_FALSE(liveWindow<TDlgMode>("DlgMode")->CheckPokaz->isChecked());
}

TEST_F(RaportUiTest, TheAboutBoxShowsTheVersionAndTheBuildDateUnderTheLogo)
{
    start();
    ASSERT_NE(windows.about, nullptr);
    EXPECT_EQ(windows.about->Version->text(), productVersion());
    EXPECT_FALSE(productVersion().isEmpty());
    // A second about box given its own version text, showing that the box displays what it is
    // passed.
    TDlgAbout about(*w, QStringLiteral("4.1"));
    EXPECT_EQ(about.Version->text(), QStringLiteral("4.1"));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("O programie..."));
    about.show();
    // The build date text is set but stays hidden until the logo is pressed.
    EXPECT_EQ(about.Label5->text(), QStringLiteral("Jul  7 2017"));
    EXPECT_FALSE(about.Label5->isVisible());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // Pressing on the logo swaps it for the date, and releasing brings the logo back.
    QCoreApplication::sendEvent(about.Image1, &press);
    EXPECT_TRUE(about.Label5->isVisible());
    EXPECT_FALSE(about.Image1->isVisible());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(about.Image1, &release);
    EXPECT_TRUE(about.Image1->isVisible());
    // The logo and the menu entry show the program's own box.
    modalShown.clear();
    uiOf(w).Image1->click();
    uiOf(w).mOprogramie->trigger();
    EXPECT_EQ(modalShown, (std::vector<QString>{QStringLiteral("DlgAbout"), QStringLiteral("DlgAbout")}));
}

} // namespace uitest
