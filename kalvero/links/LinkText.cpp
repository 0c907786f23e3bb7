/*
 * Implements both sides of the LinkTCP text: the server answers a request from the variable tree,
 * and the client prints and parses values. A collector gathers each connection's request bytes
 * until a zero byte.
 */
#include "kalvero/links/LinkText.h"

#include <charconv>
#include <cstring>

#include "kalvero/model/Flags.h"
#include "kalvero/model/NoValue.h"
#include "kalvero/model/Zmienna.h"
#include "platform/cnum/CNumber.h"

namespace kalvero {

void AppendLinkNumber(std::string& out, double v)
{
    // to_chars with a precision prints exactly as printf's %.*g does in the C locale, without
    // a locale or an allocation.
    char buf[40];
    // 40 bytes fit 9 significant digits with sign, point and exponent; 1.0/3 prints "0.333333333".
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 9);
    out.append(buf, r.ptr);
}

bool AnswerLinkRequest(TZmienna& root, std::string_view request, std::string& reply)
{
    reply.clear();
    // Bytes after a zero byte are ignored.
    if (const size_t zero = request.find('\0'); zero != std::string_view::npos)
        request = request.substr(0, zero);
    bool first = true;
    const size_t lines = ForEachLine(request, [&](std::string_view line) {
        if (first) {
            first = false;
            if (line != "#1") {
                reply.assign("%Err");
                return false;
            }
            reply.assign("%1");
            return true;
        }
        reply.push_back('\r');
        // An empty path line gets "****" without a lookup.
        TZmienna* obj = line.empty() ? nullptr : root.FindByPath(line, 0);
        if (obj && obj->TestFlags(zfValid))
            AppendLinkNumber(reply, obj->GetValue(nullptr));
        else
            reply.append("****");
        // Checked after each value, so the whole reply becomes "%Err" alone; lines is then still
        // above 0, so "%Err" is sent.
        if (reply.size() > LinkReplyLimit) {
            reply.assign("%Err");
            return false;
        }
        return true;
    });
    // Zero lines occurs only for an empty request, after the zero-byte cut.
    return lines > 0;
}

double ParseLinkValue(std::string_view line)
{
    if (line.empty() || line.front() == '*')
        return NoValue;
    size_t used = 0;
    const double v = platform::cstrtod(line, &used);
    // used == 0 means the line does not start with a number, e.g. "abc".
    if (used == 0 || IsNoValue(v))
        return NoValue;
    return v;
}

size_t TLinkRequestCollector::Take(std::string_view bytes)
{
    // Takes nothing until Reset, so the caller must reset before the bytes after a zero byte are
    // read.
    if (complete_ || overflow_)
        return 0;
    const size_t zero = bytes.find('\0');
    // The zero byte is counted as taken but not stored: "ab\0cd" takes 3, stores "ab" and leaves
    // "cd".
    const size_t take = zero == std::string_view::npos ? bytes.size() : zero + 1;
    const size_t textBytes = zero == std::string_view::npos ? bytes.size() : zero;
    // Checked before appending, so the text holds at most kMaxRequest bytes; refused bytes still
    // count as taken.
    if (text_.size() + textBytes > kMaxRequest) {
        overflow_ = true;
        return take;
    }
    text_.append(bytes.data(), textBytes);
    complete_ = zero != std::string_view::npos;
    return take;
}

void TLinkRequestCollector::Reset()
{
    text_.clear(); // keeps its capacity for the next request
    complete_ = false;
    overflow_ = false;
}

} // namespace kalvero
