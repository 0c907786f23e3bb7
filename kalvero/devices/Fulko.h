#pragma once
// TFulko: the driver of the Fulko temperature controller (kind 142): seven measured 16-bit
// registers from 4018 and two parameter groups, on the analogue-module conventions
// (KovraPolicy.h) with tenths as data type 3.
#include <cstdint>

#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

const TDriverFamily& FulkoFamily();

class TFulko : public TDriver {
public:
    TFulko(const char* name, const char* description, int32_t kind = kKindFulko);
    TFulko(const TFulko& other) = default;

    /* 19 */ TZmienna* Clone() const override;
};

} // namespace kalvero
