#pragma once
// TIbnar: the driver of the Ibnar display board (kind 165): ten general floats from register
// 7600 polled, 28 parameter groups of which the repeated ones share one item table at a
// register offset; parameters and variables written with function 16, floats from 7500 up.
#include <cstdint>

#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

const TDriverFamily& IbnarFamily();

class TIbnar : public TDriver {
public:
    TIbnar(const char* name, const char* description, int32_t kind = kKindIbnar);
    TIbnar(const TIbnar& other) = default;

    /* 19 */ TZmienna* Clone() const override;
};

} // namespace kalvero
