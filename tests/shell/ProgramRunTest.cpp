// The whole program, as main() runs it, on the demo's program folder. Closing the main window
// ends the program although the alarm window or the alarm pop-up, windows of their own, are
// still open: the event loop returns within seconds, "Koniec programu" is the last event, and
// the LinkTCP and web ports and the DDE socket are free for the next start. A start whose
// ports are taken says so in the status line and in the event log.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include "kalvero/alarms/AlarmBox.h"
#include "kalvero/alarms/WAlarms.h"
#include "kalvero/app/MainForm.h"
#include "kalvero/app/Program.h"
#include "kalvero/app/ProgramParts.h"
#include "tests/shell/MainFormTestSupport.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"

namespace kalvero::test {
namespace {

namespace fs = std::filesystem;

// The descriptions (UTF-8) of the events of that number, in order.
std::vector<std::string> EventTexts(const fs::path& programFolder, int id)
{
    namespace tables = platform::tables;
    std::vector<std::string> texts;
    tables::Database db;
    tables::Statement st;
    if (!db.open(programFolder / "Events.DB", tables::Database::Mode::ReadOnly) ||
        !db.prepare("SELECT \"Description\" FROM \"Events\" WHERE \"Id\" = ? ORDER BY rowid", st))
        return texts;
    st.bind(1, int64_t(id));
    while (st.step() == tables::Statement::Step::Row)
        texts.emplace_back(st.textAt(0));
    return texts;
}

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
        // The demo's default level may close the program; no question at the end.
        std::ofstream(program / "Kalvero.ini")
            << "[Application]\r\nTest=1\r\nAppDir=Demo\r\nExitDlg=0\r\n[TcpServer]\r\nActive=1\r\nPort=" << tcpPort
            << "\r\n[WebSvr]\r\nActive=1\r\nPort=" << webPort << "\r\n";
        ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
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
            QTimer::singleShot(10000, qApp, [&] {
                timedOut = true;
                QCoreApplication::exit(1);
            });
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

} // namespace
} // namespace kalvero::test
