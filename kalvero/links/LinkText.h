#pragma once
// The LinkTCP text protocol, by which one program reads current values of another over TCP.
//
// Request: "#1", then for each wanted variable a CR and its path ("$Dictionary.Variable").
// The link window's client lists send it without a terminator, the port mode of a device
// with a terminating zero byte.
// Reply: "%1", then for each request line after the first a CR and the value printed "%0.9g"
// (C locale), or "****" when the path names nothing or the value is not valid; "%Err" alone
// when the first line is not exactly "#1"; nothing for a request without any line. The reply
// has no terminator.
//
// Pure functions over texts; the sockets are in OknoTcp.h.
#include <cstddef>
#include <string>
#include <string_view>

#include "kalvero/comm/LinkText.h"

namespace kalvero {

class TZmienna;

// Splits a text into lines as the class library's string lists did: CR, LF and CR LF each end
// a line, and a break at the very end adds no empty line (so "" has no line and "\r" one
// empty one). f(std::string_view line) returns false to stop. Returns the number of lines
// given to f.
template <class F> size_t ForEachLine(std::string_view text, F&& f)
{
    size_t count = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        ++count;
        if (!f(line))
            return count;
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
    }
    return count;
}

// The first two lines of a configuration text; false when it has fewer.
inline bool FirstTwoLines(std::string_view text, std::string_view& first, std::string_view& second)
{
    std::string_view lines[2];
    size_t n = 0;
    ForEachLine(text, [&](std::string_view line) {
        lines[n++] = line;
        return n < 2;
    });
    if (n < 2)
        return false;
    first = lines[0];
    second = lines[1];
    return true;
}

inline size_t CountLines(std::string_view text)
{
    return ForEachLine(text, [](std::string_view) { return true; });
}

// The server's reply to one request, resolving each path from root (mode 0, as TSystem
// resolves "$D.V"). Any number of paths is answered while the reply stays within
// LinkReplyLimit, the most a client takes; a request whose reply would not is answered
// "%Err". False, with reply emptied, when the request has no line: nothing is sent.
bool AnswerLinkRequest(TZmienna& root, std::string_view request, std::string& reply);

// Appends v as "%0.9g" prints it in the C locale.
void AppendLinkNumber(std::string& out, double v);

// The value of one reply line: a line starting with "*" is no value; otherwise the number at
// its start in the C locale (text after it ignored). A line without a number, or one whose
// number overflows, is no value too (NoValue), never a valid 0.
double ParseLinkValue(std::string_view line);

// Collects the bytes one connection sends into requests. A zero byte ends a request (the
// port mode sends one); for clients that send none, the owner ends it after a short pause
// with no more bytes, or when the peer closes. A request that grows past kMaxRequest bytes
// without ending is refused (Overflowed) and the connection should be dropped.
class TLinkRequestCollector {
public:
    static constexpr size_t kMaxRequest = 65536;

    // Takes bytes up to and including the first zero byte; returns how many it took. When a
    // zero byte was among them, Complete() is true until Reset().
    size_t Take(std::string_view bytes);
    bool Complete() const { return complete_; }
    bool Overflowed() const { return overflow_; }
    bool Empty() const { return text_.empty() && !complete_; }
    // The request text, without its zero byte.
    std::string_view Request() const { return text_; }
    void Reset();

private:
    std::string text_;
    bool complete_ = false;
    bool overflow_ = false;
};

} // namespace kalvero
