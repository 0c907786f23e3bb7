#pragma once
// The basic quantities of three-phase network meters, as several meter families name them: the
// name, the unit and the string-table id of the description; and the tables of the meter
// families that build their rows in code on first use (rows repeated per phase, quantity or
// model).
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "kalvero/model/RegisterRow.h"

namespace kalvero {

struct TMeterQuantity {
    const char* name;
    const char* unit;
    uint16_t id;
};

// The 34 basic rows of 7500 to 7533, in that order.
inline constexpr TMeterQuantity kMeterBasic[] = {
    {"U1", "V", 53568},   {"I1", "A", 53569},  {"P1", "W", 53570},   {"Q1", "VAr", 53571}, {"S1", "VA", 53572},
    {"Pf1", nullptr, 53573}, {"tf1", nullptr, 53574}, {"U2", "V", 53575}, {"I2", "A", 53576}, {"P2", "W", 53577},
    {"Q2", "VAr", 53578}, {"S2", "VA", 53579}, {"Pf2", nullptr, 53580}, {"tf2", nullptr, 53581}, {"U3", "V", 53582},
    {"I3", "A", 53583},   {"P3", "W", 53584},  {"Q3", "VAr", 53585}, {"S3", "VA", 53586},  {"Pf3", nullptr, 53587},
    {"tf3", nullptr, 53588}, {"Us", "V", 53589}, {"Is", "A", 53590},  {"P", "W", 53591},    {"Q", "VAr", 53592},
    {"S", "VA", 53593},   {"Pf", nullptr, 53594}, {"tf", nullptr, 53595}, {"f", "Hz", 53596}, {"U12", "V", 53597},
    {"U23", "V", 53598},  {"U31", "V", 53599}, {"U123", "V", 53600}, {"Pav", "W", 53601},
};

// The quantity of that name, or null.
inline const TMeterQuantity* MeterQuantity(std::string_view name)
{
    for (const TMeterQuantity& q : kMeterBasic)
        if (name == q.name)
            return &q;
    return nullptr;
}

namespace meter {

// Rows that several meter lines read at the same registers, with their models.

// The counters of energy overflows and the energies, 7556 to 7559.
constexpr std::array<TRegisterRow, 4> EnergyCounterRows(uint32_t models)
{
    return {{
        Setting(7556, 2 | models, "EnPCount", "EnPCount", 0, 0),
        Setting(7557, 4 | models, "EnP", "EnP", 0, 0, "kWh"),
        Setting(7558, 2 | models, "EnBCount", "EnBCount", 0, 0),
        Setting(7559, 4 | models, "EnB", "EnB", 0, 0, "kVarh"),
    }};
}

// The minimum and the maximum of the summed quantities, 7536 to 7555, each named as it is
// described.
constexpr std::array<TRegisterRow, 20> SumExtremeRows(uint32_t models)
{
    constexpr const char* kNames[] = {"Usmin",   "Usmax",   "Ismin",  "Ismax",  "Psmin",  "Psmax",  "Qsmin",
                                      "Qsmax",   "Ssmin",   "Ssmax",  "Cos_min", "Cos_max", "tg_min", "tg_max",
                                      "f_min",   "f_max",   "Ubs_min", "Ubs_max", "Pav_min", "Pav_max"};
    std::array<TRegisterRow, 20> rows{};
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = Setting(int32_t(7536 + i), 4 | models, kNames[i], kNames[i], 0, 0);
    return rows;
}

// A block of rows followed by more rows, as one array.
template <size_t A, size_t B>
constexpr std::array<TRegisterRow, A + B> Joined(const std::array<TRegisterRow, A>& a,
                                                 const std::array<TRegisterRow, B>& b)
{
    std::array<TRegisterRow, A + B> rows{};
    for (size_t i = 0; i < A; ++i)
        rows[i] = a[i];
    for (size_t i = 0; i < B; ++i)
        rows[A + i] = b[i];
    return rows;
}

// A family's built tables and the texts their rows point to.
struct Tables {
    std::deque<std::string> texts;
    std::vector<TRegisterRow> variables;
    std::deque<std::vector<TRegisterRow>> items; // a deque keeps each item list in place
    std::vector<TParamGroup> groups;

    // A text that lives as long as the tables.
    const char* Keep(std::string s);
    std::vector<TRegisterRow>& NewList() { return items.emplace_back(); }
};

// A row: a parameter's minimum and maximum in the scale and offset fields.
TRegisterRow Row(int32_t reg, uint32_t type, uint32_t models, const char* name, const char* description, float minimum,
                 float maximum, const char* unit = nullptr, uint16_t id = 0);
// A measured variable: scale 1, offset 0.
TRegisterRow Var(int32_t reg, uint32_t type, uint32_t models, const char* name, const char* description,
                 const char* unit = nullptr, uint16_t id = 0);
// A measured variable of a basic quantity by name, with its unit and description id (none for
// a name that is not basic).
TRegisterRow Quantity(int32_t reg, uint32_t type, uint32_t models, const char* name);
// Read-only minimum and maximum rows of quantities from `reg` on, `step` registers apart:
// "<name>min" and "<name>max" described "<name> - min" and "<name> - max", with the quantity's
// unit (none for a name that is not basic) unless `unitOverride` is given.
void Extremes(Tables& t, std::vector<TRegisterRow>& r, int reg, uint32_t models, const std::vector<const char*>& names,
              uint32_t type = 4, const char* unitOverride = nullptr, int step = 1);

} // namespace meter

} // namespace kalvero
