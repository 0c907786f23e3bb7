/*
 * Describes the registers of two meter driver families and ties them to TJomek and TJomekB. Small
 * constexpr helpers build TRegisterRow tables for the polled variables and the settings, joining a
 * data type and model bits into one word. TParamGroup tables cut those rows into named groups, and
 * the recorder's groups reuse one row table at many first registers. Each TDriverFamily gathers
 * the rows, groups, value formats, register areas and read-only spans. The constructors hand that
 * family and the given kind code to TDriver.
 */
#include "kalvero/devices/Jomek.h"

namespace kalvero {

namespace {

// Model bits of TJomek; TJomekB's one model is 256, so the rows both classes share carry it.
constexpr uint32_t U = 256, H = 512, O = 1024, P = 2048;
// The three models other than P; it marks rows and groups that all but P share, such as the
// integration time at 4003 and the decimal point at 4008.
constexpr uint32_t UHO = U | H | O;
// Every TJomek model. Because U is also B, rows marked All or U belong to the recorder's tables
// too, e.g. kThresholds and kCurve.
constexpr uint32_t All = U | H | O | P;
// The recorder's single model bit. It is kept as its own name so that B-only tables read apart
// from TJomek's, though its value equals U.
constexpr uint32_t B = 256;

// Every F item gets -1e20 to 1e20, so a float setting has no practical limit from this table.
constexpr float kNoRange = 1e20f;

// The last entry of each pick list (entries numbered from 0).
constexpr float ListMax(int type)
{
    // Type 25 gives 2, so its items take 0 to 2, which is three entries. A type that S uses but
    // that is not listed here, such as 16, 32 or 26, falls to the default 1 and has two entries, 0
    // and 1.
    switch (type) {
    case 10: return 14;
    case 11: return 3;
    case 12: return 4;
    case 13: return 7;
    case 14: return 16;
    case 17: return 5;
    case 18: return 2;
    case 23: return 2;
    case 24: return 4;
    case 25: return 2;
    case 27: return 5;
    case 28: return 3;
    case 29: return 3;
    case 31: return 10;
    case 33: return 4;
    case 34: return 7;
    case 35: return 5;
    default: return 1;
    }
}

// Each variable is typed 4, a float. The model bits are ORed above the type bits; that only works
// while types stay below 256, and the largest type used here is 35.
constexpr TRegisterRow Var(int32_t reg, uint32_t models, const char* name, const char* description,
                           const char* unit = nullptr)
{
    return Reading(reg, 4 | models, name, description, unit);
}
// A pick-list item, its range the list's entries.
constexpr TRegisterRow S(int32_t reg, uint32_t type, uint32_t models, const char* description)
{
    // Each pick-list item gets an empty name and the range 0 to ListMax of its type. For example,
    // S(4029, 18, All, ...) accepts 0 to 2.
    return Setting(reg, type | models, "", description, 0.0f, ListMax(int(type)));
}
// A whole number in a 16-bit register.
constexpr TRegisterRow N(int32_t reg, uint32_t models, const char* description, float minimum = -32768,
                         float maximum = 32767, uint32_t type = 7)
{
    // By default the type is 7 with the signed 16-bit range. Callers widen or narrow it: the meter
    // address becomes 0 to 247, the status words 0 to 65535 with type 1, and the masks type 5.
    return Setting(reg, type | models, "", description, minimum, maximum);
}
// A float without a range of its own.
constexpr TRegisterRow F(int32_t reg, uint32_t models, const char* description, uint32_t type = 4)
{
    // The default type is 4. The recorder's statistics rows pass 8, which kFormatsB reads with its
    // Statistics format.
    return Setting(reg, type | models, "", description, -kNoRange, kNoRange);
}

// The registers, types and ranges of the items other than the pick lists are our own choice:
// the settings of one register follow each other from the group's first register, whole numbers
// in the 16-bit registers, floats without range in the float ones.

// clang-format off
constexpr TRegisterRow kVariables[] = {
    Var(7500, All, "Id",   "Identyfikator"),
    Var(7501, All, "Stat", "Status"),
    Var(7502, All, "WyA",  "Wyjście analogowe", "%"),
    Var(7503, All, "Min",  "Wartość minimalna"),
    Var(7504, All, "Max",  "Wartość maksymalna"),
    Var(7505, All, "Curr", "Wartość bieżąca"),
    Var(7506, U,   "hour", "Aktualny czas"),
    Var(7506, O,   "Inp2", "Wejście dodatkowe"),
    Var(7507, O,   "Cnt1", "Liczba impulsów licznika Cnt1"),
    Var(7508, O,   "Cnt2", "Liczba impulsów licznika Cnt2"),
    Var(7509, P,   "U",    "Napięcie skuteczne", "V"),
    Var(7510, P,   "I",    "Prąd skuteczny", "A"),
    Var(7511, P,   "P",    "Moc czynna", "W"),
    Var(7512, P,   "Q",    "Moc bierna", "VAr"),
    Var(7513, P,   "S",    "Moc pozorna", "VA"),
    Var(7514, P,   "PF",   "Współczynnik mocy czynnej"),
    Var(7515, P,   "Tg",   "Stosunek mocy biernej do czynnej"),
    Var(7516, P,   "Fi",   "Przesunięcie fazowe", "st."),
    Var(7517, P,   "Freq", "Częstotliwość", "Hz"),
    Var(7518, 0,   "E_eP", "Vavizoz czynna", "Wh"),
    Var(7519, 0,   "E_eQ", "Vavizoz bierna", "VArh"),
    Var(7520, 0,   "E_eS", "Vavizoz pozorna", "VAh"),
    Var(7521, P,   "Pav",  "Moc czynna 15 minutowa", "W"),
    Var(7522, P,   "Uav",  "Napięcie 10 minutowe", "V"),
    Var(7523, P,   "Fav",  "Częstotliwość 10 sekundowa", "Hz"),
    Var(7524, P,   "Hour", "Aktualny czas"),
};

// "Setup": groups 0 (the first 60 items) and 1 (all 66); model variants of one setting share
// its register.
constexpr TRegisterRow kSetup[] = {
    S(4000, 10, U, "Typ wejścia"), S(4000, 12, H, "Typ wejścia"), S(4000, 13, O, "Typ wejścia"),
    S(4000, 14, P, "Typ wejścia"),
    S(4001, 15, O, "Rodzaj przeskalowania we."),
    S(4001, 30, P, "Synchronizacja wejścia"),
    S(4002, 23, O, "Zezwolenie na funkcje zewnętrzne Start/Stop,Kasowanie"),
    S(4002, 21, P, "Zakres wejściowy napięciowy"),
    N(4003, UHO, "Czas pomiaru"),
    S(4003, 22, P, "Zakres wejściowy prądowy"),
    S(4004, 15, O, "Rodzaj przeskalowania we. pom."),
    N(4004, P, "Przekładnia napięciowa *10"),
    S(4005, 16, O, "Zezwolenie na funkcje zewnętrzne licz. pom."),
    N(4005, P, "Przekładnia prądowa"),
    S(4006, 20, P, "Synchronizacja mocy 15 minutowej"),
    S(4006, 29, O, "Kasowanie liczników"),
    N(4007, UHO, "Ilość punktów charakterystyki indywidualnej"),
    S(4008, 24, UHO, "Pozycja przecinka"),
    S(4008, 31, P, "Pozycja przecinka"),
    S(4009, 25, All, "Kolor wyświetlacza gdy wartość <coLLo"),
    S(4010, 25, All, "Kolor wyświetlacza gdy coLLo<wartość<CoLHi"),
    S(4011, 25, All, "Kolor wyświetlacza gdy wartość>CoLHi"),
    S(4012, 26, U | H, "Wielkość wejściowa sterująca alarmem 1"), S(4012, 19, O, "Wielkość wejściowa sterująca alarmem 1"),
    S(4012, 14, P, "Wielkość wejściowa sterująca alarmem 1"),
    S(4013, 17, All, "Typ alarmu 1"),
    N(4014, All, "Opóźnienie alarmu 1"),
    S(4015, 16, All, "Podtrzymanie sygnalizacji alarmu 1"),
    S(4016, 26, U | H, "Wielkość wejściowa sterująca alarmem 2"), S(4016, 19, O, "Wielkość wejściowa sterująca alarmem 2"),
    S(4016, 14, P, "Wielkość wejściowa sterująca alarmem 2"),
    S(4017, 17, All, "Typ alarmu 2"),
    N(4018, All, "Opóźnienie alarmu 2"),
    S(4019, 16, All, "Podtrzymanie sygnalizacji alarmu 2"),
    S(4020, 26, U | H, "Wielkość wejściowa sterująca alarmem 3"), S(4020, 19, O, "Wielkość wejściowa sterująca alarmem 3"),
    S(4020, 14, P, "Wielkość wejściowa sterująca alarmem 3"),
    S(4021, 17, All, "Typ alarmu 3"),
    N(4022, All, "Opóźnienie alarmu 3"),
    S(4023, 16, All, "Podtrzymanie sygnalizacji alarmu 3"),
    S(4024, 26, U | H, "Wielkość wejściowa sterująca alarmem 4"), S(4024, 19, O, "Wielkość wejściowa sterująca alarmem 4"),
    S(4024, 14, P, "Wielkość wejściowa sterująca alarmem 4"),
    S(4025, 17, All, "Typ alarmu 4"),
    N(4026, All, "Opóźnienie alarmu 4"),
    S(4027, 16, All, "Podtrzymanie sygnalizacji alarmu 4"),
    S(4028, 26, U | H, "Wielkość wejściowa na wyjściu analogowym"), S(4028, 19, O, "Wielkość wejściowa na wyjściu analogowym"),
    S(4028, 14, P, "Wielkość wejściowa na wyjściu analogowym"),
    S(4029, 18, All, "Typ wyjścia analogowego"),
    S(4030, 27, All, "Prędkość transmisji"),
    S(4031, 28, All, "Tryb transmisji"),
    N(4032, All, "Adres miernika (0-off)", 0, 247),
    S(4033, 32, All, "Aktualizuj parametry transmisji"),
    S(4034, 32, All, "Zapis parametrów standardowych"),
    N(4035, All, "Hasło dla parametrów", -32768, 32767, 7 | rfSecret),
    N(4036, All, "Aktualny czas hhmm"),
    S(4037, 16, UHO, "Podświetlanie jednostki"),
    N(4037, P, "Podświetlanie jednostki(on-jeżeli typ==unit)"),
    S(4038, 32, P, "Zerowanie liczników energii czynnej"),
    S(4039, 32, P, "Zerowanie liczników energii biernej"),
    S(4040, 32, P, "Synchronizacja mocy średniej 15 minutowej"),
    S(4041, 32, P, "Synchronizacja napięcia średniego 10-min"),
    S(4042, 32, P, "Kasowanie minimum i maksimum"),
    N(4043, P, "Rejestr statusu", 0, 65535, 1),
    N(4044, 0, ""),
};
// This pins the length to the counts in kGroups, where group 1 takes all 66 rows. Adding or
// removing a row means changing both places, or group 0's 60 will point at the wrong rows.
static_assert(std::size(kSetup) == 66);

// "Progi": groups 2 (15 items) and 3 (Jomeko, 23); the first 14 also serve the recorder.
constexpr TRegisterRow kThresholds[] = {
    F(7600, All, "Próg dolny zmiany koloru wyświetlacza(CoLLo)"),
    F(7601, All, "Próg górny zmiany koloru wyświetlacza(ColHI)"),
    F(7602, All, "Próg dolny zawężenia wyświetlania(ovrLo)"),
    F(7603, All, "Próg górny zawężenia wyświetlania(ovrHI)"),
    F(7604, All, "Próg dolny alarmu 1"), F(7605, All, "Próg górny alarmu 1"),
    F(7606, All, "Próg dolny alarmu 2"), F(7607, All, "Próg górny alarmu 2"),
    F(7608, All, "Próg dolny alarmu 3"), F(7609, All, "Próg górny alarmu 3"),
    F(7610, All, "Próg dolny alarmu 4"), F(7611, All, "Próg górny alarmu 4"),
    F(7612, All, "Próg dolny wyjścia analogowego"),
    F(7613, All, "Próg górny wyjścia analogowego"),
    F(7614, U, "Kompensacja automatyczna"),
    F(7614, O, "Stała przeskalowująca wejście główne"),
    F(7615, O, "Minimalny czas trwania niskiego poziomu impulsu(t_L1)"),
    F(7616, O, "Minimalny czas trwania wysokiego poziomu impulsu(t_H1)"),
    F(7617, O, "Automatyczne zerowanie licznika głównego przy"),
    F(7618, O, "Stała przeskalowująca wejście pomocnicze"),
    F(7619, O, "Minimalny czas trwania niskiego poziomu impulsu(t_L2)"),
    F(7620, O, "Minimalny czas trwania wysokiego poziomu impulsu(t_H2)"),
    F(7621, O, "Automatyczne zerowanie licznika pomocniczego"),
};
// Jomeko's Progi group takes all 23 rows. The U, H and P group takes the first 15, and the
// recorder the first 14, which end at 7613.
static_assert(std::size(kThresholds) == 23);

// "Charakterystyka", of both classes.
constexpr TRegisterRow kCurve[] = {
    F(7622, All, "Punkt 1 - wartość mierzona"), F(7623, All, "Punkt 1 - wartość oczekiwana"),
    F(7624, All, "Punkt 2 - wartość mierzona"), F(7625, All, "Punkt 2 - wartość oczekiwana"),
    F(7626, All, "Punkt 3 - wartość mierzona"), F(7627, All, "Punkt 3 - wartość oczekiwana"),
    F(7628, All, "Punkt 4 - wartość mierzona"), F(7629, All, "Punkt 4 - wartość oczekiwana"),
    F(7630, All, "Punkt 5 - wartość mierzona"), F(7631, All, "Punkt 5 - wartość oczekiwana"),
    F(7632, All, "Punkt 6 - wartość mierzona"), F(7633, All, "Punkt 6 - wartość oczekiwana"),
    F(7634, All, "Punkt 7 - wartość mierzona"), F(7635, All, "Punkt 7 - wartość oczekiwana"),
    F(7636, All, "Punkt 8 - wartość mierzona"), F(7637, All, "Punkt 8 - wartość oczekiwana"),
    F(7638, All, "Punkt 9 - wartość mierzona"), F(7639, All, "Punkt 9 - wartość oczekiwana"),
    F(7640, All, "Punkt 10 - wartość mierzona"), F(7641, All, "Punkt 10 - wartość oczekiwana"),
    F(7642, All, "Punkt 11 - wartość mierzona"), F(7643, All, "Punkt 11 - wartość oczekiwana"),
    F(7644, All, "Punkt 12 - wartość mierzona"), F(7645, All, "Punkt 12 - wartość oczekiwana"),
    F(7646, All, "Punkt 13 - wartość mierzona"), F(7647, All, "Punkt 13 - wartość oczekiwana"),
    F(7648, All, "Punkt 14 - wartość mierzona"), F(7649, All, "Punkt 14 - wartość oczekiwana"),
    F(7650, All, "Punkt 15 - wartość mierzona"), F(7651, All, "Punkt 15 - wartość oczekiwana"),
    F(7652, All, "Punkt 16 - wartość mierzona"), F(7653, All, "Punkt 16 - wartość oczekiwana"),
    F(7654, All, "Punkt 17 - wartość mierzona"), F(7655, All, "Punkt 17 - wartość oczekiwana"),
    F(7656, All, "Punkt 18 - wartość mierzona"), F(7657, All, "Punkt 18 - wartość oczekiwana"),
    F(7658, All, "Punkt 19 - wartość mierzona"), F(7659, All, "Punkt 19 - wartość oczekiwana"),
    F(7660, All, "Punkt 20 - wartość mierzona"), F(7661, All, "Punkt 20 - wartość oczekiwana"),
    F(7662, All, "Punkt 21 - wartość mierzona"), F(7663, All, "Punkt 21 - wartość oczekiwana"),
};
// 21 points of two floats each fill 7622 to 7663. The recorder's kConditional starts right after,
// at 7664.
static_assert(std::size(kCurve) == 42);

// These P-only minimum and maximum pairs take 7525 to 7548, right after the variables end at 7524.
// The energies continue at 7549. Both groups lie in the read-only span 7001 to 7599.
constexpr TRegisterRow kMinMax[] = {
    F(7525, P, "Napięcie skuteczne - min"), F(7526, P, "Napięcie skuteczne - max"),
    F(7527, P, "Prąd skuteczny - min"), F(7528, P, "Prąd skuteczny - max"),
    F(7529, P, "Moc czynna - min"), F(7530, P, "Moc czynna - max"),
    F(7531, P, "Moc bierna - min"), F(7532, P, "Moc bierna - max"),
    F(7533, P, "Moc pozorna - min"), F(7534, P, "Moc pozorna - max"),
    F(7535, P, "Współczynnik mocy czynnej - min"), F(7536, P, "Współczynnik mocy czynnej - max"),
    F(7537, P, "Stosunek mocy biernej do czynnej - min"), F(7538, P, "Stosunek mocy biernej do czynnej - max"),
    F(7539, P, "Przesunięcie fazowe - min"), F(7540, P, "Przesunięcie fazowe - max"),
    F(7541, P, "Częstotliwość - min"), F(7542, P, "Częstotliwość - max"),
    F(7543, P, "Moc czynna 15 minutowa - min"), F(7544, P, "Moc czynna 15 minutowa - max"),
    F(7545, P, "Napięcie 10 minutowe - min"), F(7546, P, "Napięcie 10 minutowe - max"),
    F(7547, P, "Częstotliwość 10 sekundowa - min"), F(7548, P, "Częstotliwość 10 sekundowa - max"),
};
// The P group "Minima, maksima" spans 24 registers with 24 items, one per row.
static_assert(std::size(kMinMax) == 24);

// Energies drawn and returned, each as whole 100 MWh (Mvarh) and the rest in kWh (kvarh).
constexpr TRegisterRow kEnergies[] = {
    F(7549, P, "Vavizoz czynna pobierana - 100 MWh"),   F(7550, P, "Vavizoz czynna pobierana - kWh"),
    F(7551, P, "Vavizoz czynna oddawana - 100 MWh"),    F(7552, P, "Vavizoz czynna oddawana - kWh"),
    F(7553, P, "Vavizoz bierna pobierana - 100 Mvarh"), F(7554, P, "Vavizoz bierna pobierana - kvarh"),
    F(7555, P, "Vavizoz bierna oddawana - 100 Mvarh"),  F(7556, P, "Vavizoz bierna oddawana - kvarh"),
};

// Family B: the third field is the item count.
constexpr TParamGroup kGroups[] = {
    {UHO,       &kSetup[0],      "Setup",           4000, 39, 60, 0},
    {P,         &kSetup[0],      "Setup",           4000, 45, 66, 0},
    {U | H | P, &kThresholds[0], "Progi",           7600, 15, 15, 0},
    {O,         &kThresholds[0], "Progi",           7600, 22, 23, 0},
    {UHO,       &kCurve[0],      "Charakterystyka", 7622, 42, 42, 0},
    {U | H,     &kVariables[0],  "Pomiary",         7500, 7,  7,  0},
    {O,         &kVariables[0],  "Pomiary",         7500, 9,  10, 0},
    {P,         &kVariables[0],  "Pomiary",         7500, 25, 26, 0},
    {P,         &kMinMax[0],     "Minima, maksima", 7525, 24, 24, 0},
    {P,         &kEnergies[0],   "Energie",         7549, 8,  8,  0},
};

// ---- The recorder ----

constexpr TRegisterRow kVariablesB[] = {
    Var(7500, B, "Id",   "Identyfikator"),
    Var(7501, B, "Stat", "Status"),
    Var(7502, B, "WyA",  "Wyjście analogowe", "%"),
    Var(7503, B, "Min",  "Wartość minimalna"),
    Var(7504, B, "Max",  "Wartość maksymalna"),
    Var(7505, B, "Curr", "Wartość bieżąca"),
    Var(7506, B, "hour", "Aktualny czas"),
    Var(7507, B, "Year", "Rok"),
    Var(7508, B, "Data", "Miesiąc i dzień w formacie MM,DD"),
    Var(7509, B, "Arch", "Stopień zapełnienia pamięci archiwum", "%"),
    Var(7510, B, "Inp",  "Wartość mierzona – nie przeliczona"),
};

// This mask sets no model bit, so a row given it shares no bit with B in kModelsB. Such rows keep
// the reserved and spare registers, such as 4001 or 7530, in their place in the tables.
constexpr uint32_t kHidden = 0;

// Registers 4046 to 4049 and 4056 to 4060 have no row. The Setup group still spans 63 registers,
// 4000 to 4062, with 54 items.
constexpr TRegisterRow kSetupB[] = {
    N(4000, B, "Numer rejestru wyświetlanego"),
    N(4001, kHidden, "Zarezerwowane"),
    N(4002, kHidden, "Zarezerwowane"),
    N(4003, B, "Czas pomiaru"),
    S(4004, 33, B, "Archiwizacja - status"),
    N(4005, kHidden, "Zarezerwowane"),
    N(4006, kHidden, "Zarezerwowane"),
    N(4007, kHidden, "Zarezerwowane"),
    N(4008, B, "Ilość punktów charakterystyki indywidualnej"),
    S(4009, 24, B, "Pozycja przecinka"),
    S(4010, 25, B, "Kolor wyświetlacza gdy wartość <coLLo"),
    S(4011, 25, B, "Kolor wyświetlacza gdy coLLo<wartość<CoLHi"),
    S(4012, 25, B, "Kolor wyświetlacza gdy wartość>CoLHi"),
    N(4013, B, "Wielkość wejściowa sterująca alarmem 1"),
    S(4014, 17, B, "Typ alarmu 1"),
    N(4015, B, "Opóźnienie alarmu 1"),
    S(4016, 16, B, "Podtrzymanie sygnalizacji alarmu 1"),
    N(4017, B, "Wielkość wejściowa sterująca alarmem 2"),
    S(4018, 17, B, "Typ alarmu 2"),
    N(4019, B, "Opóźnienie alarmu 2"),
    S(4020, 16, B, "Podtrzymanie sygnalizacji alarmu 2"),
    N(4021, B, "Wielkość wejściowa sterująca alarmem 3"),
    S(4022, 17, B, "Typ alarmu 3"),
    N(4023, B, "Opóźnienie alarmu 3"),
    S(4024, 16, B, "Podtrzymanie sygnalizacji alarmu 3"),
    N(4025, B, "Wielkość wejściowa sterująca alarmem 4"),
    S(4026, 17, B, "Typ alarmu 4"),
    N(4027, B, "Opóźnienie alarmu 4"),
    S(4028, 16, B, "Podtrzymanie sygnalizacji alarmu 4"),
    N(4029, B, "Wielkość wejściowa na wyjściu analogowym"),
    S(4030, 18, B, "Typ wyjścia analogowego"),
    S(4031, 27, B, "Prędkość transmisji"),
    S(4032, 28, B, "Tryb transmisji"),
    N(4033, B, "Adres miernika (0-off)", 0, 247),
    S(4034, 32, B, "Aktualizuj parametry transmisji"),
    S(4035, 27, B, "Prędkość transmisji"),
    S(4036, 28, B, "Tryb transmisji"),
    N(4037, B, "Czas oczekiwania na odpowiedź"),
    S(4038, 32, B, "Zapis parametrów standardowych"),
    N(4039, B, "Hasło dla parametrów", -32768, 32767, 7 | rfSecret),
    N(4040, B, "Aktualny czas hhmm"),
    N(4041, B, "Aktualna data w formacie miesiąc *100 + dzień"),
    N(4042, B, "Aktualny rok w formacie YYYY"),
    S(4043, 16, B, "Automatyczna zmiana czasu lato/zima"),
    S(4044, 16, B, "Podświetlanie jednostki"),
    S(4045, 16, B, "Kasuj zawartość archiwum"),
    N(4050, B, "Statusy urządzeń dołączonych(bin)", 0, 65535, 5),
    N(4051, B, "Status rejestratora(bin)", 0, 65535, 5),
    N(4052, B, "Status alarmów i przekaźników(bin)", 0, 65535, 5),
    N(4053, kHidden, ""),
    S(4054, 35, B, "Status karty pamięci"),
    S(4055, 32, B, "Kasowanie minimum i maksimum"),
    N(4061, B, "Numer seryjny", 0, 4294967295.0f, 3),
    N(4062, kHidden, "Numer seryjny LSB", 0, 65535),
};
// This must equal the item count of the recorder's Setup group in kGroupsB.
static_assert(std::size(kSetupB) == 54);

// Groups 4 to 13: one block per connected device, at 4300 + 8 x device.
constexpr TRegisterRow kDeviceConfig[] = {
    N(4300, B, "Adres urządzenia (0-off)", 0, 247),
    N(4301, B, "Rejestr bazowy", 0, 65535),
    N(4302, B, "Liczba rejestrów", 0, 65535),
    S(4303, 34, B, "Typ rejestru odczytywanego"),
    N(4304, B, "Okres odczytu danych", 0, 65535),
    N(4305, B, "Maska archiwizowanych rejestrów", 0, 65535, 5),
    N(4306, B, "Okres archiwizacji", 0, 65535),
    N(4307, B, "Rejestr wyzwalający arch. warunkową(0-ciągła)", 0, 65535),
};

// Device d's pair of thresholds sits at 7664 + 2d; for example, device 9 uses 7682 and 7683. All
// of them lie above 7599, so they are outside the read-only span.
constexpr TRegisterRow kConditional[] = {
    F(7664, B, "Urządzenie 0 - próg dolny"), F(7665, B, "Urządzenie 0 - próg górny"),
    F(7666, B, "Urządzenie 1 - próg dolny"), F(7667, B, "Urządzenie 1 - próg górny"),
    F(7668, B, "Urządzenie 2 - próg dolny"), F(7669, B, "Urządzenie 2 - próg górny"),
    F(7670, B, "Urządzenie 3 - próg dolny"), F(7671, B, "Urządzenie 3 - próg górny"),
    F(7672, B, "Urządzenie 4 - próg dolny"), F(7673, B, "Urządzenie 4 - próg górny"),
    F(7674, B, "Urządzenie 5 - próg dolny"), F(7675, B, "Urządzenie 5 - próg górny"),
    F(7676, B, "Urządzenie 6 - próg dolny"), F(7677, B, "Urządzenie 6 - próg górny"),
    F(7678, B, "Urządzenie 7 - próg dolny"), F(7679, B, "Urządzenie 7 - próg górny"),
    F(7680, B, "Urządzenie 8 - próg dolny"), F(7681, B, "Urządzenie 8 - próg górny"),
    F(7682, B, "Urządzenie 9 - próg dolny"), F(7683, B, "Urządzenie 9 - próg górny"),
};

// Groups 15 to 24: the registers of each connected device, at 8000 + 10 x device.
constexpr TRegisterRow kDeviceRegisters[] = {
    F(8000, B, "Rejestr 1"), F(8001, B, "Rejestr 2"), F(8002, B, "Rejestr 3"), F(8003, B, "Rejestr 4"), F(8004, B, "Rejestr 5"),
    F(8005, B, "Rejestr 6"), F(8006, B, "Rejestr 7"), F(8007, B, "Rejestr 8"), F(8008, B, "Rejestr 9"), F(8009, B, "Rejestr 10"),
};

// The success percentage of each device's requests, then the counts of all and of failed ones.
constexpr TRegisterRow kStatistics[] = {
    F(7520, B, "Device 0: %ok, err/all", 8),
    F(7521, B, "Device 1: %ok, err/all", 8),
    F(7522, B, "Device 2: %ok, err/all", 8),
    F(7523, B, "Device 3: %ok, err/all", 8),
    F(7524, B, "Device 4: %ok, err/all", 8),
    F(7525, B, "Device 5: %ok, err/all", 8),
    F(7526, B, "Device 6: %ok, err/all", 8),
    F(7527, B, "Device 7: %ok, err/all", 8),
    F(7528, B, "Device 8: %ok, err/all", 8),
    F(7529, B, "Device 9: %ok, err/all", 8),
    F(7530, kHidden, ""), F(7531, kHidden, ""), F(7532, kHidden, ""), F(7533, kHidden, ""), F(7534, kHidden, ""), F(7535, kHidden, ""), F(7536, kHidden, ""), F(7537, kHidden, ""), F(7538, kHidden, ""), F(7539, kHidden, ""),
    F(7540, kHidden, ""), F(7541, kHidden, ""), F(7542, kHidden, ""), F(7543, kHidden, ""), F(7544, kHidden, ""), F(7545, kHidden, ""), F(7546, kHidden, ""), F(7547, kHidden, ""), F(7548, kHidden, ""), F(7549, kHidden, ""),
};

// Three status registers, each whole and then bit by bit (the bit number in the minimum).
constexpr TRegisterRow Bit(int32_t reg, int bit, const char* description)
{
    // Type 6 is read-only in kFormatsB. The minimum carries the bit number and the maximum 1; for
    // example, Bit(4051, 9, ...) has minimum 9.
    return Setting(reg, 6 | B, "", description, float(bit), 1.0f);
}
// Each register gives first its whole value, as type 1, then its bits. That makes 1 + 10, 1 + 10
// and 1 + 8 rows, so 3 registers (4050 to 4052) yield 31 items.
constexpr TRegisterRow kStatuses[] = {
    N(4050, B, "Statusy urządzeń dołączonych(1-brak)", 0, 65535, 1),
    Bit(4050, 0, "  Dev0"),
    Bit(4050, 1, "  Dev1"),
    Bit(4050, 2, "  Dev2"),
    Bit(4050, 3, "  Dev3"),
    Bit(4050, 4, "  Dev4"),
    Bit(4050, 5, "  Dev5"),
    Bit(4050, 6, "  Dev6"),
    Bit(4050, 7, "  Dev7"),
    Bit(4050, 8, "  Dev8"),
    Bit(4050, 9, "  Dev9"),
    N(4051, B, "Status rejestratora", 0, 65535, 1),
    Bit(4051, 0, "  Nie upłynął okres uśredniania"),
    Bit(4051, 1, "  Błędna konfiguracja ch-ki ind."),
    Bit(4051, 2, "  Płytka wyjść – błąd lub brak kalibracji"),
    Bit(4051, 3, "  Wykryto płytkę wyjść"),
    Bit(4051, 4, "  Brak wartości mierzonych w pamięci danych"),
    Bit(4051, 5, "  Przywrócono nastawy fabryczne"),
    Bit(4051, 6, "  Błędne nastawy"),
    Bit(4051, 7, "  Brak komunikacji z pamięcią danych"),
    Bit(4051, 8, "  Zegar RTC – utrata nastaw"),
    Bit(4051, 9, "  Przerwa w zasilaniu"),
    N(4052, B, "Status alarmów i przekaźników", 0, 65535, 1),
    Bit(4052, 0, "  Stan przekaźnika alarmu 1"),
    Bit(4052, 1, "  Stan przekaźnika alarmu 2"),
    Bit(4052, 2, "  Stan przekaźnika alarmu 3"),
    Bit(4052, 3, "  Stan przekaźnika alarmu 4"),
    Bit(4052, 4, "  LED1 – Sygnalizacja alarmu 1"),
    Bit(4052, 5, "  LED2 – Sygnalizacja alarmu 2"),
    Bit(4052, 6, "  LED3 – Sygnalizacja alarmu 3"),
    Bit(4052, 7, "  LED4 – Sygnalizacja alarmu 4"),
};
// This matches the Statusy group, which spans 3 registers but lists all 31 rows.
static_assert(std::size(kStatuses) == 31);

// Family B; a group's items lie at their rows' registers plus (its first register - the first
// row's register).
constexpr TParamGroup kGroupsB[] = {
    {B, &kSetupB[0],        "Setup",                          4000, 63, 54, 0},
    {B, &kThresholds[0],    "Progi",                          7600, 14, 14, 0},
    {B, &kCurve[0],         "Charakterystyka",                7622, 42, 42, 0},
    {B, &kVariablesB[0],    "Pomiary",                        7500, 11, 11, 0},
    {B, &kDeviceConfig[0],   "Urządzenie 0 - konfiguracja",   4300, 8,  8,  0},
    {B, &kDeviceConfig[0],   "Urządzenie 1 - konfiguracja",   4308, 8,  8,  0},
    {B, &kDeviceConfig[0],   "Urządzenie 2 - konfiguracja",   4316, 8,  8,  0},
    {B, &kDeviceConfig[0],   "Urządzenie 3 - konfiguracja",   4324, 8,  8,  0},
    {B, &kDeviceConfig[0],   "Urządzenie 4 - konfiguracja",   4332, 8,  8,  0},
    {B, &kDeviceConfig[0],   "Urządzenie 5 - konfiguracja",   4340, 8,  8,  0},
    {B, &kDeviceConfig[0],   "Urządzenie 6 - konfiguracja",   4348, 8,  8,  0},
    {B, &kDeviceConfig[0],   "Urządzenie 7 - konfiguracja",   4356, 8,  8,  0},
    {B, &kDeviceConfig[0],   "Urządzenie 8 - konfiguracja",   4364, 8,  8,  0},
    {B, &kDeviceConfig[0],   "Urządzenie 9 - konfiguracja",   4372, 8,  8,  0},
    {B, &kConditional[0],   "Archiwizacja warunkowa - progi", 7664, 20, 20, 0},
    {B, &kDeviceRegisters[0], "Urządzenie 0 - rejestry",      8000, 10, 10, 0},
    {B, &kDeviceRegisters[0], "Urządzenie 1 - rejestry",      8010, 10, 10, 0},
    {B, &kDeviceRegisters[0], "Urządzenie 2 - rejestry",      8020, 10, 10, 0},
    {B, &kDeviceRegisters[0], "Urządzenie 3 - rejestry",      8030, 10, 10, 0},
    {B, &kDeviceRegisters[0], "Urządzenie 4 - rejestry",      8040, 10, 10, 0},
    {B, &kDeviceRegisters[0], "Urządzenie 5 - rejestry",      8050, 10, 10, 0},
    {B, &kDeviceRegisters[0], "Urządzenie 6 - rejestry",      8060, 10, 10, 0},
    {B, &kDeviceRegisters[0], "Urządzenie 7 - rejestry",      8070, 10, 10, 0},
    {B, &kDeviceRegisters[0], "Urządzenie 8 - rejestry",      8080, 10, 10, 0},
    {B, &kDeviceRegisters[0], "Urządzenie 9 - rejestry",      8090, 10, 10, 0},
    {B, &kStatistics[0],    "Urządzenia - statystyki",        7520, 30, 30, 0},
    {B, &kStatuses[0],      "Statusy",                        4050, 3,  31, 0},
};
// clang-format on
static_assert(std::size(kGroupsB) == 27);

// This pairs each TJomek kind code with its own model bit. Those bits are what the model masks of
// the rows and groups are built from.
const TKindMask kModels[] = {{kKindJomekU, U}, {kKindJomekH, H}, {kKindJomeko, O}, {kKindJomekP, P}};
// The recorder has a single kind and bit; B is 256, the same value as U.
const TKindMask kModelsB[] = {{kKindJomekB, B}};

// Only the types 1, 4 and 7 of TJomek's whole-number, float and status items are given a format.
// No entry is made for pick-list types.
const TTypeFormat kFormats[] = {
    {1, TValueFormat::Unsigned},
    {4, TValueFormat::FourStep},
    {7, TValueFormat::Whole},
};
// Type 3 is a 32-bit value over two registers with letter 'l'. It serves the serial number at
// 4061, which goes with 4062, whose own row is hidden. Type 5 shows and writes the masks and
// status words in binary.
const TTypeFormat kFormatsB[] = {
    {.type = 1, .format = TValueFormat::Unsigned, .isUnsigned = true},
    {.type = 3, .format = TValueFormat::Unsigned32, .letter = 'l', .registers = 2, .isUnsigned = true},
    {.type = 4, .format = TValueFormat::FourStep},
    {.type = 5, .format = TValueFormat::Binary, .write = TWriteEncoding::Binary, .isUnsigned = true},
    // A bit is shown alone, but its register holds others: a write of it would clear them.
    {.type = 6, .format = TValueFormat::Bit, .write = TWriteEncoding::ReadOnly},
    {.type = 7, .format = TValueFormat::Whole},
    {.type = 8, .format = TValueFormat::Statistics, .far = 20, .near = 10},
};

// From 7000 on a register number holds a float of four bytes.
const TRegisterArea kAreas[] = {{7000, 65535, 'f', 1}};
// The recorder's floats below 7500 take two register numbers each.
const TRegisterArea kAreasB[] = {{7000, 7499, 'f', 2}, {7500, 65535, 'f', 1}};
// Group reads decode by where the read starts.
const TRegisterArea kGroupAreas[] = {{0, 6999, 'i'}, {7000, 7000, 'f', 1}, {7001, 7499, 'f', 2}, {7500, 7799, 'f', 1}};
// Both upper bounds go past the recorder's device registers at 8000 to 8099, which only TJomekB's
// groups read. TJomek's group areas stop at 7799, after its last curve register, 7663.
const TRegisterArea kGroupAreasB[] = {{0, 6999, 'i'}, {7000, 7000, 'f', 1}, {7001, 7499, 'f', 2}, {7500, 8999, 'f', 1}};
// The recorder's variables are decoded by their data type; any type not listed is a float.
const TPollType kPollTypesB[] = {
    {1, 'i', 1, true}, {2, 'i', 1}, {3, 'l', 2}, {4, 'f', 1}, {5, 'f', 2}, {6, 'f', 1}, {7, 'f', 1}, {8, 'f', 1},
};
// The measured values.
const TRegisterSpan kReadOnly[] = {{7001, 7599}};

// TJomek's family uses kVariables as its polled rows from 7500 and the ten groups of kGroups. Each
// group's item count is taken from its own field. Writes use function 16, and registers 7001 to
// 7599 are refused as read-only.
const TDriverFamily kJomek{
    .className = kClassJomek,
    .models = kModels,
    .rows = kVariables,
    .groups = kGroups,
    .itemCount = TItemCount::Field,
    .firstRegister = 7500,
    .blockCount = 14,
    .blockLimit = 30,
    .listBase = 55301,
    .listLast = 32,
    .listFromMinimum = false,
    .formats = kFormats,
    .areas = kAreas,
    .groupAreas = kGroupAreas,
    .dataTypeNames = "unsigned int\rint\rlong\rfloat\rsfloat\rwfloat\rwlong/10\rrfloat",
    .linkTcpPoll = true,
    .writeFunction = 16,
    .readOnlyRegisters = kReadOnly,
};

// The recorder decodes polled variables by their data type through kPollTypesB. It places group
// items at the row's register plus the group's offset; for example, "Urządzenie 3 - konfiguracja"
// at 4324 puts row 4303 at 4303 + 24 = 4327. Writes use function 16 as well.
const TDriverFamily kJomekB{
    .className = kClassJomekB,
    .models = kModelsB,
    .rows = kVariablesB,
    .groups = kGroupsB,
    .itemCount = TItemCount::Field,
    .groupField = TGroupField::FirstItemOffset,
    .groupRead = TGroupRead::ByRegisterThenEach,
    .firstRegister = 7500,
    .blockCount = 11,
    .blockLimit = 60,
    .listBase = 55301,
    .listLast = 35,
    .listFromMinimum = false,
    .formats = kFormatsB,
    .areas = kAreasB,
    .groupAreas = kGroupAreasB,
    .pollTypes = kPollTypesB,
    .dataTypeNames = "unsigned int\rint\rwlong\rfloat\rwfloat",
    .writeFunction = 16,
    .readOnlyRegisters = kReadOnly,
};

} // namespace

// Each returns a reference to a namespace-scope constant, so the reference stays valid for the
// whole program.
const TDriverFamily& JomekFamily() { return kJomek; }
const TDriverFamily& JomekBFamily() { return kJomekB; }

// The kind code is passed on with the kJomek family. It should be one of kModels' four kinds for
// the model rows to apply.
TJomek::TJomek(const char* name, const char* description, int32_t kindCode)
    : TDriver(kJomek, name, description, kindCode)
{
}

// This copies through the copy constructor and returns a new heap object by the base pointer.
// Whoever receives it must delete it.
TZmienna* TJomek::Clone() const { return new TJomek(*this); }

// Same as TJomek's constructor but with kJomekB, whose only kind is kKindJomekB.
TJomekB::TJomekB(const char* name, const char* description, int32_t kindCode)
    : TDriver(kJomekB, name, description, kindCode)
{
}

// This returns a new TJomekB copied from this one. The caller receives the allocation.
TZmienna* TJomekB::Clone() const { return new TJomekB(*this); }

} // namespace kalvero
