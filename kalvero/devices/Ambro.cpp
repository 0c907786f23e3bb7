/*
 * Describes the Ambro controller to the shared driver engine as one constant family record: a
 * table of eight measured variables, three parameter groups laid out one after another in a single
 * item table, value formats, and two hooks. The engine reports each register value through
 * StatusSeen, which watches only register 4002 and stores the decimal-point position on the
 * driver. ScaledValue then divides values of kind 4 by ten to that power, so those values use
 * whichever point was last taken from register 4002. TAmbro binds this family to a TDriver, and
 * Clone copies it whole.
 */
#include "kalvero/devices/Ambro.h"

#include "kalvero/comm/Port.h"

namespace kalvero {

namespace {

// Model bits: the measured variables and the items carry 256 and 512, the groups 256 to 8192.
constexpr uint32_t kRowModels = 256 | 512;
// The model bits start at bit 8 (256), leaving the low byte free. GroupTable with
// TItemCount::LowByte reads the item count from that low byte, so kGroupModels | 33 keeps the
// count 33 apart from the model bits.
constexpr uint32_t kGroupModels = 256 | 512 | 1024 | 2048 | 4096 | 8192;

// The row type carries the data type in its low bits and the model bits above them. For example,
// Var(4006, 2, ..., 0.1f, "%") yields type 2 | 768 = 770.
constexpr TRegisterRow Var(int32_t reg, uint32_t type, const char* name, const char* description, float scale,
                           const char* unit = nullptr)
{
    // Reading takes the unit before the scale and an id of 0 between them, so the order here
    // differs from Var's own parameter order.
    return Reading(reg, type | kRowModels, name, description, unit, 0, scale);
}

// A setting row with an editable range. Rows such as "Stat" (4002) get the range 0 to 0, with both
// bounds equal.
constexpr TRegisterRow Item(int32_t reg, uint32_t type, const char* name, const char* description, float minimum,
                            float maximum, const char* unit = nullptr)
{
    // Items use the same 256 | 512 model bits as the variables, not the wider group mask.
    return Setting(reg, type | kRowModels, name, description, minimum, maximum, unit);
}

// clang-format off
constexpr TRegisterRow kVariables[] = {
    Var(4000, 2, "Rej",   "Rejestr poleceń", 1),
    Var(4001, 2, "Nprog", "Numer wersji programu", 1),
    Var(4002, 2, "Stat",  "Status regulatora", 1),
    Var(4003, 2, "StatE", "Status błędów", 1),
    Var(4004, 4, "PV",    "Wartość mierzona PV", 1),
    Var(4005, 4, "SP1",   "Bieżąca wartość zadana SP1", 1),
    Var(4006, 2, "Y1",    "Sygnał sterujący wyjścia 1", 0.1f, "%"),
    Var(4007, 2, "Y2",    "Sygnał sterujący wyjścia 2", 0.1f, "%"),
};

// The items of the three groups follow each other; each group points at its first row.
constexpr TRegisterRow kItems[] = {
    // Group 0, "Konfiguracja"
    Item(4008, 11, "inpt", "Rodzaj wejścia", 0, 13),
    Item(4009, 3,  "r_li", "Rezystancja linii dla Pt100", 0, 200, "Ohm"),
    Item(4010, 14, "CJC",  "Sposób kompensacji zimnych końców", 0, 1),
    Item(4011, 3,  "CJCT", "Temp. zimnych końców przy kompensacji ręcznej", 0, 500),
    Item(4012, 2,  "reso", "Pozycja punktu dziesiętnego", 0, 2),
    Item(4013, 4,  "inLo", "Wsk. dla dolnego progu wejścia analog.", -999, 9999),
    Item(4014, 4,  "inHi", "Wsk. dla górnego progu wejścia analog.", -999, 9999),
    Item(4015, 4,  "SP1L", "Dolne ogran. nastawy SP1 z klawiatury", -9999, 9999),
    Item(4016, 4,  "SP1H", "Górne ogran. nastawy SP1 z klawiatury", -9999, 9999),
    Item(4017, 15, "out1", "Konfiguracja wyjścia 1", 0, 1),
    Item(4018, 16, "o1tY", "Typ wyjścia 1", 0, 6),
    Item(4019, 3,  "to1",  "Okres impulsowania wyjścia 1", 5, 999, "s"),
    Item(4020, 3,  "o1FL", "Y1 dla reg. ciągłej w przyp. uszko. czujnika ", 0, 1000, "%"),
    Item(4021, 17, "out2", "Konfiguracja wyjścia 2", 0, 3),
    Item(4022, 16, "o2ty", "Typ wyjścia 2", 0, 6),
    Item(4023, 3,  "to2",  "Okres impulsowania wyjścia 2", 5, 999, "s"),
    Item(4024, 3,  "o2FL", "Sygnał Y2 gdy błąd czujnika", 0, 1000, "%"),
    Item(4025, 18, "AltY", "Typ alarmu", 0, 5),
    Item(4026, 19, "ALLt", "Pamięć alarmu", 0, 1),
    Item(4027, 19, "ALFL", "Stan wyjścia alarm. w przyp. uszk. czujnika", 0, 1),
    Item(4028, 20, "AoFn", "Wielkość retransmitowana na wyjście ciągłe", 0, 4),
    Item(4029, 4,  "AoLo", "Dolna granica sygnału do retransmisji", -9999, 9999),
    Item(4030, 4,  "AoHi", "Górna granica sygnału do retransmisji", -9999, 9999),
    Item(4031, 21, "bnFn", "Funkcja wejścia binarnego", 0, 5),
    Item(4032, 22, "diSP", "Wielkość wyświetlana na dolnym wyświetlaczu", 0, 2),
    Item(4033, 23, "ALGt", "Algorytm autoadaptacji", 0, 2),
    Item(4034, 24, "FiLt", "Stała czasowa filtra", 0, 8),
    Item(4035, 26, "Par1", "Pierwszy parametr do menu użytkownika", 0, 19),
    Item(4036, 26, "Par2", "Drugi parametr do menu użytkownika", 0, 19),
    Item(4037, 26, "Par3", "Trzeci parametr do menu użytkownika", 0, 19),
    Item(4038, 26, "Par4", "Czwarty parametr do menu użytkownika", 0, 19),
    Item(4039, 26, "Par5", "Piąty parametr do menu użytkownika", 0, 19),
    Item(4040, 2,  "SEC1", "Kod bezpieczeństwa do menu konfiguracji ", 0, 9999),
    // Group 1, "Parametry regulacji"
    Item(4041, 4,  "SP1",  "Wartość zadana SP1", -9999, 9999),
    Item(4042, 4,  "Pb1",  "Zakres proporcjonalności PB1", 0, 9999),
    Item(4043, 2,  "ti1",  "Stała czasowa całkowania TI1", 0, 9999, "s"),
    Item(4044, 2,  "td1",  "Stała czasowa różniczkowania TD1", 0, 9999, "s"),
    Item(4045, 4,  "HY1",  "Histereza HY1", 2, 999),
    Item(4046, 3,  "Y01",  "Korekta sygnału sterującego Y01", 0, 1000, "%"),
    Item(4047, 4,  "ALSP", "Wartość zadana dla alarmu ALSP", -9999, 9999),
    Item(4048, 4,  "ALdv", "Odchyłka od SP1 dla alarmu względnego ALDV", -99999, 99999),
    Item(4049, 4,  "ALHY", "Histereza dla alarmu ALHY", 2, 999),
    Item(4050, 4,  "Hn",   "Strefa rozsunięcia dla reg. grzanie-chłodzenie", 0, 999),
    Item(4051, 4,  "PbC",  "Zakres proporcjonalności PBC", 1, 9999),
    Item(4052, 2,  "tiC",  "Stała czasowa całkowania TIC", 0, 9999, "s"),
    Item(4053, 2,  "tdC",  "Stała czasowa różniczkowania TDC", 0, 9999, "s"),
    Item(4054, 4,  "SP2",  "Wartość zadana SP2", -9999, 9999),
    Item(4055, 4,  "Pb2",  "Zakres proporcjonalności PB2", 0, 9999),
    Item(4056, 2,  "ti2",  "Stała czasowa całkowania TI2", 0, 9999, "s"),
    Item(4057, 2,  "td2",  "Stała czasowa różniczkowania TD2", 0, 9999, "s"),
    Item(4058, 3,  "Y02",  "Korekta sygnału sterującego Y02", 0, 1000, "%"),
    Item(4059, 4,  "ramP", "Prędkość narostu SP1 i SP2 dla miękkiego startu", 0, 9999),
    Item(4060, 25, "SPrr", "Jednostka czasu dla prędkości narostu SP", 0, 1),
    Item(4061, 4,  "ShiF", "Przesunięcie wartości wskazywanej", -999, 999),
    Item(4062, 3,  "PL1",  "Ograniczenie sygnału sterującego na wyjściu 1", 0, 1000, "%"),
    Item(4063, 3,  "PL2",  "Ograniczenie sygnału sterującego na wyjściu 2", 0, 1000, "%"),
    Item(4064, 2,  "SEC2", "Kod bezp. do menu parametrów regulacji", 0, 9999),
    // Group 2, "Parametry Kalverou"
    Item(4000, 10, "Rej",   "Rejestr poleceń", 0, 5),
    Item(4001, 2,  "Nprog", "Numer wersji programu", 100, 999),
    Item(4002, 2,  "Stat",  "Status regulatora", 0, 0),
    Item(4003, 2,  "StatE", "Status błędów ", 0, 0),
    Item(4004, 4,  "PV",    "Wartość mierzona PV", -99999, 99999),
    Item(4005, 4,  "SP1",   "Bieżąca wartość zadana SP1", -99999, 99999),
    Item(4006, 3,  "Y1",    "Sygnał sterujący wyjścia 1", 0, 1000, "%"),
    Item(4007, 3,  "Y2",    "Sygnał sterujący wyjścia 2", 0, 1000, "%"),
};

// Family A: the low byte of the model word is the item count.
constexpr auto kGroups = GroupTable(TItemCount::LowByte, kItems, kVariables, {
    {kGroupModels | 33, "Konfiguracja", 4008, 33, 0, 0},
    {kGroupModels | 24, "Parametry regulacji", 4041, 24, 0, 0},
    {kGroupModels | 8, "Parametry Kalverou", 4000, 8, 0, 0},
});
// clang-format on

const TKindMask kModels[] = {{kKindAmbro, 256}};

// Rows of data type 3 are shown as tenths, and rows of type 4 use the decimal point read from the
// status register.
const TTypeFormat kFormats[] = {
    {3, TValueFormat::Tenths},
    {4, TValueFormat::DecimalPoint},
};

// This is the "Stat" row of kVariables, which is also repeated as an item in group 2.
constexpr int kStatusRegister = 4002;

// Bits 5 and 6 of the status register give the decimal point of the scaled values.
void StatusSeen(TDriver& d, int reg, double value)
{
    // Example: a status of 96 gives 96 >> 5 = 3, and 3 & 3 = 3 decimal places. A status of 32
    // gives 1. The int cast truncates, and the mask keeps the result between 0 and 3.
    if (reg == kStatusRegister)
        d.SetDecimalPoint((int(value) >> 5) & 3);
}

// Scaled values (data type 4) arrive as integers; the decimal point places the point.
double ScaledValue(const TDriver& d, const TZmienna& v, double value)
{
    // Values of any other kind are returned unchanged.
    if (v.kind != 4)
        return value;
    // With a point of 0 the loop does not run and the value is divided by 1. With a point of 2, a
    // raw 1234 becomes 12.34.
    double f = 1.0;
    for (int i = 0; i < d.DecimalPoint(); ++i)
        f *= 10.0;
    return value / f;
}

// The first register 4000 and the block count 8 cover exactly the eight rows 4000 to 4007 of
// kVariables. The data type names are separated by '\r', eight in all.
const TDriverFamily kAmbro{
    .className = kClassAmbro,
    .models = kModels,
    .rows = kVariables,
    .groups = kGroups,
    .firstRegister = 4000,
    .blockCount = 8,
    .listBase = 54093,
    .formats = kFormats,
    .dataTypeNames = "unsigned int\rint\rint\rpint\rint\rint\rint\rint",
    .hooks = {.registerSeen = StatusSeen, .storedValue = ScaledValue},
};

} // namespace

// Returns a reference to the namespace-scope constant, so it stays valid for the whole run of the
// program.
const TDriverFamily& AmbroFamily() { return kAmbro; }

// The kind code is passed on to TDriver together with the family, which matches it against
// kModels.
TAmbro::TAmbro(const char* name, const char* description, int32_t kindCode)
    : TDriver(kAmbro, name, description, kindCode)
{
}

// Uses the defaulted copy constructor. The caller receives a new heap object.
TZmienna* TAmbro::Clone() const { return new TAmbro(*this); }

} // namespace kalvero
