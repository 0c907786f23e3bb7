/*
 * Keeps one client conversation over a Unix stream socket. Connect opens the socket and sends a
 * CONNECT line. Every later call goes through Exchange, which sends one line and then alternates
 * Pump (bytes into reader_) with TakeReply (parsed lines) until a reply arrives or the deadline
 * passes. Notify lines met on the way are queued in notices_ for NextNotice. owed_ counts replies
 * still expected, so the late reply of a call that timed out is dropped instead of being taken as
 * the answer to a later call.
 */
#include "platform/dde/DdeClient.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/ansi/Cp1250.h"
#include "platform/dde/DdeSocket.h"

namespace platform::dde {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until deadline, never negative, so the value can go straight to poll: a
// deadline already past gives 0, which makes poll return at once.
int Remaining(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

} // namespace

DdeConversation::~DdeConversation() { Disconnect(); }

void DdeConversation::Disconnect()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    // Clearing owed_, the reader and the queue together with the socket keeps lines of a closed
    // conversation from being read as replies or notices of the next one.
    owed_ = 0;
    reader_.Clear();
    notices_.clear();
}

bool DdeConversation::Connect(std::string_view service, std::string_view topic, int timeoutMs,
                              const std::filesystem::path& folder)
{
    Disconnect();
    // SocketPath gives an empty path for a service name it rejects, which ends here with false.
    const std::filesystem::path path = SocketPath(folder.empty() ? DefaultSocketFolder() : folder, service);
    if (path.empty() || topic.empty())
        return false;
    const int fd = ConnectTo(path);
    if (fd < 0)
        return false;
    fd_ = fd;
    Message reply;
    // A Nack for an unknown topic, an error line, or no reply in time all close the socket again,
    // so a failed Connect leaves IsConnected() false.
    if (!Exchange(Verb::Connect, topic, {}, timeoutMs, reply) || reply.verb != Verb::Ack) {
        Disconnect();
        return false;
    }
    return true;
}

bool DdeConversation::Alive()
{
    if (fd_ < 0)
        return false;
    // A zero timeout only reads what is already there; a closed peer makes Pump set fd_ to -1,
    // which the return then reports.
    Pump(0);
    DrainStale();
    return fd_ >= 0;
}

bool DdeConversation::Pump(int timeoutMs)
{
    pollfd p{fd_, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r <= 0)
        return r == 0;
    char buf[4096];
    // Reads until the non-blocking socket would block, so one Pump empties everything that has
    // arrived.
    for (;;) {
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n > 0) {
            reader_.Feed(buf, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // End of stream or an error: the server ended the conversation. Lines that came before
        // the end stay in the reader for the caller.
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    // An overlong line the reader could not hold leaves the stream out of step, so the
    // conversation is dropped.
    if (reader_.Overflowed()) {
        Disconnect();
        return false;
    }
    return true;
}

void DdeConversation::DrainStale()
{
    Message m;
    while (reader_.Next(line_)) {
        if (!ParseLine(line_, m))
            continue;
        if (m.verb == Verb::Notify)
            notices_.push_back(std::move(m));
        else if (owed_ > 0)
            --owed_; // nobody waits for it any more
    }
}

bool DdeConversation::TakeReply(Message& reply)
{
    Message m;
    while (reader_.Next(line_)) {
        if (!ParseLine(line_, m))
            continue; // not ours to answer; the server never sends such lines
        if (m.verb == Verb::Notify) {
            notices_.push_back(std::move(m));
            continue;
        }
        // owed_ includes the current call: after two calls timed out, this one makes owed_ 3, so
        // the first two replies are dropped and the third is taken.
        if (owed_ > 1) {
            --owed_; // the late reply of a call that gave up
            continue;
        }
        owed_ = 0;
        reply = std::move(m);
        return true;
    }
    return false;
}

bool DdeConversation::Exchange(Verb verb, std::string_view name, std::string_view text, int timeoutMs,
                               Message& reply)
{
    if (fd_ < 0)
        return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    out_.clear();
    AppendLine(out_, verb, name, text);
    size_t done = 0;
    while (done < out_.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a signal,
        // which ends below in Disconnect.
        ssize_t w = ::send(fd_, out_.data() + done, out_.size() - done, MSG_NOSIGNAL);
        if (w > 0) {
            done += size_t(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, Remaining(deadline)) > 0)
                continue;
        }
        // A half-sent line would garble the conversation: it is given up.
        Disconnect();
        return false;
    }
    // Counted only once the whole line is out, since only then can a reply come.
    ++owed_;
    for (;;) {
        if (TakeReply(reply))
            return true;
        const int left = Remaining(deadline);
        // On timeout owed_ stays raised, so this call's reply, if it still comes, is skipped
        // later.
        if (left == 0)
            return false;
        if (!Pump(left))
            return TakeReply(reply); // the server may have answered before it went away
    }
}

std::optional<std::string> DdeConversation::Request(std::string_view item, int timeoutMs)
{
    Message reply;
    if (!Exchange(Verb::Request, item, {}, timeoutMs, reply) || reply.verb != Verb::Data)
        return std::nullopt;
    return std::move(reply.text);
}

bool DdeConversation::Poke(std::string_view item, std::string_view text, int timeoutMs)
{
    Message reply;
    return Exchange(Verb::Poke, item, text, timeoutMs, reply) && reply.verb == Verb::Ack;
}

bool DdeConversation::Advise(std::string_view item, int timeoutMs)
{
    Message reply;
    return Exchange(Verb::Advise, item, {}, timeoutMs, reply) && reply.verb == Verb::Ack;
}

bool DdeConversation::Unadvise(std::string_view item, int timeoutMs)
{
    Message reply;
    return Exchange(Verb::Unadvise, item, {}, timeoutMs, reply) && reply.verb == Verb::Ack;
}

bool DdeConversation::NextNotice(Message& notice, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Runs on each turn so lines read by the last Pump are queued before the queue is checked;
        // a broken conversation still hands out notices already queued.
        DrainStale();
        if (!notices_.empty()) {
            notice = std::move(notices_.front());
            notices_.pop_front();
            return true;
        }
        const int left = Remaining(deadline);
        if (fd_ < 0 || left == 0)
            return false;
        Pump(left);
    }
}

} // namespace platform::dde
