/*
 * Describes the Fulko controller purely as constant tables that the generic driver engine
 * interprets: seven measured registers as variables, twenty-four item rows in two groups, and two
 * value formats. The areas and read-only spans come from KovraPolicy.h. Var and Item stamp every
 * row with the family's one model bit, and the group table ties the rows to registers and
 * identifiers. TFulko only hands the static family to TDriver and clones itself by copy.
 */
#include "kalvero/devices/Fulko.h"

#include "kalvero/devices/KovraPolicy.h"

namespace kalvero {

namespace {

// The family's only model bit; every row built by Var and Item carries it, and kModels pairs it
// with kKindFulko.
constexpr uint32_t kFulko = 256;

// Measured row, always data type 2 plus the model bit; scale is passed on to Reading, and the rows
// use 1 for the alarm and status words and 0.1 for the temperatures, power and currents.
constexpr TRegisterRow Var(int32_t reg, const char* name, const char* description, uint16_t id, float scale,
                           const char* unit = nullptr)
{
    return Reading(reg, 2 | kFulko, name, description, unit, id, scale);
}

// ORs the model bit into the caller's type so items share the variables' model mask; id defaults
// to 0, and only the group 1 copies of the measured registers give one.
constexpr TRegisterRow Item(int32_t reg, uint32_t type, const char* name, const char* description, float minimum,
                            float maximum, const char* unit = nullptr, uint16_t id = 0)
{
    return Setting(reg, type | kFulko, name, description, minimum, maximum, unit, id);
}

// clang-format off
constexpr TRegisterRow kVariables[] = {
    Var(4018, "alr",  "stan alarmów", 51072, 1),
    Var(4019, "stat", "słowo statusu", 51073, 1),
    Var(4020, "Ts",   "aktualna temperatura w strefie", 51074, 0.1f),
    Var(4021, "pv",   "aktualna wartość zadana", 51075, 0.1f),
    Var(4022, "Pout", "moc wyjściowa", 51076, 0.1f, "%"),
    Var(4023, "Io",   "natężenie prądu odbiornika", 51077, 0.1f, "A"),
    Var(4024, "Iu",   "prąd upływu grzałki", 51078, 0.1f, "mA"),
};

// The security code is secret: never shown, never saved in parameter files.
constexpr TRegisterRow kItems[] = {
    // Group 0
    Item(4000, 2,  "sp",  "wartość zadana", 0, 999, "°"),
    Item(4001, 2,  "spl", "wartość zadana dla trybu stop", 0, 999, "°"),
    Item(4002, 2,  "spr", "wartość zadana dla miękkiego startu", 0, 999, "°"),
    Item(4003, 2,  "ps",  "max. moc grzałki podczas miękkiego startu", 5, 100, "%"),
    Item(4004, 2,  "adh", "alarm względny górny od odchyłki", 0, 999, "°"),
    Item(4005, 2,  "adl", "alarm względny dolny od odchyłki", 0, 999, "°"),
    Item(4006, 2,  "p",   "zakres proporcjonalności", 1, 999, "%"),
    Item(4007, 2,  "ti2", "stała czasowa całkowania", 0, 1000, "s"),
    Item(4008, 2,  "td",  "stała czasowa różniczkowania", 0, 1000, "s"),
    Item(4009, 2 | rfSecret, "seC", "kod bezpieczeństwa", 0, 999),
    Item(4010, 10, "de9", "jednostki temperatury", 0, 1),
    Item(4011, 11, "aua", "strojenie algorytmu PID", 0, 1),
    Item(4012, 11, "fl",  "algorytmu Fuzzy Logic", 0, 1),
    Item(4013, 11, "aud", "stan wyjścia alarmowego", 0, 1),
    Item(4014, 11, "r1n", "stan wejścia binarnego", 0, 1),
    Item(4015, 12, "tCb", "sposób sterowania awaryjnego", 0, 1),
    Item(4016, 13, "AS",  "przełączanie trybów auto/stop", 0, 1),
    // Group 1: the measured registers
    Item(4018, 2, "alr",  "stan alarmów", 0, 999, nullptr, 51065),
    Item(4019, 2, "stat", "słowo statusu", 0, 999, nullptr, 51066),
    Item(4020, 3, "Ts",   "aktualna temperatura w strefie", 0, 1000, nullptr, 51067),
    Item(4021, 3, "pv",   "aktualna wartość zadana", 0, 1000, nullptr, 51068),
    Item(4022, 3, "Pout", "moc wyjściowa", 0, 1000, "%", 51069),
    Item(4023, 3, "Io",   "natężenie prądu odbiornika", 0, 1000, "A", 51070),
    Item(4024, 3, "Iu",   "prąd upływu grzałki", 0, 1000, "mA", 51071),
};

// With TItemCount::LowByte, the low byte of each mask (17 and 7) equals the group's register
// count. The groups cover 4000 to 4016 and 4018 to 4024, so 4017 belongs to neither.
constexpr auto kGroups = GroupTable(TItemCount::LowByte, kItems, kVariables, {
    {kFulko | 17, "Parametry konfiguracyjne", 4000, 17, 0, 51079},
    {kFulko | 7, "Parametry Kalverou", 4018, 7, 0, 51080},
});
// clang-format on

const TKindMask kModels[] = {{kKindFulko, uint16_t(kFulko)}};

// Type 2 is shown whole and type 3 in tenths, matching the 0.1 scale of the variables that the
// type 3 items of group 1 repeat.
const TTypeFormat kFormats[] = {
    {.type = 2, .format = TValueFormat::Whole},
    {.type = 3, .format = TValueFormat::Tenths},
};

// listLast 13 equals the highest item type used here, that of AS.
const TDriverFamily kFulkoFamily{
    .className = kClassFulko,
    .models = kModels,
    .rows = kVariables,
    .groups = kGroups,
    .firstRegister = 4000,
    .blockCount = 7,
    .listBase = 51043,
    .listLast = 13,
    .formats = kFormats,
    .areas = kKovraAreas,
    .readOnlyRegisters = kKovraReadOnly,
};

} // namespace

const TDriverFamily& FulkoFamily() { return kFulkoFamily; }

TFulko::TFulko(const char* name, const char* description, int32_t kindCode)
    : TDriver(kFulkoFamily, name, description, kindCode)
{
}

// Copies through the defaulted copy constructor, so the clone keeps the name, description and kind
// of this object and uses the same family table.
TZmienna* TFulko::Clone() const { return new TFulko(*this); }

} // namespace kalvero
