#pragma once
// TMivra: the driver of the Mivra, Sulma and Ronto binary input and output modules (kinds 139,
// 143 and 140), on the analogue-module conventions with 16-bit registers from 4000 and value
// writes of the output variables.
#include <cstdint>

#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

const TDriverFamily& MivraFamily();

class TMivra : public TDriver {
public:
    TMivra(const char* name, const char* description, int32_t kind);
    TMivra(const TMivra& other) = default;

    /* 19 */ TZmienna* Clone() const override;
};

} // namespace kalvero
