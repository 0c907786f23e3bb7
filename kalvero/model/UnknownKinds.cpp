#include "kalvero/model/UnknownKinds.h"

#include "kalvero/model/KindCatalogue.h"
#include "kalvero/model/System.h"

namespace kalvero {

namespace {

TZmienna* FirstOfUnknownKindBelow(TZmienna& parent)
{
    for (TZmienna* c = parent.FirstChild(0); c; c = c->Next()) {
        if (!IsKnownChildKind(c->kind))
            return c;
        if (TZmienna* below = FirstOfUnknownKindBelow(*c))
            return below;
    }
    return nullptr;
}

} // namespace

TZmienna* FirstOfUnknownKind(TSystem& system)
{
    // Top-level objects always have a row (the reader refuses any other), so the walk may
    // start at the root.
    return FirstOfUnknownKindBelow(system);
}

} // namespace kalvero
