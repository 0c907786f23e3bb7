/*
 * Describes the Mivra, Sulma and Ronto binary input and output modules as constant tables and
 * binds them into one TDriverFamily, which every TMivra passes to TDriver. Each row's type word
 * holds a row type code in its low byte and model bits above it, so one table serves all three
 * models. kModels maps each kind code to its model bit. kVariables holds the measured and output
 * values, kItems the settings, and kGroups arranges both into dialog groups.
 */
#include "kalvero/devices/Mivra.h"

#include "kalvero/devices/KovraPolicy.h"

namespace kalvero {

namespace {

// One model bit per kind in kModels. The bits sit above the low byte, so OR-ing one into a type
// word leaves the type code unchanged.
constexpr uint32_t kMivra = 256;
constexpr uint32_t kSulma = 512;
constexpr uint32_t kRonto = 1024;
// Registers 4000 to 4004 are shared by both input modules, and only Sulma has inputs 3 to 8 (4005
// to 4010). That is why the Sulma group shows 11 rows and the Mivra group 5.
constexpr uint32_t kInputs = kMivra | kSulma;
// The first group belongs to every model, the two without a prototype (154, 155) included.
constexpr uint32_t kAll = 0x3F00;

// A measured row with type code 2, the given model bits and no unit. The id is passed through
// unchanged.
constexpr TRegisterRow Var(int32_t reg, uint32_t models, const char* name, const char* description, uint16_t id)
{
    return Reading(reg, 2 | models, name, description, nullptr, id);
}

// `type` already carries both the code and the model bits. The minimum and maximum are passed
// through.
constexpr TRegisterRow Item(int32_t reg, uint32_t type, const char* name, const char* description, float minimum,
                            float maximum)
{
    return Setting(reg, type, name, description, minimum, maximum);
}

// clang-format off
constexpr TRegisterRow kVariables[] = {
    Var(4000, kInputs, "Id",    "Identyfikator", 54321),
    Var(4001, kInputs, "Stat1", "Status1", 54322),
    Var(4002, kInputs, "Stat2", "Status2", 54323),
    Var(4003, kInputs, "We1",   "Wartość wejścia 1", 54324),
    Var(4004, kInputs, "We2",   "Wartość wejścia 2", 54325),
    Var(4005, kSulma,  "We3",   "Wartość wejścia 3", 54326),
    Var(4006, kSulma,  "We4",   "Wartość wejścia 4", 54327),
    Var(4007, kSulma,  "We5",   "Wartość wejścia 5", 54328),
    Var(4008, kSulma,  "We6",   "Wartość wejścia 6", 54329),
    Var(4009, kSulma,  "We7",   "Wartość wejścia 7", 54330),
    Var(4010, kSulma,  "We8",   "Wartość wejścia 8", 54331),
    Var(4200, kRonto,  "Id",    "Identyfikator urządzenia", 54332),
    Var(4205, kRonto,  "Wy1",   "Wyjście 1", 54333),
    Var(4206, kRonto,  "Wy2",   "Wyjście 2", 54334),
    Var(4207, kRonto,  "Wy3",   "Wyjście 3", 54335),
    Var(4208, kRonto,  "Wy4",   "Wyjście 4", 54336),
    Var(4209, kRonto,  "Wy5",   "Wyjście 5", 54337),
    Var(4210, kRonto,  "Wy6",   "Wyjście 6", 54338),
    Var(4211, kRonto,  "Wy7",   "Wyjście 7", 54339),
    Var(4212, kRonto,  "Wy8",   "Wyjście 8", 54340),
};

// The first five rows (4200 to 4204) belong to every model. The Ronto rows 4205 to 4220 are the
// eight outputs and then their eight safe states, sixteen in all, which matches the count 16 of
// the Ronto group starting at 4205.
constexpr TRegisterRow kItems[] = {
    // Group 0
    Item(4200, 2 | kAll,  "Id",    "Identyfikator urządzenia", 1, 6500),
    Item(4201, 10 | kAll, "Baud",  "Prędkość transmisji", 0, 6),
    Item(4202, 11 | kAll, "Tryb",  "Tryb Modbusa", 0, 7),
    Item(4203, 2 | kAll,  "Adres", "Adres", 1, 247),
    Item(4204, 12 | kAll, "OK",    "Zastosuj", 0, 1),
    // Group 3
    Item(4205, 2 | kRonto, "Wy1", "Wyjście 1", 0, 1),
    Item(4206, 2 | kRonto, "Wy2", "Wyjście 2", 0, 1),
    Item(4207, 2 | kRonto, "Wy3", "Wyjście 3", 0, 1),
    Item(4208, 2 | kRonto, "Wy4", "Wyjście 4", 0, 1),
    Item(4209, 2 | kRonto, "Wy5", "Wyjście 5", 0, 1),
    Item(4210, 2 | kRonto, "Wy6", "Wyjście 6", 0, 1),
    Item(4211, 2 | kRonto, "Wy7", "Wyjście 7", 0, 1),
    Item(4212, 2 | kRonto, "Wy8", "Wyjście 8", 0, 1),
    Item(4213, 2 | kRonto, "Bez1", "Zadany stan bezpieczny wyjścia 1", 0, 1),
    Item(4214, 2 | kRonto, "Bez2", "Zadany stan bezpieczny wyjścia 2", 0, 1),
    Item(4215, 2 | kRonto, "Bez3", "Zadany stan bezpieczny wyjścia 3", 0, 1),
    Item(4216, 2 | kRonto, "Bez4", "Zadany stan bezpieczny wyjścia 4", 0, 1),
    Item(4217, 2 | kRonto, "Bez5", "Zadany stan bezpieczny wyjścia 5", 0, 1),
    Item(4218, 2 | kRonto, "Bez6", "Zadany stan bezpieczny wyjścia 6", 0, 1),
    Item(4219, 2 | kRonto, "Bez7", "Zadany stan bezpieczny wyjścia 7", 0, 1),
    Item(4220, 2 | kRonto, "Bez8", "Zadany stan bezpieczny wyjścia 8", 0, 1),
};

// Family A. Groups 1 and 2 show the first 5 or 11 measured rows.
constexpr auto kGroups = GroupTable(TItemCount::LowByte, kItems, kVariables, {
    {kAll | 5, "Parametry", 4200, 5, 0, 54341},
    {kMivra | 5, "Parametry Kalverou", 4000, 5, 0, 54342, TRowsFrom::Variables},
    {kSulma | 11, "Parametry Kalverou", 4000, 11, 0, 54343, TRowsFrom::Variables},
    {kRonto | 16, "Parametry wyjść", 4205, 16, 0, 54344},
});
// clang-format on

const TKindMask kModels[] = {
    {kKindMivra, uint16_t(kMivra)}, {kKindSulma, uint16_t(kSulma)}, {kKindRonto, uint16_t(kRonto)},
    {154, 2048},                    {155, 4096},
};

// Outputs are switched by writing the variable, one register with function 16.
const TVariableWrite kValueWrites[] = {{.type = 2, .letter = 'i', .registers = 1, .function = 16}};

// firstRegister 4000 is the lowest register in kVariables. Every kVariables row has type code 2,
// which is the type kValueWrites lists.
const TDriverFamily kMivraFamily{
    .className = kClassMivra,
    .models = kModels,
    .rows = kVariables,
    .groups = kGroups,
    .firstRegister = 4000,
    .blockCount = 5,
    .listBase = 54297,
    .listLast = 12,
    .formats = kKovraFormats,
    .areas = kKovraAreas,
    .readOnlyRegisters = kKovraReadOnly,
    .valueWrites = TValueWrites::ByType,
    .variableTypes = kValueWrites,
    .writeFailureCounts = true,
};

} // namespace

// The single descriptor on which every TMivra is built.
const TDriverFamily& MivraFamily() { return kMivraFamily; }

// The kind code goes to TDriver together with the family, and kModels lists the kind codes this
// family knows.
TMivra::TMivra(const char* name, const char* description, int32_t kindCode)
    : TDriver(kMivraFamily, name, description, kindCode)
{
}

// A new object made by the defaulted copy constructor; the caller receives the pointer.
TZmienna* TMivra::Clone() const { return new TMivra(*this); }

} // namespace kalvero
