#pragma once
// The conventions of the analogue-module protocol that the Kovra family and the drivers built
// on it share. Polls read a float from each register number from 7000 up (one 32-bit value per
// register number), 16-bit integers below. Parameter group reads take floats from 7500 to
// 7799 and 32-bit integers from 7800; parameters are written with function 6, as floats from
// 7500 up and as 16-bit integers below. The measured-value block 7500-7599 is read-only.
// Values of type 4 show with four-step precision, type 7 as whole numbers; pick lists are
// numbered from the row's minimum. Value writes to the variables are refused.
//
// A family on these conventions names kKovraAreas, kKovraFormats (or formats of its own) and
// kKovraReadOnly in its declaration; the rest are the engine's defaults.

#include "kalvero/devices/DriverTables.h"

namespace kalvero {

inline constexpr TRegisterArea kKovraAreas[] = {
    {7000, 0xFFFF, 'f', 1, false, aPoll},
    {7500, 7799, 'f', 1, false, aGroup},
    {7800, 0xFFFF, 'l', 1, false, aGroup},
    {7500, 0xFFFF, 'f', 1, false, aWrite},
};

inline constexpr TRegisterSpan kKovraReadOnly[] = {{7500, 7599}};

inline constexpr TTypeFormat kKovraFormats[] = {
    {.type = 4, .format = TValueFormat::FourStep},
    {.type = 7, .format = TValueFormat::Whole},
};

} // namespace kalvero
