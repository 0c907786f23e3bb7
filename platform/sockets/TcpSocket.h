#pragma once
// Non-blocking IPv4 TCP client sockets. Nothing here waits for a peer except waitReadable()
// and the bounded room wait of sendAll(); results are counts or -errno, never a global.
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <span>
#include <string>

namespace platform {

// A new non-blocking IPv4 stream socket, or -errno.
int tcpSocket();

// Fills an IPv4 address. A host whose first character is a letter is resolved by name (the
// first IPv4 address found), anything else is read as a dotted address. False when neither works.
bool resolveIpv4(const std::string& host, int port, sockaddr_in& out);

enum class ConnectState { Connected, InProgress, Failed };
// Starts or continues a connection on a non-blocking socket. Calling again on the same socket
// while the attempt runs answers InProgress, once it has succeeded Connected. errorOut gets
// the errno of a failure.
ConnectState tcpConnect(int fd, const sockaddr_in& addr, int* errorOut = nullptr);

// Sends the whole buffer, waiting for room in the send queue at most timeoutMs in all. Bytes
// sent or -errno; never raises SIGPIPE.
long sendAll(int fd, std::span<const uint8_t> bytes, int timeoutMs);
// Bytes waiting to be read, or -errno.
int pendingBytes(int fd);
// Reads what is there without waiting: bytes read, 0 at the peer's end of stream, -EAGAIN
// when nothing is there, or another -errno.
long receiveSome(int fd, std::span<uint8_t> into);
// Waits up to timeoutMs for the socket to become readable (or hung up). True when it did.
bool waitReadable(int fd, int timeoutMs);
// The local port a socket is bound to, or -1.
int localPort(int fd);
void closeSocket(int fd);

} // namespace platform
