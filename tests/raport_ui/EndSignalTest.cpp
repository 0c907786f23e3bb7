// The report program ended by a signal (a logout, `kill`, Ctrl+C) while a report runs or while
// the table view is open, on a copy of the demo's folders: it ends, its tables and its work
// table are closed as at a normal end (SQLite's -wal and -shm beside them are gone, "~temp.db"
// is a whole database), and nothing the user did not save is written (the tree changed in the
// window stays unwritten). The program runs as main() runs it, in a process of its own.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/datetime/Clock.h"
#include "platform/datetime/DateTime.h"
#include "platform/tables/Tables.h"
#include "raport/ui/DateTimePicker.h"
#include "raport/ui/DlgWykonuje.h"
#include "raport/ui/OknoGl.h"
#include "raport/ui/RaportApp.h"
#include "tests/raport_ui/RaportWidgets.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

namespace {

namespace fs = std::filesystem;
using raport::ui::TOknoGl;

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What SQLite keeps beside a table while it is open, anywhere under `folder`.
std::vector<std::string> companions(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal"))
            found.push_back(fs::relative(e.path(), folder).string());
    }
    return found;
}

// Where the signal finds the program.
enum class At { Walk, TableView, TemplateEditor };

// In the program: the tree changed and not saved, then the demo's "Wartości minutowe" over the
// last 23 hours generated, or its template changed in the editor. `ready` is made once the
// program is where the signal is to find it: in the walk (each step of which is then held up,
// so that the walk is still on when the signal comes), with the table view of the results open,
// or with the changed template in the editor.
void drive(TOknoGl& w, At at, const fs::path& ready)
{
    const uitest::RaportUi& ui = uitest::uiOf(&w);
    ui.RapTree->topLevelItem(0)->setText(0, QStringLiteral("Zmieniona"));
    w.TreeModified = true;
    auto markReady = [ready] { std::ofstream(ready) << "ready"; };
    if (at == At::TemplateEditor) {
        ui.mTrybKonfig->trigger();
        ui.RapTree->setCurrentItem(ui.RapTree->topLevelItem(0)->child(0));
        ui.BtnEdit->click();
        ui.Memo1->setPlainText(QStringLiteral("Zmieniony"));
        markReady();
        return;
    }
    ui.RapTree->setCurrentItem(ui.RapTree->topLevelItem(0)->child(0));
    const double now = platform::systemClock().now();
    const double start = now - 23.0 / 24.0;
    ui.FDatePicker->setValue(platform::DateOf(start));
    ui.FTimePicker->setValue(1.0 + platform::TimeOf(start));
    ui.LDatePicker->setValue(platform::DateOf(now));
    ui.LTimePicker->setValue(1.0 + platform::TimeOf(now));
    if (at == At::Walk) {
        auto* progress = uitest::liveWindow<raport::ui::TDlgWykonuje>("DlgWykonuje");
        QObject::connect(progress, &raport::ui::TDlgWykonuje::progressed, progress, [=] {
            markReady();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        });
        w.BtnRaportClick();
        return;
    }
    w.BtnRaportClick();
    // Made from within the table view's own loop.
    QTimer::singleShot(200, markReady);
    w.BtnTabelaClick();
}

TEST(RaportEndSignal, EndsWithItsTablesClosedAndNothingUnsavedWritten)
{
    const struct {
        const char* what;
        int signal;
        At at;
    } cases[] = {
        {"SIGTERM while a report runs", SIGTERM, At::Walk},
        {"SIGTERM with the table view open", SIGTERM, At::TableView},
        {"SIGTERM with a changed template in the editor", SIGTERM, At::TemplateEditor},
        {"SIGINT while a report runs", SIGINT, At::Walk},
        {"SIGHUP with the table view open", SIGHUP, At::TableView},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir("raport-end-signal");
        const fs::path program = dir.path() / "program";
        ASSERT_EQ(test_support::RunCommand(std::string(KALVERO_DEMO_TOOL) + " '" + program.string() + "' >/dev/null")
                      .status,
                  0);
        const fs::path config = program / "Demo";
        // No start-up hint to wait for an answer.
        std::ofstream(program / "RAPORT.INI", std::ios::binary)
            << "[Raport]\r\nDir=" << config.string() << "/\r\nDlgoff=1\r\n";
        const std::string tree = readAll(config / "raport.drz");
        ASSERT_FALSE(tree.empty());
        const std::string templ = readAll(config / "tabela.rap");
        const fs::path ready = dir.path() / "ready";
        const fs::path log = dir.path() / "stderr.txt";

        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            if (std::FILE* f = std::freopen(log.c_str(), "w", stderr); !f)
                ::_exit(126);
            std::string args[] = {"raport", "--program-folder", program.string()};
            char* argv[] = {args[0].data(), args[1].data(), args[2].data(), nullptr};
            raport::ui::RaportRun run;
            run.started = [&](TOknoGl& w) { drive(w, c.at, ready); };
            ::_exit(raport::ui::runRaport(3, argv, run));
        }
        ASSERT_GT(pid, 0);
        if (!test_support::WaitUntil([&] { return fs::exists(ready); }, std::chrono::milliseconds(30000))) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            FAIL() << "the program did not get there: " << readAll(log);
        }
        if (c.at != At::TemplateEditor) {
            EXPECT_FALSE(companions(program).empty()) << "open tables have SQLite's files beside them";
        }

        ASSERT_EQ(::kill(pid, c.signal), 0);
        int status = 0;
        const bool ended = test_support::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; },
                                                   std::chrono::milliseconds(10000));
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ASSERT_TRUE(ended) << "still running 10 s after the signal: " << readAll(log);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
        EXPECT_EQ(companions(program), std::vector<std::string>{});
        EXPECT_EQ(readAll(config / "raport.drz"), tree) << "the tree changed in the window is not written";
        EXPECT_EQ(readAll(config / "tabela.rap"), templ) << "nor the template changed in the editor";
        if (c.at == At::TemplateEditor)
            continue;
        // The work table stays as a normal end leaves it: whole.
        platform::tables::Database work;
        platform::tables::Statement check;
        ASSERT_TRUE(work.open(program / "~temp.db", platform::tables::Database::Mode::ReadOnly)) << work.error();
        ASSERT_TRUE(work.prepare("PRAGMA integrity_check", check));
        ASSERT_EQ(check.step(), platform::tables::Statement::Step::Row);
        EXPECT_EQ(check.textAt(0), "ok");
    }
}

} // namespace
