/*
 * Keeps the logged-in session ids with their last use time, under one mutex. Login and LoggedIn
 * first drop ids idle past kIdleMs. Login then evicts the least recently used ids until there is
 * room below max_, where 0 means no cap. It stores a fresh id that no live session has.
 */
#include "kalvero/web/Sessions.h"

#include <QRandomGenerator>

#include "platform/datetime/Clock.h"

namespace kalvero::web {

std::string NewSessionId()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    static const char digits[] = "0123456789abcdef";
    std::string id;
    // Four words of eight hex digits each, highest nibble first: 0x1a2b3c4d becomes "1a2b3c4d", so
    // the id is always 32 characters.
    for (quint32 w : words)
        for (int i = 7; i >= 0; --i)
            id.push_back(digits[(w >> (4 * i)) & 0xF]);
    return id;
}

TSessionStore::TSessionStore(const platform::Clock& clock, size_t maxSessions) : clock_(clock), max_(maxSessions) {}

void TSessionStore::DropIdle(int64_t now)
{
    for (auto it = lastUsed_.begin(); it != lastUsed_.end();)
        it = now - it->second > kIdleMs ? lastUsed_.erase(it) : std::next(it);
}

std::string TSessionStore::Login()
{
    std::lock_guard g(lock_);
    const int64_t now = clock_.monotonicMs();
    DropIdle(now);
    while (max_ > 0 && lastUsed_.size() >= max_) {
        auto oldest = lastUsed_.begin();
        for (auto it = lastUsed_.begin(); it != lastUsed_.end(); ++it)
            if (it->second < oldest->second)
                oldest = it;
        lastUsed_.erase(oldest);
    }
    std::string id;
    do
        id = NewSessionId();
    while (lastUsed_.count(id));
    lastUsed_[id] = now;
    return id;
}

bool TSessionStore::LoggedIn(const std::string& id)
{
    std::lock_guard g(lock_);
    const int64_t now = clock_.monotonicMs();
    DropIdle(now);
    const auto it = lastUsed_.find(id);
    if (it == lastUsed_.end())
        return false;
    // Using a session refreshes its time, so it stays alive while its browser keeps asking.
    it->second = now;
    return true;
}

void TSessionStore::Logout(const std::string& id)
{
    std::lock_guard g(lock_);
    lastUsed_.erase(id);
}

size_t TSessionStore::Count()
{
    std::lock_guard g(lock_);
    return lastUsed_.size();
}

} // namespace kalvero::web
