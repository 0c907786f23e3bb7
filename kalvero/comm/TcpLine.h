#pragma once
// A TCP connection as a port's line. Connecting never waits: an attempt under way goes on at
// the next Open.
#include "kalvero/comm/Line.h"

namespace kalvero {

class TTcpLine final : public TLine {
public:
    TTcpLine() = default;
    ~TTcpLine() override { Close(); }
    TTcpLine(const TTcpLine&) = delete;
    TTcpLine& operator=(const TTcpLine&) = delete;

    // Connects to target.host:target.port; LineNotYet without a host or port, while the
    // connection is being made and when it failed. An attempt found failed (the peer refused
    // it, or it timed out) is followed by a new one at once, so that a peer that has come up
    // since is reached by the next Open.
    int Open(const TLineTarget& target) override;
    void Close() override;
    bool IsOpen() const override { return socket_ >= 0; }
    // A connection is being made: the last Open started or continued an attempt that has
    // neither succeeded nor failed.
    bool Connecting() const { return socket_ < 0 && connecting_ >= 0; }
    int Fd() const override { return socket_; }
    TLineWrite Write(std::span<const uint8_t> bytes) override;
    // One non-blocking receive: nothing pending, the peer's end of stream and an error all give
    // -1. (No separate look at the pending count: the polling thread reads every waiting port
    // in every step.)
    int Read(std::span<uint8_t> into) override;

private:
    // The connected socket, or -1 while the attempt runs or has failed.
    int Connect(const std::string& host, int port);

    int socket_ = -1;
    int connecting_ = -1;
};

} // namespace kalvero
