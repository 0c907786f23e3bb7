#pragma once
// Windows-1250 text. The system keeps every text of its files, tables and frames as
// Windows-1250 bytes (width limits count those bytes); UTF-8 is used only at the edges:
// source texts, Qt widgets, HTTP.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Every byte maps to one code point, so any byte string survives cp1250ToUtf8 followed by
// utf8ToCp1250 unchanged. The five bytes that Windows-1250 leaves undefined (0x81, 0x83,
// 0x88, 0x90, 0x98) map to the C1 control with the same number.
std::string cp1250ToUtf8(std::string_view cp1250);

// Characters without a Windows-1250 byte, and each maximal malformed UTF-8 subsequence
// (truncated sequence, overlong form, surrogate, code point above U+10FFFF, stray
// continuation byte), become `replacement`.
std::string utf8ToCp1250(std::string_view utf8, char replacement = '?');
// The same for a text that must arrive whole: npos when every character had its byte, else
// the offset in `utf8` of the first character without one (or of a malformed sequence), with
// `out` holding the text before it.
size_t utf8ToCp1250Exact(std::string_view utf8, std::string& out);
// Whether the bytes are well-formed UTF-8 (no overlong form, surrogate, code point above
// U+10FFFF, truncated sequence or stray continuation byte).
bool isValidUtf8(std::string_view bytes);

// Upper and lower case of one Windows-1250 byte: ASCII and the Latin letters of the code
// page (Polish ą ć ę ł ń ó ś ź ż among them); every other byte is its own case.
char ansiUpperChar(char c);
char ansiLowerChar(char c);
std::string ansiUpperCase(std::string_view s);
std::string ansiLowerCase(std::string_view s);

// Compares Windows-1250 texts without regard to case: both sides are taken in upper case
// and compared byte by byte as unsigned values. Negative, zero or positive like strcmp.
// Serves lookups of names that the system compares without regard to case ("Variable.DB"
// against "variable.db", "ŁÓDŹ" against "łódź").
int ansiCompareText(std::string_view a, std::string_view b);
inline bool ansiSameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ansiCompareText(a, b) == 0;
}

} // namespace platform
