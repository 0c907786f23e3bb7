/*
 * Builds, at compile time, the register tables of three meters that share one driver family; each
 * row and group carries model bits (Tu 256, Fe 512, Or 1024), and kModels maps each kind to its
 * bit. kVariables holds the Tuvik and Ferlo variables first and the Orvel rows after them.
 * Parameter groups either take the next rows of kItems in turn or borrow rows from another group
 * or a given table. TTuvik adds two write rules to the engine: type 64 goes out as one 32-bit
 * value, and energy variables are refused in some link states.
 */
#include "kalvero/devices/Tuvik.h"

#include "kalvero/devices/MeterRows.h"

namespace kalvero {

namespace {

// Model bits; kModels maps the Tuvik, Ferlo and Orvel kinds to them, and the family's default mask
// is Tu.
constexpr uint32_t Tu = 256, Fe = 512, Or = 1024;
constexpr uint32_t TuFe = Tu | Fe;
constexpr uint32_t All = Tu | Fe | Or;
// A mask with no model bit, given to low words and spare rows.
constexpr uint32_t Hidden = 0;
constexpr uint32_t RO = rfReadOnly;
constexpr uint32_t InOrder = gfInOrder;
// Numbered groups repeat one template row per item and also read in order.
constexpr uint32_t Numbered = gfNumbered | gfInOrder;
// EncodeParam compares a row type's low byte with this; Uin and Ser use it, each followed by a
// hidden low-word row.
constexpr int kType32 = 64; // a 32-bit number: high word in its row, low word in the next

using meter::ExtremeRows;
using meter::Joined;
using meter::Quantity;
using meter::Row;
using meter::Var;

// Rows in register order up to 7555; kOrvel below is this table's size, so a row added here also
// moves the start of the Orvel rows. Only the last row, at 7555, carries the Ferlo's bit alone.
constexpr auto kTuvikVariables = Joined(meter::PhaseRows(TuFe), meter::QuantityRows<7>(7527, 4, TuFe, 21),
                                        std::to_array({
    Var(7534, 4, TuFe, "ThdU_3L", "THD U  3-fazowe średnie", "%"),
    Var(7535, 4, TuFe, "ThdI_3L", "THD I  3-fazowe średnie", "%"),
}), meter::QuantityRows<6>(7536, 4, TuFe, 28), std::to_array({
    Var(7542, 4, TuFe, "Sav", "Moc pozorna uśredniona", "VA"),
    Var(7543, 4, TuFe, "Iav", "Prąd uśredniony", "A"),
    Var(7544, 4, TuFe, "In", "Prąd w przewodzie neutralnym", "A"),
}), meter::EnergyVariables(7545, 5, TuFe), std::to_array({
    Var(7555, 5, Fe, "EnPz", "Vavizoz czynna z licznika zew.", "kWh"),
}));

// "Ufund1", "Napięcie podstawowe fazy L1", "dPf1", ..., "fiL1", "Kąt pomiędzy U1 i I1" per phase.
constexpr auto kOrvelPhaseTexts = MakeTexts<[](TTextWriter& w) {
    // Six texts per phase, a name then its description, so phase p (1 to 3) owns indices 6(p-1) to
    // 6(p-1)+5; ints are written as digits, giving "Ufund2" for p = 2.
    for (int p = 1; p <= 3; ++p) {
        w.Text("Ufund", p);
        w.Text("Napięcie podstawowe fazy L", p);
        w.Text("dPf", p);
        w.Text("Wsp. mocy zniekształcenia fazy L", p);
        w.Text("fiL", p);
        w.Text("Kąt pomiędzy U", p, " i I", p);
    }
}>();

// The Orvel's measurements of each phase: floats over two registers ("wfloat", type 7), 24
// registers a phase from 200.
constexpr std::array<TRegisterRow, 36> OrvelPhaseRows()
{
    // Twelve rows a phase, each a float over two registers, so a phase spans 24 registers: 200 to
    // 222, 224 to 246 and 248 to 270, and the totals start at 272.
    std::array<TRegisterRow, 36> rows{};
    size_t n = 0;
    for (int phase = 0; phase < 3; ++phase) {
        const int32_t b = 200 + 24 * phase;
        const TMeterQuantity* q = kMeterBasic + 7 * phase; // U, I, P, Q, S, Pf, tf of the phase
        // text(i) is the phase's i-th text: for phase 1 (L2), text(4) is index 10, "fiL2".
        const auto text = [phase](size_t i) { return kOrvelPhaseTexts[6 * size_t(phase) + i]; };
        // fiL3 carries only the Tuvik's and the Ferlo's mask, and they never take this table.
        const uint32_t last = phase == 2 ? Hidden : Or;
        rows[n++] = Quantity(b, 7, Or, q[0].name);
        rows[n++] = Quantity(b + 2, 7, Or, q[1].name);
        rows[n++] = Var(b + 4, 7, Or, text(0), text(1), "V");
        rows[n++] = Quantity(b + 6, 7, Or, q[2].name);
        rows[n++] = Quantity(b + 8, 7, Or, q[3].name);
        rows[n++] = Quantity(b + 10, 7, Or, q[4].name);
        rows[n++] = Var(b + 12, 7, Or, text(2), text(3));
        rows[n++] = Quantity(b + 14, 7, Or, q[5].name);
        rows[n++] = Quantity(b + 16, 7, Or, q[6].name);
        // Two spare register pairs per phase keep one row per register pair, so row order follows
        // register order.
        rows[n++] = Var(b + 18, 7, Hidden, "-", "");
        rows[n++] = Var(b + 20, 7, Hidden, "-", "");
        rows[n++] = Var(b + 22, 7, last, text(4), text(5), "°");
    }
    return rows;
}

// The first seventeen rows (272 to 304) complete the 106 registers 200 to 305 the aggregation
// groups read: 36 phase rows plus these 17 make their 53 items.
constexpr auto kOrvelTotals = Joined(std::to_array({
    Quantity(272, 7, Or, "Us"),
    Quantity(274, 7, Or, "Is"),
    Var(276, 7, Or, "Ufund", "Napięcie podstawowe średnie", "V"),
    Quantity(278, 7, Or, "P"),
    Quantity(280, 7, Or, "Q"),
    Quantity(282, 7, Or, "S"),
    Var(284, 7, Or, "dPf", "Wsp. mocy zniekształcenia średni"),
    Quantity(286, 7, Or, "Pf"),
    Quantity(288, 7, Or, "tf"),
    Quantity(290, 7, Or, "U12"),
    Quantity(292, 7, Or, "U23"),
    Quantity(294, 7, Or, "U31"),
    Quantity(296, 7, Or, "U123"),
    Quantity(298, 7, Or, "Pav"),
    Var(300, 7, Or, "Qav", "Moc bierna średnia", "Var"),
    Var(302, 7, Or, "Sav", "Moc pozorna uśredniona", "VA"), // description ours
    Var(304, 7, Or, "In", "Prąd w przewodzie neutralnym", "A"), // description ours
    Var(800, 7, Or, "Pdemand", "P Demanda", "W"),
    Var(802, 7, Or, "Qdemand", "Q Demanda", "Var"),
    Var(804, 7, Or, "Sdemand", "S Demanda", "VA"),
    Var(806, 7, Or, "Udemand", "U Demanda", "V"),
    Var(808, 7, Or, "Idemand", "I Demanda", "A"),
    Var(818, 7, Or, "f", nullptr, "Hz", 53596),
}), meter::EnergyVariables(862, 6, Or, 16));

// The Tuvik table, then the Orvel table.
constexpr auto kVariables = Joined(kTuvikVariables, OrvelPhaseRows(), kOrvelTotals);
// Index of the first Orvel row in kVariables; the four aggregation groups point their rows there.
constexpr size_t kOrvel = kTuvikVariables.size();

// Parameter rows. Where a limit or a description is not in the meters' documentation it is ours;
// such rows carry "ours" in their comment.

// Energies: high words shown, low words hidden. The Tuvik's group shows the first ten.
constexpr std::array<TRegisterRow, 12> EnergyRows()
{
    // Twelve names, one per register 4426 to 4437; six texts and six units, one per high-and-low
    // pair.
    constexpr const char* kNames[] = {"EcHp", "EcLp", "EcHo", "EcLo", "EbHl", "EbLl",
                                      "EbHp", "EbLp", "EnSh", "EnSl", "EnPzh", "EnPzl"};
    constexpr const char* kTexts[] = {"Vavizoz czynna pobierana",     "Vavizoz czynna oddawana",
                                      "Vavizoz bierna indukcyjna",    "Vavizoz bierna pojemnościowa",
                                      "Vavizoz pozorna",              "Vavizoz czynna z licznika zew."};
    constexpr const char* kUnits[] = {"kWh", "kWh", "kVarh", "kVarh", "kVAh", "kWh"};
    std::array<TRegisterRow, 12> rows{};
    // Even i is a shown high word (type 3), odd i a hidden low word (type 2), and text and unit
    // come from i / 2: i = 4 gives 4430, "EbHl", "Vavizoz bierna indukcyjna", kVarh.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = i % 2 == 0 ? Row(4426 + int32_t(i), 3 | RO, All, kNames[i], kTexts[i / 2], 0, 0, kUnits[i / 2])
                             : Row(4426 + int32_t(i), 2 | RO, Hidden, kNames[i], "", 0, 0);
    return rows;
}
constexpr auto kEnergies = EnergyRows();

// Numbered groups: one template row per item.
template <size_t N>
constexpr std::array<TRegisterRow, N> NumberedRows(float minimum, float maximum)
{
    std::array<TRegisterRow, N> rows{};
    // All N rows are the same template at register 0; the harmonic groups differ only in their
    // start register and counts.
    rows.fill(Row(0, 4 | RO, All, "Har", "Harmoniczna nr %d", minimum, maximum, "%"));
    return rows;
}

// "s1", "Status 1" to "s5", "Status 5".
constexpr auto kStatusWordTexts = MakeTexts<[](TTextWriter& w) {
    for (int i = 1; i <= 5; ++i) {
        w.Text("s", i);
        w.Text("Status ", i);
    }
}>();

// Status words 1 to N from `reg`.
template <size_t N>
constexpr std::array<TRegisterRow, N> StatusWordRows(int32_t reg, uint32_t type)
{
    // At most five words, as the pool holds ten texts; the uses below take 5, 4 and 3.
    static_assert(2 * N <= kStatusWordTexts.size());
    std::array<TRegisterRow, N> rows{};
    // Word i sits at reg + i with texts 2i and 2i + 1: i = 2 gives reg + 2, "s3", "Status 3"; the
    // limits 0 to 65535 span a whole 16-bit word.
    for (size_t i = 0; i < N; ++i)
        rows[i] = Row(reg + int32_t(i), type, All, kStatusWordTexts[2 * i], kStatusWordTexts[2 * i + 1], 0,
                      65535);
    return rows;
}

// Tuvik only: fourteen rows over 4000 to 4027, the Setup group's 28 registers and 14 items; Uin
// (type 64) and its hidden low word Uinl at 4011 are written together by EncodeParam.
constexpr auto kSetup = std::to_array<TRegisterRow>({
    Row(4000, 2 | rfSecret, Tu, "Sec", "Zabezpieczenie - hasło", 0, 30000),
    Row(4001, 25, Tu, "Tryb", "Tryb pomiaru", 0, 2),
    Row(4008, 29, Tu, "Iin", "Zakres wejściowy prądowy", 0, 1),                  // limits ours
    Row(4010, 64, Tu, "Uin", "Przekładnik - napięcie pierwotne", 1, 1000000, "V"), // limits ours
    Row(4011, 2, Hidden, "Uinl", "", 0, 65535),
    Row(4012, 6, Tu, "Uout", "Przekładnik - napięcie wtórne", 1, 1000, "V"),
    Row(4013, 2, Tu, "Ip", "Przekładnik - prąd pierwotny", 1, 20000, "A"),      // description ours
    Row(4014, 2, Tu, "Iw", "Przekładnik - prąd wtórny", 1, 1000, "A"),         // description ours
    Row(4015, 28, Tu, "time", "Czas uśredniania", 0, 2),
    Row(4016, 17, Tu, "Sync", "Synchronizacja z zegarem", 0, 1),               // ours
    Row(4024, 30, Tu, "En0", "Kasowanie liczników energii", 0, 4),
    Row(4025, 17, Tu, "PA0", "Kasowanie mocy czynnej PAV", 0, 1),
    Row(4026, 17, Tu, "del", "Kasowanie min i max", 0, 1),
    Row(4027, 17, Tu, "Alon", "Sygnalizacja alarmów", 0, 1),                   // ours
});

// Ten rows, then status words 4415 to 4419: fifteen items over 4401 to 4420, the Tuvik Info
// group's 20 registers.
constexpr auto kInfo = Joined(std::to_array<TRegisterRow>({
    Row(4401, 2, All, "id", "ID", 0, 65535),
    Row(4402, 5, All, "boot", "bootloader - wersja", 0, 0),
    Row(4403, 5, All, "prg", "program - wersja", 0, 0),
    Row(4405, 2, All, "kod", "Kod", 0, 65535),                                   // description ours
    Row(4406, 6, All, "Un1", "Napięcie znamionowe 1", 0, 0, "V"),                // description ours
    Row(4407, 6, All, "Un2", "Napięcie znamionowe 2", 0, 0, "V"),                // description ours
    Row(4408, 5, All, "In1", "Prąd znamionowy 1", 0, 0, "A"),                    // description ours
    Row(4409, 5, All, "In2", "Prąd znamionowy 2", 0, 0, "A"),                    // description ours
    Row(4413, 64, All, "Ser", "Numer seryjny", 0, 0),
    Row(4414, 2, Hidden, "Serl", "", 0, 65535),
}), StatusWordRows<5>(4415, 2));

constexpr auto kFerloSetup = meter::RangeSetupRows(Fe, 9999);

// Status words 4116 to 4119, then nine rows up to 4129: thirteen items over the Ferlo Info group's
// 14 registers.
constexpr auto kFerloInfo = Joined(StatusWordRows<4>(4116, 2), std::to_array<TRegisterRow>({
    Row(4120, 64, All, "Ser", "Numer seryjny", 0, 0),
    Row(4121, 2, Hidden, "Serl", "", 0, 65535),
    Row(4122, 5, All, "prg", "program - wersja", 0, 0),
    Row(4123, 5, All, "boot", "bootloader - wersja", 0, 0),
    Row(4124, 2, All, "sd", "Zapełnienie karty SD", 0, 100, "%"),
    Row(4125, 6, All, "arch", "Zapełnienie pamięci", 0, 1000, "%"),
    Row(4127, 6, All, "Un1", "Napięcie znamionowe", 0, 0, "V"),            // description ours
    Row(4128, 5, All, "In1", "Prąd znamionowy 1", 0, 0, "A"),              // description ours
    Row(4129, 5, All, "In2", "Prąd znamionowy 2", 0, 0, "A"),              // description ours
}));

// Taken by the Tuvik's clock group at 4153; the Ferlo's clock group at 4065 takes the same rows
// through Prev.
constexpr auto kClock = std::to_array<TRegisterRow>({
    Row(4153, 2, All, "Sec", "Sekundy", 0, 59),
    Row(4154, 2, All, "hhmm", "Godzina*100+minuta", 0, 2359),
    Row(4155, 2, All, "MMdd", "Miesiąc*100+dzień", 101, 1231),                 // description ours
    Row(4156, 2, All, "Year", "Rok", 2009, 2100),                              // description ours
});

// "  bit15" to "  bit00".
constexpr auto kStatusBitTexts = MakeTexts<[](TTextWriter& w) {
    // TTwoDigits pads to two digits, so the last ones read "  bit09" to "  bit00"; sixteen texts,
    // highest bit first.
    for (int b = 15; b >= 0; --b)
        w.Text("  bit", TTwoDigits{b});
}>();

// A status word and its bits, the highest first, at the group's register.
constexpr std::array<TRegisterRow, 17> StatusRows()
{
    std::array<TRegisterRow, 17> rows{};
    // Row 0 is the whole word in hex (type 65); row i + 1 is bit 15 - i, its bit number held in
    // the minimum: i = 0 gives "  bit15" and 15.
    rows[0] = Row(0, 65, All, "stat", "status", 0, 65535);
    for (size_t i = 0; i < 16; ++i)
        rows[i + 1] = Row(0, 8 | rfBit, All, "", kStatusBitTexts[i], float(15 - int(i)), 0);
    return rows;
}

struct TThdKind {
    const char* name;
    const char* text;
};
// Four kinds by eight quantities give 32 name-and-text pairs, one per ThdRows row.
constexpr TThdKind kThdKinds[] = {{"thd", "THD"}, {"thds", "THDS"}, {"thdg", "THDG"}, {"pwhd", "PWHD"}};
constexpr const char* kThdQuantities[] = {"U1", "U2", "U3", "U123", "I1", "I2", "I3", "I123"};

// "thd_U1", "THD U L1", ..., "pwhd_I123", "PWHD Iavg L123".
constexpr auto kThdTexts = MakeTexts<[](TTextWriter& w) {
    for (const TThdKind& kind : kThdKinds)
        for (const char* q : kThdQuantities) {
            // The digits after the quantity letter, "1" for U1 and "123" for U123; "thds" with
            // "I123" gives "thds_I123" and "THDS Iavg L123".
            const std::string_view phases(q + 1);
            w.Text(kind.name, "_", q);
            if (phases == "123")
                w.Text(kind.text, " ", q[0], "avg L123");
            else
                w.Text(kind.text, " ", q[0], " L", phases);
        }
}>();

// The Orvel's distortion registers: floats over two registers from 950.
constexpr std::array<TRegisterRow, 32> ThdRows()
{
    std::array<TRegisterRow, 32> rows{};
    // Row i sits at 950 + 2i with texts 2i and 2i + 1: i = 9 is the second kind's second quantity,
    // at 968, "thds_U2"; the 32 rows fill the 64 registers 950 to 1013.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = Row(950 + 2 * int32_t(i), 7 | RO, All, kThdTexts[2 * i], kThdTexts[2 * i + 1], 0, 0, "%");
    return rows;
}

// Twelve rows over registers 0 to 11, with status words 3 to 5 in hex (type 65), read by the last
// Orvel group.
constexpr auto kOrvelInfo = Joined(std::to_array<TRegisterRow>({
    Row(0, 2, All, "id", "ID", 0, 65535),
    Row(1, 5, All, "prg", "program - wersja", 0, 0),
    Row(2, 5, All, "mes", "karta - wersja", 0, 0),
}), StatusWordRows<3>(3, 65), std::to_array<TRegisterRow>({
    Row(6, 2, All, "Sec", "Sekundy", 0, 59),
    Row(7, 2, All, "hhmm", "Godzina*100+minuta", 0, 2359),
    Row(8, 2, All, "MMdd", "Miesiąc*100+dzień", 101, 1231),
    Row(9, 2, All, "Year", "Rok", 2009, 2100),
    Row(10, 2, All, "Ser", "Numer seryjny: rrmm", 0, 65535),
    Row(11, 2, All, "Ser1", "Numer seryjny cd: xxxx", 0, 65535),
}));

// The item rows of the groups that read rows of their own, in the order of the groups.
constexpr auto kItems = Joined(
    ExtremeRows<meter::kPhaseExtremes>(7570, All), ExtremeRows<meter::kTotalExtremes>(7600, All),
    ExtremeRows<meter::kThdMeanNames>(7646, All, 7, "%"), ExtremeRows<meter::kThdNames>(7642, All, 7, "%"),
    NumberedRows<50>(1, 1), kSetup, kInfo, kFerloSetup, kFerloInfo, kClock, StatusRows(), ThdRows(),
    NumberedRows<51>(1, 0), kOrvelInfo);

// "status 1" to "status 4".
constexpr auto kStatusGroupNames = MakeTexts<[](TTextWriter& w) {
    // Names of the four status groups each of the Tuvik and the Ferlo has.
    for (int i = 1; i <= 4; ++i)
        w.Text("status ", i);
}>();

// How a group gets its rows: by default the next rows of kItems in turn, so kItems must follow the
// order of those groups; Prev takes the rows of the group before it; From takes those of the group
// numbered in the next field, 7 being the Tuvik's first harmonic group and 25 its first status
// group; Given points at a table.
constexpr TRowsFrom Prev = TRowsFrom::Previous, From = TRowsFrom::Group, Given = TRowsFrom::Given;
// Used by the extremes, energies, the Ferlo clock, the status words and the Orvel tables.
constexpr uint32_t kReadInOrder = gfReadOnly | InOrder;

// clang-format off
constexpr auto kGroups = GroupTable(TItemCount::FieldOrRegisters, kItems, kVariables, {
    {All | gfVariables, "Zmienne Kalverowe", 0, 0, 99, 0, TRowsFrom::None},
    {TuFe | kReadInOrder, "Ekstrema pomiarów",             7568, 30, 30},
    {TuFe | kReadInOrder, "Ekstrema pomiarów cd..",        7598, 38, 38},
    {Tu | kReadInOrder,   "Ekstrema THD",                  7646, 16, 16},
    {Fe | kReadInOrder,   "Ekstrema THD",                  7642, 12, 12},
    {Tu | kReadInOrder,   "Energie",                       4426, 10, 10, 0, Given, 0, kEnergies.data()}, // 10 of the Ferlo's 12
    {Fe | kReadInOrder,   "Energie",                       4104, 12, 12, 0, Given, 0, kEnergies.data()},
    {Tu | Numbered,  "Harmoniczne napięcia U1",       7662, 50, 50},
    {Tu | Numbered,  "Harmoniczne napięcia U2",       7712, 50, 50, 0, Prev},
    {Tu | Numbered,  "Harmoniczne napięcia U3",       7762, 50, 50, 0, Prev},
    {Tu | Numbered,  "Harmoniczne prądu I1",          7812, 50, 50, 0, Prev},
    {Tu | Numbered,  "Harmoniczne prądu I2",          7862, 50, 50, 0, Prev},
    {Tu | Numbered,  "Harmoniczne prądu I3",          7912, 50, 50, 0, Prev},
    {Fe | Numbered,  "Harmoniczne napięcia U1",       7654, 50, 50, 0, From, 7},
    {Fe | Numbered,  "Harmoniczne napięcia U2",       7704, 50, 50, 0, Prev},
    {Fe | Numbered,  "Harmoniczne napięcia U3",       7754, 50, 50, 0, Prev},
    {Fe | Numbered,  "Harmoniczne prądu I1",          7804, 50, 50, 0, Prev},
    {Fe | Numbered,  "Harmoniczne prądu I2",          7854, 50, 50, 0, Prev},
    {Fe | Numbered,  "Harmoniczne prądu I3",          7904, 50, 50, 0, Prev},
    {Tu,             "Parametry trybu Setup",         4000, 28, 14},
    {Tu,             "Info",                          4401, 20, 15},
    {Fe,             "Parametry trybu Setup",         4000, 14, 14},
    {Fe | gfReadOnly, "Info",                         4116, 14, 13},
    {Tu | InOrder,   "Zegar",                         4153, 4,  4},
    {Fe | kReadInOrder,   "Zegar",                         4065, 4,  4,  0, Prev},
    {Tu | kReadInOrder,   kStatusGroupNames[0],            4415, 1,  17},
    {Tu | kReadInOrder,   kStatusGroupNames[1],            4416, 1,  17, 0, Prev},
    {Tu | kReadInOrder,   kStatusGroupNames[2],            4417, 1,  17, 0, Prev},
    {Tu | kReadInOrder,   kStatusGroupNames[3],            4418, 1,  17, 0, Prev},
    {Fe | kReadInOrder,   kStatusGroupNames[0],            4116, 1,  17, 0, From, 25},
    {Fe | kReadInOrder,   kStatusGroupNames[1],            4117, 1,  17, 0, Prev},
    {Fe | kReadInOrder,   kStatusGroupNames[2],            4118, 1,  17, 0, Prev},
    {Fe | kReadInOrder,   kStatusGroupNames[3],            4119, 1,  17, 0, Prev},
    {Or | kReadInOrder,   "Parametry z agregacją 1 s",     200, 106, 53, 0, Given, 0, kVariables.data() + kOrvel},
    {Or | kReadInOrder,   "Parametry z agregacją 3 s",     350, 106, 53, 0, Given, 0, kVariables.data() + kOrvel},
    {Or | kReadInOrder,   "Parametry z agregacją 10 min",  500, 106, 53, 0, Given, 0, kVariables.data() + kOrvel},
    {Or | kReadInOrder,   "Parametry z agregacją 2 h",     650, 106, 53, 0, Given, 0, kVariables.data() + kOrvel},
    {Or | kReadInOrder,   "Rejestry THD, THDS, THDG i PWHD", 950, 64, 32},
    {Or | Numbered,  "Harmoniczne napięcia U1",       1150, 102, 51},
    {Or | Numbered,  "Harmoniczne napięcia U2",       1252, 102, 51, 0, Prev},
    {Or | Numbered,  "Harmoniczne napięcia U3",       1354, 102, 51, 0, Prev},
    {Or | Numbered,  "Harmoniczne prądu I1",          1456, 102, 51, 0, Prev},
    {Or | Numbered,  "Harmoniczne prądu I2",          1558, 102, 51, 0, Prev},
    {Or | Numbered,  "Harmoniczne prądu I3",          1660, 102, 51, 0, Prev},
    {Or | kReadInOrder,   "Info",                          0,   12, 12},
});
// clang-format on

const TKindMask kModels[] = {{kKindTuvik, Tu}, {kKindFerlo, Fe}, {kKindOrvel, Or}};

// Display format by the low byte of the type; bit rows of type 8 are written with the BitRmw
// encoding.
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

// Poll rule per type, with letter and registers per value; types 5 and 6 combine a pair of floats
// with multipliers 100000 and 1000, over 2 and 4 registers.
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

// Encodings for variable writes; types 5 and 6 have no entry here.
const TVariableWrite kVariableWrites[] = {
    {.type = 1, .letter = 'i', .isUnsigned = true}, {.type = 2, .letter = 'i'}, {.type = 3, .letter = 'l', .registers = 2},
    {.type = 4, .letter = 'f'}, {.type = 7, .letter = 'f', .registers = 2}, {.type = 8, .letter = 'w', .registers = 2},
};

// Writes outside 4000 to 4159 are refused; the Ferlo Info group at 4116 to 4129 lies inside that
// span and carries gfReadOnly in its own flags.
const TRegisterSpan kReadOnly[] = {{0, 3999}, {4160, 65535}};

// The n-th name in dataTypeNames, split at \r, is type n: type 5 is "Enfloat" and type 7 "wfloat".
const TDriverFamily kTuvikFamily = meter::MeterFamily({
    .className = kClassTuvik,
    .models = kModels,
    .defaultMask = Tu,
    .rows = kVariables,
    .groups = kGroups,
    .blockCount = 60,
    .blockLimit = 60,
    .formats = kFormats,
    .areas = kAreas,
    .pollTypes = kPollTypes,
    .dataTypeNames = "unsigned int\rint\rwlong\rfloat\rEnfloat\rEnOrvel\rwfloat\rrfloat",
    .readOnlyRegisters = kReadOnly,
    .variableTypes = kVariableWrites,
});

} // namespace

const TDriverFamily& TuvikFamily() { return kTuvikFamily; }

TTuvik::TTuvik(const char* name, const char* description, int32_t kindCode)
    : TDriver(TuvikFamily(), name, description, kindCode) {}

TZmienna* TTuvik::Clone() const { return new TTuvik(*this); }

int TTuvik::EncodeParam(const TParamGroup& g, const TRegisterRow& row, const char* text, TWireValue& wire,
                        uint8_t& function, int& registers)
{
    // Only rows whose type has 64 in its low byte take this path, such as Uin at 4010 or Ser at
    // 4413 and 4120; every other type goes to the engine.
    if ((row.type & 0xFF) != kType32)
        return TDriver::EncodeParam(g, row, text, wire, function, registers);
    // A 32-bit number over the row's register and the next, in one request.
    double value = 0.0;
    int64_t raw = 0;
    // Text ParseWriteNumber cannot read, a value RoundToRange rejects against scaleOrMin and
    // offsetOrMax, or one EncodeWire cannot encode as 'l' all end as wsLimits, with function and
    // registers left as they were.
    if (!ParseWriteNumber(text, value) || !RoundToRange(value, row.scaleOrMin, row.offsetOrMax, raw)
        || !EncodeWire('l', true, double(raw), wire))
        return wsLimits;
    // Function 16 over two registers sends the row's register and the hidden low-word row after it
    // in one request; for Uin (1 to 1000000), "230000" needs both words.
    function = 16;
    registers = 2;
    return wsWritten;
}

int TTuvik::WriteVariable(int id, const char* text, std::string& message)
{
    // The child whose register is id; when there is none, the check below is skipped.
    const TZmienna* v = ChildWithRegister(id);
    // Energy children (kind 5 or 6) get wsFailed while the link state lies from kCommUnknown to
    // kCommOk; in other states, and for other children, the engine decides.
    if (v && (v->kind == 5 || v->kind == 6) && CommState() >= kCommUnknown && CommState() <= kCommOk)
        return FinishWrite(wsFailed, message);
    return TDriver::WriteVariable(id, text, message);
}

} // namespace kalvero
