#pragma once
// TTuvik: the driver of the Tuvik, Ferlo and Orvel network meters (kinds 1241, 1238, 1240), built
// on the driver engine. The Tuvik and the Ferlo keep their measurements as floats in the 32-bit
// area from 7500; the Orvel keeps floats over two 16-bit registers from 200. Harmonic groups are
// numbered items of one template row.
#include <cstdint>
#include <string>

#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

const TDriverFamily& TuvikFamily();

class TTuvik : public TDriver {
public:
    // The registry and the catalogue pass the description with the model's name appended.
    TTuvik(const char* name, const char* description, int32_t kind);
    TTuvik(const TTuvik& other) = default;

    /* 19 */ TZmienna* Clone() const override;

protected:
    // Type 64 is sent as one 32-bit value over two registers.
    int EncodeParam(const TParamGroup& g, const TRegisterRow& row, const char* text, TWireValue& wire,
                    uint8_t& function, int& registers) override;
    // Energies (types 5 and 6, two floats) cannot be written as one value.
    int WriteVariable(int id, const char* text, std::string& message) override;
};

} // namespace kalvero
