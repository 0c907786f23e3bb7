/*
 * Describes the Tobri transducer to the driver engine as constant tables: thirteen float variables
 * at 7500 to 7512, fifteen settings in two groups, and a third group that shows the variables
 * again. Rows and groups carry model bits above the data type in their type or model word. The
 * family record at the end ties these tables to register areas, display formats and write rules.
 * TTobri only binds the engine to that record and copies itself.
 */
#include "kalvero/devices/Tobri.h"


namespace kalvero {

namespace {

// Model bits of the variable rows; kModels gives the Tobri kind the bit 256.
constexpr uint32_t kRowModels = 256 | 512;
// Settings and groups carry a wider set of model bits, 256 to 8192, than the variable rows.
constexpr uint32_t kGroupModels = 256 | 512 | 1024 | 2048 | 4096 | 8192;

// Adds the row model bits to the data type, which stays in the low byte: type 4 at 7501 becomes 4
// | 256 | 512 = 772.
constexpr TRegisterRow Var(int32_t reg, uint32_t type, const char* name, const char* description,
                           const char* unit = nullptr)
{
    return Reading(reg, type | kRowModels, name, description, unit);
}

// Same for settings, with their limits; for tp the typed seconds must lie in 6 to 3600.
constexpr TRegisterRow Item(int32_t reg, uint32_t type, const char* name, const char* description, float minimum,
                            float maximum, const char* unit = nullptr)
{
    return Setting(reg, type | kGroupModels, name, description, minimum, maximum, unit);
}

// clang-format off
// The measured variables; group 2 shows the same rows, read-only.
constexpr TRegisterRow kVariables[] = {
    Var(7500, 7, "Id",    "Identyfikator"),
    Var(7501, 4, "T",     "Temperatura", "°C"),
    Var(7502, 4, "RH",    "Wilgotność względna", "%"),
    Var(7503, 4, "Td",    "Punkt rosy", "°C"),
    Var(7504, 4, "a",     "Wilgotność bezwzględna", "g/m3"),
    Var(7505, 4, "MinT",  "Minimum temperatury", "°C"),
    Var(7506, 4, "MaxT",  "Maksimum temperatury", "°C"),
    Var(7507, 4, "MinRH", "Minimum wilgotności względnej", "%"),
    Var(7508, 4, "MaxRH", "Maksimum wilgotności względnej", "%"),
    Var(7509, 4, "MinTd", "Minimum punktu rosy", "°C"),
    Var(7510, 4, "MaxTd", "Maksimum punktu rosy", "°C"),
    Var(7511, 4, "Min_a", "Minimum wilgotności bezwzględnej", "g/m3"),
    Var(7512, 4, "Max_a", "Maksimum wilgotności bezwzględnej", "g/m3"),
};

// Listed in group order, not register order: group 0 takes the first ten rows (4005 to 4014) and
// group 1 the next five (4000 to 4004), so moving a row here moves it between groups.
constexpr TRegisterRow kItems[] = {
    // Group 0, "Parametry"
    Item(4005, 7,  "tp",   "Czas uśredniania pomiaru", 6, 3600, "s"),
    Item(4006, 12, "Kas",  "Kasowanie ekstremów", 0, 1),
    Item(4007, 6,  "X1T",  "Wartość zmierzona X1 temp.", -5000, 10000),
    Item(4008, 6,  "Y1T",  "Wartość wyjściowa Y1 temp.", 0, 2000),
    Item(4009, 6,  "X2T",  "Wartość zmierzona X2 temp.", -5000, 10000),
    Item(4010, 6,  "Y2T",  "Wartość wyjściowa Y2 temp.", 0, 2000),
    Item(4011, 6,  "X1RH", "Wartość zmierzona X1 wilgotności", 0, 10000),
    Item(4012, 6,  "Y1RH", "Wartość wyjściowa Y1 wilgotności", 0, 2000),
    Item(4013, 6,  "X2RH", "Wartość zmierzona X2 wilgotności", 0, 10000),
    Item(4014, 6,  "Y2RH", "Wartość wyjściowa Y2 wilgotności", 0, 2000),
    // Group 1, "Komunikacja"
    Item(4000, 7,  "Id",       "Identyfikator urządzenia", 1, 6500),
    Item(4001, 7,  "Adres",    "Adres urządzenia", 1, 247),
    Item(4002, 10, "Baud",     "Prędkość transmisji", 0, 4),
    Item(4003, 11, "Tryb",     "Tryb Modbusa", 0, 3),
    Item(4004, 12, "Zastosuj", "Akceptacja zmiany parametrów transmisji", 0, 1),
};

// Family A: the low byte of the model word is the item count.
constexpr auto kGroups = GroupTable(TItemCount::LowByte, kItems, kVariables, {
    {kGroupModels | 10, "Parametry", 4005, 10, 0, 0},
    {kGroupModels | 5, "Komunikacja", 4000, 5, 0, 0},
    {kRowModels | 13, "Parametry Kalverou", 7500, 13, 0, 0, TRowsFrom::Variables},
});
// clang-format on

const TKindMask kModels[] = {{kKindTobri, 256}};

// Display format chosen by the low byte of a row's type.
const TTypeFormat kFormats[] = {
    {4, TValueFormat::FourStep},
    {6, TValueFormat::Hundredths},
    {7, TValueFormat::Whole},
};

// From 7000 on every register number carries a float of four bytes.
const TRegisterArea kAreas[] = {{7000, 65535, 'f', 1}};
// Writes to 7500 to 7599 are refused, a span that covers every variable register, 7500 to 7512.
const TRegisterSpan kReadOnly[] = {{7500, 7599}};

// A group's values are decoded by where the group starts: 16-bit up to 7499, floats to 7799,
// 32-bit integers above.
const TRegisterArea kGroupAreas[] = {{0, 7499, 'i'}, {7500, 7799, 'f'}, {7800, 65535, 'l'}};

// firstRegister 7500 and blockCount 13 match the thirteen rows of kVariables, so adding a variable
// means changing both.
const TDriverFamily kTobri{
    .className = kClassTobri,
    .models = kModels,
    .rows = kVariables,
    .groups = kGroups,
    .firstRegister = 7500,
    .blockCount = 13,
    .blockLimit = 26,
    .listBase = 51001,
    .listLast = 22,
    .formats = kFormats,
    .areas = kAreas,
    .groupAreas = kGroupAreas,
    // A cycle without variables counts no failure.
    .poll = {.missingCursorIsError = false},
    .stopBelowCursor = false,
    .readsWithoutLink = true,
    .listWithoutValue = true,
    .writeFunction = 16,
    .readOnlyRegisters = kReadOnly,
};

} // namespace

const TDriverFamily& TobriFamily() { return kTobri; }

TTobri::TTobri(const char* name, const char* description, int32_t kindCode)
    : TDriver(kTobri, name, description, kindCode)
{
}

TZmienna* TTobri::Clone() const { return new TTobri(*this); }

} // namespace kalvero
