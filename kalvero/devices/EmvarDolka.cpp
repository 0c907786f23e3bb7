/*
 * Describes two controller families, Emvar and Dolka, as constant tables that the shared driver
 * engine reads: measured variables, groups of parameter rows, pick-list texts, per-type formats
 * and value-write rules. Small constexpr helpers build each row with the model bit M ORed into its
 * type, and Group records a read start so that one list of rows can serve several register blocks.
 * Two hooks keep the status words: StatusSeen stores status 1 and 2 as the device answers them,
 * and SensorOutOfRange later reads the stored status 1 to flag the T1 to T4 temperatures. TEmvar
 * and TDolka only bind their family table to TDriver and copy themselves.
 */
#include "kalvero/devices/EmvarDolka.h"

namespace kalvero {

namespace {

// ORed into every row's type here and into each group's model word, and paired with the controller
// kind in kEmvarModels and kDolkaModels. EncodeParam takes the type as row.type & 0xFF, so this
// bit does not change which format rule applies. Group ORs the row count into the same word, so
// counts must stay below 256 to leave this bit clear; the largest shown is 34.
constexpr uint32_t M = 256; // the one model of each controller

// Measured variables; a status bit is a bit-field variable ($X >> A) & B.
constexpr TRegisterRow Var(int32_t reg, uint32_t type, const char* name, const char* description, float scale = 1,
                           const char* unit = nullptr)
{
    // Reading receives a 0 before the scale. The temperatures pass 0.1 and the control signal
    // 0.01; every other variable keeps the default 1.
    return Reading(reg, type | M, name, description, unit, 0, scale);
}
constexpr TRegisterRow Field(int32_t reg, const char* name, const char* description, int a, int b)
{
    // A and B follow the ($X >> A) & B form. For example, Field(4173, "S2b1_0", ..., 0, 3) yields
    // the two low bits as a value from 0 to 3, and Field(4172, ..., 15, 1) yields bit 15 alone.
    return BitFieldReading(reg, kBitFieldType | M, name, description, a, b);
}

// Parameter items: minimum and maximum in the scale and offset fields, as raw device values.
constexpr TRegisterRow I(int32_t reg, uint32_t type, const char* name, const char* description, float minimum,
                         float maximum, const char* unit = nullptr)
{
    // EncodeParam checks the written raw value against these two numbers with RoundToRange. It
    // also treats a row as unsigned when the minimum is at least 0 and the maximum is above 32767.
    // FAbr (43604 to 43605) is encoded unsigned on that test, while the valve rows (0 to 10000)
    // stay signed.
    return Setting(reg, type | M, name, description, minimum, maximum, unit);
}
// One bit of a register shown as "nie"/"tak" (type 6).
constexpr TRegisterRow Bit(int32_t reg, const char* name, const char* description, int bit)
{
    // The bit number goes in the minimum field and 1 in the maximum. Type 6 maps to MaskBit, which
    // picks 0 or 1 from list 0 and sends the bit's mask in the high byte with the bit's value in
    // the low byte. For P3 (bit 2) set to "tak", that is (4 << 8) | 4 = 1028. A bit above 7 makes
    // EncodeParam return wsLimits, so the status bits 8 to 15 in the Own groups cannot be written
    // this way.
    return I(reg, 6, name, description, float(bit), 1);
}
// A field of a register (type 7): its mask and the list that names its values.
constexpr TRegisterRow Masked(int32_t reg, const char* name, const char* description, int mask, int list)
{
    // Type 7 maps to MaskField. The mask must lie between 1 and 0xFF, and the chosen list index is
    // shifted to the mask's lowest set bit and must fit inside the mask. For relay (mask 2, list
    // 1), entry 1 shifts by one to give 2, so the wire word is 0x0202. For P1 (mask 3, list 2),
    // entry 2 gives 0x0302.
    return I(reg, 7, name, description, float(mask), float(list));
}
// A security code: never shown, never saved in parameter files, writable.
constexpr TRegisterRow Secret(int32_t reg, const char* name, const char* description, float minimum, float maximum)
{
    // Apart from the rfSecret flag ORed into its type, the row is an ordinary type 2 item with raw
    // limits and no unit.
    return I(reg, 2 | rfSecret, name, description, minimum, maximum);
}

// A group of rows: the read starts at `first` and the rows' registers are moved there, so one
// list of rows serves several groups (the rows carry the registers of the first of them).
constexpr TParamGroup Group(const TRegisterRow* items, int count, const char* name, int first, int registers)
{
    // The last field but one is first minus the first row's register. kEmvarDays used at 4019,
    // 4039 and 4059 gets offsets 0, 20 and 40, so its row for 4019 is read at 4039 in the second
    // group. Every shown group starts at or after its list's first register, so the difference
    // stored as uint16_t is never negative. The registers argument is the read length and may be
    // smaller than the row count. Blocks has five rows over two registers.
    return TParamGroup{M | uint32_t(count), items, name, uint16_t(first), uint16_t(registers),
                       uint16_t(first - items[0].reg), 0};
}

// Status 1 flags the sensors T1 to T4 out of range in bits 13 to 10.
template <int Status1>
void StatusSeen(TDriver& d, int reg, double value)
{
    // Only the two consecutive status registers are kept; any other register seen in the poll
    // leaves the state as it is.
    if (reg != Status1 && reg != Status1 + 1)
        return;
    // The value is cut to 16 bits through int. A status 1 read as 8192.0 becomes 0x2000, which
    // sets bit 13 and so marks T1 out of range.
    d.ChangeState<TControllerStatus>([&](TControllerStatus& s) {
        (reg == Status1 ? s.status1 : s.status2) = uint16_t(int(value));
    });
}
// Answers from the status 1 that StatusSeen last stored, so the result depends on that register
// having been seen. In both variable tables the status words come before T1 to T4.
template <int Status1>
bool SensorOutOfRange(const TDriver& d, int reg)
{
    // For Emvar, 4174 gives 0 (T1) and 4177 gives 3 (T4). Any register outside those four gives an
    // index out of range and false.
    const int sensor = reg - (Status1 + 2); // T1 to T4 follow the two status registers
    if (sensor < 0 || sensor > 3)
        return false;
    // Sensor 0 reads bit 13 and sensor 3 reads bit 10. With status 1 at 0x2000, register 4174 is
    // reported out of range and 4175 is not.
    return (d.State<TControllerStatus>().status1 >> (13 - sensor)) & 1;
}

// Rules for the types that need one; types 2, 10, 13, 14 and 16 to 19 have none. WriteParam falls
// back to the family's write function when a rule's function is left at 0, and to one register
// when its count is 0, so every entry here writes a single register. Type 1 is both read and
// written as hh:mm and is unsigned.
const TTypeFormat kFormats[] = {
    {.type = 1, .format = TValueFormat::HhMm, .write = TWriteEncoding::HhMm, .isUnsigned = true},
    {.type = 3, .format = TValueFormat::Tenths},
    {.type = 4, .format = TValueFormat::Hundredths},
    {.type = 6, .format = TValueFormat::BitList, .write = TWriteEncoding::MaskBit},
    {.type = 7, .format = TValueFormat::FieldList, .write = TWriteEncoding::MaskField},
};

// Value writes: types 1 and 2 with function 6, the others with function 16, one register each.
const TVariableWrite kVariableWrites[] = {
    {.type = 1, .function = 6, .isUnsigned = true}, {.type = 2, .function = 6}, {.type = 3}, {.type = 4},
    {.type = 5}, {.type = 6}, {.type = 7}, {.type = 8, .isUnsigned = true},
};

// Nine names separated by '\r'. The first, "unsigned int", goes with type 1, which both kFormats
// and kVariableWrites mark unsigned.
constexpr const char* kDataTypes = "unsigned int\rint\rint\rint\rint\rint\rint\r($X>>A)&B\rExp";

// ---- EmvarM --------------------------------------------------------------------------------------

// clang-format off
constexpr TRegisterRow kEmvarVariables[] = {
    Var(4172, 2, "stat1", "Statusu 1"),
    Field(4172, "S1b15", "Tryb awaryjny regulatora", 15, 1),
    Field(4172, "S1b14", "Nieaktualna data i czas", 14, 1),
    Field(4172, "S1b13", "Temp. T1 poza zakresem(AL-1)", 13, 1),
    Field(4172, "S1b12", "Temp. T2 poza zakresem(AL-2)", 12, 1),
    Field(4172, "S1b11", "Temp. T3 poza zakresem(AL-3)", 11, 1),
    Field(4172, "S1b10", "Temp. T4 poza zakresem(AL-4)", 10, 1),
    Field(4172, "S1b9", "Zwarte wejście binarne", 9, 1),
    Field(4172, "S1b8", "Siłownik w trakcie pozycjonowania", 8, 1),
    Field(4172, "S1b7", "Tryb regulacji automatycznej", 7, 1),
    Field(4172, "S1b6", "Tryb zdalnego sterowania", 6, 1),
    Field(4172, "S1b5", "Tryb sterowania ręcznego", 5, 1),
    Field(4172, "S1b4", "Tryb ręcznego programowania parametrów", 4, 1),
    Field(4172, "S1b3", "Aktywny priorytet c.w.u.", 3, 1),
    Field(4172, "S1b2", "Nieprawidłowe zakończenie dezynfekcji", 2, 1),
    Field(4172, "S1b1", "Aktywna dezynfekcja instalacji", 1, 1),
    Var(4173, 2, "stat2", "Statusu 2"),
    Field(4173, "S2b6", "Czas letni", 6, 1),
    Field(4173, "S2b5", "Otwieranie zaworu", 5, 1),
    Field(4173, "S2b4", "Zamykanie zaworu", 4, 1),
    Field(4173, "S2b3", "Praca pompy obiegowej", 3, 1),
    Field(4173, "S2b2", "Praca pompy ładującej", 2, 1),
    Field(4173, "S2b1_0", "Program dobowy", 0, 3),
    Var(4174, 2, "t1", "Temperatura c.w.u.", 0.1f, "°C"),
    Var(4175, 2, "t2", "Temp. przewodu cyrkulacyjnego", 0.1f, "°C"),
    Var(4176, 2, "t3", "Temp. wody w zasobniku-góra", 0.1f, "°C"),
    Var(4177, 2, "t4", "Temp. wody w zasobniku-dół", 0.1f, "°C"),
    Var(4178, 2, "tz", "Temp. zadana c.w.u.", 0.1f, "°C"),
    Var(4179, 2, "zaw", "Sygnał sterujący", 0.01f, "%"),
    Var(4180, 2, "start", "Tryb regulacji automatycznej"),
};

// Limits and descriptions marked "ours" are not in the controller's documentation.
// The PID rows of both controllers: the Emvar's group shows the first five.
constexpr TRegisterRow kPid[] = {
    I(4010, 2, "Pb", "Zakres proporcjonalności", 1, 999, "%"),    // description ours
    I(4011, 2, "ti", "Czas zdwojenia", 0, 9999, "s"),             // description ours
    I(4012, 2, "td", "Czas wyprzedzenia", 0, 999, "s"),           // description ours
    I(4013, 3, "dUn", "Strefa nieczułości", 0.1f, 100, "%"),      // description ours
    I(4014, 2, "2n", "Strefa neutralna", 0, 20, "°C"),            // description ours
    I(4137, 2, "tPo", "Czas otwarcia zaworu", 8, 360, "s"),       // description ours
    I(4159, 2, "tPc", "Czas zamknięcia zaworu", 8, 360, "s"),     // limits and description ours
    I(4155, 19, "Algo", "Algorytm regulacji", 0, 2),              // description ours
};
// Both type 1 rows here are parsed by ParseHhMm, and the result must still fall inside each row's
// raw limits. The ddmm row has a minimum of 257, unlike the extra-day rows.
constexpr TRegisterRow kEmvarClock[] = {
    I(4015, 2, "Year", "Rok", 2001, 2099),                        // description ours
    I(4016, 1, "ddmm", "Dzień:miesiąc (dd:mm)", 257, 7948),
    I(4017, 13, "dt1_6", "Dzień tygodnia", 0, 6),                 // description ours
    I(4018, 1, "hhmm", "Godzina:minuta (hh:mm)", 0, 5947),
};
// All twenty rows share the name "ddmm1" and carry registers 4019 to 4038. The three day groups
// move them by 0, 20 and 40. A minimum of 0 lets a raw 0 pass the range check.
constexpr TRegisterRow kEmvarDays[] = {
    I(4019, 1, "ddmm1", "01 dd:mm (00:00 kasuj)", 0, 7948), I(4020, 1, "ddmm1", "02 dd:mm (00:00 kasuj)", 0, 7948),
    I(4021, 1, "ddmm1", "03 dd:mm (00:00 kasuj)", 0, 7948), I(4022, 1, "ddmm1", "04 dd:mm (00:00 kasuj)", 0, 7948),
    I(4023, 1, "ddmm1", "05 dd:mm (00:00 kasuj)", 0, 7948), I(4024, 1, "ddmm1", "06 dd:mm (00:00 kasuj)", 0, 7948),
    I(4025, 1, "ddmm1", "07 dd:mm (00:00 kasuj)", 0, 7948), I(4026, 1, "ddmm1", "08 dd:mm (00:00 kasuj)", 0, 7948),
    I(4027, 1, "ddmm1", "09 dd:mm (00:00 kasuj)", 0, 7948), I(4028, 1, "ddmm1", "10 dd:mm (00:00 kasuj)", 0, 7948),
    I(4029, 1, "ddmm1", "11 dd:mm (00:00 kasuj)", 0, 7948), I(4030, 1, "ddmm1", "12 dd:mm (00:00 kasuj)", 0, 7948),
    I(4031, 1, "ddmm1", "13 dd:mm (00:00 kasuj)", 0, 7948), I(4032, 1, "ddmm1", "14 dd:mm (00:00 kasuj)", 0, 7948),
    I(4033, 1, "ddmm1", "15 dd:mm (00:00 kasuj)", 0, 7948), I(4034, 1, "ddmm1", "16 dd:mm (00:00 kasuj)", 0, 7948),
    I(4035, 1, "ddmm1", "17 dd:mm (00:00 kasuj)", 0, 7948), I(4036, 1, "ddmm1", "18 dd:mm (00:00 kasuj)", 0, 7948),
    I(4037, 1, "ddmm1", "19 dd:mm (00:00 kasuj)", 0, 7948), I(4038, 1, "ddmm1", "20 dd:mm (00:00 kasuj)", 0, 7948),
};
// Four bits of 4079 and the daily program in 4080, read as two registers. Each bit write carries
// only its own mask in the high byte.
constexpr TRegisterRow kEmvarBlocks[] = {
    Bit(4079, "blok1", "Blok funkcyjny 1", 0),                    // description ours
    Bit(4079, "blok2", "Blok funkcyjny 2", 1),                    // description ours
    Bit(4079, "blok3", "Blok funkcyjny 3", 2),                    // description ours
    Bit(4079, "blok4", "Blok funkcyjny 4", 3),                    // description ours
    I(4080, 14, "Pr24", "Program dobowy", 0, 3),                  // description ours
};
// Six time/correction pairs, twelve registers per program. The three groups place them at 4081,
// 4093 and 4105. The corrections are signed, from -50 to 50.
constexpr TRegisterRow kEmvarCorrections[] = {
    I(4081, 1, "tSP1", "Czas poprawki 1 (hh:mm)", 0, 5947), I(4082, 2, "SP1", "Poprawka 1", -50, 50, "°C"),
    I(4083, 1, "tSP2", "Czas poprawki 2 (hh:mm)", 0, 5947), I(4084, 2, "SP2", "Poprawka 2", -50, 50, "°C"),
    I(4085, 1, "tSP3", "Czas poprawki 3 (hh:mm)", 0, 5947), I(4086, 2, "SP3", "Poprawka 3", -50, 50, "°C"),
    I(4087, 1, "tSP4", "Czas poprawki 4 (hh:mm)", 0, 5947), I(4088, 2, "SP4", "Poprawka 4", -50, 50, "°C"),
    I(4089, 1, "tSP5", "Czas poprawki 5 (hh:mm)", 0, 5947), I(4090, 2, "SP5", "Poprawka 5", -50, 50, "°C"),
    I(4091, 1, "tSP6", "Czas poprawki 6 (hh:mm)", 0, 5947), I(4092, 2, "SP6", "Poprawka 6", -50, 50, "°C"),
}; // descriptions ours
// hi12 is type 3, so its text is read in tenths before the 0 to 200 raw limit is applied.
constexpr TRegisterRow kEmvarPriority[] = {
    I(4117, 2, "SPPr", "Temperatura priorytetu c.w.u.", 5, 95, "°C"),           // description ours
    I(4118, 2, "SPc1", "Temperatura pompy cyrkulacyjnej 1", 5, 95, "°C"),       // description ours
    I(4119, 2, "SPc2", "Temperatura pompy cyrkulacyjnej 2", 5, 95, "°C"),       // description ours
    I(4120, 3, "hi12", "Histereza", 0, 200, "°C"),                              // description ours
    I(4121, 16, "trYb", "Tryb pracy pompy cyrkulacyjnej", 0, 3),                // description ours
};
// Six bits of one register followed by six times: twelve rows over seven registers. The groups at
// 4129 and 4136 move the bit register along with the times.
constexpr TRegisterRow kEmvarCirculation[] = {
    Bit(4122, "cY1", "Cykl 1", 0), Bit(4122, "cY2", "Cykl 2", 1), Bit(4122, "cY3", "Cykl 3", 2),
    Bit(4122, "cY4", "Cykl 4", 3), Bit(4122, "cY5", "Cykl 5", 4), Bit(4122, "cY6", "Cykl 6", 5),
    I(4123, 1, "tcY1", "Czas cyklu 1 (hh:mm)", 0, 5947), I(4124, 1, "tcY2", "Czas cyklu 2 (hh:mm)", 0, 5947),
    I(4125, 1, "tcY3", "Czas cyklu 3 (hh:mm)", 0, 5947), I(4126, 1, "tcY4", "Czas cyklu 4 (hh:mm)", 0, 5947),
    I(4127, 1, "tcY5", "Czas cyklu 5 (hh:mm)", 0, 5947), I(4128, 1, "tcY6", "Czas cyklu 6 (hh:mm)", 0, 5947),
}; // descriptions and the time limits ours
// hi34 is type 3 (tenths); the two temperatures are plain type 2.
constexpr TRegisterRow kEmvarLoading[] = {
    I(4143, 2, "SPL3", "Temperatura załączenia pompy ładującej", 5, 95, "°C"), // description ours
    I(4144, 2, "SPL4", "Temperatura wyłączenia pompy ładującej", 5, 95, "°C"), // description ours
    I(4145, 3, "hi34", "Histereza", 0, 200, "°C"),                             // limits and description ours
};
// Six times, repeated by the groups at 4146, 4152 and 4158 with offsets 0, 6 and 12.
constexpr TRegisterRow kEmvarLoadingTimes[] = {
    I(4146, 1, "tLA1", "Czas załącz. tLA1 (hh:mm)", 0, 5947), I(4147, 1, "tLA2", "Czas załącz. tLA2 (hh:mm)", 0, 5947),
    I(4148, 1, "tLA3", "Czas załącz. tLA3 (hh:mm)", 0, 5947), I(4149, 1, "tLA4", "Czas załącz. tLA4 (hh:mm)", 0, 5947),
    I(4150, 1, "tLA5", "Czas załącz. tLA5 (hh:mm)", 0, 5947), I(4151, 1, "tLA6", "Czas załącz. tLA6 (hh:mm)", 0, 5947),
}; // limits ours
// Thirteen rows over seven registers from 4195. The seven day bits share 4201 at bits 0 to 6, all
// inside the 0 to 7 range that MaskBit can write.
constexpr TRegisterRow kEmvarDisinfection[] = {
    I(4195, 2, "ErdF", "Tryb dezynfekcji", 0, 5),                              // description ours
    I(4196, 2, "SPdF", "Temperatura dezynfekcji", 60, 95, "°C"),              // description ours
    I(4197, 2, "dtdF", "Różnica temperatur dezynfekcji", 0, 20, "°C"),        // description ours
    I(4198, 1, "crdF", "Godzina rozpoczęcia dezynfekcji (hh:mm)", 0, 5947),   // limits and description ours
    I(4199, 2, "cdF", "Czas dezynfekcji", 30, 120, "min"),                     // description ours
    I(4200, 2, "ctdF", "Maksymalny czas dezynfekcji", 60, 240, "min"),         // description ours
    Bit(4201, "dt1", "Dezynfekcja w poniedziałek", 0), Bit(4201, "dt2", "Dezynfekcja we wtorek", 1),
    Bit(4201, "dt3", "Dezynfekcja w środę", 2), Bit(4201, "dt4", "Dezynfekcja w czwartek", 3),
    Bit(4201, "dt5", "Dezynfekcja w piątek", 4), Bit(4201, "dt6", "Dezynfekcja w sobotę", 5),
    Bit(4201, "dt7", "Dezynfekcja w niedziela", 6),
};
// Registers from FAbr on are ours: the controller answers them in a second transfer from 4184.
constexpr TRegisterRow kEmvarConfiguration[] = {
    I(4164, 3, "rt1", "Poprawka czujnika T1", -99, 100, "°C"),                 // description ours
    I(4165, 3, "rt2", "Poprawka czujnika T2", -99, 100, "°C"),                 // description ours
    I(4166, 3, "rt3", "Poprawka czujnika T3", -99, 100, "°C"),                 // description ours
    I(4167, 3, "rt4", "Poprawka czujnika T4", -99, 100, "°C"),                 // description ours
    Bit(4168, "t2", "Włączenie czujnika T2", 0),
    Bit(4168, "t3", "Włączenie czujnika T3", 1),
    Bit(4168, "t4", "Włączenie czujnika T4", 2),
    I(4169, 2, "tPo", "Czas otwarcia zaworu", 8, 360, "s"),                    // description ours
    Secret(4170, "cod", "Kod dostępu", 0, 9999),                               // description ours
    I(4184, 10, "FAbr", "Ustawienia fabryczne", 43604, 43605),                 // description ours
    I(4190, 2, "tPc", "Czas zamknięcia zaworu", 8, 360, "s"),                  // description ours
    I(4191, 3, "hiPr", "Histereza priorytetu", 0, 200, "°C"),                  // limits and description ours
    I(4192, 2, "SPcc", "Temperatura cyrkulacji", 5, 95, "°C"),                 // description ours
    I(4193, 2, "tcuH", "Górna temperatura c.w.u.", 30, 95, "°C"),              // description ours
    I(4194, 2, "tcuL", "Dolna temperatura c.w.u.", 5, 30, "°C"),               // description ours
};
// Register 4181 holds a bit (Strr, bit 0) and a field (relay, mask 2), and register 4183 holds a
// field with mask 3 plus three bits. Each goes through its own mask encoding, so a write names
// only its own bits. The valve position is type 4 and is read in hundredths.
constexpr TRegisterRow kEmvarControl[] = {
    Bit(4181, "Strr", "Zdalne sterowanie", 0),
    Masked(4181, "relay", "Tryb sterowania zaworem", 2, 1),
    I(4182, 4, "valve", "Położenie zaworu", 0, 10000, "%"),                    // description ours
    Masked(4183, "P1", "Stan zaworu cw(P1P2)", 3, 2),
    Bit(4183, "P2", "Przekaźnik P2", 1),                                       // description ours
    Bit(4183, "P3", "Przekaźnik P3", 2),                                       // description ours
    Bit(4183, "P4", "Przekaźnik P4", 3),                                       // description ours
};
// Thirty-four rows, checked by the static_assert below. They are read as 19 registers from 4171,
// so 4171 to 4189. The status words reappear here as Bit and Masked rows, and the temperatures as
// type 3 items with wide raw limits.
constexpr TRegisterRow kEmvarOwn[] = {
    I(4171, 2, "ver", "Wersja programu", 0, 9999),                             // limits and description ours
    Bit(4172, "S1b15", "Tryb awaryjny regulatora", 15),
    Bit(4172, "S1b14", "Nieaktualna data i czas", 14),
    Bit(4172, "S1b13", "Temp. T1 poza zakresem(AL-1)", 13),
    Bit(4172, "S1b12", "Temp. T2 poza zakresem(AL-2)", 12),
    Bit(4172, "S1b11", "Temp. T3 poza zakresem(AL-3)", 11),
    Bit(4172, "S1b10", "Temp. T4 poza zakresem(AL-4)", 10),
    Bit(4172, "S1b9", "Zwarte wejście binarne", 9),
    Bit(4172, "S1b8", "Siłownik w trakcie pozycjonowania", 8),
    Bit(4172, "S1b7", "Tryb regulacji automatycznej", 7),
    Bit(4172, "S1b6", "Tryb zdalnego sterowania", 6),
    Bit(4172, "S1b5", "Tryb sterowania ręcznego", 5),
    Bit(4172, "S1b4", "Tryb ręcznego programowania parametrów", 4),
    Bit(4172, "S1b3", "Aktywny priorytet c.w.u.", 3),
    Bit(4172, "S1b2", "Nieprawidłowe zakończenie dezynfekcji", 2),
    Bit(4172, "S1b1", "Aktywna dezynfekcja instalacji", 1),
    Bit(4173, "S2b6", "Czas letni", 6),
    Bit(4173, "S2b5", "Otwieranie zaworu", 5),
    Bit(4173, "S2b4", "Zamykanie zaworu", 4),
    Bit(4173, "S2b3", "Praca pompy obiegowej", 3),
    Bit(4173, "S2b2", "Praca pompy ładującej", 2),
    Masked(4173, "S2b1_0", "Program dobowy", 3, 4),
    I(4174, 3, "t1", "Temperatura c.w.u.", -999, 9999, "°C"),                  // limits ours
    I(4175, 3, "t2", "Temp. przewodu cyrkulacyjnego", -999, 9999, "°C"),       // limits ours
    I(4176, 3, "t3", "Temp. wody w zasobniku-góra", -999, 9999, "°C"),         // limits ours
    I(4177, 3, "t4", "Temp. wody w zasobniku-dół", -999, 9999, "°C"),          // limits ours
    I(4178, 3, "tz", "Temp. zadana c.w.u.", -999, 9999, "°C"),                 // limits ours
    I(4179, 4, "zaw", "Sygnał sterujący", 0, 10000, "%"),                      // limits ours
    I(4180, 10, "start", "Tryb regulacji automatycznej", 0, 1),                // limits ours
    I(4185, 3, "Tzp", "Temp. zadana - program roboczy", 50, 950, "°C"),        // description ours
    I(4186, 3, "Tzc", "Temp. zadana - program świąteczny", 50, 950, "°C"),     // description ours
    I(4187, 3, "Tzpc", "Temp. zadana - program specjalny", 50, 950, "°C"),     // description ours
    I(4188, 3, "Tzgz", "Temp. zadana - górna strefa", 50, 950, "°C"),          // description ours
    I(4189, 3, "Tzdz", "Temp. zadana - dolna strefa", 50, 950, "°C"),          // description ours
};
// clang-format on
static_assert(std::size(kEmvarOwn) == 34);

// Twenty-one groups. Several reuse one row list at different starts: days three times, corrections
// three times, circulation three times and loading times three times. kPid shows only its first
// five rows here.
constexpr TParamGroup kEmvarGroups[] = {
    Group(kPid, 5, "Parametry PID", 4010, 5),
    Group(kEmvarClock, 4, "Data i czas", 4015, 4),
    Group(kEmvarDays, 20, "Dodatkowe dni robocze", 4019, 20),
    Group(kEmvarDays, 20, "Dodatkowe dni świąteczne", 4039, 20),
    Group(kEmvarDays, 20, "Dodatkowe dni specjalne", 4059, 20),
    Group(kEmvarBlocks, 5, "Bloki funkcyjne", 4079, 2),
    Group(kEmvarCorrections, 12, "Poprawki do programu roboczego", 4081, 12),
    Group(kEmvarCorrections, 12, "Poprawki do programu świątecznego", 4093, 12),
    Group(kEmvarCorrections, 12, "Poprawki do programu specjalnego", 4105, 12),
    Group(kEmvarPriority, 5, "Priorytet cwu i par. pompy cyrku.", 4117, 5),
    Group(kEmvarCirculation, 12, "Program roboczy działania pompy cyrku.", 4122, 7),
    Group(kEmvarCirculation, 12, "Program świąteczny działania pompy cyrku.", 4129, 7),
    Group(kEmvarCirculation, 12, "Program specjalny działania pompy cyrku.", 4136, 7),
    Group(kEmvarLoading, 3, "Parametry pompy ładującej", 4143, 3),
    Group(kEmvarLoadingTimes, 6, "Program załączeń pompy ładującej - roboczy", 4146, 6),
    Group(kEmvarLoadingTimes, 6, "Program załączeń pompy ładującej - świąteczny", 4152, 6),
    Group(kEmvarLoadingTimes, 6, "Program załączeń pompy ładującej - specjalny", 4158, 6),
    Group(kEmvarDisinfection, 13, "Parametry funkcji dezynfekcji instalacji", 4195, 7),
    Group(kEmvarConfiguration, 15, "Konfiguracja", 4164, 11),
    Group(kEmvarControl, 7, "Sterowanie elementami wykonawczymi", 4181, 3),
    Group(kEmvarOwn, 34, "Parametry Kalverou", 4171, 19),
};

// Each list separates its entries with '\r'. Bit rows pick from list 0, and Masked rows pass their
// list number (1, 2 or 4 here) to ListText.
const char* const kEmvarLists[] = {
    "nie\rtak",
    "położeniem\rprzekaźnikami",
    "stop\rotwieranie\rzamykanie",
    "poniedziałek\rwtorek\rśroda\rczwartek\rpiątek\rsobota\rniedziela",
    "brak\rroboczy\rświąteczny\rspecjalny",
    "oFF\ron",
    "tryb 1\rtryb 2\rtryb 3\rtryb 4",
};

// Binds the Emvar kind to the model bit carried by every row and group above.
const TKindMask kEmvarModels[] = {{kKindEmvar, M}};

// firstRegister and both hook arguments are 4172, the status 1 register, and must stay equal for
// the hooks to see the status words. With BitField value writes, WriteVariable sends variables of
// kBitFieldType as mask and value. Every other variable uses the kVariableWrites entry for its
// type, sent with function 6 or 16 according to that entry.
const TDriverFamily kEmvar{
    .className = kClassEmvar,
    .models = kEmvarModels,
    .rows = kEmvarVariables,
    .groups = kEmvarGroups,
    .groupField = TGroupField::DeviceOffset,
    .groupRead = TGroupRead::UntilFilled,
    .firstRegister = 4172,
    .blockCount = 9,
    .blockLimit = 20,
    .listLast = 16,
    .listTexts = kEmvarLists,
    .formats = kFormats,
    .dataTypeNames = kDataTypes,
    .storeEveryVariable = true,
    .formulasInPoll = true,
    .valueWrites = TValueWrites::BitField,
    .variableTypes = kVariableWrites,
    .hooks = {.registerSeen = StatusSeen<4172>, .suppressed = SensorOutOfRange<4172>},
};

// ---- DolkaM --------------------------------------------------------------------------------------

// clang-format off
constexpr TRegisterRow kDolkaVariables[] = {
    Var(4141, 2, "stat1", "Statusu 1"),
    Field(4141, "S1b15", "Tryb awaryjny regulatora", 15, 1),
    Field(4141, "S1b14", "Nieaktualna data i czas", 14, 1),
    Field(4141, "S1b13", "Temp. T1 poza zakresem(AL-1)", 13, 1),
    Field(4141, "S1b12", "Temp. T2 poza zakresem(AL-2)", 12, 1),
    Field(4141, "S1b11", "Temp. T3 poza zakresem(AL-3)", 11, 1),
    Field(4141, "S1b10", "Temp. T4 poza zakresem(AL-4)", 10, 1),
    Field(4141, "S1b9", "Zwarte wejście binarne", 9, 1),
    Field(4141, "S1b8", "Siłownik w trakcie pozycjonowania", 8, 1),
    Field(4141, "S1b7", "Tryb regulacji automatycznej", 7, 1),
    Field(4141, "S1b6", "Tryb zdalnego sterowania", 6, 1),
    Field(4141, "S1b5", "Tryb sterowania ręcznego", 5, 1),
    Field(4141, "S1b4", "Tryb ręcznego programowania parametrów", 4, 1),
    Field(4141, "S1b3", "Aktywny priorytet c.w.u.", 3, 1),
    Field(4141, "S1b2", "Nieprawidłowe zakończenie dezynfekcji", 2, 1),
    Field(4141, "S1b1", "Aktywna dezynfekcja instalacji", 1, 1),
    Field(4141, "S1b0", "Aktywna regulacja wg temp. pomieszczenia T4", 0, 1),
    Var(4142, 2, "stat2", "Statusu 2"),
    Field(4142, "S2b15", "Błąd wejścia impulsowego", 15, 1),
    Field(4142, "S2b14", "Aktywne ograniczenie mocy maksymalnej", 14, 1),
    Field(4142, "S2b13", "Aktywne ograniczenie mocy minimalnej", 13, 1),
    Field(4142, "S2b6", "Czas letni", 6, 1),
    Field(4142, "S2b5", "Otwieranie zaworu", 5, 1),
    Field(4142, "S2b4", "Zamykanie zaworu", 4, 1),
    Field(4142, "S2b3", "Praca pompy obiegowej", 3, 1),
    Field(4142, "S2b2", "Przekaźnik dodatkowy P4", 2, 1),
    Field(4142, "S2b1_0", "Program dobowy", 0, 3),
    Var(4143, 2, "t1", "Temp. zasilania", 0.1f, "°C"),
    Var(4144, 2, "t2", "Temp. zewnętrzna", 0.1f, "°C"),
    Var(4145, 2, "t3", "Temp. wody powrotu", 0.1f, "°C"),
    Var(4146, 2, "t4", "Temp. pomieszczenia", 0.1f, "°C"),
    Var(4147, 2, "togr", "Temp. ograniczenia wody powrotu", 0.1f, "°C"),
    Var(4148, 2, "tz", "Temp. zadana zasilania", 0.1f, "°C"),
    Var(4149, 2, "zaw", "Położenie zaworu", 0.01f, "%"),
    Var(4150, 2, "start", "Tryb regulacji automatycznej"),
};

// Five time/correction pairs and a lone SP6, eleven registers per program. The groups place them
// at 4016, 4027 and 4038. The limits are -60 to 60, wider than the Emvar's.
constexpr TRegisterRow kDolkaCorrections[] = {
    I(4016, 1, "tSP1", "Czas poprawki 1 (hh:mm)", 0, 5947), I(4017, 2, "SP1", "Poprawka 1", -60, 60, "°C"),
    I(4018, 1, "tSP2", "Czas poprawki 2 (hh:mm)", 0, 5947), I(4019, 2, "SP2", "Poprawka 2", -60, 60, "°C"),
    I(4020, 1, "tSP3", "Czas poprawki 3 (hh:mm)", 0, 5947), I(4021, 2, "SP3", "Poprawka 3", -60, 60, "°C"),
    I(4022, 1, "tSP4", "Czas poprawki 4 (hh:mm)", 0, 5947), I(4023, 2, "SP4", "Poprawka 4", -60, 60, "°C"),
    I(4024, 1, "tSP5", "Czas poprawki 5 (hh:mm)", 0, 5947), I(4025, 2, "SP5", "Poprawka 5", -60, 60, "°C"),
    I(4026, 2, "SP6", "Poprawka 6", -60, 60, "°C"),
}; // descriptions and the time limits ours
// The same four clock rows as the Emvar's, moved to 4049.
constexpr TRegisterRow kDolkaClock[] = {
    I(4049, 2, "Year", "Rok", 2001, 2099),                        // description ours
    I(4050, 1, "ddmm", "Dzień:miesiąc (dd:mm)", 257, 7948),
    I(4051, 13, "dt1_6", "Dzień tygodnia", 0, 6),                 // description ours
    I(4052, 1, "hhmm", "Godzina:minuta (hh:mm)", 0, 5947),
};
// Twenty rows at 4053 to 4072. The three groups move them by 0, 20 and 40.
constexpr TRegisterRow kDolkaDays[] = {
    I(4053, 1, "ddmm1", "01 dd:mm (00:00 kasuj)", 0, 7948), I(4054, 1, "ddmm1", "02 dd:mm (00:00 kasuj)", 0, 7948),
    I(4055, 1, "ddmm1", "03 dd:mm (00:00 kasuj)", 0, 7948), I(4056, 1, "ddmm1", "04 dd:mm (00:00 kasuj)", 0, 7948),
    I(4057, 1, "ddmm1", "05 dd:mm (00:00 kasuj)", 0, 7948), I(4058, 1, "ddmm1", "06 dd:mm (00:00 kasuj)", 0, 7948),
    I(4059, 1, "ddmm1", "07 dd:mm (00:00 kasuj)", 0, 7948), I(4060, 1, "ddmm1", "08 dd:mm (00:00 kasuj)", 0, 7948),
    I(4061, 1, "ddmm1", "09 dd:mm (00:00 kasuj)", 0, 7948), I(4062, 1, "ddmm1", "10 dd:mm (00:00 kasuj)", 0, 7948),
    I(4063, 1, "ddmm1", "11 dd:mm (00:00 kasuj)", 0, 7948), I(4064, 1, "ddmm1", "12 dd:mm (00:00 kasuj)", 0, 7948),
    I(4065, 1, "ddmm1", "13 dd:mm (00:00 kasuj)", 0, 7948), I(4066, 1, "ddmm1", "14 dd:mm (00:00 kasuj)", 0, 7948),
    I(4067, 1, "ddmm1", "15 dd:mm (00:00 kasuj)", 0, 7948), I(4068, 1, "ddmm1", "16 dd:mm (00:00 kasuj)", 0, 7948),
    I(4069, 1, "ddmm1", "17 dd:mm (00:00 kasuj)", 0, 7948), I(4070, 1, "ddmm1", "18 dd:mm (00:00 kasuj)", 0, 7948),
    I(4071, 1, "ddmm1", "19 dd:mm (00:00 kasuj)", 0, 7948), I(4072, 1, "ddmm1", "20 dd:mm (00:00 kasuj)", 0, 7948),
};
// Six rows but only four registers read from 4165. A3 and SP3 lie at 4113 and 4114, outside that
// read.
constexpr TRegisterRow kDolkaReturnLimit[] = {
    I(4165, 2, "t3A", "Ograniczenie wody powrotu - punkt A", 0, 100, "°C"),   // description ours
    I(4166, 2, "t3B", "Ograniczenie wody powrotu - punkt B", 0, 100, "°C"),   // description ours
    I(4167, 2, "t3C", "Ograniczenie wody powrotu - punkt C", 0, 100, "°C"),   // description ours
    I(4168, 2, "t3D", "Ograniczenie wody powrotu - punkt D", 0, 100, "°C"),   // description ours
    I(4113, 3, "A3", "Współczynnik ograniczenia", 0, 1000),                    // limits and description ours
    I(4114, 2, "SP3", "Temperatura ograniczenia", 5, 95, "°C"),               // limits and description ours
};
// Ten registers read from 4115 cover the eight curve points, tcoH and dELta; tcol at 4160 lies
// past them.
constexpr TRegisterRow kDolkaCurve[] = {
    I(4115, 2, "t2_A", "Temp. zewnętrzna - punkt A", -50, 50, "°C"),          // limits and descriptions ours
    I(4116, 2, "tcoA", "Temp. zasilania - punkt A", 5, 130, "°C"),
    I(4117, 2, "t2_B", "Temp. zewnętrzna - punkt B", -50, 50, "°C"),
    I(4118, 2, "tcoB", "Temp. zasilania - punkt B", 5, 130, "°C"),
    I(4119, 2, "t2_C", "Temp. zewnętrzna - punkt C", -50, 50, "°C"),
    I(4120, 2, "tcoC", "Temp. zasilania - punkt C", 5, 130, "°C"),
    I(4121, 2, "t2_D", "Temp. zewnętrzna - punkt D", -50, 50, "°C"),
    I(4122, 2, "tcoD", "Temp. zasilania - punkt D", 5, 130, "°C"),
    I(4123, 2, "tcoH", "Maksymalna temp. zasilania", 5, 130, "°C"),
    I(4124, 2, "dELta", "Przesunięcie krzywej", -30, 30, "°C"),
    I(4160, 2, "tcol", "Minimalna temp. zasilania", 5, 130, "°C"),
};
// Type 3 corrections: a text of 1.5 becomes a raw 15 before the -99 to 100 check.
constexpr TRegisterRow kDolkaSensors[] = {
    I(4125, 3, "rt1", "Poprawka czujnika T1", -99, 100, "°C"),                // limits and descriptions ours
    I(4126, 3, "rt2", "Poprawka czujnika T2", -99, 100, "°C"),
    I(4127, 3, "rt3", "Poprawka czujnika T3", -99, 100, "°C"),
    I(4128, 3, "rt4", "Poprawka czujnika T4", -99, 100, "°C"),
};
// Eight bits of 4129 at positions 0 to 7, the whole range MaskBit accepts, plus SPc2 at 4130. The
// group reads only two registers.
constexpr TRegisterRow kDolkaBlocks[] = {
    Bit(4129, "blok1", "Blok funkcyjny 1", 0), Bit(4129, "blok2", "Blok funkcyjny 2", 1),
    Bit(4129, "blok3", "Blok funkcyjny 3", 2), Bit(4129, "blok4", "Blok funkcyjny 4", 3),
    Bit(4129, "blok5", "Blok funkcyjny 5", 4), Bit(4129, "blok6", "Blok funkcyjny 6", 5),
    Bit(4129, "blok7", "Blok funkcyjny 7", 6), Bit(4129, "blok8", "Blok funkcyjny 8", 7),
    I(4130, 3, "SPc2", "Obniżenie temperatury", 0, 500, "°C"),                // limits and description ours
}; // descriptions ours
// The group reads a single register from 4131, so only dt1 lies in its read.
constexpr TRegisterRow kDolkaHotWater[] = {
    I(4131, 3, "dt1", "Obniżenie przy priorytecie c.w.u.", 0, 500, "°C"),    // limits and descriptions ours
    I(4161, 2, "dt3", "Czas priorytetu c.w.u.", 0, 1439, "min"),
    I(4162, 2, "ton", "Czas załączenia", 0, 1439, "min"),
    I(4163, 2, "toFF", "Czas wyłączenia", 0, 1439, "min"),
};
// Five contiguous registers from 4132 are read; crPo at 4164 is a type 1 time outside them.
constexpr TRegisterRow kDolkaSwitchOff[] = {
    I(4132, 2, "toFF", "Temp. zewn. wyłączenia ogrzewania", -50, 50, "°C"),  // limits and descriptions ours
    I(4133, 2, "coFF", "Czas do wyłączenia", 0, 1439, "min"),
    I(4134, 2, "ton", "Temp. zewn. załączenia ogrzewania", -50, 50, "°C"),
    I(4135, 2, "con", "Czas do załączenia", 0, 1439, "min"),
    I(4136, 2, "cPo", "Czas pracy pompy", 0, 1439, "min"),
    I(4164, 1, "crPo", "Godzina przewietrzenia pompy (hh:mm)", 0, 5947),
};
// Four sensor and input bits of 4138, the access code at 4139 and the version at 4140, read as
// three registers.
constexpr TRegisterRow kDolkaConfiguration[] = {
    Bit(4138, "t2", "Włączenie czujnika T2", 0),
    Bit(4138, "t3", "Włączenie czujnika T3", 1),
    Bit(4138, "t4", "Włączenie czujnika T4", 2),
    Bit(4138, "imp", "Włączenie wejścia impulsowego", 3),                    // description ours
    Secret(4139, "cod", "Kod dostępu", 0, 9999),                               // limits and description ours
    I(4140, 2, "ver", "Wersja programu", 0, 9999),                             // limits and description ours
};
// Two type 3 hystereses in tenths around a type 2 threshold in percent.
constexpr TRegisterRow kDolkaStages[] = {
    I(4156, 3, "hI", "Histereza I stopnia", 0, 200, "°C"),                    // limits and descriptions ours
    I(4157, 2, "YdII", "Próg załączenia II stopnia", 0, 100, "%"),
    I(4158, 3, "hII", "Histereza II stopnia", 0, 200, "°C"),
};
// Seventeen contiguous rows from 4169 to 4185, read as seventeen registers. Types 16, 17 and 18
// have no kFormats rule.
constexpr TRegisterRow kDolkaPower[] = {
    I(4169, 17, "[n]", "Mnożnik", 0, 3),                                        // limits of the others and
    I(4170, 2, "Pogr", "Moc ograniczenia", 0, 9999),                           // every description ours
    I(4171, 2, "Pm", "Moc maksymalna", 0, 9999),
    I(4172, 4, "Phi", "Próg mocy górny", 0, 10000),
    I(4173, 16, "Ptr", "Tryb ograniczenia", 0, 3),
    I(4174, 2, "t2H", "Temp. zewn. - górny punkt", -50, 50, "°C"),
    I(4175, 4, "ogrH", "Ograniczenie - górny punkt", 0, 10000),
    I(4176, 4, "HiSt", "Histereza", 0, 10000),
    I(4177, 2, "toFF", "Czas wyłączenia", 0, 1439, "min"),
    I(4178, 2, "t2L", "Temp. zewn. - dolny punkt", -50, 50, "°C"),
    I(4179, 2, "ogrH", "Ograniczenie - dolny punkt", 0, 9999),
    I(4180, 2, "tcLo", "Minimalna temp. zasilania", 5, 130, "°C"),
    I(4181, 2, "topn", "Czas otwarcia", 0, 1439, "min"),
    I(4182, 2, "tAlr", "Czas alarmu", 0, 1439, "min"),
    I(4183, 4, "wag", "Waga impulsu", 0, 10000),
    I(4184, 18, "JEdn", "Jednostka impulsu", 0, 7),
    I(4185, 2, "FLt", "Filtr wejścia impulsowego", 1, 100, "ms"),
};
// Eight contiguous rows from 4186. The type 3 and 4 rows take their text in tenths and hundredths.
constexpr TRegisterRow kDolkaRoom[] = {
    I(4186, 2, "SP4", "Temp. zadana pomieszczenia", 5, 35, "°C"),            // limits and descriptions ours
    I(4187, 2, "2nt4", "Strefa nieczułości T4", 0, 20, "°C"),
    I(4188, 3, "A4", "Współczynnik korekty", 0, 1000),
    I(4189, 2, "dtco", "Maksymalna korekta", 0, 50, "°C"),
    I(4190, 2, "t4Hi", "Górny próg T4", 5, 35, "°C"),
    I(4191, 3, "t4Lo", "Dolny próg T4", 0, 350, "°C"),
    I(4192, 4, "APd", "Wzmocnienie różniczkowe", 0, 10000),
    I(4193, 2, "FiLt", "Filtr T4", 0, 100),
};
// Three registers are read from 4151. Pr24 sits at 4015, outside that read.
constexpr TRegisterRow kDolkaControl[] = {
    Bit(4151, "Strr", "Zdalne sterowanie", 0),
    Masked(4151, "relay", "Tryb sterowania zaworem", 2, 1),
    I(4152, 4, "valve", "Położenie zaworu", 0, 10000, "%"),                    // description ours
    Masked(4153, "P1", "Stan zaworu cw(P1P2)", 3, 2),
    Bit(4153, "P2", "Przekaźnik P2", 1),                                       // description ours
    Bit(4153, "P3", "Przekaźnik P3", 2),                                       // description ours
    Bit(4153, "P4", "Przekaźnik P4", 3),                                       // description ours
    I(4015, 14, "Pr24", "Program dobowy", 0, 3),                               // description ours
};
// Thirty-four rows, checked by the static_assert below, read as 11 registers from 4140, so 4140 to
// 4150. Unlike the Emvar's list, this one includes status bit 0 and the power-limit bits 13 to 15
// of status 2.
constexpr TRegisterRow kDolkaOwn[] = {
    I(4140, 2, "ver", "Wersja programu", 0, 9999),                             // limits and description ours
    Bit(4141, "S1b15", "Tryb awaryjny regulatora", 15),
    Bit(4141, "S1b14", "Nieaktualna data i czas", 14),
    Bit(4141, "S1b13", "Temp. T1 poza zakresem(AL-1)", 13),
    Bit(4141, "S1b12", "Temp. T2 poza zakresem(AL-2)", 12),
    Bit(4141, "S1b11", "Temp. T3 poza zakresem(AL-3)", 11),
    Bit(4141, "S1b10", "Temp. T4 poza zakresem(AL-4)", 10),
    Bit(4141, "S1b9", "Zwarte wejście binarne", 9),
    Bit(4141, "S1b8", "Siłownik w trakcie pozycjonowania", 8),
    Bit(4141, "S1b7", "Tryb regulacji automatycznej", 7),
    Bit(4141, "S1b6", "Tryb zdalnego sterowania", 6),
    Bit(4141, "S1b5", "Tryb sterowania ręcznego", 5),
    Bit(4141, "S1b4", "Tryb ręcznego programowania parametrów", 4),
    Bit(4141, "S1b3", "Aktywny priorytet c.w.u.", 3),
    Bit(4141, "S1b2", "Nieprawidłowe zakończenie dezynfekcji", 2),
    Bit(4141, "S1b1", "Aktywna dezynfekcja instalacji", 1),
    Bit(4141, "S1b0", "Aktywna regulacja wg temp. pomieszczenia T4", 0),
    Bit(4142, "S2b15", "Błąd wejścia impulsowego", 15),
    Bit(4142, "S2b14", "Aktywne ograniczenie mocy maksymalnej", 14),
    Bit(4142, "S2b13", "Aktywne ograniczenie mocy minimalnej", 13),
    Bit(4142, "S2b6", "Czas letni", 6),
    Bit(4142, "S2b5", "Otwieranie zaworu", 5),
    Bit(4142, "S2b4", "Zamykanie zaworu", 4),
    Bit(4142, "S2b3", "Praca pompy obiegowej", 3),
    Bit(4142, "S2b2", "Przekaźnik dodatkowy P4", 2),
    Masked(4142, "S2b1_0", "Program dobowy", 3, 4),
    I(4143, 3, "t1", "Temp. zasilania", -999, 9999, "°C"),                     // limits ours
    I(4144, 3, "t2", "Temp. zewnętrzna", -999, 9999, "°C"),                    // limits ours
    I(4145, 3, "t3", "Temp. wody powrotu", -999, 9999, "°C"),                  // limits ours
    I(4146, 3, "t4", "Temp. pomieszczenia", -999, 9999, "°C"),                 // limits ours
    I(4147, 3, "togr", "Temp. ograniczenia wody powrotu", -999, 9999, "°C"),   // limits ours
    I(4148, 3, "tz", "Temp. zadana zasilania", -999, 9999, "°C"),              // limits ours
    I(4149, 4, "zaw", "Położenie zaworu", 0, 10000, "%"),                      // limits ours
    I(4150, 10, "start", "Tryb regulacji automatycznej", 0, 1),                // limits ours
};
// clang-format on
static_assert(std::size(kDolkaOwn) == 34);

// Twenty groups. kPid shows all eight rows here, though the read still covers five registers from
// 4010.
constexpr TParamGroup kDolkaGroups[] = {
    Group(kPid, 8, "Parametry PID", 4010, 5),
    Group(kDolkaCorrections, 11, "Poprawki do programu roboczego", 4016, 11),
    Group(kDolkaCorrections, 11, "Poprawki do programu świątecznego", 4027, 11),
    Group(kDolkaCorrections, 11, "Poprawki do programu specjalnego", 4038, 11),
    Group(kDolkaClock, 4, "Data i czas", 4049, 4),
    Group(kDolkaDays, 20, "Dodatkowe dni robocze", 4053, 20),
    Group(kDolkaDays, 20, "Dodatkowe dni świąteczne", 4073, 20),
    Group(kDolkaDays, 20, "Dodatkowe dni specjalne", 4093, 20),
    Group(kDolkaReturnLimit, 6, "Ograniczenie temperatury wody powrotu", 4165, 4),
    Group(kDolkaCurve, 11, "Krzywa grzewcza", 4115, 10),
    Group(kDolkaSensors, 4, "Różnice temperatur dla czujników", 4125, 4),
    Group(kDolkaBlocks, 9, "Bloki funkcyjne", 4129, 2),
    Group(kDolkaHotWater, 4, "Parametry priorytetu C.W.U.", 4131, 1),
    Group(kDolkaSwitchOff, 6, "Automatyczne wyłączenie ogrzewania", 4132, 5),
    Group(kDolkaConfiguration, 6, "Konfiguracja", 4138, 3),
    Group(kDolkaStages, 3, "Regulacja trójstawna i dwustawna dwustopniowa", 4156, 3),
    Group(kDolkaPower, 17, "Ograniczenie mocy lub przepływu", 4169, 17),
    Group(kDolkaRoom, 8, "Korekta c.o. wg temperatury pomieszczenia", 4186, 8),
    Group(kDolkaControl, 8, "Sterowanie regulatorem", 4151, 3),
    Group(kDolkaOwn, 34, "Parametry Kalverou", 4140, 11),
};

// Ten lists. The first six match the Emvar's, and the last four serve the power and pulse-input
// types.
const char* const kDolkaLists[] = {
    "nie\rtak",
    "położeniem\rprzekaźnikami",
    "stop\rotwieranie\rzamykanie",
    "poniedziałek\rwtorek\rśroda\rczwartek\rpiątek\rsobota\rniedziela",
    "brak\rroboczy\rświąteczny\rspecjalny",
    "oFF\ron",
    "min+max(T2)\rmin+max\rmax\rmin",
    "1\r10\r100\r1000",
    "Wh/imp\rkWh/imp\rMWh/imp\rMJ/imp\rGJ/imp\rlitr/imp\rm3/imp\rimp/litr",
    "Pid\r3.onF\r4.onF",
};

// Binds the Dolka kind to the same model bit M.
const TKindMask kDolkaModels[] = {{kKindDolka, M}};

// firstRegister and both hook arguments are 4141, the Dolka's status 1 register. The value-write
// settings are the same as the Emvar's.
const TDriverFamily kDolka{
    .className = kClassDolka,
    .models = kDolkaModels,
    .rows = kDolkaVariables,
    .groups = kDolkaGroups,
    .groupField = TGroupField::DeviceOffset,
    .groupRead = TGroupRead::UntilFilled,
    .firstRegister = 4141,
    .blockCount = 10,
    .blockLimit = 20,
    .listLast = 19,
    .listTexts = kDolkaLists,
    .formats = kFormats,
    .dataTypeNames = kDataTypes,
    .storeEveryVariable = true,
    .formulasInPoll = true,
    .valueWrites = TValueWrites::BitField,
    .variableTypes = kVariableWrites,
    .hooks = {.registerSeen = StatusSeen<4141>, .suppressed = SensorOutOfRange<4141>},
};

} // namespace

// Returns a reference to a namespace-level table that lives for the whole program.
const TDriverFamily& EmvarFamily() { return kEmvar; }
const TDriverFamily& DolkaFamily() { return kDolka; }

// The family table is passed by reference to TDriver, which drives every read and write from it.
TEmvar::TEmvar(const char* name, const char* description, int32_t kindCode)
    : TDriver(kEmvar, name, description, kindCode)
{
}
// Copy-constructs a new TEmvar with new; nothing here keeps the pointer, so the caller is left
// holding it.
TZmienna* TEmvar::Clone() const { return new TEmvar(*this); }

// Same binding as TEmvar, with the Dolka table.
TDolka::TDolka(const char* name, const char* description, int32_t kindCode)
    : TDriver(kDolka, name, description, kindCode)
{
}
// Copy-constructs a new TDolka with new; the returned pointer goes to the caller.
TZmienna* TDolka::Clone() const { return new TDolka(*this); }

} // namespace kalvero
