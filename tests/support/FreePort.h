#pragma once
// A TCP port for a server a test starts: free now and below the range the system hands out to
// clients (32768 and up here), so no test's client can take it before the server binds it. A
// server of another test may still; callers that can, try again.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>

namespace test_support {

inline int FreeServerPort()
{
    static std::mt19937 pick{std::random_device{}()};
    std::uniform_int_distribution<int> below(20000, 31999);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int port = below(pick);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return 0;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(uint16_t(port));
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (free)
            return port;
    }
    return 0;
}

// A port on 127.0.0.1 on which nothing listens: a connection to it is refused.
inline int RefusingPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

} // namespace test_support
