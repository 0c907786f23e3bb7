#pragma once
// The device parameter file: "key=value" lines, Windows-1250 text with CR LF line ends. The
// first line holds the group index and the device's kind code, each further line a parameter
// index and its value text. Texts are the object model's own (Windows-1250) and go unchanged.
#include <string>
#include <string_view>
#include <vector>

namespace kalvero {

struct TParamFileLine {
    int key = -1;      // the text before the first "=" as an integer; -1 when it is not one
    std::string value; // the text after the first "=", as the file holds it; empty without one
};

// The file's bytes: "%d=%d" of group and kind, then "%d=%s" of each (index, value text).
std::string ParamFileBytes(int group, int kind, const std::vector<TParamFileLine>& params);
// The lines of a file (CR LF, LF or CR ends; a last line without an end counts).
std::vector<TParamFileLine> ParseParamFile(std::string_view bytes);

} // namespace kalvero
