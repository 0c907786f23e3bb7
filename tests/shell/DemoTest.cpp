// The demo of the README: the tool lays out a program folder, the program starts on it,
// opens the configuration and keeps polling: the remembered expression moves between two
// saves of the values file.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "platform/fileio/AtomicFile.h"
#include "tests/shell/ShellTestSupport.h"

namespace kalvero::test {
namespace {

struct Remembered {
    int32_t valid = 0;
    double value = 0;
};

// id -> record of an Exp.dat; empty when the file is missing or has the wrong tag.
std::map<int32_t, Remembered> ReadValues(const std::string& path)
{
    std::map<int32_t, Remembered> out;
    const auto bytes = platform::readFile(path);
    if (!bytes || bytes->size() < 2 || (*bytes)[0] != 0x01 || (*bytes)[1] != 0x04)
        return out;
    for (size_t at = 2; at + 16 <= bytes->size(); at += 16) {
        int32_t id;
        Remembered r;
        std::memcpy(&id, bytes->data() + at, 4);
        std::memcpy(&r.valid, bytes->data() + at + 4, 4);
        std::memcpy(&r.value, bytes->data() + at + 8, 8);
        out[id] = r;
    }
    return out;
}

int Spawn(const std::vector<std::string>& args, bool wait, pid_t* pidOut = nullptr)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pidOut)
        *pidOut = pid;
    if (!wait)
        return 0;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Demo, ProgramStartsOnTheDemoFolderAndKeepsPolling)
{
    TempFolder folder;
    const std::string root = folder / "demo";
    ASSERT_EQ(Spawn({KALVERO_DEMO_TOOL, root}, true), 0);
    for (const char* f : {"Kalvero.ini", "secure.zzz", "Demo/Vavizoz.cfg", "Demo/Exp.dat", "Demo/Obrazy.gfc"})
        ASSERT_TRUE(platform::fileExists(root + "/" + f)) << f;
    const std::string exp = root + "/Demo/Exp.dat";
    // The tool remembers the set-point; the expression has never been evaluated.
    ASSERT_EQ(ReadValues(exp).at(1).valid, 0);

    pid_t pid = 0;
    Spawn({KALVERO_PROGRAM, "--program-folder", root}, false, &pid);
    auto waitFor = [&](auto condition, int seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    // The first timer tick saves the values, the expression evaluated by then.
    ASSERT_TRUE(waitFor([&] {
        const auto now = ReadValues(exp);
        return now.count(1) && now.at(1).valid == 1;
    }, 15));
    const auto first = ReadValues(exp);
    EXPECT_TRUE(platform::fileExists(root + "/Demo/DANE/Variable.DB"));
    EXPECT_TRUE(platform::fileExists(root + "/Events.DB"));
    EXPECT_EQ(first.at(2).value, 50.0);
    // Ten seconds later the simulated meter has moved the expression.
    ASSERT_TRUE(waitFor([&] {
        const auto now = ReadValues(exp);
        return now.count(1) && now.at(1).valid == 1 && now.at(1).value != first.at(1).value;
    }, 20));
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the program ended by itself";
    ::kill(pid, SIGTERM);
    ::waitpid(pid, &status, 0);
}

} // namespace
} // namespace kalvero::test
