// A device parameter file of any bytes: parsed, and written back line by line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kalvero/devdialogs/ParamFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto lines = kalvero::ParseParamFile(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!lines.empty())
        (void)kalvero::ParamFileBytes(lines.front().key, 0, lines);
    return 0;
}
