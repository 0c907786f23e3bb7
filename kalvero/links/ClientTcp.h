#pragma once
// TClientTCP (kind 210): a list of variables read from another program over LinkTCP. The list
// names the remote host and port; each child is a numeric variable whose configuration text
// is the remote path to ask for. The link window (OknoTcp.h) polls the list over a client
// socket of its own once a period; the scheduler's visits do nothing.
//
// The configuration text holds "host CR port": rebuilt from the two fields before saving and
// read back into them after loading. The error count of the dictionary serves as the reconnect
// flag (1: the next poll may reopen a failed connection).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kalvero/model/Slownik.h"

namespace kalvero {

inline constexpr int32_t kKindClientTcp = 210;
inline constexpr int32_t kDefaultLinkTcpPort = 4001;

class TClientTCP : public TSlownik {
public:
    // "CliTCP", string 50065 "Lista zmiennych TCP", kind 210, numeric children (kind 8),
    // period 1 s, no host, port 4001.
    TClientTCP();
    TClientTCP(const char* name, const char* description, int32_t kind);
    // Host, port and clones of the children; a new serial.
    TClientTCP(const TClientTCP& other);

    /* 0 */ ~TClientTCP() override;
    /* 13 */ void SaveToStream(platform::ByteWriter& out) override;
    /* 14 */ bool LoadFromStream(platform::ByteReader& in) override;
    // 0: these lists are polled by the link window, not by the scheduler.
    /* 18 */ int Update(double now) override;
    /* 19 */ TZmienna* Clone() const override;
    // 0: the list's description (1); n: the n-th child's description (2); else 0.
    /* 25 */ int ParamName(int index, std::string& text) override;
    // n or -n: the n-th child's value text; both texts emptied first.
    /* 26 */ void ReadParam(int index, std::string& text, std::string* list) override;
    // No writes over LinkTCP: "Opcja niedostępna dla <name>", result 0.
    /* 27 */ int WriteParam(int index, const char* text, std::string& message) override;

    // Configuration text := host CR port.
    void RebuildConfigText();
    // From a text of two lines or more: host := line 1, port := line 2 (4001 when it is no
    // number); a shorter text leaves both alone.
    void TakeConfigText();

    // "#1", then CR and each child's configuration text (the remote path).
    void BuildRequest(std::string& text) const;
    // The same for at most `paths` children from `from` on (a request in parts). Returns the
    // child after the last one asked for, null when the request reaches the last child.
    TZmienna* BuildRequest(std::string& text, TZmienna* from, size_t paths) const;
    // Stores a reply: when its first line is exactly "%1", the following lines go to the
    // children in order until lines or children run out (ParseLinkValue, through the child's
    // Update, stamped with now). Returns the number of children given a line; -1 when the
    // first line is not "%1" (the reply is ignored).
    int StoreReply(std::string_view reply, double now);
    // The same for the reply to a part: its lines go to the children from `from` up to `to`
    // (not included; null: to the last).
    int StoreReply(std::string_view reply, double now, TZmienna* from, TZmienna* to);

    // Reconnect flag (the error count field).
    int32_t ReconnectFlag() const { return errorCount; }
    void SetReconnectFlag(int32_t v) { errorCount = v; }

    std::string host;
    int32_t remotePort = kDefaultLinkTcpPort;
};

} // namespace kalvero
