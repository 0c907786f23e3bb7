// The web window under slow and hostile clients on loopback, offscreen with real screen
// windows: slow and silent connections delay no one's page or image; "Zastosuj" stopping the
// server returns at once while they hold on and an image waits for the GUI thread; failed
// logins of one address are spaced out while another address logs in at once, and are logged
// once with their count.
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

// "Zastosuj" with "Aktywny" cleared, while slow clients hold on, an image waits for the GUI
// thread (which is busy with the click) and a login waits for its address's delay.
TEST_F(WebLoadTest, ApplyStopsAtOnceWhateverTheClientsDo)
{
    Hostile hostile(Port(), 20, 10);
    ASSERT_TRUE(Pump([&] { return form->Server().Connections() >= 30; }, 5s));
    // Two failures, so that the next login from there waits two seconds.
    const std::string badLogin = HttpRequest("POST", "/", "", "user=ADMIN\npass=zle", "text/plain");
    for (int i = 0; i < 2; ++i) {
        std::optional<test_support::HttpReply> refused;
        std::thread first([&] { refused = test_support::HttpExchange(Port(), badLogin, 5s, "127.0.0.6"); });
        Pump([&] { return refused.has_value(); }, 5s);
        first.join();
        ASSERT_TRUE(refused);
    }
    TcpClient waitingLogin(Port(), "127.0.0.6");
    ASSERT_TRUE(waitingLogin.Send(badLogin));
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
    for (TcpClient* c : {&waitingImage, &waitingLogin}) {
        const auto r = c->ReadReply(1s);
        if (r)
            EXPECT_EQ(r->status, 503);
        else
            EXPECT_TRUE(c->ClosedByPeer(0ms)) << "no answer, and no hang";
    }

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

// Fifty wrong passwords sent at once from one address: they are checked one at a time, each
// after a delay twice the last, so after thirty seconds only a handful have been answered, with
// the login page as ever; a good login from another address meanwhile is answered at once, not
// after the guessers' delay;
// the event log gets one row for them with their count.
TEST_F(WebLoadTest, FailedLoginsAreSpacedOutAndCountedOnce)
{
    constexpr int kGuesses = 50;
    const auto t0 = Clock::now();
    std::vector<std::unique_ptr<TcpClient>> guessers;
    for (int i = 0; i < kGuesses; ++i) {
        guessers.push_back(std::make_unique<TcpClient>(Port(), "127.0.0.5"));
        ASSERT_TRUE(guessers.back()->Send(
            HttpRequest("POST", "/", "", "user=ADMIN\npass=zle" + std::to_string(i), "text/plain")));
    }
    std::vector<std::optional<test_support::HttpReply>> answers(kGuesses);
    std::vector<Clock::duration> answeredAt;
    std::optional<test_support::HttpReply> good;
    Clock::duration goodTook{};
    std::thread goodLogin;
    Pump(
        [&] {
            for (int i = 0; i < kGuesses; ++i)
                if (!answers[i] && (answers[i] = guessers[i]->ReadReply(0ms)))
                    answeredAt.push_back(Clock::now() - t0);
            // While the guessers' address waits out its longest delay yet.
            if (!goodLogin.joinable() && Clock::now() - t0 > 9s)
                goodLogin = std::thread([&] {
                    const auto start = Clock::now();
                    good = test_support::HttpExchange(
                        Port(), HttpRequest("POST", "/", "", "user=ADMIN\npass=tajne", "text/plain"), 5s, "127.0.0.1");
                    goodTook = Clock::now() - start;
                });
            return Clock::now() - t0 >= 30s;
        },
        40s);
    ASSERT_TRUE(goodLogin.joinable());
    goodLogin.join();

    ASSERT_TRUE(good);
    EXPECT_EQ(good->status, 302);
    EXPECT_EQ(good->headers.count("set-cookie"), 1u);
    // The password check alone takes a good part of a second on a busy machine.
    EXPECT_LT(goodTook, 3s) << "another address is not held back";

    // Checked at about 0, 1, 3, 7 and 15 s; the next at 31 s.
    ASSERT_GE(answeredAt.size(), 4u);
    EXPECT_LE(answeredAt.size(), 6u) << "fifty guesses take far longer than thirty seconds";
    for (size_t k = 1; k < answeredAt.size(); ++k)
        EXPECT_GE(answeredAt[k], std::chrono::seconds((1 << k) - 1) - 200ms) << "answer " << k;
    for (const auto& a : answers)
        if (a) {
            EXPECT_EQ(a->status, 200);
            EXPECT_EQ(a->body, "LOGIN") << "the same answer as ever";
            EXPECT_EQ(a->headers.count("set-cookie"), 0u);
        }

    EXPECT_TRUE(host.events.empty()) << "no row before the minute ends";
    form->LogFailedLogins(true);
    ASSERT_EQ(host.events.size(), 1u);
    const std::string row = host.events[0];
    EXPECT_EQ(row.rfind("3 ADMIN Nieudane logowania www: ", 0), 0u) << row;
    EXPECT_NE(row.find(" (127.0.0.5)"), std::string::npos) << row;
    const int counted = std::stoi(row.substr(row.find(": ") + 2));
    EXPECT_GE(counted, static_cast<int>(answeredAt.size())) << row;
    EXPECT_LE(counted, static_cast<int>(answeredAt.size()) + 1) << row;
}

} // namespace
} // namespace kalvero::web_test
