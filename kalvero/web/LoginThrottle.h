#pragma once
// Failed web logins by client address. The password checks of one address are spaced by a
// delay that doubles with its consecutive failures (1 s up to 30 s) and ends with a good
// login (or five quiet minutes after the last delay, when the address is forgotten); a login
// that comes before its time is refused unchecked. So a guesser gets a few tries a minute
// however many connections it opens, while other addresses are not slowed at all. Refused
// logins are also counted per address over a minute from the first, so that the event log
// gets one row with the count instead of one per login. Safe for the server's threads.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {
class Clock;
}

namespace kalvero::web {

class TLoginThrottle {
public:
    static constexpr int64_t kFirstDelayMs = 1000;
    static constexpr int64_t kMaxDelayMs = 30000;
    static constexpr int64_t kReportMs = 60000;
    static constexpr int64_t kForgetMs = 300000;
    // Addresses remembered at most; past it the one quiet longest is forgotten.
    static constexpr size_t kMaxAddresses = 4096;

    explicit TLoginThrottle(const platform::Clock& clock);

    // 0 when a password from `address` may be checked now, and the address's next check then
    // waits for Finish or Release; else the milliseconds to wait before asking again.
    int64_t Admit(const std::string& address);
    // The outcome of the admitted check; `user` is the name tried.
    void Finish(const std::string& address, bool good, const std::string& user);
    // An admitted check that came to no outcome.
    void Release(const std::string& address);
    // Whether a check from `address` would have to wait now (one in progress, or its delay).
    bool MustWait(const std::string& address);
    // A login refused without a check: counted for the log, the delay unchanged.
    void Refused(const std::string& address, const std::string& user);

    struct Report {
        std::string address;
        std::string user; // the last name tried
        int failures = 0;
    };
    // The counts of the minutes that have ended, or of every address when `all`; each is
    // handed out once.
    std::vector<Report> TakeReports(bool all = false);

private:
    struct Entry {
        int failures = 0;      // consecutive
        int64_t notBefore = 0; // the next check
        bool checking = false;
        int counted = 0; // refused logins since windowStart
        int64_t windowStart = 0;
        std::string user;
        int64_t lastSeen = 0;
    };
    Entry& Find(const std::string& address, int64_t now);
    static void Count(Entry& e, int64_t now, const std::string& user);

    const platform::Clock& clock_;
    std::mutex lock_;
    std::unordered_map<std::string, Entry> entries_;
};

} // namespace kalvero::web
