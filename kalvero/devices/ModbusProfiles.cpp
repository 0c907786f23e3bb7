// The register profiles of the catalogue's ready-made generic Modbus devices. Each profile is a
// table of register rows and the head it gives the device; one function applies any of them.
// Scale 1 and offset 0 throughout. Rows whose model bits no profile takes never become
// variables and are left out.
#include <span>
#include <string>

#include "kalvero/devices/Modbus.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"

namespace kalvero {

namespace {

// Model bits sit above the low byte that holds the data type. kUlvan rows carry U, O or both, and
// a profile's mask selects its model's rows.
constexpr uint32_t U = 256;          // first model of a shared table
// Ulvano takes the rows with this bit. At 7022 the two models differ only in the unit: °C for U
// and none for O.
constexpr uint32_t O = 512;          // second model
// Sets zfWritable on the variable. The Modbus value write refuses a child without it as read-only.
constexpr uint32_t W = 0x1000;       // the variable is writable
// Takes effect only when the row also has rowText. The profile's Join decides the order of the two
// texts.
constexpr uint32_t J = 0x2000;       // the description joins the row's own text

// One variable of a profile. Apply turns it into a TZmiennaNum whose register is reg and whose
// data type is the low byte of type.
struct ProfileRow {
    int32_t reg;
    // For example, 6 | U | J | W is 0x3106, which gives data type 6.
    uint32_t type;           // low byte the data type, then model bits, W and J
    const char* name;
    const char* unit;        // null: none
    // Converted to CP1250 before it reaches the variable.
    const char* description; // UTF-8
    // Used only with J, and converted to CP1250 like the description.
    const char* rowText;     // joined to the description when the row carries J
};

// With Cidvo's RowFirst, "K1-" and "Start/stop programu" give "K1-Start/stop programu". With
// Wobra's DescriptionFirst, "Wejście 1" and " k1" give "Wejście 1 k1".
enum class Join {
    RowFirst,         // the row's text, then the description
    DescriptionFirst, // the description, then the row's text
};

struct Profile {
    const char* name;
    // A string-table id loaded with LoadStr. Several profiles share 53244 and are told apart by
    // their suffix.
    uint16_t descriptionId;
    const char* suffix; // appended to the string-table text; may be null
    // Written to the device's blockLimit. BlockCount stops a block at the first child whose
    // register lies this far or further from the block's first register.
    int32_t blockLimit;
    uint32_t mask;      // 0: every row
    Join join;
    // Rows are kept in ascending register order, because the block read walks children in list
    // order and compares each child's register with a running register.
    std::span<const ProfileRow> rows;
};

// clang-format off
const ProfileRow kUlvan[] = {
    {7000, 6 | U | O, "Id",    nullptr, "Identyfikator", nullptr},
    {7002, 6 | U | O, "Stat",  nullptr, "Status", nullptr},
    {7004, 6 | U | O, "WyA",   "%",     "Wyjście analogowe", nullptr},
    {7006, 6 | U | O, "Min",   nullptr, "Wartość minimalna", nullptr},
    {7008, 6 | U | O, "Max",   nullptr, "Wartość maksymalna", nullptr},
    {7010, 6 | U | O, "Curr",  nullptr, "Wartość bieżąca", nullptr},
    {7012, 6 | U | O, "hour",  nullptr, "Aktualny czas", nullptr},
    {7014, 6 | U | O, "Year",  nullptr, "Rok", nullptr},
    {7016, 6 | U | O, "Data",  nullptr, "Miesiąc i dzień w formacie MM,DD", nullptr},
    {7018, 6 | U | O, "Arch",  "%",     "Stopień zapełnienia pamięci archiwum", nullptr},
    {7020, 6 | U | O, "Inp",   nullptr, "Wartość mierzona – nie przeliczona", nullptr},
    {7022, 6 | U,     "Inp2",  "°C",    "Wejście dodatkowe", nullptr},
    {7022, 6 | O,     "Inp2",  nullptr, "Wejście dodatkowe", nullptr},
    {7024, 6 | U | O, "Disp2", nullptr, "Druga wartość wyświetlana", nullptr},
    {7030, 6 | O,     "Inp2c", nullptr, "Wejście dodatkowe - przeliczone", nullptr},
    {7032, 6 | O,     "Min2",  nullptr, "Wartość minimalna", nullptr},
    {7034, 6 | O,     "Max2",  nullptr, "Wartość maksymalna", nullptr},
};

// Twenty type-6 rows two registers apart, from 7000 to 7038. The span 38 is below the limit 40,
// and the count is 38 + 2 = 40 registers, so one block holds them all unless the reply data area
// forces a split.
const ProfileRow kUlvanP[] = {
    {7000, 6 | U, "U",    "V",    "Napięcie skuteczne", nullptr},
    {7002, 6 | U, "I",    "A",    "Prąd skuteczny", nullptr},
    {7004, 6 | U, "P",    "W",    "Moc czynna", nullptr},
    {7006, 6 | U, "Q",    "VAr",  "Moc bierna", nullptr},
    {7008, 6 | U, "S",    "VA",   "Moc pozorna", nullptr},
    {7010, 6 | U, "PF",   nullptr, "Współczynnik mocy czynnej", nullptr},
    {7012, 6 | U, "tg",   nullptr, "Stosunek mocy biernej do czynnej", nullptr},
    {7014, 6 | U, "Freq", "Hz",   "Częstotliwość", nullptr},
    {7016, 6 | U, "Pav",  "W",    "Moc czynna średnia", nullptr},
    {7018, 6 | U, "Sav",  "VA",   "Moc pozorna uśredniona", nullptr},
    {7020, 6 | U, "Iav",  "A",    "Prąd uśredniony", nullptr},
    {7022, 6 | U, "cos",  nullptr, "Cosinus kąta pomiędzy U i I", nullptr},
    {7024, 6 | U, "thdU", "%",    "THD U", nullptr},
    {7026, 6 | U, "thdI", "%",    "THD I", nullptr},
    {7028, 6 | U, "T",    "°C",   "Temperatura", nullptr},
    {7030, 6 | U, "EnPi", "Wh",   "Vavizoz czynna(EnP) pobierana", nullptr},
    {7032, 6 | U, "EnPo", "Wh",   "Vavizoz czynna(EnP) oddawana", nullptr},
    {7034, 6 | U, "EnQl", "varh", "Vavizoz bierna(EnQ) indukcyjna", nullptr},
    {7036, 6 | U, "EnQc", "varh", "Vavizoz bierna(EnQ) pojemnościowa", nullptr},
    {7038, 6 | U, "EnS",  "VAh",  "Vavizoz pozorna", nullptr},
};

// Registers 7022 to 7026 and 7036 have no row. A block reads and drops them one register at a
// time, so the later values keep their places.
const ProfileRow kUlvanH[] = {
    {7000, 6 | U, "U",     "V",   "Napięcie", nullptr},
    {7002, 6 | U, "I",     "A",   "Prąd", nullptr},
    {7004, 6 | U, "P",     "W",   "Moc", nullptr},
    {7006, 6 | U, "dU",    "V",   "Zmiana napięcia", nullptr},
    {7008, 6 | U, "dI",    "A",   "Zmiana prądu", nullptr},
    {7010, 6 | U, "ts",    "s",   "Licznik czasu [s]", nullptr},
    {7012, 6 | U, "thm",   nullptr, "Licznik czasu [h.m]", nullptr},
    {7014, 6 | U, "C",     "Ah",  "Pojemność", nullptr},
    {7016, 6 | U, "Pav",   "W",   "Moc uśredniona", nullptr},
    {7018, 6 | U, "Uav",   "V",   "Napięcie uśrednione", nullptr},
    {7020, 6 | U, "Iav",   "A",   "Prąd uśredniony", nullptr},
    {7028, 6 | U, "T",     "°C",  "Temperatura", nullptr},
    {7030, 6 | U, "EnPi",  "Wh",  "Vavizoz pobierana", nullptr},
    {7032, 6 | U, "EnPo",  "Wh",  "Vavizoz oddawana", nullptr},
    {7034, 6 | U, "EnSum", "Wh",  "Suma Energii", nullptr},
    {7038, 6 | U, "EnDif", "Wh",  "Różnica energii", nullptr},
};

// Two bands: 7000 to 7020 and the program rows from 7600. The 580-register span from 7000 to 7600
// exceeds the limit 126, so a new block starts at 7600. That block's span 48 plus 2 gives 50
// registers.
const ProfileRow kCidvo[] = {
    {7000, 6 | U,         "We1",        nullptr, "wartość mierzona na wejściu 1", nullptr},
    {7002, 6 | U,         "We2",        nullptr, "wartość mierzona na wejściu 2", nullptr},
    {7004, 6 | U,         "We3",        nullptr, "wartość mierzona na wejściu 3", nullptr},
    {7006, 6 | U,         "PV1",        nullptr, "wartość regulowana w kanale 1", nullptr},
    {7008, 6 | U,         "SP1",        nullptr, "wartość zadana chwilowa w kanale 1", nullptr},
    {7010, 6 | U,         "h1",         "%",     "wartość sterująca toru I w kanale 1", nullptr},
    {7012, 6 | U,         "c1",         "%",     "wartość sterująca toru II w kanale 1", nullptr},
    {7014, 6 | U,         "PV2",        nullptr, "wartość regulowana w kanale 2", nullptr},
    {7016, 6 | U,         "SP2",        nullptr, "wartość zadana chwilowa w kanale 2", nullptr},
    {7018, 6 | U,         "h2",         "%",     "wartość sterująca toru I w kanale 2", nullptr},
    {7020, 6 | U,         "c2",         "%",     "wartość sterująca toru II w kanale 2", nullptr},
    {7600, 6 | U | J | W, "K1_prg",     nullptr, "Numer programu do realizacji(0-pr01)", "K1-"},
    {7602, 6 | U | J | W, "K1_start",   nullptr, "Start/stop programu", "K1-"},
    {7604, 6 | U | J | W, "K1_blo",     nullptr, "Zatrzymanie naliczania wartości zadanej", "K1-"},
    {7606, 6 | U | J | W, "K1_odc",     nullptr, "Realizowany odcinek(0-pierwszy)", "K1-"},
    {7608, 6 | U | J,     "K1_stat",    nullptr, "Status regulacji", "K1-"},
    {7610, 6 | U | J,     "K1_lcyc",    nullptr, "Liczba cykli, jaka pozostała do końca", "K1-"},
    {7612, 6 | U | J,     "K1_todc",    "s",     "Czas, jaki upłynął w odcinku", "K1-"},
    {7614, 6 | U | J,     "K1_tendOdc", "s",     "Czas do końca odcinka", "K1-"},
    {7618, 6 | U | J,     "K1_tendPrg", "s",     "Czas do końca programu", "K1-"},
    {7630, 6 | U | J | W, "K2_prg",     nullptr, "Numer programu do realizacji(0-pr01)", "K2-"},
    {7632, 6 | U | J | W, "K2_start",   nullptr, "Start/stop programu", "K2-"},
    {7634, 6 | U | J | W, "K2_blo",     nullptr, "Zatrzymanie naliczania wartości zadanej", "K2-"},
    {7636, 6 | U | J | W, "K2_odc",     nullptr, "Realizowany odcinek(0-pierwszy)", "K2-"},
    {7638, 6 | U | J,     "K2_stat",    nullptr, "Status regulacji", "K2-"},
    {7640, 6 | U | J,     "K2_lcyc",    nullptr, "Liczba cykli, jaka pozostała do końca", "K2-"},
    {7642, 6 | U | J,     "K2_todc",    "s",     "Czas, jaki upłynął w odcinku", "K2-"},
    {7644, 6 | U | J,     "K2_tendOdc", "s",     "Czas do końca odcinka", "K2-"},
    {7648, 6 | U | J,     "K2_tendPrg", "s",     "Czas do końca programu", "K2-"},
};

// Type 6 throughout. The unused registers 7014 to 7018 are read and dropped within blocks of at
// most 100 registers.
const ProfileRow kTavik[] = {
    {7000, 6 | U, "T",      "°C",   "Temperatura", nullptr},
    {7002, 6 | U, "RH",     "%",    "Wilgotność względna", nullptr},
    {7004, 6 | U, "DP",     "°C",   "Punkt rosy", nullptr},
    {7006, 6 | U, "AH",     "g/m3", "Wilgotność bezwzględna", nullptr},
    {7008, 6 | U, "Tw",     "°C",   "Temperatura termometru mokrego", nullptr},
    {7010, 6 | U, "Ppn",    "hPA",  "Ciśnienie pary nasyconej", nullptr},
    {7012, 6 | U, "Ew",     nullptr, "Entalpia właściwa", nullptr},
    {7020, 6 | U, "MinT",   "°C",   "Minimum temperatury", nullptr},
    {7022, 6 | U, "MaxT",   "°C",   "Maksimum temperatury", nullptr},
    {7024, 6 | U, "MinRH",  "%",    "Minimum wilgotności względnej", nullptr},
    {7026, 6 | U, "MaxRH",  "%",    "Maksimum wilgotności względnej", nullptr},
    {7028, 6 | U, "MinDP",  "°C",   "Minimum punktu rosy", nullptr},
    {7030, 6 | U, "MaxDP",  "°C",   "Maksimum punktu rosy", nullptr},
    {7032, 6 | U, "Min_AH", "g/m3", "Minimum wilgotności bezwzględnej", nullptr},
    {7034, 6 | U, "Max_AH", "g/m3", "Maksimum wilgotności bezwzględnej", nullptr},
    {7036, 6 | U, "Id",     nullptr, "Identyfikator", nullptr},
    {7038, 6 | U, "Status", nullptr, "Status", nullptr},
};

// Type 4 holds 32 bits in one register number, so these rows are one register apart. Each row's
// description gets its row text appended.
const ProfileRow kWobra[] = {
    {7516, 4 | U | J, "W1k1", nullptr, "Wejście 1", " k1"},
    {7517, 4 | U | J, "W1k2", nullptr, "Wejście 1", " k2"},
    {7518, 4 | U | J, "W2k1", nullptr, "Wejście 2", " k1"},
    {7519, 4 | U | J, "W2k2", nullptr, "Wejście 2", " k2"},
    {7520, 4 | U | J, "W3k1", nullptr, "Wejście 3", " k1"},
    {7521, 4 | U | J, "W3k2", nullptr, "Wejście 3", " k2"},
    {7522, 4 | U | J, "W4k1", nullptr, "Wejście 4", " k1"},
    {7523, 4 | U | J, "W4k2", nullptr, "Wejście 4", " k2"},
    {7524, 4 | U | J, "WF1",  nullptr, "Wartość wyliczona", " 1"},
    {7525, 4 | U | J, "WF2",  nullptr, "Wartość wyliczona", " 2"},
};

// Types 4 and 5 both belong to the 32-bit register group, so they can share a block. A type-5
// energy takes two register numbers, hence 7513, 7515 and so on, and its value is the first float
// times 100000 plus the second. The span 7539 - 7500 = 39 fits below the limit 40.
const ProfileRow kPelmoP[] = {
    {7500, 4 | U, "U",      "V",     "Napięcie skuteczne", nullptr},
    {7501, 4 | U, "I",      "A",     "Prąd skuteczny", nullptr},
    {7502, 4 | U, "P",      "W",     "Moc czynna", nullptr},
    {7503, 4 | U, "Q",      "VAr",   "Moc bierna", nullptr},
    {7504, 4 | U, "S",      "VA",    "Moc pozorna", nullptr},
    {7505, 4 | U, "PF",     nullptr, "Współczynnik mocy czynnej", nullptr},
    {7506, 4 | U, "Tg",     nullptr, "Stosunek mocy biernej do czynnej", nullptr},
    {7507, 4 | U, "Freq",   "Hz",    "Częstotliwość", nullptr},
    {7508, 4 | U, "Pav",    "W",     "Moc czynna 15 minutowa", nullptr},
    {7511, 4 | U, "cos_UI", nullptr, "Cos() kąta U1 i I1", nullptr},
    {7512, 4 | U, "Fi",     "st.",   "Przesunięcie fazowe", nullptr},
    {7513, 5 | U, "EnPi",   "kWh",   "Vavizoz czynna(EnP) pobierana", nullptr},
    {7515, 5 | U, "EnPo",   "kWh",   "Vavizoz czynna(EnP) oddawana", nullptr},
    {7517, 5 | U, "EnQl",   "kVarh", "Vavizoz bierna(EnQ) indukcyjna", nullptr},
    {7519, 5 | U, "EnQc",   "kVarh", "Vavizoz bierna(EnQ) pojemnościowa", nullptr},
    {7521, 5 | U, "EnS",    "VAh",   "Vavizoz pozorna", nullptr},
    {7529, 4 | U, "An",     "mA",    "Wysterowanie wyjścia analogowego 1", nullptr},
    {7531, 4 | U, "Pzam",   "%",     "Moc zamówiona wykorzystana", nullptr},
    {7532, 4 | U, "I_1f",   "A",     "I/3", nullptr},
    // The string-table text of this row wins over its own text "Sec".
    {7533, 4 | U, "Sec",    nullptr, "Sekundy", nullptr},
    {7534, 4 | U, "hhmm",   nullptr, "Godziny.Minuty", nullptr},
    {7535, 4 | U, "mmdd",   nullptr, "Miesiąc.Dzień", nullptr},
    {7536, 4 | U, "Year",   nullptr, "Rok", nullptr},
    {7538, 4 | U, "Stat1",  nullptr, "Status 1", nullptr},
    {7539, 4 | U, "Stat2",  nullptr, "Status 2", nullptr},
};

// Type 7 rows with no model bits. The profile's mask 0 keeps them all, and 788 - 768 + 2 = 22
// registers fit the limit 50.
const ProfileRow kCountis[] = {
    {768, 7, "M1", nullptr, "Miernik 1", nullptr},
    {770, 7, "M2", nullptr, "Miernik 2", nullptr},
    {772, 7, "M3", nullptr, "Miernik 3", nullptr},
    {774, 7, "M4", nullptr, "Miernik 4", nullptr},
    {776, 7, "M5", nullptr, "Miernik 5", nullptr},
    {778, 7, "M6", nullptr, "Miernik 6", nullptr},
    {780, 7, "M7", nullptr, "Miernik 7", nullptr},
    {782, 7, "P1", nullptr, "Moc 1", nullptr},
    {784, 7, "P2", nullptr, "Moc 2", nullptr},
    {786, 7, "P3", nullptr, "Moc 3", nullptr},
    {788, 7, "P4", nullptr, "Moc 4", nullptr},
};

// Each name is the key one builder below looks up. UlvanU and Ulvano share kUlvan and differ only
// in their mask.
const Profile kProfiles[] = {
    {"UlvanU",  53244, nullptr,   40,  U, Join::RowFirst,         kUlvan},
    {"Ulvano",  53244, nullptr,   40,  O, Join::RowFirst,         kUlvan},
    {"UlvanP",  53244, " UlvanP", 40,  U, Join::RowFirst,         kUlvanP},
    {"UlvanH",  53244, " UlvanH", 40,  U, Join::RowFirst,         kUlvanH},
    {"Cidvo",   53804, nullptr,   126, U, Join::RowFirst,         kCidvo},
    {"Tavik",   53244, " Tavik",  100, U, Join::RowFirst,         kTavik},
    {"Wobra",   54186, " Wobra",  40,  U, Join::DescriptionFirst, kWobra},
    {"PelmoP",  55300, " PelmoP", 40,  U, Join::RowFirst,         kPelmoP},
    {"Countis", 51041, nullptr,   50,  0, Join::RowFirst,         kCountis},
};
// clang-format on

void Apply(const Profile& p, TSlownik& device)
{
    // Sets the device's head first, then adds one child for each row that is kept.
    device.SetName(p.name);
    // For example, PelmoP gets the text of string 55300 followed by " PelmoP". A null suffix
    // leaves the string-table text as it is.
    std::string description(LoadStr(p.descriptionId));
    if (p.suffix)
        description.append(p.suffix);
    device.SetDescription(description.c_str());
    // Replaces the device's current limit, such as the 10 that a TModbus is constructed with.
    device.blockLimit = p.blockLimit;
    for (const ProfileRow& r : p.rows) {
        // A nonzero mask keeps only rows that share a bit with it. For UlvanU (mask U), the O-only
        // rows at 7022 and 7030 to 7034 are dropped. Mask 0 keeps every row.
        if (p.mask && !(r.type & p.mask))
            continue;
        // Descriptions and units are UTF-8 in the tables and CP1250 on the variable.
        const std::string text = platform::utf8ToCp1250(r.description);
        const std::string unit = r.unit ? platform::utf8ToCp1250(r.unit) : std::string();
        // Strips the model bits, W and J, so 0x3106 gives 6. Only the data type reaches the
        // reading row.
        const int32_t type = int32_t(r.type & 0xFF);
        // A missing unit is passed as null, not as an empty string.
        const TRegisterRow row = Reading(r.reg, uint32_t(type), r.name, text.c_str(), r.unit ? unit.c_str() : nullptr);
        auto* v = new TZmiennaNum(row, type);
        // Only the four program-control rows of each Cidvo channel carry W, and every other row
        // stays read-only.
        if (r.type & W)
            v->SetFlags(zfWritable, 1);
        // A J row without rowText keeps the plain description from the reading row.
        if ((r.type & J) && r.rowText) {
            const std::string own = platform::utf8ToCp1250(r.rowText);
            const std::string joined = p.join == Join::RowFirst ? own + text : text + own;
            // Replaces the description the reading row gave the variable.
            v->SetDescription(joined.c_str());
        }
        // The device receives the variable allocated above.
        device.AddChild(v);
    }
}

// A linear search by exact name. A name not in kProfiles falls back to the first profile, UlvanU.
const Profile& ProfileNamed(std::string_view name)
{
    for (const Profile& p : kProfiles)
        if (name == p.name)
            return p;
    // Reached only for a name missing from kProfiles.
    return kProfiles[0];
}

} // namespace

// Every name the builders pass is in kProfiles, so each builder gets its own profile.
void BuildUlvanUTemplate(TSlownik& d) { Apply(ProfileNamed("UlvanU"), d); }
// Same table as UlvanU, filtered by O instead of U.
void BuildUlvanoTemplate(TSlownik& d) { Apply(ProfileNamed("Ulvano"), d); }
void BuildUlvanPTemplate(TSlownik& d) { Apply(ProfileNamed("UlvanP"), d); }
void BuildUlvanHTemplate(TSlownik& d) { Apply(ProfileNamed("UlvanH"), d); }
void BuildCidvoTemplate(TSlownik& d) { Apply(ProfileNamed("Cidvo"), d); }
void BuildTavikTemplate(TSlownik& d) { Apply(ProfileNamed("Tavik"), d); }
void BuildWobraTemplate(TSlownik& d) { Apply(ProfileNamed("Wobra"), d); }
void BuildPelmoPTemplate(TSlownik& d) { Apply(ProfileNamed("PelmoP"), d); }
// Countis has no suffix, so its description is the text of string 51041 alone.
void BuildCountisTemplate(TSlownik& d) { Apply(ProfileNamed("Countis"), d); }

} // namespace kalvero
