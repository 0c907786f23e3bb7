// The configuration commands, run and edit modes, rights, login and the report program.
#include <sys/socket.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>

#include <QAction>
#include <QLineEdit>
#include <QToolBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>

#include "kalvero/screens/Okno.h"
#include "platform/fileio/AtomicFile.h"
#include "tests/shell/MainFormTestSupport.h"
#include "tests/support/FileBlockers.h"

namespace kalvero::test {
namespace {

using CommandsTest = MainFormFixture;

const std::vector<std::string> kFixedLists = {"Alarms", "Exp", "Archive", "Table", "Trends", "Bars"};

std::vector<QString> ScreenNames(QMdiArea* area)
{
    std::vector<QString> names;
    for (QMdiSubWindow* f : area->subWindowList(QMdiArea::StackingOrder))
        if (TOkno* w = ScreenWindowOf(f))
            names.push_back(w->objectName());
    return names;
}

// Each folder command answer is taken from folders.answers in turn; the first call has none
// queued, which the test treats as a cancelled dialog. The fixture records every part call,
// message box and dialog caption, so each step can check what it touched.
TEST_F(CommandsTest, OpenChoosesAFolderAndEndsInRunMode)
{
    WriteTestConfig(program.path());
    TempFolder other;
    // The second folder gets a configuration of its own under a different first name, and the
    // returned names are what the tree must show after the switch.
    const auto otherNames = WriteTestConfig(other.path(), "Inne");
    Start();
    // Edit mode is set first so the test can tell the two outcomes apart: it must still be 1 after
    // a failed open and 0 after a successful one.
    main->SetEditMode(1);
    // This counter is read again at the end. Requiring more than two steps past it shows the
    // poller really ran again, not only that its flag and timer were set.
    const uint64_t stepsBefore = main->Zadanie()->Steps();

    // Cancel: nothing happens.
    parts.calls.clear();
    // The call list was just cleared, so an empty list afterwards shows the cancelled command
    // reached no part.
    main->Odczyt1Click();
    EXPECT_TRUE(parts.calls.empty());
    // The caption and start folder are recorded even on cancel; the dialog starts in the
    // configuration folder now in use.
    EXPECT_EQ(folders.captions.back(), QString::fromUtf8("Otwórz"));
    EXPECT_EQ(folders.starts.back(), program.qpath());

    // A folder without a configuration: the message, the current configuration stays.
    TempFolder empty;
    // The empty folder has no configuration file at all, so the message is the bare heading with
    // no file name or reason after it.
    folders.answers.push_back(empty.qpath());
    main->Odczyt1Click();
    EXPECT_EQ(MessageTexts(), (std::vector<QString>{QString::fromUtf8("Błąd w pliku konfiguracyjnym")}));
    EXPECT_TRUE(parts.calls.empty());
    EXPECT_EQ(main->ConfigFolder(), program.qpath());
    EXPECT_EQ(main->EditMode(), 1);

    // A folder whose configuration is a link loop, a link to nothing or a folder: the message
    // names the file and the reason, and so does the event log; the current configuration
    // stays and the entry too.
    for (const test_support::FileBlocker& b : test_support::FileBlockers()) {
        SCOPED_TRACE(b.what);
        TempFolder blocked;
        // Each blocker builds one kind of unusable entry where the configuration file should be.
        // b.problem is the matching platform problem, turned into text by fileProblemText, so the
        // expected message uses the same wording the program shows.
        b.make(blocked / "Vavizoz.cfg");
        // The snapshot proves the failed open neither removed nor replaced the blocking entry.
        const test_support::EntrySnapshot before = test_support::Snapshot(blocked / "Vavizoz.cfg");
        // Cleared on each pass so MessageTexts holds only the box from this attempt.
        messages.shown.clear();
        folders.answers.push_back(blocked.qpath());
        main->Odczyt1Click();
        // Expected text: the heading, a blank line, then the sentence with the full path of the
        // configuration file and the reason.
        EXPECT_EQ(MessageTexts(), std::vector<QString>{QString::fromUtf8("Błąd w pliku konfiguracyjnym\n\nNie można "
                                                                         "otworzyć pliku konfiguracji %1: %2.")
                                                           .arg(blocked.qpath() + "/Vavizoz.cfg",
                                                                QString::fromStdString(
                                                                    platform::fileProblemText(b.problem)))});
        // Nothing of the configuration is touched; the event log keeps the file and the reason.
        EXPECT_EQ(parts.calls, std::vector<std::string>{"LogEvent 5 System"});
        // Cleared so the next blocker starts from an empty call list for its exact comparison.
        parts.calls.clear();
        EXPECT_EQ(main->ConfigFolder(), program.qpath());
        EXPECT_EQ(test_support::Snapshot(blocked / "Vavizoz.cfg"), before);
    }

    // A configuration folder: closed, opened, run mode, polling again.
    folders.answers.push_back(other.qpath());
    // A valid folder: the old configuration is closed first, then the new one is opened and run
    // mode starts.
    main->Odczyt1Click();
    EXPECT_EQ(main->ConfigFolder(), other.qpath());
    EXPECT_EQ(Tree(), otherNames);
    EXPECT_EQ(main->EditMode(), 0);
    EXPECT_TRUE(main->Zadanie()->Active());
    EXPECT_TRUE(main->Timer1().isActive());
    // Active and the timer could both be set without any step running, so the test waits for the
    // step count to grow.
    EXPECT_TRUE(WaitFor([&] { return main->Zadanie()->Steps() > stepsBefore + 2; }));
    // The old configuration's values were saved on closing.
    EXPECT_TRUE(std::filesystem::exists(program / "Exp.dat"));
    // Closing came first: polling stopped, windows freed; then opening.
    EXPECT_LT(parts.IndexOf("CloseTcpClients"), parts.IndexOf("PrepareTables DANE"));
    // Exactly one table window was made for the new configuration, and only two frames remain, so
    // the old windows were freed rather than kept beside the new ones.
    EXPECT_EQ(parts.Calls("CreateTableWindow").size(), 1u);
    EXPECT_EQ(main->MdiArea()->subWindowList().size(), 2); // the new table and trend windows
    EXPECT_EQ(parts.calls.back(), "RebuildTrendWindow");
}

// Closing must stop polling, free every window and the tree, reset the archive status and put
// every scheduler list back to rebuild. A screen window and an archive status are set up first so
// each reset has something to undo.
TEST_F(CommandsTest, CloseConfigLeavesNothingBehind)
{
    WriteTestConfig(program.path());
    Start();
    main->EditAddOknoExecute();
    // Any value other than -1 works here; the check after closing expects -1.
    main->SetArchiveStatus(17);
    // Exp.dat is removed so its presence after closing shows CloseConfig itself wrote it.
    std::filesystem::remove(program / "Exp.dat");
    main->CloseConfig();
    EXPECT_FALSE(main->Zadanie()->Active());
    EXPECT_TRUE(main->MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(main->TableWindow(), nullptr);
    EXPECT_EQ(main->TrendWindow(), nullptr);
    EXPECT_EQ(main->AlarmWindow(), nullptr);
    // Okno is the current screen window pointer that other tests read; it must not outlive the
    // window it points to.
    EXPECT_EQ(Okno, nullptr);
    // Index 0 of the system tree has no child left, so the configuration's lists are gone.
    EXPECT_EQ(system.FirstChild(0), nullptr);
    EXPECT_EQ(main->ArchiveStatus(), -1);
    EXPECT_TRUE(std::filesystem::exists(program / "Exp.dat"));
    // Every list cursor goes back to CursorRebuild, so the next start rebuilds each list instead
    // of continuing from a stale position.
    for (int i = 0; i < TScheduler::ListCount; ++i)
        EXPECT_EQ(main->Scheduler().Cursor(i), TScheduler::CursorRebuild);
}

// Creating a configuration from nothing: cancel leaves no trace. A chosen path that does not exist
// yet is created, written with the fixed lists and reloadable, and the form stays in edit mode
// with polling stopped.
TEST_F(CommandsTest, NewWritesAConfigurationThatReloadsToTheSameTree)
{
    Start();
    main->SetEditMode(1);
    TempFolder base;
    // The target lies two levels below a fresh folder, so the command has to create the
    // intermediate folder as well as the last one.
    const std::string target = base / "nowa/konfiguracja";

    main->Nowy1Click(); // Cancel
    EXPECT_EQ(folders.captions.back(), QString::fromUtf8("Nowa konfiguracja"));
    EXPECT_FALSE(std::filesystem::exists(target));

    parts.calls.clear();
    folders.answers.push_back(QString::fromStdString(target));
    main->Nowy1Click();
    EXPECT_EQ(main->ConfigFolder().toStdString(), target);
    int code = -1;
    // code starts at -1 so a load that never sets it fails the check that follows. The file is
    // read back independently of the form's own tree.
    EXPECT_EQ(LoadedNames(target + "/Vavizoz.cfg", &code), kFixedLists);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Tree(), kFixedLists);
    // The data folder DANE with its variable table is created inside the new configuration folder.
    EXPECT_TRUE(std::filesystem::exists(target + "/DANE/Variable.DB"));
    // Still editing, polling stopped.
    EXPECT_EQ(main->EditMode(), 1);
    EXPECT_FALSE(main->Zadanie()->Active());
    // One screen window with one page.
    EXPECT_EQ(ScreenNames(main->MdiArea()).size(), 1u);
    ASSERT_NE(Okno, nullptr);
    EXPECT_EQ(Okno->PageCount(), 1);
    EXPECT_EQ(Okno->PageCaption(0), QStringLiteral("Obraz 0"));
    // The five calls must appear in this order. last starts at -1, so the first may sit at any
    // index from 0, and each later call must come strictly after the one before it.
    const std::vector<std::string> order = {"CreateAlarmWindow", "RebuildVariableTable", "RebuildAlarmTable",
                                            "CreateTrendWindow", "CreateTableWindow"};
    int last = -1;
    for (const auto& call : order) {
        const int at = parts.IndexOf(call);
        EXPECT_GT(at, last) << call;
        last = at;
    }
}

// Saving asks first. Cancel writes nothing and calls nothing. OK stores the table designer's
// input, rewrites the configuration unchanged, writes the screens file and rebuilds the tables.
// Each file that cannot be replaced gets a box naming it.
TEST_F(CommandsTest, SaveAsksFirstAndWritesConfigurationAndScreens)
{
    WriteTestConfig(program.path());
    Start();
    main->SetEditMode(1);
    main->EditAddOknoExecute();
    // Kept so the rewritten configuration can be compared byte for byte: saving an unchanged tree
    // must reproduce the file exactly.
    const auto before = *platform::readFile(program / "Vavizoz.cfg");
    // Removed so its absence after the OK save proves that saving does not write Exp.dat.
    std::filesystem::remove(program / "Exp.dat");

    // Cancel writes nothing.
    messages.answers.push_back(mrCancel);
    // The call list is cleared and the configuration file removed below, so any write or part call
    // made despite the cancel would show.
    parts.calls.clear();
    std::filesystem::remove(program / "Vavizoz.cfg");
    main->Zapisz1Click();
    EXPECT_EQ(messages.shown.back().text, QString::fromUtf8("Czy zapisać konfigurację?"));
    EXPECT_EQ(messages.shown.back().buttons, MsgButtons::OkCancel);
    EXPECT_FALSE(std::filesystem::exists(program / "Vavizoz.cfg"));
    EXPECT_FALSE(std::filesystem::exists(program / "Obrazy.gfc"));
    EXPECT_TRUE(parts.calls.empty());

    // OK: what was typed in the table designer stored first, then the tree as it is, the
    // tables rebuilt, the screens written; Exp.dat is not.
    main->Zapisz1Click();
    // The second call has no answer queued and goes ahead as OK, so the tree is written back
    // exactly as loaded.
    EXPECT_EQ(*platform::readFile(program / "Vavizoz.cfg"), before);
    EXPECT_TRUE(std::filesystem::exists(program / "Obrazy.gfc"));
    EXPECT_FALSE(std::filesystem::exists(program / "Exp.dat"));
    // The exact list shows SaveTable runs before the two rebuilds and that no window is rebuilt or
    // reopened by saving.
    EXPECT_EQ(parts.calls, (std::vector<std::string>{"SaveTable", "RebuildVariableTable", "RebuildAlarmTable"}));

    // Files that cannot be replaced (a folder stands where each should go): each box says which
    // file failed before the system's reason.
    for (const char* name : {"Vavizoz.cfg", "Obrazy.gfc"}) {
        // A folder in place of each file makes replacing it fail, so both failures are reported in
        // one save.
        std::filesystem::remove(program / name);
        std::filesystem::create_directory(program / name);
    }
    messages.shown.clear();
    messages.answers.push_back(mrOk);
    main->Zapisz1Click();
    // Each sentence has %1 for the full path and ends at the colon. The system's reason follows
    // and is not pinned, so only the start is matched and the text must be longer than that start.
    const struct {
        const char* sentence;
        const char* file;
    } failures[] = {{"Nie można zapisać pliku konfiguracji %1: ", "Vavizoz.cfg"},
                    {"Nie można zapisać pliku obrazów synoptycznych %1: ", "Obrazy.gfc"}};
    for (const auto& f : failures) {
        const QString head = QString::fromUtf8(f.sentence).arg(program.qpath() + "/" + f.file);
        // find_if is used because the order of the two boxes among the shown messages is not part
        // of the check.
        const auto shown = std::find_if(messages.shown.begin(), messages.shown.end(),
                                        [&](const auto& m) { return m.text.startsWith(head); });
        ASSERT_NE(shown, messages.shown.end()) << f.file;
        EXPECT_GT(shown->text.size(), head.size()) << "the reason follows";
        EXPECT_EQ(shown->title, QStringLiteral("Tamsor Kalvero"));
    }
}

// Save as writes the configuration and screens into a new folder. It moves both the configuration
// folder and its DANE data folder there, and reopens the tables in the new place.
TEST_F(CommandsTest, SaveAsMovesTheConfigurationToTheChosenFolder)
{
    const auto names = WriteTestConfig(program.path());
    Start();
    main->SetEditMode(1);
    TempFolder base;
    // The target does not exist beforehand, so the command must create it.
    const std::string target = base / "kopia";
    main->ZapiszJako1Click(); // Cancel
    EXPECT_EQ(main->ConfigFolder(), program.qpath());
    EXPECT_EQ(folders.captions.back(), QString::fromUtf8("Zapisz jako"));

    parts.calls.clear();
    folders.answers.push_back(QString::fromStdString(target));
    main->ZapiszJako1Click();
    EXPECT_EQ(main->ConfigFolder().toStdString(), target);
    EXPECT_EQ(main->DataFolder().toStdString(), target + "/DANE");
    EXPECT_EQ(LoadedNames(target + "/Vavizoz.cfg"), names);
    EXPECT_TRUE(std::filesystem::exists(target + "/DANE/Variable.DB"));
    EXPECT_TRUE(std::filesystem::exists(target + "/Obrazy.gfc"));
    // The exact sequence: tables prepared in the new DANE, the alarm window reopens its tables on
    // them, then both tables are rebuilt.
    EXPECT_EQ(parts.calls, (std::vector<std::string>{"PrepareTables DANE", "AlarmWindowReopenTables",
                                                     "RebuildVariableTable", "RebuildAlarmTable"}));
}

// A listening socket on an ephemeral port of the loopback interface.
class Listener {
public:
    Listener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Value-initialisation zeroes sin_port, which is what asks the kernel to pick the port.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        // sin_port is in network byte order; the stored port is in host order for TPortSettings.
        port_ = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd_); }
    int port() const { return port_; }

private:
    // -1 marks no descriptor until the constructor creates the socket.
    int fd_ = -1;
    int port_ = 0;
};

// Leaving run mode must stop the poller, close port sockets while holding each port's lock, reset
// every scheduler list and switch the menus. Returning to run mode must reopen links and restart
// polling. Polling is confirmed running before any switch.
TEST_F(CommandsTest, EditModeStopsPollingAndClosesThePortsUnderTheirLocks)
{
    WriteTestConfig(program.path());
    Start();
    EXPECT_TRUE(WaitFor([&] { return main->Zadanie()->Steps() > 2; }));
    // A non-negative cursor on the internal list means the scheduler has rebuilt it and is walking
    // it, so the switch interrupts live polling.
    EXPECT_TRUE(WaitFor([&] { return main->Scheduler().Cursor(TScheduler::InternalList) >= 0; }));
    main->EditAddOknoExecute();

    // Port 7 connected as a TCP client.
    Listener listener;
    {
        // Port settings are changed only under the port's lock, the same kind of lock the edit
        // switch is expected to take.
        TPortLock lock(Ports[7]);
        TPortSettings s = TPortSettings::Defaults(7);
        s.lineMode = lmSocket;
        s.protocol = ppModbusTcp;
        // The Modbus TCP client of port 7 points at the listener, so a real connection exists to
        // be closed.
        s.socketPort = listener.port();
        s.SetHost("127.0.0.1");
        Ports[7].SetSettings(s);
    }
    // The connection completes over a few attempts.
    ASSERT_TRUE(WaitFor([&] {
        // Open is retried inside WaitFor because the socket connection may take several attempts.
        // The loop ends once the open state equals the value passed to Open and a socket handle
        // exists.
        TPortLock lock(Ports[7]);
        if (Ports[7].OpenState() != 7)
            Ports[7].Open(7);
        return Ports[7].OpenState() == 7 && Ports[7].SocketHandle() >= 0;
    }));

    // The holder thread keeps port 63's lock for 300 ms. holding guarantees the lock is taken
    // before the switch starts, and released is set only after the sleep, so it shows whether
    // SetEditMode waited.
    std::atomic<bool> holding{false}, released{false};
    std::thread holder([&] {
        TPortLock lock(Ports[63]);
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        released = true;
    });
    ASSERT_TRUE(WaitFor([&] { return holding.load(); }));
    parts.calls.clear();
    main->SetEditMode(1);
    EXPECT_TRUE(released.load()) << "edit mode did not wait for port 63's lock";
    // Joined here, before the remaining checks, because the thread captures the locals by
    // reference.
    holder.join();

    EXPECT_FALSE(main->Zadanie()->Active());
    // An unchanged step count over 50 ms shows the poller really stopped, not only that it reports
    // inactive.
    const uint64_t steps = main->Zadanie()->Steps();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(main->Zadanie()->Steps(), steps);
    {
        TPortLock lock(Ports[7]);
        // A negative handle and PortClosed show the TCP client's socket was closed, read under the
        // port lock.
        EXPECT_LT(Ports[7].SocketHandle(), 0);
        EXPECT_EQ(Ports[7].OpenState(), PortClosed);
    }
    for (int i = 0; i < TScheduler::ListCount; ++i)
        EXPECT_EQ(main->Scheduler().Cursor(i), TScheduler::CursorRebuild);
    // Entering edit mode closes the alarm popup, DDE client links and TCP clients, stops DDE, then
    // rebuilds the table and trend windows, in exactly this order.
    EXPECT_EQ(parts.calls, (std::vector<std::string>{"CloseAlarmPopup", "CloseDdeClientLinks", "CloseTcpClients",
                                                     "DdeStop", "RebuildTableWindow", "RebuildTrendWindow"}));
    EXPECT_TRUE(Okno->DesignState());
    EXPECT_TRUE(main->Action("OptionTryb")->isChecked());
    EXPECT_TRUE(main->EditMenu()->isEnabled());
    // In edit mode the file commands that write or replace a configuration are enabled and login
    // is disabled; run mode below reverses each of these.
    for (const char* a : {"FileNew1", "FileSave1", "FileSaveAs1"})
        EXPECT_TRUE(main->Action(a)->isEnabled()) << a;
    EXPECT_FALSE(main->Action("FileUser1")->isEnabled());

    // Back to run mode: the lists are rebuilt and polling goes on.
    parts.calls.clear();
    main->SetEditMode(0);
    EXPECT_EQ(parts.calls, (std::vector<std::string>{"CloseAlarmPopup", "OpenDdeClientLinks", "OpenTcpClients",
                                                     "DdeStart", "RebuildTableWindow", "RebuildTrendWindow"}));
    EXPECT_TRUE(main->Zadanie()->Active());
    EXPECT_TRUE(WaitFor([&] { return main->Scheduler().Cursor(TScheduler::InternalList) >= 0; }));
    // After the rebuild, list 1 reports CursorEmpty while the internal list is being walked again.
    EXPECT_EQ(main->Scheduler().Cursor(1), TScheduler::CursorEmpty);
    EXPECT_FALSE(Okno->DesignState());
    EXPECT_FALSE(main->Action("OptionTryb")->isChecked());
    EXPECT_FALSE(main->EditMenu()->isEnabled());
    for (const char* a : {"FileNew1", "FileSave1", "FileSaveAs1"})
        EXPECT_FALSE(main->Action(a)->isEnabled()) << a;
    EXPECT_TRUE(main->Action("FileUser1")->isEnabled());
}

// Switching to edit mode depends on the Edit key of the ini file in the program folder. Each case
// builds its own form on its own folder with CRLF line ends. The second click always returns to
// run mode.
TEST_F(CommandsTest, EditModeSwitchNeedsTheEditSetting)
{
    struct Case {
        const char* ini;
        int afterSwitch;
    };
    for (const Case& c : {Case{"[Application]\r\nEdit=0\r\n", 0}, Case{"[Application]\r\nEdit=1\r\n", 1}}) {
        SCOPED_TRACE(c.ini);
        TempFolder folder;
        WriteText(folder / "Kalvero.ini", c.ini);
        RecordingParts recorder(clock);
        TSystem sys;
        TShellEnvironment env = Env();
        env.programFolder = folder.qpath();
        TMainForm form(sys, recorder.Parts(), env);
        // The dialog gets the form as its Qt parent, so it is deleted with the form at the end of
        // each pass.
        auto* dlg = new TUsersDlg(folder.qpath(), DefaultScrambleKey(), messages, &form);
        // Default level 4 is the level at which the rights table enables OptionTryb, so only the
        // ini setting can block the switch.
        dlg->Users().SetDefaultLevel(4);
        form.SetUsersDialog(dlg);
        form.FormShow();
        form.TrybEdycji1Click();
        EXPECT_EQ(form.EditMode(), c.afterSwitch);
        form.TrybEdycji1Click();
        EXPECT_EQ(form.EditMode(), 0);
    }
}

// The table shows the rights are not a simple threshold. Level 4 enables all five commands, while
// level 40 enables the other four but not OptionTryb.
TEST_F(CommandsTest, RightsOfEachLevel)
{
    struct Case {
        int level;
        bool tryb, exit, open, prog, port;
    };
    const Case cases[] = {
        {0, false, false, false, false, false}, {1, false, false, false, false, false},
        {2, false, true, true, false, false},   {3, false, true, true, true, false},
        {4, true, true, true, true, true},      {40, false, true, true, true, true},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Every row checks all five actions after its own ApplyRights, so a row passes only on
        // what that level sets.
        main->ApplyRights(c.level);
        EXPECT_EQ(main->Action("OptionTryb")->isEnabled(), c.tryb);
        EXPECT_EQ(main->Action("FileExit1")->isEnabled(), c.exit);
        EXPECT_EQ(main->Action("FileOpen1")->isEnabled(), c.open);
        EXPECT_EQ(main->Action("OptionProg")->isEnabled(), c.prog);
        EXPECT_EQ(main->Action("OptionPort")->isEnabled(), c.port);
    }
}

// Logging in and out writes an event with the user's name and applies the new rights, while a
// dialog closed without change writes nothing. Only the event log rows written at start and after
// this point are expected.
TEST_F(CommandsTest, LoginAndLogoutAreLoggedAndRightsFollow)
{
    Start();
    parts.calls.clear();

    // Nobody logs in: no event; default level 0 rules.
    main->FileUser1Execute();
    // No onExec is set, so the dialog closes untouched; the default level then leaves Open
    // disabled, as at level 0 in the rights table.
    EXPECT_TRUE(parts.Calls("LogEvent").empty());
    EXPECT_FALSE(main->Action("FileOpen1")->isEnabled());

    // The fallback ADMIN (no users file) logs in with any password.
    dialogs.onExec = [](QDialog& d) {
        auto& dlg = static_cast<TUsersDlg&>(d);
        dlg.editName->setText(QStringLiteral("ADMIN"));
        dlg.editPassword->setText(QStringLiteral("cokolwiek"));
        dlg.ZalogujClick();
    };
    main->FileUser1Execute();
    // One event with the number 3 and the user name; both tool commands open up with the new
    // rights.
    EXPECT_EQ(parts.Calls("LogEvent"), (std::vector<std::string>{"LogEvent 3 ADMIN"}));
    EXPECT_TRUE(main->Action("OptionTryb")->isEnabled());
    EXPECT_TRUE(main->Action("OptionPort")->isEnabled());

    // Opening the dialog again without a change logs nothing.
    dialogs.onExec = nullptr;
    main->FileUser1Execute();
    EXPECT_EQ(parts.Calls("LogEvent").size(), 1u);

    // Logging out records an event with number 4 under System, and OptionTryb is disabled again.
    dialogs.onExec = [](QDialog& d) { static_cast<TUsersDlg&>(d).WylogujClick(); };
    main->FileUser1Execute();
    EXPECT_EQ(parts.Calls("LogEvent"), (std::vector<std::string>{"LogEvent 3 ADMIN", "LogEvent 4 System"}));
    EXPECT_FALSE(main->Action("OptionTryb")->isEnabled());
    // EventRows reads the log file itself; the first row with 1 and System was written at start,
    // before the call list was cleared.
    EXPECT_EQ(EventRows(program.path()),
              (std::vector<std::pair<int, std::string>>{{1, "System"}, {3, "ADMIN"}, {4, "System"}}));
}

// The report program is started from the program folder when the plant keeps one there, else
// from beside the executable, and is told the program folder either way; where none starts,
// the message names the places looked at.
TEST_F(CommandsTest, ReportProgramFromTheProgramFolderElseBesideTheExecutable)
{
    // The two places looked at, in order: the program folder first, then the executables folder.
    const QString inFolder = program.qpath() + "/raport";
    const QString beside = executables.qpath() + "/raport";
    // When nothing is found, the message lists both places separated by a comma.
    const QString failed =
        QString::fromUtf8("Błąd przy uruchomieniu Raport.exe\nSzukano: ") + inFolder + ", " + beside;
    // What lies in a folder under the report program's name.
    enum class Entry { None, Program, NotAProgram, Folder };
    // starts sets whether the recorded process start reports success. The last case finds a
    // program that fails to start, so the message names only the place it was found.
    const struct {
        const char* what;
        Entry inProgramFolder;
        Entry besideExecutable;
        bool starts;
        QString started; // empty: none
        QString message; // empty: none
    } cases[] = {
        {"in the program folder", Entry::Program, Entry::Program, true, inFolder, {}},
        {"only beside the executable", Entry::None, Entry::Program, true, beside, {}},
        {"the folder's is no program", Entry::NotAProgram, Entry::Program, true, beside, {}},
        {"a folder of that name", Entry::Folder, Entry::Program, true, beside, {}},
        {"nowhere", Entry::None, Entry::None, true, {}, failed},
        {"none that is a program", Entry::NotAProgram, Entry::Folder, true, {}, failed},
        {"found, but it does not start", Entry::Program, Entry::Program, false, inFolder,
         QString::fromUtf8("Błąd przy uruchomieniu Raport.exe\nSzukano: ") + inFolder},
    };
    // remove_all clears whatever the previous case left. A program and a non-program are the same
    // shell script, differing only in mode: 0755 is executable, 0644 is not.
    auto lay = [](const QString& path, Entry entry) {
        std::filesystem::remove_all(path.toStdString());
        if (entry == Entry::Folder)
            std::filesystem::create_directories(path.toStdString());
        if (entry == Entry::Program || entry == Entry::NotAProgram) {
            WriteText(path.toStdString(), "#!/bin/sh\n");
            ::chmod(path.toLocal8Bit().constData(), entry == Entry::Program ? 0755 : 0644);
        }
    };
    Start();
    for (const auto& c : cases) {
        lay(inFolder, c.inProgramFolder);
        lay(beside, c.besideExecutable);
        // The fake process recorder and the message list are cleared on every pass, so each case
        // sees only its own start and box.
        processes.programs.clear();
        processes.arguments.clear();
        processes.folders.clear();
        processes.succeed = c.starts;
        messages.shown.clear();
        main->ProgramRaport1Click();
        if (c.started.isEmpty()) {
            EXPECT_TRUE(processes.programs.empty()) << c.what;
        } else {
            ASSERT_EQ(processes.programs.size(), 1u) << c.what;
            EXPECT_EQ(processes.programs[0], c.started) << c.what;
            // Whichever copy starts, it is told the program folder as an argument and runs with
            // the program folder as its working folder.
            EXPECT_EQ(processes.arguments[0], (QStringList{"--program-folder", program.qpath()})) << c.what;
            EXPECT_EQ(processes.folders[0], program.qpath()) << c.what;
        }
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.shown.empty()) << c.what;
        } else {
            ASSERT_EQ(messages.shown.size(), 1u) << c.what;
            EXPECT_EQ(messages.shown[0].text, c.message) << c.what;
            EXPECT_EQ(messages.shown[0].title, "Tamsor Kalvero") << c.what;
            EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error) << c.what;
        }
    }
}

// Screen windows survive a save and reload with their names, titles, pages and stacking. A damaged
// record loads only the windows before it and leaves the file alone. Deleting refuses the table
// window and frees a screen window silently.
TEST_F(CommandsTest, ScreenWindowsAreMadeDeletedSavedAndReadBack)
{
    WriteTestConfig(program.path());
    Start();
    main->SetEditMode(1);
    main->EditAddOknoExecute();
    // The second window is named Okno_1, and Okno points to it; it gets two more pages and a title
    // with non-ASCII letters.
    main->EditAddOknoExecute();
    ASSERT_NE(Okno, nullptr);
    Okno->Obraz1Click();
    Okno->Obraz1Click();
    Okno->setWindowTitle(QString::fromUtf8("Hala główna"));
    EXPECT_EQ(ScreenNames(main->MdiArea()), (std::vector<QString>{"Okno", "Okno_1"}));

    // "Kasuj Okno" touches only screen windows.
    main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(main->TableWindow()->parentWidget()));
    main->EditDeleteExecute();
    EXPECT_NE(main->TableWindow(), nullptr);
    EXPECT_EQ(ScreenNames(main->MdiArea()).size(), 2u);

    // The queued OK answers the save question, the first box of this test.
    messages.answers.push_back(mrOk);
    main->Zapisz1Click();
    main->CloseConfig();
    main->OpenConfig(program.qpath() + "/Vavizoz.cfg");
    // Stacking restored: the window written last is on top.
    EXPECT_EQ(ScreenNames(main->MdiArea()), (std::vector<QString>{"Okno", "Okno_1"}));
    ASSERT_NE(Okno, nullptr);
    EXPECT_EQ(Okno->objectName(), QStringLiteral("Okno_1"));
    EXPECT_EQ(Okno->windowTitle(), QString::fromUtf8("Hala główna"));
    // Three pages: the one a new window starts with plus the two added by Obraz1Click.
    EXPECT_EQ(Okno->PageCount(), 3);
    EXPECT_EQ(Okno->PageCaption(2), QStringLiteral("Obraz 2"));

    // Reading a window back and saving again gives the same file.
    const auto file = *platform::readFile(program / "Obrazy.gfc");
    main->SaveScreens();
    EXPECT_EQ(*platform::readFile(program / "Obrazy.gfc"), file);

    // A damaged second record: the first window only, the user is told which record, and
    // the file stays as it is until the next save.
    std::vector<uint8_t> damaged = file;
    damaged.resize(damaged.size() - 3);
    ASSERT_TRUE(platform::writeFileAtomic(program / "Obrazy.gfc", damaged));
    main->CloseConfig();
    main->OpenConfig(program.qpath() + "/Vavizoz.cfg");
    EXPECT_EQ(ScreenNames(main->MdiArea()), (std::vector<QString>{"Okno"}));
    // The message list was never cleared, so the first box is the save question and the second is
    // the damage report naming record 2 and a byte position.
    ASSERT_EQ(messages.shown.size(), 2u); // the save question, then the damaged record
    EXPECT_TRUE(messages.shown[1].text.contains("okna 2 (bajt")) << messages.shown[1].text.toStdString();
    EXPECT_EQ(messages.shown[1].icon, MsgIcon::Error);
    // The damaged file stays as written; loading does not rewrite or repair it.
    EXPECT_EQ(*platform::readFile(program / "Obrazy.gfc"), damaged);

    // "Kasuj Okno" on the current screen window frees it without a question.
    main->MdiArea()->setActiveSubWindow(Okno->SubWindow());
    main->EditDeleteExecute();
    EXPECT_TRUE(ScreenNames(main->MdiArea()).empty());
    EXPECT_EQ(messages.shown.size(), 2u);
}

// A one-window screens file is saved first and then replaced by edge cases. An empty file, an
// unknown class in a second record, and entries that are no regular file are each loaded again
// from a closed configuration.
TEST_F(CommandsTest, ScreensFileEdgeCases)
{
    WriteTestConfig(program.path());
    Start();
    main->SetEditMode(1);
    main->EditAddOknoExecute();
    messages.answers.push_back(mrOk);
    main->Zapisz1Click();
    const auto oneWindow = *platform::readFile(program / "Obrazy.gfc");

    // An empty file: no window, no message.
    ASSERT_TRUE(platform::writeFileAtomic(program / "Obrazy.gfc", std::vector<uint8_t>{}));
    main->CloseConfig();
    main->OpenConfig(program.qpath() + "/Vavizoz.cfg");
    EXPECT_TRUE(ScreenNames(main->MdiArea()).empty());
    EXPECT_EQ(messages.shown.size(), 1u);

    // A second record naming a class that is not registered: exactly one window.
    std::vector<uint8_t> file = oneWindow;
    std::string second(oneWindow.begin(), oneWindow.end());
    // The page control's child: created by its class name (a root's class is not checked).
    const size_t at = second.find("TPTabSheet");
    ASSERT_NE(at, std::string::npos);
    // 10 is the length of both names, so every length and offset in the copied record stays valid.
    second.replace(at, 10, "TUnknown01");
    file.insert(file.end(), second.begin(), second.end());
    ASSERT_TRUE(platform::writeFileAtomic(program / "Obrazy.gfc", file));
    main->CloseConfig();
    main->OpenConfig(program.qpath() + "/Vavizoz.cfg");
    EXPECT_EQ(ScreenNames(main->MdiArea()).size(), 1u);
    // One new box reports the second record.
    EXPECT_EQ(messages.shown.size(), 2u);

    // Only a missing file means no screens: one that cannot be read gives no window and says
    // why, as a damaged record does.
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        const char* says;
    } unreadable[] = {
        {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directories(p / "okna"); },
         "w miejscu pliku jest folder"},
        {"a link that leads round in a circle",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink(p.filename(), p); },
         "pętla dowiązań symbolicznych"},
        {"a pipe, which must not hold the start",
         [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "nie jest zwykły plik"},
    };
    // Each pass closes the configuration, builds the entry and reopens, expecting no window and
    // exactly one new box.
    for (const auto& c : unreadable) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path screens = program / "Obrazy.gfc";
        main->CloseConfig();
        // remove_all because the previous pass may have left a folder.
        std::filesystem::remove_all(screens);
        c.make(screens);
        const size_t before = messages.shown.size();
        main->OpenConfig(program.qpath() + "/Vavizoz.cfg");
        EXPECT_TRUE(ScreenNames(main->MdiArea()).empty());
        ASSERT_EQ(messages.shown.size(), before + 1);
        const std::string text = messages.shown.back().text.toStdString();
        // rfind with position 0 matches only at the start, so the box must begin with the file
        // name and the no-window sentence, with the specific reason later in the text.
        EXPECT_EQ(text.rfind("Obrazy.gfc: nie odczytano żadnego okna", 0), 0u) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_EQ(messages.shown.back().icon, MsgIcon::Error);
    }
}

// In run mode ZapiszTab1Click records no call while Uaktualnij1Click rebuilds both views. In edit
// mode ZapiszTab1Click stores the table.
TEST_F(CommandsTest, SaveTableOnlyInEditModeAndUpdateRebuildsTheViews)
{
    WriteTestConfig(program.path());
    Start();
    parts.calls.clear();
    main->ZapiszTab1Click();
    main->Uaktualnij1Click();
    EXPECT_EQ(parts.calls, (std::vector<std::string>{"RebuildTableWindow", "RebuildTrendWindow"}));
    main->SetEditMode(1);
    parts.calls.clear();
    main->ZapiszTab1Click();
    EXPECT_EQ(parts.calls, (std::vector<std::string>{"SaveTable"}));
}

TEST_F(CommandsTest, MenusCarryEveryCommand)
{
    // Build makes the form without opening a configuration, so no child window exists yet.
    Build();
    const char* actions[] = {"FileNew1",    "FileSave1",    "FileSaveAs1",  "FileOpen1",      "FileExit1",
                             "FileUser1",   "EditSaveTab",  "EditStudio",   "EditUpdate",     "EditAddOkno",
                             "EditDelete",  "EditWeb",      "OptionProg",   "OptionPort",     "OptionAlarm",
                             "OptionTabela", "OptionChart", "OptionObraz",  "OptionHarm",     "OptionExt",
                             "OptionEvent", "OptionRaport", "OptionTryb",   "OptionToolBar",  "WindowCascade1",
                             "WindowTile1", "HelpContents1", "HelpAbout"};
    for (const char* a : actions) {
        QAction* action = main->Action(a);
        ASSERT_NE(action, nullptr) << a;
        // An empty associatedObjects list would mean the action was added to no menu or tool bar
        // and could not be reached by the user.
        EXPECT_FALSE(action->associatedObjects().isEmpty()) << a << " is in no menu";
    }
    EXPECT_FALSE(main->Action("OptionHarm")->isVisible());
    EXPECT_FALSE(main->Action("OptionExt")->isVisible());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Tamsor Kalvero"));
    // Window arrangement only with children; the tool bar follows "Pasek".
    EXPECT_FALSE(main->Action("WindowCascade1")->isEnabled());
    main->EditAddOknoExecute();
    EXPECT_TRUE(main->Action("WindowCascade1")->isEnabled());
    // Shown first because isVisible is false for every child of a hidden window, so the tool bar
    // check needs the form on screen.
    main->show();
    EXPECT_TRUE(main->ToolBar()->isVisible());
    main->Action("OptionToolBar")->trigger();
    EXPECT_FALSE(main->ToolBar()->isVisible());
}

// "&Kaskada" leaves every window readable: inside the area, at least half its size, each title
// below the one behind it, and the window in front still in front.
TEST_F(CommandsTest, CascadeKeepsEveryWindowAtAUsableSize)
{
    // A fresh form for each count; 14 windows test that the cascade still fits when many steps are
    // needed. main is reset at the end of each pass.
    for (int count : {1, 3, 14}) {
        Build();
        main->resize(1000, 700);
        main->show();
        for (int i = 0; i < count; ++i)
            main->EditAddOknoExecute();
        QMdiArea* area = main->MdiArea();
        QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
        ASSERT_EQ(stack.size(), count);
        // The topmost window is maximised so cascading must also restore it to normal size.
        stack.back()->showMaximized();
        QMdiSubWindow* front = area->activeSubWindow();
        main->Action("WindowCascade1")->trigger();
        // The viewport rectangle is the space subwindow geometries are measured in.
        const QRect space = area->viewport()->rect();
        for (int i = 0; i < count; ++i) {
            const QRect g = stack[i]->geometry();
            EXPECT_FALSE(stack[i]->isMaximized()) << count << " windows, #" << i;
            EXPECT_TRUE(space.contains(g)) << count << " windows, #" << i;
            EXPECT_GE(g.width(), space.width() / 2) << count << " windows, #" << i;
            EXPECT_GE(g.height(), space.height() / 2) << count << " windows, #" << i;
        }
        // The first windows step down and right from the top left.
        EXPECT_EQ(stack[0]->geometry().topLeft(), space.topLeft());
        if (count > 1) {
            EXPECT_GT(stack[1]->y(), stack[0]->y());
            EXPECT_GT(stack[1]->x(), stack[0]->x());
            // Each step is at least one text line of the window's font, so the title bar behind
            // stays visible.
            EXPECT_GE(stack[1]->y() - stack[0]->y(), QFontMetrics(stack[0]->font()).height());
        }
        // The cascade must not reorder the stack or change which window is active.
        EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder), stack);
        EXPECT_EQ(area->activeSubWindow(), front);
        main.reset();
    }
}

// "Okno" lists the open windows below its commands, with their captions in the order they
// were opened, the active one checked; choosing one activates it, a minimised one included.
// The list is read when the menu opens: a window closed meanwhile is gone from it.
TEST_F(CommandsTest, WindowMenuListsTheWindowsAndActivatesTheOneChosen)
{
    WriteTestConfig(program.path());
    Start(); // the table and trend windows
    main->resize(900, 700);
    main->show();
    // Waiting for activation so later mouse clicks on the menu bar reach a focused window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    main->EditAddOknoExecute();
    main->EditAddOknoExecute();
    QMdiArea* area = main->MdiArea();
    // CreationOrder lists the windows in the order the menu is expected to number them: the two
    // from Start, then the two screens.
    const QList<QMdiSubWindow*> frames = area->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(frames.size(), 4);
    ASSERT_NE(ScreenWindowOf(frames[2]), nullptr);
    ASSERT_NE(ScreenWindowOf(frames[3]), nullptr);
    ScreenWindowOf(frames[2])->setWindowTitle(QString::fromUtf8("Kotłownia"));
    ScreenWindowOf(frames[3])->setWindowTitle(QStringLiteral("Pompy & zawory"));
    // The newest screen window is active, which is why it carries the check mark at first.
    ASSERT_EQ(area->activeSubWindow(), frames[3]);

    auto* menu = main->findChild<QMenu*>(QStringLiteral("Window1"));
    ASSERT_NE(menu, nullptr);
    // Opens "Okno" from the menu bar; its entries below "Sąsiadująco", a checked one marked.
    auto open = [&](QList<QAction*>& entries) {
        QMenuBar* bar = main->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
        entries.clear();
        bool below = false;
        for (QAction* a : menu->actions()) {
            if (a->objectName() == QLatin1String("WindowTile1"))
                below = true;
            else if (below && !a->isSeparator())
                entries << a;
        }
    };
    // Builds one comparable string: captions joined with |, a checked entry followed by a star.
    auto texts = [](const QList<QAction*>& entries) {
        QStringList t;
        for (QAction* a : entries)
            t << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
        return t.join(QLatin1Char('|')).toStdString();
    };
    auto choose = [&](QAction* entry) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        EXPECT_TRUE(WaitFor([&] { return !menu->isVisible(); }));
    };

    QList<QAction*> entries;
    open(entries);
    // Entries are numbered with an accelerator mark. A literal ampersand in a caption is doubled,
    // because Qt would otherwise take it as an accelerator mark.
    EXPECT_EQ(texts(entries), "&1 Wykresy|&2 Tabela|&3 Kotłownia|&4 Pompy && zawory *");
    ASSERT_EQ(entries.size(), 4);
    choose(entries[1]);
    EXPECT_TRUE(WaitFor([&] { return area->activeSubWindow() == frames[1]; }));

    open(entries);
    EXPECT_EQ(texts(entries), "&1 Wykresy|&2 Tabela *|&3 Kotłownia|&4 Pompy && zawory");
    // Escape closes the menu without choosing, so the next open rebuilds the list from scratch.
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !menu->isVisible(); }));

    // A minimised window comes back when chosen; a deleted one is no longer listed.
    frames[0]->showMinimized();
    area->setActiveSubWindow(frames[3]);
    main->EditDeleteExecute();
    ASSERT_EQ(area->subWindowList().size(), 3);
    open(entries);
    ASSERT_EQ(entries.size(), 3);
    // The list is read when the menu opens, so the third entry is now the remaining screen window.
    EXPECT_EQ(entries[2]->text(), QString::fromUtf8("&3 Kotłownia"));
    choose(entries[0]);
    EXPECT_TRUE(WaitFor([&] { return area->activeSubWindow() == frames[0]; }));
    EXPECT_FALSE(frames[0]->isMinimized());
    EXPECT_TRUE(frames[0]->isVisible());
}

// The menus and the tool bar as the user and the help pages know them: order, texts, separators,
// images, check marks, hidden and disabled commands, in run mode at start.
// "Pasek" carries its check mark exactly while the tool bar is shown, whichever way it was
// hidden and shown again; the window itself hidden (minimised, closed to the tray) takes no
// mark away.
TEST_F(CommandsTest, ToolBarCheckMarkFollowsTheToolBarHoweverItIsHidden)
{
    Build();
    main->show();
    QToolBar* bar = main->ToolBar();
    QAction* pasek = main->Action(TCommand::OptionToolBar);
    // createPopupMenu builds the main window's context menu with one entry per tool bar. The
    // caller owns it, hence unique_ptr, and the Pasek entry is looked for by text.
    const auto contextMenuEntry = [&] {
        // The window's own context menu, as a right click on the tool bar opens it.
        std::unique_ptr<QMenu> menu(main->createPopupMenu());
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Pasek"))
                return a;
        return static_cast<QAction*>(nullptr);
    };
    // Each way is applied twice, hiding then showing; the loop first requires the bar visible and
    // checked, so the ways can run in turn.
    const struct {
        const char* what;
        std::function<void()> toggle;
    } ways[] = {
        {"the window's context menu",
         [&] {
             QAction* entry = contextMenuEntry();
             ASSERT_NE(entry, nullptr);
             entry->trigger();
         }},
        {"the menu entry Pasek", [&] { pasek->trigger(); }},
        {"the tool bar's own switch", [&] { bar->toggleViewAction()->trigger(); }},
        {"code", [&] { bar->setVisible(!bar->isVisible()); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        ASSERT_TRUE(bar->isVisible());
        ASSERT_TRUE(pasek->isChecked());
        way.toggle();
        EXPECT_FALSE(bar->isVisible());
        EXPECT_FALSE(pasek->isChecked());
        way.toggle();
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(pasek->isChecked());
    }
    // Hiding the main window makes the bar report not visible, but the check mark must stay.
    main->hide();
    EXPECT_TRUE(pasek->isChecked());
    main->show();
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(CommandsTest, MenusAndToolBarKeepTheirLayout)
{
    Build();
    // Walks a menu recursively, one line per entry with two more spaces of indent per submenu
    // level, noting icon, check state, hidden, disabled and shortcut.
    std::function<void(QMenu*, const QString&, QStringList&)> walk = [&](QMenu* menu, const QString& indent,
                                                                          QStringList& lines) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) {
                lines << indent + "-";
            } else if (a->menu()) {
                lines << indent + a->text() + " [" + a->menu()->objectName() + "]";
                walk(a->menu(), indent + "  ", lines);
            } else {
                QString line = indent + a->objectName() + " " + a->text();
                if (!a->icon().isNull())
                    line += " icon";
                if (a->isCheckable())
                    line += a->isChecked() ? " checked" : " unchecked";
                if (!a->isVisible())
                    line += " hidden";
                if (!a->isEnabled())
                    line += " disabled";
                if (!a->shortcut().isEmpty())
                    line += " " + a->shortcut().toString();
                lines << line;
            }
        }
    };
    QStringList lines;
    for (QAction* top : main->menuBar()->actions()) {
        // Each top-level line carries the menu's object name in brackets; Ustawienia shows empty
        // brackets because its submenu has no object name.
        lines << top->text() + " [" + top->menu()->objectName() + "]";
        walk(top->menu(), "  ", lines);
    }
    lines << "tool bar:";
    for (QAction* a : main->ToolBar()->actions())
        lines << "  " + (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    // The expected layout in run mode at start: writing file commands and arrangement disabled,
    // the two hidden tool commands also disabled, and the tool bar with its two separators.
    const QStringList expected = {
        "&Plik [Plik1]",
        "  FileNew1 Nowy... disabled",
        "  FileOpen1 Otwórz...",
        "  FileSave1 Zapisz disabled",
        "  FileSaveAs1 Zapisz jako... disabled",
        "  -",
        "  FileUser1 Logowanie..",
        "  -",
        "  FileExit1 W&yjście icon",
        "&Edycja [Edycja1]",
        "  EditSaveTab Zapisz Tabelę",
        "  EditStudio Edytuj obiekty...",
        "  EditUpdate Uaktualnij",
        "  -",
        "  EditAddOkno Nowe Okno",
        "  EditDelete Kasuj Okno",
        "  -",
        "  Ustawienia []",
        "    EditWeb Serwer www",
        "&Opcje [Opcje1]",
        "  OptionProg Programowanie...",
        "  OptionPort Ustawienia portu...",
        "  -",
        "  OptionAlarm Alarmy icon",
        "  OptionTabela Tabela icon",
        "  OptionChart Wykresy icon",
        "  OptionObraz Obrazy synoptyczne icon",
        "  OptionHarm Harmoniczne... icon hidden disabled",
        "  OptionExt Ekstrema... icon hidden disabled",
        "  OptionEvent Zdarzenia",
        "  -",
        "  OptionRaport Program Raport",
        "  OptionTryb Tryb Edycji unchecked",
        "  OptionToolBar Pasek checked",
        "Ok&no [Window1]",
        "  WindowCascade1 &Kaskada disabled",
        "  WindowTile1 Sąsiadująco disabled",
        "Po&moc [Pomoc1]",
        "  HelpContents1 &Pomoc",
        "  HelpAbout O programie",
        "tool bar:",
        "  OptionTabela",
        "  OptionChart",
        "  OptionObraz",
        "  -",
        "  OptionAlarm",
        "  OptionHarm",
        "  OptionExt",
        "  -",
        "  FileExit1",
    };
    // Compared as one joined string so a failure prints the whole layout.
    EXPECT_EQ(lines.join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_FALSE(main->EditMenu()->isEnabled());
    // A hint is the text without its accelerator mark.
    EXPECT_EQ(main->Action("FileExit1")->statusTip(), QString::fromUtf8("Wyjście"));
    EXPECT_EQ(main->Action("WindowCascade1")->statusTip(), QStringLiteral("Kaskada"));
}

// "Sąsiadująco" lays the windows one above the other, each as wide as the area, covering it
// without overlap; a maximised window takes its strip too.
TEST_F(CommandsTest, TilingStacksTheWindowsInFullWidthStrips)
{
    Build();
    main->resize(900, 700);
    main->show();
    for (int i = 0; i < 3; ++i)
        main->EditAddOknoExecute();
    // The area is found as the form's only QMdiArea child.
    auto* area = main->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    QList<QMdiSubWindow*> windows = area->subWindowList();
    ASSERT_EQ(windows.size(), 3);
    // The first window is maximised so tiling must restore it and give it a strip like the others.
    windows.first()->showMaximized();
    main->Action("WindowTile1")->trigger();
    // Sorted by top edge so the strips are checked from top to bottom.
    std::sort(windows.begin(), windows.end(),
              [](const QMdiSubWindow* a, const QMdiSubWindow* b) { return a->y() < b->y(); });
    const QRect space = area->viewport()->rect();
    int top = space.top();
    for (const QMdiSubWindow* w : windows) {
        EXPECT_FALSE(w->isMaximized());
        EXPECT_EQ(w->x(), space.left());
        EXPECT_EQ(w->width(), space.width());
        EXPECT_EQ(w->y(), top);
        // QRect::bottom is top plus height minus one, so the next strip must start exactly one row
        // below; any gap or overlap fails.
        top = w->geometry().bottom() + 1;
    }
    // The last strip ends on the area's last row, so the strips cover the whole height.
    EXPECT_EQ(top, space.bottom() + 1);
}

// A command whose window or dialog is not built is disabled whatever the rights and the mode,
// and its tooltip says so; given its part, the same command is enabled and reaches that part.
TEST_F(CommandsTest, CommandsWithoutTheirPartAreDisabledAndSaySo)
{
    // A lambda without captures converts to the plain function pointer in Case. Cases sharing
    // views share one pointer, which is how the loop below recognises commands dropped together.
    auto views = [](TShellParts& p) { p.views = nullptr; };
    struct Case {
        const char* action;
        void (*drop)(TShellParts&);
        const char* call; // what the command asks of its part; null: no call to check
    };
    // call, when set, is the first part call the command must make once its part is present.
    const Case cases[] = {
        {"EditSaveTab", views, "SaveTable"},
        {"EditUpdate", views, "RebuildTableWindow"},
        {"OptionTabela", views, nullptr},
        {"OptionChart", views, nullptr},
        // Hidden, so never triggered; its tooltip still tells.
        {"OptionHarm", [](TShellParts& p) { p.harmonics = nullptr; }, nullptr},
        {"EditStudio", [](TShellParts& p) { p.configEditor = nullptr; }, "ShowStudio"},
        {"OptionProg", [](TShellParts& p) { p.programDialog = nullptr; }, "ShowProgramDialog Alarms"},
        {"OptionPort", [](TShellParts& p) { p.portDialog = nullptr; }, "ShowPortDialog"},
        {"EditWeb", [](TShellParts& p) { p.web = nullptr; }, "ShowWebSettings"},
        {"HelpContents1", [](TShellParts& p) { p.help = nullptr; }, "ShowHelp"},
    };
    // kNotAvailableYet is the tooltip every command without its part must carry.
    const QString notYet = QString::fromUtf8(kNotAvailableYet);
    WriteTestConfig(program.path());
    // Level 4 in edit mode: the rights and the mode would allow every command.
    auto startEditing = [&](const TShellParts& given) {
        main.reset();
        shellParts = given;
        Start();
        main->SetEditMode(1);
        main->ApplyRights(4);
        parts.calls.clear();
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        TShellParts given = parts.Parts();
        c.drop(given);
        startEditing(given);
        QAction* a = main->Action(c.action);
        EXPECT_FALSE(a->isEnabled());
        EXPECT_EQ(a->toolTip(), notYet);
        a->trigger();
        EXPECT_TRUE(parts.calls.empty());
        // Commands whose part is there are untouched.
        for (const Case& other : cases) {
            QAction* o = main->Action(other.action);
            // Skips commands dropped in this pass and any other already disabled for a missing
            // part.
            if (other.drop == c.drop || o->toolTip() == notYet)
                continue;
            // Every other command must be enabled exactly when visible, since the hidden tool
            // commands stay disabled whatever the parts.
            EXPECT_EQ(o->isEnabled(), o->isVisible()) << other.action;
        }
    }
    // The views part stands behind four commands at once.
    startEditing([&] {
        // Built in a lambda called at once so the modified parts can be passed straight to
        // startEditing.
        TShellParts given = parts.Parts();
        views(given);
        return given;
    }());
    // Dropping views disables all four of its commands together, while the commands of other parts
    // stay enabled.
    for (const char* a : {"EditSaveTab", "EditUpdate", "OptionTabela", "OptionChart"})
        EXPECT_EQ(main->Action(a)->toolTip(), notYet) << a;
    for (const char* a : {"EditStudio", "OptionProg", "OptionPort", "EditWeb", "HelpContents1"}) {
        EXPECT_TRUE(main->Action(a)->isEnabled()) << a;
        EXPECT_NE(main->Action(a)->toolTip(), notYet) << a;
    }
    // A menu holding such a command shows tooltips.
    for (QMenu* menu : main->findChildren<QMenu*>())
        EXPECT_TRUE(menu->toolTipsVisible()) << menu->title().toStdString();

    // All parts present: each command now reaches its part.
    startEditing(parts.Parts());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        parts.calls.clear();
        main->Action(c.action)->trigger();
        // Commands without a call to check still run, which shows triggering them with their part
        // present does not fail.
        if (c.call) {
            ASSERT_FALSE(parts.calls.empty());
            EXPECT_EQ(parts.calls.front(), c.call);
        }
    }
    // With views present, these two commands bring the table and trend windows to the front.
    main->Action("OptionTabela")->trigger();
    EXPECT_EQ(main->MdiArea()->activeSubWindow()->widget(), main->TableWindow());
    main->Action("OptionChart")->trigger();
    EXPECT_EQ(main->MdiArea()->activeSubWindow()->widget(), main->TrendWindow());

    // With none of them, rights given later do not enable them either.
    startEditing(parts.RequiredParts());
    // RequiredParts leaves out every optional part, so even level 4 in edit mode enables none of
    // these commands.
    for (const Case& c : cases)
        EXPECT_FALSE(main->Action(c.action)->isEnabled()) << c.action;
}

} // namespace
} // namespace kalvero::test
