#include "kalvero/devices/Bevra.h"

#include <array>
#include <cmath>

#include "kalvero/devices/DriverTables.h"

namespace kalvero {

namespace {

constexpr uint32_t kAll = 256 | 512;
constexpr uint32_t kC = 512; // the Cuvio's own items

constexpr TRegisterRow Var(int32_t reg, const char* name, uint16_t id, float scale = 1.0f, const char* unit = nullptr)
{
    return Reading(reg, 4 | kAll, name, nullptr, unit, id, scale);
}

constexpr TRegisterRow I(int32_t reg, uint32_t type, const char* name, const char* description, float min, float max,
                         const char* unit = nullptr)
{
    return Setting(reg, type, name, description, min, max, unit);
}

constexpr TRegisterRow kVariables[] = {
    Var(7500, "PV", 56180),    Var(7501, "PVaux", 56181), Var(7502, "SPcur", 56182), Var(7503, "Wy1", 56183),
    Var(7504, "Wy2", 56184),   Var(7505, "SP", 56185, 0.1f, "%"), Var(7506, "SP2", 56186, 0.1f, "%"),
};

// Rows of mask 0 are hidden in both models. The controllers' documentation gives the types and
// ranges of the telling items only: descriptions, types and ranges marked "ours" are our own
// choice. The status and identification registers take 0 alone; the security code is secret.
// clang-format off
constexpr TRegisterRow kConfiguration[] = {
    I(4000, 11 | kAll, "cmd",   "Rejestr poleceń", 0, 6),
    I(4001, 2 | kAll,  "ver",   "Wersja programu", 0, 0),                                   // ours
    I(4002, 2 | kAll,  "kod",   "Kod urządzenia", 0, 0),                                    // ours
    I(4003, 2 | kAll,  "statR", "Status regulatora", 0, 0),                                 // range ours
    I(4004, 2 | kAll,  "statA", "Status alarmów", 0, 0),                                    // ours
    I(4005, 2 | kAll,  "statE", "Status błędów", 0, 0),                                     // ours
    I(4006, 4 | kAll,  "PV",    "Wartość mierzona PV", -1999, 9999),                        // ours
    I(4007, 5 | kAll,  "PVd",   "Wartość mierzona na wejściu dodatkowym", -1999, 9999),     // ours
    I(4008, 4 | kAll,  "SP",    "Bieżąca wartość zadana", -1999, 9999),                     // ours
    I(4009, 3 | kAll,  "Y1",    "Sygnał sterujący toru 1", 0, 1000, "%"),                   // ours
    I(4010, 3 | kAll,  "Y2",    "Sygnał sterujący toru 2", 0, 1000, "%"),                   // ours
    I(4011, 2 | kAll,  "timer", "Czas odliczany przez timer", 0, 9999, "s"),                // description, range ours
    I(4012, 3 | kAll,  "Ion",   "Prąd grzałki przy załączonym wyjściu", 0, 9999),           // ours
    I(4013, 3 | kAll,  "Ioff",  "Prąd grzałki przy wyłączonym wyjściu", 0, 9999),           // ours
    I(4014, 12 | kAll, "Unit",  "Jednostka", 0, 2),                                         // description ours
    I(4015, 10 | kAll, "Intp",  "Typ wejścia", 0, 14),                                      // description ours
    I(4016, 2 | kAll,  "DP",    "Pozycja punktu dziesiętnego", 0, 2),                       // description ours
    I(4017, 4 | kAll,  "InLo",  "Wskazanie dla dolnego progu wejścia", -1999, 9999),        // ours
    I(4018, 4 | kAll,  "InHi",  "Wskazanie dla górnego progu wejścia", -1999, 9999),        // ours
    I(4019, 4 | kAll,  "Shif",  "Przesunięcie wartości mierzonej", -999, 999),              // ours
    I(4020, 13 | kAll, "I2ty",  "Typ wejścia dodatkowego", 0, 1),                           // ours
    I(4021, 2 | kAll,  "DP2",   "Pozycja punktu dziesiętnego wejścia dodatkowego", 0, 2),   // description ours
    I(4022, 5 | kAll,  "I2Lo",  "Wskazanie dla dolnego progu wejścia dodatkowego", -1999, 9999), // ours
    I(4023, 5 | kAll,  "I2Hi",  "Wskazanie dla górnego progu wejścia dodatkowego", -1999, 9999), // ours
    I(4024, 14 | kAll, "Filt",  "Stała czasowa filtra", 0, 9),                              // description ours
    I(4025, 19 | kAll, "Bin1",  "Funkcja wejścia binarnego 1", 0, 9),                       // description ours
    I(4026, 19 | kC,   "Bin2",  "Funkcja wejścia binarnego 2", 0, 9),                       // description ours
    I(4027, 16 | kAll, "Out1",  "Funkcja wyjścia 1", 0, 15),                                // description ours
    I(4028, 15 | kAll, "O1Ty",  "Typ wyjścia 1", 1, 6),                                     // description ours
    I(4029, 3 | kAll,  "Yfl",   "Sygnał sterujący przy uszkodzeniu czujnika", 0, 1000, "%"), // ours
    I(4030, 17 | kAll, "Out2",  "Funkcja wyjścia 2", 0, 17),                                // description ours
    I(4031, 15 | kAll, "O2Ty",  "Typ wyjścia 2", 0, 6),                                     // description ours
    I(4032, 34 | kAll, "Out3",  "Funkcja wyjścia 3", 0, 16),                                // description ours
    I(4033, 34 | kC,   "Out4",  "Funkcja wyjścia 4", 0, 16),                                // description, range ours
    I(4034, 18 | kAll, "Alg",   "Algorytm regulacji", 0, 1),                                // description, range ours
    I(4035, 20 | kAll, "Type",  "Rodzaj działania regulatora", 0, 1),                       // description, range ours
    I(4036, 3 | kAll,  "HY",    "Histereza", 0, 9999),                                      // ours
    I(4037, 22 | kAll, "Gty",   "Sposób przełączania zestawów PID", 0, 2),                  // description ours
    I(4038, 2 | kAll,  "Gsnb",  "Liczba zestawów PID", 0, 4),                               // ours
    I(4039, 4 | kAll,  "Gl12",  "Próg przełączenia zestawów PID 1 i 2", -1999, 9999),       // ours
    I(4040, 4 | kAll,  "Gl23",  "Próg przełączenia zestawów PID 2 i 3", -1999, 9999),       // ours
    I(4041, 4 | kAll,  "Gl34",  "Próg przełączenia zestawów PID 3 i 4", -1999, 9999),       // ours
    I(4042, 2 | kAll,  "Gset",  "Wybrany zestaw PID", 0, 3),                                // description ours
    I(4043, 4 | kAll,  "Pb",    "Zakres proporcjonalności PB", 0, 9999),                    // ours
    I(4044, 2 | kAll,  "Ti",    "Stała czasowa całkowania TI", 0, 9999, "s"),               // description, range ours
    I(4045, 3 | kAll,  "Td",    "Stała czasowa różniczkowania TD", 0, 9999, "s"),           // description, range ours
    I(4046, 3 | kAll,  "Y0",    "Korekta sygnału sterującego Y0", 0, 1000, "%"),            // description, range ours
    I(4047, 4 | kAll,  "Pb2",   "Zakres proporcjonalności PB2", 0, 9999),                   // ours
    I(4048, 2 | kAll,  "Ti2",   "Stała czasowa całkowania TI2", 0, 9999, "s"),              // ours
    I(4049, 3 | kAll,  "Td2",   "Stała czasowa różniczkowania TD2", 0, 9999, "s"),          // ours
    I(4050, 3 | kAll,  "Y02",   "Korekta sygnału sterującego Y02", 0, 1000, "%"),           // ours
    I(4051, 4,         "Pb3",   "Zakres proporcjonalności PB3", 0, 9999),                   // ours
    I(4052, 2 | kAll,  "Ti3",   "Stała czasowa całkowania TI3", 0, 9999, "s"),              // ours
    I(4053, 3 | kAll,  "Td3",   "Stała czasowa różniczkowania TD3", 0, 9999, "s"),          // ours
    I(4054, 3 | kAll,  "Y03",   "Korekta sygnału sterującego Y03", 0, 1000, "%"),           // ours
    I(4055, 4 | kAll,  "Pb4",   "Zakres proporcjonalności PB4", 0, 9999),                   // ours
    I(4056, 2 | kAll,  "Ti4",   "Stała czasowa całkowania TI4", 0, 9999, "s"),              // ours
    I(4057, 3 | kAll,  "Td4",   "Stała czasowa różniczkowania TD4", 0, 9999, "s"),          // ours
    I(4058, 3 | kAll,  "Y04",   "Korekta sygnału sterującego Y04", 0, 1000, "%"),           // ours
    I(4059, 3 | kAll,  "To1",   "Okres impulsowania wyjścia 1", 0, 9999, "s"),              // description, range ours
    I(4060, 4 | kAll,  "Hn",    "Strefa nieczułości dla grzania-chłodzenia", 0, 9999),      // ours
    I(4061, 3 | kAll,  "Pbc",   "Zakres proporcjonalności chłodzenia", 0, 9999),            // ours
    I(4062, 2 | kAll,  "Tic",   "Stała czasowa całkowania chłodzenia", 0, 9999, "s"),       // ours
    I(4063, 3 | kAll,  "Tdc",   "Stała czasowa różniczkowania chłodzenia", 0, 9999, "s"),   // ours
    I(4064, 3 | kAll,  "To2",   "Okres impulsowania wyjścia 2", 0, 9999, "s"),              // ours
    I(4065, 4 | kAll,  "A1SP",  "Wartość zadana alarmu 1", -1999, 9999),                    // ours
    I(4066, 4 | kAll,  "A1DV",  "Odchyłka od SP dla alarmu 1", -1999, 9999),                // ours
    I(4067, 4 | kAll,  "A1HY",  "Histereza alarmu 1", 0, 9999),                             // ours
    I(4068, 21 | kAll, "A1LT",  "Pamięć alarmu 1", 0, 1),                                   // description ours
    I(4069, 4 | kAll,  "A2SP",  "Wartość zadana alarmu 2", -1999, 9999),                    // ours
    I(4070, 4 | kAll,  "A2DV",  "Odchyłka od SP dla alarmu 2", -1999, 9999),                // ours
    I(4071, 4 | kAll,  "A2HY",  "Histereza alarmu 2", 0, 9999),                             // ours
    I(4072, 21 | kAll, "A2LT",  "Pamięć alarmu 2", 0, 1),                                   // description ours
    I(4073, 4 | kAll,  "A3SP",  "Wartość zadana alarmu 3", -1999, 9999),                    // ours
    I(4074, 4 | kAll,  "A3DV",  "Odchyłka od SP dla alarmu 3", -1999, 9999),                // ours
    I(4075, 4 | kAll,  "A3HY",  "Histereza alarmu 3", 0, 9999),                             // ours
    I(4076, 21 | kAll, "A3LT",  "Pamięć alarmu 3", 0, 1),                                   // description ours
    I(4077, 4 | kC,    "A4SP",  "Wartość zadana alarmu 4", 0, 0),                           // description ours
    I(4078, 4 | kC,    "A4DV",  "Odchyłka od SP dla alarmu 4", 0, 0),                       // description ours
    I(4079, 4 | kC,    "A4HY",  "Histereza alarmu 4", 0, 0),                                // description ours
    I(4080, 21 | kC,   "A4LT",  "Pamięć alarmu 4", 0, 0),                                   // description ours
    I(4081, 3 | kAll,  "HBSP",  "Próg alarmu przepalenia grzałki", 0, 9999),                // ours
    I(4082, 3 | kAll,  "HBHY",  "Histereza alarmu przepalenia grzałki", 0, 9999),           // ours
    I(4083, 23 | kAll, "SPMD",  "Źródło wartości zadanej", 0, 4),                           // description ours
    I(4084, 4 | kAll,  "SP",    "Wartość zadana SP", -1999, 9999),                          // ours
    I(4085, 4 | kAll,  "SP2",   "Wartość zadana SP2", -1999, 9999),                         // ours
    I(4086, 4 | kAll,  "SP3",   "Wartość zadana SP3", -1999, 9999),                         // ours
    I(4087, 4 | kAll,  "SP4",   "Wartość zadana SP4", -1999, 9999),                         // ours
    I(4088, 4 | kAll,  "SPLL",  "Dolne ograniczenie wartości zadanej", -1999, 9999),        // ours
    I(4089, 4 | kAll,  "SPLH",  "Górne ograniczenie wartości zadanej", -1999, 9999),        // ours
    I(4090, 4 | kAll,  "SPRR",  "Prędkość narastania wartości zadanej", 0, 9999),           // ours
    I(4091, 2 | kAll,  "ADDR",  "Adres urządzenia", 1, 247),                                // ours
    I(4092, 2 | kAll,  "BAUD",  "Prędkość transmisji", 0, 7),                               // ours
    I(4093, 2 | kAll,  "PROT",  "Protokół transmisji", 0, 5),                               // ours
    I(4094, 2,         "---",   "---", 0, 0),
    I(4095, 24 | kAll, "AOFN",  "Wielkość retransmitowana na wyjście analogowe", 0, 5),     // description ours
    I(4096, 4 | kAll,  "AOLO",  "Dolna granica retransmisji", -1999, 9999),                 // ours
    I(4097, 4 | kAll,  "AOHI",  "Górna granica retransmisji", -1999, 9999),                 // ours
    I(4098, 2 | kAll | rfSecret, "SECU", "Kod bezpieczeństwa", 0, 9999),                    // description, range ours
    I(4099, 21 | kAll, "STFN",  "Miękki start", 0, 1),                                      // description, range ours
    I(4100, 4 | kAll,  "STLO",  "Próg wyłączenia miękkiego startu", -1999, 9999),           // ours
    I(4101, 4 | kAll,  "STHI",  "Ograniczenie sygnału przy miękkim starcie", -1999, 9999),  // ours
    I(4102, 2 | kAll,  "TOUT",  "Czas miękkiego startu", 0, 9999, "s"),                     // description, range ours
    I(4103, 21 | kAll, "TIMR",  "Funkcja timera", 0, 1),                                    // description, range ours
    I(4104, 3 | kAll,  "TIME",  "Czas odliczany przez timer", 0, 9999, "s"),                // description, range ours
    I(4105, 21 | kAll, "DI2",   "Wyświetlanie wejścia dodatkowego", 0, 1),                  // description, range ours
    I(4106, 21 | kAll, "DCT",   "Odliczanie czasu po osiągnięciu SP", 0, 1),                // description, range ours
    I(4107, 35 | kC,   "BAR1",  "Wielkość na bargrafie 1", 0, 6),                           // description ours
    I(4108, 35 | kC,   "BAR2",  "Wielkość na bargrafie 2", 0, 6),                           // description ours
    I(4109, 4 | kC,    "BARL",  "Dolna granica bargrafów", -1999, 9999),                    // description, range ours
    I(4110, 4 | kC,    "BARH",  "Górna granica bargrafów", -1999, 9999),                    // description, range ours
    I(4111, 3 | kAll,  "TO3",   "Okres impulsowania wyjścia 3", 0, 9999, "s"),              // ours
    I(4112, 3 | kC,    "TO4",   "Okres impulsowania wyjścia 4", 0, 9999, "s"),              // ours
    I(4113, 21 | kAll, "FDB",   "Sprzężenie zwrotne położenia", 0, 1),                      // description, range ours
    I(4114, 3 | kAll,  "OSSP",  "Próg ograniczenia przeregulowania", 0, 9999),              // ours
    I(4115, 3 | kAll,  "OSHY",  "Histereza ograniczenia przeregulowania", 0, 9999),         // ours
};

// The elapsed and remaining times are two words, low word first; the device counts them, so
// their range is empty and a write is refused.
constexpr TRegisterRow kProgramControl[] = {
    I(4150, 2 | kAll,  nullptr, "Numer programu do realizacji(0-pr01)", 0, 14),
    I(4151, 21 | kAll, nullptr, "Start/stop programu", 0, 1),                               // range ours
    I(4152, 21 | kAll, nullptr, "Zatrzymanie naliczania wartości zadanej", 0, 1),           // range ours
    I(4153, 2 | kAll,  nullptr, "Realizowany odcinek(0-pierwszy)", 0, 14),
    I(4154, 32 | kAll, nullptr, "Status regulacji", 0, 4),
    I(4155, 2 | kAll,  nullptr, "Liczba cykli, jaka pozostała do końca", 0, 999),           // range ours
    I(4156, 6 | kAll,  nullptr, "Czas, jaki upłynął w odcinku", 1, 0),                      // range ours
    I(4157, 2,         nullptr, "", 1, 0),
    I(4158, 6 | kAll,  nullptr, "Czas do końca odcinka", 1, 0),                             // range ours
    I(4159, 2,         nullptr, "", 1, 0),
    I(4160, 6 | kAll,  nullptr, "Czas do końca programu", 1, 0),                            // range ours
    I(4161, 2,         nullptr, "", 1, 0),
};
// clang-format on

// One program: nine rows of its own, then seven rows for each of its 15 segments. A segment is
// shown as its number joined to its type, its other items indented below it.
constexpr const char* kSegmentType[15] = {
    " 1:Rodzaj odcinka", " 2:Rodzaj odcinka", " 3:Rodzaj odcinka", " 4:Rodzaj odcinka", " 5:Rodzaj odcinka",
    " 6:Rodzaj odcinka", " 7:Rodzaj odcinka", " 8:Rodzaj odcinka", " 9:Rodzaj odcinka", "10:Rodzaj odcinka",
    "11:Rodzaj odcinka", "12:Rodzaj odcinka", "13:Rodzaj odcinka", "14:Rodzaj odcinka", "15:Rodzaj odcinka",
};
constexpr int kProgramFirst = 4170;
constexpr int kProgramRows = 114;
constexpr int kProgramStride = 114;

constexpr std::array<TRegisterRow, kProgramRows> ProgramRows()
{
    // clang-format off
    const TRegisterRow head[] = {
        I(4170, 25 | kAll, "STRT", "Początek programu od", 0, 1),                          // description, range ours
        I(4171, 4 | kAll,  "SP0",  "Początkowa wartość zadana", -1999, 9999),              // ours
        I(4172, 26 | kAll, "TMUN", "Jednostka czasu odcinków", 0, 1),                      // description, range ours
        I(4173, 27 | kAll, "RRUN", "Jednostka czasu prędkości narastania", 0, 1),          // description, range ours
        I(4174, 28 | kAll, "HOLD", "Blokada naliczania wartości zadanej", 0, 3),           // description ours
        I(4175, 2 | kAll,  "CYCN", "Liczba cykli programu", 1, 999),                       // description ours
        I(4176, 29 | kAll, "FAIL", "Działanie po zaniku zasilania", 0, 1),                 // description, range ours
        I(4177, 30 | kAll, "END",  "Działanie po zakończeniu programu", 0, 1),             // description, range ours
        I(4178, 21 | kAll, "PID",  "Zestawy PID z programu", 0, 1),                        // description, range ours
    };
    const TRegisterRow segment[] = {
        I(0, 31 | kAll, "TYPE", nullptr, 0, 3),
        I(1, 4 | kAll,  "TSP",  "   Wartość zadana na końcu odcinka", -1999, 9999),        // ours
        I(2, 2 | kAll,  "TIME", "   Czas trwania odcinka", 0, 6000),                       // description ours
        I(3, 4 | kAll,  "RR",   "   Prędkość narastania wartości zadanej", 0, 9999),       // ours
        I(4, 4 | kAll,  "HLDV", "   Odchyłka blokady naliczania", 0, 2000),                // description ours
        I(5, 33 | kAll, "EVx",  "   Stan wyjść zdarzeń", 0, 7),                            // description ours
        I(6, 2 | kAll,  "PID",  "   Numer zestawu PID", 0, 3),                             // description ours
    };
    // clang-format on
    std::array<TRegisterRow, kProgramRows> rows{};
    size_t i = 0;
    for (const TRegisterRow& r : head)
        rows[i++] = r;
    for (int k = 0; k < 15; ++k) {
        for (const TRegisterRow& r : segment) {
            TRegisterRow row = r;
            row.reg = kProgramFirst + 9 + 7 * k + r.reg;
            if (!row.description)
                row.description = kSegmentType[k];
            rows[i++] = row;
        }
    }
    return rows;
}

constexpr std::array<TRegisterRow, kProgramRows> kProgram = ProgramRows();
static_assert(std::size(kConfiguration) == 116 && std::size(kProgramControl) == 12);
static_assert(ProgramRows()[kProgramRows - 1].reg == 4283);

// Program n (1 to 15): the one program table at a register offset of 114 per program.
constexpr TParamGroup Program(int n)
{
    return TParamGroup{kAll | kProgramRows, kProgram.data(), nullptr, kProgramFirst, kProgramRows,
                       uint16_t(kProgramStride * (n - 1)), uint16_t(56188 + n)};
}

// Family A; the third field is the register offset of the group on the device.
constexpr TParamGroup kGroups[] = {
    {kAll | 116, kConfiguration,  "Parametry konfiguracyjne",        4000, 116, 0, 56187},
    {kAll | 12,  kProgramControl, "Parametry regulacji programowej", 4150, 12,  0, 56188},
    Program(1),  Program(2),  Program(3),  Program(4),  Program(5),  Program(6),  Program(7), Program(8),
    Program(9),  Program(10), Program(11), Program(12), Program(13), Program(14), Program(15),
};

const TKindMask kModels[] = {{kKindBevra, 256}, {kKindCuvio, 512}};

const TTypeFormat kFormats[] = {
    {.type = 3, .format = TValueFormat::Tenths},
    {.type = 4, .format = TValueFormat::PointPlaces},
    {.type = 5, .format = TValueFormat::PointPlaces},
    {.type = 6, .format = TValueFormat::Hms32},
};

// Floats from 7500 are written as floats; group reads take their letter from where they start.
const TRegisterArea kAreas[] = {{7500, 0xFFFF, 'f', 1, false, aWrite}};
const TRegisterArea kGroupAreas[] = {{7500, 7799, 'f', 1, false, aAll}, {7800, 0xFFFF, 'l', 1, false, aAll}};
const TRegisterSpan kReadOnly[] = {{7500, 7599}};

// Type 4: a float in one register number; type 5 ("wfloat"): a float over two 16-bit registers,
// high word first like every other family's "wfloat" (the low-word-first order is "rfloat").
const TPollType kPollTypes[] = {
    {.type = 1, .letter = 'i', .isUnsigned = true},
    {.type = 4, .letter = 'f'},
    {.type = 5, .letter = 'f', .registers = 2},
};

// Every value write is one 16-bit integer with function 16, floats included.
const TVariableWrite kValueWrites[] = {
    {.type = 1, .isUnsigned = true},
    {.type = 3, .byDecimalPoint = true},
};

constexpr int kStatus = 4003;
constexpr int kInvalidPv = 4006;  // with status bit 13
constexpr int kInvalidPvd = 4007; // with status bit 14

void RegisterSeen(TDriver& d, int reg, double value)
{
    if (reg != kStatus)
        return;
    const double t = std::trunc(value);
    const uint32_t word = t >= -2147483648.0 && t < 4294967296.0 ? uint32_t(int64_t(t)) : 0;
    d.ChangeState<TBevraState>([&](TBevraState& s) { s.status = word; });
    d.SetDecimalPoint(int(word & 3));
}

double StoredValue(const TDriver& d, const TZmienna& v, double value)
{
    return v.kind == 3 ? value / Pow10(d.DecimalPoint()) : value;
}

bool Suppressed(const TDriver& d, int reg)
{
    const uint32_t status = d.State<TBevraState>().status;
    return (reg == kInvalidPv && (status & 0x2000)) || (reg == kInvalidPvd && (status & 0x4000));
}

// Type 5 values are of the additional input, whose decimal point is in bits 2-3.
int DecimalPointOf(const TDriver& d, const TRegisterRow& row)
{
    const uint32_t status = d.State<TBevraState>().status;
    return int((row.type & 0xFF) == 5 ? (status >> 2) & 3 : status & 3);
}

const TDriverFamily kBevraFamily{
    .className = kClassBevra,
    .models = kModels,
    .rows = kVariables,
    .groups = kGroups,
    .stride = 200,
    .groupField = TGroupField::DeviceOffset,
    .statusRegister = kStatus,
    .firstRegister = 7500,
    .blockCount = 7,
    .blockLimit = 100,
    .decimalPoint = 0,
    .listBase = 56002,
    .listLast = 35,
    .formats = kFormats,
    .areas = kAreas,
    .groupAreas = kGroupAreas,
    .pollTypes = kPollTypes,
    .dataTypeNames = "unsigned int\rint\rpint\rfloat\rwfloat\rint\rint\rint\rexp",
    .formulasInPoll = true,
    .pollByWaitingType = true,
    .writeFunction = 16,
    .readOnlyRegisters = kReadOnly,
    .valueWrites = TValueWrites::ByType,
    .variableTypes = kValueWrites,
    .hooks = {.registerSeen = RegisterSeen,
              .storedValue = StoredValue,
              .suppressed = Suppressed,
              .decimalPointOf = DecimalPointOf},
};

} // namespace

const TDriverFamily& BevraFamily() { return kBevraFamily; }

TBevra::TBevra(const char* name, const char* description, int32_t kindCode)
    : TDriver(BevraFamily(), name, description, kindCode)
{
}

TZmienna* TBevra::Clone() const { return new TBevra(*this); }

} // namespace kalvero
