#include "kalvero/devices/Morza.h"

#include <deque>
#include <string>
#include <vector>

#include "kalvero/devices/MeterRows.h"
#include "kalvero/model/ZmiennaNum.h"

namespace kalvero {

namespace {

constexpr uint32_t Mo = 256, Li = 512, Gr = 1024, ML = 2048;
constexpr uint32_t MoLi = Mo | Li;
constexpr uint32_t Setup = Mo | Li | ML; // the models of the shared setup table
constexpr uint32_t Hidden = 0;           // low halves of 32-bit values: read, never shown

// The rows are built in code (repeated per phase, quantity and model) once, on first use.
using meter::Extremes;
using meter::Quantity;
using meter::Row;
using meter::Tables;
using meter::Var;

// A bit (or a field of maximum + 1 bits) of the register row before it.
TRegisterRow Bit(int32_t reg, uint32_t models, const char* name, const char* description, int bit, int maximum = 0,
                 uint32_t flags = 0)
{
    return Row(reg, 8 | rfBit | flags, models, name, description, float(bit), float(maximum));
}

void MorzaVariables(Tables& t)
{
    auto& v = t.variables;
    for (int i = 0; i < 34; ++i)
        v.push_back(Var(7500 + i, 4, Setup, kMeterBasic[i].name, nullptr, kMeterBasic[i].unit, kMeterBasic[i].id));
    const char* thd[] = {"THD_U1", "THD_U2", "THD_U3", "THD_I1", "THD_I2", "THD_I3"};
    for (int i = 0; i < 6; ++i)
        v.push_back(Var(7534 + i, 4, MoLi, thd[i], nullptr, "%", uint16_t(51404 + i)));
    v.push_back(Var(7548, 5, MoLi, "EnPi", "Vavizoz czynna(EnP) pobierana", "kWh"));
    v.push_back(Var(7550, 5, MoLi, "EnPo", "Vavizoz czynna(EnP) oddawana", "kWh"));
    v.push_back(Var(7552, 5, MoLi, "EnQl", "Vavizoz bierna(EnQ) indukcyjna", "kVarh"));
    v.push_back(Var(7554, 5, MoLi, "EnQc", "Vavizoz bierna(EnQ) pojemnościowa", "kVarh"));
    v.push_back(Var(7556, 5, Mo, "EnPharmI", "EnP harmoniczna pobierana", "kWh"));
    v.push_back(Var(7558, 5, Mo, "EnPharmO", "EnP harmoniczna oddawana", "kWh"));
}

void MorzaLiteVariables(Tables& t)
{
    auto& v = t.variables;
    v.push_back(Var(7534, 4, ML, "THD_U1", nullptr, "%", 51404));
    v.push_back(Var(7535, 4, ML, "THD_U2", nullptr, "%", 51405));
    v.push_back(Var(7536, 4, ML, "THD_U3", nullptr, "%", 51406));
    v.push_back(Var(7537, 4, ML, "THD_U", "THD napięcia średnia", "%"));
    v.push_back(Var(7538, 4, ML, "THD_I1", nullptr, "%", 51407));
    v.push_back(Var(7539, 4, ML, "THD_I2", nullptr, "%", 51408));
    v.push_back(Var(7540, 4, ML, "THD_I3", nullptr, "%", 51409));
    v.push_back(Var(7541, 4, ML, "THD_I", "THD pradu średnia", "%"));
    v.push_back(Var(7550, 5, ML, "EnPi", "Vavizoz czynna(EnP) pobierana", "kWh"));
    v.push_back(Var(7552, 5, ML, "EnPo", "Vavizoz czynna(EnP) oddawana", "kWh"));
    v.push_back(Var(7554, 5, ML, "EnQl", "Vavizoz bierna(EnQ) indukcyjna", "kVarh"));
    v.push_back(Var(7556, 5, ML, "EnQc", "Vavizoz bierna(EnQ) pojemnościowa", "kVarh"));
    v.push_back(Var(7558, 5, ML, "EnS", "Vavizoz pozorna  3-fazowa", "kVAh"));
}

void GruloVariables(Tables& t)
{
    auto& v = t.variables;
    int reg = 7500;
    for (int phase = 1; phase <= 3; ++phase) {
        for (const char* q : {"U", "I", "P", "Q", "S", "Pf", "tf"})
            v.push_back(Quantity(reg++, 4, Gr, t.Keep(q + std::to_string(phase))));
        v.push_back(Var(reg++, 4, Gr, t.Keep("THD_U" + std::to_string(phase)), nullptr, "%", uint16_t(51403 + phase)));
        v.push_back(Var(reg++, 4, Gr, t.Keep("THD_I" + std::to_string(phase)), nullptr, "%", uint16_t(51406 + phase)));
    }
    for (const char* q : {"Us", "Is", "P", "Q", "S", "Pf", "tf", "f", "U12", "U23", "U31", "U123", "Pav"})
        v.push_back(Quantity(reg++, 4, Gr, q));
    v.push_back(Var(7540, 4, Gr, "Sav", "Moc pozorna uśredniona", "VA"));
    v.push_back(Var(7541, 4, Gr, "Iav", "Prąd uśredniony", "A"));
    v.push_back(Var(7542, 4, Gr, "ThdU_3L", "THD U  3-fazowe średnie", "%"));
    v.push_back(Var(7543, 4, Gr, "ThdI_3L", "THD I  3-fazowe średnie", "%"));
    v.push_back(Var(7544, 4, Gr, "In", "Prąd w przewodzie neutralnym", "A"));
    v.push_back(Var(7545, 5, Gr, "EnPi", "Vavizoz czynna(EnP) pobierana", "kWh"));
    v.push_back(Var(7547, 5, Gr, "EnPo", "Vavizoz czynna(EnP) oddawana", "kWh"));
    v.push_back(Var(7549, 5, Gr, "EnQl", "Vavizoz bierna(EnQ) indukcyjna", "kVarh"));
    v.push_back(Var(7551, 5, Gr, "EnQc", "Vavizoz bierna(EnQ) pojemnościowa", "kVarh"));
    v.push_back(Var(7553, 5, Gr, "EnS", "Vavizoz pozorna  3-fazowa", "kVAh"));
}

// Parameter rows. Where a limit or a description is not in the meters' documentation it is ours;
// such rows carry "ours" in their comment.
constexpr uint32_t RO = rfReadOnly;

// The setup table of groups 0, 1 and 24: registers 4000 to 4055, several of them once per model.
void SetupRows(std::vector<TRegisterRow>& r)
{
    r.push_back(Row(4000, 2 | rfSecret, Setup, "Sec", "Zabezpieczenie - hasło", 0, 60000));
    r.push_back(Row(4001, 2, Mo | ML, "Tlock", "Czas blokady", 0, 900, "s"));                 // description ours
    r.push_back(Row(4002, 6, Setup, "Pzam", "Moc zamówiona", 0, 144, "%"));                   // description ours
    r.push_back(Row(4003, 2, Setup, "tr_I", "Przekładnia prądowa", 1, 10000));                // description ours
    r.push_back(Row(4004, 6, Setup, "tr_U", "Przekładnia napięciowa", 1, 4000));              // description ours
    r.push_back(Row(4005, 21, Setup, "P_as", "Synchronizacja Pav", 0, 3));
    r.push_back(Row(4006, 12, Mo, "Harm", "Numer mierzonej harmonicznej", 0, 21));
    r.push_back(Row(4007, 13, Setup, "MeMmin", "Zapamiętywanie ekstremów", 0, 1));            // ours
    r.push_back(Row(4008, 20, Mo | ML, "AlgPb", "Algorytm mocy biernej", 0, 1));              // ours
    r.push_back(Row(4009, 22, Setup, "AlgEb", "Algorytm energii biernej", 0, 1));             // ours
    r.push_back(Row(4010, 2, Setup, "Disp", "Czas podświetlenia", 0, 61, "s"));               // description ours
    r.push_back(Row(4011, 11, Mo, "En0", "Kasowanie liczników energii", 0, 4));
    r.push_back(Row(4011, 30, ML, "En0", "Kasowanie liczników energii", 0, 4));
    r.push_back(Row(4011, 23, Li, "En0", "Kasowanie liczników energii", 0, 3));
    r.push_back(Row(4012, 17, Setup, "PA0", "Kasowanie mocy czynnej PAV", 0, 1));
    r.push_back(Row(4013, 17, Mo, "ArchP", "Archiwizacja", 0, 1));                           // ours
    r.push_back(Row(4014, 17, Setup, "del", "Kasowanie min i max", 0, 1));
    r.push_back(Row(4015, 19, Setup, "A_n1", "Wyjście alarmowe 1 -wielkość", 0, 35));        // description ours
    r.push_back(Row(4016, 18, Mo | ML, "Aty1", "Wyjście alarmowe 1 -typ", 0, 6));            // description ours
    r.push_back(Row(4016, 24, Li, "Aty1", "Wyjście alarmowe 1 -typ", 0, 5));                 // description ours
    r.push_back(Row(4017, 6, Setup, "Aoff1", "Wyjście alarmowe 1 -wyłączenie", -144, 144, "%")); // ours
    r.push_back(Row(4018, 6, Setup, "Aon1", "Wyjście alarmowe 1 -załączenie", -144, 144, "%"));  // ours
    r.push_back(Row(4019, 2, Setup, "Adt1", "Wyjście alarmowe 1 -opóźnienie", 0, 900, "s"));     // ours
    r.push_back(Row(4020, 17, Setup, "Apod", "Podtrzymanie alarmu", 0, 1));                  // ours
    // 4021 to 4028: the analogue output of the Morza, the second alarm output of the Lirvo.
    r.push_back(Row(4021, 19, Mo, "An1_n", "Wyjście analogowe -wielkość", 0, 35));           // ours
    r.push_back(Row(4021, 2, Li, "Blk", "Blokada alarmu", 0, 900, "s"));                     // ours
    r.push_back(Row(4022, 10, Mo, "An1typ", "Wyjście analogowe -typ", 0, 1));               // ours
    r.push_back(Row(4022, 19, Li, "A_n2", "Wyjście alarmowe 2 -wielkość", 0, 35));           // ours
    r.push_back(Row(4023, 6, Mo, "An1IL", "Wyjście analogowe -dolny próg wejścia", -144, 144, "%")); // ours
    r.push_back(Row(4023, 24, Li, "Aty2", "Wyjście alarmowe 2 -typ", 0, 5));                 // ours
    r.push_back(Row(4024, 6, Mo, "An1IH", "Wyjście analogowe -górny próg wejścia", -144, 144, "%")); // ours
    r.push_back(Row(4024, 6, Li, "Aoff2", "Wyjście alarmowe 2 -wyłączenie", -144, 144, "%")); // ours
    r.push_back(Row(4025, 5, Mo, "An1OL", "Wyjście analogowe -dolny próg wyjścia", -20, 20, "mA")); // ours
    r.push_back(Row(4025, 6, Li, "Aon2", "Wyjście alarmowe 2 -załączenie", -144, 144, "%"));  // ours
    r.push_back(Row(4026, 5, Mo, "An1OH", "Wyjście analogowe -górny próg wyjścia", -20, 20, "mA")); // ours
    r.push_back(Row(4026, 2, Li, "Adt2", "Wyjście alarmowe 2 -opóźnienie", 0, 900, "s"));     // ours
    r.push_back(Row(4027, 14, Mo, "An1Hand", "Wyjście analogowe -sterowanie ręczne", 0, 2));  // ours
    r.push_back(Row(4027, 17, Li, "Apod2", "Podtrzymanie alarmu 2", 0, 1));                   // ours
    r.push_back(Row(4028, 2, Mo, "An1Err", "Wyjście analogowe -stan przy błędzie", 0, 24, "mA")); // ours
    r.push_back(Row(4028, 2, Li, "Blk", "Blokada alarmu 2", 0, 900, "s"));                   // ours
    r.push_back(Row(4029, 2, Setup, "Impuls", "Stała wyjścia impulsowego", 1000, 20000));     // description ours
    r.push_back(Row(4030, 2, Setup, "Adr", "Adres w sieci Modbus", 1, 247));
    r.push_back(Row(4031, 15, Setup, "Tryb", "Tryb transmisji", 0, 3));                      // ours
    r.push_back(Row(4032, 16, Setup, "Baud", "Prędkość transmisji", 0, 3));                  // ours
    r.push_back(Row(4033, 17, Setup, "Zast", "Zmiana parametrów Modbusa", 0, 1));
    r.push_back(Row(4034, 2, Setup, "hhmm", "Godzina*100+minuta", 0, 2359));
    r.push_back(Row(4035, 2, MoLi, "MMdd", "Miesiąc*100+dzień", 101, 1231));                 // description ours
    r.push_back(Row(4036, 2, MoLi, "Year", "Rok", 2009, 2100));                              // description ours
    r.push_back(Row(4037, 17, Setup, "Std", "Zapis parametrów standardowych", 0, 1));
    r.push_back(Row(4038, 3 | RO, MoLi, "EcHp", "Vavizoz czynna pobierana", 0, 0, "kWh"));    // description ours
    r.push_back(Row(4039, 2 | RO, Hidden, "EcLp", "", 0, 0));
    r.push_back(Row(4040, 3 | RO, MoLi, "EcHo", "Vavizoz czynna oddawana", 0, 0, "kWh"));     // description ours
    r.push_back(Row(4041, 2 | RO, Hidden, "EcLo", "", 0, 0));
    r.push_back(Row(4042, 3 | RO, MoLi, "EbHl", "Vavizoz bierna indukcyjna", 0, 0, "kVarh")); // description ours
    r.push_back(Row(4043, 2 | RO, Hidden, "EbLl", "", 0, 0));
    r.push_back(Row(4044, 3 | RO, MoLi, "EbHp", "Vavizoz bierna pojemnościowa", 0, 0, "kVarh")); // ours
    r.push_back(Row(4045, 2 | RO, Hidden, "EbLp", "", 0, 0));
    r.push_back(Row(4046, 3 | RO, Mo, "EcHHp", "Enegia czynna harmoniczna pobierana", 0, 0, "kWh"));
    r.push_back(Row(4047, 2 | RO, Hidden, "EcHLp", "", 0, 0));
    r.push_back(Row(4048, 3 | RO, Mo, "EcHHo", "Enegia czynna harmoniczna oddawana", 0, 0, "kWh"));
    r.push_back(Row(4049, 2 | RO, Hidden, "EcHLo", "", 0, 0));
    r.push_back(Row(4050, 2 | RO, Setup, "Stat", "Status", 0, 65535));
    r.push_back(Row(4051, 2 | RO, Li, "Stat2", "Charakter mocy biernej", 0, 65535));
    r.push_back(Row(4051, 3 | RO, Mo | ML, "IdH", "Numer seryjny", 0, 0));
    r.push_back(Row(4052, 2 | RO, Hidden, "IdL", "", 0, 0));
    r.push_back(Row(4053, 5 | RO, Mo | ML, "Ver", "Wersja programu", 0, 0));
    r.push_back(Row(4053, 3 | RO, Li, "IdH", "Numer seryjny", 0, 0));
    r.push_back(Row(4054, 2 | RO, Hidden, "IdL", "", 0, 0));
    r.push_back(Row(4055, 5 | RO, Li, "Ver", "Wersja programu", 0, 0));
}

const std::vector<const char*> kExtremes1 = {"U1", "U2", "U3", "I1", "I2", "I3", "P1", "P2", "P3",
                                             "Q1", "Q2", "Q3", "S1", "S2", "S3"};
const std::vector<const char*> kExtremes2 = {"Pf1", "Pf2", "Pf3", "tf1", "tf2", "tf3", "U12", "U23", "U31", "Us",
                                             "Is",  "P",   "Q",   "S",   "Pf",  "tf",  "f",   "U123", "Pav"};

// The status register and its bits (groups 17 and 33; group 23 of the Grulo has its own texts).
void StatusRows(std::vector<TRegisterRow>& r, int reg, uint32_t models, bool grulo)
{
    r.push_back(Row(reg, 2 | RO, models, grulo ? "Stat1" : "Stat", "Status", 0, 65535));
    struct B {
        int bit;
        const char* name;
        const char* text;
    };
    const B bits[] = {
        {15, "b15", "  błąd pamięci nieulotnej"},
        {14, "b14", "  błąd kalibracji"},
        {13, "b13", "  błąd wartości parametru"},
        {12, "b12", "  błąd wartości energii"},
        {11, "b11", "  błąd kolejności faz"},
        {10, "b10", grulo ? "  zakres prądowy(0- 1/5A, 1- 63A)" : "  zakres prądowy(0-1A,1-5A)"},
        {8, "b08", grulo ? "  zakres napięciowy(0- 57.7V,1- 230V,2- 290V)" : "  zakres napięciowy(0-57.7V,1-230V)"},
        {7, "b07", "  nie upłynął interwał Pav"},
        {6, "b06", "  THD - błąd częstotliwości"},
        {5, "b05", "  błąd częstotliwości"},
        {4, "b04", "  za małe napięcie fazy L3"},
        {3, "b03", "  za małe napięcie fazy L2"},
        {2, "b02", "  za małe napięcie fazy L1"},
        {1, "b01", "  zużyta bateria czasu RTC"},
        {0, "b00", grulo ? "  pojemnościowy 3L" : "  stan przekaźnika(1-on)"},
    };
    for (const B& b : bits)
        r.push_back(Bit(reg, models, b.name, b.text, b.bit, grulo && b.bit == 8 ? 1 : 0, RO));
}

// The character of reactive power: a register and four bits.
void ReactiveRows(std::vector<TRegisterRow>& r, int reg, uint32_t models)
{
    r.push_back(Row(reg, 2 | RO, models, "Stat2", "Charakter mocy biernej", 0, 65535));
    r.push_back(Bit(reg, models, "D3.b09", "  pojemnościowy 3L", 9, 0, RO));
    r.push_back(Bit(reg, models, "D3.b06", "  pojemnościowy L3", 6, 0, RO));
    r.push_back(Bit(reg, models, "D3.b03", "  pojemnościowy L2", 3, 0, RO));
    r.push_back(Bit(reg, models, "D3.b00", "  pojemnościowy L1", 0, 0, RO));
}

void Masks(std::vector<TRegisterRow>& r, int reg, const char* name, const char* text, const char* prefix, int first,
           std::vector<const char*> texts, Tables& t, uint32_t models, float minimum = 0, float maximum = 65535)
{
    r.push_back(Row(reg, 2, models, name, text, minimum, maximum));
    int bit = first;
    for (const char* b : texts) {
        const std::string n = std::string(prefix) + ".b" + (bit < 10 ? "0" : "") + std::to_string(bit);
        r.push_back(Bit(reg, models, t.Keep(n), b, bit));
        --bit;
    }
}

void Group(Tables& t, uint32_t models, std::vector<TRegisterRow>& rows, size_t first, const char* name, int reg,
           int registers, int count)
{
    t.groups.push_back(TParamGroup{models, rows.data() + first, name, uint16_t(reg), uint16_t(registers),
                                   uint16_t(count), 0});
}

Tables& Build()
{
    static Tables t = [] {
        Tables t;
        MorzaVariables(t);
        const size_t lite = t.variables.size(); // the MorzaLite's own distortion rows
        MorzaLiteVariables(t);
        const size_t grulo = t.variables.size();
        GruloVariables(t);
        auto& setup = t.NewList();
        SetupRows(setup);

        auto& energies = t.NewList();
        for (const TRegisterRow& row : setup)
            if (row.reg >= 4038 && row.reg <= 4049)
                energies.push_back(row);
        auto& liteEnergies = t.NewList();
        for (size_t i = 0; i < 8; ++i) {
            TRegisterRow row = energies[i];
            row.type = (row.type & ~0x00FFFF00u) | (row.type & 0x00FFFF00u ? ML : 0);
            liteEnergies.push_back(row);
        }
        liteEnergies.push_back(Row(4046, 3 | RO, ML, "EnSh", "Vavizoz pozorna", 0, 0, "kVAh")); // description ours
        liteEnergies.push_back(Row(4047, 2 | RO, Hidden, "EnSl", "", 0, 0));

        auto& ext1 = t.NewList();
        Extremes(t, ext1, 7564, MoLi, kExtremes1);
        auto& ext2 = t.NewList();
        Extremes(t, ext2, 7594, MoLi, kExtremes2);
        auto& liteExt1 = t.NewList();
        Extremes(t, liteExt1, 7570, ML, kExtremes1);
        auto& liteExt2 = t.NewList();
        Extremes(t, liteExt2, 7600, ML, kExtremes2);
        auto& thdExt = t.NewList();
        Extremes(t, thdExt, 7632, MoLi, {"THD_U1", "THD_U2", "THD_U3", "THD_I1", "THD_I2", "THD_I3"}, 7, "%");
        auto& liteThdExt = t.NewList();
        Extremes(t, liteThdExt, 7638, ML, {"THD_U1", "THD_U2", "THD_U3", "THD_U", "THD_I1", "THD_I2", "THD_I3", "THD_I"},
                 7, "%");
        auto& thd = t.NewList();
        for (int i = 0; i < 6; ++i) {
            const char* names[] = {"THD_U1", "THD_U2", "THD_U3", "THD_I1", "THD_I2", "THD_I3"};
            thd.push_back(Row(7534 + i, 7 | RO, MoLi, names[i], nullptr, 0, 0, "%", uint16_t(51404 + i)));
        }
        auto& harmonics = t.NewList();
        int reg = 7660;
        for (const char* q : {"U1", "U2", "U3", "I1", "I2", "I3"})
            for (int h = 2; h <= 21; ++h) {
                const std::string quantity = std::string(q[0] == 'U' ? "napięcia " : "prądu ") + q;
                harmonics.push_back(Row(reg++, 7 | RO, Mo, t.Keep("Har" + std::string(q) + "_" + std::to_string(h)),
                                        t.Keep("Harmoniczna nr " + std::to_string(h) + " " + quantity), 0, 0, "%"));
            }
        auto& ordered = t.NewList();
        for (int r : {7780, 7563, 7566})
            ordered.push_back(Row(r, 4 | RO, r == 7780 ? Mo : r == 7563 ? Li : ML, "Pzam", "Moc zamówiona wykorzystana",
                                  0, 0, "%"));
        auto& angles = t.NewList();
        for (int base : {7540, 7542}) {
            const uint32_t m = base == 7540 ? MoLi : ML;
            const char* names[] = {"cos_U1I1", "cos_U2I2", "cos_U3I3", "cos_UI", "fiU1I1", "fiU2I2", "fiU3I3", "Ine"};
            const char* texts[] = {"Cos() kąta U1 i I1", "Cos() kąta U2 i I2", "Cos() kąta U3 i I3", "Cos() średni",
                                   "Kąt między U1 i I1", "Kąt między U2 i I2", "Kąt między U3 i I3",
                                   "Prąd w przewodzie neutralnym"}; // ours
            for (int i = 0; i < 8; ++i)
                angles.push_back(Row(base + i, 4 | RO, m, names[i], texts[i], 0, 0, i < 4 ? nullptr : i < 7 ? "°" : "A"));
        }
        auto& status = t.NewList();
        StatusRows(status, 4050, Setup, false);
        ReactiveRows(status, 4051, MoLi);

        auto& display = t.NewList();
        display.push_back(Row(4053, 5 | RO, Mo, "Ver", "Wersja programu", 0, 0));
        Masks(display, 4054, "Disp1", "Wyświetlane wielkości podstawowe -maska", "D1", 12,
              {"  data", "  cos()", "  EnP harmoniczna oddawana", "  EnP harmoniczna pobierana", "  THD prądu",
               "  THD napięcia", "  energia bierna pojemnościowa", "  energia bierna indukcyjna",
               "  energia czynna oddawana", "  energia czynna pobierana", "  tangens()", "  power factor",
               "  napięcia międzyfazowe"},
              t, Mo, -1, 65536);
        Masks(display, 4055, "Disp2", "Wyświetlane wielkości średnie -maska", "D2", 11,
              {"  moc pozorna suma", "  moc bierna suma", "  moc czynna suma", "  prąd średni",
               "  wykorzystanie mocy zamówionej", "  częstotliwość", "  czas", "  cos() średnie", "  Pav",
               "  tangens średni", "  PF średnie", "  prąd w przewodzie neutralnym"},
              t, Mo);
        Masks(display, 4056, "Disp3", "Wyświetlane wielkości podstawowe 2 -maska", "D3", 5,
              {"  sumy mocy P,Q,S", "  moce pozorne fazowe", "  moce bierna fazowe", "  moce czynne fazowe",
               "  prądy fazowe", "  napięcia fazowe"},
              t, Mo);
        display.push_back(Row(4057, 25, Mo, "Tryb", "Tryb pomiaru", 0, 2));
        ReactiveRows(display, 4061, Mo);

        auto& lirvoDisplay = t.NewList();
        lirvoDisplay.push_back(Row(4055, 5 | RO, Li, "Ver", "Wersja programu", 0, 0));
        lirvoDisplay.push_back(Row(4056, 2, Li, "Disp1", "Wyświetlane wielkości podstawowe-maska", 0, 65535));
        const char* lirvoBits[] = {"  napięcia międzyfazowe", "  moc bierna", "  moc pozorna", "  współczynnik mocy",
                                   "  tangens mocy", "  energia czynna pobierana", "  energia czynna oddawana",
                                   "  energia bierna pojemnościowa", "  energia bierna indukcyjna", "  THD prądu",
                                   "  THD napięcia", "  częstotliwość", "  Pav", "  prąd w przewodzie neutralnym",
                                   "  wykorzystanie mocy zamówionej", "  data i czas"};
        for (int b = 0; b < 16; ++b)
            lirvoDisplay.push_back(
                Bit(4056, Li, t.Keep(std::string(b == 0 ? "D1" : "D2") + ".b" + (b < 10 ? "0" : "") + std::to_string(b)),
                    lirvoBits[b], b));

        auto& gruloSetup = t.NewList();
        auto g = [&](int r, uint32_t type, const char* name, const char* text, float lo, float hi,
                     const char* unit = nullptr) { gruloSetup.push_back(Row(r, type, Gr, name, text, lo, hi, unit)); };
        g(4000, 2 | rfSecret, "Sec", "Zabezpieczenie - hasło", 0, 30000);
        g(4001, 0, "-", "", 0, 0);
        g(4002, 0, "-", "", 0, 0);
        g(4003, 27, "Tryb", "Tryb pomiaru", 0, 1);
        g(4004, 29, "Iin", "Zakres wejściowy prądowy", 0, 1);                               // limits ours
        g(4005, 2, "tr_I", "Przekładnia prądowa", 1, 10000);                                // ours
        g(4006, 6, "tr_U", "Przekładnia napięciowa", 1, 4000);                              // ours
        g(4007, 28, "time", "Czas uśredniania", 0, 2);
        g(4008, 17, "Sync", "Synchronizacja z zegarem", 0, 1);                              // ours
        g(4009, 0, "-", "", 0, 0);
        g(4010, 30, "En0", "Kasowanie liczników energii", 0, 4);
        g(4011, 17, "PA0", "Kasowanie mocy czynnej PAV", 0, 1);
        g(4012, 17, "del", "Kasowanie min i max", 0, 1);
        g(4013, 17, "Alon", "Sygnalizacja alarmów", 0, 1);                                  // ours
        for (int out = 1; out <= 3; ++out) {
            const int b = 4014 + (out - 1) * 8;
            const std::string o = std::to_string(out);
            g(b, 26, t.Keep("A" + o + "_n"), t.Keep("Wyjście alarmowe " + o + " -wielkość"), 0, 42);
            g(b + 1, 24, t.Keep("A" + o + "ty"), t.Keep("Wyjście alarmowe " + o + " -typ"), 0, 5);
            g(b + 2, 1, t.Keep("A" + o + "on"), t.Keep("Wyjście alarmowe " + o + " -załączenie"), -144, 144, "%");
            g(b + 3, 1, t.Keep("A" + o + "off"), t.Keep("Wyjście alarmowe " + o + " -wyłączenie"), -144, 144, "%");
            g(b + 4, 2, t.Keep("A" + o + "dtOn"), t.Keep("Wyjście alarmowe " + o + " -opóźnienie załączenia"), 0, 900, "s");
            g(b + 5, 2, t.Keep("A" + o + "dtOff"), t.Keep("Wyjście alarmowe " + o + " -opóźnienie wyłączenia"), 0, 900, "s");
            g(b + 6, 2, t.Keep("A" + o + "blk"), t.Keep("Wyjście alarmowe " + o + " -blokada"), 0, 900, "s");
            g(b + 7, 17, "Apod", t.Keep("Podtrzymanie alarmu " + o), 0, 1);
        } // descriptions ours
        g(4038, 2, "Impuls", "Stała wyjścia impulsowego", 100, 20000);                        // description ours
        g(4039, 2, "Adr", "Adres w sieci Modbus", 1, 247);
        g(4040, 15, "Tryb", "Tryb transmisji", 0, 3);                                       // ours
        g(4041, 16, "Baud", "Prędkość transmisji", 0, 3);                                   // ours
        g(4042, 17, "Zast", "Zmiana parametrów Modbusa", 0, 1);
        g(4043, 17, "Std", "Zapis parametrów standardowych", 0, 1);
        g(4044, 2, "Sec", "Sekundy", 0, 60);
        g(4045, 2, "hhmm", "Godzina*100+minuta", 0, 2359);
        g(4046, 2, "MMdd", "Miesiąc*100+dzień", 101, 1231);                                 // description ours
        g(4047, 2, "Year", "Rok", 2009, 2100);                                              // description ours
        g(4048, 3 | RO, "EcHp", "Vavizoz czynna pobierana", 0, 0, "kWh");                   // descriptions ours
        gruloSetup.push_back(Row(4049, 2 | RO, Hidden, "EcLp", "", 0, 0));
        g(4050, 3 | RO, "EcHo", "Vavizoz czynna oddawana", 0, 0, "kWh");
        gruloSetup.push_back(Row(4051, 2 | RO, Hidden, "EcLo", "", 0, 0));
        g(4052, 3 | RO, "EbHl", "Vavizoz bierna indukcyjna", 0, 0, "kVarh");
        gruloSetup.push_back(Row(4053, 2 | RO, Hidden, "EbLl", "", 0, 0));
        g(4054, 3 | RO, "EbHp", "Vavizoz bierna pojemnościowa", 0, 0, "kVarh");
        gruloSetup.push_back(Row(4055, 2 | RO, Hidden, "EbLp", "", 0, 0));
        g(4056, 3 | RO, "Es", "Vavizoz pozorna", 0, 0, "kVAh");
        gruloSetup.push_back(Row(4057, 2 | RO, Hidden, "Esp", "", 0, 0));
        g(4058, 2 | RO, "Stat1", "Status 1", 0, 65535);
        g(4059, 2 | RO, "Stat2", "Status 2", 0, 65535);
        g(4060, 2 | RO, "Stat3", "Status 3", 0, 65535);
        g(4061, 3 | RO, "IdH", "Numer seryjny", 0, 0);
        gruloSetup.push_back(Row(4062, 2 | RO, Hidden, "IdL", "", 0, 0));
        g(4063, 5 | RO, "Ver", "Wersja programu", 0, 0);

        auto& gruloStatus = t.NewList();
        StatusRows(gruloStatus, 4058, Gr, true);
        gruloStatus.push_back(Row(4059, 2 | RO, Gr, "Stat2", "Status 2", 0, 65535));
        gruloStatus.push_back(Bit(4059, Gr, "D3.b02", "  stan wyjścia alarmowego 3", 2, 0, RO));
        gruloStatus.push_back(Bit(4059, Gr, "D3.b01", "  stan wyjścia alarmowego 2", 1, 0, RO));
        gruloStatus.push_back(Bit(4059, Gr, "D3.b00", "  stan wyjścia alarmowego 1", 0, 0, RO));

        auto& other = t.NewList();
        other.push_back(Row(4053, 5 | RO, ML, "Ver", "Wersja programu", 0, 0));
        other.push_back(Row(4057, 25, ML, "Tryb", "Tryb pomiaru", 0, 2));
        other.push_back(Row(4058, 1 | RO, ML, "Un", "Napięcie znamionowe", 0, 0, "V"));
        other.push_back(Row(4059, 5 | RO, ML, "In", "Prąd znamionowy", 0, 0, "A"));
        ReactiveRows(other, 4061, ML);

        // The measured rows serve as items too: the Morza table from 0, the Grulo table from 59.
        auto& vars = t.variables;

        // clang-format off
        Group(t, Mo,   setup,        0,  "Parametry trybu Setup",       4000, 54, 69);
        Group(t, Li,   setup,        0,  "Parametry trybu Setup",       4000, 56, 69);
        Group(t, MoLi, energies,     0,  "Energie",                     4038, 12, 12);
        Group(t, MoLi, ext1,         0,  "Ekstrema pomiarów",           7564, 30, 30);
        Group(t, MoLi, ext2,         0,  "Ekstrema pomiarów cd..",      7594, 38, 38);
        Group(t, MoLi, thdExt,       0,  "Ekstrema THD",                7632, 12, 12);
        Group(t, MoLi, vars,         0,  "Parametry sieci",             7500, 40, 40);
        Group(t, MoLi, thd,          0,  "Harmoniczne THD",             7534, 6,  6);
        Group(t, Mo,   harmonics,    0,  "Harmoniczne napięcia U1",     7660, 20, 20);
        Group(t, Mo,   harmonics,    20, "Harmoniczne napięcia U2",     7680, 20, 20);
        Group(t, Mo,   harmonics,    40, "Harmoniczne napięcia U3",     7700, 20, 20);
        Group(t, Mo,   harmonics,    60, "Harmoniczne prądu I1",        7720, 20, 20);
        Group(t, Mo,   harmonics,    80, "Harmoniczne prądu I2",        7740, 20, 20);
        Group(t, Mo,   harmonics,    100, "Harmoniczne prądu I3",       7760, 20, 20);
        Group(t, Mo,   ordered,      0,  "Moc zamówiona",               7780, 1,  1);
        Group(t, Li,   ordered,      1,  "Moc zamówiona",               7563, 1,  1);
        Group(t, MoLi, angles,       0,  "Cos() i kąty fazowe",         7540, 8,  8);
        Group(t, MoLi | gfReadOnly, status, 0, "Status",                4050, 2,  21);
        Group(t, Mo,   display,      0,  "Od wersji 1.09",              4053, 9,  41);
        Group(t, Li,   lirvoDisplay, 0,  "Wyświetlanie",                4055, 2,  18);
        Group(t, Gr,   gruloSetup,   0,  "Parametry trybu Setup",       4000, 64, 64);
        Group(t, Gr,   vars,         grulo, "Parametry sieci",          7500, 40, 40);
        Group(t, Gr,   vars,         grulo + 39, "Parametry sieci cd..", 7539, 6, 6);
        Group(t, Gr | gfReadOnly, gruloStatus, 0, "Status",             4058, 2,  20);
        Group(t, ML,   setup,        0,  "Parametry trybu Setup",       4000, 54, 69);
        Group(t, ML,   liteEnergies, 0,  "Energie",                     4038, 10, 10);
        Group(t, ML,   liteExt1,     0,  "Ekstrema pomiarów",           7570, 30, 30);
        Group(t, ML,   liteExt2,     0,  "Ekstrema pomiarów cd..",      7600, 38, 38);
        Group(t, ML,   liteThdExt,   0,  "Ekstrema THD",                7638, 16, 16);
        Group(t, ML,   vars,         0,  "Parametry sieci",             7500, 34, 34);
        Group(t, ML,   vars,         lite, "Harmoniczne THD",           7534, 8,  8);
        Group(t, ML,   angles,       8,  "Cos() i kąty fazowe",         7542, 8,  8);
        Group(t, ML,   ordered,      2,  "Moc zamówiona",               7566, 1,  1);
        Group(t, ML | gfReadOnly, status, 0, "Status",                  4050, 1,  16);
        Group(t, ML,   other,        0,  "Inne",                        4053, 9,  9);
        t.groups.push_back(TParamGroup{ML | gfVariables, nullptr, "Zmienne Kalverowe", 0, 0, 99, 0});
        // clang-format on
        return t;
    }();
    return t;
}

const TKindMask kModels[] = {{kKindMorza, Mo}, {kKindLirvo, Li}, {kKindGrulo, Gr}, {kKindMorzaLite, ML}};

const TTypeFormat kFormats[] = {
    {.type = 1, .format = TValueFormat::Tenths},
    {.type = 3, .format = TValueFormat::Tenths32},
    {.type = 4, .format = TValueFormat::FourStep},
    {.type = 5, .format = TValueFormat::Hundredths},
    {.type = 6, .format = TValueFormat::Tenths},
    {.type = 7, .format = TValueFormat::Fixed2},
    {.type = 8, .format = TValueFormat::Field, .write = TWriteEncoding::BitRmw},
};

// From 7500 one register number holds a float; the setup registers are 16-bit.
const TRegisterArea kAreas[] = {
    {0, 3999, 'f', 2},
    {7000, 7499, 'f', 2},
    {7500, 8999, 'f', 1},
    {9000, 65535, 'l', 1},
};

// The Abvo family's types, but type 5 is an energy of two floats, the first counting hundred
// thousands (the second is read only for the variable at that register).
const TPollType kPollTypes[] = {
    {.type = 1, .letter = 'i', .isUnsigned = true},
    {.type = 2, .letter = 'i'},
    {.type = 3, .letter = 'l'},
    {.type = 4, .letter = 'f'},
    {.type = 5, .letter = 'f', .registers = 2, .combine = TCombine::FloatPair, .multiplier = 100000},
    {.type = 6, .letter = 'f', .registers = 2},
    {.type = 7, .letter = 'l', .registers = 2, .multiplier = 0.1},
    {.type = 8, .letter = 'w', .registers = 2},
};

// Energies (type 5) are never written.
const TVariableWrite kVariableWrites[] = {
    {.type = 1, .letter = 'i', .isUnsigned = true},
    {.type = 2, .letter = 'i'},
    {.type = 3, .letter = 'l'},
    {.type = 4, .letter = 'f'},
    {.type = 6, .letter = 'f', .registers = 2},
    {.type = 7, .letter = 'l', .registers = 2, .multiplier = 10.0},
    {.type = 8, .letter = 'w', .registers = 2},
};

// Only the setup registers can be written.
const TRegisterSpan kReadOnly[] = {{0, 3999}, {4081, 65535}};

const TDriverFamily kMorzaFamily{
    .className = "TMorza",
    .models = kModels,
    .defaultMask = Mo,
    .rows = Build().variables,
    .groups = Build().groups,
    .itemCount = TItemCount::FieldOrRegisters,
    .groupRead = TGroupRead::ByRegister,
    .firstRegister = 7500,
    .blockCount = 40,
    .blockLimit = 40,
    .listBase = 55001,
    .listLast = 30,
    .listFromMinimum = false,
    .formats = kFormats,
    .areas = kAreas,
    .pollTypes = kPollTypes,
    .dataTypeNames = "unsigned int\rint\rlong\rfloat\rEnfloat\rwfloat\rwlong/10\rrfloat",
    .linkTcpPoll = true,
    .writeFunction = 16,
    .readOnlyRegisters = kReadOnly,
    .valueWrites = TValueWrites::ByType,
    .variableTypes = kVariableWrites,
    .variableTypesOnly = true,
};

} // namespace

const TDriverFamily& MorzaFamily() { return kMorzaFamily; }

TMorza::TMorza(const char* name, const char* description, int32_t kindCode)
    : TDriver(MorzaFamily(), name, description, kindCode)
{
}

TZmienna* TMorza::Clone() const { return new TMorza(*this); }

int TMorza::WriteVariable(int id, const char* text, std::string& message)
{
    const TZmienna* v = ChildWithRegister(id);
    if (v && v->kind == 5 && CommState() <= kCommOk && CommState() >= 0)
        return FinishWrite(wsFailed, message);
    return TDriver::WriteVariable(id, text, message);
}

} // namespace kalvero
