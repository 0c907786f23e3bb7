#pragma once
// TGisko: the driver of the six Gisko panel meters (kinds 96 to 101), built on the driver engine.
// Every register lies in the 32-bit area from 7500 on: floats in one register number. Parameters
// are written as single-register floats; the input-signal list (type 10) depends on the model.
#include <cstdint>
#include <string>

#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

const TDriverFamily& GiskoFamily();

class TGisko : public TDriver {
public:
    TGisko(const char* name, const char* description, int32_t kind);
    TGisko(const TGisko& other) = default;

    /* 19 */ TZmienna* Clone() const override;
    // Item 0 reads the group; item n gives the cached value with its unit and the row's name.
    /* 29 */ double ValueWithUnit(int index, std::string& valueText, std::string& nameText) override;
};

} // namespace kalvero
