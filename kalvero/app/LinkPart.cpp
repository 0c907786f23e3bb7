#include "kalvero/app/LinkPart.h"

#include "kalvero/links/ClientDde.h"
#include "kalvero/links/OknoTcp.h"
#include "kalvero/links/SvrDde.h"
#include "kalvero/model/System.h"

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

bool TLinkWindowPart::StartTcpServer(int port)
{
    if (tcp_->StartServer(port))
        return true;
    tcp_->AddMessage("LinkTCP: port " + std::to_string(port) + " could not be opened");
    return false;
}

void TLinkWindowPart::OpenTcpClients() { tcp_->OpenClients(); }

void TLinkWindowPart::CloseTcpClients() { tcp_->CloseClients(); }

} // namespace kalvero
