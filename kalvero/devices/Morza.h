#pragma once
// TMorza: the driver of the Morza, Lirvo, Grulo and MorzaLite three-phase network meters,
// built on the driver engine. Measurements are floats in the
// 32-bit area from 7500 on; parameters are 16-bit registers from 4000, written one register at a
// time with function 16. One setup table serves three models, told apart by the rows' masks.
#include <cstdint>

#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

const TDriverFamily& MorzaFamily();

class TMorza : public TDriver {
public:
    // The registry and the catalogue pass the description with the model's name appended.
    TMorza(const char* name, const char* description, int32_t kind);
    TMorza(const TMorza& other) = default;

    /* 19 */ TZmienna* Clone() const override;

protected:
    // Energies ("Enfloat", two floats) cannot be written as one value.
    int WriteVariable(int id, const char* text, std::string& message) override;
};

} // namespace kalvero
