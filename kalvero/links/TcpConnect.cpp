/*
 * Connects to a host by trying its addresses one at a time with non-blocking sockets. Start either
 * takes a literal address or starts a background lookup whose answer reaches Resolved; both paths
 * lead to TryNext. TryNext either connects at once or waits for the socket to become writable,
 * bounded by a timer. Check reads the outcome, and any failure goes through GiveUpOnAddress back
 * to TryNext. Finish clears the state and hands the descriptor or the last error to Done;
 * generation_ discards lookup answers that arrive after Cancel or a new Start.
 */
#include "kalvero/links/TcpConnect.h"

#include <QHostInfo>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kalvero {

TTcpConnectAttempt::TTcpConnectAttempt(Done done, QObject* parent) : QObject(parent), done_(std::move(done))
{
    timeout_.setSingleShot(true);
    QObject::connect(&timeout_, &QTimer::timeout, this,
                     [this] { GiveUpOnAddress(QString::fromUtf8(std::strerror(ETIMEDOUT))); });
}

TTcpConnectAttempt::~TTcpConnectAttempt() { Cancel(); }

void TTcpConnectAttempt::Start(const QString& host, quint16 port)
{
    Cancel();
    running_ = true;
    port_ = port;
    lastError_.clear();
    QHostAddress literal;
    // A literal address skips the lookup, which is how Done can run before Start returns.
    if (literal.setAddress(host)) {
        addresses_ = {literal};
        TryNext();
        return;
    }
    // The callback compares this copy with generation_, so an answer from a lookup that Cancel
    // dropped is ignored if it still arrives.
    const unsigned generation = generation_;
    lookupId_ = QHostInfo::lookupHost(host, this, [this, generation](const QHostInfo& info) {
        if (generation == generation_ && running_)
            Resolved(info);
    });
}

void TTcpConnectAttempt::Cancel()
{
    // Bumped first so that any lookup answer still on its way fails the generation check in
    // Start's callback.
    ++generation_;
    if (lookupId_ >= 0)
        QHostInfo::abortHostLookup(lookupId_);
    lookupId_ = -1;
    timeout_.stop();
    CloseSocket();
    addresses_.clear();
    running_ = false;
}

void TTcpConnectAttempt::Resolved(const QHostInfo& info)
{
    lookupId_ = -1;
    addresses_ = info.addresses();
    // With no addresses, the lookup's own error becomes the reason that Finish reports.
    if (addresses_.isEmpty())
        lastError_ = info.errorString();
    TryNext();
}

void TTcpConnectAttempt::TryNext()
{
    while (!addresses_.isEmpty()) {
        const QHostAddress address = addresses_.takeFirst();
        sockaddr_storage sa{};
        socklen_t len = 0;
        bool ok = false;
        // Only IPv4 and IPv6 addresses fill sa; for IPv4, ok comes from the conversion, and any
        // other protocol leaves ok false and is skipped.
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            auto& a = reinterpret_cast<sockaddr_in&>(sa);
            a.sin_family = AF_INET;
            a.sin_port = htons(port_);
            a.sin_addr.s_addr = htonl(address.toIPv4Address(&ok));
            len = sizeof a;
        } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
            auto& a = reinterpret_cast<sockaddr_in6&>(sa);
            a.sin6_family = AF_INET6;
            a.sin6_port = htons(port_);
            const Q_IPV6ADDR bytes = address.toIPv6Address();
            std::memcpy(&a.sin6_addr, bytes.c, sizeof bytes.c);
            a.sin6_scope_id = address.scopeId().toUInt();
            len = sizeof a;
            ok = true;
        }
        if (!ok)
            continue;
        fd_ = ::socket(sa.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0) {
            lastError_ = QString::fromUtf8(std::strerror(errno));
            continue;
        }
        int r;
        // Repeated only when a signal interrupts the call.
        do {
            r = ::connect(fd_, reinterpret_cast<const sockaddr*>(&sa), len);
        } while (r < 0 && errno == EINTR);
        // An immediate connect; fd_ is cleared before Finish so that a later CloseSocket cannot
        // close the descriptor now owned by the callee.
        if (r == 0) {
            const int fd = fd_;
            fd_ = -1;
            Finish(fd, {});
            return;
        }
        if (errno == EINPROGRESS) {
            // The outcome is read once the socket turns writable, with SO_ERROR: calling
            // connect() again to learn it would count as another attempt in a trace.
            writable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
            QObject::connect(writable_.get(), &QSocketNotifier::activated, this, [this] { Check(); });
            // Bounds the wait for this address alone; when it expires, the next address is tried
            // with ETIMEDOUT as the error.
            timeout_.start(kTimeoutMs);
            return;
        }
        lastError_ = QString::fromUtf8(std::strerror(errno));
        CloseSocket();
    }
    // When no step recorded an error, for example when only non-IP addresses were returned,
    // EHOSTUNREACH is reported.
    Finish(-1, lastError_.isEmpty() ? QString::fromUtf8(std::strerror(EHOSTUNREACH)) : lastError_);
}

void TTcpConnectAttempt::Check()
{
    int err = 0;
    socklen_t len = sizeof err;
    // If getsockopt itself fails, its errno is treated as the connection's error.
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        err = errno;
    if (err != 0) {
        GiveUpOnAddress(QString::fromUtf8(std::strerror(err)));
        return;
    }
    timeout_.stop();
    const int fd = fd_;
    // The notifier is in its own signal: it goes later, the descriptor stays open.
    writable_->setEnabled(false);
    writable_.release()->deleteLater();
    fd_ = -1;
    Finish(fd, {});
}

void TTcpConnectAttempt::GiveUpOnAddress(const QString& error)
{
    timeout_.stop();
    lastError_ = error;
    CloseSocket();
    TryNext();
}

void TTcpConnectAttempt::CloseSocket()
{
    if (writable_) {
        writable_->setEnabled(false);
        // It may be in its own signal right now.
        writable_.release()->deleteLater();
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void TTcpConnectAttempt::Finish(int fd, const QString& error)
{
    // Cleared before Done runs, so Running() is already false inside the callback.
    running_ = false;
    addresses_.clear();
    done_(fd, error);
}

} // namespace kalvero
