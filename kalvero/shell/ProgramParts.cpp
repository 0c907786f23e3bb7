/*
 * Adds the data links to the archive parts: an optional DDE server made on request, DDE client
 * links, and a LinkTCP server with its clients. The client links and the TCP object are made with
 * this object. Each DDE server call does nothing until CreateDdeServer has made a server, and
 * FreeDdeServer can drop it again; the other calls forward to the link objects.
 */
#include "kalvero/shell/ProgramParts.h"

#include "kalvero/links/ClientDde.h"
#include "kalvero/links/OknoTcp.h"
#include "kalvero/links/SvrDde.h"
#include "kalvero/model/System.h"

#include <QtGlobal>

namespace kalvero {

TProgramParts::TProgramParts(TSystem& system, const platform::Clock& clock)
    : TArchiveParts(clock), system_(system), clock_(clock), tcp_(std::make_unique<TOknoTCP>(system, clock)),
      ddeClients_(std::make_unique<TDdeClientLinks>(system))
{
}

// This body runs before the members and the base class are destroyed, so the links shut down while
// the system and the archive tables still exist.
TProgramParts::~TProgramParts()
{
    // Conversations and sockets go before the tree they read from can change.
    ddeClients_->CloseDdeClientLinks();
    tcp_->CloseClients();
    tcp_->StopServer();
    dde_.reset();
}

void TProgramParts::CreateDdeServer()
{
    // A repeated call keeps the existing server and its started state.
    if (!dde_)
        dde_ = std::make_unique<TSvrDde>(system_, clock_);
}

bool TProgramParts::HasDdeServer() const { return dde_ != nullptr; }

void TProgramParts::DdeStart()
{
    if (dde_)
        dde_->Start();
}

void TProgramParts::DdeStop()
{
    if (dde_)
        dde_->Stop();
}

void TProgramParts::DdeFreeItems()
{
    if (dde_)
        dde_->FreeItems();
}

void TProgramParts::FreeDdeServer() { dde_.reset(); }

void TProgramParts::OpenDdeClientLinks() { ddeClients_->OpenDdeClientLinks(); }

void TProgramParts::CloseDdeClientLinks() { ddeClients_->CloseDdeClientLinks(); }

void TProgramParts::PollDdeClientLinks(double now) { ddeClients_->PollDdeClientLinks(now); }

void TProgramParts::StartTcpServer(int port)
{
    // A port that cannot be opened is only logged, and the program carries on without a TCP
    // server.
    if (!tcp_->StartServer(port))
        qWarning("LinkTCP server: port %d could not be opened", port);
}

void TProgramParts::OpenTcpClients() { tcp_->OpenClients(); }

void TProgramParts::CloseTcpClients() { tcp_->CloseClients(); }

} // namespace kalvero
