#pragma once
// TZilvo: the driver of the Zilvo two-channel controllers ZilvoS, ZilvoP and ZilvoV.
// 16-bit registers from 4000; values of data type 4 are sent with an offset
// of 9999 and a decimal point the device reports elsewhere: the input decimal points in
// registers 4015 to 4017 (taken from group reads), the channels' in their status registers 6007
// and 6008 (taken from the poll), whose bits 2-3 also say the channel's values are invalid.
// The ZilvoP keeps 15 set-point programs, one table at a register offset of 80 per program.
#include <cstdint>

#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

const TDriverFamily& ZilvoFamily();

// The device state the driver keeps: the three input decimal points (1 after construction) and
// the two channel status words.
struct TZilvoState {
    int8_t inputPoint[3];
    uint8_t unused;
    uint16_t channel[2];
};

class TZilvo : public TDriver {
public:
    TZilvo(const char* name, const char* description, int32_t kind);
    TZilvo(const TZilvo& other) = default;

    /* 19 */ TZmienna* Clone() const override;

    TZilvoState State() const { return TDriver::State<TZilvoState>(); }
};

} // namespace kalvero
