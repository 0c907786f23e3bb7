#pragma once
// The web view's HTTP server: plain HTTP on all local addresses, at most five worker threads,
// one request per connection, bodies up to kMaxBody bytes, every GET, HEAD and POST handed to
// one TWebHandler. The session id travels in an HttpOnly, SameSite cookie.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "kalvero/web/WebHandler.h"

namespace kalvero::web {

class THttpServer {
public:
    static constexpr int kWorkers = 5;
    static constexpr size_t kMaxBody = 1 << 20;
    // How long a new connection may stay silent before its request.
    static constexpr int kIdleSeconds = 1;
    static constexpr const char* kCookie = "KalveroSession";

    explicit THttpServer(std::function<TWebResponse(const TWebRequest&)> handler);
    ~THttpServer();
    THttpServer(const THttpServer&) = delete;
    THttpServer& operator=(const THttpServer&) = delete;

    // Listens on port (0: any free port); false with the reason when it cannot.
    bool Start(uint16_t port, std::string* error = nullptr);
    // Waits for the workers to finish their requests.
    void Stop();
    bool Running() const { return running_; }
    // The port listened on (the one chosen for port 0).
    uint16_t Port() const { return port_; }

private:
    struct Impl;
    std::function<TWebResponse(const TWebRequest&)> handler_;
    std::unique_ptr<Impl> impl_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> listenEnded_{false};
    uint16_t port_ = 0;
};

// A query string or an URL-encoded form as parameter lines: "name=value", or "name" for a
// field without an equals sign; both parts decoded.
std::vector<std::string> FormLines(std::string_view encoded);

} // namespace kalvero::web
