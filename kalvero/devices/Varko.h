#pragma once
// TVarko: the driver of the Varko and VarkoA three-phase network transducers and the Fendo
// single-phase transducer, built on the driver engine with its tables. It polls like the Abvo
// family without the LinkTCP branch; energies ("Enfloat") are two floats, the first counting
// hundred thousands. Its parameter tree has descriptions made from a format and the output
// number, and items that show one bit of a status register.
#include <cstdint>

#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

const TDriverFamily& VarkoFamily();

class TVarko : public TDriver {
public:
    // Kind 1204 appends "A" to the description; an unknown kind is a Varko.
    TVarko(const char* name, const char* description, int32_t kind);
    TVarko(const TVarko& other) = default;

    /* 19 */ TZmienna* Clone() const override;
};

} // namespace kalvero
