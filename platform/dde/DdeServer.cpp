/*
 * Serves one service from a thread of its own. Open binds the listening socket, makes an eventfd
 * for wake-ups and starts Run, which polls the eventfd, the listening socket and every
 * conversation. The owner's thread changes topics, items and texts under mutex_ and calls Wake;
 * Run then picks up stop_, disconnectAll_, generation_ and changed_ under the same lock. Each
 * complete line a client sends goes through Handle, which appends the reply to that conversation's
 * out buffer. Run sends buffered output, closes ended, broken, overfull or idle conversations, and
 * accepts new ones.
 */
#include "platform/dde/DdeServer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ansi/Cp1250.h"
#include "platform/dde/DdeSocket.h"
#include "platform/dde/DdeWire.h"

namespace platform::dde {

// State of one accepted connection, touched only by the server thread, so its fields need no lock;
// destroying it closes the socket.
struct DdeServer::Conversation {
    int fd = -1;
    // Stays -1 until a CONNECT names a known topic; until then FindItemLocked gives -1 and every
    // item call gets a Nack.
    int topic = -1; // after CONNECT
    LineReader reader;
    std::string out;
    std::set<ItemId> advised;
    // Starts at accept time, so a client that never speaks is closed after the idle limit.
    std::chrono::steady_clock::time_point lastHeard = std::chrono::steady_clock::now();
    bool ended = false; // the client sends no more: close once the replies are out
    // Dead conversations are removed, and their advise links uncounted, only after the loop over
    // all of them.
    bool dead = false;

    ~Conversation()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

DdeServer::DdeServer() = default;

DdeServer::~DdeServer() { Close(); }

bool DdeServer::Open(std::string_view service, std::string* error, const std::filesystem::path& folder)
{
    Close();
    const std::filesystem::path dir = folder.empty() ? DefaultSocketFolder() : folder;
    if (!PrepareSocketFolder(dir, error))
        return false;
    const std::filesystem::path path = dde::SocketPath(dir, service);
    if (path.empty()) {
        if (error)
            *error = "invalid service name";
        return false;
    }
    const int fd = ListenAt(path, error);
    if (fd < 0)
        return false;
    // Non-blocking, so Run's read never waits; one read resets the counter however many Wake calls
    // came before it.
    const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
        ::close(fd);
        ::unlink(path.c_str());
        if (error)
            *error = "eventfd failed";
        return false;
    }
    // Device and inode identify this socket file for Close, which removes the path only while it
    // still is this file.
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
        socketDev_ = st.st_dev;
        socketIno_ = st.st_ino;
    }
    {
        std::lock_guard lock(mutex_);
        // Reset under the lock before the thread starts, so a stop or disconnect request left from
        // an earlier opening has no effect on the new one.
        stop_ = false;
        disconnectAll_ = false;
    }
    listenFd_ = fd;
    wakeFd_ = wake;
    path_ = path;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void DdeServer::Close()
{
    // listenFd_ is set only by a successful Open, so Close on a closed server does nothing.
    if (listenFd_ < 0)
        return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // stop_ is set before Wake, so the thread finds it on waking and leaves its loop; join then
    // waits until it has destroyed every conversation.
    Wake();
    if (thread_.joinable())
        thread_.join();
    ::close(listenFd_);
    ::close(wakeFd_);
    listenFd_ = wakeFd_ = -1;
    // Only our own socket file: another server may have taken the name after a stale check.
    struct stat st{};
    if (::stat(path_.c_str(), &st) == 0 && st.st_dev == socketDev_ && st.st_ino == socketIno_)
        ::unlink(path_.c_str());
    path_.clear();
    // The thread that kept these counts has ended, so they are reset here.
    advised_.store(0);
    conversations_.store(0);
}

void DdeServer::SetIdleLimitMs(int64_t ms)
{
    // Limits below 1 ms become 1.
    idleLimitMs_.store(std::max<int64_t>(ms, 1), std::memory_order_relaxed);
    Wake(); // the thread's next wait uses the new limit
}

void DdeServer::Wake()
{
    // Before Open or after Close there is no eventfd, and the call does nothing.
    if (wakeFd_ < 0)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t r = ::write(wakeFd_, &one, sizeof one);
}

int DdeServer::FindTopicLocked(std::string_view key) const
{
    for (size_t i = 0; i < topics_.size(); ++i)
        if (topics_[i].key == key)
            return int(i);
    return -1;
}

DdeServer::ItemId DdeServer::FindItemLocked(int topic, std::string_view itemName) const
{
    if (topic < 0 || size_t(topic) >= topics_.size())
        return -1;
    const auto& map = topics_[size_t(topic)].items;
    // Item names are looked up by their upper-case form, so lookups ignore case.
    auto it = map.find(ansiUpperCase(itemName));
    return it == map.end() ? -1 : it->second;
}

void DdeServer::AddTopic(std::string_view topic)
{
    if (topic.empty())
        return;
    std::string key = ansiUpperCase(topic);
    std::lock_guard lock(mutex_);
    // Adding a topic twice, in any case, keeps the first spelling.
    if (FindTopicLocked(key) < 0)
        topics_.push_back(Topic{std::string(topic), std::move(key), {}});
}

DdeServer::ItemId DdeServer::AddItem(std::string_view topic, std::string_view item)
{
    if (topic.empty() || item.empty())
        return -1;
    const std::string topicKey = ansiUpperCase(topic);
    std::string itemKey = ansiUpperCase(item);
    std::lock_guard lock(mutex_);
    int t = FindTopicLocked(topicKey);
    if (t < 0) {
        topics_.push_back(Topic{std::string(topic), topicKey, {}});
        t = int(topics_.size() - 1);
    }
    auto& map = topics_[size_t(t)].items;
    // Ids are positions in items_, shared by all topics; the id is taken before insertion so it
    // matches the push_back below, and a duplicate name returns before items_ grows.
    const ItemId id = ItemId(items_.size());
    if (!map.emplace(std::move(itemKey), id).second)
        return -1;
    items_.push_back(Item{std::string(item), {}});
    return id;
}

void DdeServer::RemoveItems()
{
    {
        std::lock_guard lock(mutex_);
        for (Topic& t : topics_)
            t.items.clear();
        items_.clear();
        changed_.clear();
        // Bumping generation_ makes Run, on its next wake-up, drop every advise link, since old
        // ids may now name new items.
        ++generation_;
    }
    Wake();
}

size_t DdeServer::ItemCount() const
{
    std::lock_guard lock(mutex_);
    return items_.size();
}

void DdeServer::SetItemText(ItemId id, std::string_view text)
{
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (id < 0 || size_t(id) >= items_.size())
            return;
        std::string& t = items_[size_t(id)].text;
        if (t == text)
            return;
        t.assign(text);
        // Changes are queued only while advise links exist; Wake is sent only for the first entry,
        // since Run takes the whole list on one wake-up.
        if (advised_.load(std::memory_order_relaxed) > 0) {
            wake = changed_.empty();
            changed_.push_back(id);
        }
    }
    if (wake)
        Wake();
}

std::string DdeServer::ItemText(ItemId id) const
{
    std::lock_guard lock(mutex_);
    if (id < 0 || size_t(id) >= items_.size())
        return {};
    return items_[size_t(id)].text;
}

void DdeServer::DisconnectAll()
{
    {
        std::lock_guard lock(mutex_);
        disconnectAll_ = true;
    }
    Wake();
}

void DdeServer::Handle(Conversation& c, const std::string& line)
{
    Message m;
    std::string why;
    // An unparsable line gets an Err reply with the parser's reason; the conversation stays open.
    if (!ParseLine(line, m, &why)) {
        AppendLine(c.out, Verb::Err, why);
        return;
    }
    std::lock_guard lock(mutex_);
    if (m.verb == Verb::Connect) {
        const int t = FindTopicLocked(ansiUpperCase(m.name));
        // Connecting to another topic drops the old topic's advise links. An unknown topic keeps
        // the current one and gets a Nack, and repeating the same topic keeps its links.
        if (t >= 0 && t != c.topic) {
            advised_.fetch_sub(int(c.advised.size()), std::memory_order_relaxed);
            c.advised.clear();
            c.topic = t;
        }
        AppendLine(c.out, t >= 0 ? Verb::Ack : Verb::Nack, m.name);
        return;
    }
    if (m.verb != Verb::Request && m.verb != Verb::Poke && m.verb != Verb::Advise && m.verb != Verb::Unadvise) {
        AppendLine(c.out, Verb::Err, "not a request");
        return;
    }
    const ItemId id = FindItemLocked(c.topic, m.name);
    if (id < 0) {
        AppendLine(c.out, Verb::Nack, m.name);
        return;
    }
    switch (m.verb) {
    case Verb::Request:
        AppendLine(c.out, Verb::Data, m.name, items_[size_t(id)].text);
        return;
    case Verb::Poke:
        // An unchanged Poke sends no notice; a change is queued like one from SetItemText and also
        // reaches this conversation if it advised the item.
        if (items_[size_t(id)].text != m.text) {
            items_[size_t(id)].text = m.text;
            if (advised_.load(std::memory_order_relaxed) > 0) {
                changed_.push_back(id);
                Wake(); // other conversations may have advised it
            }
        }
        break;
    case Verb::Advise:
        // Advising an item twice counts one link; unadvising an item not advised still gets Ack
        // without changing the count.
        if (c.advised.insert(id).second)
            advised_.fetch_add(1, std::memory_order_relaxed);
        break;
    default: // Unadvise
        if (c.advised.erase(id))
            advised_.fetch_sub(1, std::memory_order_relaxed);
        break;
    }
    AppendLine(c.out, Verb::Ack, m.name);
}

void DdeServer::Run()
{
    std::vector<std::unique_ptr<Conversation>> convs;
    std::vector<pollfd> fds;
    std::vector<ItemId> changed;
    uint64_t seenGeneration;
    {
        std::lock_guard lock(mutex_);
        seenGeneration = generation_;
    }
    std::string line;
    char buf[4096];

    for (;;) {
        fds.clear();
        fds.push_back({wakeFd_, POLLIN, 0});
        fds.push_back({listenFd_, POLLIN, 0});
        for (auto& c : convs)
            fds.push_back({c->fd, short((c->ended ? 0 : POLLIN) | (c->out.empty() ? 0 : POLLOUT)), 0});
        // Wakes at least every quarter of the idle limit (at most every second) to close
        // silent conversations.
        const int64_t idleLimit = idleLimitMs_.load(std::memory_order_relaxed);
        // No conversations means no idle checks, so poll waits without limit. With the default
        // 600000 ms, a quarter is 150000, clamped to 1000; a limit of 2 ms gives 0, clamped to 1.
        const int waitMs = convs.empty() ? -1 : int(std::clamp<int64_t>(idleLimit / 4, 1, 1000));
        // On EINTR every revents stays 0 as pushed above, so the turn only runs the idle checks.
        if (::poll(fds.data(), fds.size(), waitMs) < 0 && errno != EINTR)
            break;
        const auto now = std::chrono::steady_clock::now();

        if (fds[0].revents & POLLIN) {
            uint64_t n;
            [[maybe_unused]] ssize_t r = ::read(wakeFd_, &n, sizeof n);
            bool dropAll;
            {
                std::lock_guard lock(mutex_);
                if (stop_)
                    break;
                dropAll = disconnectAll_;
                disconnectAll_ = false;
                // The swap takes the whole list under the lock, and the local vector keeps its
                // capacity for later turns.
                changed.swap(changed_);
                changed_.clear();
                if (generation_ != seenGeneration) {
                    // The items were replaced: old handles mean nothing any more.
                    seenGeneration = generation_;
                    for (auto& c : convs)
                        c->advised.clear();
                    advised_.store(0, std::memory_order_relaxed);
                }
                for (ItemId id : changed) {
                    if (size_t(id) >= items_.size())
                        continue;
                    for (auto& c : convs)
                        if (c->advised.count(id))
                            AppendLine(c->out, Verb::Notify, items_[size_t(id)].name, items_[size_t(id)].text);
                }
                changed.clear();
            }
            if (dropAll) {
                for (auto& c : convs)
                    advised_.fetch_sub(int(c->advised.size()), std::memory_order_relaxed);
                // Destroying the conversations closes their sockets, so clients see the link end.
                convs.clear();
                conversations_.store(0, std::memory_order_relaxed);
                continue; // the poll set refers to closed descriptors
            }
        }

        // Conversations first: their entries in fds follow the two fixed ones in order.
        for (size_t i = 0; i < convs.size(); ++i) {
            Conversation& c = *convs[i];
            // Conversations accepted this turn are appended only after this loop, and removals
            // happen after it too, so index i + 2 still matches.
            const short ev = fds[i + 2].revents;
            if (ev & POLLIN) {
                for (;;) {
                    ssize_t r = ::recv(c.fd, buf, sizeof buf, 0);
                    if (r > 0) {
                        c.lastHeard = now;
                        c.reader.Feed(buf, size_t(r));
                        // Every full line is answered at once; replies collect in out and are sent
                        // below in the same turn.
                        while (c.reader.Next(line))
                            Handle(c, line);
                        if (c.reader.Overflowed()) {
                            c.dead = true;
                            break;
                        }
                        continue;
                    }
                    if (r < 0 && errno == EINTR)
                        continue;
                    // End of stream stops polling for input, but the conversation stays until its
                    // replies are out.
                    if (r == 0)
                        c.ended = true; // its requests are still answered
                    else if (errno != EAGAIN && errno != EWOULDBLOCK)
                        c.dead = true;
                    break;
                }
            } else if (ev & (POLLERR | POLLNVAL)) {
                c.dead = true;
            } else if (ev & POLLHUP) {
                c.ended = true;
            }
            // Sends until the socket would block; the rest waits for POLLOUT on a later turn.
            while (!c.dead && !c.out.empty()) {
                ssize_t w = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
                if (w > 0) {
                    c.out.erase(0, size_t(w));
                    continue;
                }
                if (w < 0 && errno == EINTR)
                    continue;
                if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                    c.dead = true;
                break;
            }
            // More than kMaxPendingOutput unsent bytes (4 MiB) closes a client that does not read
            // its replies.
            if (c.out.size() > kMaxPendingOutput || (c.ended && c.out.empty()))
                c.dead = true;
            // lastHeard moves only on received bytes, so a client that only waits for notices is
            // closed too.
            if (now - c.lastHeard > std::chrono::milliseconds(idleLimit))
                c.dead = true;
        }
        // Each removed conversation's links leave advised_, so it keeps counting only links of
        // live conversations.
        std::erase_if(convs, [this](const std::unique_ptr<Conversation>& c) {
            if (c->dead)
                advised_.fetch_sub(int(c->advised.size()), std::memory_order_relaxed);
            return c->dead;
        });

        if (fds[1].revents & POLLIN) {
            for (;;) {
                int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0)
                    break;
                // With the table full, the conversation heard from least recently is closed to
                // make room, so a new client is never refused.
                if (convs.size() >= kMaxConversations) {
                    // The longest silent gives way (ties: the earliest, the table is in
                    // accept order).
                    auto oldest = std::min_element(convs.begin(), convs.end(), [](const auto& a, const auto& b) {
                        return a->lastHeard < b->lastHeard;
                    });
                    advised_.fetch_sub(int((*oldest)->advised.size()), std::memory_order_relaxed);
                    convs.erase(oldest);
                }
                auto c = std::make_unique<Conversation>();
                c->fd = fd;
                convs.push_back(std::move(c));
            }
        }
        conversations_.store(convs.size(), std::memory_order_relaxed);
    }
    // Leaving the loop closes every conversation before the thread ends.
    convs.clear();
}

} // namespace platform::dde
