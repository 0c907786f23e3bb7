#pragma once
// TRumbo: the driver of the Rumbo programmable transducers (kinds 113, 114, 116, 117, 121),
// built on the driver engine: floats at one register number each from 7000, 28 measured rows,
// eleven parameter groups (family B) and pick lists from string 53245, the input signal list
// chosen by the model.
#include <cstdint>

#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

const TDriverFamily& RumboFamily();

class TRumbo : public TDriver {
public:
    TRumbo(const char* name, const char* description, int32_t kind);
    TRumbo(const TRumbo& other) = default;

    /* 19 */ TZmienna* Clone() const override;
};

} // namespace kalvero
