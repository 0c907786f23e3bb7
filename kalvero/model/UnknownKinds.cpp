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
    for (TZmienna* top = system.FirstChild(0); top; top = top->Next())
        if (TZmienna* found = FirstOfUnknownKindBelow(*top))
            return found;
    return nullptr;
}

} // namespace kalvero
