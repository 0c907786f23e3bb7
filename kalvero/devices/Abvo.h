#pragma once
// TAbvo: the driver of the Abvo family of three-phase network meters and transducers (Abvo,
// AbvoA, Quila, QuilaA, Hudra, HudraHar, Nevrik and a model known only by its kind code 138),
// built on the driver engine with its tables. Registers below 7500 hold 16-bit values, from 7500
// up each register number holds a float, from 7800 up (parameters) a 32-bit integer. On a
// LinkTCP port the whole dictionary is asked for with one value request per period.
#include <cstdint>

#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

const TDriverFamily& AbvoFamily();

class TAbvo : public TDriver {
public:
    TAbvo(const char* name, const char* description, int32_t kind);
    TAbvo(const TAbvo& other) = default;

    /* 19 */ TZmienna* Clone() const override;
};

// The parameter groups a harmonics view reads from a meter of the family: the total distortion
// group and the harmonic groups of U1, U2, U3, I1, I2 and I3. False for kinds without them.
struct THarmonicGroups {
    int distortion;
    int harmonics[6];
};
bool HarmonicGroupsOf(int32_t kind, THarmonicGroups& groups);

} // namespace kalvero
