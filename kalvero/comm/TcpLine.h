#pragma once
// A TCP connection as a port's line. Connecting never waits: an attempt under way goes on at
// the next Open.
#include <cstdint>
#include <netinet/in.h>
#include <string>

#include "kalvero/comm/Line.h"

namespace kalvero {

class TTcpLine final : public TLine {
public:
    TTcpLine() = default;
    ~TTcpLine() override { Close(); }
    TTcpLine(const TTcpLine&) = delete;
    TTcpLine& operator=(const TTcpLine&) = delete;

    // Connects to target.host:target.port; LineNotYet without a host or port, while the
    // connection is being made and when it failed. An attempt under way is continued; without
    // one a new one starts. An attempt found failed (the peer refused it, or it timed out) is
    // not followed by another in the same call: when the next one starts is the port's choice
    // (see Reconnect.h).
    int Open(const TLineTarget& target) override;
    void Close() override;
    bool IsOpen() const override { return socket_ >= 0; }
    // A connection is being made: the last Open started or continued an attempt that has not
    // failed since (asked of the socket, without taking its result: the next Open does that).
    bool Connecting() const;
    // The socket of the attempt under way (writable once it has succeeded or failed), or -1.
    int ConnectingFd() const { return socket_ < 0 ? connecting_ : -1; }
    // Ends the attempt under way as failed: the caller waited for it long enough. Failure()
    // then answers ETIMEDOUT until the next Open, which starts a new attempt.
    void GiveUp();
    // Connection attempts started since construction (sockets that were asked to connect).
    uint64_t Attempts() const { return attempts_; }
    // Why the last Open found its attempt failed (an errno; EHOSTUNREACH for a host name that
    // cannot be resolved), 0 when it did not.
    int Failure() const { return failure_; }
    // The failure as text.
    std::string FailureText() const;
    int Fd() const override { return socket_; }
    TLineWrite Write(std::span<const uint8_t> bytes) override;
    // One non-blocking receive: nothing pending, the peer's end of stream and an error all give
    // -1. (No separate look at the pending count: the polling thread reads every waiting port
    // in every step.)
    int Read(std::span<uint8_t> into) override;

private:
    // The connected socket, or -1 while the attempt runs or has failed (failure_ set).
    int Connect(const std::string& host, int port);

    int socket_ = -1;
    int connecting_ = -1;
    sockaddr_in peer_{}; // the address the attempt under way connects to
    uint64_t attempts_ = 0;
    int failure_ = 0;
    bool unresolved_ = false; // the failure is a host name that cannot be resolved
};

} // namespace kalvero
