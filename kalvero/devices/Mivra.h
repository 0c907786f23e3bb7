#pragma once
// TMivra: the driver of the Mivra, Sulma and Ronto binary input and output modules (kinds 139,
// 143 and 140), on the analogue-module conventions with 16-bit registers from 4000 and value
// writes of the output variables.
#include <cstdint>

#include "kalvero/devices/DriverEngine.h"

namespace kalvero {

inline constexpr int32_t kKindMivra = 139;
inline constexpr int32_t kKindRonto = 140;
inline constexpr int32_t kKindSulma = 143;

const TDriverFamily& MivraFamily();

class TMivra : public TDriver {
public:
    TMivra(const char* name, const char* description, int32_t kind);
    TMivra(const TMivra& other) = default;

    /* 19 */ TZmienna* Clone() const override;
};

} // namespace kalvero
