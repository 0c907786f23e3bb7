/*
 * Tells set-points, which are never held, from other variables by their kind, their formula and
 * the kind of their parent list.
 */
#include "kalvero/model/HeldValues.h"

#include "kalvero/model/KindCodes.h"
#include "kalvero/model/Slownik.h"

namespace kalvero {

bool IsSetPoint(const TZmienna& v)
{
    const bool formula = v.kind == kKindExpression && v.GetFormula();
    const TSlownik* list = v.Parent();
    if (list && list->kind == kKindValuesList)
        return !(formula && (v.Flags() & zfPolled));
    // Outside the values list, only an expression without a formula counts as a set-point.
    return v.kind == kKindExpression && !formula;
}

} // namespace kalvero
