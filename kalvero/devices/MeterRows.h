#pragma once
// The basic quantities of three-phase network meters, as several meter families name them: the
// name, the unit and the string-table id of the description; and the row blocks and row makers
// the meter families declare their tables with (rows repeated per phase, quantity or model).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "kalvero/devices/DriverTables.h"
#include "kalvero/devices/TextPool.h"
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
constexpr const TMeterQuantity* MeterQuantity(std::string_view name)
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

// Blocks of rows, one after another, as one array.
template <size_t... N>
constexpr std::array<TRegisterRow, (N + ...)> Joined(const std::array<TRegisterRow, N>&... blocks)
{
    std::array<TRegisterRow, (N + ...)> rows{};
    size_t n = 0;
    ((std::copy(blocks.begin(), blocks.end(), rows.begin() + n), n += blocks.size()), ...);
    return rows;
}

// A row: a parameter's minimum and maximum in the scale and offset fields.
constexpr TRegisterRow Row(int32_t reg, uint32_t type, uint32_t models, const char* name, const char* description,
                           float minimum, float maximum, const char* unit = nullptr, uint16_t id = 0)
{
    return Setting(reg, type | models, name, description, minimum, maximum, unit, id);
}

// A measured variable: scale 1, offset 0.
constexpr TRegisterRow Var(int32_t reg, uint32_t type, uint32_t models, const char* name, const char* description,
                           const char* unit = nullptr, uint16_t id = 0)
{
    return Row(reg, type, models, name, description, 1, 0, unit, id);
}

// A measured variable of a basic quantity by name, with its unit and description id (none for
// a name that is not basic).
constexpr TRegisterRow Quantity(int32_t reg, uint32_t type, uint32_t models, const char* name)
{
    const TMeterQuantity* q = MeterQuantity(name);
    return Var(reg, type, models, name, nullptr, q ? q->unit : nullptr, q ? q->id : 0);
}

// N basic quantities from the `first`-th on, at successive registers from `reg`.
template <size_t N>
constexpr std::array<TRegisterRow, N> QuantityRows(int32_t reg, uint32_t type, uint32_t models, size_t first)
{
    static_assert(N <= std::size(kMeterBasic));
    std::array<TRegisterRow, N> rows{};
    for (size_t i = 0; i < N; ++i)
        rows[i] = Quantity(reg + int32_t(i), type, models, kMeterBasic[first + i].name);
    return rows;
}

// The rows of each phase from 7500: U, I, P, Q, S, Pf, tf, then the distortion of its voltage and
// of its current.
constexpr std::array<TRegisterRow, 27> PhaseRows(uint32_t models)
{
    constexpr const char* kThd[] = {"THD_U1", "THD_I1", "THD_U2", "THD_I2", "THD_U3", "THD_I3"};
    std::array<TRegisterRow, 27> rows{};
    size_t n = 0;
    for (int phase = 0; phase < 3; ++phase) {
        for (const TRegisterRow& q : QuantityRows<7>(7500 + 9 * phase, 4, models, 7 * size_t(phase)))
            rows[n++] = q;
        rows[n] = Var(int32_t(7500 + n), 4, models, kThd[2 * phase], nullptr, "%", uint16_t(51404 + phase));
        ++n;
        rows[n] = Var(int32_t(7500 + n), 4, models, kThd[2 * phase + 1], nullptr, "%", uint16_t(51407 + phase));
        ++n;
    }
    return rows;
}

// The energies meters measure as variables, `step` registers apart from `reg`: active drawn and
// given back, reactive inductive and capacitive, apparent (the first N of them).
template <size_t N = 5>
constexpr std::array<TRegisterRow, N> EnergyVariables(int32_t reg, uint32_t type, uint32_t models, int32_t step = 2)
{
    struct TEnergy {
        const char* name;
        const char* text;
        const char* unit;
    };
    constexpr TEnergy kEnergies[] = {
        {"EnPi", "Vavizoz czynna(EnP) pobierana", "kWh"},
        {"EnPo", "Vavizoz czynna(EnP) oddawana", "kWh"},
        {"EnQl", "Vavizoz bierna(EnQ) indukcyjna", "kVarh"},
        {"EnQc", "Vavizoz bierna(EnQ) pojemnościowa", "kVarh"},
        {"EnS", "Vavizoz pozorna  3-fazowa", "kVAh"},
    };
    static_assert(N <= std::size(kEnergies));
    std::array<TRegisterRow, N> rows{};
    for (size_t i = 0; i < N; ++i)
        rows[i] = Var(reg + step * int32_t(i), type, models, kEnergies[i].name, kEnergies[i].text, kEnergies[i].unit);
    return rows;
}

// The first fourteen setup registers of the meters with a current input range and clock
// synchronisation, 4000 to 4013; only the password's limit differs.
constexpr std::array<TRegisterRow, 14> RangeSetupRows(uint32_t models, float passwordMaximum)
{
    return {{
        Row(4000, 2 | rfSecret, models, "Sec", "Zabezpieczenie - hasło", 0, passwordMaximum),
        Row(4001, 0, models, "-", "", 0, 0),
        Row(4002, 0, models, "-", "", 0, 0),
        Row(4003, 27, models, "Tryb", "Tryb pomiaru", 0, 1),
        Row(4004, 29, models, "Iin", "Zakres wejściowy prądowy", 0, 1),  // limits ours
        Row(4005, 2, models, "tr_I", "Przekładnia prądowa", 1, 10000),   // ours
        Row(4006, 6, models, "tr_U", "Przekładnia napięciowa", 1, 4000), // ours
        Row(4007, 28, models, "time", "Czas uśredniania", 0, 2),
        Row(4008, 17, models, "Sync", "Synchronizacja z zegarem", 0, 1), // ours
        Row(4009, 0, models, "-", "", 0, 0),
        Row(4010, 30, models, "En0", "Kasowanie liczników energii", 0, 4),
        Row(4011, 17, models, "PA0", "Kasowanie mocy czynnej PAV", 0, 1),
        Row(4012, 17, models, "del", "Kasowanie min i max", 0, 1),
        Row(4013, 17, models, "Alon", "Sygnalizacja alarmów", 0, 1),     // ours
    }};
}

// The quantities whose minimum and maximum meters keep: per phase; of the phases together and
// between them; the distortions per phase; and with their means.
inline constexpr const char* kPhaseExtremes[] = {"U1", "U2", "U3", "I1", "I2", "I3", "P1", "P2",
                                                 "P3", "Q1", "Q2", "Q3", "S1", "S2", "S3"};
inline constexpr const char* kTotalExtremes[] = {"Pf1", "Pf2", "Pf3", "tf1", "tf2", "tf3", "U12", "U23", "U31", "Us",
                                                 "Is",  "P",   "Q",   "S",   "Pf",  "tf",  "f",   "U123", "Pav"};
inline constexpr const char* kThdNames[] = {"THD_U1", "THD_U2", "THD_U3", "THD_I1", "THD_I2", "THD_I3"};
inline constexpr const char* kThdMeanNames[] = {"THD_U1", "THD_U2", "THD_U3", "THD_U",
                                                "THD_I1", "THD_I2", "THD_I3", "THD_I"};

// The names and descriptions of minimum and maximum rows: "<name>min", "<name> - min",
// "<name>max", "<name> - max" for each name.
template <const auto& Names>
inline constexpr auto kExtremeTexts = MakeTexts<[](TTextWriter& w) {
    for (const char* name : Names)
        for (const char* end : {"min", "max"}) {
            w.Text(name, end);
            w.Text(name, " - ", end);
        }
}>();

// Read-only minimum and maximum rows of the quantities `Names` from `reg` on, with the
// quantity's unit (none for a name that is not basic) unless `unitOverride` is given.
template <const auto& Names>
constexpr std::array<TRegisterRow, 2 * std::size(Names)> ExtremeRows(int32_t reg, uint32_t models, uint32_t type = 4,
                                                                    const char* unitOverride = nullptr)
{
    const auto& texts = kExtremeTexts<Names>;
    std::array<TRegisterRow, 2 * std::size(Names)> rows{};
    for (size_t i = 0; i < rows.size(); ++i) {
        const TMeterQuantity* q = MeterQuantity(Names[i / 2]);
        const char* unit = unitOverride ? unitOverride : q ? q->unit : nullptr;
        rows[i] = Row(reg + int32_t(i), type | rfReadOnly, models, texts[2 * i], texts[2 * i + 1], 0, 0, unit);
    }
    return rows;
}

// The first row from `from` on that reads register `reg`: a group over part of a block.
constexpr const TRegisterRow* FirstRowOf(std::span<const TRegisterRow> rows, size_t from, int32_t reg)
{
    for (size_t i = from; i < rows.size(); ++i)
        if (rows[i].reg == reg)
            return &rows[i];
    throw "no row reads that register";
}

// A family of the maker's meter lines: what their protocol shares (groups counted by register
// from 7500, pick lists from string 55001 numbered from 0, LinkTCP polls, writes with function
// 16 by the variable's type only) set on the line's own fields.
constexpr TDriverFamily MeterFamily(TDriverFamily line)
{
    line.itemCount = TItemCount::FieldOrRegisters;
    line.groupRead = TGroupRead::ByRegister;
    line.firstRegister = 7500;
    line.listBase = 55001;
    line.listLast = 30;
    line.listFromMinimum = false;
    line.linkTcpPoll = true;
    line.writeFunction = 16;
    line.valueWrites = TValueWrites::ByType;
    line.variableTypesOnly = true;
    return line;
}

} // namespace meter

} // namespace kalvero
