/*
 * Declares the Kovra and Pexa tables and hands them to the shared driver engine through
 * kKovraFamily; TKovra only passes that family to TDriver and clones itself. Each row's type word
 * ORs a value type below 256 with the model bits kKovra (256) and kPexa (512). This makes the rows
 * for inputs 3 and 4, the OC outputs and their extremes belong to the Pexa alone. Groups carry
 * their item count in the low byte of the group's model word (family A). The family takes its
 * areas, formats and the read-only span 7500 to 7599 from KovraPolicy.h.
 */
#include "kalvero/devices/Kovra.h"

#include "kalvero/devices/KovraPolicy.h"

namespace kalvero {

namespace {

// The model bits start at 256, so they sit above every value type in the same word.
constexpr uint32_t kKovra = 256;
// The second model, with four inputs and the OC outputs.
constexpr uint32_t kPexa = 512;
// Marks rows that both models have.
constexpr uint32_t kBoth = kKovra | kPexa;

// The caller ORs type and models together; readings carry no unit, only their string-table id.
constexpr TRegisterRow Var(int32_t reg, uint32_t type, const char* name, const char* description, uint16_t id)
{
    return Reading(reg, type, name, description, nullptr, id);
}

// Settings have no unit or id; the minimum and maximum go to Setting as the row's limits.
constexpr TRegisterRow Item(int32_t reg, uint32_t type, const char* name, const char* description, float minimum,
                            float maximum)
{
    return Setting(reg, type, name, description, minimum, maximum);
}

// clang-format off
constexpr TRegisterRow kVariables[] = {
    Var(7500, 7 | kBoth, "Id",    "Identyfikator", 54268),
    Var(7501, 7 | kBoth, "Stat1", "Status1", 54269),
    Var(7502, 7 | kBoth, "Stat2", "Status2", 54270),
    Var(7503, 4 | kBoth, "W1",    "Wejście 1", 54271),
    Var(7504, 4 | kBoth, "W2",    "Wejście 2", 54272),
    Var(7505, 4 | kPexa, "W3",    "Wejście 3", 54273),
    Var(7506, 4 | kPexa, "W4",    "Wejście 4", 54274),
    Var(7507, 4 | kBoth, "WF",    "Wartość wyliczona", 54275),
    Var(7508, 4 | kBoth, "Min1",  "Wejście 1 - minimum", 54276),
    Var(7509, 4 | kBoth, "Max1",  "Wejście 1 - maksimum", 54277),
    Var(7510, 4 | kBoth, "Min2",  "Wejście 2 - minimum", 54278),
    Var(7511, 4 | kBoth, "Max2",  "Wejście 2 - maksimum", 54279),
    Var(7512, 4 | kPexa, "Min3",  "Wejście 3 - minimum", 54280),
    Var(7513, 4 | kPexa, "Max3",  "Wejście 3 - maksimum", 54281),
    Var(7514, 4 | kPexa, "Min4",  "Wejście 4 - minimum", 54282),
    Var(7515, 4 | kPexa, "Max4",  "Wejście 4 - maksimum", 54283),
    Var(7516, 4 | kBoth, "MinWF", "Wartość wyliczona - minimum", 54284),
    Var(7517, 4 | kBoth, "MaxWF", "Wartość wyliczona - maksimum", 54285),
};

// The groups follow one another without gaps from 7600 to 7670, so a group's first register plus
// its count in kGroups gives the next group's start. For example, Wejście 1 at 7605 with 8 rows
// ends at 7612, and Wejście 2 begins at 7613.
constexpr TRegisterRow kItems[] = {
    // Group 0
    Item(7600, 7 | kBoth,  "Id",    "Identyfikator urządzenia", 1, 6500),
    Item(7601, 10 | kBoth, "Baud",  "Prędkość transmisji", 0, 6),
    Item(7602, 11 | kBoth, "Tryb",  "Tryb Modbusa", 0, 7),
    Item(7603, 7 | kBoth,  "Adres", "Adres", 1, 247),
    Item(7604, 12 | kBoth, "OK",    "Zastosuj", 0, 1),
    // Group 1
    Item(7605, 13 | kBoth, "OnW1",  "Włączenie wejścia 1", 0, 1),
    Item(7606, 19 | kBoth, "TypW1", "Typ wejścia 1", 0, 1),
    Item(7607, 4 | kBoth,  "CntW1", "Czas uśredniania pomiaru wejścia 1", 0.1f, 6500),
    Item(7608, 13 | kBoth, "IndW1", "Charakterystyka indywidualna wejścia 1", 0, 1),
    Item(7609, 4 | kBoth,  "X1W1",  "X1 - wartość mierzona na W1", -99999, 99999),
    Item(7610, 4 | kBoth,  "Y1W1",  "Y1 - wartość oczekiwana na W1", -99999, 99999),
    Item(7611, 4 | kBoth,  "X2W1",  "X2 - wartość mierzona na W1", -99999, 99999),
    Item(7612, 4 | kBoth,  "Y2W1",  "Y2 - wartość oczekiwana na W1", -99999, 99999),
    // Group 2: the averaging time exists in the Pexa alone
    Item(7613, 13 | kBoth, "OnW2",  "Włączenie wejścia 2", 0, 1),
    Item(7614, 19 | kBoth, "TypW2", "Typ wejścia 2", 0, 1),
    Item(7615, 4 | kPexa,  "CntW2", "Czas uśredniania pomiaru wejścia 2", 0.1f, 6500),
    Item(7616, 13 | kBoth, "IndW2", "Charakterystyka indywidualna wejścia 2", 0, 1),
    Item(7617, 4 | kBoth,  "X1W2",  "X1 - wartość mierzona na W2", -99999, 99999),
    Item(7618, 4 | kBoth,  "Y1W2",  "Y1 - wartość oczekiwana na W2", -99999, 99999),
    Item(7619, 4 | kBoth,  "X2W2",  "X2 - wartość mierzona na W2", -99999, 99999),
    Item(7620, 4 | kBoth,  "Y2W2",  "Y2 - wartość oczekiwana na W2", -99999, 99999),
    // Group 3
    Item(7621, 13 | kPexa, "OnW3",  "Włączenie wejścia 3", 0, 1),
    Item(7622, 19 | kPexa, "TypW3", "Typ wejścia 3", 0, 1),
    Item(7623, 4 | kPexa,  "CntW3", "Czas uśredniania pomiaru wejścia 3", 0.1f, 6500),
    Item(7624, 13 | kPexa, "IndW3", "Charakterystyka indywidualna wejścia 3", 0, 1),
    Item(7625, 4 | kPexa,  "X1W3",  "X1 - wartość mierzona na W3", -99999, 99999),
    Item(7626, 4 | kPexa,  "Y1W3",  "Y1 - wartość oczekiwana na W3", -99999, 99999),
    Item(7627, 4 | kPexa,  "X2W3",  "X2 - wartość mierzona na W3", -99999, 99999),
    Item(7628, 4 | kPexa,  "Y2W3",  "Y2 - wartość oczekiwana na W3", -99999, 99999),
    // Group 4
    Item(7629, 13 | kPexa, "OnW4",  "Włączenie wejścia 4", 0, 1),
    Item(7630, 19 | kPexa, "TypW4", "Typ wejścia 4", 0, 1),
    Item(7631, 4 | kPexa,  "CntW4", "Czas uśredniania pomiaru wejścia 4", 0.1f, 6500),
    Item(7632, 13 | kPexa, "IndW4", "Charakterystyka indywidualna wejścia 4", 0, 1),
    Item(7633, 4 | kPexa,  "X1W4",  "X1 - wartość mierzona na W4", -99999, 99999),
    Item(7634, 4 | kPexa,  "Y1W4",  "Y1 - wartość oczekiwana na W4", -99999, 99999),
    Item(7635, 4 | kPexa,  "X2W4",  "X2 - wartość mierzona na W4", -99999, 99999),
    Item(7636, 4 | kPexa,  "Y2W4",  "Y2 - wartość oczekiwana na W4", -99999, 99999),
    // Group 5
    Item(7637, 14 | kBoth, "A",     "Parametr A", 0, 12),
    Item(7638, 14 | kBoth, "B",     "Parametr B", 0, 12),
    Item(7639, 14 | kBoth, "C",     "Parametr C", 0, 12),
    Item(7640, 14 | kBoth, "D",     "Parametr D", 0, 12),
    Item(7641, 15 | kBoth, "Opr1",  "Operator 1", 0, 3),
    Item(7642, 15 | kBoth, "Opr2",  "Operator 2", 0, 3),
    Item(7643, 15 | kBoth, "Opr3",  "Operator 3", 0, 3),
    Item(7644, 16 | kBoth, "OprWF", "Operator WF", 0, 3),
    // Group 6
    Item(7645, 17 | kPexa, "OC1",    "Wielkość wejściowa dla wyjścia 1", 0, 4),
    Item(7646, 18 | kPexa, "TypOC1", "Typ wyjścia 1", 0, 4),
    Item(7647, 4 | kPexa,  "PrlOC1", "Próg dolny zadziałania wyjścia 1", -99999, 99999),
    Item(7648, 4 | kPexa,  "PrhOC1", "Próg górny zadziałania wyjścia 1", -99999, 99999),
    Item(7649, 7 | kPexa,  "DlyOC1", "Opóźnienie zadziałania wyjścia 1 [s]", 0, 6500),
    Item(7650, 17 | kPexa, "OC2",    "Wielkość wejściowa dla wyjścia 2", 0, 4),
    Item(7651, 18 | kPexa, "TypOC2", "Typ wyjścia 2", 0, 4),
    Item(7652, 4 | kPexa,  "PrlOC2", "Próg dolny zadziałania wyjścia 2", -99999, 99999),
    Item(7653, 4 | kPexa,  "PrhOC2", "Próg górny zadziałania wyjścia 2", -99999, 99999),
    Item(7654, 7 | kPexa,  "DlyOC2", "Opóźnienie zadziałania wyjścia 2 [s]", 0, 6500),
    // Group 7
    Item(7655, 12 | kBoth, "DelMin1",   "Kasowanie minimum wejścia 1", 0, 1),
    Item(7656, 12 | kBoth, "DelMax1",   "Kasowanie maksimum wejścia 1", 0, 1),
    Item(7657, 12 | kBoth, "DelMin2",   "Kasowanie minimum wejścia 2", 0, 1),
    Item(7658, 12 | kBoth, "DelMax2",   "Kasowanie maksimum wejścia 2", 0, 1),
    Item(7659, 12 | kPexa, "DelMin3",   "Kasowanie minimum wejścia 3", 0, 1),
    Item(7660, 12 | kPexa, "DelMax3",   "Kasowanie maksimum wejścia 3", 0, 1),
    Item(7661, 12 | kPexa, "DelMin4",   "Kasowanie minimum wejścia 4", 0, 1),
    Item(7662, 12 | kPexa, "DelMax4",   "Kasowanie maksimum wejścia 4", 0, 1),
    Item(7663, 12 | kBoth, "DelMinWF",  "Kasowanie minimum wejścia WF", 0, 1),
    Item(7664, 12 | kBoth, "DelMaxWF",  "Kasowanie maksimum wejścia WF", 0, 1),
    Item(7665, 12 | kBoth, "DelMinMax", "Kasowanie ekstremów", 0, 1),
    // Group 8
    Item(7666, 4 | kBoth,  "KompW1", "Rezystancja przewodów czujnik na wejściu 1", 0, 40),
    Item(7667, 4 | kBoth,  "KompW2", "Rezystancja przewodów czujnik na wejściu 2", 0, 40),
    Item(7668, 4 | kPexa,  "KompW3", "Rezystancja przewodów czujnik na wejściu 3", 0, 40),
    Item(7669, 4 | kPexa,  "KompW4", "Rezystancja przewodów czujnik na wejściu 4", 0, 40),
    Item(7670, 12 | kBoth, "Standardowe", "Przywrócenie parametrów fabrycznych", 0, 1),
};

// Family A: the low byte of the model word counts the items. Group 9 shows the measured rows.
constexpr auto kGroups = GroupTable(TItemCount::LowByte, kItems, kVariables, {
    {kBoth | 5, "Parametry komunikacyjne", 7600, 5, 0, 54286},
    {kBoth | 8, "Wejście 1", 7605, 8, 0, 54287},
    {kBoth | 8, "Wejście 2", 7613, 8, 0, 54288},
    {kPexa | 8, "Wejście 3", 7621, 8, 0, 54289},
    {kPexa | 8, "Wejście 4", 7629, 8, 0, 54290},
    {kBoth | 8, "Funkcje matematyczne", 7637, 8, 0, 54291},
    {kPexa | 10, "Wyjścia OC", 7645, 10, 0, 54292},
    {kBoth | 11, "Kasowanie ekstremów", 7655, 11, 0, 54293},
    {kBoth | 5, "Serwis", 7666, 5, 0, 54294},
    {kBoth | 18, "Parametry Kalverou", 7500, 18, 0, 54295, TRowsFrom::Variables},
});
// clang-format on

const TKindMask kModels[] = {{kKindKovra, uint16_t(kKovra)}, {kKindPexa, uint16_t(kPexa)}};

// blockCount 18 matches the eighteen variables 7500 to 7517 that start at firstRegister. listLast
// 19 is the highest type any row in kItems uses. No itemCount or groupRead is set, so those fields
// keep their defaults. With kKovraFormats, type 4 values show with four-step precision and type 7
// values (identifiers, statuses, addresses, delays) show as whole numbers.
const TDriverFamily kKovraFamily{
    .className = kClassKovra,
    .models = kModels,
    .rows = kVariables,
    .groups = kGroups,
    .firstRegister = 7500,
    .blockCount = 18,
    .listBase = 54187,
    .listLast = 19,
    .formats = kKovraFormats,
    .areas = kKovraAreas,
    .readOnlyRegisters = kKovraReadOnly,
};

} // namespace

// Gives other code the same static family object that the constructor passes to TDriver.
const TDriverFamily& KovraFamily() { return kKovraFamily; }

// All behaviour comes from kKovraFamily; the class adds no fields, so the defaulted copy
// constructor is enough for Clone.
TKovra::TKovra(const char* name, const char* description, int32_t kindCode)
    : TDriver(kKovraFamily, name, description, kindCode)
{
}

// Returns a new TKovra, allocated with new and copied from this one.
TZmienna* TKovra::Clone() const { return new TKovra(*this); }

} // namespace kalvero
