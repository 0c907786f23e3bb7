// The whole program, as main() runs it, on the demo's program folder. Closing the main window
// ends the program although the alarm window or the alarm pop-up, windows of their own, are
// still open: the event loop returns within seconds, "Koniec programu" is the last event, every
// table is closed, and the LinkTCP and web ports and the DDE socket are free for the next
// start. A start whose ports are taken says so in the status line and in the event log.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "kalvero/alarms/AlarmBox.h"
#include "kalvero/alarms/WAlarms.h"
#include "kalvero/app/MainForm.h"
#include "kalvero/app/Program.h"
#include "kalvero/app/ProgramParts.h"
#include "kalvero/devices/DeviceArchive.h"
#include "kalvero/editor/PropertyPages.h"
#include "kalvero/model/Alarm.h"
#include "kalvero/model/ArchiveTrigger.h"
#include "kalvero/screens/Designer.h"
#include "kalvero/screens/DialogObiekt.h"
#include "kalvero/screens/Okno.h"
#include "kalvero/screens/ScreenServices.h"
#include "kalvero/screens/elements/gauge/PGauge.h"
#include "kalvero/studio/DialogStudio.h"
#include "kalvero/users/Users.h"
#include "kalvero/views/Tabele.h"
#include "platform/datetime/Clock.h"
#include "platform/fileio/AtomicFile.h"
#include "tests/shell/MainFormTestSupport.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"

namespace kalvero::test {
namespace {

namespace fs = std::filesystem;

// A server socket holding a port, as a first running program does.
class PortHolder {
public:
    explicit PortHolder(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(uint16_t(port));
        held_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 1) == 0;
    }
    ~PortHolder() { ::close(fd_); }
    bool Held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

// The demo's program folder in a temporary folder, its servers on the given ports.
struct DemoFolder {
    DemoFolder(int tcpPort, int webPort) : dir("program-run"), program(dir.path() / "program"), run(dir.path() / "run")
    {
        fs::create_directories(run);
        laidOut = test_support::RunCommand(std::string(KALVERO_DEMO_TOOL) + " '" + program.string() + "' >/dev/null")
                      .status == 0;
        WriteSettings(std::to_string(tcpPort), webPort);
        ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    }
    // [TcpServer] Port as written.
    void WriteSettings(const std::string& tcpPort, int webPort)
    {
        // The demo's default level may close the program; no question at the end.
        std::ofstream(program / "Kalvero.ini")
            << "[Application]\r\nTest=1\r\nAppDir=Demo\r\nExitDlg=0\r\n[TcpServer]\r\nActive=1\r\nPort=" << tcpPort
            << "\r\n[WebSvr]\r\nActive=1\r\nPort=" << webPort << "\r\n";
    }
    ~DemoFolder() { ::unsetenv("XDG_RUNTIME_DIR"); }

    test_support::TempDir dir;
    fs::path program;
    fs::path run;
    bool laidOut = false;
};

// True when a server could listen on the port now.
bool PortFree(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(uint16_t(port));
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    return free;
}

TEST(ProgramEnd, ClosingTheMainWindowEndsTheProgramWhateverWindowIsOpen)
{
    struct Case {
        const char* what;
        std::function<QWidget*(TProgramParts&)> open;
    };
    const Case cases[] = {
        {"the alarm window",
         [](TProgramParts& p) -> QWidget* {
             p.Alarms().ShowAlarmWindow();
             return p.Alarms().AlarmWindow();
         }},
        {"the alarm pop-up",
         [](TProgramParts& p) -> QWidget* {
             p.Alarms().AlarmBox().ShowAlarm(QStringLiteral("Alarm"), fs::path(), false);
             return &p.Alarms().AlarmBox();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int tcpPort = test_support::FreeServerPort();
        const int webPort = test_support::FreeServerPort();
        DemoFolder demo(tcpPort, webPort);
        ASSERT_TRUE(demo.laidOut);
        const fs::path& program = demo.program;
        // The DDE service is named after the executable.
        const fs::path sockets = demo.run / "kalvero-dde";
        auto socketThere = [&] {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(sockets, ec))
                if (e.path().extension() == ".dde")
                    return true;
            return false;
        };

        bool opened = false, timedOut = false;
        bool serving[3] = {};
        // Ends a program that keeps running; it goes with this case, so no later test gets it.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        TProgramRun r;
        r.programFolder = QString::fromStdString(program.string());
        r.started = [&](TMainForm& main, TProgramParts& parts) {
            QWidget* window = c.open(parts);
            opened = window && window->isVisible() && window->isWindow();
            serving[0] = !PortFree(tcpPort);
            serving[1] = !PortFree(webPort);
            serving[2] = socketThere();
            // "W&yjście", as the user closes the program.
            main.Action(TCommand::FileExit)->trigger();
            guard.start(10000);
        };
        const auto start = std::chrono::steady_clock::now();
        const int rc = RunProgram(r);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(opened);
        EXPECT_TRUE(serving[0]) << "LinkTCP";
        EXPECT_TRUE(serving[1]) << "web";
        EXPECT_TRUE(serving[2]) << "DDE";
        EXPECT_FALSE(timedOut) << "the program kept running after its main window closed";
        EXPECT_EQ(rc, 0);
        EXPECT_LT(took, std::chrono::seconds(10));
        // Every table is closed: Events.DB, the data folder's Variable, Alarm, alrtmp and the
        // month's data and alarm history stand alone, without SQLite's -wal and -shm.
        std::vector<std::string> companions;
        for (const auto& e : fs::recursive_directory_iterator(program)) {
            const std::string name = e.path().filename().string();
            if (name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal"))
                companions.push_back(fs::relative(e.path(), program).string());
        }
        EXPECT_EQ(companions, std::vector<std::string>{});
        const auto events = EventRows((program).string());
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().first, 2) << "the last event is not \"Koniec programu\"";
        EXPECT_TRUE(PortFree(tcpPort));
        EXPECT_TRUE(PortFree(webPort));
        EXPECT_FALSE(socketThere());
        // Whatever was left open goes with the program.
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    }
}

// A second start: the first program holds the LinkTCP and web ports. The start goes on, and
// the status line and the event log name both ports in Polish.
TEST(ProgramStart, TakenServerPortsAreSaidInTheStatusLineAndTheEventLog)
{
    const int tcpPort = test_support::FreeServerPort();
    const int webPort = test_support::FreeServerPort();
    const PortHolder tcp(tcpPort), web(webPort);
    ASSERT_TRUE(tcp.Held() && web.Held());
    DemoFolder demo(tcpPort, webPort);
    ASSERT_TRUE(demo.laidOut);

    QString status;
    TProgramRun r;
    r.programFolder = QString::fromStdString(demo.program.string());
    r.started = [&](TMainForm& main, TProgramParts&) {
        status = main.HintText();
        main.Action(TCommand::FileExit)->trigger();
    };
    EXPECT_EQ(RunProgram(r), 0);
    const QString linkTcp = QString::fromUtf8("Serwer LinkTCP nie działa: nie można otworzyć portu %1").arg(tcpPort);
    const QString www = QString::fromUtf8("Serwer www nie działa: nie można otworzyć portu %1").arg(webPort);
    EXPECT_TRUE(status.contains(linkTcp)) << status.toStdString();
    EXPECT_TRUE(status.contains(www)) << status.toStdString();
    EXPECT_EQ(EventTexts(demo.program, archive::kEventPortUnavailable), (std::vector<std::string>{www.toStdString(), linkTcp.toStdString()}));
}

// A LinkTCP port setting that is no port a client can be told: the start goes on without the
// server, and the status line and the event log name the value.
TEST(ProgramStart, ServerPortSettingThatIsNoPortIsSaidInTheStatusLineAndTheEventLog)
{
    DemoFolder demo(0, 0);
    ASSERT_TRUE(demo.laidOut);
    for (const std::string value : {"abc", "", "-1", "0", "99999", "4001x"}) {
        SCOPED_TRACE(value);
        demo.WriteSettings(value, test_support::FreeServerPort());
        QString status;
        TProgramRun r;
        r.programFolder = QString::fromStdString(demo.program.string());
        r.started = [&](TMainForm& main, TProgramParts&) {
            status = main.HintText();
            main.Action(TCommand::FileExit)->trigger();
        };
        EXPECT_EQ(RunProgram(r), 0);
        const QString said = QString::fromUtf8("Serwer LinkTCP nie działa: błędny numer portu „%1”")
                                 .arg(QString::fromStdString(value));
        EXPECT_TRUE(status.contains(said)) << status.toStdString();
        const std::vector<std::string> events = EventTexts(demo.program, archive::kEventPortUnavailable);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), said.toStdString());
    }
}

// The element dialog played by the test; every other prompt of the screens is refused.
class ScreenAnswers final : public TScreenPrompts {
public:
    std::optional<QString> InputQuery(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    void Message(QWidget*, const QString&, const QString&) override {}
    void Error(QWidget*, const QString&) override {}
    std::optional<DateTimeAnswer> PickDateTime(QWidget*, const QString&, const QString&, double, double) override
    {
        return std::nullopt;
    }
    std::optional<int> PickIndex(QWidget*, const QString&, const QString&, const QStringList&, int) override
    {
        return std::nullopt;
    }
    int RunDialog(QDialog& dialog) override { return run ? run(dialog) : QDialog::Rejected; }
    std::function<int(QDialog&)> run;
};

// The lines of `after` that `before` does not have, of a kalvero-cfg dump.
std::vector<std::string> NewLines(const std::string& tool, const fs::path& before, const fs::path& after)
{
    auto lines = [&](const fs::path& f) {
        std::vector<std::string> out;
        std::istringstream in(test_support::CommandOutput(tool + " '" + f.string() + "'"));
        for (std::string l; std::getline(in, l);)
            out.push_back(l);
        return out;
    };
    const std::vector<std::string> old = lines(before);
    std::vector<std::string> added;
    for (const std::string& l : lines(after))
        if (std::find(old.begin(), old.end(), l) == old.end())
            added.push_back(l);
    return added;
}

// What the user does between a start of the demo (run mode, the screens showing values) and
// "W&yjście", "Otwórz..." (a copy of the demo's configuration) or "Nowy...", against whether
// that asks "Czy zapisać konfigurację?", and what the answer leaves in the screens file and the
// configuration file: a file the user did not change stays byte for byte as it was, a changed
// one holds the change and nothing else.
TEST(ProgramClose, AsksToSaveOnlyWhatTheUserChanged)
{
    // How the configuration is left before the program ends.
    enum class Leave { Exit, Open, New };
    struct Session {
        TMainForm& main;
        ScreenAnswers& prompts;
        FakeDialogs& dialogs;
        TOkno* Screen() const { return Okno; }
        // "Tryb Edycji", and the window system's answer to it (activations, new sizes), as a
        // user sees it before doing anything else.
        void EditMode() const
        {
            main.Action(TCommand::OptionEditMode)->trigger();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    struct Case {
        const char* what;
        std::function<void(Session&)> work;
        bool asked;
        int answer;
        // The lines a screens dump and a configuration dump gain by the answer.
        std::vector<std::string> screensGain;
        std::vector<std::string> configGain;
        Leave leave = Leave::Exit;
        // After "Otwórz..." or "Nowy...", the end asks again (and is answered Nie): the change
        // is still there, or the new configuration's first screen window is in no file.
        bool askedAgain = false;
    };
    auto designer = [](Session& s) {
        // The screen window in front, then edit mode: it is the design surface.
        s.main.Action(TCommand::OptionScreens)->trigger();
        s.EditMode();
        return s.Screen();
    };
    // In edit mode, "Nazwa" typed into the table designer's first cell; its editor stays open.
    auto typeCell = [](Session& s) {
        s.EditMode();
        s.main.Action(TCommand::OptionTable)->trigger();
        auto* table = qobject_cast<TTabele*>(s.main.TableWindow());
        ASSERT_NE(table, nullptr);
        QTableWidget* grid = table->StringGrid1();
        grid->setCurrentCell(0, 0);
        grid->editItem(grid->item(0, 0));
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : grid->findChildren<QLineEdit*>())
            if (e->objectName() != QStringLiteral("Edit1") && e->isVisible())
                editor = e;
        ASSERT_NE(editor, nullptr);
        editor->setText(QStringLiteral("Nazwa"));
    };
    // The first gauge dragged by 40, 24 in the designer.
    auto moveGauge = [&](Session& s) {
        TOkno* w = designer(s);
        auto* gauge = w->findChild<TPGauge*>("PGauge1");
        ASSERT_NE(gauge, nullptr);
        TDesigner& d = w->Designer();
        const QPoint at = gauge->mapTo(w, QPoint(5, 5));
        d.MouseDown(gauge, Qt::LeftButton, {}, at);
        d.MouseMove(Qt::LeftButton, at + QPoint(40, 24));
        d.MouseUp(Qt::LeftButton, at + QPoint(40, 24));
    };
    const Case cases[] = {
        {"nothing", [](Session&) {}, false, mrNone, {}, {}},
        {"edit mode on and off",
         [](Session& s) {
             s.EditMode();
             s.EditMode();
         },
         false, mrNone, {}, {}},
        {"edit mode on", [](Session& s) { s.EditMode(); }, false, mrNone, {}, {}},
        {"the element dialog opened and cancelled",
         [&](Session& s) {
             TOkno* w = designer(s);
             w->Designer().Panel1Click(w->findChild<TPGauge*>("PGauge2"));
             s.prompts.run = [](QDialog&) { return int(QDialog::Rejected); };
             w->PopupMenu1()->findChild<QAction*>("Edycja1")->trigger();
         },
         false, mrNone, {}, {}},
        {"a cell typed in the table designer, not yet left", typeCell, true, mrYes, {}, {"w0k0=Nazwa"}},
        {"a cell typed in the table designer, then run mode and Otwórz...",
         [&](Session& s) {
             typeCell(s);
             s.EditMode();
         },
         true, mrYes, {}, {"w0k0=Nazwa"}, Leave::Open},
        {"a cell typed in the table designer, then Nowy...", typeCell, true, mrYes, {}, {"w0k0=Nazwa"}, Leave::New,
         true},
        {"a designer move, then Otwórz... answered Nie", moveGauge, true, mrNo, {}, {}, Leave::Open},
        {"a designer move, then Otwórz... answered Anuluj", moveGauge, true, mrCancel, {}, {}, Leave::Open, true},
        {"a designer move", moveGauge, true, mrYes, {"PGauge1 Left=60 Top=44 "}, {}},
        {"a designer move, not saved", moveGauge, true, mrNo, {}, {}},
        {"an element dialog edit",
         [&](Session& s) {
             TOkno* w = designer(s);
             w->Designer().Panel1Click(w->findChild<TPGauge*>("PGauge2"));
             s.prompts.run = [](QDialog& shown) {
                 auto& dlg = static_cast<TDialogObiekt&>(shown);
                 dlg.FormShow();
                 dlg.findChild<QLineEdit*>("Edit3")->setText(QStringLiteral("$Exp.Fala"));
                 dlg.OKBtnClick();
                 return dlg.result();
             };
             w->PopupMenu1()->findChild<QAction*>("Edycja1")->trigger();
         },
         true, mrYes, {"PGauge2 Left=240 Top=20 Width=200 Height=40 Hint=\"$Exp.Fala\""}, {}},
        {"a configuration editor edit",
         [](Session& s) {
             s.EditMode();
             s.dialogs.onExec = [](QDialog& shown) {
                 auto* studio = qobject_cast<TDialogStudio*>(&shown);
                 ASSERT_NE(studio, nullptr);
                 studio->show();
                 const QList<QTreeWidgetItem*> found =
                     studio->TreeView1->findItems(QStringLiteral("Licznik"), Qt::MatchExactly | Qt::MatchRecursive);
                 ASSERT_FALSE(found.isEmpty());
                 QTest::mouseClick(studio->TreeView1->viewport(), Qt::LeftButton, {},
                                   studio->TreeView1->visualItemRect(found.first()).center());
                 studio->ActionList1Update();
                 studio->Delete1->trigger();
                 studio->hide();
             };
             s.main.Action(TCommand::EditStudio)->trigger();
         },
         true, mrYes, {}, {"objects 8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DemoFolder demo(test_support::FreeServerPort(), test_support::FreeServerPort());
        ASSERT_TRUE(demo.laidOut);
        const fs::path folder = demo.program / "Demo";
        const fs::path before = demo.dir.path() / "before";
        fs::create_directories(before);
        for (const char* f : {"Obrazy.gfc", "Vavizoz.cfg"})
            fs::copy_file(folder / f, before / f);
        const fs::path another = demo.dir.path() / "Inna";
        fs::copy(folder, another, fs::copy_options::recursive);
        const fs::path made = demo.dir.path() / "Nowa";

        FakeMessages messages;
        FakeFolders folders;
        QString left; // the configuration folder after "Otwórz..." or "Nowy..."
        FakeDialogs dialogs;
        ScreenAnswers prompts;
        if (c.asked)
            messages.answers.push_back(c.answer);
        bool shown = false;
        TProgramRun r;
        r.programFolder = QString::fromStdString(demo.program.string());
        r.messages = &messages;
        r.dialogs = &dialogs;
        r.folders = &folders;
        r.started = [&](TMainForm& main, TProgramParts&) {
            ScreenServices().prompts = &prompts;
            // The screens run: a gauge shows its variable's value, not what the file keeps.
            TPGauge* gauge = Okno ? Okno->findChild<TPGauge*>("PGauge1") : nullptr;
            shown = gauge && QTest::qWaitFor([&] { return gauge->Text() != gauge->StoredText(); }, 5000);
            // The demo's administrator, as "Logowanie.." leaves him.
            TUsersList* users = main.Users();
            users->SetLoggedIn(users->FindUser("ADMIN", ""));
            main.ApplyRights(users->EffectiveLevel());
            Session s{main, prompts, dialogs};
            c.work(s);
            if (c.leave != Leave::Exit) {
                const bool open = c.leave == Leave::Open;
                folders.answers.push_back(QString::fromStdString((open ? another : made).string()));
                main.Action(open ? TCommand::FileOpen : TCommand::FileNew)->trigger();
                left = main.ConfigFolder();
            }
            main.Action(TCommand::FileExit)->trigger();
        };
        EXPECT_EQ(RunProgram(r), 0);
        EXPECT_TRUE(shown) << "no value reached the screen";
        size_t questions = 0;
        for (const ShownMessage& m : messages.shown)
            questions += m.text == QString::fromUtf8("Czy zapisać konfigurację?");
        EXPECT_EQ(questions, (c.asked ? 1u : 0u) + (c.askedAgain ? 1u : 0u));
        if (c.leave != Leave::Exit) {
            // Anuluj keeps the configuration; any other answer goes on to the one chosen.
            const fs::path expected = c.answer == mrCancel ? folder : c.leave == Leave::Open ? another : made;
            std::error_code none;
            EXPECT_TRUE(fs::equivalent(fs::path(left.toStdString()), expected, none)) << left.toStdString();
        }
        const std::string cfg = KALVERO_CFG_TOOL;
        const auto screensGain = NewLines(cfg + " screens dump", before / "Obrazy.gfc", folder / "Obrazy.gfc");
        const auto configGain = NewLines(cfg + " dump", before / "Vavizoz.cfg", folder / "Vavizoz.cfg");
        auto holds = [](const std::vector<std::string>& gained, const std::vector<std::string>& wanted) {
            if (gained.size() != wanted.size())
                return false;
            for (size_t i = 0; i < wanted.size(); ++i)
                if (gained[i].find(wanted[i]) == std::string::npos)
                    return false;
            return true;
        };
        EXPECT_TRUE(holds(screensGain, c.screensGain)) << ::testing::PrintToString(screensGain);
        EXPECT_TRUE(holds(configGain, c.configGain)) << ::testing::PrintToString(configGain);
        for (const char* f : {"Obrazy.gfc", "Vavizoz.cfg"}) {
            const bool gained = std::string(f) == "Obrazy.gfc" ? !c.screensGain.empty() : !c.configGain.empty();
            if (!gained) {
                EXPECT_TRUE(*platform::readFile(folder / f) == *platform::readFile(before / f)) << f << " changed";
            }
        }
    }
}

// An empty program folder holding only its settings (the servers on free ports, no question at
// the end), started from a working folder of its own that must stay empty.
struct EmptyPlant {
    EmptyPlant() : dir("plant"), program(dir.path() / "program"), work(dir.path() / "work"), run(dir.path() / "run")
    {
        for (const fs::path& f : {program, work, run})
            fs::create_directories(f);
        std::ofstream(program / "Kalvero.ini") << "[Application]\r\nExitDlg=0\r\n[TcpServer]\r\nPort="
                                               << test_support::FreeServerPort() << "\r\n[WebSvr]\r\nPort="
                                               << test_support::FreeServerPort() << "\r\n";
        ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        fs::current_path(work);
    }
    ~EmptyPlant()
    {
        fs::current_path(before);
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::vector<std::string> WorkEntries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(work))
            names.push_back(e.path().filename().string());
        return names;
    }

    const fs::path before = fs::current_path();
    test_support::TempDir dir;
    fs::path program, work, run;
};

// What the user builds in the configuration editor: an expression, an archive trigger storing it
// every second and an alarm raised while it is above 10, each made from its list's prototype
// and given its properties as the properties dialog does.
struct PlantObjects {
    TZmienna* expression = nullptr;
    TZmienna* trigger = nullptr;
    TZmienna* alarm = nullptr;
};

TZmienna* AddFromPrototype(TSystem& system, int32_t listKind, const std::function<void(PropertyForm&)>& fill)
{
    auto* list = static_cast<TSlownik*>(system.FindList(listKind));
    TZmienna* made = list->FindByType(0)->Clone();
    made->SetNextLink(nullptr);
    made->SetParent(list);
    made->id = kAutoId;
    PropertyForm form = ReadProperties(*made);
    fill(form);
    const ApplyOutcome applied = ApplyProperties(*made, form);
    EXPECT_TRUE(applied.ok()) << applied.messageId << " " << applied.message;
    made->SetFlags(zfUser, 1);
    list->AddChild(made);
    return made;
}

PlantObjects BuildPlant(TSystem& system)
{
    PlantObjects p;
    p.expression = AddFromPrototype(system, kKindValuesList, [](PropertyForm& f) {
        f.name = "Fala";
        f.expression = "50";
    });
    std::string path;
    p.expression->GetPath(path);
    p.trigger = AddFromPrototype(system, kKindArchiveList, [&](PropertyForm& f) {
        f.name = "ArchFala";
        f.source = path;
        f.mode = "TRUE";
        f.triggerPeriod = "00:00:01";
    });
    p.alarm = AddFromPrototype(system, kKindAlarmList, [&](PropertyForm& f) {
        f.name = "AlarmFala";
        f.condition = path + ">10";
        f.message = "Fala";
    });
    return p;
}

// Rows of a month's table of the data folder with that Id (-1: every row); -1 when it cannot
// be read.
int64_t TableRows(const fs::path& dataFolder, const std::string& table, int64_t id = -1)
{
    namespace tables = platform::tables;
    tables::Database db;
    tables::Statement st;
    if (!db.open(dataFolder / archive::tableFileName(table), tables::Database::Mode::ReadOnly) ||
        !db.prepare("SELECT count(*) FROM " + tables::quoteIdentifier(table) + (id == -1 ? "" : " WHERE \"Id\" = ?"),
                    st))
        return -1;
    if (id != -1)
        st.bindInt(1, id);
    return st.step() == tables::Statement::Step::Row ? st.int64At(0) : -1;
}

std::string ThisMonth(std::string (*name)(archive::YearMonth))
{
    return name(archive::YearMonth::of(archive::daysToMs(platform::systemClock().now())));
}

// A user starts the program on an empty folder, logs in, builds an archived, alarmed
// expression in edit mode, answers OK to "Zapisz" and returns to run mode: from that first run
// on, without a restart, the data folder of the program folder holds the Variable table
// naming the trigger, the month's data table its samples and the month's alarm history the
// alarm, and the alarm window is up. Nothing is written into the working folder.
TEST(ProgramPlant, APlantBuiltOnAnEmptyFolderArchivesAndRaisesAlarmsFromTheFirstRun)
{
    EmptyPlant plant;
    const fs::path data = plant.program / "DANE";
    FakeMessages messages;
    FakeDialogs dialogs;
    FakeFolders folders;
    PlantObjects made;
    bool dataFolderAtStart = true, sameAgain = false, archived = false, alarmed = false, windowUp = false;
    std::vector<std::string> variables;
    TProgramRun r;
    r.programFolder = QString::fromStdString(plant.program.string());
    r.messages = &messages;
    r.dialogs = &dialogs;
    r.folders = &folders;
    r.started = [&](TMainForm& main, TProgramParts& parts) {
        // "Alarmy" before anything is saved: an empty window, and still no table anywhere.
        main.Action(TCommand::OptionAlarms)->trigger();
        dataFolderAtStart = fs::exists(data);
        TUsersList* users = main.Users();
        users->SetLoggedIn(users->FindUser("ADMIN", ""));
        main.ApplyRights(users->EffectiveLevel());
        main.Action(TCommand::OptionEditMode)->trigger();
        made = BuildPlant(main.System());
        main.Action(TCommand::FileSave)->trigger();
        // A second save with nothing changed writes the same files again.
        const auto cfg = platform::readFile(plant.program / "Vavizoz.cfg");
        const auto screens = platform::readFile(plant.program / "Obrazy.gfc");
        main.Action(TCommand::FileSave)->trigger();
        sameAgain = cfg && screens && platform::readFile(plant.program / "Vavizoz.cfg") == cfg &&
                    platform::readFile(plant.program / "Obrazy.gfc") == screens;
        main.Action(TCommand::OptionEditMode)->trigger();
        archived = QTest::qWaitFor(
            [&] { return TableRows(data, ThisMonth(archive::dataTableName), made.trigger->id) > 0; }, 10000);
        alarmed = QTest::qWaitFor(
            [&] {
                return TableRows(data, ThisMonth(archive::alarmTableName), kAlarmSourceBase + made.alarm->id) > 0;
            },
            10000);
        windowUp = parts.Alarms().AlarmWindow() && parts.Alarms().AlarmWindow()->isVisible();
        platform::tables::Database db;
        platform::tables::Statement st;
        if (db.open(data / "Variable.DB", platform::tables::Database::Mode::ReadOnly) &&
            db.prepare("SELECT \"Id\", \"Name\" FROM \"Variable\"", st))
            while (st.step() == platform::tables::Statement::Step::Row)
                variables.push_back(std::to_string(st.int64At(0)) + " " + std::string(st.textAt(1)));
        main.Action(TCommand::FileExit)->trigger();
    };
    EXPECT_EQ(RunProgram(r), 0);
    EXPECT_FALSE(dataFolderAtStart) << "a start without a configuration makes no data folder";
    EXPECT_TRUE(sameAgain) << "a save with nothing changed changed the files";
    EXPECT_TRUE(archived) << "no sample in the month's data table";
    EXPECT_TRUE(alarmed) << "no alarm in the month's alarm history";
    EXPECT_TRUE(windowUp) << "the alarm window did not open";
    EXPECT_EQ(variables, std::vector<std::string>{"0 ArchFala"});
    EXPECT_EQ(plant.WorkEntries(), std::vector<std::string>{});
    for (const ShownMessage& m : messages.shown)
        EXPECT_EQ(m.text, QString::fromUtf8("Czy zapisać konfigurację?"));
}

// A running plant, "Zapisz jako..." or "Nowy..." onto a folder that cannot take the
// configuration: the message names what failed, and the running configuration stays where it
// was, its folders, alarm tables and devices' download folder unchanged, archiving on in its
// own data folder. (As root a read-only folder takes everything, so none is among the cases.)
TEST(ProgramPlant, ASaveElsewhereThatFailsLeavesTheConfigurationWhereItWas)
{
    struct Case {
        const char* what;
        TCommand command;
        // Lays out the chosen folder under `base`; returns it.
        std::function<fs::path(const fs::path& base)> make;
        bool asksToReplace;
        const char* says; // the start of the message; %1 the chosen folder
    };
    const auto folderAt = [](const char* name) {
        return [name](const fs::path& base) {
            fs::create_directories(base / "cel" / name / "inside");
            return base / "cel";
        };
    };
    const Case cases[] = {
        {"Zapisz jako, a folder in the place of Vavizoz.cfg", TCommand::FileSaveAs, folderAt("Vavizoz.cfg"), true,
         "Nie można zapisać pliku konfiguracji %1/Vavizoz.cfg: "},
        {"Zapisz jako, a folder in the place of Obrazy.gfc", TCommand::FileSaveAs, folderAt("Obrazy.gfc"), true,
         "Nie można zapisać pliku obrazów synoptycznych %1/Obrazy.gfc: "},
        {"Zapisz jako, a file in the place of DANE", TCommand::FileSaveAs,
         [](const fs::path& base) {
             fs::create_directories(base / "cel");
             std::ofstream(base / "cel" / "DANE") << "plik";
             return base / "cel";
         },
         false, "Nie można utworzyć katalogu danych %1/DANE."},
        {"Zapisz jako, a folder below a file", TCommand::FileSaveAs,
         [](const fs::path& base) {
             std::ofstream(base / "plik") << "plik";
             return base / "plik" / "cel";
         },
         false, "Nie można utworzyć folderu konfiguracji %1."},
        {"Nowy, a folder in the place of Vavizoz.cfg", TCommand::FileNew, folderAt("Vavizoz.cfg"), true,
         "Nie można zapisać pliku konfiguracji %1/Vavizoz.cfg: "},
        {"Nowy, a file in the place of DANE", TCommand::FileNew,
         [](const fs::path& base) {
             fs::create_directories(base / "cel");
             std::ofstream(base / "cel" / "DANE") << "plik";
             return base / "cel";
         },
         false, "Nie można utworzyć katalogu danych %1/DANE."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmptyPlant plant;
        {
            // The plant as a save left it.
            TSystem saved;
            saved.Init();
            BuildPlant(saved);
            ASSERT_TRUE(SaveConfigFile(saved, (plant.program / "Vavizoz.cfg").string(), DefaultPortRecords()));
        }
        const fs::path data = plant.program / "DANE";
        const fs::path chosen = c.make(plant.dir.path());
        FakeMessages messages;
        FakeDialogs dialogs;
        FakeFolders folders;
        bool started = false, goesOn = false;
        QString said;
        std::vector<std::string> where;
        TProgramRun r;
        r.programFolder = QString::fromStdString(plant.program.string());
        r.messages = &messages;
        r.dialogs = &dialogs;
        r.folders = &folders;
        r.started = [&](TMainForm& main, TProgramParts& parts) {
            TUsersList* users = main.Users();
            users->SetLoggedIn(users->FindUser("ADMIN", ""));
            main.ApplyRights(users->EffectiveLevel());
            const TZmienna* trigger = main.System().FindList(kKindArchiveList)->FirstChild(0);
            const int32_t id = trigger ? trigger->id : -2;
            const std::string table = ThisMonth(archive::dataTableName);
            started = QTest::qWaitFor([&] { return TableRows(data, table, id) > 0; }, 10000);

            main.Action(TCommand::OptionEditMode)->trigger();
            if (c.asksToReplace)
                messages.answers.push_back(mrYes);
            folders.answers.push_back(QString::fromStdString(chosen.string()));
            messages.shown.clear();
            main.Action(c.command)->trigger();
            said = messages.shown.empty() ? QString() : messages.shown.back().text;
            TWAlarms* alarms = parts.Alarms().AlarmWindow();
            where = {main.ConfigFolder().toStdString(), main.DataFolder().toStdString(),
                     parts.Data().DataModule().DataFolder().string(),
                     alarms ? alarms->Tables().DataFolder().string() : std::string(), DeviceArchiveRoot().string(),
                     main.System().FindList(kKindValuesList)->FirstChild(0) ? "Fala" : "pusta"};
            main.Action(TCommand::OptionEditMode)->trigger();
            const int64_t before = TableRows(data, table, id);
            goesOn = QTest::qWaitFor([&] { return TableRows(data, table, id) > before; }, 10000);
            main.Action(TCommand::FileExit)->trigger();
        };
        EXPECT_EQ(RunProgram(r), 0);
        ASSERT_TRUE(started);
        const std::string program = plant.program.string();
        const std::string dane = data.string();
        EXPECT_EQ(where, (std::vector<std::string>{program, dane, dane, dane, program, "Fala"}));
        const QString head = QString::fromUtf8(c.says).arg(QString::fromStdString(chosen.string()));
        EXPECT_TRUE(said.startsWith(head)) << said.toStdString();
        EXPECT_TRUE(goesOn) << "archiving stopped in the configuration's own data folder";
        EXPECT_EQ(plant.WorkEntries(), std::vector<std::string>{});
    }
}

} // namespace
} // namespace kalvero::test
