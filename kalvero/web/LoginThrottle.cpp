/*
 * Spaces the password checks of each client address and counts its refused logins, all under one
 * mutex. Admit takes the address's single check slot, Finish or Release frees it, and a failed
 * Finish pushes notBefore out. Refused only adds to the count. TakeReports hands the counts out
 * and drops entries with nothing left to do. Find is the only place entries are created, and each
 * call refreshes lastSeen.
 */
#include "kalvero/web/LoginThrottle.h"

#include <algorithm>

#include "platform/datetime/Clock.h"

namespace kalvero::web {

TLoginThrottle::TLoginThrottle(const platform::Clock& clock) : clock_(clock) {}

TLoginThrottle::Entry& TLoginThrottle::Find(const std::string& address, int64_t now)
{
    // At the cap a new address evicts the entry with the oldest lastSeen. Entries with a check in
    // progress are skipped, so a later Finish or Release still finds the admitted state.
    if (entries_.size() >= kMaxAddresses && !entries_.count(address)) {
        auto quietest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (!it->second.checking && (quietest == entries_.end() || it->second.lastSeen < quietest->second.lastSeen))
                quietest = it;
        if (quietest != entries_.end())
            entries_.erase(quietest);
    }
    Entry& e = entries_[address];
    e.lastSeen = now;
    return e;
}

int64_t TLoginThrottle::Admit(const std::string& address)
{
    std::lock_guard g(lock_);
    const int64_t now = clock_.monotonicMs();
    Entry& e = Find(address, now);
    // A check in progress: its outcome sets the next time, at least the first delay away.
    if (e.checking)
        return kFirstDelayMs;
    if (now < e.notBefore)
        return e.notBefore - now;
    e.checking = true;
    return 0;
}

void TLoginThrottle::Finish(const std::string& address, bool good, const std::string& user)
{
    std::lock_guard g(lock_);
    const int64_t now = clock_.monotonicMs();
    Entry& e = Find(address, now);
    e.checking = false;
    if (good) {
        e.failures = 0;
        e.notBefore = 0;
        // An entry still holding refused logins is kept until TakeReports has handed them out.
        if (e.counted == 0)
            entries_.erase(address);
        return;
    }
    ++e.failures;
    // The delay is the first delay doubled once per earlier consecutive failure, capped at
    // kMaxDelayMs. One failure gives 1000 ms, three give 4000 ms, and six give 32000, cut to
    // 30000. Capping the shift at 15 keeps it bounded however many failures pile up.
    const int shift = std::min(e.failures - 1, 15);
    e.notBefore = now + std::min(kMaxDelayMs, kFirstDelayMs << shift);
    Count(e, now, user);
}

void TLoginThrottle::Count(Entry& e, int64_t now, const std::string& user)
{
    // The report window starts with the first count after the last report.
    if (e.counted++ == 0)
        e.windowStart = now;
    e.user = user;
}

bool TLoginThrottle::MustWait(const std::string& address)
{
    std::lock_guard g(lock_);
    const auto it = entries_.find(address);
    return it != entries_.end() && (it->second.checking || clock_.monotonicMs() < it->second.notBefore);
}

void TLoginThrottle::Refused(const std::string& address, const std::string& user)
{
    std::lock_guard g(lock_);
    const int64_t now = clock_.monotonicMs();
    Count(Find(address, now), now, user);
}

void TLoginThrottle::Release(const std::string& address)
{
    std::lock_guard g(lock_);
    if (const auto it = entries_.find(address); it != entries_.end())
        it->second.checking = false;
}

std::vector<TLoginThrottle::Report> TLoginThrottle::TakeReports(bool all)
{
    std::lock_guard g(lock_);
    const int64_t now = clock_.monotonicMs();
    std::vector<Report> out;
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& e = it->second;
        if (e.counted > 0 && (all || now - e.windowStart >= kReportMs)) {
            out.push_back({it->first, e.user, e.counted});
            e.counted = 0;
        }
        // Nothing left to count or to wait for.
        const bool idle = e.counted == 0 && !e.checking && (e.failures == 0 || now - e.notBefore > kForgetMs);
        it = idle ? entries_.erase(it) : std::next(it);
    }
    std::sort(out.begin(), out.end(), [](const Report& a, const Report& b) { return a.address < b.address; });
    return out;
}

} // namespace kalvero::web
