#pragma once
// The server side of our DDE stand-in (protocol in DdeWire.h): publishes one service, holds
// its topics and items with their texts, and answers conversations from a thread of its own,
// so a client in the owner's thread (the same program talking to itself) is answered while it
// waits.
//
// The owner adds items and sets their texts from its own thread; the server thread reads them
// under a lock. Item handles stay valid until RemoveItems.
//
// Nobody can lock the service: when the conversation table is full the conversation silent the
// longest (nothing received from it) gives way to a new one, and one silent for longer than the
// idle limit is closed. A client that only waits for advise notices must still speak within the
// limit.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform::dde {

class DdeServer {
public:
    using ItemId = int;

    // Most conversations served at once.
    static constexpr size_t kMaxConversations = 64;
    // Silence after which a conversation is closed: 10 minutes, well above any poll period.
    static constexpr int64_t kDefaultIdleLimitMs = 600'000;
    // Replies a slow client has not read yet beyond this drop its conversation.
    static constexpr size_t kMaxPendingOutput = 4 << 20;

    DdeServer();
    ~DdeServer();
    DdeServer(const DdeServer&) = delete;
    DdeServer& operator=(const DdeServer&) = delete;

    // Publishes the service in folder (empty: DefaultSocketFolder()) and starts answering.
    // A stale socket of a crashed server is replaced. False with the reason in *error when the
    // name is taken by a live server or the socket cannot be made. An open server is closed
    // first.
    bool Open(std::string_view service, std::string* error = nullptr, const std::filesystem::path& folder = {});
    // Ends every conversation, stops the thread and removes the socket. Topics and items stay.
    void Close();
    bool IsOpen() const { return listenFd_ >= 0; }
    const std::filesystem::path& SocketPath() const { return path_; }

    // A topic accepts conversations even without items.
    void AddTopic(std::string_view topic);
    // A new item of the topic (created when missing) with an empty text; -1 when the topic
    // already has an item of that name (case ignored) or the name is empty.
    ItemId AddItem(std::string_view topic, std::string_view item);
    // Removes every item of every topic; advise links end with them.
    void RemoveItems();
    size_t ItemCount() const;
    // Clients that advised the item are told when the text changes.
    void SetItemText(ItemId id, std::string_view text);
    std::string ItemText(ItemId id) const;

    // Ends every conversation; clients find their link closed and may connect again.
    void DisconnectAll();
    // Milliseconds of silence after which a conversation is closed; at least 1. Takes effect
    // within a second.
    void SetIdleLimitMs(int64_t ms);
    int64_t IdleLimitMs() const { return idleLimitMs_.load(std::memory_order_relaxed); }

    // Conversations open right now (as the server thread last counted them).
    size_t ConversationCount() const { return conversations_.load(std::memory_order_relaxed); }

private:
    struct Item {
        std::string name;
        std::string text;
    };
    struct Topic {
        std::string name;
        std::string key; // upper case
        std::unordered_map<std::string, ItemId> items; // by upper-case name
    };
    struct Conversation;

    void Run();
    void Wake();
    // The topic of that upper-case key, or -1. Lock held.
    int FindTopicLocked(std::string_view key) const;
    ItemId FindItemLocked(int topic, std::string_view itemName) const;
    void Handle(Conversation& c, const std::string& line);

    mutable std::mutex mutex_;
    std::vector<Topic> topics_;
    std::vector<Item> items_;
    std::vector<ItemId> changed_; // texts changed since the thread last looked (advise only)
    uint64_t generation_ = 0;     // counts RemoveItems
    bool disconnectAll_ = false;
    bool stop_ = false;

    std::atomic<int> advised_{0}; // advise links open: texts are only tracked while any exist
    std::atomic<size_t> conversations_{0};
    std::atomic<int64_t> idleLimitMs_{kDefaultIdleLimitMs};
    int listenFd_ = -1;
    int wakeFd_ = -1;
    std::filesystem::path path_;
    dev_t socketDev_ = 0;
    ino_t socketIno_ = 0;
    std::thread thread_;
};

} // namespace platform::dde
