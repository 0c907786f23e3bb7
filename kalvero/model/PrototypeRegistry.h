#pragma once
// The program-wide prototype registry, one prototype per row of the kind catalogues in their
// order, and the construction of an object of a kind from its row.
#include <cstddef>
#include <cstdint>

#include "kalvero/model/KindCatalogue.h"
#include "kalvero/model/Slownik.h"
#include "kalvero/model/Zmienna.h"

namespace kalvero {

// A new object built from the row, as the registry builds its prototype: by the row's class,
// else by its stand-in (StandIns.h).
TZmienna* ConstructKind(const KindDescriptor& row);
// A new object of the first row of the kind; null for an unknown kind.
TZmienna* ConstructKind(int32_t kind);

// Lets a library outside the model (the device drivers) supply the class of a kind code in
// place of its stand-in: ConstructKind builds every row of that kind with `make` from then on,
// and a registry built before is given the new prototype in the old one's place. Call at
// start-up, before polling starts; a null `make` returns the kind to its table row.
void SetKindFactory(int32_t kind, MakeObject make);
// The same for every kind whose row names the class `className`. Returns how many kind codes
// it bound (0: no row names that class).
size_t SetClassFactory(const char* className, MakeObject make);

// The factory of the row's class: the model's own, or the one a library supplied; null when
// the row is built as its stand-in.
MakeObject ClassFactory(const KindDescriptor& row);

// Builds the registry on first call (one prototype per row, added in row order with
// AddChild), installs it with SetPrototypeRegistry and returns it; later calls return the
// same registry. Call from the GUI thread before polling starts.
TSlownik& BuildPrototypeRegistry();

} // namespace kalvero
