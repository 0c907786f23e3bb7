// The web window on real screen windows, offscreen: settings read and applied through the INI
// file, images of pages painted on the GUI thread while curl waits, logins checked against the
// users list, and a server stopped while an image request waits for the GUI thread.
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QThread>

#include "kalvero/frame/HelpTopic.h"
#include "kalvero/screens/Okno.h"
#include "kalvero/screens/elements/label/PLabel.h"
#include "kalvero/screens/elements/page/PageControl.h"
#include "platform/help/HelpContext.h"
#include "tests/support/FileBlockers.h"
#include "tests/web/WebGuiHost.h"

namespace kalvero::web_test {
namespace {

TEST_F(WebGuiTest, PageImagesAreValidPngsOfTheConfiguredSize)
{
    auto* w = new TOkno(host.area);
    w->setObjectName("Kotly");
    for (int i = 0; i < 3; ++i)
        w->Obraz1Click();
    auto* label = new TPLabel(w->Page(2));
    label->setGeometry(10, 10, 500, 40); // wider than the image: cut off
    label->SetCaption("");
    label->SetColor(0x0000FF); // red
    auto* table = new QWidget;
    table->setObjectName("Tabele");
    host.area.addSubWindow(table)->show();
    MakeForm();
    ASSERT_TRUE(form->Server().Running());
    const QString cookie = LoginCookie();
    ASSERT_FALSE(cookie.isEmpty());

    struct Case {
        const char* what;
        QStringList request;
        bool image;
        const char* text; // the answer when it is no image
    } cases[] = {
        {"by name and page", {"--data-binary", "ImgName=kotly.2", "-H", "Content-Type: text/plain"}, true, ""},
        {"by index, another window", {"--data-binary", "ImgIndex=0"}, true, ""},
        {"a page beyond the last", {"--data-binary", "ImgName=Kotly.3", "-H", "Content-Type: text/plain"}, false,
         ""},
        {"a negative page is an error", {"--data-binary", "ImgName=Kotly\nImgPage=-1", "-H", "Content-Type: text/plain"},
         false, "500 Page index out of bounds (-1)"},
        {"but not for a window without pages", {"--data-binary", "ImgIndex=0&ImgPage=-1"}, true, ""},
        {"by name only screen windows", {"--data-binary", "ImgName=Tabele", "-H", "Content-Type: text/plain"}, false,
         ""},
    };
    for (const Case& c : cases) {
        const auto r = Curl(QStringList{"-b", cookie, "-w", "%{http_code} "} + c.request + QStringList{Url("/image1.dat")});
        ASSERT_TRUE(r.finished) << c.what;
        ASSERT_TRUE(r.out.endsWith(' ')) << c.what;
        const QByteArray status = r.out.right(4).left(3);
        if (!c.image) {
            const QByteArray text = status == "200" ? r.out.chopped(4) : status + " " + r.out.chopped(4);
            EXPECT_EQ(text.toStdString(), c.text) << c.what;
            continue;
        }
        EXPECT_EQ(status, "200") << c.what;
        const QByteArray png = QByteArray::fromBase64(r.out.chopped(4), QByteArray::AbortOnBase64DecodingErrors);
        ASSERT_TRUE(png.startsWith("\x89PNG")) << c.what;
        QImage img;
        ASSERT_TRUE(img.loadFromData(png, "PNG")) << c.what;
        EXPECT_EQ(img.size(), QSize(320, 200)) << c.what;
        if (QString(c.what) == "by name and page") {
            EXPECT_EQ(QColor(img.pixel(300, 20)), QColor(Qt::red)) << "the label, cut at the right edge";
            EXPECT_EQ(QColor(img.pixel(300, 150)), QColor(Qt::white)) << "a white ground";
        }
    }
}

TEST_F(WebGuiTest, LoginsAndMenu)
{
    auto* w = new TOkno(host.area);
    w->setObjectName("Hala");
    w->setWindowTitle("Hala <główna>");
    w->Obraz1Click();
    MakeForm();
    // A user without a password is refused over the network, and the refusal is counted for
    // the log.
    const auto refused = Curl({"-D", "-", "-o", "/dev/null", "-H", "Content-Type: text/plain", "--data-binary",
                               "user=GOSC\npass=", Url("/")});
    EXPECT_TRUE(refused.out.startsWith("HTTP/1.1 200")) << refused.out.constData();
    EXPECT_FALSE(refused.out.contains("Set-Cookie"));
    EXPECT_TRUE(host.events.empty()) << "one row for a minute's failures, not one each";
    form->LogFailedLogins(true);
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0], "3 GOSC Nieudane logowania www: 1 (127.0.0.1)");
    // The address's next check waits a second.
    host.clock.advanceMs(web::TLoginThrottle::kFirstDelayMs);
    const QString cookie = LoginCookie();
    ASSERT_FALSE(cookie.isEmpty());
    const auto menu = Curl({"-b", cookie, Url("/main_menu.html")});
    EXPECT_TRUE(menu.out.contains("<dd name='Hala.0'>Hala &lt;główna&gt;\r\n")) << menu.out.constData();
}

TEST_F(WebGuiTest, SettingsAreCheckedSavedAndApplied)
{
    MakeForm();
    std::vector<QString> errors;
    form->showError = [&](const QString& e) { errors.push_back(e); };
    QUrl opened;
    bool browserStarts = true;
    form->openUrl = [&](const QUrl& u) {
        opened = u;
        return browserStarts;
    };
    form->FormShow();
    // F1 anywhere in the window asks for its page.
    EXPECT_EQ(platform::help::HelpContextAt(form->EditPort), kHelpWebSettings);
    EXPECT_EQ(form->EditPort->text(), QString::number(port));
    EXPECT_EQ(form->Edit1->text(), "320");

    // Refused: nothing applied, nothing saved.
    for (const char* bad : {"abc", "0", "65536"}) {
        form->EditPort->setText(bad);
        EXPECT_FALSE(form->Button2Click()) << bad;
    }
    form->EditPort->setText(QString::number(port));
    form->Edit1->setText("100000");
    EXPECT_FALSE(form->Button2Click());
    EXPECT_EQ(errors.size(), 4u);
    EXPECT_EQ(form->Width, 320);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Kalvero.ini"));

    // Letters give 800; a new port restarts the server there and is saved.
    const int other = FreePort();
    form->Edit1->setText("szeroko");
    form->EditPort->setText(QString::number(other));
    ASSERT_TRUE(form->Button2Click());
    EXPECT_EQ(form->Width, 800);
    EXPECT_EQ(form->Server().Port(), other);
    platform::IniFile saved;
    saved.loadFile(dir.path() / "Kalvero.ini");
    EXPECT_EQ(saved.readInteger("WebSvr", "Port", 0), other);
    EXPECT_EQ(saved.readInteger("WebSvr", "Width", 0), 800);
    EXPECT_EQ(saved.readInteger("WebSvr", "Active", 0), 1);
    form->Button1Click();
    EXPECT_EQ(opened, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(other)));
    const QString running = form->Status->text();
    // No browser can start: the status line says so and names the address, each of its lines
    // whole (the address unbroken) in the dialog's fixed size.
    form->show();
    browserStarts = false;
    form->Button1Click();
    EXPECT_TRUE(form->Status->text().startsWith(QString::fromUtf8("Nie można uruchomić przeglądarki")));
    EXPECT_TRUE(form->Status->text().endsWith(QStringLiteral("http://127.0.0.1:%1/").arg(other)));
    EXPECT_NE(form->Status->text(), running);
    const QFontMetrics fm(form->Status->font());
    const QStringList lines = form->Status->text().split('\n');
    for (const QString& line : lines)
        EXPECT_LE(fm.horizontalAdvance(line), form->Status->contentsRect().width()) << line.toStdString();
    EXPECT_GE(form->Status->contentsRect().height(), fm.lineSpacing() * (lines.size() - 1) + fm.height());
    form->hide();

    // "Aktywny" cleared stops it; ticked again starts it on the same port.
    form->CheckBox1->setChecked(false);
    ASSERT_TRUE(form->Button2Click());
    EXPECT_FALSE(form->Server().Running());
    form->CheckBox1->setChecked(true);
    ASSERT_TRUE(form->Button2Click());
    EXPECT_TRUE(form->Server().Running());

    // A port that is taken: the dialog says so and the server stays stopped.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    form->EditPort->setText(QString::number(taken.serverPort()));
    EXPECT_FALSE(form->Button2Click());
    EXPECT_FALSE(form->Server().Running());
    EXPECT_EQ(form->Status->text(), "Serwer zatrzymany");
}

// Kalvero.ini that cannot be written: the user is told the file and why; the old entry stays
// as it was, what was typed stays in the fields and still applies to the running server.
TEST_F(WebGuiTest, SettingsThatCannotBeSavedAreToldWithTheFileAndTheReason)
{
    MakeForm();
    std::vector<QString> errors;
    form->showError = [&](const QString& e) { errors.push_back(e); };
    form->FormShow();
    const std::filesystem::path file = dir.path() / "Kalvero.ini";
    const QString shownPath = QDir::toNativeSeparators(QString::fromStdString(file.string()));
    for (const test_support::FileBlocker& b : test_support::FileBlockers()) {
        SCOPED_TRACE(b.what);
        errors.clear();
        b.make(file);
        const test_support::EntrySnapshot before = test_support::Snapshot(file);
        const int other = FreePort();
        form->EditPort->setText(QString::number(other));
        form->Edit1->setText(" 640");
        form->Edit2->setText("480");
        form->CheckBox1->setChecked(true);
        EXPECT_FALSE(form->Button2Click());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].startsWith(QString::fromUtf8("Nie można zapisać pliku ustawień ") + shownPath + ": "))
            << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QString::fromStdString(platform::fileProblemText(b.problem))))
            << errors[0].toStdString();
        EXPECT_EQ(test_support::Snapshot(file), before);
        EXPECT_EQ(form->EditPort->text(), QString::number(other));
        EXPECT_EQ(form->Edit1->text(), " 640");
        EXPECT_EQ(form->Edit2->text(), "480");
        EXPECT_EQ(form->Width, 640);
        EXPECT_TRUE(form->Server().Running());
        EXPECT_EQ(form->Server().Port(), other);
        std::filesystem::remove_all(file);
    }
    // The file mended: the same apply saves without a word.
    errors.clear();
    EXPECT_TRUE(form->Button2Click());
    EXPECT_TRUE(errors.empty());
    platform::IniFile saved;
    ASSERT_TRUE(saved.loadFile(file));
    EXPECT_EQ(saved.readInteger("WebSvr", "Width", 0), 640);
}

TEST_F(WebGuiTest, StoppingWhileAnImageWaitsDoesNotDeadlock)
{
    auto* w = new TOkno(host.area);
    w->Obraz1Click();
    MakeForm();
    const QString cookie = LoginCookie();
    ASSERT_FALSE(cookie.isEmpty());
    // The image request waits for the GUI thread, which does not serve it but stops the server.
    QProcess curl;
    curl.start("curl", {"-s", "--max-time", "15", "-b", cookie, "--data-binary", "ImgIndex=0", Url("/image1.dat")});
    ASSERT_TRUE(curl.waitForStarted());
    QElapsedTimer t;
    t.start();
    while (form->PendingGuiCalls() == 0 && t.elapsed() < 15000)
        QThread::msleep(5);
    ASSERT_EQ(form->PendingGuiCalls(), 1u);
    form->StopServer();
    EXPECT_FALSE(form->Server().Running());
    ASSERT_TRUE(curl.waitForFinished(15000));
    EXPECT_TRUE(curl.readAllStandardOutput().isEmpty());
}

} // namespace
} // namespace kalvero::web_test
