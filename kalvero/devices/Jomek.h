#pragma once
// The Jomek panel meters on the driver engine, two classes that share the pick lists (string
// 55301 on) and some item rows:
//  - TJomek: JomekU, JomekH, Jomeko and JomekP (kinds 183, 187, 181, 179); floats from 7000 on,
//    ten parameter groups (family B), and on a LinkTCP port its values come from another
//    instance of the program;
//  - TJomekB: the JomekB recorder (kind 190), which polls up to ten devices of its own: its tree
//    repeats a block of items per device, each group at its own register offset.
#include <cstdint>

#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/KindCodes.h"

namespace kalvero {

const TDriverFamily& JomekFamily();
const TDriverFamily& JomekBFamily();

class TJomek : public TDriver {
public:
    TJomek(const char* name, const char* description, int32_t kind);
    TJomek(const TJomek& other) = default;

    /* 19 */ TZmienna* Clone() const override;
};

class TJomekB : public TDriver {
public:
    TJomekB(const char* name, const char* description, int32_t kind = kKindJomekB);
    TJomekB(const TJomekB& other) = default;

    /* 19 */ TZmienna* Clone() const override;
};

} // namespace kalvero
