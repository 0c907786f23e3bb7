#pragma once
// TMorza: the driver of the Morza, Lirvo, Grulo and MorzaLite three-phase network meters
// (kinds 188, 1227, 1231, 1244), built on the driver engine. Measurements are floats in the
// 32-bit area from 7500 on; parameters are 16-bit registers from 4000, written one register at a
// time with function 16. One setup table serves three models, told apart by the rows' masks.
#include <cstdint>

#include "kalvero/devices/DriverEngine.h"

namespace kalvero {

inline constexpr int32_t kKindMorza = 188;
inline constexpr int32_t kKindLirvo = 1227;
inline constexpr int32_t kKindGrulo = 1231;
inline constexpr int32_t kKindMorzaLite = 1244;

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
