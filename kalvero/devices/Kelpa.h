#pragma once
// TKelpa: the driver of the Kelpa, Osvat and Ketru panel meters (kinds 128 to 130), on the
// analogue-module conventions: 11 measured floats from 7500, seven parameter groups whose items
// may share a register (one row per model), and the recorder's archive searched from the tree.
#include <cstdint>

#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

const TDriverFamily& KelpaFamily();

class TKelpa : public TDriver {
public:
    TKelpa(const char* name, const char* description, int32_t kind);
    TKelpa(const TKelpa& other) = default;

    /* 19 */ TZmienna* Clone() const override;
};

} // namespace kalvero
