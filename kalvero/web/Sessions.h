#pragma once
// The web view's logged-in browser sessions. A session exists only once its browser has
// logged in: its id (128 random bits, new at every login) travels in an HttpOnly cookie. Ids
// idle for longer than the idle time are forgotten; at the cap the least recently used one
// makes room. Safe for the server's worker threads.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace platform {
class Clock;
}

namespace kalvero::web {

class TSessionStore {
public:
    static constexpr int64_t kIdleMs = 60000;
    static constexpr size_t kMaxSessions = 256;

    explicit TSessionStore(const platform::Clock& clock, size_t maxSessions = kMaxSessions);

    // A new logged-in session; its id.
    std::string Login();
    // Whether id names a live session (and then marks it used).
    bool LoggedIn(const std::string& id);
    void Logout(const std::string& id);
    size_t Count();

private:
    void DropIdle(int64_t now);

    const platform::Clock& clock_;
    size_t max_;
    std::mutex lock_;
    std::map<std::string, int64_t> lastUsed_;
};

// 32 hexadecimal digits from the system's random source.
std::string NewSessionId();

} // namespace kalvero::web
