#pragma once
// Definition texts of tables, trends and bar graphs: one "key=value" setting a line. A key is
// looked up as the class library's name-value list did: lines split at CR LF (or a lone CR or
// LF), the first "=" of a line splits it, keys compare without regard to (ASCII) case, the
// first line with the key wins, and a line without "=" has no key.
#include <string>
#include <string_view>
#include <unordered_map>

namespace kalvero {

// The value of key in text; empty when no line has the key.
std::string NameValue(std::string_view text, std::string_view key);

// The same lookup over a text parsed once, for many keys.
class NameValueList {
public:
    explicit NameValueList(std::string_view text);
    std::string Value(std::string_view key) const;

private:
    std::unordered_map<std::string, std::string> values_; // lower-case key -> first value
};

} // namespace kalvero
