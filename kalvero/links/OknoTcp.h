#pragma once
// TOknoTCP: the TCP link window. It is never shown, so it is an object without widgets: the
// LinkTCP server (answers requests from the configuration tree, LinkText.h) and the client
// sockets of the TCP variable lists (TClientTCP), with the 1 s timer that polls them. Its
// commands "Start serwer", "Stop" and "Wyślij" are StartServer, StopServer and PollClients.
// Everything runs in the GUI thread, driven by socket events and the timer.
//
// The server collects each connection's bytes until a request is complete: a zero byte ends
// it (the port mode sends one), and so do a pause of RequestPauseMs with no more bytes and the
// client's end of sending; every complete request gets one reply on the same connection, which
// stays open for the next request. Likewise a client list takes a reply once its lines are in
// and the bytes have paused.
//
// Nobody can lock the server: when the connection table is full, the connection silent the
// longest gives way to a new one; one remote address holds at most a quarter of the table (its
// own longest-silent connection gives way); and a connection silent for longer than the idle
// limit is closed. Each connection holds at most one request and a bounded backlog of replies.
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kalvero/comm/LinkText.h"

class QTcpServer;

namespace platform {
class Clock;
}

namespace kalvero {

class TSystem;
class TClientTCP;
class TZmienna;

class TOknoTCP : public QObject {
public:
    static constexpr int kTimerMs = 1000;
    // Pause that ends a request (server) or a reply (client) sent without a terminator.
    static constexpr int kDefaultPauseMs = 30;
    // Connections served at once.
    static constexpr size_t kMaxConnections = 64;
    // Connections one remote address may hold at once.
    static constexpr size_t kMaxPerAddress = kMaxConnections / 4;
    // Silence after which a connection is closed: 10 minutes, well above any list's period.
    static constexpr int64_t kDefaultIdleLimitMs = 600'000;
    // Reply bytes a connection has not taken yet beyond this drop it (a whole reply of the
    // largest size may wait).
    static constexpr size_t kMaxPendingReply = LinkReplyLimit;
    // A client reply that grows past this without completing is taken as it is.
    static constexpr size_t kMaxReply = LinkReplyLimit;

    // The timer runs from construction; it polls the client lists only between OpenClients
    // and CloseClients (run mode).
    TOknoTCP(TSystem& tree, const platform::Clock& clock, QObject* parent = nullptr);
    // Closes the server and every connection and client socket.
    ~TOknoTCP() override;

    // Opens the server on the port when it is not active. Any failure (a port in use, a text
    // that is no port number) leaves it closed, silently. Port 0 takes a free port (tests).
    bool StartServer(std::string_view portText);
    bool StartServer(int port);
    void StopServer();
    bool ServerActive() const;
    // The port the server listens on; 0 when closed.
    int ServerPort() const;
    // Connections open right now.
    size_t ConnectionCount() const;
    // The most bytes any open connection holds in its request and reply buffers.
    size_t LargestConnectionBuffer() const;

    // Milliseconds of silence (nothing received) after which a connection is closed; at
    // least 1. The check runs every quarter of the limit, at most every second.
    void SetIdleLimitMs(int64_t ms);
    int64_t IdleLimitMs() const { return idleLimitMs_; }
    // Closes every connection silent for longer than the idle limit (the check's work).
    void CloseIdle();

    // The window's list box: lines the program adds (a service that could not be published,
    // for example); "Czyść" empties it.
    void AddMessage(std::string text) { messages_.push_back(std::move(text)); }
    const std::vector<std::string>& Messages() const { return messages_; }
    void ClearMessages() { messages_.clear(); }

    // Run mode begins: every top-level TClientTCP gets state 1, a period of at least 1 s and,
    // when it has a host and a port, a client socket that starts connecting.
    void OpenClients();
    // Edit mode begins or the configuration closes: every client socket closed and freed.
    void CloseClients();
    // The timer's work (and "Wyślij"): each list whose poll time has come sends its request
    // when connected, or reopens a failed connection once per reconnect flag, no sooner than
    // the back-off of Reconnect.h after a failed attempt. A connection that cannot be made or
    // is lost is logged once, and again when it is made.
    void PollClients(double now);
    size_t ClientCount() const { return clients_.size(); }
    // Connection attempts of the client lists since construction.
    uint64_t ConnectAttempts() const { return connectAttempts_; }

    void SetPauseMs(int ms) { pauseMs_ = ms; }
    int PauseMs() const { return pauseMs_; }

private:
    struct Connection;
    struct ClientLink;

    void Accept(long long fd);
    // Makes room for a new connection from peer: the longest-silent connection of that address
    // when it holds its share, else the longest-silent of all when the table is full.
    void MakeRoomFor(const std::string& peer);
    void ReadConnection(Connection& c);
    void Answer(Connection& c);
    void FlushConnection(Connection& c);
    void DropConnection(Connection* c);

    // Starts a new connection attempt of the list's socket.
    void Connect(ClientLink& link);
    // The attempt's end: the descriptor it connected (handed to the list's socket), or -1 and why.
    void Connected(ClientLink& link, int fd, const QString& error);
    static std::string PeerName(const ClientLink& link);
    void ClientConnected(ClientLink& link);
    void ClientFailed(ClientLink& link, const QString& reason);
    void ClientRead(ClientLink& link);
    // Sends the request for the part of a client's list that starts at `from`.
    void SendPart(ClientLink& link, TZmienna* from);
    // Takes a client's collected reply: complete ones always, incomplete ones only when
    // forced (before the next request goes out). A complete reply to a part is followed by
    // the request for the next part; a refusal is logged once until a reply is taken again.
    void TakeReply(ClientLink& link, bool force);

    TSystem& tree_;
    const platform::Clock& clock_;
    std::unique_ptr<QTcpServer> server_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<std::unique_ptr<ClientLink>> clients_;
    QTimer timer_;
    QTimer idleTimer_;
    int64_t idleLimitMs_ = kDefaultIdleLimitMs;
    std::vector<std::string> messages_;
    bool runMode_ = false;
    int pauseMs_ = kDefaultPauseMs;
    uint64_t connectAttempts_ = 0;
    std::string reply_;   // reused
    std::string request_; // reused
};

} // namespace kalvero
