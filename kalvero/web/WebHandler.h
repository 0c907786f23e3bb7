#pragma once
// The web view's requests, without HTTP and without widgets: the login gate, logout and the
// redirects, static files of the web root (the program folder's HTML1, or the program's own
// pages when the folder has none), and the three generated documents (a screen page
// as a Base64 PNG, the value texts of named variables, the menu of screen windows). What it
// needs of the program comes through TWebHost, whose calls may come from any worker thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kalvero/web/LoginThrottle.h"
#include "kalvero/web/Sessions.h"

namespace kalvero::web {

struct TWebRequest {
    std::string document;                // decoded path, beginning with "/"
    std::vector<std::string> parameters; // "name=value" (or "name") of the query and an URL-encoded form
    std::optional<std::string> rawBody;  // a body of any other content type
    std::string sessionId;               // from the session cookie
    std::string remote;                  // the client's address: logins are throttled by it
    // False when the server gave the request no password check (its address had to wait, or
    // the checks were all taken): a login body is refused unchecked.
    bool checkAllowed = true;
};

struct TWebResponse {
    int status = 200;
    std::string body;
    std::filesystem::path file; // a static file to send instead of body
    std::string contentType;    // empty: the default "text/html; charset=ISO-8859-1"
    std::string location;
    std::string cacheControl;
    std::string setSessionId; // a new session id for the cookie
    bool clearSession = false;
    // The connection ends with this answer.
    bool close = false;
};

struct TImageRequest {
    int index = -1;   // a window of the main window by position, when in range
    std::string name; // else a screen window by name (case ignored)
    int page = 0;
};

struct TMenuWindow {
    std::string name;    // UTF-8
    std::string caption; // UTF-8
    bool screen = false; // only screen windows are listed
    // Captions of the pages from index 1; nothing for a page that is not a screen page.
    std::vector<std::optional<std::string>> pages;
    int pageCount = 0;
};

class TWebHost {
public:
    virtual ~TWebHost();
    // A user of that name (Windows-1250) whose stored password is not empty and matches;
    // throws when the check came to no outcome.
    virtual bool Authenticate(const std::string& user, const std::string& password) = 0;
    // The value text (UTF-8) of the object of that path (Windows-1250), or nothing.
    virtual std::optional<std::string> ValueText(const std::string& path) = 0;
    virtual std::vector<TMenuWindow> Menu() = 0;
    // A window or page painted as PNG, or nothing; throws std::out_of_range for a negative
    // page of a screen window, which is no page index.
    virtual std::optional<std::string> RenderPng(const TImageRequest& request) = 0;
};

class TWebHandler {
public:
    // `root`: the program folder's HTML1. While nothing of that name is there, the program's
    // own pages (BuiltInPages.h) are served in its place.
    TWebHandler(TWebHost& host, TSessionStore& sessions, TLoginThrottle& logins, std::filesystem::path root);
    TWebResponse Handle(const TWebRequest& request);
    // Whether Handle would check a password now (slow on purpose): a login body of a session
    // not logged in, from an address that need not wait.
    bool ChecksPassword(const TWebRequest& request);

private:
    // The request's session is logged in.
    bool LoggedIn(const TWebRequest& request);
    enum class Login { Good, Wrong, Unchecked };
    // The login body's check; unchecked when the address must wait or the server's checks are
    // all taken.
    Login CheckLogin(const TWebRequest& request);
    void Serve(const std::string& doc, const TWebRequest& request, TWebResponse& response);
    void Image(const TWebRequest& request, TWebResponse& response);
    void Values(const TWebRequest& request, TWebResponse& response);
    void MenuPage(TWebResponse& response);
    // The document as a path relative to the web root; nothing when it would leave the root.
    static std::optional<std::filesystem::path> PlainPath(const std::string& doc);
    // The folder's own file at that path, or nothing.
    std::optional<std::filesystem::path> FileOf(const std::filesystem::path& rel) const;

    TWebHost& host_;
    TSessionStore& sessions_;
    TLoginThrottle& logins_;
    std::filesystem::path root_;
};

// The body of the forbidden answer.
extern const char* const kForbiddenBody;

// A body read as UTF-8 text (a leading byte-order mark skipped) split at CR, LF or CR LF.
std::vector<std::string> BodyLines(std::string_view body);
// The value of the first line named `name` (case ignored), or empty.
std::string LineValue(const std::vector<std::string>& lines, std::string_view name);
// Text for HTML: & < > " ' escaped.
std::string HtmlEscape(std::string_view text);
// The content type of a file name's extension ("application/octet-stream" when unknown).
std::string ContentTypeOf(std::string_view path);
std::string Base64(std::string_view bytes);
// How an image request names its window: ImgIndex, ImgName (a name, or name.page) and ImgPage.
TImageRequest ParseImageRequest(const std::vector<std::string>& lines);

} // namespace kalvero::web
