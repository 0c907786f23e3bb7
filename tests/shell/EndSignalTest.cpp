// The real program ended by a signal (a logout, a service manager, `kill`, Ctrl+C): it ends as
// "W&yjście" does without asking, even at a level that may not close the program: the end
// event is in Events.DB (read with the sqlite3 shell), the values file is written and the DDE
// socket is gone. A socket folder it cannot use is reported, and the program still runs.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Wait.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

template <class F> bool WaitFor(F condition, int ms)
{
    return test_support::WaitUntil(condition, std::chrono::milliseconds(ms));
}

std::string Events(const fs::path& programFolder, int id)
{
    // Read only once the program has made the file: the shell would otherwise make an empty one
    // under the starting program, which then finds its event log unreadable.
    const fs::path file = programFolder / "Events.DB";
    std::error_code ec;
    if (fs::file_size(file, ec) == 0 || ec)
        return {};
    return test_support::CommandOutput("sqlite3 -batch -readonly '" + file.string() +
                                       "' 'select count(*) from Events where Id = " + std::to_string(id) +
                                       ";' 2>/dev/null");
}

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EndSignal, ProgramEndsCleanlyOnEachEndSignal)
{
    struct Case {
        const char* what;
        int signal;
        bool socketFolderIsAFile;
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, false},
        {"SIGINT", SIGINT, false},
        {"SIGHUP, with no usable socket folder", SIGHUP, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir("end-signal");
        const fs::path program = dir.path() / "program";
        const fs::path run = dir.path() / "run";
        fs::create_directories(run);
        ASSERT_EQ(test_support::RunCommand(std::string(KALVERO_DEMO_TOOL) + " '" + program.string() + "' >/dev/null").status, 0);
        // No users file: the default level 0 may not close the program by its menu. No LinkTCP
        // server: tests run side by side.
        fs::remove(program / "secure.zzz");
        std::ofstream(program / "Kalvero.ini") << "[Application]\r\nTest=1\r\nAppDir=Demo\r\n[TcpServer]\r\nActive=0\r\n";
        const fs::path values = program / "Demo" / "Exp.dat";
        const fs::path sockets = run / "kalvero-dde";
        if (c.socketFolderIsAFile)
            std::ofstream(sockets) << "not a folder";
        const fs::path socket = sockets / "kalvero.dde";
        const fs::path log = dir.path() / "stderr.txt";

        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
            if (std::FILE* f = std::freopen(log.c_str(), "w", stderr); !f)
                ::_exit(126);
            ::execl(KALVERO_PROGRAM, KALVERO_PROGRAM, "--program-folder", program.c_str(), nullptr);
            ::_exit(127);
        }
        ASSERT_GT(pid, 0);
        const bool started = WaitFor(
            [&] { return Events(program, 1) == "1\n" && (c.socketFolderIsAFile || fs::exists(socket)); }, 20000);
        if (!started) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            FAIL() << "the program did not start: " << ReadAll(log);
        }
        fs::remove(values); // written again at the end

        ASSERT_EQ(::kill(pid, c.signal), 0);
        int status = 0;
        const bool ended = WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 20000);
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ASSERT_TRUE(ended) << ReadAll(log);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(Events(program, 2), "1\n"); // "Koniec programu"
        EXPECT_TRUE(fs::exists(values));
        EXPECT_FALSE(fs::exists(socket));
        if (c.socketFolderIsAFile) {
            EXPECT_NE(ReadAll(log).find(sockets.string()), std::string::npos) << ReadAll(log);
        }
    }
}

// An end signal while a start-up message waits for a user who is not there (a damaged
// configuration, users or screens file): the program still ends within five seconds, and the
// values file is left byte for byte as it was: nothing of a damaged configuration reaches it.
TEST(EndSignal, EndsDuringAStartUpMessageAndKeepsTheValuesFile)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& program)> damage;
        const char* logged; // on stderr just before the message is shown
    };
    const auto cut = [](const fs::path& file, uintmax_t size) { fs::resize_file(file, size); };
    const Case cases[] = {
        {"an empty Vavizoz.cfg", [&](const fs::path& p) { cut(p / "Demo" / "Vavizoz.cfg", 0); }, "not loaded"},
        // The fixed lists, the values list among them, come first; the cut falls in the last
        // device's record.
        {"Vavizoz.cfg cut after its values list",
         [&](const fs::path& p) {
             const fs::path cfg = p / "Demo" / "Vavizoz.cfg";
             cut(cfg, fs::file_size(cfg) - 5);
         },
         "not loaded"},
        {"a damaged secure.zzz", [&](const fs::path& p) { cut(p / "secure.zzz", 7); }, "secure.zzz"},
        {"a damaged Obrazy.gfc",
         [&](const fs::path& p) {
             const fs::path screens = p / "Demo" / "Obrazy.gfc";
             cut(screens, fs::file_size(screens) / 2);
         },
         "Obrazy.gfc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir("end-signal-message");
        const fs::path program = dir.path() / "program";
        const fs::path run = dir.path() / "run";
        fs::create_directories(run);
        ASSERT_EQ(test_support::RunCommand(std::string(KALVERO_DEMO_TOOL) + " '" + program.string() + "' >/dev/null").status, 0);
        std::ofstream(program / "Kalvero.ini") << "[Application]\r\nTest=1\r\nAppDir=Demo\r\n[TcpServer]\r\nActive=0\r\n"
                                                   "[WebSvr]\r\nActive=0\r\n";
        c.damage(program);
        const std::string values = ReadAll(program / "Demo" / "Exp.dat");
        ASSERT_FALSE(values.empty());
        const fs::path log = dir.path() / "stderr.txt";

        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
            if (std::FILE* f = std::freopen(log.c_str(), "w", stderr); !f)
                ::_exit(126);
            ::execl(KALVERO_PROGRAM, KALVERO_PROGRAM, "--program-folder", program.c_str(), nullptr);
            ::_exit(127);
        }
        ASSERT_GT(pid, 0);
        const bool warned = WaitFor([&] { return ReadAll(log).find(c.logged) != std::string::npos; }, 20000);
        if (!warned) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            FAIL() << "no start-up message: " << ReadAll(log);
        }
        // The box is up, or about to be: the signal waits in the program's pipe meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        int status = 0;
        const bool ended = WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 5000);
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ASSERT_TRUE(ended) << "still running 5 s after SIGTERM: " << ReadAll(log);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(Events(program, 2), "1\n"); // "Koniec programu"
        EXPECT_TRUE(ReadAll(program / "Demo" / "Exp.dat") == values) << "Exp.dat changed";
    }
}

} // namespace
