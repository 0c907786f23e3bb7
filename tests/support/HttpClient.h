#pragma once
// A plain TCP client for tests of servers on this machine, and HTTP/1.1 over it: requests as
// raw bytes (so a test can send them slowly, in part or malformed) and one answer read whole
// with a deadline. A client may connect from any loopback address (all of 127/8 is this
// machine), so that one test plays clients of several addresses.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace test_support {

struct HttpReply {
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

class TcpClient {
public:
    TcpClient(uint16_t port, const char* from = "127.0.0.1")
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &a.sin_addr);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            Close();
            return;
        }
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            Close();
    }
    ~TcpClient() { Close(); }
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    bool Connected() const { return fd_ >= 0; }
    // Ends both directions while another thread may still be sending.
    void Shutdown()
    {
        if (fd_ >= 0)
            ::shutdown(fd_, SHUT_RDWR);
    }
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    // All of it, or false when the peer has gone.
    bool Send(std::string_view bytes)
    {
        while (fd_ >= 0 && !bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return fd_ >= 0;
    }

    // Whether the peer closed the connection within the time (data sent meanwhile is skipped).
    bool ClosedByPeer(std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        char buf[4096];
        while (fd_ >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0))) <= 0) {
                if (left.count() <= 0)
                    return false;
                continue;
            }
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                return true;
        }
        return true;
    }

    // One answer: headers, then a body of its Content-Length (none for a HEAD request).
    // Nothing when the connection ends or the time is up first.
    std::optional<HttpReply> ReadReply(std::chrono::milliseconds timeout, bool head = false)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        size_t headEnd = std::string::npos;
        size_t need = std::string::npos;
        for (;;) {
            if (headEnd == std::string::npos && (headEnd = buffer_.find("\r\n\r\n")) != std::string::npos) {
                HttpReply r = ParseHead(buffer_.substr(0, headEnd));
                const auto length = r.headers.find("content-length");
                need = headEnd + 4 + (head || length == r.headers.end() ? 0 : std::stoul(length->second));
                reply_ = std::move(r);
            }
            if (need != std::string::npos && buffer_.size() >= need) {
                HttpReply r = std::move(reply_);
                r.body = buffer_.substr(headEnd + 4, need - headEnd - 4);
                buffer_.erase(0, need);
                return r;
            }
            if (fd_ < 0)
                return std::nullopt;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0))) <= 0) {
                if (left.count() <= 0)
                    return std::nullopt;
                continue;
            }
            char buf[16384];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                return std::nullopt;
            buffer_.append(buf, static_cast<size_t>(n));
        }
    }

private:
    static HttpReply ParseHead(const std::string& head)
    {
        HttpReply r;
        size_t pos = 0;
        bool first = true;
        while (pos < head.size()) {
            size_t eol = head.find("\r\n", pos);
            if (eol == std::string::npos)
                eol = head.size();
            const std::string line = head.substr(pos, eol - pos);
            pos = eol + 2;
            if (first) {
                first = false;
                if (line.size() >= 12)
                    r.status = std::stoi(line.substr(9, 3));
                continue;
            }
            const size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string name = line.substr(0, colon);
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ')
                ++v;
            r.headers[name] = line.substr(v);
        }
        return r;
    }

    int fd_ = -1;
    std::string buffer_;
    HttpReply reply_;
};

// An HTTP/1.1 request; a body gets its Content-Length and, when given, its Content-Type.
inline std::string HttpRequest(std::string_view method, std::string_view target, std::string_view extraHeaders = {},
                               std::string_view body = {}, std::string_view contentType = {})
{
    std::string r = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    r += extraHeaders;
    if (!contentType.empty())
        r += "Content-Type: " + std::string(contentType) + "\r\n";
    if (!body.empty() || method == "POST")
        r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    r += "\r\n";
    r += body;
    return r;
}

// One request on a new connection and its answer, within the time.
inline std::optional<HttpReply> HttpExchange(uint16_t port, const std::string& request,
                                             std::chrono::milliseconds timeout, const char* from = "127.0.0.1")
{
    TcpClient c(port, from);
    if (!c.Connected() || !c.Send(request))
        return std::nullopt;
    return c.ReadReply(timeout, request.rfind("HEAD ", 0) == 0);
}

} // namespace test_support
