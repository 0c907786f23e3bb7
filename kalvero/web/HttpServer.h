#pragma once
// The web view's HTTP server: plain HTTP on all local addresses, every GET, HEAD and POST
// handed to one handler. One thread polls every connection (libmicrohttpd over epoll), so a
// slow or silent client costs a socket and never a worker. What a client may cost is bounded:
// a request's header bytes and count, its body, the time to send it whole (headers and body),
// the connections of one address and of all. The handler runs on kWorkers threads while its
// connection is suspended, so at most that many requests wait on the program (a page painted
// on the GUI thread) at once. Password checks, slow on purpose, take at most kCheckWorkers of
// them and queue apart, so that a flood of logins never delays a logged-in browser. A stop
// returns at once whatever the clients do. The session id travels in an HttpOnly, SameSite
// cookie.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kalvero/web/WebHandler.h"

namespace kalvero::web {

class THttpServer {
public:
    static constexpr int kWorkers = 5;
    static constexpr int kCheckWorkers = 1;
    // Password checks waiting for their worker, one per address; past it a login is refused
    // unchecked.
    static constexpr size_t kMaxWaitingChecks = 8;
    static constexpr size_t kMaxBody = 1 << 20;
    // Per connection, for the request line, the headers and the read buffer.
    static constexpr size_t kHeaderMemory = 32 * 1024;
    static constexpr unsigned kMaxHeaders = 100;
    // A request must arrive whole within this time, counted from the connection's start or
    // the end of its previous answer; an answer stalled this long by its reader is dropped.
    static constexpr unsigned kRequestSeconds = 10;
    static constexpr unsigned kMaxConnections = 400;
    static constexpr unsigned kMaxPerAddress = 100;
    static constexpr int kListenBacklog = 1024;
    static constexpr const char* kCookie = "KalveroSession";

    using Handler = std::function<TWebResponse(const TWebRequest&)>;
    // Whether the handler will check a password for the request; asked on the polling thread.
    using Classifier = std::function<bool(const TWebRequest&)>;

    explicit THttpServer(Handler handler, Classifier checksPassword = {});
    // Stops, then waits for a handler call in progress.
    ~THttpServer();
    THttpServer(const THttpServer&) = delete;
    THttpServer& operator=(const THttpServer&) = delete;

    // Listens on port (0: any free port); false with the reason when it cannot.
    bool Start(uint16_t port, std::string* error = nullptr);
    // Closes the port at once and every connection soon after, on a thread of its own: the
    // caller waits on no client and on no thread. A request still waiting for its answer gets
    // none; a handler call in progress ends on its worker and its answer is dropped.
    void Stop();
    bool Running() const { return run_ != nullptr; }
    // The port listened on (the one chosen for port 0).
    uint16_t Port() const { return port_; }
    // Open connections (for tests and the benchmark).
    size_t Connections() const;

private:
    struct Run;
    struct Workers;
    struct Job;

    std::unique_ptr<Workers> workers_;
    std::shared_ptr<Run> run_;
    // Each ends a stopped run's daemon off the caller's thread.
    std::vector<std::thread> reapers_;
    uint16_t port_ = 0;
};

// A query string or an URL-encoded form as parameter lines: "name=value", or "name" for a
// field without an equals sign; both parts decoded.
std::vector<std::string> FormLines(std::string_view encoded);

} // namespace kalvero::web
