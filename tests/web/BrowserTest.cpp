// The demo's web view in headless Chromium: Kalvero runs offscreen on a fresh demo folder, which
// has no HTML1, so the program's own pages are served; the browser logs in, gets the menu, shows
// a screen image of the configured size, reads values and logs out. The screenshot stays in the
// build tree. The program also ends at once on SIGTERM while slow clients hold connections.
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/HttpClient.h"
#include "tests/web/DemoProgram.h"

namespace kalvero::web_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(Browser, DemoWebViewLogsInShowsAScreenAndLogsOut)
{
    if (!fs::exists("/usr/bin/chromium"))
        GTEST_SKIP() << "Debian's chromium is not installed (scripts/deps.sh installs it)";
    const fs::path modules = fs::path(KALVERO_BINARY_DIR) / "tools" / "playwright";
    const auto install = test_support::RunCommand(std::string(KALVERO_SOURCE_DIR) + "/scripts/playwright.sh '" +
                                                  modules.string() + "' 2>&1");
    ASSERT_EQ(install.status, 0) << "playwright-core from npm: " << install.out;

    DemoProgram kalvero;
    const std::string why = kalvero.Start();
    ASSERT_TRUE(why.empty()) << why;
    const std::string base = kalvero.Base();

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

// An end signal while slow clients hold connections mid-request: the program ends at once and
// writes its end event.
TEST(Program, EndSignalEndsItAtOnceWhileSlowClientsHoldOn)
{
    DemoProgram kalvero;
    const std::string why = kalvero.Start();
    ASSERT_TRUE(why.empty()) << why;
    std::vector<std::unique_ptr<test_support::TcpClient>> slow;
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<test_support::TcpClient>(kalvero.port));
        ASSERT_TRUE(slow.back()->Send("GET / HTTP/1.1\r\nX-Slow: a"));
    }
    std::this_thread::sleep_for(2s);
    for (auto& c : slow)
        ASSERT_TRUE(c->Send("a")) << "still connected";

    const auto status = kalvero.EndWith(SIGTERM, 2s);
    ASSERT_TRUE(status) << "still running two seconds after SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    const auto last = test_support::RunCommand("sqlite3 '" + (kalvero.root / "Events.DB").string() +
                                                "' 'select Id, Description from \"Events\" order by rowid desc limit 1'");
    EXPECT_EQ(last.out, "2|Koniec programu\n");
}

} // namespace
} // namespace kalvero::web_test
