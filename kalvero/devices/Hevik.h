#pragma once
// THevik: the driver of the Hevik three-phase and Gavro single-phase energy counters (kinds 159
// and 160). 16-bit registers; energies and the serial number span two registers and dates
// three, so the tables carry hidden placeholder rows for the continuation registers. The
// counters are read-only from here: every write is refused.
#include <cstdint>

#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

const TDriverFamily& HevikFamily();

class THevik : public TDriver {
public:
    THevik(const char* name, const char* description, int32_t kind);
    THevik(const THevik& other) = default;

    /* 19 */ TZmienna* Clone() const override;
};

} // namespace kalvero
