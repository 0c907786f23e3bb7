/*
 * Describes a device of kind kKindYarbo entirely as tables and hooks for the shared driver engine.
 * The engine polls the ten live variables as one block from register 4774. The parameter tree has
 * three parts: a configuration group, a group over the same ten registers, and fifteen program
 * groups that reuse one 48-row layout. Display formats and write rules are chosen by data type.
 * Three hooks adjust each poll: they keep the status word and the decimal point as driver state,
 * scale decimal-point values when stored, and drop input readings that the status bits mark.
 * TYarbo only binds the family table to a driver object.
 */
#include "kalvero/devices/Yarbo.h"

#include <algorithm>

namespace kalvero {

namespace {

// Rows and groups carry both model bits through kAll, and kModels gives the kind bit 256. A row
// without it, like the "---" item written as 2 | 0, therefore belongs to no model. The bits below
// 256 hold a row's data type or a group's item count. The counts 54, 10 and 48 in kGroups match
// the runs of rows in kItems: 4000-4053, 4774-4783 and one program at 4054-4101. A count must
// change with its rows.
constexpr uint32_t kAll = 256 | 512;

// Builds a live-variable row with no description, both model bits, an optional unit and a scale.
// Only h and c use a scale other than 1, namely 0.1 with unit %. Their parameter rows use type 3,
// which kFormats shows in tenths.
constexpr TRegisterRow Var(int32_t reg, uint32_t type, const char* name, uint16_t id, float scale = 1.0f,
                           const char* unit = nullptr)
{
    // The data type and the model bits share one field, as in the Setting rows.
    return Reading(reg, type | kAll, name, nullptr, unit, id, scale);
}

// clang-format off
constexpr TRegisterRow kVariables[] = {
    Var(4774, 2, "stat", 53777), Var(4775, 4, "We1", 53778), Var(4776, 4, "We2", 53779),
    Var(4777, 4, "PV", 53780),   Var(4778, 4, "SP", 53781),
    Var(4779, 2, "h", 53782, 0.1f, "%"), Var(4780, 2, "c", 53783, 0.1f, "%"),
    Var(4781, 2, "l", 53784),    Var(4782, 2, "t", 53785),    Var(4783, 2, "L", 53786),
};

// The item named "---" is hidden in every model. Descriptions, types and ranges the
// controller's documentation leaves open are our own choice; they are marked (*).
constexpr TRegisterRow kItems[] = {
    Setting(4000, 10 | kAll, "inpu", "typ wejścia", 0, 17),
    Setting(4001, 11 | kAll, "t_jl", "rodzaj linii", 0, 1), // (*)
    Setting(4002, 3 | kAll, "r_jl", "rezystancja linii", 0, 200), // (*)
    Setting(4003, 3 | kAll, "Conp", "temperatura zimnych końców", -1, 501), // (*)
    Setting(4004, 2 | kAll, "Lcpp", "liczba cyfr po przecinku", 0, 2),
    Setting(4005, 4 | kAll, "Shjf", "korekcja wskazań", -999, 999), // (*)
    Setting(4006, 4 | kAll, "spll", "dolny zakres wejścia", -999, 99999), // (*)
    Setting(4007, 4 | kAll, "splH", "górny zakres wejścia", -999, 99999), // (*)
    Setting(4008, 4 | kAll, "J2lo", "dolny zakres wejścia 2", -999, 99999), // (*)
    Setting(4009, 4 | kAll, "J2Hj", "górny zakres wejścia 2", -999, 99999), // (*)
    Setting(4010, 12 | kAll, "Jnp2", "typ wejścia 2", 0, 5), // (*)
    Setting(4011, 13 | kAll, "Fjn2", "funkcja wejścia 2", 0, 4), // (*)
    Setting(4012, 14 | kAll, "Fjnb", "funkcja wejścia binarnego", 0, 3), // (*)
    Setting(4013, 15 | kAll, "Ouc1", "sygnał wyjścia ciągłego 1", 0, 3), // (*)
    Setting(4014, 15 | kAll, "Ouc2", "sygnał wyjścia ciągłego 2", 0, 3), // (*)
    Setting(4015, 16 | kAll, "Out1", "funkcja wyjścia 1", 0, 18), // (*)
    Setting(4016, 16 | kAll, "Out2", "funkcja wyjścia 2", 0, 18), // (*)
    Setting(4017, 16 | kAll, "Out3", "funkcja wyjścia 3", 0, 18), // (*)
    Setting(4018, 16 | kAll, "Out4", "funkcja wyjścia 4", 0, 18), // (*)
    Setting(4019, 17 | kAll, "Bar1", "wielkość na bargrafie 1", 0, 4), // (*)
    Setting(4020, 17 | kAll, "Bar2", "wielkość na bargrafie 2", 0, 4), // (*)
    Setting(4021, 18 | kAll, "rsp", "rodzaj wartości zadanej", 0, 2), // (*)
    Setting(4022, 4 | kAll, "sp", "wartość zadana", -999, 9999), // (*)
    Setting(4023, 3 | kAll, "naro", "prędkość narostu wartości zadanej", 0, 9999), // (*)
    Setting(4024, 2 | kAll, "Nrpr", "numer programu", 0, 15), // (*)
    Setting(4025, 19 | kAll, "ster", "sterowanie programem", 0, 2), // (*)
    Setting(4026, 3 | kAll, "Pb", "zakres proporcjonalności", 0, 2000, "%"), // (*)
    Setting(4027, 2 | kAll, "Tj", "czas całkowania", 0, 3600, "s"), // (*)
    Setting(4028, 2 | kAll, "Td", "czas różniczkowania", 0, 1000, "s"), // (*)
    Setting(4029, 2 | kAll, "To", "okres impulsowania", 1, 250, "s"), // (*)
    Setting(4030, 4 | kAll, "H", "histereza", 0, 999), // (*)
    Setting(4031, 3 | kAll, "bnFn", "strefa nieczułości", 0, 1000, "%"), // (*)
    Setting(4032, 2 | kAll, "Tj-c", "czas całkowania toru chłodzenia", 0, 3600, "s"), // (*)
    Setting(4033, 2 | kAll, "Td-c", "czas różniczkowania toru chłodzenia", 0, 1000, "s"), // (*)
    Setting(4034, 2 | kAll, "to-c", "okres impulsowania toru chłodzenia", 1, 250, "s"), // (*)
    Setting(4035, 4 | kAll, "Hj-c", "histereza toru chłodzenia", 0, 999), // (*)
    Setting(4036, 4 | kAll, "Hn", "strefa rozsunięcia", 0, 999), // (*)
    Setting(4037, 20 | kAll, "typr", "typ regulacji", 0, 1), // (*)
    Setting(4038, 3 | kAll, "y-of", "korekta sygnału sterującego", 0, 1000), // (*)
    Setting(4039, 4 | kAll, "1asp", "wartość zadana alarmu 1", -999, 9999), // (*)
    Setting(4040, 4 | kAll, "1aHj", "histereza alarmu 1", 0, 999), // (*)
    Setting(4041, 21 | kAll, "1apa", "pamięć alarmu 1", 0, 1), // (*)
    Setting(4042, 4 | kAll, "2asp", "wartość zadana alarmu 2", -999, 9999), // (*)
    Setting(4043, 4 | kAll, "2aHj", "histereza alarmu 2", 0, 999), // (*)
    Setting(4044, 21 | kAll, "2apa", "pamięć alarmu 2", 0, 1), // (*)
    Setting(4045, 4 | kAll, "3asp", "wartość zadana alarmu 3", -999, 9999), // (*)
    Setting(4046, 4 | kAll, "3aHj", "histereza alarmu 3", 0, 999), // (*)
    Setting(4047, 21 | kAll, "3apa", "pamięć alarmu 3", 0, 1), // (*)
    Setting(4048, 4 | kAll, "4asp", "wartość zadana alarmu 4", -999, 9999), // (*)
    Setting(4049, 4 | kAll, "4aHj", "histereza alarmu 4", 0, 999), // (*)
    Setting(4050, 21 | kAll, "4apa", "pamięć alarmu 4", 0, 1), // (*)
    Setting(4051, 2 | 0, "---", "---", 0, 0),
    Setting(4052, 22 | kAll, "cont", "regulacja", 0, 1), // (*)
    Setting(4053, 23 | kAll, "Auto", "autostrojenie", 0, 2), // (*)
    Setting(4774, 2 | kAll, "stat", nullptr, 0, 0, nullptr, 53767),
    Setting(4775, 4 | kAll, "We1", nullptr, 0, 0, nullptr, 53768),
    Setting(4776, 4 | kAll, "We2", nullptr, 0, 0, nullptr, 53769),
    Setting(4777, 4 | kAll, "PV", nullptr, 0, 0, nullptr, 53770),
    Setting(4778, 4 | kAll, "SP", nullptr, 0, 0, nullptr, 53771),
    Setting(4779, 3 | kAll, "h", nullptr, 0, 0, "%", 53772),
    Setting(4780, 3 | kAll, "c", nullptr, 0, 0, "%", 53773),
    Setting(4781, 2 | kAll, "l", nullptr, 0, 0, nullptr, 53774),
    Setting(4782, 2 | kAll, "t", nullptr, 0, 0, nullptr, 53775),
    Setting(4783, 2 | kAll, "L", nullptr, 0, 0, nullptr, 53776),
    Setting(4054, 2 | kAll, "lcyc", "liczba cykli programu", 1, 99), // (*)
    Setting(4055, 4 | kAll, "bloh", "blokada odchyłki", 0, 999), // (*)
    Setting(4056, 2 | kAll, "Cont", "kontynuacja po zaniku zasilania", 0, 1), // (*)
    Setting(4057, 3 | kAll, "nA", "1 -prędkość zmian wartości zadanej w odcinku", 0, 9999),
    Setting(4058, 4 | kAll, "SP", "1 -wartość zadana końca odcinka", -999, 9999), // (*)
    Setting(4059, 24 | kAll, "Eout_blok", "1 -wyjścia zdarzeń w odcinku", 0, 32), // (*)
    Setting(4060, 3 | kAll, "nA", "2 -prędkość zmian wartości zadanej w odcinku", 0, 9999),
    Setting(4061, 4 | kAll, "SP", "2 -wartość zadana końca odcinka", -999, 9999), // (*)
    Setting(4062, 24 | kAll, "Eout_blok", "2 -wyjścia zdarzeń w odcinku", 0, 32), // (*)
    Setting(4063, 3 | kAll, "nA", "3 -prędkość zmian wartości zadanej w odcinku", 0, 9999),
    Setting(4064, 4 | kAll, "SP", "3 -wartość zadana końca odcinka", -999, 9999), // (*)
    Setting(4065, 24 | kAll, "Eout_blok", "3 -wyjścia zdarzeń w odcinku", 0, 32), // (*)
    Setting(4066, 3 | kAll, "nA", "4 -prędkość zmian wartości zadanej w odcinku", 0, 9999),
    Setting(4067, 4 | kAll, "SP", "4 -wartość zadana końca odcinka", -999, 9999), // (*)
    Setting(4068, 24 | kAll, "Eout_blok", "4 -wyjścia zdarzeń w odcinku", 0, 32), // (*)
    Setting(4069, 3 | kAll, "nA", "5 -prędkość zmian wartości zadanej w odcinku", 0, 9999),
    Setting(4070, 4 | kAll, "SP", "5 -wartość zadana końca odcinka", -999, 9999), // (*)
    Setting(4071, 24 | kAll, "Eout_blok", "5 -wyjścia zdarzeń w odcinku", 0, 32), // (*)
    Setting(4072, 3 | kAll, "nA", "6 -prędkość zmian wartości zadanej w odcinku", 0, 9999),
    Setting(4073, 4 | kAll, "SP", "6 -wartość zadana końca odcinka", -999, 9999), // (*)
    Setting(4074, 24 | kAll, "Eout_blok", "6 -wyjścia zdarzeń w odcinku", 0, 32), // (*)
    Setting(4075, 3 | kAll, "nA", "7 -prędkość zmian wartości zadanej w odcinku", 0, 9999),
    Setting(4076, 4 | kAll, "SP", "7 -wartość zadana końca odcinka", -999, 9999), // (*)
    Setting(4077, 24 | kAll, "Eout_blok", "7 -wyjścia zdarzeń w odcinku", 0, 32), // (*)
    Setting(4078, 3 | kAll, "nA", "8 -prędkość zmian wartości zadanej w odcinku", 0, 9999),
    Setting(4079, 4 | kAll, "SP", "8 -wartość zadana końca odcinka", -999, 9999), // (*)
    Setting(4080, 24 | kAll, "Eout_blok", "8 -wyjścia zdarzeń w odcinku", 0, 32), // (*)
    Setting(4081, 3 | kAll, "nA", "9 -prędkość zmian wartości zadanej w odcinku", 0, 9999),
    Setting(4082, 4 | kAll, "SP", "9 -wartość zadana końca odcinka", -999, 9999), // (*)
    Setting(4083, 24 | kAll, "Eout_blok", "9 -wyjścia zdarzeń w odcinku", 0, 32), // (*)
    Setting(4084, 3 | kAll, "nA", "10 -prędkość zmian wartości zadanej w odcinku", 0, 9999),
    Setting(4085, 4 | kAll, "SP", "10 -wartość zadana końca odcinka", -999, 9999), // (*)
    Setting(4086, 24 | kAll, "Eout_blok", "10 -wyjścia zdarzeń w odcinku", 0, 32), // (*)
    Setting(4087, 3 | kAll, "nA", "11 -prędkość zmian wartości zadanej w odcinku", 0, 9999),
    Setting(4088, 4 | kAll, "SP", "11 -wartość zadana końca odcinka", -999, 9999), // (*)
    Setting(4089, 24 | kAll, "Eout_blok", "11 -wyjścia zdarzeń w odcinku", 0, 32), // (*)
    Setting(4090, 3 | kAll, "nA", "12 -prędkość zmian wartości zadanej w odcinku", 0, 9999),
    Setting(4091, 4 | kAll, "SP", "12 -wartość zadana końca odcinka", -999, 9999), // (*)
    Setting(4092, 24 | kAll, "Eout_blok", "12 -wyjścia zdarzeń w odcinku", 0, 32), // (*)
    Setting(4093, 3 | kAll, "nA", "13 -prędkość zmian wartości zadanej w odcinku", 0, 9999),
    Setting(4094, 4 | kAll, "SP", "13 -wartość zadana końca odcinka", -999, 9999), // (*)
    Setting(4095, 24 | kAll, "Eout_blok", "13 -wyjścia zdarzeń w odcinku", 0, 32), // (*)
    Setting(4096, 3 | kAll, "nA", "14 -prędkość zmian wartości zadanej w odcinku", 0, 9999),
    Setting(4097, 4 | kAll, "SP", "14 -wartość zadana końca odcinka", -999, 9999), // (*)
    Setting(4098, 24 | kAll, "Eout_blok", "14 -wyjścia zdarzeń w odcinku", 0, 32), // (*)
    Setting(4099, 3 | kAll, "nA", "15 -prędkość zmian wartości zadanej w odcinku", 0, 9999),
    Setting(4100, 4 | kAll, "SP", "15 -wartość zadana końca odcinka", -999, 9999), // (*)
    Setting(4101, 24 | kAll, "Eout_blok", "15 -wyjścia zdarzeń w odcinku", 0, 32), // (*)
};

// Family A: the low byte of the model word counts the items; the third field is the register
// offset of the group on the device. The programs share one block of rows.
constexpr auto kGroups = GroupTable(TItemCount::LowByte, kItems, kVariables, {
    {kAll | 54, "Parametry konfiguracyjne", 4000, 54, 0, 53787},
    {kAll | 10, "Parametry Kalverou", 4774, 10, 0, 53788},
    {kAll | 48, "Program 1", 4054, 48, 0, 53789},
    {kAll | 48, "Program 2", 4054, 48, 48, 53790, TRowsFrom::Previous},
    {kAll | 48, "Program 3", 4054, 48, 96, 53791, TRowsFrom::Previous},
    {kAll | 48, "Program 4", 4054, 48, 144, 53792, TRowsFrom::Previous},
    {kAll | 48, "Program 5", 4054, 48, 192, 53793, TRowsFrom::Previous},
    {kAll | 48, "Program 6", 4054, 48, 240, 53794, TRowsFrom::Previous},
    {kAll | 48, "Program 7", 4054, 48, 288, 53795, TRowsFrom::Previous},
    {kAll | 48, "Program 8", 4054, 48, 336, 53796, TRowsFrom::Previous},
    {kAll | 48, "Program 9", 4054, 48, 384, 53797, TRowsFrom::Previous},
    {kAll | 48, "Program 10", 4054, 48, 432, 53798, TRowsFrom::Previous},
    {kAll | 48, "Program 11", 4054, 48, 480, 53799, TRowsFrom::Previous},
    {kAll | 48, "Program 12", 4054, 48, 528, 53800, TRowsFrom::Previous},
    {kAll | 48, "Program 13", 4054, 48, 576, 53801, TRowsFrom::Previous},
    {kAll | 48, "Program 14", 4054, 48, 624, 53802, TRowsFrom::Previous},
    {kAll | 48, "Program 15", 4054, 48, 672, 53803, TRowsFrom::Previous},
});
// clang-format on

const TKindMask kModels[] = {{kKindYarbo, 256}};

// Display format by data type: type 3 in tenths and type 4 by the decimal point that RegisterSeen
// keeps; other types have no entry.
const TTypeFormat kFormats[] = {
    {.type = 3, .format = TValueFormat::Tenths},
    {.type = 4, .format = TValueFormat::DecimalPoint},
};

// Value writes by data type: Modbus function 6 writes one register and 16 several, and type 1 is
// sent unsigned. Type 4 is written by the decimal point, the counterpart of StoredValue. Types 3
// and 10 and up have no entry here.
const TVariableWrite kValueWrites[] = {
    {.type = 1, .function = 6, .isUnsigned = true},
    {.type = 2, .function = 6},
    {.type = 4, .function = 16, .byDecimalPoint = true},
};

// Registers 7500 through 7599 are treated as read-only.
const TRegisterSpan kReadOnly[] = {{7500, 7599}};

// The status word, first register of the polled block; Suppressed tests its bits.
constexpr int kStatusRegister = 4774;
// Register of Lcpp, the number of digits after the point.
constexpr int kPointRegister = 4004;

// Hook for each register value the engine reports. It keeps the state that StoredValue and
// Suppressed read afterwards.
void RegisterSeen(TDriver& d, int reg, double value)
{
    if (reg == kStatusRegister) {
        // The double is cut to int and then to 16 bits, so the bit tests see the device word.
        const auto status = uint16_t(int(value));
        d.ChangeState<uint16_t>([&](uint16_t& s) { s = status; });
        // The top two bits give a decimal point of 0 to 3; status 0x8003 gives 2.
        d.SetDecimalPoint(status >> 14);
    } else if (reg == kPointRegister) {
        // Lcpp sets the point as well, clamped to -1..100. Whichever of the two registers was seen
        // last is in force.
        d.SetDecimalPoint(std::clamp(int(value), -1, 100));
    }
}

// Hook for the value to store. Only kind 4 is scaled: it is divided by 10 once per digit of the
// decimal point, with the point clamped to 0..9. A raw 1234 at point 2 stores 12.34, and a point
// of -1 or 0 leaves the value as it is.
double StoredValue(const TDriver& d, const TZmienna& v, double value)
{
    if (v.kind != 4)
        return value;
    for (int i = 0; i < std::clamp(d.DecimalPoint(), 0, 9); ++i)
        value /= 10.0;
    return value;
}

// An input out of range (status bits 0-1 for the first, 2-3 for the second) gives no value.
bool Suppressed(const TDriver& d, int reg)
{
    // Uses the status from the last RegisterSeen of 4774, so each test sees the word from the most
    // recent status reading.
    const uint16_t status = d.State<uint16_t>();
    // Status 0x0001 drops We1 only, 0x0004 drops We2 only and 0x000F drops both; every other
    // register passes.
    return (reg == 4775 && (status & 0x3)) || (reg == 4776 && (status & 0xC));
}

// firstRegister and blockCount span 4774-4783, the ten rows of kVariables. The data type names are
// read by position from 1, so type 1 is "unsigned int", which matches the unsigned write, and type
// 4 is "pint", the decimal-point type. The group field is the device offset of each group. The
// read-only span, the by-type write rules and the three hooks complete the family's behaviour.
const TDriverFamily kYarboFamily{
    .className = kClassYarbo,
    .models = kModels,
    .rows = kVariables,
    .groups = kGroups,
    .groupField = TGroupField::DeviceOffset,
    .firstRegister = 4774,
    .blockCount = 10,
    .listBase = 53650,
    .listLast = 24,
    .formats = kFormats,
    .dataTypeNames = "unsigned int\rint\rint\rpint\rint\rint\rint\rint\rexp",
    .formulasInPoll = true,
    .readOnlyRegisters = kReadOnly,
    .valueWrites = TValueWrites::ByType,
    .variableTypes = kValueWrites,
    .hooks = {.registerSeen = RegisterSeen, .storedValue = StoredValue, .suppressed = Suppressed},
};

} // namespace

// Gives the one static family table, which every TYarbo shares.
const TDriverFamily& YarboFamily() { return kYarboFamily; }

// All behaviour comes from kYarboFamily; the object keeps only what the engine holds for each
// device.
TYarbo::TYarbo(const char* name, const char* description, int32_t kindCode)
    : TDriver(kYarboFamily, name, description, kindCode)
{
}

// Copies through the copy constructor, so the clone shares the same family table.
TZmienna* TYarbo::Clone() const { return new TYarbo(*this); }

} // namespace kalvero
