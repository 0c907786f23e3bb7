#pragma once
// TLinkWindowPart: the main window's link part on the LinkTCP window (server and TCP client
// lists), the DDE server and the DDE client lists.
//
// The LinkTCP window exists from construction (its own 1 s timer polls the client lists
// between OpenTcpClients and CloseTcpClients); the DDE server exists between CreateDdeServer
// and FreeDdeServer; the DDE client lists are polled from the main window's 100 ms timer.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kalvero/frame/ShellParts.h"

namespace platform {
class Clock;
}

namespace kalvero {

class TDdeClientLinks;
class TOknoTCP;
class TSvrDde;

class TLinkWindowPart final : public TLinkPart {
public:
    TLinkWindowPart(TSystem& system, const platform::Clock& clock);
    ~TLinkWindowPart() override;

    void CreateDdeServer() override;
    bool HasDdeServer() const override;
    void DdeStart() override;
    void DdeStop() override;
    void DdeFreeItems() override;
    void FreeDdeServer() override;
    void OpenDdeClientLinks() override;
    void CloseDdeClientLinks() override;
    void PollDdeClientLinks(double now) override;
    std::string StartTcpServer(std::string_view portText) override;
    void OpenTcpClients() override;
    void CloseTcpClients() override;

    // [TcpServer] IdleTimeout: silence that closes a LinkTCP connection or a DDE conversation.
    void SetIdleLimitMs(int64_t ms);

    TOknoTCP& TcpWindow() { return *tcp_; }
    TSvrDde* DdeServer() const { return dde_.get(); }
    TDdeClientLinks& DdeClients() { return *ddeClients_; }

private:
    TSystem& system_;
    const platform::Clock& clock_;
    std::unique_ptr<TOknoTCP> tcp_;
    std::unique_ptr<TSvrDde> dde_;
    std::unique_ptr<TDdeClientLinks> ddeClients_;
    int64_t idleLimitMs_ = 600'000;
};

} // namespace kalvero
