#pragma once
// TAmbro: the driver of the Ambro controller (kind 132), built on the driver engine with its
// tables: eight measured variables from register 4000, three parameter groups (family A) and
// pick lists from string 54093. Its own behaviour is the decimal point: bits 5 and 6 of
// register 4002 give the position of the decimal point of the scaled values (data type 4).
#include <cstdint>

#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

const TDriverFamily& AmbroFamily();

class TAmbro : public TDriver {
public:
    // The registry passes the model's name and description; the mask follows the kind code.
    TAmbro(const char* name, const char* description, int32_t kind = kKindAmbro);
    TAmbro(const TAmbro& other) = default;

    /* 19 */ TZmienna* Clone() const override;
};

} // namespace kalvero
