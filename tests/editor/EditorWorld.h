#pragma once
// A program-wide registry with the real device and link classes, and text helpers.
#include <string>
#include <string_view>

#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/links/LinkClasses.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/Prototypes.h"
#include "kalvero/model/Slownik.h"
#include "platform/ansi/Cp1250.h"

namespace kalvero::test {

inline TSlownik& Registry()
{
    static TSlownik& registry = [] () -> TSlownik& {
        RegisterDeviceClasses();
        RegisterLinkClasses();
        return BuildPrototypeRegistry();
    }();
    return registry;
}

inline std::string Ansi(std::string_view utf8) { return platform::utf8ToCp1250(utf8); }

} // namespace kalvero::test
