// Lines of our DDE stand-in's protocol as a peer may send them: split, parsed, and what parses
// must write back to the same message.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/dde/DdeWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace platform::dde;
    LineReader reader;
    const char* p = reinterpret_cast<const char*>(data);
    size_t piece = 1;
    std::string line;
    std::string again;
    for (size_t at = 0; at < size && !reader.Overflowed(); at += piece, piece = piece * 5 % 23 + 1) {
        reader.Feed(p + at, std::min(piece, size - at));
        while (reader.Next(line)) {
            Message m;
            if (!ParseLine(line, m))
                continue;
            again.clear();
            AppendLine(again, m.verb, m.name, m.text);
            Message back;
            if (!ParseLine(std::string_view(again).substr(0, again.size() - 1), back) || back.verb != m.verb
                || back.name != m.name || back.text != m.text)
                std::abort();
        }
    }
    return 0;
}
