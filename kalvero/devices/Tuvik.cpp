#include "kalvero/devices/Tuvik.h"

#include <deque>
#include <string>
#include <vector>

#include "kalvero/devices/MeterRows.h"

namespace kalvero {

namespace {

constexpr uint32_t Tu = 256, Fe = 512, Or = 1024;
constexpr uint32_t TuFe = Tu | Fe;
constexpr uint32_t All = Tu | Fe | Or;
constexpr uint32_t Hidden = 0;
constexpr uint32_t RO = rfReadOnly;
constexpr uint32_t InOrder = gfInOrder;
constexpr uint32_t Numbered = gfNumbered | gfInOrder;
constexpr int kType32 = 64; // a 32-bit number: high word in its row, low word in the next

using meter::Extremes;
using meter::Quantity;
using meter::Row;
using meter::Tables;
using meter::Var;

void TuvikVariables(Tables& t)
{
    auto& v = t.variables;
    int reg = 7500;
    for (int phase = 1; phase <= 3; ++phase) {
        for (const char* q : {"U", "I", "P", "Q", "S", "Pf", "tf"})
            v.push_back(Quantity(reg++, 4, TuFe, t.Keep(q + std::to_string(phase))));
        v.push_back(Var(reg++, 4, TuFe, t.Keep("THD_U" + std::to_string(phase)), nullptr, "%", uint16_t(51403 + phase)));
        v.push_back(Var(reg++, 4, TuFe, t.Keep("THD_I" + std::to_string(phase)), nullptr, "%", uint16_t(51406 + phase)));
    }
    for (const char* q : {"Us", "Is", "P", "Q", "S", "Pf", "tf"})
        v.push_back(Quantity(reg++, 4, TuFe, q));
    v.push_back(Var(7534, 4, TuFe, "ThdU_3L", "THD U  3-fazowe średnie", "%"));
    v.push_back(Var(7535, 4, TuFe, "ThdI_3L", "THD I  3-fazowe średnie", "%"));
    reg = 7536;
    for (const char* q : {"f", "U12", "U23", "U31", "U123", "Pav"})
        v.push_back(Quantity(reg++, 4, TuFe, q));
    v.push_back(Var(7542, 4, TuFe, "Sav", "Moc pozorna uśredniona", "VA"));
    v.push_back(Var(7543, 4, TuFe, "Iav", "Prąd uśredniony", "A"));
    v.push_back(Var(7544, 4, TuFe, "In", "Prąd w przewodzie neutralnym", "A"));
    v.push_back(Var(7545, 5, TuFe, "EnPi", "Vavizoz czynna(EnP) pobierana", "kWh"));
    v.push_back(Var(7547, 5, TuFe, "EnPo", "Vavizoz czynna(EnP) oddawana", "kWh"));
    v.push_back(Var(7549, 5, TuFe, "EnQl", "Vavizoz bierna(EnQ) indukcyjna", "kVarh"));
    v.push_back(Var(7551, 5, TuFe, "EnQc", "Vavizoz bierna(EnQ) pojemnościowa", "kVarh"));
    v.push_back(Var(7553, 5, TuFe, "EnS", "Vavizoz pozorna  3-fazowa", "kVAh"));
    v.push_back(Var(7555, 5, Fe, "EnPz", "Vavizoz czynna z licznika zew.", "kWh"));
}

// The Orvel's measurements: floats over two registers ("wfloat", type 7).
void OrvelVariables(Tables& t)
{
    auto& v = t.variables;
    for (int phase = 1; phase <= 3; ++phase) {
        const std::string p = std::to_string(phase);
        const int b = 200 + (phase - 1) * 24;
        // fiL3 carries only the Tuvik's and the Ferlo's mask, and they never take this table.
        const uint32_t last = phase == 3 ? Hidden : Or;
        v.push_back(Quantity(b, 7, Or, t.Keep("U" + p)));
        v.push_back(Quantity(b + 2, 7, Or, t.Keep("I" + p)));
        v.push_back(Var(b + 4, 7, Or, t.Keep("Ufund" + p), t.Keep("Napięcie podstawowe fazy L" + p), "V"));
        v.push_back(Quantity(b + 6, 7, Or, t.Keep("P" + p)));
        v.push_back(Quantity(b + 8, 7, Or, t.Keep("Q" + p)));
        v.push_back(Quantity(b + 10, 7, Or, t.Keep("S" + p)));
        v.push_back(Var(b + 12, 7, Or, t.Keep("dPf" + p), t.Keep("Wsp. mocy zniekształcenia fazy L" + p)));
        v.push_back(Quantity(b + 14, 7, Or, t.Keep("Pf" + p)));
        v.push_back(Quantity(b + 16, 7, Or, t.Keep("tf" + p)));
        v.push_back(Var(b + 18, 7, Hidden, "-", ""));
        v.push_back(Var(b + 20, 7, Hidden, "-", ""));
        v.push_back(Var(b + 22, 7, last, t.Keep("fiL" + p), t.Keep("Kąt pomiędzy U" + p + " i I" + p), "°"));
    }
    int reg = 272;
    for (const char* q : {"Us", "Is"}) {
        v.push_back(Quantity(reg, 7, Or, q));
        reg += 2;
    }
    v.push_back(Var(reg, 7, Or, "Ufund", "Napięcie podstawowe średnie", "V"));
    reg += 2;
    for (const char* q : {"P", "Q", "S"}) {
        v.push_back(Quantity(reg, 7, Or, q));
        reg += 2;
    }
    v.push_back(Var(reg, 7, Or, "dPf", "Wsp. mocy zniekształcenia średni"));
    reg += 2;
    for (const char* q : {"Pf", "tf", "U12", "U23", "U31", "U123", "Pav"}) {
        v.push_back(Quantity(reg, 7, Or, q));
        reg += 2;
    }
    v.push_back(Var(300, 7, Or, "Qav", "Moc bierna średnia", "Var"));
    v.push_back(Var(302, 7, Or, "Sav", "Moc pozorna uśredniona", "VA")); // description ours
    v.push_back(Var(304, 7, Or, "In", "Prąd w przewodzie neutralnym", "A")); // description ours
    v.push_back(Var(800, 7, Or, "Pdemand", "P Demanda", "W"));
    v.push_back(Var(802, 7, Or, "Qdemand", "Q Demanda", "Var"));
    v.push_back(Var(804, 7, Or, "Sdemand", "S Demanda", "VA"));
    v.push_back(Var(806, 7, Or, "Udemand", "U Demanda", "V"));
    v.push_back(Var(808, 7, Or, "Idemand", "I Demanda", "A"));
    v.push_back(Var(818, 7, Or, "f", nullptr, "Hz", 53596));
    v.push_back(Var(862, 6, Or, "EnPi", "Vavizoz czynna(EnP) pobierana", "kWh"));
    v.push_back(Var(878, 6, Or, "EnPo", "Vavizoz czynna(EnP) oddawana", "kWh"));
    v.push_back(Var(894, 6, Or, "EnQl", "Vavizoz bierna(EnQ) indukcyjna", "kVarh"));
    v.push_back(Var(910, 6, Or, "EnQc", "Vavizoz bierna(EnQ) pojemnościowa", "kVarh"));
    v.push_back(Var(926, 6, Or, "EnS", "Vavizoz pozorna  3-fazowa", "kVAh"));
}

void Build(Tables& t)
{
    TuvikVariables(t);
    const size_t orvel = t.variables.size(); // the Orvel table follows the Tuvik table
    OrvelVariables(t);

    auto& ext1 = t.NewList();
    Extremes(t, ext1, 7570, All, {"U1", "U2", "U3", "I1", "I2", "I3", "P1", "P2", "P3", "Q1", "Q2", "Q3", "S1", "S2", "S3"},
             4, nullptr);
    auto& ext2 = t.NewList();
    Extremes(t, ext2, 7600, All, {"Pf1", "Pf2", "Pf3", "tf1", "tf2", "tf3", "U12", "U23", "U31", "Us", "Is", "P", "Q", "S",
                                  "Pf", "tf", "f", "U123", "Pav"},
             4, nullptr);
    auto& thdExt = t.NewList();
    Extremes(t, thdExt, 7646, All, {"THD_U1", "THD_U2", "THD_U3", "THD_U", "THD_I1", "THD_I2", "THD_I3", "THD_I"}, 7,
             "%");
    auto& thdExtFerlo = t.NewList();
    Extremes(t, thdExtFerlo, 7642, All, {"THD_U1", "THD_U2", "THD_U3", "THD_I1", "THD_I2", "THD_I3"}, 7, "%");

    // Energies: high words shown, low words hidden.
    auto& energies = t.NewList();
    const char* eNames[] = {"EcHp", "EcLp", "EcHo", "EcLo", "EbHl", "EbLl", "EbHp", "EbLp", "EnSh", "EnSl", "EnPzh", "EnPzl"};
    const char* eTexts[] = {"Vavizoz czynna pobierana", "Vavizoz czynna oddawana", "Vavizoz bierna indukcyjna",
                            "Vavizoz bierna pojemnościowa", "Vavizoz pozorna", "Vavizoz czynna z licznika zew."};
    const char* eUnits[] = {"kWh", "kWh", "kVarh", "kVarh", "kVAh", "kWh"};
    for (int i = 0; i < 12; ++i)
        energies.push_back(i % 2 == 0 ? Row(4426 + i, 3 | RO, All, eNames[i], eTexts[i / 2], 0, 0, eUnits[i / 2])
                                      : Row(4426 + i, 2 | RO, Hidden, eNames[i], "", 0, 0));

    // Numbered groups: one template and a spare row per further item.
    auto numbered = [&](float minimum, float maximum) -> std::vector<TRegisterRow>& {
        auto& r = t.NewList();
        for (int i = 0; i < 51; ++i)
            r.push_back(Row(0, 4 | RO, All, "Har", "Harmoniczna nr %d", minimum, maximum, "%"));
        return r;
    };
    auto& harmonics = numbered(1, 1);
    auto& orvelHarmonics = numbered(1, 0);

    auto& setup = t.NewList();
    setup.push_back(Row(4000, 2 | rfSecret, Tu, "Sec", "Zabezpieczenie - hasło", 0, 30000));
    setup.push_back(Row(4001, 25, Tu, "Tryb", "Tryb pomiaru", 0, 2));
    setup.push_back(Row(4008, 29, Tu, "Iin", "Zakres wejściowy prądowy", 0, 1));                  // limits ours
    setup.push_back(Row(4010, 64, Tu, "Uin", "Przekładnik - napięcie pierwotne", 1, 1000000, "V")); // limits ours
    setup.push_back(Row(4011, 2, Hidden, "Uinl", "", 0, 65535));
    setup.push_back(Row(4012, 6, Tu, "Uout", "Przekładnik - napięcie wtórne", 1, 1000, "V"));
    setup.push_back(Row(4013, 2, Tu, "Ip", "Przekładnik - prąd pierwotny", 1, 20000, "A"));      // description ours
    setup.push_back(Row(4014, 2, Tu, "Iw", "Przekładnik - prąd wtórny", 1, 1000, "A"));         // description ours
    setup.push_back(Row(4015, 28, Tu, "time", "Czas uśredniania", 0, 2));
    setup.push_back(Row(4016, 17, Tu, "Sync", "Synchronizacja z zegarem", 0, 1));               // ours
    setup.push_back(Row(4024, 30, Tu, "En0", "Kasowanie liczników energii", 0, 4));
    setup.push_back(Row(4025, 17, Tu, "PA0", "Kasowanie mocy czynnej PAV", 0, 1));
    setup.push_back(Row(4026, 17, Tu, "del", "Kasowanie min i max", 0, 1));
    setup.push_back(Row(4027, 17, Tu, "Alon", "Sygnalizacja alarmów", 0, 1));                   // ours

    auto& info = t.NewList();
    info.push_back(Row(4401, 2, All, "id", "ID", 0, 65535));
    info.push_back(Row(4402, 5, All, "boot", "bootloader - wersja", 0, 0));
    info.push_back(Row(4403, 5, All, "prg", "program - wersja", 0, 0));
    info.push_back(Row(4405, 2, All, "kod", "Kod", 0, 65535));                                   // description ours
    info.push_back(Row(4406, 6, All, "Un1", "Napięcie znamionowe 1", 0, 0, "V"));                // description ours
    info.push_back(Row(4407, 6, All, "Un2", "Napięcie znamionowe 2", 0, 0, "V"));                // description ours
    info.push_back(Row(4408, 5, All, "In1", "Prąd znamionowy 1", 0, 0, "A"));                    // description ours
    info.push_back(Row(4409, 5, All, "In2", "Prąd znamionowy 2", 0, 0, "A"));                    // description ours
    info.push_back(Row(4413, 64, All, "Ser", "Numer seryjny", 0, 0));
    info.push_back(Row(4414, 2, Hidden, "Serl", "", 0, 65535));
    for (int i = 1; i <= 5; ++i)
        info.push_back(Row(4414 + i, 2, All, t.Keep("s" + std::to_string(i)), t.Keep("Status " + std::to_string(i)), 0,
                           65535));

    auto& ferloSetup = t.NewList();
    auto f = [&](int r, uint32_t type, const char* name, const char* text, float lo, float hi) {
        ferloSetup.push_back(Row(r, type, Fe, name, text, lo, hi));
    };
    f(4000, 2 | rfSecret, "Sec", "Zabezpieczenie - hasło", 0, 9999);
    f(4001, 0, "-", "", 0, 0);
    f(4002, 0, "-", "", 0, 0);
    f(4003, 27, "Tryb", "Tryb pomiaru", 0, 1);
    f(4004, 29, "Iin", "Zakres wejściowy prądowy", 0, 1);      // limits ours
    f(4005, 2, "tr_I", "Przekładnia prądowa", 1, 10000);       // ours
    f(4006, 6, "tr_U", "Przekładnia napięciowa", 1, 4000);     // ours
    f(4007, 28, "time", "Czas uśredniania", 0, 2);
    f(4008, 17, "Sync", "Synchronizacja z zegarem", 0, 1);     // ours
    f(4009, 0, "-", "", 0, 0);
    f(4010, 30, "En0", "Kasowanie liczników energii", 0, 4);
    f(4011, 17, "PA0", "Kasowanie mocy czynnej PAV", 0, 1);
    f(4012, 17, "del", "Kasowanie min i max", 0, 1);
    f(4013, 17, "Alon", "Sygnalizacja alarmów", 0, 1);         // ours

    auto& ferloInfo = t.NewList();
    for (int i = 1; i <= 4; ++i)
        ferloInfo.push_back(Row(4115 + i, 2, All, t.Keep("s" + std::to_string(i)), t.Keep("Status " + std::to_string(i)),
                                0, 65535));
    ferloInfo.push_back(Row(4120, 64, All, "Ser", "Numer seryjny", 0, 0));
    ferloInfo.push_back(Row(4121, 2, Hidden, "Serl", "", 0, 65535));
    ferloInfo.push_back(Row(4122, 5, All, "prg", "program - wersja", 0, 0));
    ferloInfo.push_back(Row(4123, 5, All, "boot", "bootloader - wersja", 0, 0));
    ferloInfo.push_back(Row(4124, 2, All, "sd", "Zapełnienie karty SD", 0, 100, "%"));
    ferloInfo.push_back(Row(4125, 6, All, "arch", "Zapełnienie pamięci", 0, 1000, "%"));
    ferloInfo.push_back(Row(4127, 6, All, "Un1", "Napięcie znamionowe", 0, 0, "V"));            // description ours
    ferloInfo.push_back(Row(4128, 5, All, "In1", "Prąd znamionowy 1", 0, 0, "A"));              // description ours
    ferloInfo.push_back(Row(4129, 5, All, "In2", "Prąd znamionowy 2", 0, 0, "A"));              // description ours

    auto& clock = t.NewList();
    clock.push_back(Row(4153, 2, All, "Sec", "Sekundy", 0, 59));
    clock.push_back(Row(4154, 2, All, "hhmm", "Godzina*100+minuta", 0, 2359));
    clock.push_back(Row(4155, 2, All, "MMdd", "Miesiąc*100+dzień", 101, 1231));                 // description ours
    clock.push_back(Row(4156, 2, All, "Year", "Rok", 2009, 2100));                              // description ours

    auto& status = t.NewList();
    status.push_back(Row(0, 65, All, "stat", "status", 0, 65535));
    for (int b = 15; b >= 0; --b)
        status.push_back(Row(0, 8 | rfBit, All, "", t.Keep(std::string("  bit") + (b < 10 ? "0" : "") + std::to_string(b)),
                             float(b), 0));

    auto& thd = t.NewList();
    int reg = 950;
    for (const char* kind : {"thd", "thds", "thdg", "pwhd"})
        for (const char* q : {"U1", "U2", "U3", "U123", "I1", "I2", "I3", "I123"}) {
            const std::string up = std::string(kind) == "thd" ? "THD" : std::string(kind) == "thds" ? "THDS"
                                   : std::string(kind) == "thdg"                                  ? "THDG"
                                                                                                   : "PWHD";
            const std::string text = up + " " + q[0] + (std::string(q + 1) == "123" ? "avg L123" : std::string(" L") + (q + 1));
            thd.push_back(Row(reg, 7 | RO, All, t.Keep(std::string(kind) + "_" + q), t.Keep(text), 0, 0, "%"));
            reg += 2;
        }

    auto& orvelInfo = t.NewList();
    orvelInfo.push_back(Row(0, 2, All, "id", "ID", 0, 65535));
    orvelInfo.push_back(Row(1, 5, All, "prg", "program - wersja", 0, 0));
    orvelInfo.push_back(Row(2, 5, All, "mes", "karta - wersja", 0, 0));
    for (int i = 1; i <= 3; ++i)
        orvelInfo.push_back(Row(2 + i, 65, All, t.Keep("s" + std::to_string(i)), t.Keep("Status " + std::to_string(i)), 0,
                                65535));
    orvelInfo.push_back(Row(6, 2, All, "Sec", "Sekundy", 0, 59));
    orvelInfo.push_back(Row(7, 2, All, "hhmm", "Godzina*100+minuta", 0, 2359));
    orvelInfo.push_back(Row(8, 2, All, "MMdd", "Miesiąc*100+dzień", 101, 1231));
    orvelInfo.push_back(Row(9, 2, All, "Year", "Rok", 2009, 2100));
    orvelInfo.push_back(Row(10, 2, All, "Ser", "Numer seryjny: rrmm", 0, 65535));
    orvelInfo.push_back(Row(11, 2, All, "Ser1", "Numer seryjny cd: xxxx", 0, 65535));

    auto group = [&](uint32_t models, std::vector<TRegisterRow>& rows, size_t first, const char* name, int r,
                     int registers, int count) {
        t.groups.push_back(
            TParamGroup{models, rows.data() + first, name, uint16_t(r), uint16_t(registers), uint16_t(count), 0});
    };
    auto& vars = t.variables;
    // clang-format off
    t.groups.push_back(TParamGroup{All | gfVariables, nullptr, "Zmienne Kalverowe", 0, 0, 99, 0});
    group(TuFe | gfReadOnly | InOrder, ext1,   0, "Ekstrema pomiarów",             7568, 30, 30);
    group(TuFe | gfReadOnly | InOrder, ext2,   0, "Ekstrema pomiarów cd..",        7598, 38, 38);
    group(Tu | gfReadOnly | InOrder, thdExt,   0, "Ekstrema THD",                  7646, 16, 16);
    group(Fe | gfReadOnly | InOrder, thdExtFerlo, 0, "Ekstrema THD",               7642, 12, 12);
    group(Tu | gfReadOnly | InOrder, energies, 0, "Energie",                       4426, 10, 10);
    group(Fe | gfReadOnly | InOrder, energies, 0, "Energie",                       4104, 12, 12);
    const char* harmonicNames[] = {"Harmoniczne napięcia U1", "Harmoniczne napięcia U2", "Harmoniczne napięcia U3",
                                   "Harmoniczne prądu I1", "Harmoniczne prądu I2", "Harmoniczne prądu I3"};
    for (int i = 0; i < 6; ++i)
        group(Tu | Numbered, harmonics, 0, harmonicNames[i], 7662 + 50 * i, 50, 50);
    for (int i = 0; i < 6; ++i)
        group(Fe | Numbered, harmonics, 0, harmonicNames[i], 7654 + 50 * i, 50, 50);
    group(Tu,                          setup,    0, "Parametry trybu Setup",       4000, 28, 14);
    group(Tu,                          info,     0, "Info",                        4401, 20, 15);
    group(Fe,                          ferloSetup, 0, "Parametry trybu Setup",     4000, 14, 14);
    group(Fe | gfReadOnly,             ferloInfo, 0, "Info",                       4116, 14, 13);
    group(Tu | InOrder,                clock,    0, "Zegar",                       4153, 4,  4);
    group(Fe | gfReadOnly | InOrder,   clock,    0, "Zegar",                       4065, 4,  4);
    for (int i = 1; i <= 4; ++i)
        group(Tu | gfReadOnly | InOrder, status, 0, t.Keep("status " + std::to_string(i)), 4414 + i, 1, 17);
    for (int i = 1; i <= 4; ++i)
        group(Fe | gfReadOnly | InOrder, status, 0, t.Keep("status " + std::to_string(i)), 4115 + i, 1, 17);
    group(Or | gfReadOnly | InOrder,   vars, orvel, "Parametry z agregacją 1 s",   200, 106, 53);
    group(Or | gfReadOnly | InOrder,   vars, orvel, "Parametry z agregacją 3 s",   350, 106, 53);
    group(Or | gfReadOnly | InOrder,   vars, orvel, "Parametry z agregacją 10 min", 500, 106, 53);
    group(Or | gfReadOnly | InOrder,   vars, orvel, "Parametry z agregacją 2 h",   650, 106, 53);
    group(Or | gfReadOnly | InOrder,   thd,      0, "Rejestry THD, THDS, THDG i PWHD", 950, 64, 32);
    for (int i = 0; i < 6; ++i)
        group(Or | Numbered, orvelHarmonics, 0, harmonicNames[i], 1150 + 102 * i, 102, 51);
    group(Or | gfReadOnly | InOrder,   orvelInfo, 0, "Info",                       0, 12, 12);
    // clang-format on
}

const TKindMask kModels[] = {{kKindTuvik, Tu}, {kKindFerlo, Fe}, {kKindOrvel, Or}};

const TTypeFormat kFormats[] = {
    {.type = 1, .format = TValueFormat::Tenths},
    {.type = 3, .format = TValueFormat::Hundredths32},
    {.type = 4, .format = TValueFormat::FourStep},
    {.type = 5, .format = TValueFormat::Hundredths},
    {.type = 6, .format = TValueFormat::Tenths},
    {.type = 7, .format = TValueFormat::Fixed2},
    {.type = 8, .format = TValueFormat::Field, .write = TWriteEncoding::BitRmw},
    {.type = 64, .format = TValueFormat::Long32}, // read as two registers, written as one 32-bit value
    {.type = 65, .format = TValueFormat::Hex4},
};

// What one value takes in a reply, by register; from 7500 one register number holds a float.
const TRegisterArea kAreas[] = {
    {12, 3999, 'f', 2},
    {7000, 7499, 'f', 2},
    {7500, 8999, 'f', 1},
    {9000, 65535, 'l', 1},
};

const TPollType kPollTypes[] = {
    {.type = 1, .letter = 'i', .isUnsigned = true},
    {.type = 2, .letter = 'i'},
    {.type = 3, .letter = 'l', .registers = 2},
    {.type = 4, .letter = 'f'},
    {.type = 5, .letter = 'f', .registers = 2, .combine = TCombine::FloatPair, .multiplier = 100000},
    {.type = 6, .letter = 'f', .registers = 4, .combine = TCombine::FloatPair, .multiplier = 1000},
    {.type = 7, .letter = 'f', .registers = 2},
    {.type = 8, .letter = 'w', .registers = 2},
};

const TVariableWrite kVariableWrites[] = {
    {.type = 1, .letter = 'i', .isUnsigned = true}, {.type = 2, .letter = 'i'}, {.type = 3, .letter = 'l', .registers = 2},
    {.type = 4, .letter = 'f'}, {.type = 7, .letter = 'f', .registers = 2}, {.type = 8, .letter = 'w', .registers = 2},
};

const TRegisterSpan kReadOnly[] = {{0, 3999}, {4160, 65535}};

// The rows are built in code (repeated per phase and quantity) once, on first use.
Tables& Built()
{
    static Tables t = [] {
        Tables t;
        Build(t);
        return t;
    }();
    return t;
}

const TDriverFamily kTuvikFamily{
    .className = "TTuvik",
    .models = kModels,
    .defaultMask = Tu,
    .rows = Built().variables,
    .groups = Built().groups,
    .itemCount = TItemCount::FieldOrRegisters,
    .groupRead = TGroupRead::ByRegister,
    .firstRegister = 7500,
    .blockCount = 60,
    .blockLimit = 60,
    .listBase = 55001,
    .listLast = 30,
    .listFromMinimum = false,
    .formats = kFormats,
    .areas = kAreas,
    .pollTypes = kPollTypes,
    .dataTypeNames = "unsigned int\rint\rwlong\rfloat\rEnfloat\rEnOrvel\rwfloat\rrfloat",
    .linkTcpPoll = true,
    .writeFunction = 16,
    .readOnlyRegisters = kReadOnly,
    .valueWrites = TValueWrites::ByType,
    .variableTypes = kVariableWrites,
    .variableTypesOnly = true,
};

} // namespace

const TDriverFamily& TuvikFamily() { return kTuvikFamily; }

TTuvik::TTuvik(const char* name, const char* description, int32_t kindCode)
    : TDriver(TuvikFamily(), name, description, kindCode) {}

TZmienna* TTuvik::Clone() const { return new TTuvik(*this); }

int TTuvik::EncodeParam(const TParamGroup& g, const TRegisterRow& row, const char* text, TWireValue& wire,
                        uint8_t& function, int& registers)
{
    if ((row.type & 0xFF) != kType32)
        return TDriver::EncodeParam(g, row, text, wire, function, registers);
    // A 32-bit number over the row's register and the next, in one request.
    double value = 0.0;
    int64_t raw = 0;
    if (!ParseWriteNumber(text, value) || !RoundToRange(value, row.scaleOrMin, row.offsetOrMax, raw)
        || !EncodeWire('l', true, double(raw), wire))
        return wsLimits;
    function = 16;
    registers = 2;
    return wsWritten;
}

int TTuvik::WriteVariable(int id, const char* text, std::string& message)
{
    const TZmienna* v = ChildWithRegister(id);
    if (v && (v->kind == 5 || v->kind == 6) && CommState() >= kCommUnknown && CommState() <= kCommOk)
        return FinishWrite(wsFailed, message);
    return TDriver::WriteVariable(id, text, message);
}

} // namespace kalvero
