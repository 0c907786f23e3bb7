#pragma once
// The web window's tests offscreen: a shell host of fakes around a real TWebForm (users,
// window area, settings and the event log in memory), curl run while the GUI thread keeps
// serving the web view's calls, and a fixture with one user with a password and one without.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMdiArea>
#include <QProcess>
#include <QTcpServer>

#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "kalvero/frame/ShellServices.h"
#include "kalvero/model/System.h"
#include "kalvero/users/Users.h"
#include "kalvero/web/WebForm.h"
#include "platform/datetime/Clock.h"
#include "platform/ini/IniFile.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"

namespace kalvero::web_test {


class Host : public TShellHost {
public:
    explicit Host(const QString& folder) : folder_(folder) { env_.clock = &clock; }
    QWidget* HostWindow() override { return nullptr; }
    TSystem& System() override { return system; }
    const TShellEnvironment& Environment() const override { return env_; }
    platform::IniFile& SettingsFile() override { return ini; }
    const QString& ProgramFolder() const override { return folder_; }
    const QString& ConfigFolder() const override { return folder_; }
    const QString& DataFolder() const override { return folder_; }
    int EditMode() const override { return 0; }
    int ArchiveStatus() const override { return 0; }
    void SetArchiveStatus(int) override {}
    int StartMarker() const override { return 0; }
    void SetStartMarker(int) override {}
    QMdiArea* WindowArea() override { return &area; }
    TUsersList* UsersList() override { return &users; }
    void LogEvent(int id, std::string_view user, std::string_view text) override
    {
        events.push_back(std::to_string(id) + " " + std::string(user) + " " + std::string(text));
    }
    // Real time in place of the manual clock (sessions and login delays run on it).
    void UseSystemClock() { env_.clock = &platform::systemClock(); }

    platform::ManualClock clock{46000.0};
    TSystem system;
    platform::IniFile ini;
    QMdiArea area;
    TUsersList users;
    std::vector<std::string> events;

private:
    QString folder_;
    TShellEnvironment env_;
};

inline int FreePort() { return test_support::FreeServerPort(); }

struct CurlReply {
    bool finished = false;
    QByteArray out;
};

// curl run while the GUI thread keeps serving the paint requests.
inline CurlReply Curl(const QStringList& args, int timeoutMs = 20000)
{
    QProcess p;
    p.start("curl", QStringList{"-s", "--max-time", "15"} + args);
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        p.waitForFinished(5);
    }
    CurlReply r;
    r.finished = p.state() == QProcess::NotRunning;
    r.out = p.readAllStandardOutput();
    return r;
}

class WebGuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.ini.writeInteger("WebSvr", "Port", port);
        host.ini.writeInteger("WebSvr", "Width", 320);
        host.ini.writeInteger("WebSvr", "Height", 200);
        auto admin = std::make_unique<TUser>();
        admin->SetName("ADMIN");
        admin->SetPassword("tajne");
        admin->level = 4;
        host.users.AddUnique(std::move(admin));
        auto open = std::make_unique<TUser>();
        open->SetName("GOSC");
        host.users.AddUnique(std::move(open)); // no password
        std::filesystem::create_directories(dir.path() / "HTML1");
        std::ofstream(dir.path() / "HTML1" / "login.html") << "LOGIN";
        host.area.resize(800, 600);
        host.area.show();
    }
    // The window with its server running: a port found free may be taken by another test's
    // client before the server binds it, so another is tried then.
    void MakeForm()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            form = std::make_unique<TWebForm>(host);
            if (form->Server().Running())
                return;
            form.reset();
            port = FreePort();
            host.ini.writeInteger("WebSvr", "Port", port);
        }
        form = std::make_unique<TWebForm>(host);
    }
    QString Url(const QString& doc) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(form->Server().Port()).arg(doc); }
    QString LoginCookie()
    {
        const auto r = Curl({"-D", "-", "-o", "/dev/null", "-H", "Content-Type: text/plain", "--data-binary",
                             "user=ADMIN\npass=tajne", Url("/")});
        const QString text = QString::fromUtf8(r.out);
        const qsizetype at = text.indexOf("KalveroSession=");
        return at < 0 ? QString() : text.mid(at, text.indexOf(';', at) - at);
    }

    // In memory where the machine has it: saving the settings syncs them to disk, and a busy
    // disk would time that instead of the web window.
    test_support::TempDir dir{"kalvero_webgui", std::filesystem::is_directory("/dev/shm")
                                                    ? std::filesystem::path("/dev/shm")
                                                    : std::filesystem::temp_directory_path()};
    Host host{QString::fromStdString(dir.path().string())};
    int port = FreePort();
    std::unique_ptr<TWebForm> form;
};

} // namespace kalvero::web_test
