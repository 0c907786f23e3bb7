/*
 * Writes and reads the device parameter file: ParamFileBytes joins a header line and one
 * "key=value" line per parameter with CR LF, and ParseParamFile splits any bytes back into key and
 * value pairs, leaving it to the caller to judge the keys.
 */
#include "kalvero/devdialogs/ParamFile.h"

#include <charconv>
#include <cstdio>


namespace kalvero {

namespace {

// Blanks and tabs around the number and one leading "+" are allowed; empty text, trailing text or
// a number out of int range gives -1.
int ParseKey(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int key = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), key);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return -1;
    return key;
}

} // namespace

std::string ParamFileBytes(int group, int kind, const std::vector<TParamFileLine>& params)
{
    // Example: group 300, kind 7 and {12, "5"} give "300=7\r\n12=5\r\n".
    std::string out = std::to_string(group) + "=" + std::to_string(kind) + "\r\n";
    for (const TParamFileLine& p : params)
        out += std::to_string(p.key) + "=" + p.value + "\r\n";
    return out;
}

std::vector<TParamFileLine> ParseParamFile(std::string_view bytes)
{
    std::vector<TParamFileLine> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string_view line = bytes.substr(pos, end - pos);
        TParamFileLine l;
        const size_t eq = line.find('=');
        l.key = ParseKey(eq == std::string_view::npos ? line : line.substr(0, eq));
        if (eq != std::string_view::npos)
            l.value = std::string(line.substr(eq + 1));
        lines.push_back(std::move(l));
        // A CR LF pair ends one line; CR CR or LF LF leave an empty line between them, whose key
        // is -1.
        pos = end;
        if (pos < bytes.size() && bytes[pos] == '\r')
            ++pos;
        if (pos < bytes.size() && bytes[pos] == '\n')
            ++pos;
    }
    return lines;
}

} // namespace kalvero
