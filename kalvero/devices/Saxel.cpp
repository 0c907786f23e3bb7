/*
 * Describes the SaxelW transducer to the driver engine: 26 measured rows from 7500, 22 settings
 * from 7600 in four groups, and a fifth group showing the measured rows. All of it is bound into
 * one TDriverFamily that every TSaxelW instance receives. Unlike the Rumbo tables there is a
 * single model, each row carries its own description string number, and the value formats,
 * register areas and read-only span come from KovraPolicy.h.
 */
#include "kalvero/devices/Saxel.h"

#include "kalvero/devices/KovraPolicy.h"

namespace kalvero {

namespace {

// Readings and group entries carry both bits, settings only kSaxel, the one bit kModels assigns to
// the SaxelW kind.
constexpr uint32_t kRows = 256 | 512;
constexpr uint32_t kSaxel = 256;

// Each reading carries a description string number; they run from 53423 to 53448 in row order, one
// per register.
constexpr TRegisterRow Var(int32_t reg, uint32_t type, const char* name, const char* description, uint16_t id,
                           const char* unit = nullptr)
{
    return Reading(reg, type | kRows, name, description, unit, id);
}

// Settings must state their range; there is no default here as in the Rumbo tables.
constexpr TRegisterRow Item(int32_t reg, uint32_t type, const char* name, const char* description, float minimum,
                            float maximum)
{
    return Setting(reg, type | kSaxel, name, description, minimum, maximum);
}

// clang-format off
constexpr TRegisterRow kVariables[] = {
    Var(7500, 7, "Id",      "Identyfikator", 53423),
    Var(7501, 4, "T",       "Temperatura", 53424, "°C"),
    Var(7502, 4, "Td",      "Punkt rosy", 53425, "°C"),
    Var(7503, 4, "Tf",      "Punkt szronu", 53426, "°C"),
    Var(7504, 4, "RH",      "Wilgotność względna", 53427, "%"),
    Var(7505, 4, "a",       "Wilgotność bezwzględna", 53428, "g/m3"),
    Var(7506, 4, "X",       "Skład mieszaniny", 53429, "g/kg"),
    Var(7507, 4, "Ppw",     "Prężność pary wodnej", 53430, "mbar"),
    Var(7508, 4, "Ew",      "Entalpia właściwa", 53431, "kJ/kg"),
    Var(7509, 4, "MinT",    "Minimum temperatury", 53432),
    Var(7510, 4, "MaxT",    "Maksimum temperatury", 53433),
    Var(7511, 4, "MinTd",   "Minimum punktu rosy", 53434),
    Var(7512, 4, "MaxTd",   "Maksimum punktu rosy", 53435),
    Var(7513, 4, "MinTf",   "Minimum punktu szronu", 53436),
    Var(7514, 4, "MaxTf",   "Maksimum punktu szronu", 53437),
    Var(7515, 4, "MinRH",   "Minimum wilgotności względnej", 53438),
    Var(7516, 4, "MaxRH",   "Maksimum wilgotności względnej", 53439),
    Var(7517, 4, "Min_a",   "Minimum wilgotności bezwzględnej", 53440),
    Var(7518, 4, "Max_a",   "Maksimum wilgotności bezwzględnej", 53441),
    Var(7519, 4, "Min_X",   "Minimum składu mieszaniny", 53442),
    Var(7520, 4, "Max_X",   "Maksimum składu mieszaniny", 53443),
    Var(7521, 4, "Min_Pws", "Minimum prężności pary wodnej", 53444),
    Var(7522, 4, "Max_Pws", "Maksimum prężności pary wodnej", 53445),
    Var(7523, 4, "Min_h",   "Minimum entalpii", 53446),
    Var(7524, 4, "Max_h",   "Maksimum entalpii", 53447),
    Var(7525, 7, "Status",  "Stan wyjścia OC", 53448),
};

// The passwords are secret: never shown, never saved in parameter files.
constexpr TRegisterRow kItems[] = {
    // Group 0
    Item(7600, 7, "Id",    "Identyfikator urządzenia", 1, 6500),
    Item(7601, 7 | rfSecret, "Pass",  "Hasło dostępu", -99999, 99999),
    Item(7602, 7 | rfSecret, "PassA", "Aktualne hasło dostępu", -99999, 99999),
    Item(7603, 4, "Po",    "Wartość ciśnienia odniesienia", 500, 1200),
    Item(7604, 4, "tp",    "Czas pomiaru w minutach", 0.1f, 60),
    // Group 1
    Item(7605, 10, "Baud",     "Prędkość transmisji", 2, 4),
    Item(7606, 11, "Tryb",     "Tryb Modbusa", 4, 7),
    Item(7607, 7,  "Adres",    "Adres urządzenia", 1, 247),
    Item(7608, 12, "Zastosuj", "Akceptacja zmiany parametrów transmisji", 0, 1),
    // Group 2
    Item(7609, 17, "OC",    "Wielkość wejściowa dla wyjścia OC", 0, 7),
    Item(7610, 18, "TypOC", "Typ wyjścia OC", 0, 4),
    Item(7611, 4,  "PrlOC", "Próg dolny zadziałania wyjścia OC", -99999, 99999),
    Item(7612, 4,  "PrhOC", "Próg górny zadziałania wyjścia OC", -99999, 99999),
    Item(7613, 4,  "DlyOC", "Opóźnienie zadziałania wyjścia OC [s]", 0, 999.9f),
    // Group 3
    Item(7614, 12, "Kas",     "Kasowanie ekstremów", 0, 1),
    Item(7615, 4,  "Kal_T11", "Temp. dla dolnego punktu kalib.", -30, 85),
    Item(7616, 4,  "Kal_T12", "Wsp. kalibracji dla dolnego punktu kalib.", 0, 500),
    Item(7617, 4,  "Kal_T21", "Temp. dla górnego punktu kalib.", -30, 85),
    Item(7618, 4,  "Kal_T22", "Wsp. kalibracji dla górnego punktu kalib.", 0, 500),
    Item(7619, 4,  "Offset",  "Przes. charak. czujnika temp.", -30, 85),
    Item(7620, 4,  "dRH",     "Nachy. charak. czujnika wilgotności", 0.02f, 0.04f),
    Item(7621, 4,  "OffRH",   "Przes. charak. czujnika wilgotności", 0.6f, 1),
};

// With LowByte, kRows has no bits below 256, so the low byte of each first field is the group's
// row count. For example, kRows | 8 = 776 has low byte 8 for the eight Serwis rows 7614 to 7621.
// The last number is the group's string, continuing the description numbers at 53449 to 53453.
constexpr auto kGroups = GroupTable(TItemCount::LowByte, kItems, kVariables, {
    {kRows | 5, "Parametry", 7600, 5, 0, 53449},
    {kRows | 4, "Komunikacja", 7605, 4, 0, 53450},
    {kRows | 5, "Wyjście OC", 7609, 5, 0, 53451},
    {kRows | 8, "Serwis", 7614, 8, 0, 53452},
    {kRows | 26, "Parametry Kalverou", 7500, 26, 0, 53453, TRowsFrom::Variables},
});
// clang-format on

const TKindMask kModels[] = {{kKindSaxelW, uint16_t(kSaxel)}};

// blockCount 26 equals the number of measured rows, and listLast 18 the highest type in kItems.
const TDriverFamily kSaxelFamily{
    .className = kClassSaxelW,
    .models = kModels,
    .rows = kVariables,
    .groups = kGroups,
    .firstRegister = 7500,
    .blockCount = 26,
    .blockLimit = 30,
    .listBase = 53392,
    .listLast = 18,
    .formats = kKovraFormats,
    .areas = kKovraAreas,
    .readOnlyRegisters = kKovraReadOnly,
};

} // namespace

const TDriverFamily& SaxelFamily() { return kSaxelFamily; }

// Binds the instance to kSaxelFamily; the header defaults the kind to kKindSaxelW, the one kind in
// kModels.
TSaxelW::TSaxelW(const char* name, const char* description, int32_t kindCode)
    : TDriver(kSaxelFamily, name, description, kindCode)
{
}

// Returns a new object made by the defaulted copy constructor, keeping the family binding.
TZmienna* TSaxelW::Clone() const { return new TSaxelW(*this); }

} // namespace kalvero
