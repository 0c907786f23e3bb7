// Dictionary files and register lists on arbitrary bytes: both readers must end with a result,
// never read past the input, and hand over objects that can be written, read again and torn
// down. The first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/editor/DictionaryFile.h"
#include "kalvero/editor/RegisterImport.h"
#include "kalvero/links/LinkClasses.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/Slownik.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kalvero;
    static const bool ready = (RegisterDeviceClasses(), RegisterLinkClasses(), BuildPrototypeRegistry(), true);
    (void)ready;
    if (size == 0)
        return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);

    if (data[0] & 1) {
        std::string error;
        std::unique_ptr<TSlownik> dev =
            ImportRegisterList(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()), error);
        if (!dev == error.empty())
            std::abort();
        if (dev) {
            std::vector<uint8_t> bytes = EncodeDictionary(*dev);
            if (DecodeDictionaries(bytes, [](TZmienna* o) { delete o; return true; }) != kDictionaryEnd)
                std::abort();
        }
        return 0;
    }

    std::vector<std::unique_ptr<TZmienna>> taken;
    const int code = DecodeDictionaries(rest, [&taken](TZmienna* o) {
        taken.emplace_back(o);
        return true;
    });
    if (code < kDictionaryEnd || code > kDictionaryStopped)
        std::abort();
    for (auto& obj : taken) {
        std::vector<uint8_t> again = EncodeDictionary(*obj);
        const int code2 = DecodeDictionaries(again, [](TZmienna* o) { delete o; return true; });
        if (code2 < kDictionaryEnd || code2 > kDictionaryStopped)
            std::abort();
    }
    return 0;
}
