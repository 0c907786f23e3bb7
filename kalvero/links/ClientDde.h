#pragma once
// DDE client lists: TClientDde (kind 209) reads the items of another program's DDE server into
// its children and writes a child by poking its item. The lists' conversations are kept by
// TDdeClientLinks, which the main window owns and polls from its 100 ms timer; they run over
// our DDE stand-in (platform/dde).
//
// The configuration text of a list holds "service CR topic"; a child's configuration text is
// the remote item name (a child without one is read-only).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kalvero/model/KindCodes.h"
#include "kalvero/model/Slownik.h"
#include "platform/dde/DdeClient.h"

namespace kalvero {

class TDdeClientConv;
class TSystem;

class TClientDde : public TSlownik {
public:
    // "CliDde", string 51040 "Lista odczytywanych zm. DDE", kind 209, numeric children
    // (kind 8), period 1 s, service "DdeSrvr", topic "DdeTestTopic".
    TClientDde();
    TClientDde(const char* name, const char* description, int32_t kind);
    // A real copy: name, settings, service, topic and clones of the children; not the
    // conversation (the copy has none until the links are opened again).
    TClientDde(const TClientDde& other);

    /* 0 */ ~TClientDde() override;
    /* 13 */ void SaveToStream(platform::ByteWriter& out) override;
    /* 14 */ bool LoadFromStream(platform::ByteReader& in) override;
    // 0: these lists are polled from the main window's timer, not by the scheduler.
    /* 18 */ int Update(double now) override;
    /* 19 */ TZmienna* Clone() const override;
    // Pokes a child's item: -r the child of id r, n the n-th child. The status and message
    // of the write results (TWriteStatus): 1 written, 33 out of the child's limits, not a
    // number or scale 0, 16 read-only or the link closed, 0 with "Brak transmisji z
    // urządzeniem" when not communicating, 0 with "Błąd" for a failed poke or no such child.
    /* 27 */ int WriteParam(int index, const char* text, std::string& message) override;

    // Configuration text := service CR topic.
    void RebuildConfigText();
    // From a text of two lines or more: service := line 1, topic := line 2.
    void TakeConfigText();

    std::string service = "DdeSrvr";
    std::string topic = "DdeTestTopic";
    TDdeClientConv* conv = nullptr; // set by TDdeClientLinks, not owned
};

// One client conversation of a list.
class TDdeClientConv {
public:
    // The time a connect or a transaction waits for the server.
    static constexpr int kConnectTimeoutMs = 2000;
    static constexpr int kTransactionTimeoutMs = 5000;

    TDdeClientConv(std::string service, std::string topic);

    // Whether the conversation is open (a server that went away closes it).
    bool LinkOpen();
    // Opens it by hand; never starts a server program.
    bool OpenLink();
    void CloseLink();
    bool PokeData(std::string_view item, std::string_view text);

    const std::string& Service() const { return service_; }
    const std::string& Topic() const { return topic_; }
    platform::dde::DdeConversation& Link() { return link_; }

    TClientDde* dictionary = nullptr; // not owned

private:
    std::string service_;
    std::string topic_;
    platform::dde::DdeConversation link_;
};

// The main window's list of client conversations.
class TDdeClientLinks {
public:
    // A failed open is tried again this long after.
    static constexpr double kRetrySeconds = 20.0;
    // Size of the buffer an item's text is received into.
    static constexpr int kItemBufferSize = 100;

    explicit TDdeClientLinks(TSystem& tree);
    ~TDdeClientLinks();
    TDdeClientLinks(const TDdeClientLinks&) = delete;
    TDdeClientLinks& operator=(const TDdeClientLinks&) = delete;

    // Run mode begins: a conversation (not yet opened) for every top-level list of kind 209
    // with a service and a topic; each list's state 0 and period at least 1 s.
    void OpenDdeClientLinks();
    // Edit mode begins or the configuration closes: every conversation closed and freed.
    void CloseDdeClientLinks();
    // The 100 ms timer in run mode: each list whose poll time has come requests its items
    // (link open and state 1) or opens its link (state 1, or state 2 with every value
    // invalid and the next try 20 s later).
    void PollDdeClientLinks(double now);

    // Requests an item as text: copies at most size bytes of the text and its zero into
    // buffer, forces a zero into the buffer's last byte and returns the bytes copied; 0 when
    // there is no conversation, no item name or no answer within 5 s.
    static int RequestDdeItem(TDdeClientConv* conv, std::string_view item, int size, char* buffer);

    const std::vector<std::unique_ptr<TDdeClientConv>>& Conversations() const { return convs_; }

private:
    TSystem& tree_;
    std::vector<std::unique_ptr<TDdeClientConv>> convs_;
    std::string item_; // reused
};

} // namespace kalvero
