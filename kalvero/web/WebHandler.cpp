/*
 * Turns a decoded TWebRequest into a TWebResponse without touching sockets or widgets. Handle
 * decides by session: a session that is not logged in reaches only the login page, the logo and
 * the icon. Its login post goes through CheckLogin, which asks TLoginThrottle whether the address
 * may try and TWebHost whether the password matches. A logged-in session can log out, and its
 * requests for "/" or the login page are redirected to index.html. Serve then picks one of the
 * generated documents (image, values, menu) or a static file, and PlainPath and FileOf keep static
 * paths inside the web root.
 */
#include "kalvero/web/WebHandler.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "kalvero/web/BuiltInPages.h"
#include "platform/ansi/Cp1250.h"

namespace kalvero::web {

namespace fs = std::filesystem;

const char* const kForbiddenBody =
    "           <html><body>The requested URL is forbidden.<a href=\"login.html\">Login</a></body></html>";

namespace {

// The UTF-8 byte-order mark: skipped at the front of incoming bodies and written at the front of
// the generated line documents.
constexpr const char* kBom = "\xEF\xBB\xBF";
// Value texts longer than this many bytes are cut in Values.
constexpr size_t kValueTextMax = 99;

// Ignores case for ASCII letters only; each byte is cast to unsigned char before tolower, so bytes
// above 127 are valid arguments.
bool IEquals(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A login form's post: a body sent to the login page, or to "/", which is the login page
// until the login.
bool IsLoginPost(const TWebRequest& r)
{
    // "/" is compared exactly because it has no case; the login page is matched in any case.
    return r.rawBody && !r.rawBody->empty() && (r.document == "/" || IEquals(r.document, "/login.html"));
}

std::string NameOf(std::string_view line)
{
    const size_t eq = line.find('=');
    // A line without '=' has no name, so Values leaves that line as it is.
    return std::string(eq == std::string_view::npos ? std::string_view() : line.substr(0, eq));
}

// A whole number; nothing for any other text.
std::optional<int> WholeNumber(std::string_view s)
{
    // Spaces on either side and one leading plus sign are allowed, though from_chars accepts
    // neither: " +42 " gives 42, while "4x" and a number past int's range give nothing.
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be read; an overflow sets ec to result_out_of_range and so also gives
    // nothing.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

std::string JoinCrLf(const std::vector<std::string>& lines)
{
    // Every line, the last one too, ends with CR LF, after a leading byte-order mark.
    std::string out = kBom;
    for (const std::string& l : lines)
        out += l + "\r\n";
    return out;
}

} // namespace

TWebHost::~TWebHost() = default;

std::vector<std::string> BodyLines(std::string_view body)
{
    // substr clamps, so a body shorter than three bytes is compared whole and kept.
    if (body.substr(0, 3) == kBom)
        body.remove_prefix(3);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < body.size()) {
        const size_t end = body.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(body.substr(start));
            break;
        }
        lines.emplace_back(body.substr(start, end - start));
        // CR LF counts as a single break, and a lone CR or LF as one: "a\r\nb\n\nc" gives a, b, an
        // empty line and c. A break at the very end adds no empty line, because the loop stops at
        // the body's end.
        start = end + (body[end] == '\r' && end + 1 < body.size() && body[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

std::string LineValue(const std::vector<std::string>& lines, std::string_view name)
{
    for (const std::string& l : lines) {
        const size_t eq = l.find('=');
        // Only the text before the first '=' is compared, so a value may itself contain '='; the
        // first matching line wins.
        if (eq != std::string::npos && IEquals(std::string_view(l).substr(0, eq), name))
            return l.substr(eq + 1);
    }
    return {};
}

std::string HtmlEscape(std::string_view text)
{
    std::string out;
    for (char c : text)
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out.push_back(c);
        }
    return out;
}

std::string ContentTypeOf(std::string_view path)
{
    static const std::pair<const char*, const char*> types[] = {
        {"html", "text/html"},       {"htm", "text/html"},        {"css", "text/css"},
        {"js", "text/javascript"},   {"json", "application/json"}, {"txt", "text/plain"},
        {"xml", "text/xml"},         {"gif", "image/gif"},        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},      {"png", "image/png"},        {"bmp", "image/bmp"},
        {"ico", "image/x-icon"},     {"svg", "image/svg+xml"},    {"pdf", "application/pdf"},
    };
    // The extension is taken after the last dot only when that dot comes after the last slash:
    // "/dir.v1/page" is application/octet-stream, and "/a/b.PNG" is image/png because case is
    // ignored.
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return "application/octet-stream";
    const std::string_view ext = path.substr(dot + 1);
    for (const auto& [e, type] : types)
        if (IEquals(ext, e))
            return type;
    return "application/octet-stream";
}

std::string Base64(std::string_view bytes)
{
    static const char abc[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each started group of three bytes.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += {abc[n >> 18], abc[(n >> 12) & 63], abc[(n >> 6) & 63], abc[n & 63]};
    }
    // One byte left over gives two characters and "==", two bytes left over give three characters
    // and "=": "M" becomes "TQ==" and "Ma" becomes "TWE=".
    if (i + 1 == bytes.size()) {
        const uint32_t n = uint8_t(bytes[i]) << 16;
        out += {abc[n >> 18], abc[(n >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += {abc[n >> 18], abc[(n >> 12) & 63], abc[(n >> 6) & 63], '='};
    }
    return out;
}

TImageRequest ParseImageRequest(const std::vector<std::string>& lines)
{
    TImageRequest r;
    // A missing or non-numeric ImgIndex becomes -1, meaning no window by position; ImgPage
    // defaults to 0.
    r.index = WholeNumber(LineValue(lines, "ImgIndex")).value_or(-1);
    r.name = LineValue(lines, "ImgName");
    r.page = WholeNumber(LineValue(lines, "ImgPage")).value_or(0);
    // A name such as "Main.2" carries its page. Up to ten characters after the first dot are read
    // as the page (0 when they are not a number), overriding ImgPage, and the name is cut before
    // the dot and to at most 100 characters.
    if (const size_t dot = r.name.find('.'); dot != std::string::npos) {
        r.page = WholeNumber(std::string_view(r.name).substr(dot + 1, 10)).value_or(0);
        r.name.resize(std::min<size_t>(dot, 100));
    }
    return r;
}

TWebHandler::TWebHandler(TWebHost& host, TSessionStore& sessions, TLoginThrottle& logins, fs::path root)
    : host_(host), sessions_(sessions), logins_(logins), root_(std::move(root))
{
}

bool TWebHandler::ChecksPassword(const TWebRequest& request)
{
    // Lets the server know before Handle whether the request will cost a password check. It does
    // not look at checkAllowed, which the server sets itself.
    return IsLoginPost(request) && !LoggedIn(request) && !logins_.MustWait(request.remote);
}

bool TWebHandler::LoggedIn(const TWebRequest& request)
{
    return !request.sessionId.empty() && sessions_.LoggedIn(request.sessionId);
}

TWebHandler::Login TWebHandler::CheckLogin(const TWebRequest& request)
{
    // The "user" and "pass" lines are found with case ignored and converted from UTF-8 to
    // Windows-1250, the encoding Authenticate takes.
    const auto lines = BodyLines(*request.rawBody);
    const std::string user = platform::utf8ToCp1250(LineValue(lines, "user"));
    const std::string pass = platform::utf8ToCp1250(LineValue(lines, "pass"));
    // Answered at once: a login that waited for its time would hold a connection meanwhile.
    if (!request.checkAllowed || logins_.Admit(request.remote) > 0) {
        // Both a withheld check and an address that must still wait end here, without calling
        // Authenticate.
        logins_.Refused(request.remote, user);
        return Login::Unchecked;
    }
    bool good = false;
    // If Authenticate throws, for example because the server is stopping, Release is called in
    // place of Finish, so no outcome reaches the throttle; the exception then goes on to Handle's
    // caller.
    try {
        good = host_.Authenticate(user, pass);
    } catch (...) {
        logins_.Release(request.remote);
        throw;
    }
    logins_.Finish(request.remote, good, user);
    return good ? Login::Good : Login::Wrong;
}

TWebResponse TWebHandler::Handle(const TWebRequest& request)
{
    TWebResponse response;
    std::string doc = request.document;
    // The login page is matched in any case and served as the one file it is: the web root's
    // names have their case.
    if (IEquals(doc, "/login.html"))
        doc = "/login.html";
    // Not logged in: "/" means the login page; apart from that page only the logo and the icon are
    // served, and anything else gets 403.
    if (!LoggedIn(request)) {
        if (doc == "/")
            doc = "/login.html";
        if (doc == "/login.html") {
            if (IsLoginPost(request)) {
                const Login login = CheckLogin(request);
                if (login == Login::Good) {
                    // A good login gets a new session and continues as a request for "/", which
                    // below becomes the redirect to index.html.
                    response.setSessionId = sessions_.Login();
                    doc = "/";
                } else {
                    // A refused login changes nothing: the login page again, and the guesser's
                    // connection is not kept. One too early is told apart, so that the page can
                    // say to wait rather than that the password is wrong.
                    response.close = true;
                    if (login == Login::Unchecked)
                        response.status = 429;
                }
            }
        } else if (!IEquals(doc, "/main_logo.gif") && !IEquals(doc, "/favicon.ico")) {
            response.status = 403;
            // image1.dat gets the 403 status alone, with no HTML body.
            if (!IEquals(doc, "/image1.dat"))
                response.body = kForbiddenBody;
            return response;
        }
    } else if (doc == "/login.html") {
        // Logged in: a "logout" parameter, in any case, ends the session and redirects to the
        // login page; without it the login page is not shown again but leads to index.html.
        const bool logout = std::any_of(request.parameters.begin(), request.parameters.end(),
                                        [](const std::string& p) { return IEquals(p, "logout"); });
        if (logout) {
            sessions_.Logout(request.sessionId);
            response.clearSession = true;
            response.status = 302;
            response.location = "login.html";
        } else {
            doc = "/";
        }
    }
    // Every request for "/" ends as a 302 to index.html, and Serve still fills the answer from
    // index.html.
    if (doc == "/") {
        doc = "/index.html";
        response.status = 302;
        response.location = "index.html";
    }
    Serve(doc, request, response);
    return response;
}

void TWebHandler::Serve(const std::string& doc, const TWebRequest& request, TWebResponse& response)
{
    // "charset=utf-8" is added to every type, images and octet-stream included.
    response.contentType = ContentTypeOf(doc) + "; charset=utf-8";
    if (IEquals(doc, "/image1.dat")) {
        Image(request, response);
        return;
    }
    if (IEquals(doc, "/variables.dat")) {
        Values(request, response);
        return;
    }
    if (IEquals(doc, "/main_menu.html")) {
        MenuPage(response);
        return;
    }
    if (const auto rel = PlainPath(doc)) {
        std::error_code ec;
        // The folder's own pages win: with an HTML1 of its own nothing built in is served.
        if (fs::symlink_status(root_, ec).type() != fs::file_type::not_found) {
            if (const auto file = FileOf(*rel)) {
                response.file = *file;
                return;
            }
        } else if (auto page = BuiltInPage(*rel)) {
            response.body = std::move(*page);
            return;
        }
    }
    response.status = 404;
    // The requested path is escaped before it goes into the HTML body.
    response.body = "The requested URL " + HtmlEscape(request.document) + " was not found on this server.";
}

std::optional<fs::path> TWebHandler::PlainPath(const std::string& doc)
{
    // Only plain paths below the root: no backslashes, no "..".
    if (doc.find('\\') != std::string::npos || doc.find('\0') != std::string::npos)
        return std::nullopt;
    // relative_path drops the leading "/", so "/css/a.css" becomes "css/a.css"; any ".." component
    // refuses the path.
    fs::path rel = fs::path(doc).relative_path();
    for (const fs::path& part : rel)
        if (part == "..")
            return std::nullopt;
    return rel;
}

std::optional<fs::path> TWebHandler::FileOf(const fs::path& rel) const
{
    // Nor a file that a link leads out.
    std::error_code ec;
    // Root and file are both made canonical, so links and "." are resolved before comparing; the
    // file must exist and be a regular file.
    const fs::path root = fs::canonical(root_, ec);
    if (ec)
        return std::nullopt;
    const fs::path file = fs::canonical(root / rel, ec);
    if (ec || !fs::is_regular_file(file, ec))
        return std::nullopt;
    // The file is inside the root only when every component of the canonical root starts the
    // file's path. For example, root /srv/HTML1 and file /srv/HTML1x/a fail, because HTML1 and
    // HTML1x are different components.
    const auto [r, f] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (r != root.end())
        return std::nullopt;
    return file;
}

void TWebHandler::Image(const TWebRequest& request, TWebResponse& response)
{
    // Image parameters come from the body lines when there is a body, otherwise from the query.
    const auto lines = request.rawBody ? BodyLines(*request.rawBody) : request.parameters;
    const TImageRequest image = ParseImageRequest(lines);
    // With neither an index nor a name the answer is an empty 200, and the host is not asked.
    if (image.index < 0 && image.name.empty())
        return;
    // Nothing rendered leaves the body empty; RenderPng's out_of_range goes through to Handle's
    // caller.
    if (const auto png = host_.RenderPng(image))
        response.body = Base64(*png);
}

void TWebHandler::Values(const TWebRequest& request, TWebResponse& response)
{
    response.cacheControl = "no-cache";
    std::vector<std::string> lines = request.rawBody ? BodyLines(*request.rawBody) : std::vector<std::string>{};
    // Each named line asks the host once, and the answer replaces the first line with that name,
    // case ignored. A later line with the same name is asked again, but its answer also goes into
    // the first line, so the later line is sent back unchanged; lines the host has no value for
    // stay as they came.
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string name = NameOf(lines[i]);
        if (name.empty())
            continue;
        auto text = host_.ValueText(platform::utf8ToCp1250(name));
        if (!text)
            continue;
        if (text->size() > kValueTextMax) {
            // Cut on a character boundary.
            size_t n = kValueTextMax;
            // Steps back while byte n is a UTF-8 continuation byte (10xxxxxx), so no character is
            // split. For example, a two-byte character at bytes 98 and 99 is dropped whole,
            // leaving 98 bytes.
            while (n > 0 && (static_cast<unsigned char>((*text)[n]) & 0xC0) == 0x80)
                --n;
            text->resize(n);
        }
        for (std::string& line : lines)
            if (IEquals(NameOf(line), name)) {
                line = name + "=" + *text;
                break;
            }
    }
    response.body = JoinCrLf(lines);
}

void TWebHandler::MenuPage(TWebResponse& response)
{
    response.cacheControl = "no-cache";
    // A nested definition list with one entry per screen window, named "name.0", and a sub-list of
    // its pages named "name.1", "name.2" and so on by position. Pages without a caption are
    // skipped but keep their numbers.
    std::vector<std::string> lines = {"<dl class=\"menu9\">", "<dd><span>Wizualizacja</span>", "<dl>"};
    for (const TMenuWindow& w : host_.Menu()) {
        if (!w.screen)
            continue;
        const std::string n = HtmlEscape(w.name);
        const std::string c = HtmlEscape(w.caption);
        // The caption is wrapped in a span only when the window has two or more pages.
        lines.push_back("<dd name='" + n + ".0'>" + (w.pageCount < 2 ? c : "<span>" + c + "</span>"));
        lines.push_back("<dl>");
        for (size_t j = 0; j < w.pages.size(); ++j)
            if (w.pages[j])
                lines.push_back("<dd name='" + n + "." + std::to_string(j + 1) + "'>" + HtmlEscape(*w.pages[j]) +
                                "</dd>");
        lines.push_back("</dl></dd>");
    }
    for (const char* l : {"</dl>", "</dd>", "</dl>"})
        lines.push_back(l);
    response.body = JoinCrLf(lines);
}

} // namespace kalvero::web
