// Any input, read both as UTF-8 and as Windows-1250 bytes: the codec must not fail, and
// its round trips must hold.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ansi/Cp1250.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string in(reinterpret_cast<const char*>(data), size);

    // As UTF-8: at most one byte per input byte, and the result is stable through UTF-8.
    const std::string ansi = platform::utf8ToCp1250(in);
    if (ansi.size() > in.size())
        std::abort();
    if (platform::utf8ToCp1250(platform::cp1250ToUtf8(ansi)) != ansi)
        std::abort();

    // As Windows-1250: every byte string survives the trip through UTF-8.
    if (platform::utf8ToCp1250(platform::cp1250ToUtf8(in), '\0') != in)
        std::abort();

    // Comparison without regard to case is antisymmetric and agrees with the case mapping.
    const std::string a = in.substr(0, size / 2), b = in.substr(size / 2);
    const int ab = platform::ansiCompareText(a, b), ba = platform::ansiCompareText(b, a);
    if ((ab > 0) != (ba < 0) || (ab == 0) != (ba == 0))
        std::abort();
    if (platform::ansiCompareText(platform::ansiUpperCase(a), platform::ansiLowerCase(a)) != 0)
        std::abort();
    return 0;
}
