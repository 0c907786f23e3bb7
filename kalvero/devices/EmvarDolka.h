#pragma once
// TEmvar (EmvarM hot-water controller, kind 91) and TDolka (DolkaM heating controller, kind 90):
// twin controllers on 16-bit registers, built on the driver engine. Both keep their two status
// words; while status 1 flags a sensor out of range its temperature has no value. Bits and
// fields of their parameters are written with a mask in the high byte.
#include <cstdint>

#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

const TDriverFamily& EmvarFamily();
const TDriverFamily& DolkaFamily();

// The last raw words of the two status registers, as the poll left them.
struct TControllerStatus {
    uint16_t status1;
    uint16_t status2;
};

class TEmvar : public TDriver {
public:
    TEmvar(const char* name, const char* description, int32_t kind = kKindEmvar);
    TEmvar(const TEmvar& other) = default;
    /* 19 */ TZmienna* Clone() const override;
};

class TDolka : public TDriver {
public:
    TDolka(const char* name, const char* description, int32_t kind = kKindDolka);
    TDolka(const TDolka& other) = default;
    /* 19 */ TZmienna* Clone() const override;
};

} // namespace kalvero
