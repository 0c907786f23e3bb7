/*
 * Encodes and decodes the protocol's lines. A table gives each verb its spelling and whether a
 * TAB-separated text follows the name. ParseLine and AppendLine turn lines into messages and back,
 * using Unescape and AppendEscaped for the fields. LineReader cuts received bytes into lines for
 * ParseLine: Feed adds bytes to one buffer with a read offset, and Next hands out whole lines.
 * After an overflow both do nothing until Clear.
 */
#include "platform/dde/DdeWire.h"

#include <cstring>

namespace platform::dde {

namespace {

struct VerbRow {
    Verb verb;
    const char* name;
    bool text;
};

const VerbRow kVerbs[] = {
    {Verb::Connect, "CONNECT", false}, {Verb::Request, "REQUEST", false}, {Verb::Poke, "POKE", true},
    {Verb::Advise, "ADVISE", false},   {Verb::Unadvise, "UNADVISE", false}, {Verb::Ack, "ACK", false},
    {Verb::Nack, "NACK", false},       {Verb::Data, "DATA", true},          {Verb::Err, "ERR", false},
    {Verb::Notify, "NOTIFY", true},
};

const VerbRow& RowOf(Verb verb)
{
    for (const VerbRow& r : kVerbs)
        if (r.verb == verb)
            return r;
    // A verb value missing from the table falls back to the first row, CONNECT without text.
    return kVerbs[0];
}

// Lets each check record its reason and reject in one return; error may be null.
bool Fail(std::string* error, const char* why)
{
    if (error)
        error->assign(why);
    return false;
}

} // namespace

bool HasText(Verb verb) { return RowOf(verb).text; }

const char* VerbName(Verb verb) { return RowOf(verb).name; }

void AppendEscaped(std::string& out, std::string_view raw)
{
    for (char c : raw) {
        switch (c) {
        case '\\': out.append("\\\\"); break;
        case '\t': out.append("\\t"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\0': out.append("\\0"); break;
        default: out.push_back(c);
        }
    }
}

bool Unescape(std::string_view escaped, std::string& out)
{
    out.clear();
    out.reserve(escaped.size());
    for (size_t i = 0; i < escaped.size(); ++i) {
        char c = escaped[i];
        // Raw TAB, LF and CR only separate parts of a line, so they are refused inside a field; a
        // second TAB after the text's separator fails here as a bad escape.
        if (c == '\t' || c == '\n' || c == '\r')
            return false;
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        // A backslash as the last byte has nothing after it to escape.
        if (++i == escaped.size())
            return false;
        switch (escaped[i]) {
        case '\\': out.push_back('\\'); break;
        case 't': out.push_back('\t'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case '0': out.push_back('\0'); break;
        default: return false;
        }
    }
    return true;
}

bool ParseLine(std::string_view line, Message& out, std::string* error)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // Checked after the CR is removed, so kMaxLine bytes followed by a CR still pass.
    if (line.size() > kMaxLine)
        return Fail(error, "line too long");
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return Fail(error, "no name");
    const std::string_view verb = line.substr(0, blank);
    const VerbRow* row = nullptr;
    // Verbs must match the table exactly, case included: "connect" is an unknown verb.
    for (const VerbRow& r : kVerbs)
        if (verb == r.name)
            row = &r;
    if (!row)
        return Fail(error, "unknown verb");
    std::string_view rest = line.substr(blank + 1);
    std::string_view name = rest;
    std::string_view text;
    const size_t tab = rest.find('\t');
    if (row->text) {
        if (tab == std::string_view::npos)
            return Fail(error, "no text");
        name = rest.substr(0, tab);
        text = rest.substr(tab + 1);
    } else if (tab != std::string_view::npos) {
        return Fail(error, "unexpected text");
    }
    Message m;
    m.verb = row->verb;
    if (!Unescape(name, m.name) || !Unescape(text, m.text))
        return Fail(error, "bad escape");
    // Checked after unescaping: "REQUEST " with nothing after the blank fails here.
    if (m.name.empty())
        return Fail(error, "empty name");
    // out is assigned only on success; on any failure it keeps its old value.
    out = std::move(m);
    return true;
}

void AppendLine(std::string& out, Verb verb, std::string_view name, std::string_view text)
{
    const VerbRow& row = RowOf(verb);
    out.append(row.name);
    out.push_back(' ');
    AppendEscaped(out, name);
    if (row.text) {
        out.push_back('\t');
        AppendEscaped(out, text);
    }
    out.push_back('\n');
}

void LineReader::Feed(const char* data, size_t size)
{
    // Once overflowed, new bytes are dropped until Clear.
    if (overflow_)
        return;
    // Drop what was handed out before the buffer grows, so it never holds more than one
    // unfinished line plus the new bytes.
    if (start_ > 0 && (start_ == buffer_.size() || start_ > 4096)) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(data, size);
}

bool LineReader::Next(std::string& line)
{
    if (overflow_)
        return false;
    const size_t from = start_ + scanned_;
    // The search starts past scanned_, so bytes already searched are not searched again when more
    // arrive.
    const void* lf = from < buffer_.size() ? std::memchr(buffer_.data() + from, '\n', buffer_.size() - from) : nullptr;
    if (!lf) {
        scanned_ = buffer_.size() - start_;
        // More than kMaxLine bytes with no LF can never end as an acceptable line.
        if (scanned_ > kMaxLine)
            overflow_ = true;
        return false;
    }
    const size_t end = size_t(static_cast<const char*>(lf) - buffer_.data());
    // With start_ 0 and the LF at offset 65537, the line is 65537 bytes and passes; one more byte
    // overflows.
    if (end - start_ > kMaxLine + 1) { // one more for a CR before the LF
        overflow_ = true;
        return false;
    }
    line.assign(buffer_, start_, end - start_);
    // Skips the LF; scanned_ resets because the next line has not been searched yet.
    start_ = end + 1;
    scanned_ = 0;
    return true;
}

void LineReader::Clear()
{
    buffer_.clear();
    start_ = scanned_ = 0;
    overflow_ = false;
}

} // namespace platform::dde
