#pragma once
// Line lists and delimited fields as the register lists are written: lines end at CR, LF or
// CR LF; fields are separated by one delimiter only (blanks are text); a field that starts
// with a double quote runs to the closing quote, may hold the delimiter and writes a quote
// as two; text after the closing quote up to the delimiter joins the field.
#include <string>
#include <string_view>
#include <vector>

namespace kalvero {

// A final line without an end is a line; an end at the very end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);
// A trailing delimiter gives a last empty field; an empty text gives no field.
std::vector<std::string> SplitDelimited(std::string_view line, char delimiter);

} // namespace kalvero
