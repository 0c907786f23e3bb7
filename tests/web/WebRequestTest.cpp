// The web view's requests through curl against the real HTTP server: session state x method x
// document x body type give the status, Location, content type and the exact body bytes. The
// program behind the handler is a small fake; the GUI side has its own test.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>

#include <gtest/gtest.h>

#include "kalvero/web/HttpServer.h"
#include "kalvero/web/WebHandler.h"
#include "platform/datetime/Clock.h"
#include "tests/support/HttpClient.h"
#include "tests/support/TempDir.h"

namespace kalvero::web {
namespace {

namespace fs = std::filesystem;

class FakeHost : public TWebHost {
public:
    // Counts every call in checks, so tests can tell how many logins reached the password check.
    // Only the exact pair ADMIN/tajne passes, so the LoggedOut case with user "admin" is refused.
    bool Authenticate(const std::string& user, const std::string& password) override
    {
        ++checks;
        return user == "ADMIN" && password == "tajne";
    }
    // Atomic because Authenticate runs on the server's threads while the test thread reads the
    // count.
    std::atomic<int> checks{0};
    // "$Exp.Moc" and "Exp.Moc" give 12.5 and "Exp.Stan" gives 3; any other path gives nullopt. In
    // the LoggedIn "values" case such lines ("$Nie.Ma=7", and "exp.moc=x" since the match is
    // case-sensitive) come back exactly as sent.
    std::optional<std::string> ValueText(const std::string& path) override
    {
        if (path == "$Exp.Moc" || path == "Exp.Moc")
            return "12.5";
        if (path == "Exp.Stan")
            return "3";
        return std::nullopt;
    }
    // Three windows. "Tabele", whose flag is false, is absent from the expected menu in LoggedIn.
    // The name "Kotłownia <1>" checks that the menu escapes '<' and '>', and only "Pompy" of the
    // first window's list shows in the expected menu.
    std::vector<TMenuWindow> Menu() override
    {
        return {{"Okno", "Kotłownia <1>", true, {"Pompy", std::nullopt}, 3},
                {"Tabele", "Tabela", false, {}, 0},
                {"Okno_1", "Hala", true, {}, 1}};
    }
    // A negative page for "Okno" throws, and LoggedIn expects the exception's message as a 500
    // body. Otherwise index 0 or name "Okno" yields a text like "PNG:-1:Okno:2", so a test can see
    // after Base64 which index, name and page reached the host. Anything else gives nullopt, which
    // LoggedIn expects as a 200 with an empty body.
    std::optional<std::string> RenderPng(const TImageRequest& r) override
    {
        if (r.name == "Okno" && r.page < 0)
            throw std::out_of_range("Page index out of bounds (" + std::to_string(r.page) + ")");
        if (r.index == 0 || r.name == "Okno")
            return "PNG:" + std::to_string(r.index) + ":" + r.name + ":" + std::to_string(r.page);
        return std::nullopt;
    }
};

// One response as curl reported it: the status from the status line, the headers, and the body
// bytes read from curl's output file.
struct Reply {
    int status = 0;
    // A header that appears twice keeps only its last value, since each line overwrites the map
    // entry.
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

// Every test gets a fresh temporary folder holding an HTML1 web root and, beside it, a file a path
// must never reach. It also gets a handler over the fake host, the session store and the login
// throttle, and a server started on a free port. Members are destroyed in reverse order of
// declaration, so server goes first, before the handler and stores its callbacks use.
class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // secret.txt is written beside root, not in it, so any path that escapes the root has
        // something to find.
        root = dir.path() / "HTML1";
        fs::create_directories(root / "css");
        Write(root / "login.html", "LOGIN");
        Write(root / "index.html", "INDEX");
        Write(root / "css" / "style.css", "CSS");
        Write(root / "main_logo.gif", "GIF89a");
        Write(dir.path() / "secret.txt", "SECRET");
        // A link inside the root that points outside it; LoggedIn expects a 404 for it, not the
        // secret.
        fs::create_symlink(dir.path() / "secret.txt", root / "link.txt");
        handler = std::make_unique<TWebHandler>(host, sessions, logins, root);
        // Each request reaches handler->Handle; ChecksPassword is handed over as a second
        // callback. The lambdas capture this, so they depend on handler outliving server, which
        // the member order gives.
        server = std::make_unique<THttpServer>([this](const TWebRequest& r) { return handler->Handle(r); },
                                               [this](const TWebRequest& r) { return handler->ChecksPassword(r); });
        std::string error;
        // Port 0 lets the system pick a free port, read later through Port(); an ASSERT in SetUp
        // stops the test when the server cannot start.
        ASSERT_TRUE(server->Start(0, &error)) << error;
    }

    // Binary mode writes the bytes unchanged, CR, LF and BOM included; the temporary stream is
    // flushed and closed at the end of the statement.
    static void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

    // One request through curl; `body` goes as that content type when given.
    Reply Curl(const std::string& method, const std::string& doc, const std::string& cookie = {},
               const std::string& contentType = {}, const std::string& body = {})
    {
        // Both files live in the test's temporary folder. The reply file is reused by every call
        // and removed at the end of each.
        const fs::path bodyFile = dir.path() / "request.body";
        const fs::path out = dir.path() / "reply.body";
        // -D - prints the headers on standard output, where they are parsed from r.out, while -o
        // puts the body in a file. --path-as-is sends "/../" and "/./" unchanged, so the traversal
        // cases reach the server as written.
        std::string cmd = "curl -s --path-as-is -o '" + out.string() + "' -D - -X " + method;
        // For HEAD, -I prints only the headers and nothing is written to the output file, so the
        // body read below is empty.
        if (method == "HEAD")
            cmd = "curl -s --path-as-is -I";
        if (!cookie.empty())
            cmd += " -b '" + std::string(THttpServer::kCookie) + "=" + cookie + "'";
        if (!contentType.empty()) {
            // The body goes through a file with --data-binary, because curl's plain -d would strip
            // the CR and LF bytes the login and values bodies depend on.
            Write(bodyFile, body);
            cmd += " -H 'Content-Type: " + contentType + "' --data-binary @'" + bodyFile.string() + "'";
        }
        // The URL is in single quotes so the shell leaves '?' and '&' in the query alone.
        cmd += " 'http://127.0.0.1:" + std::to_string(server->Port()) + doc + "'";
        const auto r = test_support::RunCommand(cmd);
        Reply reply;
        // Without -f curl exits with 0 for 403, 404 or 500 too, so a non-zero status means the
        // exchange itself failed.
        EXPECT_EQ(r.status, 0) << cmd;
        std::istringstream head(r.out);
        std::string line;
        while (std::getline(head, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // A status line such as "HTTP/1.1 302 Found" gives substr(9, 3) = "302".
            if (line.rfind("HTTP/", 0) == 0) {
                reply.status = std::stoi(line.substr(9, 3));
                continue;
            }
            const size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string name = line.substr(0, colon);
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // colon + 2 skips the colon and the one space after it, so "Location: index.html"
            // stores "index.html".
            reply.headers[name] = line.substr(colon + 2);
        }
        std::ifstream in(out, std::ios::binary);
        reply.body.assign(std::istreambuf_iterator<char>(in), {});
        // Removing the file keeps a later HEAD, which writes none, from reading this request's
        // body.
        fs::remove(out);
        return reply;
    }

    // Logs in with the right password as plain-text lines and returns the session id from
    // Set-Cookie, the text between the first '=' and the first ';'. "<name>=abc; HttpOnly" gives
    // "abc"; with no Set-Cookie the result is "".
    std::string Login()
    {
        const Reply r = Curl("POST", "/", {}, "text/plain", "user=ADMIN\r\npass=tajne");
        const std::string cookie = r.headers.count("set-cookie") ? r.headers.at("set-cookie") : "";
        const size_t eq = cookie.find('=');
        const size_t semi = cookie.find(';');
        return eq == std::string::npos ? "" : cookie.substr(eq + 1, semi - eq - 1);
    }

    test_support::TempDir dir{"kalvero_web"};
    fs::path root;
    FakeHost host;
    // Drives the session store; tests move it to pass the idle time-out.
    platform::ManualClock clock{46000.0};
    TSessionStore sessions{clock};
    // The login delays pass only when a test says so.
    platform::ManualClock loginClock{46000.0};
    // Separate from the session clock, so moving one never expires sessions or clears delays by
    // accident.
    TLoginThrottle logins{loginClock};
    std::unique_ptr<TWebHandler> handler;
    std::unique_ptr<THttpServer> server;
};

const std::string kBom = "\xEF\xBB\xBF";
const std::string kHtmlUtf8 = "text/html; charset=utf-8";
// The content type the 403 replies carry, expected together with kForbiddenBody.
const std::string kDefaultType = "text/html; charset=ISO-8859-1";

// One request and its expected answer; an empty location or type means that header must be absent.
struct Case {
    const char* what;
    bool loggedIn;
    const char* method;
    const char* doc;
    const char* contentType; // "": no body
    std::string body;
    int status;
    const char* location;
    std::string type;
    std::string reply;
};

// Compares a reply with its case. A header missing from the reply compares as "", which is how a
// case asks for its absence, and each failure is tagged with the case's text.
void Check(const Case& c, const Reply& r)
{
    EXPECT_EQ(r.status, c.status) << c.what;
    const auto loc = r.headers.find("location");
    EXPECT_EQ(loc == r.headers.end() ? "" : loc->second, c.location) << c.what;
    const auto type = r.headers.find("content-type");
    EXPECT_EQ(type == r.headers.end() ? "" : type->second, c.type) << c.what;
    EXPECT_EQ(r.body, c.reply) << c.what;
}

TEST_F(WebRequestTest, LoggedOut)
{
    // Before a login, only the login page and the logo are served. A form-encoded POST is no
    // login, and only the last case carries the right credentials, which answer with a redirect
    // and the start page in the same reply.
    const Case cases[] = {
        {"/ serves the login page", false, "GET", "/", "", "", 200, "", kHtmlUtf8, "LOGIN"},
        {"HEAD is GET without the body", false, "HEAD", "/", "", "", 200, "", kHtmlUtf8, ""},
        {"other files are forbidden, with 403", false, "GET", "/css/style.css", "", "", 403, "", kDefaultType,
         kForbiddenBody},
        {"the image: 403 without a body", false, "GET", "/IMAGE1.DAT", "", "", 403, "", "", ""},
        {"the logo is served", false, "GET", "/main_logo.gif", "", "", 200, "", "image/gif; charset=utf-8",
         "GIF89a"},
        {"a missing icon", false, "GET", "/favicon.ico", "", "", 404, "", "image/x-icon; charset=utf-8",
         "The requested URL /favicon.ico was not found on this server."},
        {"a form is no login body", false, "POST", "/login.html", "application/x-www-form-urlencoded",
         "user=ADMIN&pass=tajne", 200, "", kHtmlUtf8, "LOGIN"},
        {"a wrong password", false, "POST", "/", "text/plain", "user=ADMIN\r\npass=zle", 200, "", kHtmlUtf8,
         "LOGIN"},
        {"user names keep their case", false, "POST", "/", "text/plain", "user=admin\npass=tajne", 200, "",
         kHtmlUtf8, "LOGIN"},
        {"a login: field names in any case, a byte-order mark, LF lines", false, "POST", "/login.html",
         "text/plain", kBom + "USER=ADMIN\nPass=tajne\n", 302, "index.html", kHtmlUtf8, "INDEX"},
    };
    for (const Case& c : cases) {
        // Each case after the delay of the failures before.
        loginClock.advanceMs(TLoginThrottle::kMaxDelayMs);
        Check(c, Curl(c.method, c.doc, {}, c.contentType, c.body));
    }
    // TakeReports(true) also takes reports whose minute has not ended, as
    // FailuresAreReportedPerAddressAndMinute shows.
    const auto reports = logins.TakeReports(true);
    ASSERT_EQ(reports.size(), 1u) << "failed logins are counted for the log";
    EXPECT_EQ(reports[0].address, "127.0.0.1");
    // Two failures, the wrong password and the lower-case "admin"; the form-encoded POST reached
    // no check and counts for nothing.
    EXPECT_EQ(reports[0].failures, 2);
    EXPECT_EQ(reports[0].user, "admin") << "the last name tried";
    // The single session is the one from the last case's login.
    EXPECT_EQ(sessions.Count(), 1u);
}

TEST_F(WebRequestTest, SessionCookieIsNewAtEveryLogin)
{
    // A raw login first, to read the cookie's attributes as sent.
    Reply r = Curl("POST", "/", {}, "text/plain", "user=ADMIN\r\npass=tajne");
    const std::string cookie = r.headers["set-cookie"];
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
    const std::string a = Login();
    const std::string b = Login();
    // Login() strips the cookie down to the id, so its length alone is checked.
    EXPECT_EQ(a.size(), 32u) << "128 bits in hexadecimal";
    EXPECT_NE(a, b);
    // A well-formed id that was never issued opens nothing.
    EXPECT_EQ(Curl("GET", "/index.html", "0123456789abcdef0123456789abcdef").status, 403) << "a made-up id";
    // Idle for more than a minute: logged out.
    clock.setMonotonicMs(TSessionStore::kIdleMs + 1);
    EXPECT_EQ(Curl("GET", "/index.html", b).status, 403);
}

// All cases run on one session in order, so the "logout" row ends it and the last row must then be
// refused.
TEST_F(WebRequestTest, LoggedIn)
{
    const std::string session = Login();
    ASSERT_FALSE(session.empty());
    // The expected menu: a BOM and CRLF lines, "Tabele" left out, and the window name escaped as
    // "&lt;1&gt;".
    const std::string menu = kBom +
                             "<dl class=\"menu9\">\r\n<dd><span>Wizualizacja</span>\r\n<dl>\r\n"
                             "<dd name='Okno.0'><span>Kotłownia &lt;1&gt;</span>\r\n<dl>\r\n"
                             "<dd name='Okno.1'>Pompy</dd>\r\n</dl></dd>\r\n"
                             "<dd name='Okno_1.0'>Hala\r\n<dl>\r\n</dl></dd>\r\n"
                             "</dl>\r\n</dd>\r\n</dl>\r\n";
    // The 404 message drops the query and escapes the decoded path. Each values line "name=..."
    // gets the host's text for its name, and unknown names and lines without '=' come back as
    // sent, each ending in CRLF after a BOM: "Exp.Stan=stare" gives "Exp.Stan=3". "ImgName=Okno.2"
    // is split at the point into name "Okno" and page 2, with index -1. Only a bare "logout" ends
    // the session; "logout=1" does not.
    const Case cases[] = {
        {"/ redirects to the start page", true, "GET", "/", "", "", 302, "index.html", kHtmlUtf8, "INDEX"},
        {"the login page too", true, "GET", "/login.html", "", "", 302, "index.html", kHtmlUtf8, "INDEX"},
        {"logout with a value does not log out", true, "GET", "/login.html?logout=1", "", "", 302, "index.html",
         kHtmlUtf8, "INDEX"},
        {"a file", true, "GET", "/css/style.css", "", "", 200, "", "text/css; charset=utf-8", "CSS"},
        {"the missing path is escaped", true, "GET", "/a%3Cscript%3E.html?x=1", "", "", 404, "", kHtmlUtf8,
         "The requested URL /a&lt;script&gt;.html was not found on this server."},
        {"no way out of the root", true, "GET", "/../secret.txt", "", "", 404, "",
         "text/plain; charset=utf-8", "The requested URL /../secret.txt was not found on this server."},
        {"nor through a link", true, "GET", "/link.txt", "", "", 404, "", "text/plain; charset=utf-8",
         "The requested URL /link.txt was not found on this server."},
        {"nor with backslashes", true, "GET", "/css%5C..%5C..%5Csecret.txt", "", "", 404, "",
         "text/plain; charset=utf-8", "The requested URL /css\\..\\..\\secret.txt was not found on this server."},
        {"a folder is no file", true, "GET", "/css", "", "", 404, "", "application/octet-stream; charset=utf-8",
         "The requested URL /css was not found on this server."},
        {"values", true, "POST", "/variables.dat", "text/plain",
         "$Exp.Moc=\r\nbez znaku\r\nExp.Stan=stare\r\n$Nie.Ma=7\r\nexp.moc=x", 200, "",
         "application/octet-stream; charset=utf-8",
         kBom + "$Exp.Moc=12.5\r\nbez znaku\r\nExp.Stan=3\r\n$Nie.Ma=7\r\nexp.moc=x\r\n"},
        {"values without a body: an empty list", true, "GET", "/variables.dat", "", "", 200, "",
         "application/octet-stream; charset=utf-8", kBom},
        {"the menu, escaped, screen windows only", true, "GET", "/Main_Menu.html", "", "", 200, "", kHtmlUtf8,
         menu},
        {"an image by name and page", true, "POST", "/image1.dat", "text/plain", "ImgName=Okno.2", 200, "",
         "application/octet-stream; charset=utf-8", Base64("PNG:-1:Okno:2")},
        {"an image by index in the query", true, "GET", "/image1.dat?ImgIndex=0&ImgPage=1", "", "", 200, "",
         "application/octet-stream; charset=utf-8", Base64("PNG:0::1")},
        {"an index beyond the windows", true, "GET", "/image1.dat?ImgIndex=99", "", "", 200, "",
         "application/octet-stream; charset=utf-8", ""},
        {"a negative page is an error, answered with its message", true, "POST", "/image1.dat", "text/plain",
         "ImgName=Okno\r\nImgPage=-1", 500, "", "text/plain; charset=utf-8", "Page index out of bounds (-1)"},
        {"so in the name too", true, "GET", "/image1.dat?ImgName=Okno.-2", "", "", 500, "",
         "text/plain; charset=utf-8", "Page index out of bounds (-2)"},
        {"logout", true, "GET", "/login.html?logout", "", "", 302, "login.html", kHtmlUtf8, "LOGIN"},
        {"then logged out", true, "GET", "/index.html", "", "", 403, "", kDefaultType, kForbiddenBody},
    };
    // No content type means no body, as in Curl.
    for (const Case& c : cases)
        Check(c, Curl(c.method, c.doc, session, c.contentType, c.body));

    // Without the start page a logged-in "/" is not found, the redirect's Location kept.
    const std::string again = Login();
    fs::remove(root / "index.html");
    // The redirect's Location stays even though the page behind it is missing.
    Check({"no start page", true, "GET", "/", "", "", 404, "index.html", kHtmlUtf8,
           "The requested URL / was not found on this server."},
          Curl("GET", "/", again));
    // Bodies have a limit.
    EXPECT_EQ(Curl("POST", "/variables.dat", again, "text/plain", std::string(THttpServer::kMaxBody + 1, 'x')).status,
              413);
}

// A program folder without HTML1 of its own is served the program's own pages; one with an
// HTML1 is served only from it, even where it lacks a page the program brings. Nothing outside
// the web root is served either way.
TEST_F(WebRequestTest, ProgramPagesWhileTheFolderHasNoHtml1)
{
    // Reads a page the program brings from its source tree; a missing file gives "", which the
    // ASSERTs below catch.
    auto page = [](const char* name) {
        std::ifstream in(fs::path(KALVERO_SOURCE_DIR) / "kalvero/web/html1" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string login = page("login.html");
    const std::string index = page("index.html");
    ASSERT_FALSE(login.empty());
    ASSERT_FALSE(index.empty());
    const std::string css = "text/css; charset=utf-8";
    const std::string text = "text/plain; charset=utf-8";
    const std::string other = "application/octet-stream; charset=utf-8";
    // ownHtml1 says whether the web root exists for the row; its Case.what is empty and is filled
    // from the outer text when checked.
    const struct {
        const char* what;
        bool ownHtml1;
        Case c;
    } cases[] = {
        {"/ serves the program's login page", false, {"", false, "GET", "/", "", "", 200, "", kHtmlUtf8, login}},
        {"so does /login.html", false, {"", false, "GET", "/login.html", "", "", 200, "", kHtmlUtf8, login}},
        {"HEAD without the body", false, {"", false, "HEAD", "/login.html", "", "", 200, "", kHtmlUtf8, ""}},
        {"the start page after the login", false, {"", true, "GET", "/", "", "", 302, "index.html", kHtmlUtf8, index}},
        {"its style sheet", false, {"", true, "GET", "/kalvero.css", "", "", 200, "", css, page("kalvero.css")}},
        {"a point in the path", false, {"", true, "GET", "/./kalvero.css", "", "", 200, "", css, page("kalvero.css")}},
        {"a page the program lacks", false,
         {"", true, "GET", "/nie.html", "", "", 404, "", kHtmlUtf8, "The requested URL /nie.html was not found on this server."}},
        {"a page after a slash", false,
         {"", true, "GET", "/index.html/", "", "", 404, "", other, "The requested URL /index.html/ was not found on this server."}},
        {"no way out", false,
         {"", true, "GET", "/../secret.txt", "", "", 404, "", text, "The requested URL /../secret.txt was not found on this server."}},
        {"nor up and down again", false,
         {"", true, "GET", "/../HTML2/../index.html", "", "", 404, "", kHtmlUtf8,
          "The requested URL /../HTML2/../index.html was not found on this server."}},
        {"nor with backslashes", false,
         {"", true, "GET", "/x%5C..%5Csecret.txt", "", "", 404, "", text,
          "The requested URL /x\\..\\secret.txt was not found on this server."}},
        {"still nothing before the login", false,
         {"", false, "GET", "/kalvero.css", "", "", 403, "", kDefaultType, kForbiddenBody}},
        {"an HTML1 of its own: its login page", true, {"", false, "GET", "/", "", "", 200, "", kHtmlUtf8, "LOGIN"}},
        {"its start page", true, {"", true, "GET", "/", "", "", 302, "index.html", kHtmlUtf8, "INDEX"}},
        {"not the program's style sheet", true,
         {"", true, "GET", "/kalvero.css", "", "", 404, "", css, "The requested URL /kalvero.css was not found on this server."}},
        {"no way out of it", true,
         {"", true, "GET", "/../secret.txt", "", "", 404, "", text, "The requested URL /../secret.txt was not found on this server."}},
        {"nor through a link", true,
         {"", true, "GET", "/link.txt", "", "", 404, "", text, "The requested URL /link.txt was not found on this server."}},
    };
    const fs::path kept = dir.path() / "HTML1.kept";
    // Moves HTML1 away, so the handler's root path names no folder and the rows without an own
    // HTML1 see the program's pages.
    fs::rename(root, kept);
    // Beside the folder, where a path that left the root would find it.
    fs::create_directories(dir.path() / "HTML2");
    Write(dir.path() / "index.html", "OUTSIDE");
    Write(dir.path() / "secret.txt", "SECRET");
    for (const auto& [what, ownHtml1, c] : cases) {
        // Renames one way or the other until the root exists exactly when the row asks for it:
        // HTML1.kept back to HTML1, or HTML1 away to HTML1.kept.
        if (ownHtml1 != fs::exists(root))
            fs::rename(ownHtml1 ? kept : root, ownHtml1 ? root : kept);
        // Every logged-in row logs in afresh; Login posts to "/", which takes the login with or
        // without an own HTML1.
        const std::string session = c.loggedIn ? Login() : std::string();
        Check({what, c.loggedIn, c.method, c.doc, c.contentType, c.body, c.status, c.location, c.type, c.reply},
              Curl(c.method, c.doc, session));
    }
}

// The login page's name is matched in any case and answered with the one file it is: a logout
// through any spelling redirects to "login.html" with the page and ends the session, and before
// the login any spelling serves the page or takes the login. Requests on plain sockets.
TEST_F(WebRequestTest, LoginPageInAnyCase)
{
    using namespace std::chrono_literals;
    // Shadows the file's Case; the body is a login body sent as plain text, and logsOut says
    // whether the session must end.
    struct Case {
        const char* what;
        bool loggedIn;
        const char* method;
        const char* target;
        const char* body; // "": none; else a login body as plain text
        int status;
        const char* location;
        const char* reply;
        bool logsOut;
    } const cases[] = {
        {"logout", true, "GET", "/login.html?LOGOUT", "", 302, "login.html", "LOGIN", true},
        {"logout, first letter capital", true, "GET", "/Login.html?LOGOUT", "", 302, "login.html", "LOGIN", true},
        {"logout, all capitals", true, "GET", "/LOGIN.HTML?LOGOUT", "", 302, "login.html", "LOGIN", true},
        {"logged in, no logout: the start page", true, "GET", "/LOGIN.HTML", "", 302, "index.html", "INDEX", false},
        {"logged out: the login page", false, "GET", "/LOGIN.HTML", "", 200, "", "LOGIN", false},
        {"a wrong password: the login page again", false, "POST", "/LOGIN.HTML", "user=ADMIN\r\npass=zle", 200, "",
         "LOGIN", false},
        {"a login", false, "POST", "/Login.html", "user=ADMIN\r\npass=tajne", 302, "index.html", "INDEX", false},
    };
    // Builds the Cookie header line with its CRLF, or nothing for an empty session.
    auto cookie = [](const std::string& session) {
        return session.empty() ? std::string() : "Cookie: " + std::string(THttpServer::kCookie) + "=" + session + "\r\n";
    };
    // One request over a plain socket, with two seconds to answer; an empty result means no answer
    // came, which each ASSERT stops on.
    auto ask = [&](const std::string& method, const std::string& target, const std::string& session,
                   const std::string& body = {}) {
        return test_support::HttpExchange(
            server->Port(),
            test_support::HttpRequest(method, target, cookie(session), body, body.empty() ? "" : "text/plain"), 2s);
    };
    for (const Case& c : cases) {
        // Each login after the delay of a failure before.
        loginClock.advanceMs(TLoginThrottle::kMaxDelayMs);
        // Logged-in rows log in through curl first, and the ASSERT stops the row if that login
        // failed.
        const std::string session = c.loggedIn ? Login() : std::string();
        ASSERT_EQ(session.empty(), !c.loggedIn) << c.what;
        auto r = ask(c.method, c.target, session, c.body);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
        const auto location = r->headers.find("location");
        EXPECT_EQ(location == r->headers.end() ? "" : location->second, c.location) << c.what;
        EXPECT_EQ(r->headers["content-type"], kHtmlUtf8) << c.what;
        EXPECT_EQ(r->body, c.reply) << c.what;
        // Only rows that had a session check what became of it.
        if (!c.loggedIn)
            continue;
        // The cookie is dropped with the session; the old one is served nothing more.
        const std::string setCookie = r->headers.count("set-cookie") ? r->headers["set-cookie"] : "";
        // A logout answers with a cookie whose Max-Age is 0, and only a logout does.
        EXPECT_EQ(setCookie.find("Max-Age=0") != std::string::npos, c.logsOut) << c.what;
        // The old id again: after a logout it is refused, otherwise the start page is served.
        const auto after = ask("GET", "/index.html", session);
        ASSERT_TRUE(after) << c.what;
        EXPECT_EQ(after->status, c.logsOut ? 403 : 200) << c.what;
        EXPECT_EQ(after->body, c.logsOut ? kForbiddenBody : "INDEX") << c.what;
    }
}

// Bursts of wrong logins, thirty at once from one address and a few from each of several
// others: an address's first is checked and the others, coming before its delay has passed,
// are refused unchecked (429, so that the page can say to wait), so every one is answered at
// once with the login page and its connection closed; all are counted for the log, and a
// logged-in browser is served meanwhile. The right password from a guessing address is refused
// too until the delay has passed.
TEST_F(WebRequestTest, BurstsOfWrongLoginsAreAnsweredAtOnceAndCheckedOncePerDelay)
{
    using namespace std::chrono_literals;
    // A browser logged in before the bursts, whose request must be served between them.
    const std::string session = Login();
    ASSERT_FALSE(session.empty());
    // Taken after Login(), so its own check is not counted.
    const int checksBefore = host.checks;
    const struct {
        const char* from;
        int count;
    } bursts[] = {{"127.0.0.2", 30}, {"127.0.0.3", 4}, {"127.0.0.4", 4}, {"127.0.0.5", 4}};
    const std::string wrong = test_support::HttpRequest("POST", "/", {}, "user=ADMIN\r\npass=zle", "text/plain");
    const std::string page = test_support::HttpRequest(
        "GET", "/css/style.css", "Cookie: " + std::string(THttpServer::kCookie) + "=" + session + "\r\n");
    std::vector<std::unique_ptr<test_support::TcpClient>> clients;
    for (const auto& burst : bursts) {
        for (int i = 0; i < burst.count; ++i) {
            // Each client connects from the given loopback address, so the throttle sees separate
            // addresses on one machine.
            clients.push_back(std::make_unique<test_support::TcpClient>(server->Port(), burst.from));
            // Only sent, not read, so every request of the burst is pending at once.
            ASSERT_TRUE(clients.back()->Send(wrong)) << burst.from;
        }
        // After each burst the logged-in browser must still be answered within two seconds.
        const auto served = test_support::HttpExchange(server->Port(), page, 2s);
        ASSERT_TRUE(served) << "after the burst from " << burst.from;
        EXPECT_EQ(served->status, 200);
        EXPECT_EQ(served->body, "CSS");
    }
    int checked = 0;
    for (size_t i = 0; i < clients.size(); ++i) {
        const auto r = clients[i]->ReadReply(2s);
        ASSERT_TRUE(r) << "login " << i;
        // 200 marks a request whose password was checked; the refused ones answer 429.
        checked += r->status == 200;
        EXPECT_TRUE(r->status == 200 || r->status == 429) << "login " << i << ": " << r->status;
        EXPECT_EQ(r->body, "LOGIN") << "login " << i;
        EXPECT_EQ(r->headers.count("set-cookie"), 0u) << "login " << i;
        EXPECT_TRUE(clients[i]->ClosedByPeer(2s)) << "login " << i << ": the connection is not kept";
    }
    // Four checks for 42 wrong logins: one per address.
    EXPECT_EQ(host.checks - checksBefore, static_cast<int>(std::size(bursts))) << "one check per address";
    EXPECT_EQ(checked, static_cast<int>(std::size(bursts))) << "the others told to wait";
    const auto reports = logins.TakeReports(true);
    ASSERT_EQ(reports.size(), std::size(bursts));
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].address, bursts[i].from);
        EXPECT_EQ(reports[i].failures, bursts[i].count) << reports[i].address;
    }

    const std::string right = test_support::HttpRequest("POST", "/", {}, "user=ADMIN\r\npass=tajne", "text/plain");
    const auto early = test_support::HttpExchange(server->Port(), right, 2s, "127.0.0.2");
    ASSERT_TRUE(early);
    EXPECT_EQ(early->status, 429) << "before the delay has passed";
    EXPECT_EQ(early->body, "LOGIN");
    EXPECT_EQ(early->headers.count("set-cookie"), 0u);
    EXPECT_EQ(host.checks - checksBefore, static_cast<int>(std::size(bursts))) << "no check before its time";
    // After one checked failure the address waits kFirstDelayMs, and the refused requests did not
    // lengthen it, so this advance is enough for the next check.
    loginClock.advanceMs(TLoginThrottle::kFirstDelayMs);
    const auto inTime = test_support::HttpExchange(server->Port(), right, 2s, "127.0.0.2");
    ASSERT_TRUE(inTime);
    EXPECT_EQ(inTime->status, 302);
    EXPECT_EQ(inTime->headers.count("set-cookie"), 1u);
}

TEST(WebHelpers, ImageRequestAndBase64)
{
    // Each case gives body lines and the index, name and page expected from them.
    struct Case {
        std::vector<std::string> lines;
        int index;
        std::string name;
        int page;
    } cases[] = {
        {{"ImgName=Okno.2"}, -1, "Okno", 2},
        {{"imgindex=1", "ImgPage=3"}, 1, "", 3},
        {{"ImgIndex=x", "ImgName=Okno.y", "ImgPage=4"}, -1, "Okno", 0},
        {{"ImgName=Okno", "ImgPage=-1"}, -1, "Okno", -1},
    };
    for (const Case& c : cases) {
        const TImageRequest r = ParseImageRequest(c.lines);
        // The first line names the case in a failure.
        EXPECT_EQ(r.index, c.index) << c.lines[0];
        EXPECT_EQ(r.name, c.name) << c.lines[0];
        EXPECT_EQ(r.page, c.page) << c.lines[0];
    }
    EXPECT_EQ(Base64(""), "");
    // Standard padding: 1 byte gives two '=' and 2 bytes give one, as in "Zm8=".
    EXPECT_EQ(Base64("f"), "Zg==");
    EXPECT_EQ(Base64("fo"), "Zm8=");
    EXPECT_EQ(Base64("foobar"), "Zm9vYmFy");
    // A line ends at CRLF, a lone CR or an LF; "\n\n" gives an empty line.
    EXPECT_EQ(BodyLines("a\r\nb\rc\n\nd"), (std::vector<std::string>{"a", "b", "c", "", "d"}));
}

// A stop right after the start, before the listening thread runs, must still end that thread
// (it once waited in accept for ever).
TEST(WebServer, StopRightAfterStartEnds)
{
    // Twenty rounds, since a stop that races the listening thread's start shows only on some runs.
    for (int i = 0; i < 20; ++i) {
        THttpServer server([](const TWebRequest&) { return TWebResponse{}; });
        ASSERT_TRUE(server.Start(0));
        EXPECT_GT(server.Port(), 0);
        // Stop must return, which the test needs to go on at all.
        server.Stop();
        EXPECT_FALSE(server.Running());
    }
}

// Browsers hold connections open between requests and open some before they need them. Such
// idle connections must not hold the workers while another browser's request waits: every
// request is answered within the deadline, long before an idle connection's time-out.
TEST(WebServer, IdleConnectionsDoNotStarveOthers)
{
    // Every request answers 200 with "ok", so only the server's handling of connections is under
    // test.
    THttpServer server([](const TWebRequest&) {
        TWebResponse r;
        r.body = "ok";
        return r;
    });
    ASSERT_TRUE(server.Start(0));
    constexpr auto kDeadline = std::chrono::seconds(3);
    const std::string get = test_support::HttpRequest("GET", "/x");
    // A failed send gives nullopt without waiting; otherwise the reply must come within the
    // deadline.
    auto answered = [&](test_support::TcpClient& c) {
        const auto r = c.Send(get) ? c.ReadReply(kDeadline) : std::nullopt;
        return r && r->status == 200 && r->body == "ok";
    };

    struct Case {
        const char* what;
        int keepAliveClients; // each asks once, then keeps its connection
        int silentSockets;    // connected, never sending a request
    } cases[] = {
        {"more keep-alive clients than workers", THttpServer::kWorkers + 2, 0},
        {"a worker's worth of silent connections", 1, THttpServer::kWorkers},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<test_support::TcpClient>> held;
        for (int i = 0; i < c.keepAliveClients; ++i) {
            held.push_back(std::make_unique<test_support::TcpClient>(server.Port()));
            EXPECT_TRUE(answered(*held.back())) << c.what << ": client " << i;
        }
        std::vector<std::unique_ptr<test_support::TcpClient>> silent;
        // Silent sockets only connect and never send.
        for (int i = 0; i < c.silentSockets; ++i) {
            silent.push_back(std::make_unique<test_support::TcpClient>(server.Port()));
            ASSERT_TRUE(silent.back()->Connected());
        }
        // Once more from the held clients, and from a fresh one.
        for (auto& h : held)
            EXPECT_TRUE(answered(*h)) << c.what << ": a held client asks again";
        // A connection opened after all the others must be served too.
        test_support::TcpClient fresh(server.Port());
        EXPECT_TRUE(answered(fresh)) << c.what << ": a new client";
    }
}

// At most two sessions: a at 0, b at 10, a used at 20, c at 30. The third login drops b, last used
// at 10, while a was used at 20.
TEST(WebSessions, CapDropsTheLeastRecentlyUsed)
{
    platform::ManualClock clock{46000.0};
    TSessionStore store(clock, 2);
    const std::string a = store.Login();
    clock.setMonotonicMs(10);
    const std::string b = store.Login();
    clock.setMonotonicMs(20);
    EXPECT_TRUE(store.LoggedIn(a));
    clock.setMonotonicMs(30);
    const std::string c = store.Login();
    EXPECT_TRUE(store.LoggedIn(a));
    EXPECT_FALSE(store.LoggedIn(b)) << "b was used least recently";
    EXPECT_TRUE(store.LoggedIn(c));
    EXPECT_EQ(store.Count(), 2u);
}


// The checks of one address are spaced by a delay doubling with its consecutive failures, up to
// its cap; a good login ends it; other addresses are never held back.
TEST(WebLogins, FailuresSpaceTheChecksOfTheirAddress)
{
    platform::ManualClock clock{46000.0};
    TLoginThrottle logins(clock);
    const std::string a = "10.0.0.1", b = "10.0.0.2";
    std::vector<int64_t> delays;
    for (int i = 0; i < 8; ++i) {
        // Admit gives 0 when a check may run, else the milliseconds left to wait.
        ASSERT_EQ(logins.Admit(a), 0) << i;
        // A second Admit while the first check has not finished is told to wait kFirstDelayMs.
        EXPECT_EQ(logins.Admit(a), TLoginThrottle::kFirstDelayMs) << "while a check is in progress";
        logins.Finish(a, false, "ADMIN");
        const int64_t wait = logins.Admit(a);
        delays.push_back(wait);
        // A success for b leaves a's delay alone.
        EXPECT_EQ(logins.Admit(b), 0) << "another address";
        logins.Finish(b, true, "ADMIN");
        // One millisecond before the delay ends, 1 ms is left; the next advance lets round i+1 in.
        clock.advanceMs(wait - 1);
        EXPECT_EQ(logins.Admit(a), 1) << i;
        clock.advanceMs(1);
    }
    // Doubling from 1000 would reach 32000 at the sixth failure; the cap holds it at 30000 from
    // there on.
    EXPECT_EQ(delays, (std::vector<int64_t>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
    // A good login ends the delay.
    ASSERT_EQ(logins.Admit(a), 0);
    logins.Finish(a, true, "ADMIN");
    EXPECT_EQ(logins.Admit(a), 0);
    // After the good login the next failure starts again at kFirstDelayMs, not at the cap.
    logins.Finish(a, false, "ADMIN");
    EXPECT_EQ(logins.Admit(a), TLoginThrottle::kFirstDelayMs);
    // A check that came to nothing counts for nothing.
    clock.advanceMs(TLoginThrottle::kFirstDelayMs);
    ASSERT_EQ(logins.Admit(a), 0);
    // Release ends an admitted check with no outcome, so no delay follows it.
    logins.Release(a);
    EXPECT_EQ(logins.Admit(a), 0);
}

// One report per address for a minute from its first failure, with the count and the last name
// tried; each failure is reported once.
TEST(WebLogins, FailuresAreReportedPerAddressAndMinute)
{
    platform::ManualClock clock{46000.0};
    TLoginThrottle logins(clock);
    // At t seconds, a failure from an address.
    auto failAt = [&](int64_t t, const std::string& address, const std::string& user) {
        clock.setMonotonicMs(t * 1000);
        ASSERT_EQ(logins.Admit(address), 0);
        logins.Finish(address, false, user);
    };
    // Lists the reports as "address user failures;" in the order given.
    auto summary = [](const std::vector<TLoginThrottle::Report>& reports) {
        std::string out;
        for (const auto& r : reports)
            out += r.address + " " + r.user + " " + std::to_string(r.failures) + ";";
        return out;
    };
    failAt(0, "10.0.0.1", "ADMIN");
    failAt(5, "10.0.0.2", "GOSC");
    failAt(10, "10.0.0.1", "admin");
    clock.setMonotonicMs(TLoginThrottle::kReportMs - 1);
    EXPECT_EQ(summary(logins.TakeReports()), "") << "no minute has ended";
    clock.setMonotonicMs(TLoginThrottle::kReportMs);
    EXPECT_EQ(summary(logins.TakeReports()), "10.0.0.1 admin 2;") << "the last name tried";
    failAt(70, "10.0.0.1", "ROOT"); // a new minute for this address
    EXPECT_EQ(summary(logins.TakeReports(true)), "10.0.0.1 ROOT 1;10.0.0.2 GOSC 1;");
    EXPECT_EQ(summary(logins.TakeReports(true)), "") << "each failure once";
}

} // namespace
} // namespace kalvero::web
