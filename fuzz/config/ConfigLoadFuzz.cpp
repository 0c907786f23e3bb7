// The configuration reader on arbitrary bytes: it must end with a result code, never read
// past the input, and leave a tree that can be written, read again and torn down. (A tree
// read from odd bytes need not read back the same: the values list, for one, resets its child
// kind after reading its children.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "kalvero/model/ConfigFile.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/System.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kalvero;
    static const bool ready = (BuildPrototypeRegistry(), true);
    (void)ready;

    TSystem sys;
    PortRecords ports = DefaultPortRecords();
    ConfigHeader header;
    const int code = DecodeConfig(sys, std::span<const uint8_t>(data, size), ports, &header);
    if (code < kConfigOk || code > kConfigDamaged)
        std::abort();
    if (code != kConfigOk)
        return 0;

    const std::vector<uint8_t> again = EncodeConfig(sys, ports, &header);
    TSystem second;
    PortRecords ports2 = DefaultPortRecords();
    const int code2 = DecodeConfig(second, again, ports2);
    if (code2 < kConfigOk || code2 > kConfigDamaged)
        std::abort();
    return 0;
}
