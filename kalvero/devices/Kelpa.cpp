/*
 * Declares the Kelpa family's tables and hands them to the shared driver engine through
 * kKelpaFamily; TKelpa only passes that family to TDriver and clones itself. Each row's type word
 * ORs a value type, at most 30 here, with model bits from 256 up. One table therefore serves all
 * the kinds in kModels, and a row applies only to the models whose bits it carries. The family
 * takes the register areas from KovraPolicy.h but has its own formats and read-only span. It reads
 * group rows by register, and each group states its item count in a field of its own.
 */
#include "kalvero/devices/Kelpa.h"

#include <climits>

#include "kalvero/devices/KovraPolicy.h"

namespace kalvero {

namespace {

// Kelpa 256, Osvat 512, Ketru 1024; kinds 133 to 135 (no prototype) 2048 to 8192.
constexpr uint32_t kAll = 0x7F00;
// The Ketru's bit alone; rows with it exist only for the two-channel model (second channel,
// channel selectors).
constexpr uint32_t kKetru = 0x0400;
// Osvat and Ketru together, paired with kNotOsvatKetru so that register 7602 has exactly one row
// for every model: an Osvat (512) matches only the type-10 row with range 0 to 14.
constexpr uint32_t kOsvatKetru = 0x0600;
// kAll without the Ketru bit; with kKetru it splits registers 7605 and 7639 into two rows for
// disjoint sets of models.
constexpr uint32_t kNotKetru = 0x7B00;
// kAll without the Osvat and Ketru bits, the complement of kOsvatKetru within kAll.
constexpr uint32_t kNotOsvatKetru = 0x7900;
// Used as both ends of a range (±kUnlimited) for settings with no documented limit; it is finite
// and well within the range of a float.
constexpr float kUnlimited = 1e20f;

// A measured reading of type 4 for the models given, with its string-table id and an optional
// unit; only the clock row at 7507 is built with Reading directly, because it needs type 6.
constexpr TRegisterRow Var(int32_t reg, uint32_t models, const char* name, const char* description, uint16_t id,
                           const char* unit = nullptr)
{
    // The type occupies the low bits and the models occupy bits 8 and up, so OR-ing them keeps
    // both readable from one word.
    return Reading(reg, 4 | models, name, description, unit, id);
}

// A parameter row: unlike Var, the caller ORs the type with the models itself. The minimum and
// maximum go to Setting as the row's limits.
constexpr TRegisterRow Item(int32_t reg, uint32_t type, const char* name, const char* description, float minimum,
                            float maximum, const char* unit = nullptr)
{
    return Setting(reg, type, name, description, minimum, maximum, unit);
}

// clang-format off
constexpr TRegisterRow kVariables[] = {
    Var(7500, kAll,   "Id",    "Identyfikator", 53194),
    Var(7501, kAll,   "Stat1", "Status1", 53195),
    Var(7502, kAll,   "Stat2", "Status2", 53196),
    Var(7503, kAll,   "WyA",   "Wyjście analogowe", 53197, "%"),
    Var(7504, kAll,   "Min1",  "Wartość minimalna 1", 53198),
    Var(7505, kAll,   "Max1",  "Wartość maksymalna 1", 53199),
    Var(7506, kAll,   "Curr1", "Wartość bieżąca 1", 53200),
    Reading(7507, 6 | kAll, "hour", "Aktualny czas", nullptr, 53201),
    Var(7508, kKetru, "Min2",  "Wartość minimalna 2", 53202),
    Var(7509, kKetru, "Max2",  "Wartość maksymalna 2", 53203),
    Var(7510, kKetru, "Curr2", "Wartość bieżąca 2", 53204),
};

// Descriptions and ranges the meters' documentation leaves open are our own choice; they are
// marked (*).
constexpr TRegisterRow kItems[] = {
    // Group 0, 19 registers, 21 items
    Item(7600, 7 | kAll,             "Id",       "Identyfikator urządzenia" /* (*) */, 1, 6500),
    Item(7601, 24 | kKetru,          "Nr",       "Parametry dla kanału", 0, 1 /* (*) */),
    Item(7602, 14 | kNotOsvatKetru,  "tYP",      "Rodzaj sygnału wejściowego", 0, 20),
    Item(7602, 10 | kOsvatKetru,     "tYP",      "Rodzaj sygnału wejściowego", 0, 14),
    Item(7603, 4 | kKetru,           "LoIn",     "Dolny zakres wejścia" /* (*) */, -2000, 10000),
    Item(7604, 4 | kKetru,           "HiIn",     "Górny zakres wejścia" /* (*) */, -2000, 10000),
    Item(7605, 27 | kNotKetru,       "Function", "Funkcja arytmetyczna", 0, 3),
    Item(7605, 25 | kKetru,          "Function", "Funkcja arytmetyczna", 0, 7),
    Item(7606, 4 | kAll,             "Con",      "Temperatura zimnych końców" /* (*) */, -200, 1000),
    Item(7607, 15 | kAll,            "d_P",      "Punkt dziesiętny", 0, 5),
    Item(7608, 4 | kAll,             "Cnt",      "Czas uśredniania" /* (*) */, 0, 1000),
    Item(7609, 18 | kAll,            "Ind",      "Charakterystyka indywidualna" /* (*) */, 0, 1),
    Item(7610, 4 | kAll,             "X1",       "X1 - wartość mierzona" /* (*) */, -kUnlimited, kUnlimited),
    Item(7611, 4 | kAll,             "Y1",       "Y1 - wartość oczekiwana" /* (*) */, -kUnlimited, kUnlimited),
    Item(7612, 4 | kAll,             "X2",       "X2 - wartość mierzona" /* (*) */, -kUnlimited, kUnlimited),
    Item(7613, 4 | kAll,             "Y2",       "Y2 - wartość oczekiwana" /* (*) */, -kUnlimited, kUnlimited),
    Item(7614, 24 | kKetru,          "Bar",      "Bargraf dla kanału" /* (*) */, 0, 1 /* (*) */),
    Item(7615, 16 | kAll,            "TypB",     "Typ bargrafu" /* (*) */, 0, 4),
    Item(7616, 17 | kAll,            "Color",    "Kolor bargrafu" /* (*) */, 0, 7),
    Item(7617, 4 | kAll,             "brl",      "Dolny zakres bargrafu" /* (*) */, -2000, 10000),
    Item(7618, 4 | kAll,             "brh",      "Górny zakres bargrafu" /* (*) */, -2000, 10000),
    // Group 1
    Item(7619, 7 | kAll,             "Nalr",     "Numer alarmu" /* (*) */, 0, 7),
    Item(7620, 24 | kKetru,          "Ch_alr",   "Kanał alarmu" /* (*) */, 0, 1 /* (*) */),
    Item(7621, 4 | kAll,             "PrL1",     "Dolny próg alarmu" /* (*) */, -kUnlimited, kUnlimited),
    Item(7622, 4 | kAll,             "PrH1",     "Górny próg alarmu" /* (*) */, -kUnlimited, kUnlimited),
    Item(7623, 19 | kAll,            "tYP1",     "Typ alarmu" /* (*) */, 0, 4),
    Item(7624, 4 | kAll,             "dLY1",     "Opóźnienie alarmu" /* (*) */, 0, 10000, "s"),
    Item(7625, 18 | kAll,            "LED1",     "Pamięć alarmu" /* (*) */, 0, 3),
    Item(7626, 17 | kAll,            "CURL",     "Kolor poniżej progu" /* (*) */, 0, 7),
    Item(7627, 17 | kAll,            "CURH",     "Kolor powyżej progu" /* (*) */, 0, 7),
    // Group 2
    Item(7628, 24 | kKetru,          "Hna",      "Kanał wyjścia analogowego" /* (*) */, 0, 1 /* (*) */),
    Item(7629, 18 | kAll,            "Ch_Out",   "Wyjście analogowe" /* (*) */, 0, 1 /* (*) */),
    Item(7630, 4 | kAll,             "X1LCD",    "X1 - wartość wyświetlana" /* (*) */, -kUnlimited, kUnlimited),
    Item(7631, 4 | kAll,             "Y1Out",    "Y1 - wartość wyjściowa" /* (*) */, -kUnlimited, kUnlimited),
    Item(7632, 4 | kAll,             "X2LCD",    "X2 - wartość wyświetlana" /* (*) */, -kUnlimited, kUnlimited),
    Item(7633, 4 | kAll,             "Y2Out",    "Y2 - wartość wyjściowa" /* (*) */, -kUnlimited, kUnlimited),
    // Group 3, 15 registers, 16 items
    Item(7634, 20 | kAll,            "Baud",     "Prędkość transmisji" /* (*) */, 0, 2),
    Item(7635, 21 | kAll,            "Mode",     "Tryb Modbusa" /* (*) */, 0, 7),
    Item(7636, 7 | kAll,             "Adres",    "Adres" /* (*) */, 1, 247),
    Item(7637, 22 | kAll,            "Test",     "Test wyświetlacza", 0, 1),
    Item(7638, 6 | kAll,             "Time",     "Aktualny czas (gg.mmss)", 0, 24),
    Item(7639, 18 | kNotKetru,       "Memory",   "Rejestracja" /* (*) */, 0, 1),
    Item(7639, 29 | kKetru,          "Memory",   "Rejestracja" /* (*) */, 0, 3),
    Item(7640, 6 | kAll,             "Interval", "Interwał rejestracji" /* (*) */, 0, 100),
    Item(7641, 6 | kAll,             "StartMem", "Czas startu rejestracji" /* (*) */, 0, 24),
    Item(7642, 7 | kAll,             "DateR",    "Rok" /* (*) */, 1970, 2039),
    Item(7643, 7 | kAll,             "DateM",    "Miesiąc" /* (*) */, 1, 12),
    Item(7644, 7 | kAll,             "DateD",    "Dzień" /* (*) */, 1, 31),
    Item(7645, 18 | kAll,            "Del_minK1", "Kasowanie minimum kanału 1" /* (*) */, 0, 1 /* (*) */),
    Item(7646, 18 | kAll,            "Del_maxK1", "Kasowanie maksimum kanału 1" /* (*) */, 0, 1 /* (*) */),
    Item(7647, 18 | kKetru,          "Del_minK2", "Kasowanie minimum kanału 2" /* (*) */, 0, 1 /* (*) */),
    Item(7648, 18 | kKetru,          "Del_maxK2", "Kasowanie maksimum kanału 2" /* (*) */, 0, 1 /* (*) */),
    // Group 5: where the archive search starts
    Item(7660, 7 | kAll,             "DataR",    "Rok" /* (*) */, 1970, 2039),
    Item(7661, 7 | kAll,             "DataM",    "Miesiąc" /* (*) */, 1 /* (*) */, 12 /* (*) */),
    Item(7662, 7 | kAll,             "DataD",    "Dzień" /* (*) */, 1 /* (*) */, 31 /* (*) */),
    Item(7663, 6 | kAll,             "Czas",     "Czas (gg.mmss)", 0, 23.5959f),
    Item(7664, 7 | kAll,             "Index",    "Indeks" /* (*) */, 1, 750),
    Item(7665, 30 | kAll,            "Status",   "Kryterium wyszukiwania", 0, 7),
    // Group 6: the record found
    Item(7665, 30 | kAll,            "Status",   "Kryterium wyszukiwania" /* (*) */, 0, 7),
    Item(7666, 7 | kAll,             "Index",    "Indeks" /* (*) */, 0, 750),
    Item(7667, 7 | kAll,             "Num",      "Liczba wartości" /* (*) */, 0, 20),
    Item(7668, 7 | kAll,             "MemR",     "Rok" /* (*) */, 1979, 2039),
    Item(7669, 7 | kAll,             "MemM",     "Miesiąc" /* (*) */, 1 /* (*) */, 12 /* (*) */),
    Item(7670, 7 | kAll,             "MemD",     "Dzień" /* (*) */, 1 /* (*) */, 31 /* (*) */),
    Item(7671, 6 | kAll,             "Czas",     "Czas zapamiętania wartości(gg.mmss)", 0 /* (*) */, 23.5959f /* (*) */),
    Item(7672, 4 | kAll, "Reg1",  "Wartość 1",  -kUnlimited, kUnlimited),
    Item(7673, 4 | kAll, "Reg2",  "Wartość 2",  -kUnlimited, kUnlimited),
    Item(7674, 4 | kAll, "Reg3",  "Wartość 3",  -kUnlimited, kUnlimited),
    Item(7675, 4 | kAll, "Reg4",  "Wartość 4",  -kUnlimited, kUnlimited),
    Item(7676, 4 | kAll, "Reg5",  "Wartość 5",  -kUnlimited, kUnlimited),
    Item(7677, 4 | kAll, "Reg6",  "Wartość 6",  -kUnlimited, kUnlimited),
    Item(7678, 4 | kAll, "Reg7",  "Wartość 7",  -kUnlimited, kUnlimited),
    Item(7679, 4 | kAll, "Reg8",  "Wartość 8",  -kUnlimited, kUnlimited),
    Item(7680, 4 | kAll, "Reg9",  "Wartość 9",  -kUnlimited, kUnlimited),
    Item(7681, 4 | kAll, "Reg10", "Wartość 10", -kUnlimited, kUnlimited),
    Item(7682, 4 | kAll, "Reg11", "Wartość 11", -kUnlimited, kUnlimited),
    Item(7683, 4 | kAll, "Reg12", "Wartość 12", -kUnlimited, kUnlimited),
    Item(7684, 4 | kAll, "Reg13", "Wartość 13", -kUnlimited, kUnlimited),
    Item(7685, 4 | kAll, "Reg14", "Wartość 14", -kUnlimited, kUnlimited),
    Item(7686, 4 | kAll, "Reg15", "Wartość 15", -kUnlimited, kUnlimited),
    Item(7687, 4 | kAll, "Reg16", "Wartość 16", -kUnlimited, kUnlimited),
    Item(7688, 4 | kAll, "Reg17", "Wartość 17", -kUnlimited, kUnlimited),
    Item(7689, 4 | kAll, "Reg18", "Wartość 18", -kUnlimited, kUnlimited),
    Item(7690, 4 | kAll, "Reg19", "Wartość 19", -kUnlimited, kUnlimited),
    Item(7691, 4 | kAll, "Reg20", "Wartość 20", -kUnlimited, kUnlimited),
};

// Field: each group in kGroups gives its item count apart from its register count. The two differ
// where a register carries two rows. Group 0 spans 19 registers, 7600 to 7618, but lists 21 items
// because 7602 and 7605 each appear twice. Group 3 has 15 registers and 16 items because of 7639.
// Register 7665 has one row in the archive-search group (7660 to 7665) and another in the archive
// group (7665 to 7691, 27 rows).
constexpr TItemCount kItemCount = TItemCount::Field;

// Family B: the model word holds the model bits alone; the third field counts the items.
constexpr auto kGroups = GroupTable(kItemCount, kItems, kVariables, {
    {kAll, "Parametry wejściowe", 7600, 19, 21, 53237},
    {kAll, "Parametry alarmów", 7619, 9, 9, 53238},
    {kAll, "Wyjścia analogowe", 7628, 6, 6, 53239},
    {kAll, "Parametry serwisowe", 7634, 15, 16, 53240},
    {kAll, "Parametry Kalverou", 7500, 11, 11, 53241, TRowsFrom::Variables},
    {kAll, "Parametry archiwum", 7660, 6, 6, 53242},
    {kAll, "Archiwum", 7665, 27, 27, 53243},
});
// clang-format on

const TKindMask kModels[] = {
    {kKindKelpa, 256}, {kKindOsvat, 512}, {kKindKetru, 1024}, {133, 2048}, {134, 4096}, {135, 8192},
};

// Kelpa replaces kKovraFormats with this table. Type 4 values use the two-step format, and type 6
// values (the clock, the times and the recording interval) use the fixed four-place one. Type 7 is
// not listed here.
const TTypeFormat kFormats[] = {
    {.type = 4, .format = TValueFormat::TwoStep},
    {.type = 6, .format = TValueFormat::Fixed4},
};

// Everything up to the parameters is read-only, the measured values included.
const TRegisterSpan kReadOnly[] = {{INT_MIN, 7599}};

// kVariables supplies the value rows, and blockCount 11 matches the eleven variables 7500 to 7510
// that start at firstRegister. listLast 30 is the highest type any row here uses (the archive
// Status). listFromMinimum false departs from the KovraPolicy convention of numbering lists from
// the row's minimum. The areas come from kKovraAreas, but kReadOnly covers every register below
// 7600, which is wider than kKovraReadOnly's 7500 to 7599.
const TDriverFamily kKelpaFamily{
    .className = kClassKelpa,
    .models = kModels,
    .rows = kVariables,
    .groups = kGroups,
    .itemCount = kItemCount,
    .groupRead = TGroupRead::ByRegister,
    .firstRegister = 7500,
    .blockCount = 11,
    .listBase = 53121,
    .listLast = 30,
    .listFromMinimum = false,
    .formats = kFormats,
    .areas = kKovraAreas,
    .storeEveryVariable = true,
    .readOnlyRegisters = kReadOnly,
};

} // namespace

// Gives other code the same static family object that the constructor passes to TDriver.
const TDriverFamily& KelpaFamily() { return kKelpaFamily; }

// All behaviour comes from kKelpaFamily; the class adds no fields of its own, so the defaulted
// copy constructor is enough for Clone.
TKelpa::TKelpa(const char* name, const char* description, int32_t kindCode)
    : TDriver(kKelpaFamily, name, description, kindCode)
{
}

// Returns a new TKelpa, allocated with new and copied from this one.
TZmienna* TKelpa::Clone() const { return new TKelpa(*this); }

} // namespace kalvero
