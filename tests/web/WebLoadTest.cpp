// The web window under slow and hostile clients on loopback, offscreen with real screen
// windows: slow and silent connections delay no one's page or image; "Zastosuj" stopping the
// server returns at once while they hold on and an image waits for the GUI thread; a flood of
// wrong logins from many addresses delays no logged-in browser's pictures; wrong logins sent at
// once from one address are answered and closed at once, and logged once with their count.
#include <QCheckBox>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <thread>

#include "kalvero/screens/Okno.h"
#include "kalvero/screens/elements/label/PLabel.h"
#include "kalvero/screens/elements/page/PageControl.h"
#include "tests/support/HttpClient.h"
#include "tests/support/Wait.h"
#include "tests/web/WebGuiHost.h"

namespace kalvero::web_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_support::HttpRequest;
using test_support::TcpClient;

// Clients that cost the server without ever finishing a request: the slow ones send a byte
// every two seconds, the silent ones nothing. Each is opened again when the server closes it,
// until the end.
class Hostile {
public:
    Hostile(uint16_t port, int slow, int silent) : port_(port), slow_(slow)
    {
        for (int i = 0; i < slow + silent; ++i)
            clients_.push_back(std::make_unique<TcpClient>(port_));
        thread_ = std::thread([this] { Loop(); });
    }
    ~Hostile()
    {
        stop_ = true;
        thread_.join();
    }
    int Cuts() const { return cuts_; }

private:
    void Loop()
    {
        static const std::string text = "GET / HTTP/1.1\r\nX-Slow: ";
        std::vector<size_t> sent(clients_.size(), 0);
        auto nextByte = Clock::now();
        while (!stop_) {
            const bool byteDue = Clock::now() >= nextByte;
            if (byteDue)
                nextByte += 2s;
            for (size_t i = 0; i < clients_.size(); ++i) {
                bool alive = !clients_[i]->ClosedByPeer(0ms);
                if (alive && byteDue && static_cast<int>(i) < slow_) {
                    const char byte = sent[i] < text.size() ? text[sent[i]] : 'a';
                    alive = clients_[i]->Send(std::string_view(&byte, 1));
                    ++sent[i];
                }
                if (!alive) {
                    ++cuts_;
                    clients_[i] = std::make_unique<TcpClient>(port_);
                    sent[i] = 0;
                }
            }
            std::this_thread::sleep_for(50ms);
        }
    }

    uint16_t port_;
    int slow_;
    std::vector<std::unique_ptr<TcpClient>> clients_;
    std::atomic<bool> stop_{false};
    std::atomic<int> cuts_{0};
    std::thread thread_;
};

class WebLoadTest : public WebGuiTest {
protected:
    void SetUp() override
    {
        WebGuiTest::SetUp();
        std::ofstream(dir.path() / "HTML1" / "index.html") << "INDEX";
        host.UseSystemClock();
        auto* w = new TOkno(host.area);
        w->setObjectName("Hala");
        w->Obraz1Click();
        auto* label = new TPLabel(w->Page(0));
        label->setGeometry(10, 10, 200, 30);
        label->show();
        MakeForm();
        ASSERT_TRUE(form->Server().Running());
        cookie = LoginCookie().toStdString();
        ASSERT_FALSE(cookie.empty());
    }
    uint16_t Port() const { return form->Server().Port(); }
    // Turns the GUI thread's events until `done` holds or the time is up.
    static bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout)
    {
        return test_support::WaitUntil(done, timeout, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
    }
    std::string ImageRequest() const
    {
        return HttpRequest("POST", "/image1.dat", "Cookie: " + cookie + "\r\n", "ImgName=Hala.0", "text/plain");
    }

    std::string cookie;
};

TEST_F(WebLoadTest, SlowAndSilentClientsDelayNoOne)
{
    std::atomic<bool> done{false};
    std::atomic<int> rounds{0};
    std::vector<std::string> faults;
    Clock::duration slowest{};
    // Past the request deadline, so that the server cuts the hostile clients and they come back.
    const auto runFor = std::chrono::seconds(web::THttpServer::kRequestSeconds) + 3s;
    Hostile hostile(Port(), 20, 50);
    ASSERT_TRUE(Pump([&] { return form->Server().Connections() >= 70; }, 5s));
    std::thread normal([&] {
        const auto end = Clock::now() + runFor;
        while (Clock::now() < end) {
            for (const bool image : {false, true}) {
                const auto t0 = Clock::now();
                const auto r = test_support::HttpExchange(Port(), image ? ImageRequest() : HttpRequest("GET", "/"), 1s);
                slowest = std::max(slowest, Clock::now() - t0);
                const bool ok = r && r->status == 200 && (image ? r->body.size() > 100 : r->body == "LOGIN");
                if (!ok)
                    faults.push_back(std::string(image ? "image" : "login page") + " in round " + std::to_string(rounds));
            }
            ++rounds;
            std::this_thread::sleep_for(400ms);
        }
        done = true;
    });
    Pump([&] { return done.load(); }, runFor + 10s);
    const size_t holding = form->Server().Connections();
    normal.join();
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
    EXPECT_LT(slowest, 1s) << std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count() << " ms";
    EXPECT_GE(rounds, 15);
    EXPECT_GE(hostile.Cuts(), 70) << "each hostile client was cut at least once, and came back";
    EXPECT_GE(holding, 60u) << "the hostile clients held on to the end";
}

// "Zastosuj" with "Aktywny" cleared, while slow clients hold on and an image waits for the GUI
// thread (which is busy with the click).
TEST_F(WebLoadTest, ApplyStopsAtOnceWhateverTheClientsDo)
{
    Hostile hostile(Port(), 20, 10);
    ASSERT_TRUE(Pump([&] { return form->Server().Connections() >= 30; }, 5s));
    TcpClient waitingImage(Port());
    ASSERT_TRUE(waitingImage.Send(ImageRequest()));
    const auto t = Clock::now();
    while (form->PendingGuiCalls() == 0 && Clock::now() - t < 5s)
        std::this_thread::sleep_for(2ms);
    ASSERT_GE(form->PendingGuiCalls(), 1u) << "the image waits for the GUI thread";

    form->FormShow();
    form->CheckBox1->setChecked(false);
    const auto t0 = Clock::now();
    form->Button2->click();
    const auto took = Clock::now() - t0;
    EXPECT_LT(took, 100ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_FALSE(form->Server().Running());
    const auto r = waitingImage.ReadReply(1s);
    if (r)
        EXPECT_EQ(r->status, 503);
    else
        EXPECT_TRUE(waitingImage.ClosedByPeer(0ms)) << "no answer, and no hang";

    // Ticked again, it serves on the same port.
    form->CheckBox1->setChecked(true);
    form->Button2->click();
    ASSERT_TRUE(form->Server().Running());
    std::optional<test_support::HttpReply> page;
    std::thread again([&] { page = test_support::HttpExchange(Port(), HttpRequest("GET", "/"), 5s); });
    Pump([&] { return page.has_value(); }, 5s);
    again.join();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body, "LOGIN");
}

// Wrong logins from a hundred addresses, four waves of one from each, sent as fast as the
// answers come, while a logged-in browser fetches pictures: the password checks (slow on
// purpose) keep to their own worker, so every picture comes in well under half a second; every
// login gets the login page and its connection is closed; the event log gets one row per
// address with its count.
TEST_F(WebLoadTest, AFloodOfWrongLoginsDelaysNoLoggedInBrowser)
{
    constexpr int kAddresses = 100;
    constexpr int kWaves = 4;
    constexpr int kMinPictures = 20;
    auto address = [](int a) { return "127.0.3." + std::to_string(a + 1); };
    std::atomic<bool> flooded{false};
    std::atomic<bool> done{false};
    std::vector<std::string> floodFaults;
    std::thread flood([&] {
        for (int wave = 0; wave < kWaves; ++wave) {
            std::vector<std::unique_ptr<TcpClient>> wrong;
            for (int a = 0; a < kAddresses; ++a) {
                wrong.push_back(std::make_unique<TcpClient>(Port(), address(a).c_str()));
                wrong.back()->Send(HttpRequest("POST", "/login.html", "",
                                               "user=ADMIN\npass=zle" + std::to_string(wave), "text/plain"));
            }
            for (int a = 0; a < kAddresses; ++a) {
                const auto r = wrong[a]->ReadReply(10s);
                if (!r || (r->status != 200 && r->status != 429) || r->body != "LOGIN" ||
                    r->headers.count("set-cookie"))
                    floodFaults.push_back("wave " + std::to_string(wave) + " from " + address(a));
                else if (!wrong[a]->ClosedByPeer(2s))
                    floodFaults.push_back("kept open: wave " + std::to_string(wave) + " from " + address(a));
            }
        }
        flooded = true;
    });
    std::vector<Clock::duration> took;
    std::vector<std::string> faults;
    std::thread browser([&] {
        while (!flooded || took.size() < static_cast<size_t>(kMinPictures)) {
            const auto t0 = Clock::now();
            const auto r = test_support::HttpExchange(Port(), ImageRequest(), 5s);
            took.push_back(Clock::now() - t0);
            if (!r || r->status != 200 || r->body.size() <= 100)
                faults.push_back("picture " + std::to_string(took.size()));
        }
        done = true;
    });
    Pump([&] { return done.load(); }, 120s);
    flood.join();
    browser.join();

    EXPECT_TRUE(floodFaults.empty()) << floodFaults.size() << " faults, the first: " << floodFaults.front();
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
    const auto slowest = *std::max_element(took.begin(), took.end());
    EXPECT_LT(slowest, 500ms) << std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()
                              << " ms, of " << took.size() << " pictures";
    form->LogFailedLogins(true);
    ASSERT_EQ(host.events.size(), static_cast<size_t>(kAddresses));
    for (const std::string& row : host.events)
        EXPECT_EQ(row.rfind("3 ADMIN Nieudane logowania www: 4 (127.0.3.", 0), 0u) << row;
}

// Thirty wrong passwords sent at once from one address: the first is checked and the others,
// before that address's delay, are refused unchecked (429), so all are answered with the login page at
// once and their connections closed; a good login from another address meanwhile is answered at
// once too; the event log gets one row for them with their count.
TEST_F(WebLoadTest, WrongLoginsAtOnceFromOneAddressAreAnsweredAndClosed)
{
    constexpr int kGuesses = 30;
    std::vector<std::unique_ptr<TcpClient>> guessers;
    for (int i = 0; i < kGuesses; ++i) {
        guessers.push_back(std::make_unique<TcpClient>(Port(), "127.0.0.5"));
        ASSERT_TRUE(guessers.back()->Send(
            HttpRequest("POST", "/", "", "user=ADMIN\npass=zle" + std::to_string(i), "text/plain")));
    }
    std::optional<test_support::HttpReply> good;
    std::thread goodLogin([&] {
        good = test_support::HttpExchange(Port(), HttpRequest("POST", "/", "", "user=ADMIN\npass=tajne", "text/plain"),
                                          5s, "127.0.0.1");
    });
    std::vector<std::optional<test_support::HttpReply>> answers(kGuesses);
    std::vector<bool> closed(kGuesses, false);
    // The one password check takes a good part of a second on a busy machine.
    Pump(
        [&] {
            for (int i = 0; i < kGuesses; ++i) {
                if (!answers[i])
                    answers[i] = guessers[i]->ReadReply(0ms);
                if (answers[i] && !closed[i])
                    closed[i] = guessers[i]->ClosedByPeer(0ms);
            }
            return good.has_value() && std::all_of(closed.begin(), closed.end(), [](bool c) { return c; });
        },
        3s);
    goodLogin.join();

    for (int i = 0; i < kGuesses; ++i) {
        ASSERT_TRUE(answers[i]) << "guess " << i;
        EXPECT_TRUE(answers[i]->status == 200 || answers[i]->status == 429) << answers[i]->status;
        EXPECT_EQ(answers[i]->body, "LOGIN") << "the same answer as ever";
        EXPECT_EQ(answers[i]->headers.count("set-cookie"), 0u);
        EXPECT_TRUE(closed[i]) << "guess " << i << ": the connection is not kept";
    }
    ASSERT_TRUE(good);
    EXPECT_EQ(good->status, 302);
    EXPECT_EQ(good->headers.count("set-cookie"), 1u);

    EXPECT_TRUE(host.events.empty()) << "no row before the minute ends";
    form->LogFailedLogins(true);
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0], "3 ADMIN Nieudane logowania www: 30 (127.0.0.5)");
}

} // namespace
} // namespace kalvero::web_test
