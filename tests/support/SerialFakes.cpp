/*
 * Implements the fake line pieces: a queue of chunks that becomes readable as a manual clock
 * passes their due times, a device that answers each write with a reply served by later reads, and
 * a waiter that moves the clock instead of sleeping.
 */
#include "tests/support/SerialFakes.h"

#include <algorithm>
#include <cstring>

namespace test_support {

void TimedBytes::Deliver(int64_t due, Bytes bytes)
{
    // The upper bound places a chunk after those already queued with the same due time, so bytes
    // due together are read in the order they were delivered.
    auto it = std::upper_bound(queue_.begin(), queue_.end(), due, [](int64_t d, const Chunk& c) { return d < c.due; });
    queue_.insert(it, Chunk{due, std::move(bytes)});
}

int64_t TimedBytes::NextDue() const
{
    return queue_.empty() ? std::numeric_limits<int64_t>::max() : queue_.front().due;
}

size_t TimedBytes::Readable(int64_t now) const
{
    size_t n = 0;
    for (const Chunk& c : queue_) {
        if (c.due > now)
            break;
        n += c.bytes.size();
    }
    return n;
}

size_t TimedBytes::Read(int64_t now, uint8_t* out, size_t n)
{
    size_t got = 0;
    // A chunk only partly taken keeps its rest at the front: with 5 bytes due and n = 3, three are
    // copied and two wait for the next Read.
    while (got < n && !queue_.empty() && queue_.front().due <= now) {
        Chunk& c = queue_.front();
        const size_t take = std::min(n - got, c.bytes.size());
        std::memcpy(out + got, c.bytes.data(), take);
        got += take;
        c.bytes.erase(c.bytes.begin(), c.bytes.begin() + long(take));
        if (c.bytes.empty())
            queue_.pop_front();
    }
    return got;
}

int QuietSerial::getAttr(int, termios& t)
{
    t = termios{};
    return 0;
}

long ReplyingSerial::read(int, void* buf, size_t n)
{
    const size_t take = std::min(n, reply_.size() - at_);
    std::memcpy(buf, reply_.data() + at_, take);
    at_ += take;
    return long(take);
}

long ReplyingSerial::write(int, const void* buf, size_t n, int)
{
    // A new frame drops whatever was left unread of the previous reply.
    reply_.clear();
    at_ = 0;
    Answer(static_cast<const uint8_t*>(buf), n, reply_);
    return long(n);
}

void ClockWaiter::Pause(int ms)
{
    pauses.push_back(ms);
    clock_.advanceMs(ms);
}

void ClockWaiter::WaitInput(int fd, int ms)
{
    if (!nextDue_) {
        clock_.advanceMs(ms);
        return;
    }
    const int64_t now = clock_.monotonicMs();
    // At 100 ms, with bytes due at 130 and a wait of 50, the clock moves 30; with bytes due at
    // 200, it moves 50.
    const int64_t due = nextDue_(fd);
    if (due <= now)
        return;
    clock_.advanceMs(std::min<int64_t>(ms, due - now));
}

} // namespace test_support
