#pragma once
// TBevra: the driver of the Bevra and Cuvio single-loop controllers with 15 set-point programs
// (the Cuvio adds a second binary input, a fourth output and alarm, and bar
// graphs). The measured values are floats, one per register number from 7500; the parameters
// are 16-bit registers from 4000, in groups of up to 116 items, so the tree's index stride is
// 200. The status register 4003 carries the decimal points of the two inputs (bits 0-1 and 2-3)
// and flags invalid measurements (bits 13 and 14).
#include <cstdint>

#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

const TDriverFamily& BevraFamily();

// The device state the driver keeps: the last status word (register 4003). Its bits 0-1 are
// also the device's decimal point.
struct TBevraState {
    uint32_t status;
};

class TBevra : public TDriver {
public:
    TBevra(const char* name, const char* description, int32_t kind);
    TBevra(const TBevra& other) = default;

    /* 19 */ TZmienna* Clone() const override;

    TBevraState State() const { return TDriver::State<TBevraState>(); }
};

} // namespace kalvero
