#pragma once
// TTobri: the driver of the Tobri temperature and humidity transducer (kind 170), built on the
// driver engine: thirteen float variables from register 7500, three parameter groups (family A)
// and pick lists from string 51001. Its parameters are read whatever the link state and written
// with function 16.
#include <cstdint>

#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

const TDriverFamily& TobriFamily();

class TTobri : public TDriver {
public:
    TTobri(const char* name, const char* description, int32_t kind = kKindTobri);
    TTobri(const TTobri& other) = default;

    /* 19 */ TZmienna* Clone() const override;
};

} // namespace kalvero
