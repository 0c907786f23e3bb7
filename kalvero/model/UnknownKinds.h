#pragma once
// Objects of a loaded configuration whose stored kind code the program does not know. Such a
// child loads like any other (a clone of its list's child prototype carrying the stored code)
// and stays so; the program only names it, so a damaged file is not taken in without a word.
#include "kalvero/model/Zmienna.h"

namespace kalvero {

class TSystem;

// The first object below the top level, in tree order (each child before its own children),
// whose kind code fails IsKnownChildKind; null when there is none. Top-level objects always
// have a row: the reader refuses any other.
TZmienna* FirstOfUnknownKind(TSystem& system);

} // namespace kalvero
