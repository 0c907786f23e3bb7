#pragma once
// One connection attempt of a TCP variable list: each address of the host (a name is looked up
// in the background) is tried once, in turn, until one connects, and the connected descriptor is
// handed over. QTcpSocket::connectToHost tries every address twice, so a peer that refuses
// would see two attempts at each retry where the lists' pacing allows one.
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QHostInfo;
class QSocketNotifier;

namespace kalvero {

class TTcpConnectAttempt : public QObject {
public:
    // fd >= 0: connected, the descriptor now belongs to the callee; fd < 0: every address
    // failed, `error` tells why the last one did.
    using Done = std::function<void(int fd, const QString& error)>;
    // Longest wait for one address that does not answer at all (QTcpSocket's own limit).
    static constexpr int kTimeoutMs = 30000;

    explicit TTcpConnectAttempt(Done done, QObject* parent = nullptr);
    // Drops an attempt under way without a word.
    ~TTcpConnectAttempt() override;

    // Starts a new attempt (one under way is dropped first). Done may be called before this
    // returns, when no address can even be tried.
    void Start(const QString& host, quint16 port);
    // Drops the attempt under way without a word: Done is not called for it.
    void Cancel();
    bool Running() const { return running_; }

private:
    void Resolved(const QHostInfo& info);
    // The next address, or the end of the attempt when none is left.
    void TryNext();
    // The socket became writable: the connection was made or refused.
    void Check();
    void GiveUpOnAddress(const QString& error);
    void CloseSocket();
    void Finish(int fd, const QString& error);

    Done done_;
    quint16 port_ = 0;
    QList<QHostAddress> addresses_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> writable_;
    QTimer timeout_;
    QString lastError_;
    // Tells a lookup's answer from the answer of a lookup that was dropped.
    unsigned generation_ = 0;
    int lookupId_ = -1;
    bool running_ = false;
};

} // namespace kalvero
