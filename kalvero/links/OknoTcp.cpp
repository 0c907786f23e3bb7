#include "kalvero/links/OknoTcp.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "kalvero/comm/CommLog.h"
#include "kalvero/comm/Reconnect.h"
#include "kalvero/links/ClientTcp.h"
#include "kalvero/links/LinkText.h"
#include "kalvero/links/TcpConnect.h"
#include "kalvero/model/System.h"
#include "platform/ansi/Cp1250.h"
#include "platform/cnum/CNumber.h"
#include "platform/datetime/Clock.h"

namespace kalvero {

namespace {

// Hands accepted descriptors to the window: the connections are served on the raw descriptor,
// because a request may end with the client's end of sending, after which a QTcpSocket would
// no longer let the reply go out.
class LinkTcpServer : public QTcpServer {
public:
    explicit LinkTcpServer(std::function<void(qintptr)> onIncoming) : onIncoming_(std::move(onIncoming)) {}

protected:
    void incomingConnection(qintptr fd) override { onIncoming_(fd); }

private:
    std::function<void(qintptr)> onIncoming_;
};

} // namespace

struct TOknoTCP::Connection {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QSocketNotifier> writable;
    QTimer pause;
    TLinkRequestCollector request;
    std::string out;
    std::string peer;       // remote address bytes; connections are counted per address
    int64_t lastHeard = 0;  // monotonic ms of the last bytes received (or of the accept)
    bool peerClosed = false; // the client sends no more; close once the replies are out
    bool dead = false;

    ~Connection()
    {
        readable.reset();
        writable.reset();
        if (fd >= 0)
            ::close(fd);
    }
};

struct TOknoTCP::ClientLink {
    TClientTCP* list = nullptr; // not owned
    QTcpSocket socket;
    QTimer pause;
    std::string in;       // the reply collected so far
    size_t expected = 0;  // values the last request asked for
    // The children the last request asked for: from `partFrom` up to `partNext` (null: to
    // the last); a list longer than one request is asked in parts, the next when a reply is in.
    TZmienna* partFrom = nullptr;
    TZmienna* partNext = nullptr;
    bool refused = false; // the server refused the last request (logged once)
    TReconnectGate reconnect;
    // Made here rather than by the socket, which would try each address twice.
    std::unique_ptr<TTcpConnectAttempt> connecting;
};

TOknoTCP::TOknoTCP(TSystem& tree, const platform::Clock& clock, QObject* parent)
    : QObject(parent), tree_(tree), clock_(clock)
{
    timer_.setInterval(kTimerMs);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        if (runMode_)
            PollClients(clock_.now());
    });
    timer_.start();
    QObject::connect(&idleTimer_, &QTimer::timeout, this, [this] { CloseIdle(); });
    SetIdleLimitMs(kDefaultIdleLimitMs);
}

namespace {

// The remote address of a connected socket as bytes (the port left out), so that the
// connections of one host are counted together.
std::string PeerAddress(int fd)
{
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return {};
    if (sa.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(sa).sin_addr;
        return std::string(reinterpret_cast<const char*>(&a), sizeof a);
    }
    if (sa.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(sa).sin6_addr;
        // An IPv4 client of a dual-stack socket counts as its IPv4 address.
        if (IN6_IS_ADDR_V4MAPPED(&a))
            return std::string(reinterpret_cast<const char*>(&a) + 12, 4);
        return std::string(reinterpret_cast<const char*>(&a), sizeof a);
    }
    return {};
}

} // namespace

TOknoTCP::~TOknoTCP()
{
    CloseClients();
    StopServer();
}

// ---- Server ---------------------------------------------------------------------------------

bool TOknoTCP::StartServer(std::string_view portText)
{
    long port = 0;
    if (!platform::parseWholeLong(portText, port) || port < 0 || port > 65535)
        return false;
    return StartServer(int(port));
}

bool TOknoTCP::StartServer(int port)
{
    if (ServerActive())
        return true;
    if (port < 0 || port > 65535)
        return false;
    auto server = std::make_unique<LinkTcpServer>([this](qintptr fd) { Accept(fd); });
    if (!server->listen(QHostAddress::Any, quint16(port)))
        return false; // a port in use: the server stays closed
    server_ = std::move(server);
    return true;
}

void TOknoTCP::StopServer()
{
    if (server_)
        server_->close();
    server_.reset();
    connections_.clear();
}

bool TOknoTCP::ServerActive() const { return server_ && server_->isListening(); }

size_t TOknoTCP::ConnectionCount() const
{
    return size_t(std::count_if(connections_.begin(), connections_.end(), [](const auto& c) { return !c->dead; }));
}

int TOknoTCP::ServerPort() const { return ServerActive() ? int(server_->serverPort()) : 0; }

size_t TOknoTCP::LargestConnectionBuffer() const
{
    size_t most = 0;
    for (const auto& c : connections_)
        if (!c->dead)
            most = std::max(most, c->request.Request().size() + c->out.size());
    return most;
}

void TOknoTCP::SetIdleLimitMs(int64_t ms)
{
    idleLimitMs_ = std::max<int64_t>(ms, 1);
    idleTimer_.setInterval(int(std::clamp<int64_t>(idleLimitMs_ / 4, 1, 1000)));
    if (!idleTimer_.isActive())
        idleTimer_.start();
}

void TOknoTCP::CloseIdle()
{
    const int64_t now = clock_.monotonicMs();
    for (auto& c : connections_)
        if (!c->dead && now - c->lastHeard > idleLimitMs_)
            DropConnection(c.get());
}

void TOknoTCP::MakeRoomFor(const std::string& peer)
{
    Connection* oldestOfPeer = nullptr;
    Connection* oldest = nullptr;
    size_t ofPeer = 0, live = 0;
    for (auto& c : connections_) {
        if (c->dead)
            continue;
        ++live;
        // Ties go to the earlier connection: the table is in accept order.
        if (!oldest || c->lastHeard < oldest->lastHeard)
            oldest = c.get();
        if (c->peer == peer) {
            ++ofPeer;
            if (!oldestOfPeer || c->lastHeard < oldestOfPeer->lastHeard)
                oldestOfPeer = c.get();
        }
    }
    if (ofPeer >= kMaxPerAddress)
        DropConnection(oldestOfPeer);
    else if (live >= kMaxConnections)
        DropConnection(oldest);
}

void TOknoTCP::Accept(long long fd)
{
    const int s = int(fd);
    std::string peer = PeerAddress(s);
    MakeRoomFor(peer);
    ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK);
    ::fcntl(s, F_SETFD, FD_CLOEXEC);
    auto c = std::make_unique<Connection>();
    Connection* raw = c.get();
    c->fd = s;
    c->peer = std::move(peer);
    c->lastHeard = clock_.monotonicMs();
    c->readable = std::make_unique<QSocketNotifier>(s, QSocketNotifier::Read);
    c->writable = std::make_unique<QSocketNotifier>(s, QSocketNotifier::Write);
    c->writable->setEnabled(false);
    c->pause.setSingleShot(true);
    QObject::connect(c->readable.get(), &QSocketNotifier::activated, this, [this, raw] { ReadConnection(*raw); });
    QObject::connect(c->writable.get(), &QSocketNotifier::activated, this, [this, raw] { FlushConnection(*raw); });
    QObject::connect(&c->pause, &QTimer::timeout, this, [this, raw] {
        // The client paused: what it sent is its whole request.
        if (!raw->dead && !raw->request.Empty())
            Answer(*raw);
    });
    connections_.push_back(std::move(c));
}

void TOknoTCP::ReadConnection(Connection& c)
{
    if (c.dead)
        return;
    char buf[4096];
    bool ended = false;
    for (;;) {
        const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n > 0) {
            c.lastHeard = clock_.monotonicMs();
            std::string_view chunk(buf, size_t(n));
            while (!chunk.empty()) {
                chunk.remove_prefix(c.request.Take(chunk));
                if (c.request.Overflowed()) {
                    DropConnection(&c);
                    return;
                }
                if (c.request.Complete())
                    Answer(c);
                if (c.dead)
                    return;
            }
            continue;
        }
        if (n == 0) {
            ended = true;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        DropConnection(&c);
        return;
    }
    if (ended) {
        // The client's end of sending completes its last request; the reply still goes out.
        c.readable->setEnabled(false);
        c.pause.stop();
        c.peerClosed = true;
        if (!c.request.Empty())
            Answer(c);
        else if (c.out.empty())
            DropConnection(&c);
        return;
    }
    if (c.request.Empty())
        c.pause.stop();
    else
        c.pause.start(pauseMs_);
}

void TOknoTCP::Answer(Connection& c)
{
    c.pause.stop();
    if (AnswerLinkRequest(tree_, c.request.Request(), reply_))
        c.out.append(reply_);
    c.request.Reset();
    FlushConnection(c);
}

void TOknoTCP::FlushConnection(Connection& c)
{
    if (c.dead)
        return;
    size_t done = 0;
    while (done < c.out.size()) {
        const ssize_t n = ::send(c.fd, c.out.data() + done, c.out.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        DropConnection(&c);
        return;
    }
    c.out.erase(0, done);
    if (c.out.size() > kMaxPendingReply) {
        DropConnection(&c); // a client that sends but never reads
        return;
    }
    c.writable->setEnabled(!c.out.empty());
    if (c.out.empty() && c.peerClosed)
        DropConnection(&c);
}

void TOknoTCP::DropConnection(Connection* c)
{
    if (c->dead)
        return;
    c->dead = true;
    c->readable->setEnabled(false);
    c->writable->setEnabled(false);
    c->pause.stop();
    ::close(c->fd);
    c->fd = -1;
    // Freed later: this may run inside one of the connection's own notifier signals.
    QTimer::singleShot(0, this, [this] {
        std::erase_if(connections_, [](const std::unique_ptr<Connection>& x) { return x->dead; });
    });
}

// ---- Client lists ---------------------------------------------------------------------------

void TOknoTCP::OpenClients()
{
    CloseClients();
    runMode_ = true;
    for (TZmienna* o = tree_.FirstChild(0); o; o = o->Next()) {
        auto* list = o->kind == kKindClientTcp ? dynamic_cast<TClientTCP*>(o) : nullptr;
        if (!list)
            continue;
        list->SetCommState(kCommOk);
        if (list->period < 1)
            list->SetPeriod(1);
        if (list->host.empty() || list->remotePort <= 0 || list->remotePort > 65535)
            continue;
        auto link = std::make_unique<ClientLink>();
        ClientLink* raw = link.get();
        link->list = list;
        link->pause.setSingleShot(true);
        QObject::connect(&link->socket, &QTcpSocket::connected, this, [this, raw] { ClientConnected(*raw); });
        QObject::connect(&link->socket, &QTcpSocket::disconnected, this,
                         [this, raw] { ClientFailed(*raw, raw->socket.errorString()); });
        QObject::connect(&link->socket, &QTcpSocket::errorOccurred, this,
                         [this, raw] { ClientFailed(*raw, raw->socket.errorString()); });
        QObject::connect(&link->socket, &QTcpSocket::readyRead, this, [this, raw] { ClientRead(*raw); });
        QObject::connect(&link->pause, &QTimer::timeout, this, [this, raw] { TakeReply(*raw, false); });
        link->connecting = std::make_unique<TTcpConnectAttempt>(
            [this, raw](int fd, const QString& error) { Connected(*raw, fd, error); });
        clients_.push_back(std::move(link));
        Connect(*raw);
    }
}

void TOknoTCP::Connect(ClientLink& link)
{
    link.socket.abort();
    link.in.clear();
    link.reconnect.Started(clock_.monotonicMs());
    ++connectAttempts_;
    link.connecting->Start(QString::fromStdString(link.list->host), quint16(link.list->remotePort));
}

void TOknoTCP::Connected(ClientLink& link, int fd, const QString& error)
{
    if (fd >= 0 && link.socket.setSocketDescriptor(fd, QAbstractSocket::ConnectedState)) {
        ClientConnected(link);
        return;
    }
    if (fd >= 0)
        ::close(fd);
    ClientFailed(link, error.isEmpty() ? link.socket.errorString() : error);
}

std::string TOknoTCP::PeerName(const ClientLink& link)
{
    return "LinkTCP list " + platform::cp1250ToUtf8(link.list->Name()) + " (" + link.list->host + ":"
           + std::to_string(link.list->remotePort) + ")";
}

void TOknoTCP::CloseClients()
{
    runMode_ = false;
    for (auto& link : clients_) {
        // No events for the lists from here on: closing is not a failure of the link.
        QObject::disconnect(&link->socket, nullptr, this, nullptr);
        link->pause.stop();
        link->connecting->Cancel();
        link->socket.abort();
    }
    clients_.clear();
}

void TOknoTCP::PollClients(double now)
{
    for (auto& link : clients_) {
        TClientTCP* list = link->list;
        if (!list || now < list->nextPoll)
            continue;
        list->nextPoll = now + list->periodDt;
        if (link->socket.state() == QAbstractSocket::ConnectedState) {
            if (list->CommState() != kCommOk)
                list->SetFlags(zfChanged, 1);
            list->SetCommState(kCommOk);
            list->SetReconnectFlag(1);
            TakeReply(*link, true); // what is left of the last reply is all that will come
            SendPart(*link, list->FirstChild());
        } else if (list->ReconnectFlag() == 1 && link->reconnect.MayAttempt(clock_.monotonicMs())) {
            list->SetReconnectFlag(0);
            Connect(*link);
        }
    }
}

void TOknoTCP::ClientConnected(ClientLink& link)
{
    TClientTCP* list = link.list;
    if (list->CommState() != kCommOk)
        list->SetFlags(zfChanged, 1);
    list->SetCommState(kCommOk);
    list->nextPoll = 0.0; // the next tick sends a request
    list->SetReconnectFlag(1);
    link.reconnect.Connected(PeerName(link));
}

void TOknoTCP::ClientFailed(ClientLink& link, const QString& reason)
{
    TClientTCP* list = link.list;
    link.pause.stop();
    link.in.clear();
    if (list->CommState() != kCommNoLink) {
        list->InvalidateValues();
        list->SetFlags(zfChanged, 1);
    }
    list->SetCommState(kCommNoLink);
    list->SetReconnectFlag(1);
    link.reconnect.Failed(PeerName(link), reason.toStdString());
}

void TOknoTCP::ClientRead(ClientLink& link)
{
    const QByteArray bytes = link.socket.readAll();
    link.in.append(bytes.constData(), size_t(bytes.size()));
    if (link.in.size() > kMaxReply) {
        TakeReply(link, true);
        return;
    }
    link.pause.start(pauseMs_);
}

void TOknoTCP::SendPart(ClientLink& link, TZmienna* from)
{
    link.partFrom = from;
    link.partNext = link.list->BuildRequest(request_, from, kLinkPathsPerRequest);
    link.expected = 0;
    for (TZmienna* c = from; c && c != link.partNext; c = c->Next())
        ++link.expected;
    link.socket.write(request_.data(), qint64(request_.size()));
}

void TOknoTCP::TakeReply(ClientLink& link, bool force)
{
    link.pause.stop();
    if (link.in.empty())
        return;
    if (!force) {
        // Complete: every line the request asked for is in and the bytes paused (the last
        // line has no terminator), or a first line that cannot become "%1".
        const std::string_view in = link.in;
        const size_t firstEnd = in.find_first_of("\r\n");
        const std::string_view first = in.substr(0, firstEnd);
        const bool refused = first != "%1" && (firstEnd != std::string_view::npos || !std::string_view("%1").starts_with(first));
        if (!refused && CountLines(in) < link.expected + 1)
            return; // wait for the rest, at the latest until the next request
    }
    TClientTCP* list = link.list;
    const int stored = list->StoreReply(link.in, clock_.now(), link.partFrom, link.partNext);
    if (stored < 0 && LinkRefusal(link.in)) {
        if (!link.refused)
            CommWarning("LinkTCP server " + list->host + ":" + std::to_string(list->remotePort) + " refused the request of "
                        + platform::cp1250ToUtf8(list->Name()) + " for " + std::to_string(link.expected)
                        + " values; they keep their last values");
        link.refused = true;
    } else if (stored >= 0) {
        link.refused = false;
    }
    link.in.clear();
    // The next part of a long list goes out as soon as this one's reply is in.
    if (!force && stored >= 0 && link.partNext)
        SendPart(link, link.partNext);
}

} // namespace kalvero
