#pragma once
// TKovra: the driver of the Kovra and Pexa analogue-input modules (kinds 136 and 137): 18
// measured floats from register 7500 and ten parameter groups, on the analogue-module
// conventions (KovraPolicy.h).
#include <cstdint>

#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

const TDriverFamily& KovraFamily();

class TKovra : public TDriver {
public:
    TKovra(const char* name, const char* description, int32_t kind);
    TKovra(const TKovra& other) = default;

    /* 19 */ TZmienna* Clone() const override;
};

} // namespace kalvero
