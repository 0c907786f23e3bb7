#pragma once
// The wire protocol of our local stand-in for DDE: one Unix domain stream socket per service,
// one conversation per connection, text lines in both directions.
//
// Where the socket lives (DdeSocket.h): <folder>/<service in lower case>.dde, the folder being
// $XDG_RUNTIME_DIR/kalvero-dde or, without a runtime folder, /tmp/kalvero-dde-<uid>; both are
// created with mode 0700 and the socket is made 0600, so only the same user can talk to a
// server. Service, topic and item names compare without regard to case, as DDE names do.
//
// A message is one line: a verb in capitals, one blank, a name, and for the verbs that carry
// a text a TAB and the text; the line ends with LF (a CR right before the LF is dropped, so a
// terminal client may send CR LF). Names and texts are 8-bit bytes (Windows-1250 for our own
// programs); in them a backslash, TAB, LF, CR and the zero byte are written as \\ \t \n \r \0,
// and no other backslash sequence is valid. A line longer than kMaxLine bytes breaks the
// conversation.
//
// Client to server:
//   CONNECT <topic>          opens the conversation on a topic; the first line of a connection
//   REQUEST <item>           asks for the item's current text
//   POKE <item> TAB <text>   sets the item's text
//   ADVISE <item>            asks to be told every later change of the item's text
//   UNADVISE <item>          ends that
// Server to client, exactly one reply per client line and in the same order:
//   ACK <name>               CONNECT, POKE, ADVISE, UNADVISE done (name: the topic or item)
//   NACK <name>              refused: unknown topic or item, or no topic connected yet
//   DATA <item> TAB <text>   the reply to REQUEST
//   ERR <reason>             a line that is no valid message; the connection stays open
// and, at any time between replies, without being asked:
//   NOTIFY <item> TAB <text> an advised item changed
//
// Example with socat:
//   printf 'CONNECT Dane\nREQUEST Meter1_U\n' | socat - UNIX-CONNECT:$XDG_RUNTIME_DIR/kalvero-dde/kalvero.dde
//   ACK Dane
//   DATA Meter1_U	230.5 V
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::dde {

// Longest line either side accepts, LF excluded.
inline constexpr size_t kMaxLine = 65536;

enum class Verb {
    Connect,
    Request,
    Poke,
    Advise,
    Unadvise,
    Ack,
    Nack,
    Data,
    Err,
    Notify,
};

struct Message {
    Verb verb = Verb::Err;
    std::string name; // topic or item; the reason of ERR
    std::string text; // POKE, DATA and NOTIFY
};

// Whether a verb carries a text after the name.
bool HasText(Verb verb);
const char* VerbName(Verb verb);

// Parses one line without its LF (a trailing CR is dropped). False with a short reason in
// *error for an unknown verb, a missing or surplus TAB, an empty name or a bad escape.
bool ParseLine(std::string_view line, Message& out, std::string* error = nullptr);

// Appends the line of a message, LF included. The text is ignored for verbs without one.
void AppendLine(std::string& out, Verb verb, std::string_view name, std::string_view text = {});

// The escaped form of a name or text, and back. Unescape fails on a bad escape or a raw TAB,
// LF or CR (which belong to the line structure).
void AppendEscaped(std::string& out, std::string_view raw);
bool Unescape(std::string_view escaped, std::string& out);

// Splits received bytes into lines. Feed() appends bytes; Next() hands out complete lines
// (without LF) one by one. Overflowed() reports a line past kMaxLine, after which the
// conversation must be dropped.
class LineReader {
public:
    void Feed(const char* data, size_t size);
    bool Next(std::string& line);
    bool Overflowed() const { return overflow_; }
    void Clear();

private:
    std::string buffer_;
    size_t start_ = 0;   // first byte not yet handed out
    size_t scanned_ = 0; // bytes after start_ known to hold no LF
    bool overflow_ = false;
};

} // namespace platform::dde
