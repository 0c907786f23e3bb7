#include "kalvero/app/LinkPart.h"

#include "kalvero/links/ClientDde.h"
#include "kalvero/links/OknoTcp.h"
#include "kalvero/links/SvrDde.h"
#include "kalvero/model/System.h"
#include "platform/ansi/Cp1250.h"
#include "platform/ini/IniFile.h"

#include <QLoggingCategory>
#include <QtGlobal>

namespace kalvero {

Q_LOGGING_CATEGORY(lcLinkPart, "kalvero.links")

TLinkWindowPart::TLinkWindowPart(TSystem& system, const platform::Clock& clock)
    : system_(system), clock_(clock), tcp_(std::make_unique<TOknoTCP>(system, clock)),
      ddeClients_(std::make_unique<TDdeClientLinks>(system))
{
}

TLinkWindowPart::~TLinkWindowPart()
{
    // Conversations and sockets go before the tree they read from can change.
    ddeClients_->CloseDdeClientLinks();
    tcp_->CloseClients();
    tcp_->StopServer();
    dde_.reset();
}

void TLinkWindowPart::SetIdleLimitMs(int64_t ms)
{
    idleLimitMs_ = ms;
    tcp_->SetIdleLimitMs(ms);
    if (dde_)
        dde_->Server().SetIdleLimitMs(ms);
}

void TLinkWindowPart::CreateDdeServer()
{
    if (dde_)
        return;
    dde_ = std::make_unique<TSvrDde>(system_, clock_);
    dde_->Server().SetIdleLimitMs(idleLimitMs_);
    if (!dde_->Published()) {
        // Nobody else would notice: other programs simply find no service.
        const std::string text = "DDE " + dde_->Service() + ": " + dde_->PublishError();
        qCWarning(lcLinkPart, "%s", text.c_str());
        tcp_->AddMessage(text);
    }
}

bool TLinkWindowPart::HasDdeServer() const { return dde_ != nullptr; }

void TLinkWindowPart::DdeStart()
{
    if (dde_)
        dde_->Start();
}

void TLinkWindowPart::DdeStop()
{
    if (dde_)
        dde_->Stop();
}

void TLinkWindowPart::DdeFreeItems()
{
    if (dde_)
        dde_->FreeItems();
}

void TLinkWindowPart::FreeDdeServer() { dde_.reset(); }

void TLinkWindowPart::OpenDdeClientLinks() { ddeClients_->OpenDdeClientLinks(); }

void TLinkWindowPart::CloseDdeClientLinks() { ddeClients_->CloseDdeClientLinks(); }

void TLinkWindowPart::PollDdeClientLinks(double now) { ddeClients_->PollDdeClientLinks(now); }

std::string TLinkWindowPart::StartTcpServer(std::string_view portText)
{
    // Read as the settings' integers are read (blanks, a sign, hexadecimal), but only a port
    // a client can be told passes: 0 would take any free port.
    const std::optional<int> port = platform::parseIniInteger(portText);
    std::string problem;
    if (!port || *port < 1 || *port > 65535) {
        // A few characters name the value; a line of rubbish need not be shown whole.
        constexpr size_t kShown = 40;
        std::string shown = platform::cp1250ToUtf8(portText.substr(0, kShown));
        if (portText.size() > kShown)
            shown += "…";
        // Short, so the event log's description keeps the value.
        problem = "Serwer LinkTCP nie działa: błędny numer portu „" + shown + "”";
    } else if (!tcp_->StartServer(*port)) {
        problem = "Serwer LinkTCP nie działa: nie można otworzyć portu " + std::to_string(*port);
    }
    if (!problem.empty())
        tcp_->AddMessage(problem);
    return problem;
}

void TLinkWindowPart::OpenTcpClients() { tcp_->OpenClients(); }

void TLinkWindowPart::CloseTcpClients() { tcp_->CloseClients(); }

} // namespace kalvero
