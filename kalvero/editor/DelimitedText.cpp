/*
 * Splits text into lines and then lines into delimited fields. Each function scans its input once,
 * copying the characters into new strings.
 */
#include "kalvero/editor/DelimitedText.h"

namespace kalvero {

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find_first_of("\r\n", i);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(i));
            break;
        }
        lines.emplace_back(text.substr(i, end - i));
        i = end + 1;
        // A CR directly followed by LF counts as a single line end, so CR LF yields no empty line
        // between the two.
        if (text[end] == '\r' && i < text.size() && text[i] == '\n')
            ++i;
    }
    return lines;
}

std::vector<std::string> SplitDelimited(std::string_view line, char delimiter)
{
    std::vector<std::string> fields;
    if (line.empty())
        return fields;
    size_t i = 0;
    for (;;) {
        std::string field;
        // A quoted field ends at the first lone quote, or at the end of the line if none follows.
        // A doubled quote inside it yields one quote.
        if (i < line.size() && line[i] == '"') {
            ++i;
            while (i < line.size()) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.push_back(line[i++]);
            }
        }
        // Text after the closing quote is appended. For example, "a""b"x,c gives the fields a"bx
        // and c.
        while (i < line.size() && line[i] != delimiter)
            field.push_back(line[i++]);
        fields.push_back(std::move(field));
        if (i >= line.size())
            break;
        ++i; // the delimiter; one at the very end leaves an empty last field
        if (i == line.size()) {
            fields.emplace_back();
            break;
        }
    }
    return fields;
}

} // namespace kalvero
