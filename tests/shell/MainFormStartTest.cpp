// Start-up, the 100 ms timer and shut-down of the main window on a temporary program folder.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include <QAction>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusTipEvent>
#include <QToolBar>

#include <random>
#include <regex>

#include "platform/fileio/AtomicFile.h"
#include "tests/shell/MainFormTestSupport.h"
#include "tests/support/FileBlockers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NoFileOverride.h"

namespace kalvero::test {
namespace {

using StartTest = MainFormFixture;

TEST_F(StartTest, WithoutSettingsOrConfigurationAnEmptyConfigurationRuns)
{
    Start();
    const TKalveroSettings& s = main->Settings();
    EXPECT_EQ((std::vector<int>{s.test, s.edit, s.tcp, s.exitDlg}), (std::vector<int>{0, 1, 1, 0}));
    EXPECT_EQ(s.tcpPort, "4001");
    EXPECT_EQ(parts.calls, (std::vector<std::string>{"OpenEvents", "LogEvent 1 System", "CreateDdeServer",
                                                     "CloseAlarmPopup", "OpenDdeClientLinks", "OpenTcpClients",
                                                     "DdeStart", "StartTcpServer 4001"}));
    EXPECT_TRUE(std::filesystem::is_directory(program / "Grafika"));
    EXPECT_EQ(main->ConfigFolder(), program.qpath());
    EXPECT_EQ(Tree(), (std::vector<std::string>{"Alarms", "Exp", "Archive", "Table", "Trends", "Bars"}));
    EXPECT_EQ(main->EditMode(), 0);
    EXPECT_TRUE(main->Zadanie()->Active());
    EXPECT_TRUE(main->Timer1().isActive());
    EXPECT_EQ(main->StartMarker(), 1);
    EXPECT_TRUE(main->MdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(EventRows(program.path()), (std::vector<std::pair<int, std::string>>{{1, "System"}}));
}

struct StartCase {
    const char* what;
    std::string ini;
    const char* configDir; // where a configuration is written; nullptr: none
    const char* expectedFolder;  // relative to the program folder; "" the program folder
    bool opened;                 // windows made, data folder prepared
    std::vector<std::string> tcp; // StartTcpServer calls
};

TEST_F(StartTest, SettingsChooseTheConfigurationAndTheTcpServer)
{
    const StartCase cases[] = {
        {"program folder", "", "", "", true, {"StartTcpServer 4001"}},
        {"AppDir", "[Application]\r\nAppDir=Zaklad\r\n", "Zaklad", "Zaklad", true, {"StartTcpServer 4001"}},
        {"AppDir with a backslash", "[Application]\r\nAppDir=Zaklad\\Hala\r\n", "Zaklad/Hala", "Zaklad/Hala", true,
         {"StartTcpServer 4001"}},
        {"AppDir without a configuration", "[Application]\r\nAppDir=Brak\r\n", "", "", false, {"StartTcpServer 4001"}},
        {"Active=0 against Tcp=1", "[Application]\r\nTcp=1\r\n[TcpServer]\r\nActive=0\r\n", "", "", true, {}},
        {"Tcp=0", "[Application]\r\nTcp=0\r\n", "", "", true, {}},
        {"Port against TcpPort", "[Application]\r\nTcpPort=5000\r\n[TcpServer]\r\nPort=6001\r\n", "", "", true,
         {"StartTcpServer 6001"}},
        {"TcpPort alone", "[Application]\r\nTcpPort=5000\r\n", "", "", true, {"StartTcpServer 5000"}},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string base = folder.path();
        if (c.configDir)
            WriteTestConfig(std::string(c.configDir).empty() ? base : base + "/" + c.configDir);
        if (!c.ini.empty())
            WriteText(base + "/Kalvero.ini", c.ini);
        FakeMessages msgs;
        RecordingParts recorder(clock);
        TSystem sys;
        TShellEnvironment env = Env();
        env.messages = &msgs;
        env.programFolder = QString::fromStdString(base);
        {
            TMainForm form(sys, recorder.Parts(), env);
            recorder.Attach(form);
            form.FormShow();
            const std::string expected = std::string(c.expectedFolder).empty() ? base : base + "/" + c.expectedFolder;
            EXPECT_EQ(form.ConfigFolder().toStdString(), expected);
            EXPECT_EQ(recorder.Calls("StartTcpServer"), c.tcp);
            EXPECT_EQ(recorder.Called("CreateTableWindow"), c.opened);
            EXPECT_EQ(recorder.Called("PrepareTables DANE"), c.opened);
            EXPECT_EQ(std::filesystem::exists(expected + "/DANE/Variable.DB"), c.opened);
            EXPECT_EQ(TopNames(sys).size(), c.opened ? 7u : 6u);
            EXPECT_EQ(form.EditMode(), 0);
            EXPECT_TRUE(form.Zadanie()->Active());
            EXPECT_TRUE(msgs.shown.empty());
        }
    }
}

TEST_F(StartTest, OpeningAConfigurationFollowsItsOrder)
{
    WriteTestConfig(program.path());
    Start();
    const std::vector<std::string> order = {"OpenEvents",        "LogEvent 1 System", "CreateDdeServer",
                                            "PrepareTables DANE", "CreateTrendWindow", "CreateTableWindow",
                                            "CreateAlarmWindow", "CloseAlarmPopup",   "OpenDdeClientLinks",
                                            "OpenTcpClients",    "DdeStart",          "RebuildTableWindow",
                                            "RebuildTrendWindow", "StartTcpServer 4001"};
    EXPECT_EQ(parts.calls, order);
    EXPECT_EQ(main->DataFolder(), program.qpath() + "/DANE");
    // The table window is maximised.
    ASSERT_NE(main->TableWindow(), nullptr);
    EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(main->TableWindow()->parentWidget())->isMaximized());
    // The remembered set-point is back, valid.
    auto* values = static_cast<TSlownik*>(system.FindList(kKindValuesList));
    TZmienna* setPoint = values->FindById(1);
    ASSERT_NE(setPoint, nullptr);
    EXPECT_EQ(setPoint->GetValue(nullptr), 21.5);
}

TEST_F(StartTest, DamagedConfigurationIsReportedAndReplacedByAnEmptyOne)
{
    // A valid tag and port block, then a kind code no prototype has.
    WriteTestConfig(program.path());
    {
        std::ofstream f(program / "Vavizoz.cfg", std::ios::binary | std::ios::app);
        const uint32_t unknownKind = 999999;
        f.write(reinterpret_cast<const char*>(&unknownKind), 4);
    }
    Start();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QString::fromUtf8("Błąd w pliku konfiguracyjnym"));
    EXPECT_EQ(messages.shown[0].title, QString::fromUtf8("Tamsor Kalvero"));
    EXPECT_EQ(Tree(), (std::vector<std::string>{"Alarms", "Exp", "Archive", "Table", "Trends", "Bars"}));
    // The configuration's windows exist and run mode started all the same.
    EXPECT_TRUE(parts.Called("CreateTableWindow"));
    EXPECT_EQ(main->EditMode(), 0);
    EXPECT_TRUE(main->Zadanie()->Active());
}

// A configuration that does not load leaves nothing of itself: while its message is on screen
// the tree is already the empty one and the ports keep their settings, and neither the timer
// nor closing writes the values file of the damaged configuration (its set-points stay for
// when the file is mended) until a configuration is saved there.
TEST_F(StartTest, ConfigurationThatFailsToLoadLeavesNothingAndKeepsTheValuesFile)
{
    const std::vector<std::string> emptyTree{"Alarms", "Exp", "Archive", "Table", "Trends", "Bars"};
    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage;
    };
    const Case cases[] = {
        {"empty file", [](const std::string& cfg) { std::filesystem::resize_file(cfg, 0); }},
        {"cut inside the object after the values list",
         [](const std::string& cfg) { std::filesystem::resize_file(cfg, std::filesystem::file_size(cfg) - 3); }},
        {"unknown kind code", [](const std::string& cfg) {
             std::ofstream f(cfg, std::ios::binary | std::ios::app);
             const uint32_t unknownKind = 999999;
             f.write(reinterpret_cast<const char*>(&unknownKind), 4);
         }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        main.reset();
        messages = FakeMessages();
        WriteTestConfig(program.path());
        {
            // Port 8's time-out in the file differs from the program's.
            std::fstream f(program / "Vavizoz.cfg", std::ios::binary | std::ios::in | std::ios::out);
            const int32_t timeout = 777;
            f.seekp(6 + 7 * 58 + 16);
            f.write(reinterpret_cast<const char*>(&timeout), 4);
        }
        c.damage(program / "Vavizoz.cfg");
        const std::vector<uint8_t> values = *platform::readFile(program / "Exp.dat");
        const int32_t timeoutBefore = StoredPortRecords()[7].timeout;
        ASSERT_NE(timeoutBefore, 777);

        std::vector<std::string> treeDuringMessage;
        TZmienna* setPointDuringMessage = nullptr;
        messages.onShow = [&](const ShownMessage&) {
            treeDuringMessage = Tree();
            setPointDuringMessage = system.FindList(kKindValuesList)->FirstChild(0);
        };
        Start();
        ASSERT_EQ(MessageTexts(), std::vector<QString>{QString::fromUtf8("Błąd w pliku konfiguracyjnym")});
        EXPECT_EQ(treeDuringMessage, emptyTree);
        EXPECT_EQ(setPointDuringMessage, nullptr);
        EXPECT_EQ(StoredPortRecords()[7].timeout, timeoutBefore);
        EXPECT_FALSE(main->ConfigLoaded());

        main->EvTimer(); // the first run-mode tick saves the values
        users->Users().SetDefaultLevel(2);
        QCloseEvent close;
        QApplication::sendEvent(main.get(), &close);
        ASSERT_TRUE(close.isAccepted());
        EXPECT_EQ(*platform::readFile(program / "Exp.dat"), values);
    }
}

// A configuration holding what the program does not know (flipped bytes that still load): a
// child whose kind code names no kind, a port record with a field no port can take. It loads
// as always, the first such object and port are named in a message and in the Events table,
// and the file stays byte for byte until the user saves (the values file may be written).
TEST_F(StartTest, UnknownChildKindAndImpossiblePortRecordAreNamedAndTheFileIsLeftAsItIs)
{
    using Bytes = std::vector<uint8_t>;
    auto putI32 = [](Bytes& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
    // Port i's field at byte `field` of its 58-byte record.
    auto port = [&](int i, size_t field, int32_t v) {
        return [=](Bytes& b) { putI32(b, 6 + size_t(i) * 58 + field, v); };
    };
    // The set-point's kind code: its names block "Zadana\t..." follows the u32 kind, the u16
    // head length, the 14-byte head and the u16 names length.
    auto setPointKind = [&](int32_t v) {
        return [=](Bytes& b) {
            const std::string names = "Zadana\t";
            const auto at = std::search(b.begin(), b.end(), names.begin(), names.end());
            ASSERT_NE(at, b.end());
            putI32(b, size_t(at - b.begin()) - 22, v);
        };
    };
    auto hostWithoutEnd = [](int i) {
        return [=](Bytes& b) { std::memset(b.data() + 6 + size_t(i) * 58 + 28, 'a', 30); };
    };
    const QString head = QString::fromUtf8("Plik konfiguracji %1 zawiera zapisy, których program nie zna:\n")
                             .arg(program.qpath() + "/Vavizoz.cfg");
    const QString tail =
        QString::fromUtf8("\nKonfiguracja została wczytana; plik pozostaje bez zmian do czasu zapisania.");
    struct Case {
        const char* what;
        std::vector<std::function<void(Bytes&)>> damage;
        const char* lines;               // what the message names; nullptr: no message
        std::vector<std::string> events; // Events descriptions (UTF-8)
        int32_t setPointKind;            // as stored
    };
    const Case cases[] = {
        {"a child of an unknown kind", {setPointKind(8454150)},
         "obiekt $Exp.Zadana (nr 1): nieznany typ 8454150", {"Vavizoz.cfg: nieznany typ 8454150, $Exp.Zadana"},
         8454150},
        {"a child of the catalogue's own code", {setPointKind(1000)},
         "obiekt $Exp.Zadana (nr 1): nieznany typ 1000", {"Vavizoz.cfg: nieznany typ 1000, $Exp.Zadana"}, 1000},
        {"a protocol", {port(4, 8, 1291845632)}, "port COM5: protokół 1291845632 (dozwolone 0–9)",
         {"Vavizoz.cfg: COM5, protokół 1291845632"}, kKindExpression},
        {"a speed", {port(0, 4, -1)}, "port COM1: prędkość -1 (dozwolone 0–12)", {"Vavizoz.cfg: COM1, prędkość -1"},
         kKindExpression},
        {"a line mode", {port(99, 12, 6)}, "port COM100: typ łącza 6 (dozwolone 0–5)",
         {"Vavizoz.cfg: COM100, typ łącza 6"}, kKindExpression},
        {"a COM number", {port(7, 0, 100)}, "port COM8: numer portu COM 100 (dozwolone 0–99)",
         {"Vavizoz.cfg: COM8, numer portu COM 100"}, kKindExpression},
        {"a TCP port", {port(3, 24, 65536)}, "port COM4: port TCP 65536 (dozwolone 0–65535)",
         {"Vavizoz.cfg: COM4, port TCP 65536"}, kKindExpression},
        {"a host without its end", {hostWithoutEnd(2)},
         "port COM3: adres IP bez zakończenia (dozwolone najwyżej 29 znaków)",
         {"Vavizoz.cfg: COM3, adres IP bez zakończenia"}, kKindExpression},
        // Only the first object and the first port are named.
        {"both, twice each", {port(9, 8, 10), port(5, 8, 77), setPointKind(-3)},
         "obiekt $Exp.Zadana (nr 1): nieznany typ -3\nport COM6: protokół 77 (dozwolone 0–9)",
         {"Vavizoz.cfg: nieznany typ -3, $Exp.Zadana", "Vavizoz.cfg: COM6, protokół 77"}, -3},
        // What the program knows, however unusual: register data types without a row of their
        // own, line modes that send nothing, any timeout, the reserved field, the last values.
        {"sound", {setPointKind(7), port(1, 12, 5), port(1, 16, 99999), port(2, 20, 12345), port(3, 0, 99),
                   port(3, 4, 12), port(3, 24, 65535)},
         nullptr, {}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        main.reset();
        messages = FakeMessages();
        for (const auto& e : std::filesystem::directory_iterator(program.path()))
            std::filesystem::remove_all(e.path());
        WriteTestConfig(program.path());
        Bytes bytes = *platform::readFile(program / "Vavizoz.cfg");
        for (const auto& d : c.damage)
            d(bytes);
        ASSERT_TRUE(platform::writeFileAtomic(program / "Vavizoz.cfg", bytes));

        Start();
        if (c.lines) {
            EXPECT_EQ(MessageTexts(), std::vector<QString>{head + QString::fromUtf8(c.lines) + tail});
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].title, QString::fromUtf8("Tamsor Kalvero"));
        } else {
            EXPECT_TRUE(messages.shown.empty()) << MessageTexts().front().toStdString();
        }
        std::vector<std::string> events;
        {
            platform::tables::Database db;
            ASSERT_TRUE(db.open(program / "Events.DB", platform::tables::Database::Mode::ReadOnly));
            platform::tables::Statement st;
            ASSERT_TRUE(db.prepare("SELECT Description FROM Events WHERE Id = 5 ORDER BY rowid", st));
            while (st.step() == platform::tables::Statement::Step::Row)
                events.emplace_back(st.textAt(0));
        }
        EXPECT_EQ(events, c.events);

        // The configuration is the file's, as the reader takes it: the child stays a variable of
        // the values list carrying its stored code, with its remembered value; the ports keep
        // the records as stored.
        EXPECT_TRUE(main->ConfigLoaded());
        EXPECT_EQ(Tree(),
                  (std::vector<std::string>{"Alarms", "Exp", "Archive", "Table", "Trends", "Bars", "Srednie"}));
        auto* values = static_cast<TSlownik*>(system.FindList(kKindValuesList));
        auto* setPoint = dynamic_cast<TZmiennaNum*>(values->FindById(1));
        ASSERT_NE(setPoint, nullptr);
        EXPECT_STREQ(setPoint->Name(), "Zadana");
        EXPECT_EQ(setPoint->kind, c.setPointKind);
        EXPECT_EQ(setPoint->GetValue(nullptr), 21.5);
        PortRecords stored = DefaultPortRecords();
        TSystem asRead;
        ASSERT_EQ(DecodeConfig(asRead, bytes, stored), kConfigOk);
        EXPECT_EQ(StoredPortRecords(), stored);
        EXPECT_EQ(main->EditMode(), 0);
        EXPECT_TRUE(main->Zadanie()->Active());

        main->EvTimer(); // the first run-mode tick saves the values
        users->Users().SetDefaultLevel(2);
        QCloseEvent close;
        QApplication::sendEvent(main.get(), &close);
        ASSERT_TRUE(close.isAccepted());
        EXPECT_EQ(*platform::readFile(program / "Vavizoz.cfg"), bytes);
        EXPECT_TRUE(std::filesystem::exists(program / "Exp.dat"));
    }
    StoredPortRecords() = DefaultPortRecords();
}

TEST_F(StartTest, ValuesFileIsWrittenAgainOnceTheConfigurationIsSaved)
{
    WriteTestConfig(program.path());
    std::filesystem::resize_file(program / "Vavizoz.cfg", 0);
    Start();
    ASSERT_FALSE(main->ConfigLoaded());
    // A set-point added to the empty configuration and the configuration saved over the damaged
    // one: its values file follows the configuration again.
    auto* list = static_cast<TSlownik*>(system.FindList(kKindValuesList));
    auto* setPoint = static_cast<TZmiennaNum*>(list->FindByType(0)->Clone());
    setPoint->id = 1;
    setPoint->SetFlags(zfWritable, 1);
    list->AddChild(setPoint);
    setPoint->Update(7.25);
    main->Zapisz1Click();
    EXPECT_TRUE(main->ConfigLoaded());
    clock.advanceSeconds(11);
    main->EvTimer();
    TSystem reread;
    reread.Init();
    auto* rereadList = static_cast<TSlownik*>(reread.FindList(kKindValuesList));
    auto* rereadPoint = static_cast<TZmiennaNum*>(rereadList->FindByType(0)->Clone());
    rereadPoint->id = 1;
    rereadList->AddChild(rereadPoint);
    reread.LoadValues(program / "Exp.dat");
    EXPECT_EQ(rereadPoint->GetValue(nullptr), 7.25);
}

// An end signal while a start-up message is on screen: the box is closed at once, start-up
// returns without starting anything more (the tree, the polling thread and the windows stay
// whole under the code that showed the box), and the window closes from the event loop.
TEST_F(StartTest, EndWhileAStartUpMessageIsOnScreenClosesAfterStartUp)
{
    WriteTestConfig(program.path());
    std::filesystem::resize_file(program / "Vavizoz.cfg", 100);
    const std::vector<uint8_t> values = *platform::readFile(program / "Exp.dat");
    bool closedDuringMessage = true;
    messages.onShow = [&](const ShownMessage&) {
        main->EndWithoutAsking();
        main->EndWithoutAsking(); // a second signal changes nothing
        closedDuringMessage = main->Zadanie() == nullptr;
    };
    Start();
    EXPECT_FALSE(closedDuringMessage);
    ASSERT_NE(main->Zadanie(), nullptr);
    EXPECT_FALSE(main->Zadanie()->Active());
    EXPECT_FALSE(main->Timer1().isActive());
    EXPECT_TRUE(main->Ending());
    EXPECT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        return main->Zadanie() == nullptr;
    }));
    EXPECT_EQ(*platform::readFile(program / "Exp.dat"), values);
}

// A program folder the program may not write keeps no event log: the start says so once, in the
// log and on the status bar, as other start problems are shown, and the program runs on.
TEST_F(StartTest, ProgramFolderThatCannotBeWrittenIsToldOnceAtStart)
{
    namespace fs = std::filesystem;
    fs::permissions(program.path(), fs::perms::owner_read | fs::perms::owner_exec);
    test_support::LogCapture log("kalvero.shell.main");
    {
        test_support::NoFileOverride asAnyone;
        ASSERT_TRUE(asAnyone.Active());
        Start();
        for (int tick = 0; tick < 3; ++tick) {
            main->EvTimer();
            clock.advanceMs(1000);
        }
    }
    fs::permissions(program.path(), fs::perms::owner_all);
    const std::string told = "Nie można otworzyć dziennika zdarzeń " + program / "Events.DB" +
                             " (brak uprawnień do zapisu w katalogu programu): zdarzenia nie są zapisywane";
    EXPECT_EQ(main->HintText().toStdString(), told);
    EXPECT_EQ(std::count(log.warningTexts.begin(), log.warningTexts.end(), told), 1) << "said once";
    EXPECT_FALSE(fs::exists(program / "Events.DB"));
    EXPECT_TRUE(main->Zadanie()->Active()) << "the program runs on";
    EXPECT_TRUE(main->Timer1().isActive());
}

TEST_F(StartTest, TimerWorksInRunModeAndSavesValuesEveryTenSeconds)
{
    WriteTestConfig(program.path());
    Start();
    const std::string exp = program / "Exp.dat";
    std::filesystem::remove(exp);
    parts.calls.clear();

    main->EvTimer();
    EXPECT_EQ(parts.calls, (std::vector<std::string>{"WriteArchive", "DispatchEvents", "PollDdeClientLinks"}));
    ASSERT_TRUE(std::filesystem::exists(exp)) << "the first tick saves at once";
    std::filesystem::remove(exp);

    struct Tick {
        double seconds; // since the first tick
        bool saves;
    };
    const double t0 = clock.now();
    for (const Tick& t : {Tick{0.1, false}, Tick{9.9, false}, Tick{10.05, true}, Tick{15.0, false}, Tick{20.1, true}}) {
        SCOPED_TRACE(t.seconds);
        clock.set(t0 + t.seconds / 86400.0);
        main->EvTimer();
        EXPECT_EQ(std::filesystem::exists(exp), t.saves);
        std::filesystem::remove(exp);
    }

    // Edit mode: the timer does nothing.
    main->SetEditMode(1);
    parts.calls.clear();
    clock.set(t0 + 100.0 / 86400.0);
    main->EvTimer();
    EXPECT_TRUE(parts.calls.empty());
    EXPECT_FALSE(std::filesystem::exists(exp));
}

TEST_F(StartTest, ArchiveStatusTexts)
{
    const std::pair<int, const char*> cases[] = {{0, "DB:0"}, {1234, "DB:1234"}, {-1, "DB:---"}, {-2, "DB:Off"},
                                                 {-3, "DB:Error"}};
    for (const auto& [status, text] : cases)
        EXPECT_EQ(ArchiveStatusText(status), QString::fromLatin1(text));
}

TEST_F(StartTest, StatusBarShowsHintsAndArchiveInfoOnlyInRunMode)
{
    Start();
    QStatusTipEvent tip(QStringLiteral("Otwórz..."));
    QApplication::sendEvent(main.get(), &tip);
    EXPECT_EQ(main->HintText(), QStringLiteral("Otwórz..."));
    parts.calls.clear();
    main->StatusBarDblClick();
    main->SetEditMode(1);
    main->StatusBarDblClick();
    EXPECT_EQ(parts.Calls("ShowArchiveInfo").size(), 1u);
}

// A warning of the status line (a server port it could not open) stays while hints come and go:
// a hint stands over it while the pointer is on a control, and leaving the control brings the
// warning back. Only another notice replaces it.
TEST_F(StartTest, AWarningStaysWhileHintsComeAndGo)
{
    Start();
    const auto shown = [&] { return main->HintText().toStdString(); };
    const QString www = QString::fromUtf8("Serwer www nie działa: nie można otworzyć portu 80");
    const QString linkTcp = QString::fromUtf8("Serwer LinkTCP nie działa: nie można otworzyć portu 4001");
    main->ReportProblem(www);
    ASSERT_EQ(shown(), www.toStdString());

    QStatusTipEvent tip(QStringLiteral("Otwórz..."));
    QApplication::sendEvent(main.get(), &tip);
    EXPECT_EQ(shown(), "Otwórz...");
    QStatusTipEvent none{QString()};
    QApplication::sendEvent(main.get(), &none);
    EXPECT_EQ(shown(), www.toStdString());

    // The pointer on a tool button and away, as the button itself tells it.
    QWidget* button = main->ToolBar()->widgetForAction(main->Action(TCommand::OptionTable));
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(button->statusTip().isEmpty());
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(shown(), button->statusTip().toStdString());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(shown(), www.toStdString());

    // A problem of the same moment still joins it, hints or not in between.
    main->ReportProblem(linkTcp);
    EXPECT_EQ(shown(), (www + QStringLiteral("; ") + linkTcp).toStdString());
    // Another notice replaces the warnings, and stays as they did.
    main->ShowStatusText(QStringLiteral("Tabela przeniesiona"));
    QApplication::sendEvent(main.get(), &tip);
    QApplication::sendEvent(main.get(), &none);
    EXPECT_EQ(shown(), "Tabela przeniesiona");
}

struct CloseCase {
    int level;
    int exitDlg;
    int answer; // to the question
    bool closes;
    bool asked;
};

TEST_F(StartTest, ClosingNeedsALevelAboveOneAndTheAnswerYes)
{
    const CloseCase cases[] = {
        {0, 0, mrYes, false, false}, {1, 0, mrYes, false, false}, {2, 0, mrYes, true, false},
        {4, 0, mrYes, true, false},  {40, 0, mrYes, true, false}, {2, 1, mrNo, false, true},
        {2, 1, mrYes, true, true},   {1, 1, mrYes, false, true},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " ExitDlg " << c.exitDlg);
        TempFolder folder;
        WriteText(folder / "Kalvero.ini", "[Application]\r\nExitDlg=" + std::to_string(c.exitDlg) + "\r\n");
        FakeMessages msgs;
        msgs.answers.push_back(c.answer);
        RecordingParts recorder(clock);
        TSystem sys;
        TShellEnvironment env = Env();
        env.messages = &msgs;
        env.programFolder = folder.qpath();
        TMainForm form(sys, recorder.Parts(), env);
        auto* dlg = new TUsersDlg(folder.qpath(), DefaultScrambleKey(), msgs, &form);
        form.SetUsersDialog(dlg);
        dlg->Users().SetDefaultLevel(c.level);
        EXPECT_EQ(form.FormCloseQuery(), c.closes);
        ASSERT_EQ(msgs.shown.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(msgs.shown[0].text, QString::fromUtf8("Czy zakończyć program?"));
            EXPECT_EQ(msgs.shown[0].buttons, MsgButtons::YesNo);
            EXPECT_EQ(msgs.shown[0].icon, MsgIcon::Question);
        }
    }
}

// A damaged users file is said aloud at start (a message and an Events row) and left as it is
// for recovery until an administrator saves the accounts.
TEST_F(StartTest, DamagedUsersFileIsReportedAndLeftUntilAnAdministratorSaves)
{
    TUsersList good;
    auto user = [](const char* name, const char* password, int32_t level) {
        auto u = std::make_unique<TUser>();
        u->SetName(name);
        u->SetPassword(password);
        u->level = level;
        return u;
    };
    good.AddUnique(user("Ewa", "x", 1));
    good.AddUnique(user("Jan", "y", 4));
    const std::vector<uint8_t> bytes = good.Encode();
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 16 + 68 + 10);
    std::vector<uint8_t> flippedLevel = bytes;
    flippedLevel[16 + 60 + 3] ^= 0x01; // Ewa's level 1 becomes 16777217
    // Damage that still loads and would lock a user out unnoticed: Jan's stored password, or
    // the end of Ewa's name, which took a control character.
    std::vector<uint8_t> flippedPassword = bytes;
    flippedPassword[16 + 68 + 40 + 7] ^= 0xC0;
    std::vector<uint8_t> flippedName = bytes;
    flippedName[16 + 3] ^= 0x01;

    // Each falls back to the protected ADMIN of a missing file, any password; he logs in, changes
    // his password, and the file is written.
    const struct {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"garbage", std::vector<uint8_t>(200, 0x5a)},
        {"cut inside a record", cut},
        {"a flipped level", flippedLevel},
        {"a flipped byte of a stored password", flippedPassword},
        {"a control character after a name", flippedName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder / "secure.zzz";
        ASSERT_TRUE(platform::writeFileAtomic(path, c.file));
        FakeMessages msgs;
        RecordingParts recorder(clock);
        TSystem sys;
        TShellEnvironment env = Env();
        env.messages = &msgs;
        env.programFolder = folder.qpath();
        TMainForm form(sys, recorder.Parts(), env);
        recorder.Attach(form);
        auto* dlg = new TUsersDlg(folder.qpath(), DefaultScrambleKey(), msgs, &form);
        form.SetUsersDialog(dlg);
        form.FormShow();
        form.Zadanie()->Stop();

        ASSERT_EQ(msgs.shown.size(), 1u);
        EXPECT_TRUE(msgs.shown[0].text.contains(QStringLiteral("secure.zzz"))) << msgs.shown[0].text.toStdString();
        EXPECT_EQ(msgs.shown[0].icon, MsgIcon::Warning);
        platform::tables::Database events;
        ASSERT_TRUE(events.open(folder / "Events.DB", platform::tables::Database::Mode::ReadOnly));
        platform::tables::Statement st;
        ASSERT_TRUE(events.prepare("SELECT Description FROM Events WHERE Id = 5", st));
        ASSERT_EQ(st.step(), platform::tables::Statement::Step::Row);
        EXPECT_EQ(st.textAt(0), "Uszkodzony plik: secure.zzz");
        events.close();

        TUsersList& list = dlg->Users();
        ASSERT_EQ(list.Count(), 1u);
        EXPECT_EQ(list.At(0)->Name(), "ADMIN");
        EXPECT_EQ(list.At(0)->level, 4);
        EXPECT_EQ(*platform::readFile(path), c.file);

        dlg->editName->setText(QStringLiteral("ADMIN"));
        dlg->editPassword->setText(QStringLiteral("anything"));
        dlg->ZalogujClick();
        ASSERT_NE(list.LoggedIn(), nullptr);
        dlg->editOld->setText(QString());
        dlg->editNew->setText(QStringLiteral("nowe"));
        dlg->editRepeat->setText(QStringLiteral("nowe"));
        dlg->ZmienHasloClick();
        EXPECT_NE(*platform::readFile(path), c.file);
        TUsersList reread;
        EXPECT_EQ(reread.LoadFromFile(path), UsersFileResult::Read);
        EXPECT_NE(reread.FindUser("ADMIN", "nowe"), nullptr);
    }
}

// The description of the first Events row of an id; empty when there is none.
std::string EventText(const std::string& programFolder, int id)
{
    const std::vector<std::string> texts = EventTexts(programFolder, id);
    return texts.empty() ? std::string() : texts.front();
}

// Each file that the start reads, with a link loop, a link to nothing, a folder (or, for a
// user other than root, a file without permission) in its place. That is no missing file: the
// start names the file and the reason and goes on as for a missing or damaged one, and nothing
// that writes afterwards (the values every 10 s, "Zapisz", "Zachowaj", the end) puts a file in
// its place.
TEST_F(StartTest, FileThatCannotBeOpenedIsNamedWithItsReasonAndLeftAsItIs)
{
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        const char* opening; // the start's message: %1 the file's path, %2 the reason
        const char* saving;  // the message of "Zapisz" or "Zachowaj"; nullptr: neither writes it
        const char* event;   // the one Events row, before the reason
    } files[] = {
        {"Kalvero.ini", "Nie można otworzyć pliku ustawień %1: %2. Obowiązują ustawienia domyślne.", nullptr,
         "Kalvero.ini: "},
        {"secure.zzz",
         "Nie można otworzyć pliku użytkowników %1: %2. Do czasu zapisania kont przez administratora obowiązuje "
         "konto ADMIN bez hasła.",
         "Nie można zapisać pliku użytkowników %1: %2", "secure.zzz: "},
        {"Vavizoz.cfg", "Błąd w pliku konfiguracyjnym\n\nNie można otworzyć pliku konfiguracji %1: %2.",
         "Nie można zapisać pliku konfiguracji %1: %2", "Vavizoz.cfg: "},
        {"Exp.dat",
         "Nie można otworzyć pliku zapamiętanych wartości %1: %2. Wartości zadane nie zostały odtworzone.", nullptr,
         "Exp.dat: "},
        {"Obrazy.gfc", "Obrazy.gfc: nie odczytano żadnego okna, nie można otworzyć pliku %1: %2.",
         "Nie można zapisać pliku obrazów synoptycznych %1: %2", "Obrazy.gfc: "},
    };
    for (const auto& f : files)
        for (const test_support::FileBlocker& b : test_support::FileBlockers()) {
            SCOPED_TRACE(std::string(f.name) + " is " + b.what);
            main.reset();
            messages = FakeMessages();
            for (const auto& e : fs::directory_iterator(program.path()))
                fs::remove_all(e.path());
            WriteTestConfig(program.path());
            const fs::path entry = program / f.name;
            fs::remove(entry);
            b.make(entry);
            const test_support::EntrySnapshot before = test_support::Snapshot(entry);
            const QString path = program.qpath() + "/" + f.name;
            const QString reason = QString::fromStdString(platform::fileProblemText(b.problem));

            Start();
            EXPECT_EQ(MessageTexts(), std::vector<QString>{QString::fromUtf8(f.opening).arg(path, reason)});
            EXPECT_EQ(EventTexts(program.path(), archive::kEventDamagedFile),
                      std::vector<std::string>{f.event + platform::fileProblemText(b.problem)});
            EXPECT_EQ(main->EditMode(), 0);
            EXPECT_TRUE(main->Zadanie()->Active());
            ASSERT_EQ(users->Users().Count(), 1u);
            EXPECT_EQ(users->Users().At(0)->Name(), "ADMIN");

            // The values every 10 s: a values file that cannot be replaced is said where the
            // hints go.
            main->EvTimer();
            if (std::string(f.name) == "Exp.dat") {
                EXPECT_EQ(main->HintText(), QString::fromUtf8("Nie można zapisać pliku zapamiętanych wartości %1: %2")
                                                .arg(path, reason));
            }
            messages.shown.clear();
            main->SetEditMode(1);
            parts.calls.clear();
            main->Zapisz1Click();
            // The Variable and Alarm tables describe the configuration as saved: an empty one
            // that could not be saved leaves them as they are.
            const bool configSaved = std::string(f.name) != "Vavizoz.cfg";
            EXPECT_EQ(parts.Called("RebuildVariableTable"), configSaved);
            EXPECT_EQ(parts.Called("RebuildAlarmTable"), configSaved);
            users->ZachowajClick();
            if (f.saving) {
                const QString saving = QString::fromUtf8(f.saving).arg(path, reason);
                const std::vector<QString> texts = MessageTexts();
                EXPECT_NE(std::find(texts.begin(), texts.end(), saving), texts.end()) << saving.toStdString();
            }
            main->SetEditMode(0);
            users->Users().SetDefaultLevel(2);
            QCloseEvent close;
            QApplication::sendEvent(main.get(), &close);
            ASSERT_TRUE(close.isAccepted());
            EXPECT_EQ(test_support::Snapshot(entry), before);
        }
}

// A screens file that could not be read whole and a values file that could not be opened are
// logged as every other damaged file is: one row each, naming the file and why.
TEST_F(StartTest, DamagedScreensOrValuesFileLeavesOneEventRow)
{
    namespace fs = std::filesystem;
    WriteTestConfig(program.path());
    Start();
    main->SetEditMode(1);
    main->EditAddOknoExecute();
    main->Zapisz1Click();
    const std::vector<uint8_t> oneWindow = *platform::readFile(program / "Obrazy.gfc");
    ASSERT_GT(oneWindow.size(), 10u);
    const auto screens = [](std::vector<uint8_t> bytes) {
        return [bytes](const fs::path& p) { ASSERT_TRUE(platform::writeFileAtomic(p / "Obrazy.gfc", bytes)); };
    };
    std::vector<uint8_t> cut = oneWindow;
    cut.insert(cut.end(), oneWindow.begin(), oneWindow.begin() + std::ptrdiff_t(oneWindow.size() / 2));
    std::vector<uint8_t> flipped = oneWindow;
    flipped[0] ^= 0xff;
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::string event;
    } cases[] = {
        {"Obrazy.gfc cut inside its second window", screens(cut),
         "Uszkodzony plik: Obrazy.gfc; okno 2 (bajt " + std::to_string(oneWindow.size()) + ")"},
        {"Obrazy.gfc with its first byte flipped", screens(flipped), "Uszkodzony plik: Obrazy.gfc; okno 1 (bajt 0)"},
        {"a folder in the place of Obrazy.gfc",
         [](const fs::path& p) { fs::create_directories(p / "Obrazy.gfc" / "x"); },
         "Obrazy.gfc: w miejscu pliku jest folder"},
        {"a folder in the place of Exp.dat",
         [](const fs::path& p) {
             fs::remove(p / "Exp.dat");
             fs::create_directories(p / "Exp.dat" / "x");
         },
         "Exp.dat: w miejscu pliku jest folder"},
        {"a pipe in the place of Exp.dat, which cannot be read as a file",
         [](const fs::path& p) {
             fs::remove(p / "Exp.dat");
             ASSERT_EQ(::mkfifo((p / "Exp.dat").c_str(), 0600), 0);
         },
         "Exp.dat: to nie jest zwykły plik"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        main.reset();
        messages = FakeMessages();
        for (const auto& e : fs::directory_iterator(program.path()))
            fs::remove_all(e.path());
        WriteTestConfig(program.path());
        c.make(program.path());
        Start();
        EXPECT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(EventTexts(program.path(), archive::kEventDamagedFile), std::vector<std::string>{c.event});
    }
}

// A configuration file that is there but does not load runs an empty configuration; the event
// log keeps one row naming the file and why, whether it was met at start or chosen with
// "Otwórz...", and the file is left as it is, also by the end.
TEST_F(StartTest, ConfigurationThatDoesNotLoadLeavesOneEventRowAndTheFileAsItIs)
{
    namespace fs = std::filesystem;
    using Bytes = std::vector<uint8_t>;
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
        const char* event;
    };
    const auto bytesOf = [](const fs::path& cfg, const std::function<void(Bytes&)>& change) {
        Bytes b = *platform::readFile(cfg);
        change(b);
        ASSERT_TRUE(platform::writeFileAtomic(cfg, b));
    };
    const Case cases[] = {
        {"version tag 774",
         [&](const fs::path& cfg) { bytesOf(cfg, [](Bytes& b) { b[0] = 774 & 0xff, b[1] = 774 >> 8; }); },
         "Uszkodzony plik: Vavizoz.cfg; nieznana wersja 774"},
        {"an empty file", [](const fs::path& cfg) { fs::resize_file(cfg, 0); },
         "Uszkodzony plik: Vavizoz.cfg; brak znacznika wersji"},
        {"a head cut inside the port records", [](const fs::path& cfg) { fs::resize_file(cfg, 1000); },
         "Uszkodzony plik: Vavizoz.cfg; zapis ucięty lub niespójny"},
        {"cut short inside the last object",
         [](const fs::path& cfg) { fs::resize_file(cfg, fs::file_size(cfg) - 3); },
         "Uszkodzony plik: Vavizoz.cfg; zapis ucięty lub niespójny"},
        {"a kind code without a prototype",
         [](const fs::path& cfg) {
             std::ofstream f(cfg, std::ios::binary | std::ios::app);
             const uint32_t unknownKind = 999999;
             f.write(reinterpret_cast<const char*>(&unknownKind), 4);
         },
         "Uszkodzony plik: Vavizoz.cfg; nieznany typ obiektu"},
        {"a folder in its place",
         [](const fs::path& cfg) {
             fs::remove(cfg);
             fs::create_directory(cfg);
             std::ofstream(cfg / "inside") << "kept";
         },
         "Vavizoz.cfg: w miejscu pliku jest folder"},
    };
    for (const Case& c : cases)
        for (const bool chosen : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (chosen ? ", chosen with Otwórz" : ", at start"));
            main.reset();
            messages = FakeMessages();
            for (const auto& e : fs::directory_iterator(program.path()))
                fs::remove_all(e.path());
            TempFolder other;
            WriteTestConfig(program.path());
            const fs::path folder = chosen ? fs::path(other.path()) : fs::path(program.path());
            if (chosen)
                WriteTestConfig(folder.string());
            const fs::path cfg = folder / "Vavizoz.cfg";
            c.damage(cfg);
            if (HasFatalFailure())
                return;
            const test_support::EntrySnapshot before = test_support::Snapshot(cfg);
            const std::optional<Bytes> bytes = fs::is_regular_file(cfg) ? platform::readFile(cfg) : std::nullopt;

            Start();
            if (chosen) {
                EXPECT_TRUE(messages.shown.empty());
                folders.answers.push_back(other.qpath());
                main->Odczyt1Click();
            }
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_TRUE(messages.shown[0].text.startsWith(QString::fromUtf8("Błąd w pliku konfiguracyjnym")));
            EXPECT_EQ(EventTexts(program.path(), archive::kEventDamagedFile), std::vector<std::string>{c.event});

            users->Users().SetDefaultLevel(2);
            QCloseEvent close;
            QApplication::sendEvent(main.get(), &close);
            ASSERT_TRUE(close.isAccepted());
            main.reset();
            EXPECT_EQ(test_support::Snapshot(cfg), before);
            if (bytes) {
                EXPECT_EQ(*platform::readFile(cfg), *bytes);
            }
        }
}

// A configuration whose values list holds two set-points, Zadana (id 1) and Druga (id 2), with
// its values file; returns that file's bytes.
std::vector<uint8_t> WriteTwoSetPoints(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    TSystem s;
    s.Init();
    auto* values = static_cast<TSlownik*>(s.FindList(kKindValuesList));
    const std::pair<const char*, double> points[] = {{"Zadana", 1234567.25}, {"Druga", 7.5}};
    int32_t id = 1;
    for (const auto& [name, value] : points) {
        auto* v = static_cast<TZmiennaNum*>(values->FindByType(0)->Clone());
        v->SetName(name);
        v->id = id++;
        v->SetFlags(zfWritable, 1);
        values->AddChild(v);
        v->Update(value);
    }
    EXPECT_TRUE(SaveConfigFile(s, folder + "/Vavizoz.cfg", DefaultPortRecords()));
    EXPECT_TRUE(s.SaveValues(folder + "/Exp.dat"));
    return *platform::readFile(std::filesystem::path(folder) / "Exp.dat");
}

// The entries of a folder whose names start so.
std::vector<std::filesystem::path> EntriesStarting(const std::filesystem::path& folder, const std::string& start)
{
    std::vector<std::filesystem::path> found;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind(start, 0) == 0)
            found.push_back(e.path());
    return found;
}

// A values file the program did not write: the records before the damage are restored, the
// file is told in a box, on the status line and in the event log with the set-points it did
// not restore, and it is moved aside whole before the first save writes a new one. A sound
// or a missing file is not told and nothing is moved.
TEST_F(StartTest, DamagedValuesFileIsToldAndKeptAsideBeforeItIsReplaced)
{
    namespace fs = std::filesystem;
    const std::vector<uint8_t> sound = WriteTwoSetPoints(program.path());
    ASSERT_EQ(sound.size(), 2u + 2 * 16);
    const auto cut = [&](size_t n) { return std::vector<uint8_t>(sound.begin(), sound.begin() + n); };
    std::vector<uint8_t> noise(61);
    std::mt19937 gen(2024);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(gen());
    ASSERT_FALSE(noise[0] == 0x01 && noise[1] == 0x04); // not the tag 1025
    std::vector<uint8_t> database;
    {
        TempFolder scratch;
        platform::tables::Database db;
        ASSERT_TRUE(db.open(scratch / "x.db", platform::tables::Database::Mode::CreateAnew));
        ASSERT_TRUE(db.exec("CREATE TABLE t (a INTEGER)"));
        db.close();
        database = *platform::readFile(scratch / "x.db");
    }

    const struct {
        const char* what;
        std::optional<std::vector<uint8_t>> file; // nullopt: no file
        int notRestored;                          // -1: not told
        bool zadanaRestored;
    } cases[] = {
        {"sound", sound, -1, true},
        {"missing", std::nullopt, -1, false},
        {"cut inside the second record's value", cut(30), 1, true},
        {"cut after the second record's valid field", cut(26), 1, true},
        {"cut inside the second record's id", cut(20), 1, true},
        {"cut inside the first record", cut(17), 2, false},
        {"empty", std::vector<uint8_t>{}, 2, false},
        {"random bytes", noise, 2, false},
        {"an SQLite database", database, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        main.reset();
        messages = FakeMessages();
        for (const auto& e : fs::directory_iterator(program.path()))
            fs::remove_all(e.path());
        WriteTwoSetPoints(program.path());
        if (c.file) {
            ASSERT_TRUE(platform::writeFileAtomic(program / "Exp.dat", *c.file));
        } else {
            fs::remove(program / "Exp.dat");
        }

        Start();
        auto* values = static_cast<TSlownik*>(system.FindList(kKindValuesList));
        TZmienna* zadana = values->FindById(1);
        TZmienna* druga = values->FindById(2);
        ASSERT_NE(zadana, nullptr);
        ASSERT_NE(druga, nullptr);
        EXPECT_EQ(zadana->TestFlags(zfValid) != 0, c.zadanaRestored);
        if (c.zadanaRestored) {
            EXPECT_EQ(zadana->GetValue(nullptr), 1234567.25);
        }
        EXPECT_EQ(druga->TestFlags(zfValid) != 0, c.notRestored < 0 && c.file.has_value());

        const std::vector<fs::path> aside = EntriesStarting(program.path(), "Exp.damaged-");
        if (c.notRestored < 0) {
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_TRUE(aside.empty());
            EXPECT_EQ(EventText(program.path(), archive::kEventDamagedFile), "");
            continue;
        }
        ASSERT_EQ(aside.size(), 1u);
        const std::string asideName = aside[0].filename().string();
        EXPECT_TRUE(std::regex_match(asideName, std::regex(R"(Exp\.damaged-\d{8}-\d{6}\.dat)"))) << asideName;
        EXPECT_EQ(*platform::readFile(aside[0]), *c.file);
        EXPECT_FALSE(fs::exists(program / "Exp.dat"));
        const QString told = QString::fromUtf8("Plik zapamiętanych wartości Exp.dat jest uszkodzony. Nie odtworzono "
                                               "%1 z 2 wartości zadanych. Uszkodzony plik przeniesiono do %2.")
                                 .arg(c.notRestored)
                                 .arg(QString::fromStdString(asideName));
        ASSERT_EQ(MessageTexts(), std::vector<QString>{told});
        EXPECT_EQ(messages.shown[0].icon, MsgIcon::Warning);
        EXPECT_EQ(main->HintText(), told);
        EXPECT_EQ(EventText(program.path(), archive::kEventDamagedFile),
                  "Uszkodzony plik: Exp.dat; nie odtworzono wartości: " + std::to_string(c.notRestored));

        // The first tick writes a new file of what the set-points hold; the damaged one stays.
        main->EvTimer();
        TSystem reread;
        reread.Init();
        auto* rereadList = static_cast<TSlownik*>(reread.FindList(kKindValuesList));
        for (int32_t id : {1, 2}) {
            auto* v = static_cast<TZmiennaNum*>(rereadList->FindByType(0)->Clone());
            v->id = id;
            rereadList->AddChild(v);
        }
        reread.InvalidateAllValues();
        ValuesRestore restore;
        EXPECT_EQ(reread.LoadValues(program / "Exp.dat", nullptr, &restore), kValuesEnd);
        EXPECT_FALSE(restore.damaged);
        EXPECT_EQ(rereadList->FindById(1)->TestFlags(zfValid) != 0, c.zadanaRestored);
        users->Users().SetDefaultLevel(2);
        QCloseEvent close;
        QApplication::sendEvent(main.get(), &close);
        ASSERT_TRUE(close.isAccepted());
        EXPECT_EQ(*platform::readFile(aside[0]), *c.file);
        EXPECT_EQ(EntriesStarting(program.path(), "Exp.damaged-").size(), 1u);
    }
}

// Control bytes in Kalvero.ini (a NUL spoils the line it is in): the file is named in a box and
// in the event log, what can still be read counts, and the file is left as it is. Tab and the
// end-of-file mark are text.
TEST_F(StartTest, SettingsFileWithControlBytesIsNamedAndReadAsFarAsItCanBe)
{
    using namespace std::string_literals;
    const struct {
        const char* what;
        std::string ini;
        bool named;
        std::vector<std::string> tcp; // StartTcpServer calls
    } cases[] = {
        {"NUL bytes in place of a section's start",
         "[Application]\r\nTcpPort=5000\r\n"s + std::string(40, '\0') + "rver]\r\nPort=6001\r\n", true,
         {"StartTcpServer 5000"}},
        {"a control byte in a comment", "; stary\x02 plik\r\n[Application]\r\nTcp=0\r\n"s, true, {}},
        {"tab and the end-of-file mark", "; stary\tplik\r\n[Application]\r\nTcpPort=5000\r\n\x1a"s, false,
         {"StartTcpServer 5000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        main.reset();
        messages = FakeMessages();
        parts.calls.clear();
        for (const auto& e : std::filesystem::directory_iterator(program.path()))
            std::filesystem::remove_all(e.path());
        Start(c.ini);
        EXPECT_EQ(parts.Calls("StartTcpServer"), c.tcp);
        EXPECT_EQ(*platform::readFile(program / "Kalvero.ini"), std::vector<uint8_t>(c.ini.begin(), c.ini.end()));
        if (!c.named) {
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_EQ(EventText(program.path(), archive::kEventDamagedFile), "");
            continue;
        }
        ASSERT_EQ(MessageTexts(),
                  std::vector<QString>{QString::fromUtf8("Plik ustawień %1/Kalvero.ini jest uszkodzony: plik nie jest "
                                                         "tekstem (zawiera znaki sterujące). Obowiązuje to, co dało "
                                                         "się z niego odczytać; pozostałe ustawienia mają wartości "
                                                         "domyślne.")
                                           .arg(program.qpath())});
        EXPECT_EQ(messages.shown[0].icon, MsgIcon::Warning);
        EXPECT_EQ(EventText(program.path(), archive::kEventDamagedFile), "Uszkodzony plik: Kalvero.ini");
    }
}

TEST_F(StartTest, ShutDownStopsPollingSavesValuesClosesPortsAndLogsTheEnd)
{
    WriteTestConfig(program.path());
    Start();
    users->Users().SetDefaultLevel(2);
    std::filesystem::remove(program / "Exp.dat");
    parts.calls.clear();

    QCloseEvent close;
    QApplication::sendEvent(main.get(), &close);
    EXPECT_TRUE(close.isAccepted());
    EXPECT_EQ(main->Zadanie(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(program / "Exp.dat"));
    EXPECT_FALSE(main->Timer1().isActive());

    // The destroy handler closes every port under its lock.
    std::atomic<bool> released{false};
    std::atomic<bool> holding{false};
    std::thread holder([&] {
        TPortLock lock(Ports[42]);
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        released = true;
    });
    ASSERT_TRUE(WaitFor([&] { return holding.load(); }));
    main.reset();
    EXPECT_TRUE(released.load()) << "the destroy handler did not wait for port 42's lock";
    holder.join();
    EXPECT_EQ(parts.calls, (std::vector<std::string>{"FreeDdeServer", "LogEvent 2 System", "CloseTables"}));
    EXPECT_EQ(EventRows(program.path()),
              (std::vector<std::pair<int, std::string>>{{1, "System"}, {2, "System"}}));
}

TEST_F(StartTest, RefusedCloseKeepsEverythingRunning)
{
    Start();
    QCloseEvent close;
    QApplication::sendEvent(main.get(), &close);
    EXPECT_FALSE(close.isAccepted());
    ASSERT_NE(main->Zadanie(), nullptr);
    EXPECT_TRUE(main->Zadanie()->Active());
}

} // namespace
} // namespace kalvero::test
