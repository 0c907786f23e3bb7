/*
 * Defines all six Gisko meters in one set of tables. Each row carries bits for the models that
 * have it, and kModels maps kinds to those bits. Every format uses letter 'f' and function 6, with
 * types 10 to 23 as pick lists. The listOf hook ListOfType turns an item type into a list number
 * and picks the type 10 list by the driver's kind. TGisko overrides ValueWithUnit: item 0 of a
 * group starts a read of that group, and any other item returns its cached value, formatted with
 * its unit according to its data type.
 */
#include "kalvero/devices/Gisko.h"

#include <cmath>

#include "common/novalue/NoValue.h"
#include "platform/cnum/CNumber.h"

namespace kalvero {

namespace {

// One bit per meter model from 256 upward; kModels pairs each kind with its bit, and All marks
// rows that every model has.
constexpr uint32_t T = 256, S = 512, H = 1024, O = 2048, P = 4096, B = 8192;
constexpr uint32_t All = T | S | H | O | P | B;
// Used as the plus and minus limit of items whose range is left open.
constexpr float Huge = 1e20f;

// Measured row, always data type 4 with no description; models restricts it to the meters that
// have it: O for Count, hour and L_hour, and P for the electrical quantities.
constexpr TRegisterRow Var(int32_t reg, uint32_t models, const char* name, uint16_t id, const char* unit = nullptr)
{
    return Reading(reg, 4 | models, name, nullptr, unit, id);
}

// models defaults to All and no item here overrides it; only the group masks restrict groups 5 and
// 6 to models P and B.
constexpr TRegisterRow Item(int32_t reg, uint32_t type, const char* name, const char* description, float minimum,
                            float maximum, const char* unit = nullptr, uint32_t models = All)
{
    return Setting(reg, type | models, name, description, minimum, maximum, unit);
}

// An item whose limits (and, where marked, description) the meters' documentation leaves open:
// ours, chosen from the meter's display range or the size of its list.
constexpr TRegisterRow Own(int32_t reg, uint32_t type, const char* name, const char* description, float minimum,
                           float maximum, const char* unit = nullptr, uint32_t models = All)
{
    // Builds exactly the row Item would; the separate name only marks which rows carry our own
    // limits.
    return Item(reg, type, name, description, minimum, maximum, unit, models);
}

// clang-format off
constexpr TRegisterRow kVariables[] = {
    Var(7500, All, "Id",     53088),
    Var(7501, All, "Stat",   53089),
    Var(7502, All, "WyA",    53090, "%"),
    Var(7503, All, "Min",    53091),
    Var(7504, All, "Max",    53092),
    Var(7505, All, "Curr",   53093),
    Var(7506, O,   "Count",  53094),
    Var(7507, O,   "hour",   53095),
    Var(7508, O,   "L_hour", 53096),
    Var(7509, P,   "U",      53097, "V"),
    Var(7510, P,   "I",      53098, "A"),
    Var(7511, P,   "P",      53099, "W"),
    Var(7512, P,   "Q",      53100, "VAr"),
    Var(7513, P,   "S",      53101, "VA"),
    Var(7514, P,   "PF",     53102),
    Var(7515, P,   "Tg",     53103),
    Var(7516, P,   "Fi",     53104, "st."),
    Var(7517, P,   "Freq",   53105, "Hz"),
    Var(7518, P,   "E_eP",   53106, "Wh"),
    Var(7519, P,   "E_eQ",   53107, "VArh"),
    Var(7520, P,   "E_eS",   53108, "VAh"),
    Var(7521, P,   "Pav",    53109, "W"),
    Var(7522, P,   "Uav",    53110, "V"),
    Var(7523, P,   "Fav",    53111, "Hz"),
    Var(7524, P,   "Hour",   53112),
};

// Each group's rows are contiguous: 7600-7619, 7620-7631, 7632-7637 and 7638-7647, then the minima
// and maxima at 7525-7548 and the single row 7648.
constexpr TRegisterRow kItems[] = {
    // Group 0, "Parametry wejściowe"
    Item(7600, 7,  "Id",   "Identyfikator urządzenia", 1, 6500),
    Item(7601, 10, "tYP",  "Rodzaj sygnału wejściowego", 0, 15),
    Own (7602, 21, "Ranu", "Zakres wejściowy napięciowy", 0, 1),
    Own (7603, 22, "Rani", "Zakres wejściowy prądowy", 0, 1),
    Item(7604, 7,  "Tru",  "Przekładnia napięciowa", 0, 99999),
    Item(7605, 7,  "Tri",  "Przekładnia prądowa", 0, 99999),
    Own (7606, 20, "Aur",  "Rodzaj uśredniania", 0, 1),
    Item(7607, 7,  "Ual",  "Ilość pomiarów", 1, 99999),
    Item(7608, 4,  "Con",  "Rodzaj kompensacji", -19999, 19999),
    Own (7609, 15, "SCAL", "Rodzaj przeskalowania wejścia", 0, 1),
    Own (7610, 4,  "ConS", "Stała przeskalowująca we.", -19999, 19999),
    Own (7611, 16, "E_In", "Zezwolwnie na zewnętrzne funkcje", 0, 1),
    Own (7612, 7,  "Auto", "Automatyczne zerowanie liczników", 0, 1),
    Item(7613, 7,  "d_P",  "Punkt dziesiętny", 0, 4),
    Item(7614, 7,  "Cnt",  "Liczba pomiarów", 0, 19999),
    Own (7615, 16, "Ind",  "Charakterystyka indywidualna", 0, 1),
    Item(7616, 4,  "H1",   "Wartość mierzona H1", -Huge, Huge),
    Item(7617, 4,  "Y1",   "Wartość wyświetlana Y1", -Huge, Huge),
    Item(7618, 4,  "H2",   "Wartość mierzona H2", -Huge, Huge),
    Item(7619, 4,  "Y2",   "Wartość wyświetlana Y2", -Huge, Huge),
    // Group 1, "Parametry alarmów"
    Item(7620, 10, "P_a1", "Wielkość wejściowa dla alarmu 1", 0, 14),
    Own (7621, 4,  "PrL1", "Dolny próg alarmu 1", -19999, 99999),
    Own (7622, 4,  "PrH1", "Górny próg alarmu 1", -19999, 99999),
    Item(7623, 17, "tYP1", "Typ alarmu 1", 0, 4),
    Item(7624, 7,  "dLY1", "Opóźnienie działania alarmu 1", 0, 99999),
    Own (7625, 16, "LED1", "Podtrzymanie sygnalizacji alarmu 1", 0, 1),
    Item(7626, 10, "P_a2", "Wielkość wejściowa dla alarmu 2", 0, 14),
    Own (7627, 4,  "PrL2", "Dolny próg alarmu 2", -19999, 99999),
    Own (7628, 4,  "PrH2", "Górny próg alarmu 2", -19999, 99999),
    Item(7629, 17, "tYP2", "Typ alarmu 2", 0, 4),
    Item(7630, 7,  "dLY2", "Opóźnienie działania alarmu 2", 0, 99999),
    Own (7631, 16, "LED2", "Podtrzymanie sygnalizacji alarmu 2", 0, 1),
    // Group 2, "Wyjścia analogowe"
    Item(7632, 19, "tyPO", "Wyjście impulsowe - wielkość", 0, 2),
    Own (7633, 7,  "ConO", "Stała przez którą dzielony jest sygnał we.", 1, 99999),
    Item(7634, 10, "P_an", "Wielkość na wyjściu analogowym", 0, 14),
    Own (7635, 18, "tYPA", "Wyjście analogowe - typ", 0, 1),
    Own (7636, 4,  "AnL",  "Wyjście analogowe - próg dolny", -19999, 99999),
    Own (7637, 4,  "AnH",  "Wyjście analogowe - próg górny", -19999, 99999),
    // Group 3, "Parametry serwisowe"
    Item(7638, 4,  "hour",   "Zegar czasu rzeczywistego", 0, 2359),
    Own (7639, 16, "JEd",    "Jednostka", 0, 1),                        // description ours
    Own (7640, 16, "DelMin", "Kasowanie wartości minimalnej", 0, 1),    // description ours
    Own (7641, 16, "DelMax", "Kasowanie wartości maksymalnej", 0, 1),   // description ours
    Item(7642, 23, "Zer",    "Start,stop,zerowanie ", 0, 3),
    Own (7643, 16, "CEnP",   "Kasowanie energii czynnej", 0, 1),        // description ours
    Own (7644, 16, "CEnq",   "Kasowanie energii biernej", 0, 1),        // description ours
    Own (7645, 16, "CEnS",   "Kasowanie energii pozornej", 0, 1),       // description ours
    Own (7646, 16, "CPAu",   "Kasowanie mocy 15 minutowej", 0, 1),      // description ours
    Own (7647, 16, "CUAu",   "Kasowanie napięcia 10 minutowego", 0, 1), // description ours
    // Group 5, "Minima i maksima": descriptions and units ours
    Own(7525, 4, "Umin",   "Napięcie - minimum", -Huge, Huge, "V"),
    Own(7526, 4, "Umax",   "Napięcie - maksimum", -Huge, Huge, "V"),
    Own(7527, 4, "Imin",   "Prąd - minimum", -Huge, Huge, "A"),
    Own(7528, 4, "Imax",   "Prąd - maksimum", -Huge, Huge, "A"),
    Own(7529, 4, "Pmin",   "Moc czynna - minimum", -Huge, Huge, "W"),
    Own(7530, 4, "Pmax",   "Moc czynna - maksimum", -Huge, Huge, "W"),
    Own(7531, 4, "Qmin",   "Moc bierna - minimum", -Huge, Huge, "VAr"),
    Own(7532, 4, "Qmax",   "Moc bierna - maksimum", -Huge, Huge, "VAr"),
    Own(7533, 4, "Smin",   "Moc pozorna - minimum", -Huge, Huge, "VA"),
    Own(7534, 4, "Smax",   "Moc pozorna - maksimum", -Huge, Huge, "VA"),
    Own(7535, 4, "PFmin",  "Współczynnik mocy - minimum", -Huge, Huge),
    Own(7536, 4, "PFmax",  "Współczynnik mocy - maksimum", -Huge, Huge),
    Own(7537, 4, "tFmin",  "tg fi - minimum", -Huge, Huge),
    Own(7538, 4, "tFmax",  "tg fi - maksimum", -Huge, Huge),
    Own(7539, 4, "Fimin",  "Przesunięcie fazowe - minimum", -Huge, Huge, "°"),
    Own(7540, 4, "Fimax",  "Przesunięcie fazowe - maksimum", -Huge, Huge, "°"),
    Own(7541, 4, "f_min",  "Częstotliwość - minimum", -Huge, Huge, "Hz"),
    Own(7542, 4, "f_max",  "Częstotliwość - maksimum", -Huge, Huge, "Hz"),
    Own(7543, 4, "Pavmin", "Moc 15 minutowa - minimum", -Huge, Huge, "W"),
    Own(7544, 4, "Pavmax", "Moc 15 minutowa - maksimum", -Huge, Huge, "W"),
    Own(7545, 4, "Uavmin", "Napięcie 10 minutowe - minimum", -Huge, Huge, "V"),
    Own(7546, 4, "Uavmax", "Napięcie 10 minutowe - maksimum", -Huge, Huge, "V"),
    Own(7547, 4, "Favmin", "Częstotliwość 10 sekundowa - minimum", -Huge, Huge, "Hz"),
    Own(7548, 4, "Favmax", "Częstotliwość 10 sekundowa - maksimum", -Huge, Huge, "Hz"),
    // Group 6, "Ustawienie wartości wyświetlanej"
    Item(7648, 4, "Synop", "Wartość wyświetlana", -Huge, Huge),
};

// Named once so that the group table and the family's itemCount use the same setting.
constexpr TItemCount kItemCount = TItemCount::Registers;

// The register count is the item count; group 4 shows the measured rows themselves.
constexpr auto kGroups = GroupTable(kItemCount, kItems, kVariables, {
    {All, nullptr, 7600, 20, 0, 53113},
    {All, nullptr, 7620, 12, 0, 53114},
    {All, nullptr, 7632, 6, 0, 53115},
    {All, nullptr, 7638, 10, 0, 53116},
    {All, nullptr, 7500, 25, 0, 53117, TRowsFrom::Variables},
    {P, "Minima i maksima", 7525, 24, 0, 0},
    {B, "Ustawienie wartości wyświetlanej", 7648, 1, 0, 0},
});
// clang-format on

const TKindMask kModels[] = {
    {kKindGiskoT, T}, {kKindGiskoS, S}, {kKindGiskoH, H}, {kKindGiskoO, O}, {kKindGiskoP, P}, {kKindGiskoB, B},
};

// Every parameter travels as a float in one register number, with function 6.
constexpr TTypeFormat ListType(uint8_t type)
{
    // Every list type is shown and written as a pick list, read with letter 'f' and function 6
    // like the fixed types.
    return TTypeFormat{.type = type, .format = TValueFormat::PickList, .write = TWriteEncoding::PickList,
                       .letter = 'f', .function = 6};
}
// Types 4, 6 and 7 keep their own display (four-step precision, date and time, whole number);
// types 10 to 23 are pick lists, and the family's listLast 23 matches the last of them.
const TTypeFormat kFormats[] = {
    {.type = 4, .format = TValueFormat::FourStep, .letter = 'f', .function = 6},
    {.type = 6, .format = TValueFormat::DateTime, .letter = 'f', .function = 6},
    {.type = 7, .format = TValueFormat::Whole, .letter = 'f', .function = 6},
    ListType(10), ListType(11), ListType(12), ListType(13), ListType(14), ListType(15), ListType(16),
    ListType(17), ListType(18), ListType(19), ListType(20), ListType(21), ListType(22), ListType(23),
};

// Registers 7000 to 7799, which include every row of this file, use letter 'f'; everything from
// 7800 up uses 'l'.
const TRegisterArea kAreas[] = {
    {7000, 7799, 'f', 1},
    {7800, 65535, 'l', 1},
};

// Parameters below 7600 are measurements, minima and maxima.
const TRegisterSpan kReadOnly[] = {{0, 7599}};

// The input-signal list (type 10) is the model's own: list 0 for the GiskoT to 5 for the GiskoB.
int ListOfType(const TDriver& d, int type)
{
    // Other list types map directly: type 17 (tYP1) gives list 7 and type 23 (Zer) gives 13, while
    // a type below 10 would give a negative number.
    if (type != 10)
        return type - 10;
    // The list number is the kind's distance from kKindGiskoT; a kind outside kKindGiskoT to
    // kKindGiskoB gets -1.
    return d.kind >= kKindGiskoT && d.kind <= kKindGiskoB ? d.kind - kKindGiskoT : -1;
}

// The read-only span below 7600 also covers the minima and maxima of group 5 (7525-7548), so those
// rows are listed as items but not writable; listOf goes through ListOfType.
const TDriverFamily kGisko{
    .className = kClassGisko,
    .models = kModels,
    .rows = kVariables,
    .groups = kGroups,
    .itemCount = kItemCount,
    .firstRegister = 7500,
    .blockCount = 14,
    .listBase = 53001,
    .listLast = 23,
    .listFromMinimum = false,
    .formats = kFormats,
    .areas = kAreas,
    .readOnlyRegisters = kReadOnly,
    .hooks = {.listOf = ListOfType},
};

} // namespace

const TDriverFamily& GiskoFamily() { return kGisko; }

TGisko::TGisko(const char* name, const char* description, int32_t kindCode)
    : TDriver(kGisko, name, description, kindCode)
{
}

TZmienna* TGisko::Clone() const { return new TGisko(*this); }

// Both strings are cleared first, so every early return, each giving novalue::kBound, leaves them
// empty.
double TGisko::ValueWithUnit(int index, std::string& valueText, std::string& nameText)
{
    valueText.clear();
    nameText.clear();
    int group = 0, n = 0;
    // Locate splits index into a group and an item number n within it; an unknown index or a link
    // not in kCommOk gives no value.
    const TParamGroup* g = Locate(index, group, n);
    if (!g || CommState() != kCommOk)
        return novalue::kBound;
    // Item 0 only starts a read of the whole group; it never yields a value or text.
    if (n == 0) {
        ReadGroup(group);
        return novalue::kBound;
    }
    const TRegisterRow* row = ItemRow(*g, n);
    if (!row)
        return novalue::kBound;
    // The negated test also rejects NaN, since every comparison with NaN is false; a value at or
    // beyond kBound counts as missing.
    const double v = Cached(group, n);
    if (!(std::fabs(v) < novalue::kBound))
        return novalue::kBound;
    // unit points into shown, which lives until the function returns, so it stays valid through
    // the cformat calls.
    const std::string shown = TableText(row->unitOrFormula);
    const char* unit = shown.c_str();
    switch (row->type & 0xFF) {
    // Precision follows magnitude: 0.5 becomes "0.500 V", 5.25 becomes "5.25", 123.4 becomes
    // "123.4" and 1500 becomes "1500". Because the test uses fabs, -0.5 also gets three decimals.
    case 4: {
        const double a = std::fabs(v);
        valueText = platform::cformat(a < 1 ? "%0.3f %s" : a < 10 ? "%0.2f %s" : a < 1000 ? "%0.1f %s" : "%0.0f %s", v,
                                      unit);
        break;
    }
    // Dates and times go through FormatValue, which gets no unit text here.
    case 6: FormatValue(group, n, valueText, nullptr, false); break;
    // Every other type is printed whole with its unit, so 12.6 becomes "13".
    default: valueText = platform::cformat("%0.0f %s", v, unit); break;
    }
    // The name is set only after a value was found, so a missing value leaves nameText empty.
    nameText = TableText(row->name);
    return v;
}

} // namespace kalvero
