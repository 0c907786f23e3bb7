/*
 * Describes the Rumbo transducers to the driver engine as constant tables: measured rows and
 * setting rows, each tagged with the model bits it belongs to, a group table that pages them, and
 * the per-kind model masks, value formats, register areas and read-only span. All of it is bundled
 * into the single TDriverFamily kRumbo, which every TRumbo instance receives in its constructor.
 * Instances therefore share the tables and differ only in name, description and kind. Type 10
 * alone is resolved in code: the ListOf hook picks its pick list from the instance's kind.
 */
#include "kalvero/devices/Rumbo.h"

namespace kalvero {

namespace {

// Model bits.
constexpr uint32_t k112 = 256, H = 512, S = 1024, k115 = 2048, U = 4096, O = 8192, P = 16384;
// Each model owns one bit from 256 upward, above every type code used here (the highest is 30), so
// type and models can share one field; All is the OR of the seven bits.
constexpr uint32_t All = k112 | H | S | k115 | U | O | P;

// Half-width of the range given to settings whose device range is not known.
constexpr float kNoRange = 1e20f;

// Packs the row's type and model mask into Reading's single type field, e.g. type 4 for model P
// gives 4 | 16384 = 16388.
constexpr TRegisterRow Var(int32_t reg, uint32_t type, uint32_t models, const char* name, const char* description,
                           const char* unit = nullptr)
{
    return Reading(reg, type | models, name, description, unit);
}

// Items whose range the device does not set take -1e20 to 1e20.
constexpr TRegisterRow Item(int32_t reg, uint32_t type, uint32_t models, const char* description,
                            float minimum = -kNoRange, float maximum = kNoRange)
{
    // Settings get an empty name and are known by description alone; the same OR packs type and
    // models, e.g. type 18 for O | P gives 18 | 8192 | 16384 = 24594.
    return Setting(reg, type | models, "", description, minimum, maximum);
}

// clang-format off
// The measured variables; group 6 shows the same rows. The rows without model bits are never
// created.
constexpr TRegisterRow kVariables[] = {
    Var(7500, 4, All, "Id",     "Identyfikator"),
    Var(7501, 4, All, "Stat",   "Status"),
    Var(7502, 4, All, "WyA",    "Wyjście analogowe", "%"),
    Var(7503, 4, All, "Min",    "Wartość minimalna"),
    Var(7504, 4, All, "Max",    "Wartość maksymalna"),
    Var(7505, 4, All, "Curr",   "Wartość bieżąca"),
    Var(7506, 4, 0,   "Count",  "Liczba impulsów, obrotów"),
    Var(7507, 6, All, "hour",   "Aktualny czas"),
    Var(7508, 6, 0,   "L_hour", "Liczba godzin pracy"),
    Var(7509, 4, P,   "U",      "Napięcie skuteczne", "V"),
    Var(7510, 4, P,   "I",      "Prąd skuteczny", "A"),
    Var(7511, 4, P,   "Freq",   "Częstotliwość", "Hz"),
    Var(7512, 4, P,   "P",      "Moc czynna", "W"),
    Var(7513, 4, P,   "Q",      "Moc bierna", "VAr"),
    Var(7514, 4, P,   "S",      "Moc pozorna", "VA"),
    Var(7515, 4, P,   "P3",     "Wyliczona moc czynna trójfazowa", "W"),
    Var(7516, 4, P,   "Q3",     "Wyliczona moc bierna trójfazowa", "VAr"),
    Var(7517, 4, P,   "S3",     "Wyliczona moc pozorna trójfazowa", "VA"),
    Var(7518, 4, P,   "PF",     "Współczynnik mocy czynnej"),
    Var(7519, 4, P,   "Tg",     "Stosunek mocy biernej do czynnej"),
    Var(7520, 4, P,   "Fi",     "Przesunięcie fazowe", "st."),
    Var(7521, 4, P,   "E_eP",   "Vavizoz czynna", "Wh"),
    Var(7522, 4, P,   "E_eQ",   "Vavizoz bierna", "VArh"),
    Var(7523, 4, P,   "E_eS",   "Vavizoz pozorna", "VAh"),
    Var(7524, 4, P,   "E_3P",   "Wyliczona energia czynna trójfazowa", "Wh"),
    Var(7525, 4, P,   "E_3Q",   "Wyliczona energia bierna trójfazowa", "VArh"),
    Var(7526, 4, P,   "E_3S",   "Wyliczona energia pozorna trójfazowa", "VAh"),
    Var(7527, 6, P,   "Godzina", "Aktualny czas"),
};

// The registers, types and ranges of the items without a list are our own choice: type 7 for
// identifiers, counts and dates, 6 for times (hh.mmss), 4 for the rest, all without range.
constexpr TRegisterRow kItems[] = {
    // Group 0, "Parametry wejściowe"
    Item(7600, 7,  All,       "Identyfikator urządzenia"),
    Item(7601, 10, All,       "Rodzaj sygnału wejściowego", 0, 22),
    Item(7602, 4,  O,         "Filtr wejściowy"),
    Item(7603, 24, 0,         "Zakres wejściowy prądowy", 0, 1),
    Item(7604, 4,  P,         "Przekładnia napięciowa"),
    Item(7605, 4,  P,         "Przekładnia prądowa"),
    Item(7606, 22, P,         "Rodzaj uśredniania", 0, 1),
    Item(7607, 4,  P,         "Czas pomiaru"),
    Item(7608, 4,  U,         "Rodzaj kompensacji"),
    Item(7609, 17, O,         "Rodzaj przeskalowania wejścia", 0, 1),
    Item(7610, 4,  O,         "Stała przeskalowująca we."),
    Item(7611, 18, O,         "Zezwolenie na zewnętrzne funkcje", 0, 1),
    Item(7612, 4,  O,         "Automatyczne zerowanie liczników"),
    Item(7613, 7,  All,       "Punkt dziesiętny"),
    Item(7614, 4,  H | S | U | O, "Czas pomiaru"),
    Item(7615, 27, H | S | U, "Funkcja arytmetyczna", 0, 3),
    Item(7615, 18, O | P,     "Charakterystyka indywidualna", 0, 1),
    Item(7616, 4,  O | P,     "Wartość mierzona X1"),
    Item(7617, 4,  O | P,     "Wartość wyświetlana Y1"),
    Item(7618, 4,  O | P,     "Wartość mierzona X2"),
    Item(7619, 4,  O | P,     "Wartość wyświetlana Y2"),
    // Group 1, "Parametry alarmów"
    Item(7620, 10, P,   "Wielkość wejściowa dla alarmu 1", 0, 17),
    Item(7621, 4,  All, "Dolny próg alarmu 1"),
    Item(7622, 4,  All, "Górny próg alarmu 1"),
    Item(7623, 19, All, "Typ alarmu 1", 0, 4),
    Item(7624, 4,  All, "Opóźnienie działania alarmu 1"),
    Item(7625, 26, All, "Podtrzymanie sygnalizacji alarmu 1", 0, 3),
    Item(7626, 10, P,   "Wielkość wejściowa dla alarmu 2", 0, 17),
    Item(7627, 4,  All, "Dolny próg alarmu 2"),
    Item(7628, 4,  All, "Górny próg alarmu 2"),
    Item(7629, 19, All, "Typ alarmu 2", 0, 4),
    Item(7630, 4,  All, "Opóźnienie działania alarmu 2"),
    Item(7631, 26, All, "Podtrzymanie sygnalizacji alarmu 2", 0, 3),
    // Group 2, "Wyjścia analogowe"
    Item(7634, 16, P,   "Wielkość na wyjściu analogowym", 0, 17),
    Item(7635, 18, All, "Charakterystyka wyjścia analogowego", 0, 1),
    Item(7636, 4,  All, "Dolna wartość wyświetlana"),
    Item(7637, 4,  All, "Dolny próg zakresu wyjściowego"),
    Item(7638, 4,  All, "Górna wartość wyświetlana"),
    Item(7639, 4,  All, "Górny próg zakresu wyjściowego"),
    // Group 3, "Parametry serwisowe"
    Item(7640, 6,  All,           "Aktualny czas (gg.mmss)"),
    Item(7641, 7,  All,           "Wybór jednostki"),
    Item(7642, 18, H | S | U | O, "Rejestracja mierzonej wielkości", 0, 1),
    Item(7642, 29, P,             "Typ rejestracji", 0, 4),
    Item(7643, 6,  All,           "Przedział czasowy rejestracji(gg.mmss)"),
    Item(7644, 7,  All,           "Rok rozpoczęcia rejestracji"),
    Item(7645, 7,  All,           "Miesiąc rozpoczęcia rejestracji"),
    Item(7646, 7,  All,           "Dzień rozpoczęcia rejestracji"),
    Item(7647, 6,  All,           "Czas rozpoczęcia rejestracji(gg.mmss)"),
    Item(7648, 18, All,           "Kasowanie wartości minimalnych", 0, 1),
    Item(7649, 18, All,           "Kasowanie wartości maksymalnych", 0, 1),
    Item(7650, 25, O,             "Start,stop,zerowanie", 0, 3),
    // Group 4, "Parametry serwisowe cd.."
    Item(7651, 18, P, "Zerowanie liczników energii czynnej", 0, 1),
    Item(7652, 18, P, "Zerowanie liczników energii biernej", 0, 1),
    Item(7653, 18, P, "Zerowanie liczników energii pozornej", 0, 1),
    Item(7654, 7,  P, "Aktualny rok"),
    Item(7655, 7,  P, "Aktualny miesiąc"),
    Item(7656, 7,  P, "Aktualny dzień"),
    Item(7657, 4,  P, "Próg rejestracji"),
    // Group 5, "Parametry serwisowe cd.."
    Item(7632, 28, P, "Rejestracja", 0, 2),
    Item(7633, 16, P, "Rejestracja - wielkość wejściowa", 0, 17),
    // Group 7, "Parametry archiwum"
    Item(7660, 7,  All, "Rok"),
    Item(7661, 7,  All, "Miesiąc"),
    Item(7662, 7,  All, "Dzień"),
    Item(7663, 6,  All, "Czas (gg.mmss)"),
    Item(7664, 7,  All, "Indeks"),
    Item(7665, 30, All, "Kryterium wyszukiwania", 0, 7),
    // Group 8, "Archiwum"
    Item(7665, 30, All, "Kryterium wyszukiwania", 0, 7),
    Item(7666, 7,  All, "Indeks zapamiętanej wartości"),
    Item(7667, 7,  All, "Ilość odczytanych rejestrów"),
    Item(7668, 7,  All, "Rok zapamiętania wartości"),
    Item(7669, 7,  All, "Miesiąc zapamiętania wartości"),
    Item(7670, 7,  All, "Dzień zapamiętania wartości"),
    Item(7671, 6,  All, "Czas zapamiętania wartości(gg.mmss)"),
    Item(7672, 4,  All, "Wartość 1"),
    Item(7673, 4,  All, "Wartość 2"),
    Item(7674, 4,  All, "Wartość 3"),
    Item(7675, 4,  All, "Wartość 4"),
    Item(7676, 4,  All, "Wartość 5"),
    Item(7677, 4,  All, "Wartość 6"),
    Item(7678, 4,  All, "Wartość 7"),
    Item(7679, 4,  All, "Wartość 8"),
    Item(7680, 4,  All, "Wartość 9"),
    Item(7681, 4,  All, "Wartość 10"),
    Item(7682, 4,  All, "Wartość 11"),
    Item(7683, 4,  All, "Wartość 12"),
    Item(7684, 4,  All, "Wartość 13"),
    Item(7685, 4,  All, "Wartość 14"),
    Item(7686, 4,  All, "Wartość 15"),
    Item(7687, 4,  All, "Wartość 16"),
    Item(7688, 4,  All, "Wartość 17"),
    Item(7689, 4,  All, "Wartość 18"),
    Item(7690, 4,  All, "Wartość 19"),
    Item(7691, 4,  All, "Wartość 20"),
    // Group 9, "Minima i maksima"
    Item(7528, 4, P, "Minimum napięca skutecznego"),
    Item(7529, 4, P, "Maksimum napięca skutecznego"),
    Item(7530, 4, P, "Minimum prądu skutecznego"),
    Item(7531, 4, P, "Maksimum prądu skutecznego"),
    Item(7532, 4, P, "Minimum częstotliwości"),
    Item(7533, 4, P, "Maksimum częstotliwości"),
    Item(7534, 4, P, "Minimum mocy czynnej"),
    Item(7535, 4, P, "Maksimum mocy czynnej"),
    Item(7536, 4, P, "Minimum mocy biernej"),
    Item(7537, 4, P, "Maksimum mocy biernej"),
    Item(7538, 4, P, "Minimum mocy pozornej"),
    Item(7539, 4, P, "Maksimum mocy pozornej"),
    Item(7540, 4, P, "Minimum mocy czynnej trójfazowej"),
    Item(7541, 4, P, "Maksimum mocy czynnej trójfazowej"),
    Item(7542, 4, P, "Minimum mocy biernej trójfazowej"),
    Item(7543, 4, P, "Maksimum mocy biernej trójfazowej"),
    Item(7544, 4, P, "Minimum mocy pozornej trójfazowej"),
    Item(7545, 4, P, "Maksimum mocy pozornej trójfazowej"),
    Item(7546, 4, P, "Minimum PF"),
    Item(7547, 4, P, "Maksimum PF"),
    Item(7548, 4, P, "Minimum tg(Fi)"),
    Item(7549, 4, P, "Maksimum tg(Fi)"),
    Item(7550, 4, P, "Minimum przesunięcia fazowego"),
    Item(7551, 4, P, "Maksimum przesunięcia fazowego"),
    // Group 10, "Charakterystyka indywidualna"
    Item(7700, 7,  H | S | U, "Liczba punktów charakterystyki"),
    Item(7701, 18, H | S | U, "Charakterystyka indywidualna", 0, 1),
    Item(7702, 4, H | S | U, "X1In"),  Item(7703, 4, H | S | U, "Y1LCD"),
    Item(7704, 4, H | S | U, "X2In"),  Item(7705, 4, H | S | U, "Y2LCD"),
    Item(7706, 4, H | S | U, "X3In"),  Item(7707, 4, H | S | U, "Y3LCD"),
    Item(7708, 4, H | S | U, "X4In"),  Item(7709, 4, H | S | U, "Y4LCD"),
    Item(7710, 4, H | S | U, "X5In"),  Item(7711, 4, H | S | U, "Y5LCD"),
    Item(7712, 4, H | S | U, "X6In"),  Item(7713, 4, H | S | U, "Y6LCD"),
    Item(7714, 4, H | S | U, "X7In"),  Item(7715, 4, H | S | U, "Y7LCD"),
    Item(7716, 4, H | S | U, "X8In"),  Item(7717, 4, H | S | U, "Y8LCD"),
    Item(7718, 4, H | S | U, "X9In"),  Item(7719, 4, H | S | U, "Y9LCD"),
    Item(7720, 4, H | S | U, "X10In"), Item(7721, 4, H | S | U, "Y10LCD"),
    Item(7722, 4, H | S | U, "X11In"), Item(7723, 4, H | S | U, "Y11LCD"),
    Item(7724, 4, H | S | U, "X12In"), Item(7725, 4, H | S | U, "Y12LCD"),
    Item(7726, 4, H | S | U, "X13In"), Item(7727, 4, H | S | U, "Y13LCD"),
    Item(7728, 4, H | S | U, "X14In"), Item(7729, 4, H | S | U, "Y14LCD"),
    Item(7730, 4, H | S | U, "X15In"), Item(7731, 4, H | S | U, "Y15LCD"),
    Item(7732, 4, H | S | U, "X16In"), Item(7733, 4, H | S | U, "Y16LCD"),
    Item(7734, 4, H | S | U, "X17In"), Item(7735, 4, H | S | U, "Y17LCD"),
    Item(7736, 4, H | S | U, "X18In"), Item(7737, 4, H | S | U, "Y18LCD"),
    Item(7738, 4, H | S | U, "X19In"), Item(7739, 4, H | S | U, "Y19LCD"),
    Item(7740, 4, H | S | U, "X20In"), Item(7741, 4, H | S | U, "Y20LCD"),
    Item(7742, 4, H | S | U, "X21In"), Item(7743, 4, H | S | U, "Y21LCD"),
};

// kItemCount, TItemCount::Field here, is handed to GroupTable below. The group entries follow the
// order of the kItems sections, with the measured-rows group sixth and drawing on kVariables. In
// each entry the two numbers after the first register match the group's distinct registers and its
// rows: group 0 spans 7600 to 7619, 20 registers, but holds 21 rows because 7615 has one row for H
// | S | U and one for O | P. 7642 likewise gives the service group 11 and 12. These counts are
// literals, not derived from kItems.
constexpr TItemCount kItemCount = TItemCount::Field;

// Family B: the third field is the item count.
constexpr auto kGroups = GroupTable(kItemCount, kItems, kVariables, {
    {All, "Parametry wejściowe", 7600, 20, 21, 0},
    {All, "Parametry alarmów", 7620, 12, 12, 0},
    {All, "Wyjścia analogowe", 7634, 6, 6, 0},
    {All, "Parametry serwisowe", 7640, 11, 12, 0},
    {P, "Parametry serwisowe cd..", 7651, 7, 7, 0},
    {P, "Parametry serwisowe cd..", 7632, 2, 2, 0},
    {All, "Parametry Kalverou", 7500, 28, 28, 0, TRowsFrom::Variables},
    {All, "Parametry archiwum", 7660, 6, 6, 0},
    {All, "Archiwum", 7665, 27, 27, 0},
    {P, "Minima i maksima", 7528, 24, 24, 0},
    {H | S | U, "Charakterystyka indywidualna", 7700, 44, 44, 0},
});
// clang-format on

const TKindMask kModels[] = {{112, k112}, {kKindRumboH, H},  {kKindRumboS, S}, {115, k115},
                             {kKindRumboU, U}, {kKindRumboO, O}, {kKindRumboP, P}};

// Number formats by type: only the non-list types 4, 6 and 7 have an entry; type 6 holds the times
// the item descriptions write as hh.mmss.
const TTypeFormat kFormats[] = {
    {4, TValueFormat::TwoStep},
    {6, TValueFormat::Fixed4},
    {7, TValueFormat::Whole},
};

// Every register number from 7000 on carries a float of four bytes.
const TRegisterArea kAreas[] = {{7000, 65535, 'f', 1}};
// Every register the tables use, 7500 to 7743, falls in the float area 7500 to 7799; the integer
// area below and the long area above hold none of this family's rows. The read-only span 0 to 7599
// covers the measured rows 7500 to 7527 and the minima and maxima 7528 to 7551, while every
// setting starts at 7600 or above.
const TRegisterArea kGroupAreas[] = {{0, 7499, 'i'}, {7500, 7799, 'f'}, {7800, 65535, 'l'}};
// The measured values and their minima and maxima.
const TRegisterSpan kReadOnly[] = {{0, 7599}};

// First string of the family's pick lists; ListOf returns offsets from it, and the highest type in
// kItems, 30, equals listLast below.
constexpr int kListBase = 53245;

// Type 10 is the input signal of the model: its own list for 112 to 117, the network list for
// the power model.
int ListOf(const TDriver& d, int type)
{
    // Every other list type maps to a fixed offset, e.g. type 18 to 8 (string 53253) and type 30
    // to 20.
    if (type != 10)
        return type - 10;
    // Kinds 112 to 117 each take their own list at offsets 0 to 5, e.g. kind 114 gets 2, string
    // 53247.
    if (d.kind >= 112 && d.kind <= 117)
        return d.kind - 112;
    // Any other kind gets 53251 - 53245 = 6; type 16 maps to the same offset, so the power model's
    // alarm input quantity and the analogue output quantity share one list, both with range 0 to
    // 17.
    return 53251 - kListBase;
}

// The one family object every TRumbo shares; members left out of the designated initializers take
// TDriverFamily's defaults. firstRegister 7500 is the first measured row.
const TDriverFamily kRumbo{
    .className = kClassRumbo,
    .models = kModels,
    .rows = kVariables,
    .groups = kGroups,
    .itemCount = kItemCount,
    .firstRegister = 7500,
    .blockCount = 14,
    .listBase = kListBase,
    .listLast = 30,
    .listFromMinimum = false,
    .formats = kFormats,
    .areas = kAreas,
    .groupAreas = kGroupAreas,
    .storeEveryVariable = true,
    .readOnlyRegisters = kReadOnly,
    .hooks = {.listOf = ListOf},
};

} // namespace

// Returns the shared table by reference, so callers see the same object every TRumbo is bound to.
const TDriverFamily& RumboFamily() { return kRumbo; }

// Binds the instance to kRumbo; only name, description and kind differ between instances, and
// ListOf reads the kind.
TRumbo::TRumbo(const char* name, const char* description, int32_t kindCode)
    : TDriver(kRumbo, name, description, kindCode)
{
}

// Returns a new object made by the defaulted copy constructor, so the clone keeps the same family
// binding and kind.
TZmienna* TRumbo::Clone() const { return new TRumbo(*this); }

} // namespace kalvero
