/*
 * Encodes LinkTCP requests with their terminating zero. It also judges the text received so far:
 * how many lines it holds, whether it can still become a "%1" reply, whether it is complete, and
 * whether it is a refusal.
 */
#include "kalvero/comm/LinkText.h"

namespace kalvero {

void EncodeLinkRequest(std::string_view text, std::vector<uint8_t>& out)
{
    out.assign(text.begin(), text.end());
    out.push_back(0);
}

int LinkLines(std::string_view text)
{
    int lines = 0;
    // "a\r\nb" counts 2 lines because a CR LF pair is one break, and a break at the very end adds
    // no line since the loop stops there.
    for (size_t pos = 0; pos < text.size();) {
        ++lines;
        const size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
    }
    return lines;
}

bool MayBeLinkReply(std::string_view text)
{
    const size_t end = text.find_first_of("\r\n");
    const std::string_view first = text.substr(0, end);
    // While the first line is still open, it qualifies if it is a prefix of "%1": "%" does, "%2"
    // does not.
    return end == std::string_view::npos ? std::string_view("%1").starts_with(first) : first == "%1";
}

bool LinkReplyComplete(std::string_view text, int requestLines)
{
    return !text.empty() && (LinkLines(text) >= requestLines || !MayBeLinkReply(text));
}

// Returns npos when no break has arrived; otherwise it returns the index of the last break, which
// equals the length of the text before it.
size_t LinkWholeLines(std::string_view text) { return text.find_last_of("\r\n"); }

bool LinkRefusal(std::string_view reply) { return reply.substr(0, reply.find_first_of("\r\n")) == "%Err"; }

} // namespace kalvero
