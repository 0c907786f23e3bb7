/*
 * Reads "key=value" settings out of a text. ForEachPair walks the text line by line and splits
 * each line at its first "="; a callback can stop the walk. NameValue stops at the first key that
 * SameKey matches without regard to ASCII case. NameValueList lower-cases every key once and keeps
 * the first value of each, so both give the same answer for a key.
 */
#include "kalvero/model/NameValues.h"

namespace kalvero {

namespace {

// Only ASCII A to Z change; bytes above 127 stay as they are, matching how SameKey compares them.
std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

// Calls f(key, value) for every line that has a key, in order; stops when f returns true.
template <typename F>
void ForEachPair(std::string_view text, F f)
{
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        const size_t eq = line.find('=');
        if (eq != std::string_view::npos && f(line.substr(0, eq), line.substr(eq + 1)))
            return;
        // CR LF counts as one break.
        pos = end + 1;
        // For "a=1\r\nb=2", end stops at the CR (3) and pos moves to 5, past the LF, so the LF
        // does not start an empty line.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            ++pos;
    }
}

bool SameKey(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

std::string NameValue(std::string_view text, std::string_view key)
{
    std::string value;
    ForEachPair(text, [&](std::string_view k, std::string_view v) {
        if (!SameKey(k, key))
            return false;
        // A key with an empty value ("k=") and a missing key both give an empty string.
        value = std::string(v);
        return true;
    });
    return value;
}

NameValueList::NameValueList(std::string_view text)
{
    ForEachPair(text, [&](std::string_view k, std::string_view v) {
        // try_emplace leaves an existing entry alone, so a later line with the same key never
        // replaces the first value.
        values_.try_emplace(Lower(k), std::string(v));
        return false;
    });
}

std::string NameValueList::Value(std::string_view key) const
{
    const auto it = values_.find(Lower(key));
    return it == values_.end() ? std::string() : it->second;
}

} // namespace kalvero
