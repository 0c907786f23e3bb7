/*
 * Defines two energy counters that share one register layout, with bits marking the rows that only
 * the Hevik or only the Gavro has. A value spanning several registers gets a typed first row
 * followed by placeholder rows. kFormats and kPollTypes give each type its register count and
 * letter. After a read, the storedValue hook StoredValue scales the raw number by type, and the
 * family sets writesUnavailable. THevik only binds the static family and clones by copy.
 */
#include "kalvero/devices/Hevik.h"

namespace kalvero {

namespace {

// kBoth marks rows that both counters have; the kHevik-only rows are the phase energies E_L1 to
// E_L3, and Pr14 is the only kGavro-only row.
constexpr uint32_t kBoth = 256 | 512;
constexpr uint32_t kHevik = 256;
constexpr uint32_t kGavro = 512;

// The caller puts any model bits into type; both limits are always 0.
constexpr TRegisterRow Row(int32_t reg, uint32_t type, const char* name, const char* description, uint16_t id = 0,
                           const char* unit = nullptr)
{
    return Setting(reg, type, name, description, 0.0f, 0.0f, unit, id);
}

// Type and model bits come whole from the caller; the continuation rows pass an empty description
// and id 0.
constexpr TRegisterRow Var(int32_t reg, uint32_t type, const char* name, const char* description, uint16_t id,
                           const char* unit = nullptr)
{
    return Reading(reg, type, name, description, unit, id);
}

// Rows of mask 0 stand for the continuation registers of a value; they are never variables and
// never shown.
// clang-format off
constexpr TRegisterRow kVariables[] = {
    Var(4000, 1 | kBoth,  "Stat",   "Status licznika", 51291),
    Var(4001, 2 | kBoth,  "Year",   "Bieżący rok", 51292),
    Var(4002, 2 | kBoth,  "MmDd",   "Bieżąca data", 51293),
    Var(4003, 2 | kBoth,  "hhss",   "Bieżący czas", 51294),
    Var(4004, 5 | kBoth,  "NrSer",  "Numer seryjny", 51295),
    Var(4005, 5,          "NrSer1", "cd Numer seryjny", 51296),
    Var(4011, 3 | kBoth,  "Ecz1",   "Vavizoz czynna w strefie 1", 51297, "kWh"),
    Var(4012, 3,          "Ecz1",   "", 0),
    Var(4013, 3 | kBoth,  "Ecz2",   "Vavizoz czynna w strefie 2", 51299, "kWh"),
    Var(4014, 3,          "Ecz2",   "", 0),
    Var(4015, 3 | kBoth,  "Ecz3",   "Vavizoz czynna w strefie 3", 51301, "kWh"),
    Var(4016, 3,          "Ecz3",   "", 0),
    Var(4017, 3 | kBoth,  "Ecz4",   "Vavizoz czynna w strefie 4", 51303, "kWh"),
    Var(4018, 3,          "Ecz4",   "", 0),
    Var(4019, 3 | kBoth,  "Esuma",  "Vavizoz czynna całkowita", 51305, "kWh"),
    Var(4020, 3,          "Esuma",  "", 0),
    Var(4021, 3 | kHevik, "E_L1",   "Vavizoz całkowita fazy L1", 51307, "kWh"),
    Var(4022, 3,          "E_L1",   "", 0),
    Var(4023, 3 | kHevik, "E_L2",   "Vavizoz całkowita fazy L2", 51309, "kWh"),
    Var(4024, 3,          "E_L2",   "", 0),
    Var(4025, 3 | kHevik, "E_L3",   "Vavizoz całkowita fazy L3", 51311, "kWh"),
    Var(4026, 3,          "E_L3",   "", 0),
};

// Descriptions the counters' documentation leaves open are our own.
constexpr TRegisterRow kItems[] = {
    // Group 0: the measured rows, the date and time as one item
    Row(4000, 1 | kBoth,  "Stat",   "Status licznika", 51291),
    Row(4001, 6 | kBoth,  "Year",   "Bieżąca data i czas"),
    Row(4002, 2,          "MmDd",   ""),
    Row(4003, 2,          "hhss",   ""),
    Row(4004, 5 | kBoth,  "NrSer",  "Numer seryjny", 51295),
    Row(4005, 5,          "NrSer1", ""),
    Row(4011, 3 | kBoth,  "Ecz1",   "Vavizoz czynna w strefie 1", 51297, "kWh"),
    Row(4012, 3,          "Ecz1",   ""),
    Row(4013, 3 | kBoth,  "Ecz2",   "Vavizoz czynna w strefie 2", 51299, "kWh"),
    Row(4014, 3,          "Ecz2",   ""),
    Row(4015, 3 | kBoth,  "Ecz3",   "Vavizoz czynna w strefie 3", 51301, "kWh"),
    Row(4016, 3,          "Ecz3",   ""),
    Row(4017, 3 | kBoth,  "Ecz4",   "Vavizoz czynna w strefie 4", 51303, "kWh"),
    Row(4018, 3,          "Ecz4",   ""),
    Row(4019, 3 | kBoth,  "Esuma",  "Vavizoz czynna całkowita", 51305, "kWh"),
    Row(4020, 3,          "Esuma",  ""),
    Row(4021, 3 | kHevik, "E_L1",   "Vavizoz całkowita fazy L1", 51307, "kWh"),
    Row(4022, 3,          "E_L1",   ""),
    Row(4023, 3 | kHevik, "E_L2",   "Vavizoz całkowita fazy L2", 51309, "kWh"),
    Row(4024, 3,          "E_L2",   ""),
    Row(4025, 3 | kHevik, "E_L3",   "Vavizoz całkowita fazy L3", 51311, "kWh"),
    Row(4026, 3,          "E_L3",   ""),
    // Group 1
    Row(4027, 3 | kBoth,  "E_S1p",  "Vavizoz czynna w strefie 1 w pop. okresie", 0, "kWh"),
    Row(4028, 3,          "E_S1p",  ""),
    Row(4029, 3 | kBoth,  "E_S2p",  "Vavizoz czynna w strefie 2 w pop. okresie", 0, "kWh"),
    Row(4030, 3,          "E_S2p",  ""),
    Row(4031, 3 | kBoth,  "E_S3p",  "Vavizoz czynna w strefie 3 w pop. okresie", 0, "kWh"),
    Row(4032, 3,          "E_S3p",  ""),
    Row(4033, 3 | kBoth,  "E_S4p",  "Vavizoz czynna w strefie 4 w pop. okresie", 0, "kWh"),
    Row(4034, 3,          "E_S4p",  ""),
    Row(4035, 3 | kBoth,  "E_Scp",  "Vavizoz czynna całkowita w pop. okresie", 0, "kWh"),
    Row(4036, 3,          "E_Scp",  ""),
    Row(4037, 2 | kBoth,  "Count",  "Licznik zamknięć okresów obrachunkowych"),
    Row(4038, 6 | kBoth,  "YearZ",  "Data zamknięcia okresu obrachunkowego"),
    Row(4039, 2,          "DateZ",  ""),
    Row(4040, 2,          "TimeZ",  ""),
    // Group 2
    Row(4041, 4 | kBoth,  "Pmax",   "Najwyższa wartość uśrednionej mocy", 0, "kW"),
    Row(4042, 6 | kBoth,  "YearP",  "Data najwyższej mocy"),
    Row(4043, 2,          "DateP",  ""),
    Row(4044, 2,          "TimeP",  ""),
    Row(4045, 4 | kBoth,  "Pmax_p", "Najwyższa moc w poprzednim okresie", 0, "kW"),
    Row(4046, 6 | kBoth,  "YearPP", "Data najwyższej mocy w poprzednim okresie"),
    Row(4047, 2,          "DatePP", ""),
    Row(4048, 2,          "TimePP", ""),
    Row(4049, 4 | kBoth,  "Pacc",   "Moc kumulowana", 0, "kW"),
    // Group 3
    Row(4050, 10 | kBoth, "Pr1",    "Sposób uśredniania mocy"),
    Row(4051, 2 | kBoth,  "Pr2",    "Parametr 2"),
    Row(4052, 2 | kBoth,  "Pr3",    "Parametr 3"),
    Row(4052, 2,          "Pr4",    ""),
    Row(4053, 2 | kBoth,  "Pr5",    "Stała wyjścia impulsowego", 0, "imp/kWh"),
    Row(4054, 11 | kBoth, "Pr6",    "Grupa taryfowa"),
    Row(4055, 2 | kBoth,  "Pr7",    "Numer wersji programu"),
    Row(4056, 2 | kBoth,  "Err",    "Rejestr błędów licznika"),
    // Group 4
    Row(4057, 6 | kBoth,  "Pr9",    "Początek pierwszej ingerencji polem"),
    Row(4058, 2,          "Pr10",   ""),
    Row(4059, 2,          "Pr11",   ""),
    Row(4060, 7 | kBoth,  "Pr12",   "Czas trwania ingerencji polem magnetycznym"),
    Row(4061, 7,          "Pr13",   ""),
    Row(4062, 2 | kGavro, "Pr14",   "Znacznik otwarcia pokrywy"),
    Row(4063, 2 | kBoth,  "Pr15",   "Ilość kasowania ingerencji polem magnetycznym"),
};

// The mask's low byte counts a group's rows, and the fourth field counts its registers. Group 0
// has 22 rows but spans 27 registers, 4000 to 4026, because 4006 to 4010 have no rows.
constexpr auto kGroups = GroupTable(TItemCount::LowByte, kItems, kVariables, {
    {kBoth | 22, "Bieżące wskazania licznika", 4000, 27, 0, 51313},
    {kBoth | 14, "Taryfy", 4027, 14, 0, 51314},
    {kBoth | 9, "Moc uśredniona", 4041, 9, 0, 51315},
    {kBoth | 8, "Parametry", 4050, 7, 0, 51316},
    {kBoth | 7, "Ingerencja polem magnetycznym", 4057, 7, 0, 51317},
});
// clang-format on

const TKindMask kModels[] = {{kKindHevik, uint16_t(kHevik)}, {kKindGavro, uint16_t(kGavro)}};

// registers gives how many consecutive registers one value takes: two for types 3, 5 and 7, three
// for the dates of type 6, one otherwise. Type 1 is read unsigned.
const TTypeFormat kFormats[] = {
    {.type = 1, .format = TValueFormat::Whole, .isUnsigned = true},
    {.type = 3, .format = TValueFormat::Hundredths, .letter = 'l', .registers = 2},
    {.type = 4, .format = TValueFormat::Tenths},
    {.type = 5, .format = TValueFormat::Zero8, .letter = 'l', .registers = 2},
    {.type = 6, .format = TValueFormat::DateDigits, .letter = 'd', .registers = 3},
    {.type = 7, .format = TValueFormat::Whole, .letter = 'l', .registers = 2},
};

// Only types 1, 3 and 5 have poll entries: the status word as unsigned 'i', and the energies and
// serial number as two-register 'l' values.
const TPollType kPollTypes[] = {
    {.type = 1, .letter = 'i', .isUnsigned = true},
    {.type = 3, .letter = 'l', .registers = 2},
    {.type = 5, .letter = 'l', .registers = 2},
};

// Energies arrive in hundredths, powers in tenths.
double StoredValue(const TDriver&, const TZmienna& v, double value)
{
    // Kind 3 scales by 0.01 and kind 4 by 0.1: a raw 123456 becomes 1234.56 and a raw 1234 becomes
    // 123.4. Every other kind passes through unchanged.
    return v.kind == 3 ? value * 0.01 : v.kind == 4 ? value * 0.1 : value;
}

// blockCount and blockLimit both equal 27, the registers 4000 to 4026 that the variables cover.
// The long*100 and int*10 entries of dataTypeNames match the factors in StoredValue.
const TDriverFamily kHevikFamily{
    .className = kClassHevik,
    .models = kModels,
    .rows = kVariables,
    .groups = kGroups,
    .groupRead = TGroupRead::Placeholders,
    .firstRegister = 4000,
    .blockCount = 27,
    .blockLimit = 27,
    .listBase = 51203,
    .formats = kFormats,
    .pollTypes = kPollTypes,
    .dataTypeNames = "unsigned int\rint\rlong*100\rint*10\rlong\rint\rint\rint",
    .writesUnavailable = true,
    .hooks = {.storedValue = StoredValue},
};

} // namespace

const TDriverFamily& HevikFamily() { return kHevikFamily; }

THevik::THevik(const char* name, const char* description, int32_t kindCode)
    : TDriver(kHevikFamily, name, description, kindCode)
{
}

// The defaulted copy carries over everything TDriver holds, including the kind given at
// construction.
TZmienna* THevik::Clone() const { return new THevik(*this); }

} // namespace kalvero
