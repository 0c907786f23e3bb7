#pragma once
// The register list of a generic Modbus device: a text file of ";"-separated lines.
//   line 1   address; port (0-99); name; description
//   others   register number (the id); data type (the kind code); name; description; unit
// Further fields are ignored. Empty lines, lines with fewer than two fields and lines whose
// first field is empty are skipped; without the first line the device keeps its defaults.
// The text is Windows-1250, or UTF-8 when it starts with the byte-order mark or is
// well-formed UTF-8 with bytes above ASCII (then converted to Windows-1250, which the tree
// keeps; a character it has no byte for refuses the list).
#include <memory>
#include <string>
#include <string_view>

namespace kalvero {

class TSlownik;

// The new device with its variables, or null with the reason (UTF-8, naming the line) in
// error: a number that is not a decimal integer, a line with too few fields, a port outside
// 0-99, a data type the device does not have, a character without a Windows-1250 byte (or
// malformed UTF-8 after the byte-order mark), an empty list, no generic device prototype.
std::unique_ptr<TSlownik> ImportRegisterList(std::string_view text, std::string& error);
// The same from a file; a file that cannot be read is an error too.
std::unique_ptr<TSlownik> ImportRegisterFile(const std::string& path, std::string& error);

} // namespace kalvero
