#pragma once
// TYarbo: the driver of the Yarbo single-channel controller (kind 104) with 15 set-point
// programs. 16-bit registers; one decimal point for the whole device, reported in bits 14-15 of
// the status register 4774 (taken from polls) and in the configuration register 4004 (taken
// from group reads). Status bits 0-1 and 2-3 say the first and second input are out of range.
#include <cstdint>

#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

const TDriverFamily& YarboFamily();

class TYarbo : public TDriver {
public:
    TYarbo(const char* name, const char* description, int32_t kind = kKindYarbo);
    TYarbo(const TYarbo& other) = default;

    /* 19 */ TZmienna* Clone() const override;

    // The device status word of the last poll.
    uint16_t Status() const { return State<uint16_t>(); }
};

} // namespace kalvero
