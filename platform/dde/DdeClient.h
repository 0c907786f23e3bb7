#pragma once
// The client side of our DDE stand-in (protocol in DdeWire.h): one conversation with one
// topic of one service. Every call waits synchronously for its reply, at most the time it is
// given, as DDE client transactions do; a reply that comes after its call gave up is skipped
// by the next call. Nothing ever starts a server program.
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dde/DdeWire.h"

namespace platform::dde {

class DdeConversation {
public:
    DdeConversation() = default;
    ~DdeConversation();
    DdeConversation(const DdeConversation&) = delete;
    DdeConversation& operator=(const DdeConversation&) = delete;

    // Opens the conversation: false when no server publishes the service in folder (empty:
    // DefaultSocketFolder()), it refuses the topic, or it does not answer within timeoutMs.
    bool Connect(std::string_view service, std::string_view topic, int timeoutMs,
                 const std::filesystem::path& folder = {});
    void Disconnect();
    // Whether the conversation is open. Alive() also notices a server that has gone away
    // (without waiting) and collects notices that arrived.
    bool IsConnected() const { return fd_ >= 0; }
    bool Alive();

    // The item's text; nothing when the server does not know the item, the time is out or the
    // conversation broke (IsConnected() then tells which).
    std::optional<std::string> Request(std::string_view item, int timeoutMs);
    // True when the server took the text.
    bool Poke(std::string_view item, std::string_view text, int timeoutMs);
    // Asks for (or ends) notices of the item's changes. True when the server agreed.
    bool Advise(std::string_view item, int timeoutMs);
    bool Unadvise(std::string_view item, int timeoutMs);
    // The oldest notice not yet taken, waiting at most timeoutMs for one.
    bool NextNotice(Message& notice, int timeoutMs);

private:
    // Sends one request line and waits for its reply (notices are queued on the way).
    bool Exchange(Verb verb, std::string_view name, std::string_view text, int timeoutMs, Message& reply);
    // Reads what has arrived, waiting at most timeoutMs for the first bytes; false when the
    // conversation broke.
    bool Pump(int timeoutMs);
    // Takes queued lines: replies owed to calls that gave up are dropped, notices queued.
    // True with the reply of the current call when it is there.
    bool TakeReply(Message& reply);
    // Between calls: every reply read is a late one; notices are queued.
    void DrainStale();

    int fd_ = -1;
    int owed_ = 0; // replies still to come for calls that gave up
    LineReader reader_;
    std::deque<Message> notices_;
    std::string out_;
    std::string line_;
};

} // namespace platform::dde
