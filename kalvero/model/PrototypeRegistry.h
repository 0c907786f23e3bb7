#pragma once
// The kind codes of every object class and the program-wide prototype registry built from
// them. One descriptor row per registry prototype, in registry order: the same table serves
// the registry, the template catalogue and every place that constructs an object of a kind
// directly.
#include <cstdint>
#include <span>
#include <string>

#include "kalvero/model/Slownik.h"
#include "kalvero/model/Zmienna.h"

namespace kalvero {

// What follows the string-table text in a kind's description.
enum class NameSuffix {
    None,
    Name,      // the model name appended ("Miernik " + "JomekU")
    SpaceName, // a blank and the model name ("Miernik parametrów sieci" + " " + "Orvel")
};

// Builds an object of a kind as the class's constructor does: (name, description, kind code).
// Classes whose constructors take fewer arguments ignore the rest.
using MakeObject = TZmienna* (*)(const char* name, const char* description, int32_t kind);

struct KindDescriptor {
    int32_t kind;
    const char* className;
    const char* name;
    uint16_t descriptionId; // 0: no string-table text
    const char* literal;    // UTF-8 text appended to the string-table text (or the whole
                            // description when descriptionId is 0); may be null
    NameSuffix suffix;
    MakeObject make;
};

// The rows in registry order.
std::span<const KindDescriptor> KindTable();
// The first row of a kind code (kind 83 has two; the first is "Wendo"). Null when none.
const KindDescriptor* FindKind(int32_t kind);
// The row's description as the class's constructor receives it (Windows-1250).
std::string KindDescription(const KindDescriptor& row);
// A new object built from the row, as the registry builds its prototype.
TZmienna* ConstructKind(const KindDescriptor& row);
// A new object of the first row of the kind; null for an unknown kind.
TZmienna* ConstructKind(int32_t kind);

// Lets a library outside the model (the device drivers) supply the class of a kind code in
// place of its stand-in: ConstructKind builds every row of that kind with `make` from then on,
// and a registry built before is given the new prototype in the old one's place. Call at
// start-up, before polling starts; a null `make` returns the kind to its table row.
void SetKindFactory(int32_t kind, MakeObject make);

// Builds the registry on first call (one prototype per row, added in row order with
// AddChild), installs it with SetPrototypeRegistry and returns it; later calls return the
// same registry. Call from the GUI thread before polling starts.
TSlownik& BuildPrototypeRegistry();

} // namespace kalvero
