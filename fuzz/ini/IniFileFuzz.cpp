// Loads arbitrary bytes as an INI file, reads every key, writes, erases and reloads, and
// checks the codec's promises: unchanged content serialises to the input, a written value
// reads back, and a reload of the written bytes serialises to the same bytes.
#include "platform/ini/IniFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    platform::IniFile ini;
    ini.loadBytes(input);
    check(ini.bytes() == input);

    const auto sections = ini.sections();
    for (const auto& s : sections) {
        check(ini.hasSection(s));
        for (const auto& k : ini.keys(s)) {
            check(ini.hasKey(s, k));
            (void)ini.readString(s, k, "");
            (void)ini.readInteger(s, k, 0);
            (void)ini.readFloat(s, k, 0.0);
            (void)ini.readBool(s, k, false);
        }
    }

    // Names and value taken from the input itself, so the fuzzer can steer them.
    const std::string_view head = input.substr(0, 8);
    const std::string_view tail = input.size() > 8 ? input.substr(input.size() - std::min<size_t>(16, input.size() - 8)) : "";
    std::string section = sections.empty() ? std::string(head) : sections.front();
    std::string key = sections.empty() || ini.keys(section).empty() ? std::string(head) : ini.keys(section).front();
    std::string value(tail);

    const std::string before = ini.bytes();
    if (ini.writeString(section, key, value)) {
        check(ini.readString(section, key, "\x01") == value);
        platform::IniFile reloaded;
        reloaded.loadBytes(ini.bytes());
        check(reloaded.readString(section, key, "\x01") == value);
        check(reloaded.bytes() == ini.bytes());
    } else {
        check(ini.bytes() == before);
    }
    ini.writeInteger("Fuzz", std::string(head.empty() ? "k" : "k" + std::string(head)), static_cast<int>(size));

    ini.deleteKey(section, key);
    check(!ini.hasKey(section, key));
    ini.eraseSection(section);
    check(!ini.hasSection(section));
    platform::IniFile last;
    last.loadBytes(ini.bytes());
    check(last.bytes() == ini.bytes());
    return 0;
}
