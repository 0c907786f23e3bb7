// The demo's web view in headless Chromium: Kalvero runs offscreen on a fresh demo folder with
// the web pages; the browser logs in, gets the menu, shows a screen image of the configured
// size, reads values and logs out. The screenshot stays in the build tree.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/ini/IniFile.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct Child {
    pid_t pid = 0;
    ~Child()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }
};

int FreePort()
{
    const auto r = test_support::RunCommand(
        "python3 -c 'import socket; s=socket.socket(); s.bind((\"127.0.0.1\",0)); print(s.getsockname()[1])'");
    return r.status == 0 ? std::stoi(r.out) : 0;
}

TEST(Browser, DemoWebViewLogsInShowsAScreenAndLogsOut)
{
    if (!fs::exists("/usr/bin/chromium"))
        GTEST_SKIP() << "Debian's chromium is not installed (scripts/deps.sh installs it)";
    const fs::path modules = fs::path(KALVERO_BINARY_DIR) / "tools" / "playwright";
    const auto install = test_support::RunCommand(std::string(KALVERO_SOURCE_DIR) + "/scripts/playwright.sh '" +
                                                  modules.string() + "' 2>&1");
    ASSERT_EQ(install.status, 0) << "playwright-core from npm: " << install.out;

    test_support::TempDir dir("kalvero_browser");
    const fs::path root = dir.path() / "demo";
    ASSERT_EQ(test_support::RunCommand(std::string(KALVERO_DEMO_TOOL) + " '" + root.string() + "'").status, 0);
    for (const char* page : {"login.html", "index.html", "kalvero.css"})
        fs::copy_file(fs::path(KALVERO_SOURCE_DIR) / "kalvero/web/html1" / page, root / "HTML1" / page);
    const int port = FreePort();
    ASSERT_GT(port, 0);
    platform::IniFile ini;
    ASSERT_TRUE(ini.loadFile(root / "Kalvero.ini"));
    ASSERT_TRUE(ini.writeInteger("WebSvr", "Port", port) && ini.writeInteger("Application", "Tcp", 0) &&
                ini.writeInteger("TcpServer", "Active", 0) && ini.save(root / "Kalvero.ini"));

    Child kalvero;
    kalvero.pid = ::fork();
    if (kalvero.pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(KALVERO_PROGRAM, KALVERO_PROGRAM, "--program-folder", root.c_str(), nullptr);
        ::_exit(127);
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool up = false;
    while (!up && std::chrono::steady_clock::now() < end) {
        up = test_support::RunCommand("curl -s -o /dev/null " + base + "/login.html").status == 0;
        if (!up)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(up) << "no web view on " << base;

    const fs::path shot = fs::path(KALVERO_BINARY_DIR) / "tests" / "web" / "webview.png";
    fs::remove(shot);
    const auto run = test_support::RunCommand("node '" + std::string(KALVERO_SOURCE_DIR) +
                                              "/tests/web/browser/webview.js' '" + modules.string() + "' " + base +
                                              " Operator operator '" + shot.string() + "' 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("\"size\":[900,600]"), std::string::npos) << run.out;
    ASSERT_TRUE(fs::exists(shot));
    EXPECT_GT(fs::file_size(shot), 1000u);
}

} // namespace
