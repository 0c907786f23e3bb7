// Start-up of the report program: RAPORT.INI, the first state of the main window, the splash
// timer and the end command.
#include "UiTestSupport.h"

#include "raport/ui/DlgMode.h"
#include "raport/ui/RaportIni.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>

using namespace uitest;

// Each case writes RAPORT.INI afresh and reads it back. The section and keys match whatever their
// case ("[raport]", "dir", "DLGOFF"). A missing or empty Dir gives the program folder. Backslashes
// become slashes, with one trailing separator. A Dlgoff that is not a number reads as 0.
TEST_F(RaportUiTest, RaportIniGivesTheConfigurationFolderAndTheHintSwitch)
{
    struct Case {
        const char* what;
        std::optional<std::string> ini; // nullopt: no file
        std::string expectDir;          // "" = the program folder
        int hintOff;
    };
    const std::string other = (dir.path() / "Inny").string();
    const Case cases[] = {
        {"no file", std::nullopt, "", 0},
        {"no section", "[Inne]\r\nDir=/x\r\n", "", 0},
        {"Dir empty", "[Raport]\r\nDir=\r\nDlgoff=1\r\n", "", 1},
        {"Dir given, hint off", "[raport]\r\ndir=" + other + "\r\nDLGOFF=1\r\n", other + "/", 1},
        {"Dir with backslashes and a trailing one", "[Raport]\r\nDir=\\srv\\Raporty\\\r\n", "/srv/Raporty/", 0},
        {"Dlgoff not a number", "[Raport]\r\nDlgoff=tak\r\n", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both spellings are removed around each case, so a case with no file really finds none,
        // whatever the previous case wrote.
        fs::remove(program / "RAPORT.INI");
        if (c.ini)
            std::ofstream(program / "raport.ini", std::ios::binary) << *c.ini; // looked up without regard to case
        const RaportIniSettings s = readRaportIni(program);
        // An empty expectDir stands for the program folder plus "/". A given Dir such as other
        // also gains a trailing slash.
        const std::string expect = c.expectDir.empty() ? program.string() + "/" : c.expectDir;
        EXPECT_EQ(s.configDir.toStdString(), expect);
        EXPECT_EQ(s.hintOff, c.hintOff);
        fs::remove(program / "raport.ini");
    }
}

// writeRaportIniDir returns an empty QString on success. The comment line, the [Inne] section and
// Dlgoff must survive the rewrite of Dir.
TEST_F(RaportUiTest, WritingDirKeepsTheRestOfTheFile)
{
    std::ofstream(program / "RAPORT.INI", std::ios::binary) << "; uwaga\r\n[Raport]\r\nDlgoff=1\r\n[Inne]\r\nA=1\r\n";
    ASSERT_EQ(writeRaportIniDir(program, QStringLiteral("/dane/Łódź/")), QString());
    const RaportIniSettings s = readRaportIni(program);
    EXPECT_EQ(s.configDir, QStringLiteral("/dane/Łódź/"));
    EXPECT_EQ(s.hintOff, 1);
    std::ifstream in(program / "RAPORT.INI", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("; uwaga\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("[Inne]\r\nA=1\r\n"), std::string::npos);
    // Dir is stored as CP1250 bytes, so the search converts the expected folder name the same way.
    EXPECT_NE(bytes.find("Dir=/dane/" + platform::utf8ToCp1250("Łódź") + "/"), std::string::npos);
}

// Every command that writes RAPORT.INI tells the user when it cannot: the message names the
// file and why; what stands there is left as it is, and the choice holds for this run.
TEST_F(RaportUiTest, ACommandThatCannotWriteRaportIniSaysWhichFileAndWhy)
{
    const fs::path ini = program / "RAPORT.INI";
    const fs::path other = dir.path() / "Inna";
    fs::create_directories(other);
    std::ofstream(other / "Vavizoz.cfg") << "";
    struct Obstacle {
        const char* what;
        std::function<void()> make;
        std::function<bool()> stands;
        const char* reason;
    };
    // Each obstacle occupies the RAPORT.INI path so that writing fails: a folder with a child in
    // it, or a symbolic link to a file that does not exist.
    const Obstacle obstacles[] = {
        {"a folder", [&] { fs::create_directories(ini / "w"); }, [&] { return fs::is_directory(ini / "w"); },
         "w miejscu pliku jest folder"},
        {"a link to nothing", [&] { fs::create_symlink(program / "brak.ini", ini); },
         [&] { return fs::is_symlink(ini) && !fs::exists(ini); }, "dowiązanie symboliczne do nieistniejącego pliku"},
    };
    struct Command {
        const char* what;
        std::function<void()> run;
        std::function<void()> held; // the choice made stays in force
    };
    // These three commands each write RAPORT.INI. held checks that the choice still took effect in
    // the window, even though the file could not record it.
    const Command commands[] = {
        {"menu switch of the hint", [&] { uiOf(w).mPokaz->trigger(); }, [&] { EXPECT_EQ(w->HintOff, 1); }},
        {"hint window's box",
         [&] {
             uiOf(w).mPodpowiedz->trigger();
             // The hint dialog is found among live widgets by its object name. Clicking its
             // CheckPokaz box and then OK turns the hint off, which writes the file.
             TDlgMode* hint = liveWindow<TDlgMode>("DlgMode");
             ASSERT_NE(hint, nullptr);
             hint->CheckPokaz->click();
             hint->BtnOK->click();
         },
         [&] { EXPECT_EQ(w->HintOff, 1); }},
        {"configuration folder",
         [&] {
             // nextFolder is the folder the configuration button receives; held expects it back
             // with a trailing slash.
             nextFolder = q(other);
             uiOf(w).BtnCfgDir->click();
         },
         [&] { EXPECT_EQ(w->ConfigDir, q(other) + "/"); }},
    };
    for (const Obstacle& o : obstacles) {
        for (const Command& c : commands) {
            SCOPED_TRACE(std::string(o.what) + ", " + c.what);
            // A valid file first lets start() read the configuration folder. Only after start is
            // the file swapped for the obstacle, so the failure happens on writing alone.
            std::ofstream(ini) << "[Raport]\r\nDir=" << config.string() << "\r\n";
            start();
            fs::remove(ini);
            o.make();
            messages.shown.clear();
            c.run();
            // Exactly one message per command; the expected text begins with the caption line,
            // then the full path of RAPORT.INI.
            ASSERT_EQ(messages.shown.size(), 1u);
            const QString text = messages.shown[0].text;
            EXPECT_TRUE(text.startsWith(QStringLiteral("Nie można zapisać ustawień programu Raport:\n") + q(ini) + "\n"))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(o.reason))) << text.toStdString();
            EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Błąd"));
            EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
            // The obstacle must still be there: the command reported the failure instead of
            // replacing what stood at the path.
            EXPECT_TRUE(o.stands());
            c.held();
            // A fresh RaportWindows drops this run's window, so the next start() builds a new one
            // and uiOf looks its widgets up again.
            windows = RaportWindows();
            // remove_all, since the obstacle may be a folder with contents.
            fs::remove_all(ini);
        }
    }
}

// Two cases pair a ready tree with hints shown, and no tree with hints off. Both cases check the
// same window state read from RAPORT.INI.
TEST_F(RaportUiTest, FirstShowingFollowsTheTreeAndTheIniFile)
{
    struct Case {
        const char* what;
        bool treeReady;
        int dlgoff;
    };
    for (const Case c : {Case{"tree ready, hint shown", true, 0}, Case{"no tree, hint off", false, 1}}) {
        SCOPED_TRACE(c.what);
        std::ofstream(program / "RAPORT.INI") << "[Raport]\r\nDir=" << config.string() << "\r\nDlgoff=" << c.dlgoff
                                              << "\r\n";
        fs::remove(config / "raport.drz");
        if (c.treeReady) {
            writeTemplate("a.rap", ReportTemplate{});
            std::ofstream(config / "raport.drz")
                << "[WEZEL01]\r\nWName=G\r\nR01Name=A\r\nR01File=a.rap\r\nR01Data=" << data.string() << "\r\n";
        }
        start();
        // The tree file holds one group, WEZEL01, so a ready tree gives exactly one top-level
        // item.
        EXPECT_EQ(uiOf(w).RapTree->topLevelItemCount(), c.treeReady ? 1 : 0);
        EXPECT_EQ(w->ConfigDir.toStdString(), config.string() + "/");
        EXPECT_EQ(w->WorkDir.toStdString(), program.string() + "/"); // case kept
        EXPECT_EQ(w->HintOff, c.dlgoff);
        // mPokaz is checked while hints are shown, so it is the opposite of Dlgoff: Dlgoff=1
        // leaves it unchecked.
        EXPECT_EQ(uiOf(w).mPokaz->isChecked(), c.dlgoff == 0);
        EXPECT_EQ(w->TreeReady, c.treeReady);
        // The first node, a group, is selected: no report to generate either way.
        EXPECT_FALSE(uiOf(w).BtnRaport->isEnabled());
        EXPECT_FALSE(uiOf(w).mGenerujrap->isEnabled());
        // The red label shows only when no tree could be built; its text is checked in both cases.
        EXPECT_EQ(uiOf(w).LabErrTree->isVisible(), !c.treeReady);
        EXPECT_EQ(uiOf(w).LabErrTree->text(), QStringLiteral("Utwórz drzewko raportów !"));
        // The project file path is built in the program folder, as WorkDir is.
        EXPECT_EQ(w->ReportProjectFile.toStdString(), program.string() + "/DoveZaruzori.rav");
        windows = RaportWindows();
    }
}

// A tree file or RAPORT.INI that stands there but cannot be used is named with what is wrong,
// once, before anything is asked; the tree is empty with its red label, and the file is left as
// it was until the user saves.
TEST_F(RaportUiTest, ADamagedTreeOrIniFileIsNamedAndLeftAsItWas)
{
    const fs::path tree = config / "raport.drz";
    const fs::path ini = program / "RAPORT.INI";
    const std::string goodIni = "[Raport]\r\nDir=" + config.string() + "\r\n";
    // The length 16 is given explicitly because the literal contains NUL bytes and would otherwise
    // stop at the first one. The group text appended after it shows that control characters are
    // reported even when a valid-looking section follows.
    const std::string garbage = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + "[WEZEL01]\r\nWName=G\r\n";
    // The returned maker captures its own copy of the bytes, so each case keeps its content after
    // file returns.
    auto file = [](const std::string& bytes) { return [bytes](const fs::path& p) { std::ofstream(p, std::ios::binary) << bytes; }; };
    auto folder = [](const fs::path& p) { fs::create_directories(p / "x"); };
    // A relative link that points to its own file name, so resolving it never ends.
    auto loop = [](const fs::path& p) { fs::create_symlink(p.filename(), p); };
    auto dangling = [](const fs::path& p) { fs::create_symlink("nie-ma-takiego", p); };
    struct Case {
        const char* what;
        bool inIni; // else the tree file
        std::function<void(const fs::path&)> make;
        std::string reason;
    };
    const Case cases[] = {
        {"tree: binary garbage", false, file(garbage), "plik nie jest tekstem (zawiera znaki sterujące)"},
        {"tree: text without a group", false, file("to nie jest drzewko\r\n[Inne]\r\nA=1\r\n"),
         "brak grupy raportów (sekcja [WEZEL01] z kluczem WName)"},
        {"tree: a folder", false, folder, "w miejscu pliku jest folder"},
        {"tree: a link loop", false, loop, "pętla dowiązań symbolicznych"},
        {"tree: a link to nothing", false, dangling, "dowiązanie symboliczne do nieistniejącego pliku"},
        {"ini: binary garbage", true, file(garbage), "plik nie jest tekstem (zawiera znaki sterujące)"},
        {"ini: a folder", true, folder, "w miejscu pliku jest folder"},
        {"ini: a link loop", true, loop, "pętla dowiązań symbolicznych"},
        {"ini: a link to nothing", true, dangling, "dowiązanie symboliczne do nieistniejącego pliku"},
    };
    // What stands at a path, to compare before and after: the bytes of a file, the target of a
    // link, or a folder.
    auto state = [](const fs::path& p) {
        std::error_code ec;
        if (fs::is_symlink(p, ec))
            return "link " + fs::read_symlink(p, ec).string();
        if (fs::is_directory(p, ec))
            return std::string("folder");
        const auto bytes = testsupport::readBytes(p);
        return "file " + std::string(bytes.begin(), bytes.end());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both paths are cleared each round with remove_all, since an earlier case may have left a
        // folder or link at either.
        for (const fs::path& p : {tree, ini})
            fs::remove_all(p);
        // A good RAPORT.INI is written first; in the ini cases the next lines then replace it with
        // the damaged form.
        std::ofstream(ini, std::ios::binary) << goodIni;
        const fs::path damaged = c.inIni ? ini : tree;
        fs::remove(damaged);
        c.make(damaged);
        const std::string before = state(damaged);
        messages.shown.clear();
        size_t toldBeforeHint = 0;
        // Records how many messages had been shown when the DlgMode hint opens, and rejects every
        // modal dialog. One message by then means the error came before the hint.
        onModal = [&](QDialog& d) {
            if (d.objectName() == QStringLiteral("DlgMode"))
                toldBeforeHint = messages.shown.size();
            return int(QDialog::Rejected);
        };
        start();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(toldBeforeHint, 1u) << "told before the start-up hint asks anything";
        const QString expected = (c.inIni ? QStringLiteral("Nie można odczytać ustawień programu Raport:\n")
                                          : QStringLiteral("Nie można odczytać drzewka raportów:\n")) +
                                 q(damaged) + '\n' + QString::fromStdString(c.reason) + ".\n" +
                                 (c.inIni ? QStringLiteral("Użyto ustawień domyślnych; plik pozostaje bez zmian.")
                                          : QStringLiteral("Plik pozostaje bez zmian, dopóki drzewko nie zostanie zapisane."));
        EXPECT_EQ(messages.shown[0].text, expected);
        EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Błąd"));
        EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
        EXPECT_EQ(uiOf(w).RapTree->topLevelItemCount(), 0);
        EXPECT_FALSE(w->TreeReady);
        EXPECT_TRUE(uiOf(w).LabErrTree->isVisible());
        // An unreadable RAPORT.INI falls back to defaults, so the configuration folder becomes the
        // program folder; otherwise it is config as the good file says.
        EXPECT_EQ(w->ConfigDir.toStdString(), (c.inIni ? program : config).string() + "/");
        // Through both modes and the end command: nothing is written without a change.
        w->OpcjeKonfigExecute();
        w->OpcjeRaportExecute();
        w->BtnKoniecClick();
        EXPECT_EQ(state(damaged), before);
        // In the ini cases the configuration folder is the program folder, so a tree file there
        // would mean one was written by the mode changes or the end command.
        EXPECT_FALSE(fs::exists(program / "raport.drz")) << "nothing written in its place";
        windows = RaportWindows();
        // The hook is cleared so later cases and tests see modal dialogs unhandled again.
        onModal = nullptr;
        fs::remove_all(damaged);
    }
}

// RAPORT.INI that names a configuration folder that is not there: said, with both names; the
// file stays as it is.
TEST_F(RaportUiTest, AMissingConfigurationFolderOfTheIniFileIsNamed)
{
    // This folder is never created; its name is written in CP1250 like the rest of the file.
    const fs::path gone = dir.path() / "Usunięty";
    const std::string bytes = "[Raport]\r\nDir=" + platform::utf8ToCp1250(gone.string()) + "\r\nDlgoff=1\r\n";
    std::ofstream(program / "RAPORT.INI", std::ios::binary) << bytes;
    start();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Nie ma katalogu konfiguracji raportów podanego w pliku ") +
                                          q(program / "RAPORT.INI") + QStringLiteral(":\n") + q(gone) + '/');
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(w->ConfigDir.toStdString(), gone.string() + "/");
    EXPECT_TRUE(uiOf(w).LabErrTree->isVisible());
    // After the end command the ini bytes must equal what was written, and the missing folder must
    // not have been created.
    w->BtnKoniecClick();
    const auto after = testsupport::readBytes(program / "RAPORT.INI");
    EXPECT_EQ(std::string(after.begin(), after.end()), bytes);
    EXPECT_FALSE(fs::exists(gone));
}

TEST_F(RaportUiTest, TheWindowStartsInReportingModeWithTodayAndTheDefaultLists)
{
    start();
    EXPECT_EQ(liveWindow<TOknoGl>("OknoGl"), w);
    EXPECT_EQ(w->dataModule(), windows.dm.get());
    EXPECT_EQ(w->progressWindow(), windows.progress.get());
    EXPECT_TRUE(w->DataDir.isEmpty());
    EXPECT_EQ(w->GeneratedNode, nullptr);
    EXPECT_EQ(w->ConfigMode, 0);
    EXPECT_FALSE(w->TreeModified);
    EXPECT_EQ(w->BuildDate, QStringLiteral("Jul  7 2017"));
    EXPECT_EQ(uiOf(w).ComboTyp->currentText(), QStringLiteral("tabela"));
    EXPECT_EQ(uiOf(w).ComboOkres->currentText(), QStringLiteral("wszystkie"));
    EXPECT_EQ(uiOf(w).ChartA.IncX->currentText(), QStringLiteral("1 godz"));
    EXPECT_EQ(uiOf(w).ChartB.IncX->currentText(), QStringLiteral("1 godz"));
    const double today = platform::EncodeDate(2026, 3, 15);
    EXPECT_EQ(uiOf(w).FDatePicker->value(), today);
    EXPECT_EQ(uiOf(w).LDatePicker->value(), today);
    EXPECT_TRUE(uiOf(w).ToolBar2->isVisible());
    EXPECT_FALSE(uiOf(w).ToolBar1->isVisible());
    EXPECT_EQ(uiOf(w).PageControl1->currentWidget(), uiOf(w).TabSheet1);
    EXPECT_TRUE(uiOf(w).mTrybRaport->isChecked());
    EXPECT_EQ(uiOf(w).LabMode->text(), QStringLiteral("Generowanie raportów"));
    // These buttons stay off at start; the loop adds each object name to the failure message.
    for (QToolButton* b : {uiOf(w).BtnTabela, uiOf(w).BtnWykres, uiOf(w).BtnZapisz})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (QAction* a : {uiOf(w).mTabela, uiOf(w).mWykres, uiOf(w).mNowy, uiOf(w).mOtworz, uiOf(w).mZapisz, uiOf(w).mZapiszJako})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(uiOf(w).BtnCfgDir->isEnabled());

    // The grid: a header row and the constructor's widths, widened where a title needs more;
    // columns 7 and 8 hidden.
    QTableWidget* g = uiOf(w).StringGridPkt;
    ASSERT_EQ(g->columnCount(), 13);
    EXPECT_EQ(g->rowCount(), 0);
    const char* headers[] = {" ", "Id", "Nazwa", "Jednostka", "Opis", "Wartość", "Format danych",
                             "Wykres", "Kolor", "Min", "Max", "A", "B"};
    // The widths apply only to the first seven columns. Each is a lower bound, and so is the
    // header's size hint, so a long title may widen its column.
    const int widths[] = {15, 30, 45, 55, 100, 70, 75};
    for (int c = 0; c < 13; ++c) {
        EXPECT_EQ(g->horizontalHeaderItem(c)->text(), QString::fromUtf8(headers[c]));
        // Columns 7 and 8 are "Wykres" and "Kolor" in headers, so those two are the hidden ones.
        EXPECT_EQ(g->isColumnHidden(c), c == 7 || c == 8) << c;
        if (c < 7) {
            EXPECT_GE(g->columnWidth(c), widths[c]) << c;
            EXPECT_GE(g->columnWidth(c), g->horizontalHeader()->sectionSizeHint(c)) << c;
        }
    }
}

TEST_F(RaportUiTest, TheSplashGoesAtTheFirstClickOrAfterTwoSeconds)
{
    // Stands in for the splash window: it reports itself open until close, and counts how many
    // times close was called.
    struct Splash : SplashWindow {
        bool exists() const override { return open; }
        void close() override
        {
            open = false;
            ++closes;
        }
        bool open = true;
        int closes = 0;
    };
    for (const bool byClick : {true, false}) {
        SCOPED_TRACE(byClick ? "click" : "timer");
        Splash splash;
        services.splash = &splash;
        start();
        ASSERT_NE(w->SplashTimer, nullptr);
        EXPECT_TRUE(w->SplashTimer->isActive());
        // The timer fires after 2000 ms; the test calls the click or tick handler directly instead
        // of waiting.
        EXPECT_EQ(w->SplashTimer->interval(), 2000);
        if (byClick)
            w->FormClick();
        else
            w->SplashTimerTick();
        EXPECT_EQ(splash.closes, 1);
        // Closing the splash also drops the timer, so the later click finds nothing to close and
        // the count stays at 1.
        EXPECT_EQ(w->SplashTimer, nullptr);
        w->FormClick(); // later clicks do nothing
        EXPECT_EQ(splash.closes, 1);
        windows = RaportWindows();
    }
    // With no splash window given, start() creates no timer at all.
    services.splash = nullptr;
    start();
    EXPECT_EQ(w->SplashTimer, nullptr);
}

TEST_F(RaportUiTest, KoniecWritesAChangedTreeOnlyAndFreesTheRowRecords)
{
    for (const bool modified : {false, true}) {
        SCOPED_TRACE(modified ? "tree changed" : "tree unchanged");
        fs::remove(config / "raport.drz");
        start();
        new QTreeWidgetItem(uiOf(w).RapTree, QStringList{QStringLiteral("Grupa")});
        w->TreeModified = modified;
        // Two empty records are put into the result rows so the end command has something to free.
        w->generation().results().Rows.assign({rec_db{}, rec_db{}});
        w->BtnKoniecClick();
        // The tree file was removed before this round, so it exists afterwards only if the end
        // command wrote it, which it does just for a changed tree.
        EXPECT_EQ(fs::exists(config / "raport.drz"), modified);
        EXPECT_FALSE(w->TreeModified);
        EXPECT_TRUE(w->generation().results().Rows.Rows.empty());
        EXPECT_FALSE(w->isVisible());
        windows = RaportWindows();
    }
}

// Help shows its state only as a disabled action with a tooltip; preview stays enabled in both its
// menu action and its button.
TEST_F(RaportUiTest, CommandsWithoutTheirWindowAreDisabledOrSaySo)
{
    start();
    // Help has no window yet: disabled, with a tooltip that says so.
    EXPECT_FALSE(uiOf(w).mPomoc->isEnabled());
    EXPECT_TRUE(uiOf(w).mPomoc->toolTip().contains(QStringLiteral("nie jest jeszcze dostępna")));
    // Podgląd/Drukuj is always available.
    EXPECT_TRUE(uiOf(w).mPodglad->isEnabled());
    EXPECT_TRUE(uiOf(w).BtnPodglad->isEnabled());
}
