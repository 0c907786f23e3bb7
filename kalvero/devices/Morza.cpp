/*
 * Describes the register maps of the Morza, Lirvo, Grulo and MorzaLite models as compile-time
 * tables and builds from them the single driver family that MorzaFamily returns and every TMorza
 * uses. Each row carries a model bit mask, so one table can hold several variants of the same
 * register number; rows with mask 0 are read as low halves of 32-bit values but never shown.
 * Measured variables (kVariables) and parameter item rows (kItems) are made by constexpr helpers
 * and joined, and GroupTable slices them into named groups by first register and counts. Formats,
 * register areas, poll and write types complete the family; WriteVariable only adds a refusal for
 * energy variables.
 */
#include "kalvero/devices/Morza.h"

#include "kalvero/devices/MeterRows.h"
#include "kalvero/model/ZmiennaNum.h"

namespace kalvero {

namespace {

// One distinct bit per model, so a row's mask can name any set of models and a group can select
// rows by testing a single bit.
constexpr uint32_t Mo = 256, Li = 512, Gr = 1024, ML = 2048;
constexpr uint32_t MoLi = Mo | Li;
constexpr uint32_t Setup = Mo | Li | ML; // the models of the shared setup table
constexpr uint32_t Hidden = 0;           // low halves of 32-bit values: read, never shown
// Short alias, ORed into a row's type to mark it read-only.
constexpr uint32_t RO = rfReadOnly;

using meter::ExtremeRows;
using meter::Joined;
using meter::Quantity;
using meter::Row;
using meter::kThdNames;
using meter::Var;

// A bit (or a field of maximum + 1 bits) of the register row before it.
constexpr TRegisterRow Bit(int32_t reg, uint32_t models, const char* name, const char* description, int bit,
                           int maximum = 0, uint32_t flags = 0)
{
    // Bit rows use type 8 (format Field, written by read-modify-write) and pass the bit number and
    // field maximum where other rows pass their limits; with maximum 1 the field spans two bits,
    // e.g. bit 8 and bit 9.
    return Row(reg, 8 | rfBit | flags, models, name, description, float(bit), float(maximum));
}

// The distortions of the phases from 7534, described by the string table, as measured variables
constexpr std::array<TRegisterRow, 6> ThdVariables(uint32_t models)
{
    // Six rows for registers 7534 to 7539, in the order of kThdNames, each tied to the number
    // 51404 + i.
    std::array<TRegisterRow, 6> rows{};
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = Var(7534 + int32_t(i), 4, models, kThdNames[i], nullptr, "%", uint16_t(51404 + i));
    return rows;
}

// ... and as read-only parameters.
constexpr std::array<TRegisterRow, 6> ThdItems(uint32_t models)
{
    // Same registers and names as ThdVariables, but as type 7 read-only rows so they can be listed
    // among the items.
    std::array<TRegisterRow, 6> rows{};
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = Row(7534 + int32_t(i), 7 | RO, models, kThdNames[i], nullptr, 0, 0, "%", uint16_t(51404 + i));
    return rows;
}

// The Morza table: the quantities from 7500 for all three setup models, the distortions at 7534,
// then the energies from 7548; the two harmonic energies follow two registers apart, as every type
// 5 value takes two registers.
constexpr auto kMorzaVariables = Joined(meter::QuantityRows<34>(7500, 4, Setup, 0), ThdVariables(MoLi),
                                        meter::EnergyVariables<4>(7548, 5, MoLi), std::to_array({
    Var(7556, 5, Mo, "EnPharmI", "EnP harmoniczna pobierana", "kWh"),
    Var(7558, 5, Mo, "EnPharmO", "EnP harmoniczna oddawana", "kWh"),
}));

// The MorzaLite's own distortions (with the means) and energies.
constexpr auto kMorzaLiteVariables = Joined(std::to_array({
    Var(7534, 4, ML, "THD_U1", nullptr, "%", 51404),
    Var(7535, 4, ML, "THD_U2", nullptr, "%", 51405),
    Var(7536, 4, ML, "THD_U3", nullptr, "%", 51406),
    Var(7537, 4, ML, "THD_U", "THD napięcia średnia", "%"),
    Var(7538, 4, ML, "THD_I1", nullptr, "%", 51407),
    Var(7539, 4, ML, "THD_I2", nullptr, "%", 51408),
    Var(7540, 4, ML, "THD_I3", nullptr, "%", 51409),
    Var(7541, 4, ML, "THD_I", "THD pradu średnia", "%"),
}), meter::EnergyVariables(7550, 5, ML));

// The Grulo table: its quantities run from 7527 for 13 registers, so the rows listed here start
// right after them at 7540, with its energies from 7545.
constexpr auto kGruloVariables = Joined(meter::PhaseRows(Gr), meter::QuantityRows<13>(7527, 4, Gr, 21),
                                        std::to_array({
    Var(7540, 4, Gr, "Sav", "Moc pozorna uśredniona", "VA"),
    Var(7541, 4, Gr, "Iav", "Prąd uśredniony", "A"),
    Var(7542, 4, Gr, "ThdU_3L", "THD U  3-fazowe średnie", "%"),
    Var(7543, 4, Gr, "ThdI_3L", "THD I  3-fazowe średnie", "%"),
    Var(7544, 4, Gr, "In", "Prąd w przewodzie neutralnym", "A"),
}), meter::EnergyVariables(7545, 5, Gr));

// The Morza table, the MorzaLite's own rows, the Grulo table.
constexpr auto kVariables = Joined(kMorzaVariables, kMorzaLiteVariables, kGruloVariables);
// Index of the first MorzaLite row within kVariables; the groups that read rows from a given place
// use it.
constexpr size_t kLite = kMorzaVariables.size();
// Index of the first Grulo row, just past the MorzaLite's own rows.
constexpr size_t kGrulo = kLite + kMorzaLiteVariables.size();

// Parameter rows. Where a limit or a description is not in the meters' documentation it is ours;
// such rows carry "ours" in their comment.

// The energy counters of the setup table: high words shown, low words hidden.
constexpr TRegisterRow kEnergies[] = {
    Row(4038, 3 | RO, MoLi, "EcHp", "Vavizoz czynna pobierana", 0, 0, "kWh"),    // description ours
    Row(4039, 2 | RO, Hidden, "EcLp", "", 0, 0),
    Row(4040, 3 | RO, MoLi, "EcHo", "Vavizoz czynna oddawana", 0, 0, "kWh"),     // description ours
    Row(4041, 2 | RO, Hidden, "EcLo", "", 0, 0),
    Row(4042, 3 | RO, MoLi, "EbHl", "Vavizoz bierna indukcyjna", 0, 0, "kVarh"), // description ours
    Row(4043, 2 | RO, Hidden, "EbLl", "", 0, 0),
    Row(4044, 3 | RO, MoLi, "EbHp", "Vavizoz bierna pojemnościowa", 0, 0, "kVarh"), // ours
    Row(4045, 2 | RO, Hidden, "EbLp", "", 0, 0),
    Row(4046, 3 | RO, Mo, "EcHHp", "Enegia czynna harmoniczna pobierana", 0, 0, "kWh"),
    Row(4047, 2 | RO, Hidden, "EcHLp", "", 0, 0),
    Row(4048, 3 | RO, Mo, "EcHHo", "Enegia czynna harmoniczna oddawana", 0, 0, "kWh"),
    Row(4049, 2 | RO, Hidden, "EcHLo", "", 0, 0),
};

// The setup table of groups 0, 1 and 24: registers 4000 to 4055, several of them once per model.
constexpr auto kSetup = Joined(std::to_array<TRegisterRow>({
    Row(4000, 2 | rfSecret, Setup, "Sec", "Zabezpieczenie - hasło", 0, 60000),
    Row(4001, 2, Mo | ML, "Tlock", "Czas blokady", 0, 900, "s"),                 // description ours
    Row(4002, 6, Setup, "Pzam", "Moc zamówiona", 0, 144, "%"),                   // description ours
    Row(4003, 2, Setup, "tr_I", "Przekładnia prądowa", 1, 10000),                // description ours
    Row(4004, 6, Setup, "tr_U", "Przekładnia napięciowa", 1, 4000),              // description ours
    Row(4005, 21, Setup, "P_as", "Synchronizacja Pav", 0, 3),
    Row(4006, 12, Mo, "Harm", "Numer mierzonej harmonicznej", 0, 21),
    Row(4007, 13, Setup, "MeMmin", "Zapamiętywanie ekstremów", 0, 1),            // ours
    Row(4008, 20, Mo | ML, "AlgPb", "Algorytm mocy biernej", 0, 1),              // ours
    Row(4009, 22, Setup, "AlgEb", "Algorytm energii biernej", 0, 1),             // ours
    Row(4010, 2, Setup, "Disp", "Czas podświetlenia", 0, 61, "s"),               // description ours
    Row(4011, 11, Mo, "En0", "Kasowanie liczników energii", 0, 4),
    Row(4011, 30, ML, "En0", "Kasowanie liczników energii", 0, 4),
    Row(4011, 23, Li, "En0", "Kasowanie liczników energii", 0, 3),
    Row(4012, 17, Setup, "PA0", "Kasowanie mocy czynnej PAV", 0, 1),
    Row(4013, 17, Mo, "ArchP", "Archiwizacja", 0, 1),                           // ours
    Row(4014, 17, Setup, "del", "Kasowanie min i max", 0, 1),
    Row(4015, 19, Setup, "A_n1", "Wyjście alarmowe 1 -wielkość", 0, 35),        // description ours
    Row(4016, 18, Mo | ML, "Aty1", "Wyjście alarmowe 1 -typ", 0, 6),            // description ours
    Row(4016, 24, Li, "Aty1", "Wyjście alarmowe 1 -typ", 0, 5),                 // description ours
    Row(4017, 6, Setup, "Aoff1", "Wyjście alarmowe 1 -wyłączenie", -144, 144, "%"), // ours
    Row(4018, 6, Setup, "Aon1", "Wyjście alarmowe 1 -załączenie", -144, 144, "%"),  // ours
    Row(4019, 2, Setup, "Adt1", "Wyjście alarmowe 1 -opóźnienie", 0, 900, "s"),     // ours
    Row(4020, 17, Setup, "Apod", "Podtrzymanie alarmu", 0, 1),                  // ours
    // 4021 to 4028: the analogue output of the Morza, the second alarm output of the Lirvo.
    Row(4021, 19, Mo, "An1_n", "Wyjście analogowe -wielkość", 0, 35),           // ours
    Row(4021, 2, Li, "Blk", "Blokada alarmu", 0, 900, "s"),                     // ours
    Row(4022, 10, Mo, "An1typ", "Wyjście analogowe -typ", 0, 1),               // ours
    Row(4022, 19, Li, "A_n2", "Wyjście alarmowe 2 -wielkość", 0, 35),           // ours
    Row(4023, 6, Mo, "An1IL", "Wyjście analogowe -dolny próg wejścia", -144, 144, "%"), // ours
    Row(4023, 24, Li, "Aty2", "Wyjście alarmowe 2 -typ", 0, 5),                 // ours
    Row(4024, 6, Mo, "An1IH", "Wyjście analogowe -górny próg wejścia", -144, 144, "%"), // ours
    Row(4024, 6, Li, "Aoff2", "Wyjście alarmowe 2 -wyłączenie", -144, 144, "%"), // ours
    Row(4025, 5, Mo, "An1OL", "Wyjście analogowe -dolny próg wyjścia", -20, 20, "mA"), // ours
    Row(4025, 6, Li, "Aon2", "Wyjście alarmowe 2 -załączenie", -144, 144, "%"),  // ours
    Row(4026, 5, Mo, "An1OH", "Wyjście analogowe -górny próg wyjścia", -20, 20, "mA"), // ours
    Row(4026, 2, Li, "Adt2", "Wyjście alarmowe 2 -opóźnienie", 0, 900, "s"),     // ours
    Row(4027, 14, Mo, "An1Hand", "Wyjście analogowe -sterowanie ręczne", 0, 2),  // ours
    Row(4027, 17, Li, "Apod2", "Podtrzymanie alarmu 2", 0, 1),                   // ours
    Row(4028, 2, Mo, "An1Err", "Wyjście analogowe -stan przy błędzie", 0, 24, "mA"), // ours
    Row(4028, 2, Li, "Blk", "Blokada alarmu 2", 0, 900, "s"),                   // ours
    Row(4029, 2, Setup, "Impuls", "Stała wyjścia impulsowego", 1000, 20000),     // description ours
    Row(4030, 2, Setup, "Adr", "Adres w sieci Modbus", 1, 247),
    Row(4031, 15, Setup, "Tryb", "Tryb transmisji", 0, 3),                      // ours
    Row(4032, 16, Setup, "Baud", "Prędkość transmisji", 0, 3),                  // ours
    Row(4033, 17, Setup, "Zast", "Zmiana parametrów Modbusa", 0, 1),
    Row(4034, 2, Setup, "hhmm", "Godzina*100+minuta", 0, 2359),
    Row(4035, 2, MoLi, "MMdd", "Miesiąc*100+dzień", 101, 1231),                 // description ours
    Row(4036, 2, MoLi, "Year", "Rok", 2009, 2100),                              // description ours
    Row(4037, 17, Setup, "Std", "Zapis parametrów standardowych", 0, 1),
}), std::to_array(kEnergies), std::to_array<TRegisterRow>({
    Row(4050, 2 | RO, Setup, "Stat", "Status", 0, 65535),
    Row(4051, 2 | RO, Li, "Stat2", "Charakter mocy biernej", 0, 65535),
    Row(4051, 3 | RO, Mo | ML, "IdH", "Numer seryjny", 0, 0),
    Row(4052, 2 | RO, Hidden, "IdL", "", 0, 0),
    Row(4053, 5 | RO, Mo | ML, "Ver", "Wersja programu", 0, 0),
    Row(4053, 3 | RO, Li, "IdH", "Numer seryjny", 0, 0),
    Row(4054, 2 | RO, Hidden, "IdL", "", 0, 0),
    Row(4055, 5 | RO, Li, "Ver", "Wersja programu", 0, 0),
}));

// The MorzaLite's energies: the counters its mask shows, then its apparent energy.
constexpr std::array<TRegisterRow, 10> LiteEnergies()
{
    // The first eight rows are the four active and reactive counters (high and low words); the
    // harmonic energies of kEnergies are left out.
    std::array<TRegisterRow, 10> rows{};
    for (size_t i = 0; i < 8; ++i) {
        rows[i] = kEnergies[i];
        // Replaces whatever is in bits 8 to 23 of the type by ML when any of them is set, and by 0
        // otherwise, so shown counters become MorzaLite-only and the hidden low words stay hidden.
        rows[i].type = (rows[i].type & ~0x00FFFF00u) | (rows[i].type & 0x00FFFF00u ? ML : 0);
    }
    // The MorzaLite keeps its apparent energy where the Morza has the harmonic energy, reusing
    // registers 4046 and 4047.
    rows[8] = Row(4046, 3 | RO, ML, "EnSh", "Vavizoz pozorna", 0, 0, "kVAh"); // description ours
    rows[9] = Row(4047, 2 | RO, Hidden, "EnSl", "", 0, 0);
    return rows;
}

// The order here fixes the harmonic register blocks: U1 from 7660, U2 from 7680, and so on, 20
// registers each.
constexpr const char* kPhaseQuantities[] = {"U1", "U2", "U3", "I1", "I2", "I3"};

// "HarU1_2", "Harmoniczna nr 2 napięcia U1", ... for harmonics 2 to 21 of each phase quantity.
constexpr auto kHarmonicTexts = MakeTexts<[](TTextWriter& w) {
    // Writes a name then a description per harmonic, 6 × 20 = 120 pairs in register order, which
    // HarmonicRows reads two strings at a time.
    for (const char* q : kPhaseQuantities)
        for (int h = 2; h <= 21; ++h) {
            w.Text("Har", q, "_", h);
            // Only the first letter picks voltage or current, so any quantity not starting with
            // 'U' is described as a current.
            w.Text("Harmoniczna nr ", h, " ", q[0] == 'U' ? "napięcia " : "prądu ", q);
        }
}>();

constexpr std::array<TRegisterRow, 120> HarmonicRows()
{
    std::array<TRegisterRow, 120> rows{};
    // Row i is harmonic 2 + i % 20 of quantity i / 20; e.g. i = 25 gives register 7685, name
    // "HarU2_7".
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = Row(7660 + int32_t(i), 7 | RO, Mo, kHarmonicTexts[2 * i], kHarmonicTexts[2 * i + 1], 0, 0, "%");
    return rows;
}

// The used part of the ordered power, one register per model.
constexpr TRegisterRow OrderedPower(int32_t reg, uint32_t models)
{
    // Each model keeps this value at a different register, hence the register is a parameter; the
    // rows differ only by register and mask.
    return Row(reg, 4 | RO, models, "Pzam", "Moc zamówiona wykorzystana", 0, 0, "%");
}

// The cosines and angles between the phase voltages and currents, and the neutral current.
constexpr std::array<TRegisterRow, 8> AngleRows(int32_t reg, uint32_t models)
{
    // The first four rows are cosines without a unit, the next three angles in degrees, the last
    // the neutral current in amperes.
    constexpr const char* kNames[] = {"cos_U1I1", "cos_U2I2", "cos_U3I3", "cos_UI",
                                      "fiU1I1",   "fiU2I2",   "fiU3I3",   "Ine"};
    constexpr const char* kTexts[] = {"Cos() kąta U1 i I1", "Cos() kąta U2 i I2", "Cos() kąta U3 i I3",
                                      "Cos() średni",       "Kąt między U1 i I1", "Kąt między U2 i I2",
                                      "Kąt między U3 i I3", "Prąd w przewodzie neutralnym"}; // ours
    std::array<TRegisterRow, 8> rows{};
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = Row(reg + int32_t(i), 4 | RO, models, kNames[i], kTexts[i], 0, 0,
                      i < 4 ? nullptr : i < 7 ? "°" : "A");
    return rows;
}

// The status register and its bits (groups 17 and 33; group 23 of the Grulo has its own texts).
constexpr std::array<TRegisterRow, 16> StatusRows(int32_t reg, uint32_t models, bool grulo)
{
    // One bit row: its bit number, its name and its description.
    struct B {
        int bit;
        const char* name;
        const char* text;
    };
    // Bit 9 has no entry: for the Grulo the voltage range at bit 8 is a two-bit field that covers
    // it, and the same list is used for the other models.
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
    std::array<TRegisterRow, 16> rows{};
    // Row 0 is the whole register; the 15 bit rows follow, filling the 16 entries.
    rows[0] = Row(reg, 2 | RO, models, grulo ? "Stat1" : "Stat", "Status", 0, 65535);
    for (size_t i = 0; i < std::size(bits); ++i)
        rows[i + 1] = Bit(reg, models, bits[i].name, bits[i].text, bits[i].bit, grulo && bits[i].bit == 8 ? 1 : 0, RO);
    return rows;
}

// The character of reactive power: a register and four bits.
constexpr std::array<TRegisterRow, 5> ReactiveRows(int32_t reg, uint32_t models)
{
    // Four read-only bits, one per phase at every third bit (0, 3, 6) and bit 9 for all three
    // phases together.
    return {{
        Row(reg, 2 | RO, models, "Stat2", "Charakter mocy biernej", 0, 65535),
        Bit(reg, models, "D3.b09", "  pojemnościowy 3L", 9, 0, RO),
        Bit(reg, models, "D3.b06", "  pojemnościowy L3", 6, 0, RO),
        Bit(reg, models, "D3.b03", "  pojemnościowy L2", 3, 0, RO),
        Bit(reg, models, "D3.b00", "  pojemnościowy L1", 0, 0, RO),
    }};
}

// "D1.b00" to "D3.b15": the names of the display mask bits.
constexpr auto kMaskBitNames = MakeTexts<[](TTextWriter& w) {
    // 3 masks × 16 bits = 48 names in mask order, e.g. "D2.b03" at index 19.
    for (int mask = 1; mask <= 3; ++mask)
        for (int bit = 0; bit < 16; ++bit)
            w.Text("D", mask, ".b", TTwoDigits{bit});
}>();

// Mask must be 1 to 3 and bit 0 to 15 to stay within the 48 names; mask 2, bit 3 gives index 16 +
// 3 = 19.
constexpr const char* MaskBitName(int mask, int bit) { return kMaskBitNames[size_t(16 * (mask - 1) + bit)]; }

// A display mask register of the Morza and its bits, the highest first.
template <size_t N>
constexpr std::array<TRegisterRow, N + 1> MaskRows(int32_t reg, const char* name, const char* text, int mask,
                                                   const char* const (&bits)[N], float minimum = 0,
                                                   float maximum = 65535)
{
    // The mask register itself comes first, with the limits given; only the Morza reads these
    // masks.
    std::array<TRegisterRow, N + 1> rows{};
    rows[0] = Row(reg, 2, Mo, name, text, minimum, maximum);
    for (size_t i = 0; i < N; ++i) {
        // bits[0] describes the highest bit: for N = 13 it is bit 12, and the last text is bit 0.
        const int bit = int(N - 1 - i);
        rows[i + 1] = Bit(reg, Mo, MaskBitName(mask, bit), bits[i], bit);
    }
    return rows;
}

// Thirteen texts, so "data" is bit 12 (D1.b12) and "napięcia międzyfazowe" bit 0.
constexpr const char* kDisp1Bits[] = {
    "  data", "  cos()", "  EnP harmoniczna oddawana", "  EnP harmoniczna pobierana", "  THD prądu",
    "  THD napięcia", "  energia bierna pojemnościowa", "  energia bierna indukcyjna",
    "  energia czynna oddawana", "  energia czynna pobierana", "  tangens()", "  power factor",
    "  napięcia międzyfazowe"};
// Twelve texts, bits 11 down to 0 of the second mask.
constexpr const char* kDisp2Bits[] = {
    "  moc pozorna suma", "  moc bierna suma", "  moc czynna suma", "  prąd średni",
    "  wykorzystanie mocy zamówionej", "  częstotliwość", "  czas", "  cos() średnie", "  Pav",
    "  tangens średni", "  PF średnie", "  prąd w przewodzie neutralnym"};
// Six texts, bits 5 down to 0 of the third mask.
constexpr const char* kDisp3Bits[] = {"  sumy mocy P,Q,S", "  moce pozorne fazowe", "  moce bierna fazowe",
                                      "  moce czynne fazowe", "  prądy fazowe", "  napięcia fazowe"};

// What the Morza shows from version 1.09 on.
constexpr auto kDisplay = Joined(
    std::to_array({Row(4053, 5 | RO, Mo, "Ver", "Wersja programu", 0, 0)}),
    MaskRows(4054, "Disp1", "Wyświetlane wielkości podstawowe -maska", 1, kDisp1Bits, -1, 65536),
    MaskRows(4055, "Disp2", "Wyświetlane wielkości średnie -maska", 2, kDisp2Bits),
    MaskRows(4056, "Disp3", "Wyświetlane wielkości podstawowe 2 -maska", 3, kDisp3Bits),
    std::to_array({Row(4057, 25, Mo, "Tryb", "Tryb pomiaru", 0, 2)}), ReactiveRows(4061, Mo));

// Sixteen texts in bit order from bit 0, unlike the Morza's lists, which start at the highest bit.
constexpr const char* kLirvoBits[] = {
    "  napięcia międzyfazowe", "  moc bierna", "  moc pozorna", "  współczynnik mocy",
    "  tangens mocy", "  energia czynna pobierana", "  energia czynna oddawana",
    "  energia bierna pojemnościowa", "  energia bierna indukcyjna", "  THD prądu",
    "  THD napięcia", "  częstotliwość", "  Pav", "  prąd w przewodzie neutralnym",
    "  wykorzystanie mocy zamówionej", "  data i czas"};

// The Lirvo's display mask; its first bit is named after the first mask, the others after the
// second.
constexpr std::array<TRegisterRow, 18> LirvoDisplay()
{
    // Ver at 4055, the mask register at 4056, then its 16 bits, filling the 18 rows of the Lirvo's
    // "Wyświetlanie" group.
    std::array<TRegisterRow, 18> rows{};
    rows[0] = Row(4055, 5 | RO, Li, "Ver", "Wersja programu", 0, 0);
    rows[1] = Row(4056, 2, Li, "Disp1", "Wyświetlane wielkości podstawowe-maska", 0, 65535);
    // kLirvoBits[b] describes bit b; only bit 0 takes a D1 name, the rest D2 names with the same
    // bit number.
    for (int b = 0; b < 16; ++b)
        rows[size_t(b) + 2] = Bit(4056, Li, MaskBitName(b == 0 ? 1 : 2, b), kLirvoBits[b], b);
    return rows;
}

// One register of the Grulo's alarm outputs, per output: name and description endings, type and
// limits (descriptions ours).
struct TAlarmItem {
    // Ending appended to "A" and the output number, e.g. "_n" gives "A1_n".
    const char* name;
    // Ending appended to "Wyjście alarmowe " and the output number.
    const char* text;
    // Row type of the register, used as is for all three outputs.
    uint32_t type;
    float minimum;
    float maximum;
    // Null when the register has no unit.
    const char* unit = nullptr;
};

// Seven registers per output, in register order; the latch follows as the eighth.
constexpr TAlarmItem kAlarmItems[] = {
    {"_n", " -wielkość", 26, 0, 42},
    {"ty", " -typ", 24, 0, 5},
    {"on", " -załączenie", 1, -144, 144, "%"},
    {"off", " -wyłączenie", 1, -144, 144, "%"},
    {"dtOn", " -opóźnienie załączenia", 2, 0, 900, "s"},
    {"dtOff", " -opóźnienie wyłączenia", 2, 0, 900, "s"},
    {"blk", " -blokada", 2, 0, 900, "s"},
};
// Three outputs of 8 registers each cover 4014 to 4037.
constexpr int kAlarmOutputs = 3;

// Per output: the name and description of each register, then the text of its latch.
constexpr auto kAlarmTexts = MakeTexts<[](TTextWriter& w) {
    // Per output: 7 name and description pairs, then one latch text, 15 strings per output and 45
    // in all, the order AlarmRows reads them.
    for (int out = 1; out <= kAlarmOutputs; ++out) {
        for (const TAlarmItem& item : kAlarmItems) {
            w.Text("A", out, item.name);
            w.Text("Wyjście alarmowe ", out, item.text);
        }
        // The latch only gets a description; its name "Apod" is the same for each output and is
        // given in AlarmRows.
        w.Text("Podtrzymanie alarmu ", out);
    }
}>();

// The Grulo's alarm outputs 1 to 3, eight registers each from 4014.
constexpr std::array<TRegisterRow, kAlarmOutputs * (std::size(kAlarmItems) + 1)> AlarmRows()
{
    constexpr size_t kItems = std::size(kAlarmItems);
    std::array<TRegisterRow, kAlarmOutputs * (kItems + 1)> rows{};
    size_t n = 0, text = 0;
    for (int out = 0; out < kAlarmOutputs; ++out) {
        // Each output starts 8 registers after the previous one: 4014, 4022 and 4030.
        const int32_t reg = 4014 + out * int32_t(kItems + 1);
        // text advances by two per item so it points at the next name; e.g. output 2, item "dtOn"
        // (i = 4) gives register 4026, name "A2dtOn".
        for (size_t i = 0; i < kItems; ++i, text += 2) {
            const TAlarmItem& item = kAlarmItems[i];
            rows[n++] = Row(reg + int32_t(i), item.type, Gr, kAlarmTexts[text], kAlarmTexts[text + 1], item.minimum,
                            item.maximum, item.unit);
        }
        // The latch sits right after the seven items (4021, 4029, 4037) and consumes the one latch
        // text, which brings text to the next output's first name.
        rows[n++] = Row(reg + int32_t(kItems), 17, Gr, "Apod", kAlarmTexts[text++], 0, 1);
    }
    return rows;
}

// With the 24 alarm rows and the 26 rows listed here, the Grulo's setup group of 64 registers and
// 64 rows leaves 14 rows for RangeSetupRows from 4000.
constexpr auto kGruloSetup = Joined(meter::RangeSetupRows(Gr, 30000), AlarmRows(), std::to_array<TRegisterRow>({
    Row(4038, 2, Gr, "Impuls", "Stała wyjścia impulsowego", 100, 20000),                        // description ours
    Row(4039, 2, Gr, "Adr", "Adres w sieci Modbus", 1, 247),
    Row(4040, 15, Gr, "Tryb", "Tryb transmisji", 0, 3),                                       // ours
    Row(4041, 16, Gr, "Baud", "Prędkość transmisji", 0, 3),                                   // ours
    Row(4042, 17, Gr, "Zast", "Zmiana parametrów Modbusa", 0, 1),
    Row(4043, 17, Gr, "Std", "Zapis parametrów standardowych", 0, 1),
    Row(4044, 2, Gr, "Sec", "Sekundy", 0, 60),
    Row(4045, 2, Gr, "hhmm", "Godzina*100+minuta", 0, 2359),
    Row(4046, 2, Gr, "MMdd", "Miesiąc*100+dzień", 101, 1231),                                 // description ours
    Row(4047, 2, Gr, "Year", "Rok", 2009, 2100),                                              // description ours
    Row(4048, 3 | RO, Gr, "EcHp", "Vavizoz czynna pobierana", 0, 0, "kWh"),                   // descriptions ours
    Row(4049, 2 | RO, Hidden, "EcLp", "", 0, 0),
    Row(4050, 3 | RO, Gr, "EcHo", "Vavizoz czynna oddawana", 0, 0, "kWh"),
    Row(4051, 2 | RO, Hidden, "EcLo", "", 0, 0),
    Row(4052, 3 | RO, Gr, "EbHl", "Vavizoz bierna indukcyjna", 0, 0, "kVarh"),
    Row(4053, 2 | RO, Hidden, "EbLl", "", 0, 0),
    Row(4054, 3 | RO, Gr, "EbHp", "Vavizoz bierna pojemnościowa", 0, 0, "kVarh"),
    Row(4055, 2 | RO, Hidden, "EbLp", "", 0, 0),
    Row(4056, 3 | RO, Gr, "Es", "Vavizoz pozorna", 0, 0, "kVAh"),
    Row(4057, 2 | RO, Hidden, "Esp", "", 0, 0),
    Row(4058, 2 | RO, Gr, "Stat1", "Status 1", 0, 65535),
    Row(4059, 2 | RO, Gr, "Stat2", "Status 2", 0, 65535),
    Row(4060, 2 | RO, Gr, "Stat3", "Status 3", 0, 65535),
    Row(4061, 3 | RO, Gr, "IdH", "Numer seryjny", 0, 0),
    Row(4062, 2 | RO, Hidden, "IdL", "", 0, 0),
    Row(4063, 5 | RO, Gr, "Ver", "Wersja programu", 0, 0),
}));

// Stat1 with its bits, then Stat2 with the states of the three alarm outputs, 16 + 4 = 20 rows as
// the Grulo's status group expects.
constexpr auto kGruloStatus = Joined(StatusRows(4058, Gr, true), std::to_array({
    Row(4059, 2 | RO, Gr, "Stat2", "Status 2", 0, 65535),
    Bit(4059, Gr, "D3.b02", "  stan wyjścia alarmowego 3", 2, 0, RO),
    Bit(4059, Gr, "D3.b01", "  stan wyjścia alarmowego 2", 1, 0, RO),
    Bit(4059, Gr, "D3.b00", "  stan wyjścia alarmowego 1", 0, 0, RO),
}));

// With ReactiveRows at 4061 these make the 9 rows of the MorzaLite's "Inne" group over registers
// 4053 to 4061.
constexpr TRegisterRow kLiteOther[] = {
    Row(4053, 5 | RO, ML, "Ver", "Wersja programu", 0, 0),
    Row(4057, 25, ML, "Tryb", "Tryb pomiaru", 0, 2),
    Row(4058, 1 | RO, ML, "Un", "Napięcie znamionowe", 0, 0, "V"),
    Row(4059, 5 | RO, ML, "In", "Prąd znamionowy", 0, 0, "A"),
};

// The item rows of the groups that read rows of their own, in the order of the groups.
constexpr auto kItems = Joined(
    kSetup, std::to_array(kEnergies), ExtremeRows<meter::kPhaseExtremes>(7564, MoLi),
    ExtremeRows<meter::kTotalExtremes>(7594, MoLi),
    ExtremeRows<meter::kThdNames>(7632, MoLi, 7, "%"), ThdItems(MoLi), HarmonicRows(),
    std::to_array({OrderedPower(7780, Mo), OrderedPower(7563, Li)}), AngleRows(7540, MoLi),
    StatusRows(4050, Setup, false), ReactiveRows(4051, MoLi), kDisplay, LirvoDisplay(), kGruloSetup, kGruloStatus,
    LiteEnergies(), ExtremeRows<meter::kPhaseExtremes>(7570, ML), ExtremeRows<meter::kTotalExtremes>(7600, ML),
    ExtremeRows<meter::kThdMeanNames>(7638, ML, 7, "%"), AngleRows(7542, ML), std::to_array({OrderedPower(7566, ML)}),
    Joined(std::to_array(kLiteOther), ReactiveRows(4061, ML)));

// Short names for the row sources used in the group table below.
constexpr TRowsFrom Vars = TRowsFrom::Variables, Prev = TRowsFrom::Previous, From = TRowsFrom::Group,
                    Given = TRowsFrom::Given;

// The measured rows serve as items too: the Morza table from its first row, the Grulo's and the
// MorzaLite's from theirs.
// clang-format off
constexpr auto kGroups = GroupTable(TItemCount::FieldOrRegisters, kItems, kVariables, {
    {Mo,   "Parametry trybu Setup",       4000, 54, 69},
    {Li,   "Parametry trybu Setup",       4000, 56, 69, 0, Prev},
    {MoLi, "Energie",                     4038, 12, 12},
    {MoLi, "Ekstrema pomiarów",           7564, 30, 30},
    {MoLi, "Ekstrema pomiarów cd..",      7594, 38, 38},
    {MoLi, "Ekstrema THD",                7632, 12, 12},
    {MoLi, "Parametry sieci",             7500, 40, 40, 0, Vars},
    {MoLi, "Harmoniczne THD",             7534, 6,  6},
    {Mo,   "Harmoniczne napięcia U1",     7660, 20, 20},
    {Mo,   "Harmoniczne napięcia U2",     7680, 20, 20},
    {Mo,   "Harmoniczne napięcia U3",     7700, 20, 20},
    {Mo,   "Harmoniczne prądu I1",        7720, 20, 20},
    {Mo,   "Harmoniczne prądu I2",        7740, 20, 20},
    {Mo,   "Harmoniczne prądu I3",        7760, 20, 20},
    {Mo,   "Moc zamówiona",               7780, 1,  1},
    {Li,   "Moc zamówiona",               7563, 1,  1},
    {MoLi, "Cos() i kąty fazowe",         7540, 8,  8},
    {MoLi | gfReadOnly, "Status",         4050, 2,  21},
    {Mo,   "Od wersji 1.09",              4053, 9,  41},
    {Li,   "Wyświetlanie",                4055, 2,  18},
    {Gr,   "Parametry trybu Setup",       4000, 64, 64},
    {Gr,   "Parametry sieci",             7500, 40, 40, 0, Given, 0, kVariables.data() + kGrulo},
    {Gr,   "Parametry sieci cd..",        7539, 6,  6,  0, Given, 0, meter::FirstRowOf(kVariables, kGrulo, 7539)},
    {Gr | gfReadOnly, "Status",           4058, 2,  20},
    {ML,   "Parametry trybu Setup",       4000, 54, 69, 0, From, 0},
    {ML,   "Energie",                     4038, 10, 10},
    {ML,   "Ekstrema pomiarów",           7570, 30, 30},
    {ML,   "Ekstrema pomiarów cd..",      7600, 38, 38},
    {ML,   "Ekstrema THD",                7638, 16, 16},
    {ML,   "Parametry sieci",             7500, 34, 34, 0, Vars},
    {ML,   "Harmoniczne THD",             7534, 8,  8,  0, Given, 0, kVariables.data() + kLite},
    {ML,   "Cos() i kąty fazowe",         7542, 8,  8},
    {ML,   "Moc zamówiona",               7566, 1,  1},
    {ML | gfReadOnly, "Status",           4050, 1,  16, 0, From, 17},
    {ML,   "Inne",                        4053, 9,  9},
    {ML | gfVariables, "Zmienne Kalverowe", 0, 0, 99, 0, TRowsFrom::None},
});
// clang-format on

const TKindMask kModels[] = {{kKindMorza, Mo}, {kKindLirvo, Li}, {kKindGrulo, Gr}, {kKindMorzaLite, ML}};

// How each row type is shown; type 8 rows are bit fields, written by reading the register,
// changing the field and writing it back.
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

// blockCount and blockLimit are both 40; the default mask is the Morza's when no kind is matched.
const TDriverFamily kMorzaFamily = meter::MeterFamily({
    .className = kClassMorza,
    .models = kModels,
    .defaultMask = Mo,
    .rows = kVariables,
    .groups = kGroups,
    .blockCount = 40,
    .blockLimit = 40,
    .formats = kFormats,
    .areas = kAreas,
    .pollTypes = kPollTypes,
    .dataTypeNames = "unsigned int\rint\rlong\rfloat\rEnfloat\rwfloat\rwlong/10\rrfloat",
    .readOnlyRegisters = kReadOnly,
    .variableTypes = kVariableWrites,
});

} // namespace

// Returns the one family object, shared by every TMorza.
const TDriverFamily& MorzaFamily() { return kMorzaFamily; }

// All register knowledge comes from the family; kindCode is matched against kModels to choose the
// model mask.
TMorza::TMorza(const char* name, const char* description, int32_t kindCode)
    : TDriver(MorzaFamily(), name, description, kindCode)
{
}

// Returns a new TMorza copy-constructed from this one.
TZmienna* TMorza::Clone() const { return new TMorza(*this); }

int TMorza::WriteVariable(int id, const char* text, std::string& message)
{
    // Looks up the child whose register is id; a null result falls through to the base write.
    const TZmienna* v = ChildWithRegister(id);
    // A type 5 energy variable is refused while the communication state lies between 0 and
    // kCommOk, without passing the write on; in any other state, and for every other variable, the
    // base write runs.
    if (v && v->kind == 5 && CommState() <= kCommOk && CommState() >= 0)
        return FinishWrite(wsFailed, message);
    return TDriver::WriteVariable(id, text, message);
}

} // namespace kalvero
