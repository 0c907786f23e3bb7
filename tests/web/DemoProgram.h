#pragma once
// Kalvero itself, offscreen, on a fresh demo program folder (no HTML1 of its own: the program's
// own pages are served) with its web view on a free port (the LinkTCP server off); ended with
// SIGTERM when the test ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "platform/ini/IniFile.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"

namespace kalvero::web_test {

class DemoProgram {
public:
    ~DemoProgram()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

    // Lays the folder out and starts the program; empty when its web view answers, else why not.
    std::string Start()
    {
        if (test_support::RunCommand(std::string(KALVERO_DEMO_TOOL) + " '" + root.string() + "'").status != 0)
            return "the demo tool failed";
        // A port found free may be taken by another test before the program binds it: then the
        // program says so on its error output and is started again on another port.
        for (int attempt = 0; attempt < 5; ++attempt) {
            const std::string why = StartOnAFreePort();
            if (why != kPortTaken)
                return why;
        }
        return "every port tried was taken before the program could listen on it";
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port); }

    // Sends the signal; the exit status when the program ends within the time.
    std::optional<int> EndWith(int signal, std::chrono::milliseconds timeout)
    {
        ::kill(pid_, signal);
        const auto end = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

    test_support::TempDir dir{"kalvero_program"};
    const std::filesystem::path root = dir.path() / "demo";
    int port = 0;

private:
    static constexpr const char* kPortTaken = "port taken";

    std::string StartOnAFreePort()
    {
        port = test_support::FreeServerPort();
        platform::IniFile ini;
        if (port == 0 || !ini.loadFile(root / "Kalvero.ini") || !ini.writeInteger("WebSvr", "Port", port) ||
            !ini.writeInteger("Application", "Tcp", 0) || !ini.writeInteger("TcpServer", "Active", 0) ||
            !ini.save(root / "Kalvero.ini"))
            return "no free port or no settings";
        const std::filesystem::path log = dir.path() / "stderr.log";
        std::filesystem::remove(log);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            if (const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); fd >= 0)
                ::dup2(fd, STDERR_FILENO);
            ::execl(KALVERO_PROGRAM, KALVERO_PROGRAM, "--program-folder", root.c_str(), nullptr);
            ::_exit(127);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            if (ErrorOutputSays(log, "Cannot listen on port")) {
                ::kill(pid_, SIGTERM);
                int status = 0;
                ::waitpid(pid_, &status, 0);
                pid_ = 0;
                return kPortTaken;
            }
            // The answer must be our own web view, not another test's server on the same port.
            if (test_support::RunCommand("curl -s " + Base() + "/login.html | grep -q \"Kalvero - logowanie\"").status == 0)
                return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return "no web view on " + Base();
    }

    static bool ErrorOutputSays(const std::filesystem::path& log, const std::string& text)
    {
        std::ifstream in(log);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return all.find(text) != std::string::npos;
    }

    pid_t pid_ = 0;
};

} // namespace kalvero::web_test
