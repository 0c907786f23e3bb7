/*
 * Out-of-line row makers for meter tables. Row, Var and Quantity build rows as the header's
 * constexpr makers do. Extremes appends minimum and maximum rows for names known only at run time,
 * keeping the strings it builds in a Tables pool that the rows point into.
 */
#include "kalvero/devices/MeterRows.h"

#include "kalvero/devices/DriverTables.h"

namespace kalvero::meter {

// The string is moved into texts, and the returned pointer refers to that kept copy, not to the
// argument.
const char* Tables::Keep(std::string s)
{
    texts.push_back(std::move(s));
    return texts.back().c_str();
}

TRegisterRow Row(int32_t reg, uint32_t type, uint32_t models, const char* name, const char* description, float minimum,
                 float maximum, const char* unit, uint16_t id)
{
    return Setting(reg, type | models, name, description, minimum, maximum, unit, id);
}

TRegisterRow Var(int32_t reg, uint32_t type, uint32_t models, const char* name, const char* description,
                 const char* unit, uint16_t id)
{
    return Row(reg, type, models, name, description, 1, 0, unit, id);
}

TRegisterRow Quantity(int32_t reg, uint32_t type, uint32_t models, const char* name)
{
    const TMeterQuantity* q = MeterQuantity(name);
    return Var(reg, type, models, name, nullptr, q ? q->unit : nullptr, q ? q->id : 0);
}

void Extremes(Tables& t, std::vector<TRegisterRow>& r, int reg, uint32_t models, const std::vector<const char*>& names,
              uint32_t type, const char* unitOverride, int step)
{
    // Each name gets two rows, step registers apart. For example, reg 7600, step 2 and names U1
    // and I1 give U1min 7600, U1max 7602, I1min 7604 and I1max 7606.
    for (const char* name : names) {
        const TMeterQuantity* q = MeterQuantity(name);
        // A name that is not a basic quantity, with no unitOverride, gets no unit.
        const char* unit = unitOverride ? unitOverride : q ? q->unit : nullptr;
        for (const char* end : {"min", "max"}) {
            const std::string text = std::string(name) + " - " + end;
            r.push_back(Row(reg, type | rfReadOnly, models, t.Keep(std::string(name) + end), t.Keep(text), 0, 0, unit));
            reg += step;
        }
    }
}

} // namespace kalvero::meter
