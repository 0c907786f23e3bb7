/*
 * Defines the Ibnar board with tables in which a few rows serve many groups. One set of five
 * parameter rows and one set of ten register rows each stand in for ten sub-devices, and the
 * general-register rows 7600-7609 serve three groups. groupField ItemOffset makes each group's
 * offset field move the rows it borrows to its own registers. Formats and areas come from
 * KovraPolicy.h, writes use function 16, and variables are written by type and area. TIbnar only
 * binds the static family and clones by copy.
 */
#include "kalvero/devices/Ibnar.h"

#include "kalvero/devices/KovraPolicy.h"

namespace kalvero {

namespace {

// Bits 256 to 8192 together; every variable carries all six, including kIbnar, the family's one
// model bit.
constexpr uint32_t kRows = 0x3F00;
constexpr uint32_t kIbnar = 256;
// Used as the plus and minus limit of the type 4 registers from 7500 on, which have no range of
// their own.
constexpr float kUnlimited = 1e20f;

// Always type 4 with every row bit, and no unit or scale; registers 7600-7609 appear both here and
// as the items of group 23.
constexpr TRegisterRow Var(int32_t reg, const char* name, const char* description, uint16_t id)
{
    return Reading(reg, 4 | kRows, name, description, nullptr, id);
}

// Adds no model bit, so the caller's type must carry one; Adres1, Tryb1, Baud1 and SEC pass 0 and
// have none.
constexpr TRegisterRow Item(int32_t reg, uint32_t type, const char* name, const char* description, float minimum,
                            float maximum)
{
    return Setting(reg, type, name, description, minimum, maximum);
}

// clang-format off
constexpr TRegisterRow kVariables[] = {
    Var(7600, "Reg0", "Rejestr ogólny 1", 51164), Var(7601, "Reg1", "Rejestr ogólny 2", 51165),
    Var(7602, "Reg2", "Rejestr ogólny 3", 51166), Var(7603, "Reg3", "Rejestr ogólny 4", 51167),
    Var(7604, "Reg4", "Rejestr ogólny 5", 51168), Var(7605, "Reg5", "Rejestr ogólny 6", 51169),
    Var(7606, "Reg6", "Rejestr ogólny 7", 51170), Var(7607, "Reg7", "Rejestr ogólny 8", 51171),
    Var(7608, "Reg8", "Rejestr ogólny 9", 51172), Var(7609, "Reg9", "Rejestr ogólny 10", 51173),
};

// Item tables; texts and ranges the board's documentation leaves open (the first interface,
// brightness and night times) are our own.
constexpr TRegisterRow kItems[] = {
    // Interface (4000-4005): the first interface's settings are not shown
    Item(4000, 2 | 0, "Adres1", "Adres interfejsu 1", 1, 247),
    Item(4001, 11 | 0, "Tryb1", "Tryb interfejsu 1", 0, 3),
    Item(4002, 10 | 0, "Baud1", "Prędkość interfejsu 1", 0, 9),
    Item(4003, 2 | kIbnar, "Timeout", "Timeout dla interfejsu 2 [*100ms]", 1, 50),
    Item(4004, 11 | kIbnar, "Tryb2", "Tryb interfejsu 2", 0, 3),
    Item(4005, 10 | kIbnar, "Baud2", "Prędkość interfejsu 2", 0, 9),
    // Display rows (4006-4021)
    Item(4006, 2 | kIbnar, "W1", "Liczba cyfr wiersza 1", 0, 20),
    Item(4007, 2 | kIbnar, "FormatW1", "Liczba miejsc po przecinku", 0, 3),
    Item(4008, 2 | kIbnar, "IndW1", "Numer rejestru do wyświetlenia, 7500+numer", 1, 149),
    Item(4009, 13 | kIbnar, "AlarmW1", "Włącz alarm", 0, 1),
    Item(4010, 2 | kIbnar, "W2", "Liczba cyfr wiersza 2", 0, 20),
    Item(4011, 2 | kIbnar, "FormatW2", "Liczba miejsc po przecinku", 0, 3),
    Item(4012, 2 | kIbnar, "IndW2", "Numer rejestru do wyświetlenia, 7500+numer", 1, 149),
    Item(4013, 13 | kIbnar, "AlarmW2", "Włącz alarm", 0, 1),
    Item(4014, 2 | kIbnar, "W3", "Liczba cyfr wiersza 3", 0, 20),
    Item(4015, 2 | kIbnar, "FormatW3", "Liczba miejsc po przecinku", 0, 3),
    Item(4016, 2 | kIbnar, "IndW3", "Numer rejestru do wyświetlenia, 7500+numer", 1, 149),
    Item(4017, 13 | kIbnar, "AlarmW3", "Włącz alarm", 0, 1),
    Item(4018, 2 | kIbnar, "W4", "Liczba cyfr wiersza 4", 0, 20),
    Item(4019, 2 | kIbnar, "FormatW4", "Liczba miejsc po przecinku", 0, 3),
    Item(4020, 2 | kIbnar, "IndW4", "Numer rejestru do wyświetlenia, 7500+numer", 1, 149),
    Item(4021, 13 | kIbnar, "AlarmW4", "Włącz alarm", 0, 1),
    // Service (4022-4031)
    Item(4022, 2 | kIbnar, "Year", "Aktualny rok w formacie YYYY", 2001, 2100),
    Item(4023, 2 | kIbnar, "Date", "Aktualna data w formacie MMDD", 101, 1231),
    Item(4024, 2 | kIbnar, "Time", "Aktualny czas w formacie GGMM", 0, 2359),
    Item(4025, 2 | kIbnar, "DayB", "Jasność w dzień", 1, 100),
    Item(4026, 2 | kIbnar, "NightB", "Jasność w nocy", 1, 100),
    Item(4027, 2 | kIbnar, "BeginD", "Początek dnia", 0, 2359),
    Item(4028, 2 | kIbnar, "BeginN", "Początek nocy", 0, 2359),
    Item(4029, 2 | kIbnar, "Stat1", "Status 1", 0, 65536),
    Item(4030, 2 | kIbnar, "Stat2", "Status 2", 0, 65536),
    Item(4031, 2 | 0, "SEC", "Kod bezpieczeństwa", 0, 9999),
    // One sub-device (4300-4304); device n's rows lie 5 x (n - 1) further on
    Item(4300, 2 | kIbnar, "AdrS", "Adres urządzenia podrzędnego(0-wyłącza)", 0, 247),
    Item(4301, 2 | kIbnar, "RegS", "Adres bazowy", 0, 65535),
    Item(4302, 2 | kIbnar, "NumS", "Liczba rejestrów odczytywanych", 1, 10),
    Item(4303, 14 | kIbnar, "TypS", "Typ rejestru", 0, 6),
    Item(4304, 2 | kIbnar, "ScanS", "Okres przeglądania w sekundach", 1, 60),
    // One sub-device's registers (7500-7509); device n's lie 10 x (n - 1) further on
    Item(7500, 4 | kIbnar, "R1", "Rejestr1 z urządzenia", -kUnlimited, kUnlimited),
    Item(7501, 4 | kIbnar, "R2", "Rejestr2 z urządzenia", -kUnlimited, kUnlimited),
    Item(7502, 4 | kIbnar, "R3", "Rejestr3 z urządzenia", -kUnlimited, kUnlimited),
    Item(7503, 4 | kIbnar, "R4", "Rejestr4 z urządzenia", -kUnlimited, kUnlimited),
    Item(7504, 4 | kIbnar, "R5", "Rejestr5 z urządzenia", -kUnlimited, kUnlimited),
    Item(7505, 4 | kIbnar, "R6", "Rejestr6 z urządzenia", -kUnlimited, kUnlimited),
    Item(7506, 4 | kIbnar, "R7", "Rejestr7 z urządzenia", -kUnlimited, kUnlimited),
    Item(7507, 4 | kIbnar, "R8", "Rejestr8 z urządzenia", -kUnlimited, kUnlimited),
    Item(7508, 4 | kIbnar, "R9", "Rejestr9 z urządzenia", -kUnlimited, kUnlimited),
    Item(7509, 4 | kIbnar, "R10", "Rejestr10 z urządzenia", -kUnlimited, kUnlimited),
    // General registers (7600-7609, also 7620-7629 and 7630-7639 at offsets 20 and 30)
    Item(7600, 4 | kIbnar, "Reg", "Rejestr ogólny 1", -kUnlimited, kUnlimited),
    Item(7601, 4 | kIbnar, "Reg", "Rejestr ogólny 2", -kUnlimited, kUnlimited),
    Item(7602, 4 | kIbnar, "Reg", "Rejestr ogólny 3", -kUnlimited, kUnlimited),
    Item(7603, 4 | kIbnar, "Reg", "Rejestr ogólny 4", -kUnlimited, kUnlimited),
    Item(7604, 4 | kIbnar, "Reg", "Rejestr ogólny 5", -kUnlimited, kUnlimited),
    Item(7605, 4 | kIbnar, "Reg", "Rejestr ogólny 6", -kUnlimited, kUnlimited),
    Item(7606, 4 | kIbnar, "Reg", "Rejestr ogólny 7", -kUnlimited, kUnlimited),
    Item(7607, 4 | kIbnar, "Reg", "Rejestr ogólny 8", -kUnlimited, kUnlimited),
    Item(7608, 4 | kIbnar, "Reg", "Rejestr ogólny 9", -kUnlimited, kUnlimited),
    Item(7609, 4 | kIbnar, "Reg", "Rejestr ogólny 10", -kUnlimited, kUnlimited),
    // Alarm thresholds (7610-7619)
    Item(7610, 4 | kIbnar, "Reg", "Alarm 1 - ograniczenie dół", -kUnlimited, kUnlimited),
    Item(7611, 4 | kIbnar, "Reg", "Alarm 1 - ograniczenie góra", -kUnlimited, kUnlimited),
    Item(7612, 4 | kIbnar, "Reg", "Alarm 2 - ograniczenie dół", -kUnlimited, kUnlimited),
    Item(7613, 4 | kIbnar, "Reg", "Alarm 2 - ograniczenie góra", -kUnlimited, kUnlimited),
    Item(7614, 4 | kIbnar, "Reg", "Alarm 3 - ograniczenie dół", -kUnlimited, kUnlimited),
    Item(7615, 4 | kIbnar, "Reg", "Alarm 3 - ograniczenie góra", -kUnlimited, kUnlimited),
    Item(7616, 4 | kIbnar, "Reg", "Alarm 4 - ograniczenie dół", -kUnlimited, kUnlimited),
    Item(7617, 4 | kIbnar, "Reg", "Alarm 4 - ograniczenie góra", -kUnlimited, kUnlimited),
    Item(7618, 4 | kIbnar, "Reg", "Rejestr ogólny 7618", -kUnlimited, kUnlimited),
    Item(7619, 4 | kIbnar, "Reg", "Rejestr ogólny 7619", -kUnlimited, kUnlimited),
    // Inputs (7640-7649)
    Item(7640, 4 | kIbnar, "Reg", "Rejestr ogólny 7640", -kUnlimited, kUnlimited),
    Item(7641, 4 | kIbnar, "Reg", "Rejestr ogólny 7641", -kUnlimited, kUnlimited),
    Item(7642, 4 | kIbnar, "Reg", "Wartość mierzona z wejścia 1", -kUnlimited, kUnlimited),
    Item(7643, 4 | kIbnar, "Reg", "Współczynnik a przeskalowujący dla wejścia 1", -kUnlimited, kUnlimited),
    Item(7644, 4 | kIbnar, "Reg", "Współczynnik b przeskalowujący dla wejścia 1", -kUnlimited, kUnlimited),
    Item(7645, 4 | kIbnar, "Reg", "Wartość mierzona z wejścia 1 po przeskalowaniu", -kUnlimited, kUnlimited),
    Item(7646, 4 | kIbnar, "Reg", "Wartość mierzona z wejścia 2", -kUnlimited, kUnlimited),
    Item(7647, 4 | kIbnar, "Reg", "Współczynnik a przeskalowujący dla wejścia 2", -kUnlimited, kUnlimited),
    Item(7648, 4 | kIbnar, "Reg", "Współczynnik b przeskalowujący dla wejścia 2", -kUnlimited, kUnlimited),
    Item(7649, 4 | kIbnar, "Reg", "Wartość mierzona z wejścia 2 po przeskalowaniu", -kUnlimited, kUnlimited),
};

// Family A; the third field is added to the item rows' registers: the item with row register r
// lives at device register r + offset, and the group's read starts at its first register.
constexpr auto kGroups = GroupTable(TItemCount::LowByte, kItems, kVariables, {
    {kIbnar | 6, "Parametry komunikacyjne", 4000, 6, 0, 51174},
    {kIbnar | 16, "Konfiguracja wierszy", 4006, 16, 0, 51175},
    {kIbnar | 10, "Serwis", 4022, 10, 0, 51176},
    {kIbnar | 5, "Parametry urządzenia 1", 4300, 5, 0, 51177},
    {kIbnar | 5, "Parametry urządzenia 2", 4305, 5, 5, 51178, TRowsFrom::Previous},
    {kIbnar | 5, "Parametry urządzenia 3", 4310, 5, 10, 51179, TRowsFrom::Previous},
    {kIbnar | 5, "Parametry urządzenia 4", 4315, 5, 15, 51180, TRowsFrom::Previous},
    {kIbnar | 5, "Parametry urządzenia 5", 4320, 5, 20, 51181, TRowsFrom::Previous},
    {kIbnar | 5, "Parametry urządzenia 6", 4325, 5, 25, 51182, TRowsFrom::Previous},
    {kIbnar | 5, "Parametry urządzenia 7", 4330, 5, 30, 51183, TRowsFrom::Previous},
    {kIbnar | 5, "Parametry urządzenia 8", 4335, 5, 35, 51184, TRowsFrom::Previous},
    {kIbnar | 5, "Parametry urządzenia 9", 4340, 5, 40, 51185, TRowsFrom::Previous},
    {kIbnar | 5, "Parametry urządzenia 10", 4345, 5, 45, 51186, TRowsFrom::Previous},
    {kIbnar | 10, "Rejestry urzadzenia 1", 7500, 10, 0, 51187},
    {kIbnar | 10, "Rejestry urzadzenia 2", 7510, 10, 10, 51188, TRowsFrom::Previous},
    {kIbnar | 10, "Rejestry urzadzenia 3", 7520, 10, 20, 51189, TRowsFrom::Previous},
    {kIbnar | 10, "Rejestry urzadzenia 4", 7530, 10, 30, 51190, TRowsFrom::Previous},
    {kIbnar | 10, "Rejestry urzadzenia 5", 7540, 10, 40, 51191, TRowsFrom::Previous},
    {kIbnar | 10, "Rejestry urzadzenia 6", 7550, 10, 50, 51192, TRowsFrom::Previous},
    {kIbnar | 10, "Rejestry urzadzenia 7", 7560, 10, 60, 51193, TRowsFrom::Previous},
    {kIbnar | 10, "Rejestry urzadzenia 8", 7570, 10, 70, 51194, TRowsFrom::Previous},
    {kIbnar | 10, "Rejestry urzadzenia 9", 7580, 10, 80, 51195, TRowsFrom::Previous},
    {kIbnar | 10, "Rejestry urzadzenia 10", 7590, 10, 90, 51196, TRowsFrom::Previous},
    {kIbnar | 10, "Rejestry ogólne(7600-7609)", 7600, 10, 0, 51197},
    {kIbnar | 10, "Progi alarmowe", 7610, 10, 0, 51198},
    {kIbnar | 10, "Rejestry ogólne(7620-7629)", 7620, 10, 20, 51199, TRowsFrom::Group, 23},
    {kIbnar | 10, "Rejestry ogólne(7630-7639)", 7630, 10, 30, 51200, TRowsFrom::Previous},
    {kIbnar | 10, "Parametry wejść(7640-7649)", 7640, 10, 0, 51201},
});
// clang-format on

const TKindMask kModels[] = {{kKindIbnar, uint16_t(kIbnar)}};

// With ItemOffset, each group's offset is added to the rows it borrows. Device 2's parameter group
// takes device 1's rows 4300-4304 (TRowsFrom::Previous) with offset 5, so its AdrS is register
// 4305, and device 10's, at offset 45, is 4345. The register groups step by 10 from 7500 in the
// same way. The 7620 group takes the rows of group 23 (7600-7609) with offset 20, and the 7630
// group follows it with offset 30.
const TDriverFamily kIbnarFamily{
    .className = kClassIbnar,
    .models = kModels,
    .rows = kVariables,
    .groups = kGroups,
    .groupField = TGroupField::ItemOffset,
    .firstRegister = 7600,
    .blockCount = 8,
    .listBase = 51082,
    .listLast = 14,
    .formats = kKovraFormats,
    .areas = kKovraAreas,
    .dataTypeNames = "---\r---\r---\r---\r---\r---\r---\r---",
    .writeFunction = 16,
    // Variables are written as their registers hold values: floats from 7500 up.
    .valueWrites = TValueWrites::ByType,
    .writeFailureCounts = true,
    .valueWritesByArea = true,
};

} // namespace

// Every TIbnar is built on this one static family.
const TDriverFamily& IbnarFamily() { return kIbnarFamily; }

TIbnar::TIbnar(const char* name, const char* description, int32_t kindCode)
    : TDriver(kIbnarFamily, name, description, kindCode)
{
}

// The defaulted copy keeps the kind and family of this object.
TZmienna* TIbnar::Clone() const { return new TIbnar(*this); }

} // namespace kalvero
