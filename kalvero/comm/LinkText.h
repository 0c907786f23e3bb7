#pragma once
// LinkTCP, the text exchange with another program's value server: a request is a text of lines
// sent with a terminating zero; the reply is text without a terminator that may come in
// pieces, one line per request line, the first line "%1" when values follow.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kalvero {

// Largest LinkTCP reply a client takes and a server sends: far above a request of the paths
// below.
inline constexpr size_t LinkReplyLimit = size_t{1} << 20;

// Paths a client asks for in one request. Servers of an earlier release answer "%Err" to a
// request of more, so a longer dictionary is asked for in parts of this many, one exchange
// each (every server takes those).
inline constexpr size_t kLinkPathsPerRequest = 1024;

// The request's bytes: the text and its zero.
void EncodeLinkRequest(std::string_view text, std::vector<uint8_t>& out);

// Lines of a text as the server splits them: CR, LF and CR LF end a line, and a break at the
// very end adds no empty line.
int LinkLines(std::string_view text);

// Whether the text can still become a reply that starts with the line "%1".
bool MayBeLinkReply(std::string_view text);

// Whether a reply that has stopped growing is whole: it has a line for each of the request's
// lines, or it can be no value reply at all (an error text).
bool LinkReplyComplete(std::string_view text, int requestLines);

// The length of the lines that arrived whole (up to the last break; a line still open may be
// cut), or npos when none did.
size_t LinkWholeLines(std::string_view text);

// Whether a reply is a server's refusal of the request (its first line is "%Err"), not values.
bool LinkRefusal(std::string_view reply);

} // namespace kalvero
