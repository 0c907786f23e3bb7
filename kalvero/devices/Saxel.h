#pragma once
// TSaxelW: the driver of the SaxelW humidity and temperature transducer (kind 141): 26
// measured floats from register 7500 and five parameter groups, on the analogue-module
// conventions (KovraPolicy.h).
#include <cstdint>

#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

const TDriverFamily& SaxelFamily();

class TSaxelW : public TDriver {
public:
    TSaxelW(const char* name, const char* description, int32_t kind = kKindSaxelW);
    TSaxelW(const TSaxelW& other) = default;

    /* 19 */ TZmienna* Clone() const override;
};

} // namespace kalvero
