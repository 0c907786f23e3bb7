// Screen images over the web view: five clients on loopback fetch image1.dat for 20 seconds
// (2 with --quick) while the GUI thread paints them. Prints images per second and the longest
// stall of the GUI event loop meanwhile; then the reference: the same page painted, encoded as
// PNG and as Base64 in a loop in this one thread for as long, and the ratio of the served rate
// to it. Never fails on time.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMdiArea>
#include <QTimer>

#include <httplib.h>

#include "kalvero/model/System.h"
#include "kalvero/frame/ShellServices.h"
#include "kalvero/screens/Okno.h"
#include "kalvero/screens/elements/chart/PChart.h"
#include "kalvero/screens/elements/gauge/PGauge.h"
#include "kalvero/screens/elements/label/PLabel.h"
#include "kalvero/screens/elements/page/PageControl.h"
#include "kalvero/users/Users.h"
#include "kalvero/web/WebForm.h"
#include "kalvero/web/WebGui.h"
#include "platform/datetime/Clock.h"
#include "platform/ini/IniFile.h"

namespace {

using namespace kalvero;

class Host : public TShellHost {
public:
    Host() { env_.clock = &platform::systemClock(); }
    QWidget* HostWindow() override { return nullptr; }
    TSystem& System() override { return system; }
    const TShellEnvironment& Environment() const override { return env_; }
    platform::IniFile& SettingsFile() override { return ini; }
    const QString& ProgramFolder() const override { return folder; }
    const QString& ConfigFolder() const override { return folder; }
    const QString& DataFolder() const override { return folder; }
    int EditMode() const override { return 0; }
    int ArchiveStatus() const override { return 0; }
    void SetArchiveStatus(int) override {}
    int StartMarker() const override { return 0; }
    void SetStartMarker(int) override {}
    QMdiArea* WindowArea() override { return &area; }
    TUsersList* UsersList() override { return &users; }

    TSystem system;
    platform::IniFile ini;
    QMdiArea area;
    TUsersList users;
    QString folder = QDir::tempPath();

private:
    TShellEnvironment env_;
};

// What one image costs without the server: paint, PNG, Base64, in the calling thread. Returns
// images per second over about `seconds`, or 0 when a picture cannot be made.
double ReferenceImagesPerSecond(QWidget* page, QSize size, int seconds)
{
    const auto t0 = std::chrono::steady_clock::now();
    const auto end = t0 + std::chrono::seconds(seconds);
    long images = 0;
    qsizetype bytes = 0;
    do {
        const QImage image = web::RenderPage(page, size);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (image.isNull() || !image.save(&buffer, "PNG"))
            return 0.0;
        bytes += png.toBase64().size();
        ++images;
    } while (std::chrono::steady_clock::now() < end);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return bytes > 0 ? images / elapsed : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    const int seconds = quick ? 2 : 20;
    constexpr int kClients = 5;

    Host host;
    auto user = std::make_unique<TUser>();
    user->SetName("WWW");
    user->SetPassword("bench");
    host.users.AddUnique(std::move(user));
    host.area.resize(1000, 700);
    host.area.show();
    auto* w = new TOkno(host.area);
    w->setObjectName("Okno");
    w->Obraz1Click();
    for (int i = 0; i < 30; ++i) {
        auto* l = new TPLabel(w->Page(0));
        l->setGeometry(10 + (i % 5) * 170, 10 + (i / 5) * 40, 160, 30);
        l->SetCaption(QStringLiteral("Wartość %1").arg(i));
        auto* g = new TPGauge(w->Page(0));
        g->setGeometry(10 + (i % 5) * 170, 260 + (i / 5) * 30, 160, 25);
        g->SetKind(gkHorizontalBar);
        g->SetProgress(i * 3);
        // Made on a page already on screen, they appear only when shown.
        l->show();
        g->show();
    }
    auto* chart = new TPChart(w->Page(0));
    chart->setGeometry(10, 450, 860, 140);
    chart->show();

    // Port 0 is refused by the settings; take a free one through the server itself.
    web::THttpServer probe([](const web::TWebRequest&) { return web::TWebResponse{}; });
    probe.Start(0);
    const int port = probe.Port();
    probe.Stop();
    host.ini.writeInteger("WebSvr", "Port", port);
    TWebForm form(host);
    if (!form.Server().Running()) {
        std::printf("web_bench: the server did not start on port %d\n", port);
        return 1;
    }
    // The login checks a slow password hash, and the first picture loads fonts and caches: both
    // once, before the clock starts.
    std::string cookie, first;
    std::atomic<bool> loggedIn{false};
    std::thread login([&] {
        httplib::Client c("127.0.0.1", port);
        if (auto r = c.Post("/", "user=WWW\npass=bench", "text/plain"); r && r->has_header("Set-Cookie")) {
            const std::string h = r->get_header_value("Set-Cookie");
            cookie = h.substr(0, h.find(';'));
            if (auto image = c.Post("/image1.dat", {{"Cookie", cookie}}, "ImgName=Okno.0", "text/plain"))
                first = image->body;
        }
        loggedIn = true;
    });
    // The login asks the GUI thread for the users list.
    while (!loggedIn)
        app.processEvents(QEventLoop::AllEvents, 10);
    login.join();
    // Figures for pictures of an empty page would say nothing.
    const QImage picture = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(first)), "PNG");
    QImage ground(picture.size(), picture.format());
    ground.fill(Qt::white);
    if (picture.size() != QSize(form.Width, form.Height) || picture == ground) {
        std::printf("web_bench: the first picture is not the page (%d x %d)\n", picture.width(), picture.height());
        return 1;
    }

    std::atomic<bool> stop{false};
    std::atomic<long> images{0}, failures{0};
    std::atomic<int> running{kClients};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&] {
            httplib::Client c("127.0.0.1", port);
            c.set_keep_alive(true);
            // As browsers do: the request's body goes out at once instead of waiting for the
            // acknowledgement of its headers, which a kept-open connection delays by 40 ms.
            c.set_tcp_nodelay(true);
            const httplib::Headers headers = {{"Cookie", cookie}};
            while (!stop) {
                auto r = c.Post("/image1.dat", headers, "ImgName=Okno.0", "text/plain");
                // An answer that comes after the end of the run is not counted.
                if (stop)
                    break;
                if (r && r->status == 200 && r->body.size() > 100) {
                    ++images;
                } else if (++failures <= 5) {
                    std::fprintf(stderr, "web_bench: %s\n",
                                 r ? ("status " + std::to_string(r->status) + ", " + std::to_string(r->body.size()) +
                                      " bytes").c_str()
                                   : httplib::to_string(r.error()).c_str());
                }
            }
            --running;
        });

    // The GUI loop's longest gap between ticks of a 10 ms timer.
    QElapsedTimer since;
    since.start();
    qint64 longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, since.elapsed());
        since.restart();
    });
    tick.start(10);
    const auto t0 = std::chrono::steady_clock::now();
    double elapsed = 0;
    qint64 longestInRun = 0;
    // The clients end before the server stops (the application's end stops it): a client still
    // asking then would only count refused connections.
    QTimer::singleShot(seconds * 1000, &app, [&] {
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        longestInRun = longest;
        stop = true;
    });
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (stop && running == 0)
            app.quit();
    });
    done.start(10);
    app.exec();
    for (auto& c : clients)
        c.join();
    std::printf("web_bench: %d x %d images, %d clients, %.1f s: %.1f images/s, %ld failed; "
                "longest GUI loop stall %lld ms\n",
                form.Width, form.Height, kClients, elapsed, images / elapsed, failures.load(),
                static_cast<long long>(longestInRun));
    const double served = elapsed > 0 ? images / elapsed : 0.0;
    const double reference = ReferenceImagesPerSecond(w->Page(0), QSize(form.Width, form.Height), seconds);
    std::printf("web_bench: reference (paint, PNG and Base64 in one thread, no server): %.1f images/s; "
                "served / reference %.2f (goal 0.8)\n",
                reference, reference > 0 ? served / reference : 0.0);
    // The figures are never judged, but a run that served nothing, or refused some, is broken.
    return images > 0 && failures == 0 && reference > 0 ? 0 : 1;
}
