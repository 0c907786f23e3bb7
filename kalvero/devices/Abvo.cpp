/*
 * Describes one family of eight meter models as constant tables and hands them to the generic
 * TDriver. Every row and group carries a set of model bits, and kModels pairs each kind code with
 * its bit, so one set of tables serves all eight models. kVariables holds the polled readings.
 * kGroups lists the parameter groups the dialog shows: per model, the settings blocks from 4000 up
 * and the read-only minimum, maximum, time, harmonic and energy groups from 7500 up. kFormats,
 * kAreas, kPollTypes and kVariableTypes tell, per type code or register range, how values are
 * read, shown and written. AbvoFamily exposes the bundle, TAbvo builds drivers on it, and
 * HarmonicGroupsOf names the kGroups entries that hold THD and harmonic tables for each kind.
 */
#include "kalvero/devices/Abvo.h"

#include <climits>

#include "kalvero/devices/MeterRows.h"

namespace kalvero {

namespace {

// Model masks.
constexpr uint32_t kAbvo = 256, kQuila = 512, k138 = 1024, kQuilaA = 2048, kAbvoA = 4096, kHudra = 8192,
                   kHudraHar = 16384, kNevrik = 32768;
// The eight model bits, 256 through 32768, add up to 0xFF00, so kEvery stands for every model. M
// and P OR the model bits into the same word as the type code, and the plain type codes used here
// (2 to 19) stay below 256.
constexpr uint32_t kEvery = 0xFF00;
// Used for groups that seven models share. The Nevrik gets its own copy of the readings group as
// the last entry of kGroups, with the same id 51930.
constexpr uint32_t kAllButNevrik = kEvery & ~kNevrik;
// These are the five models whose THD and harmonic groups sit at the registers written in the
// rows. The HudraHar has its own entries at lower registers instead, and the Hudra and the Nevrik
// have none.
constexpr uint32_t kHarmonics = kAbvo | kQuila | k138 | kQuilaA | kAbvoA;
// The low halves of the Nevrik's counters: shown to no Nevrik (the other models never see the
// group).
constexpr uint32_t kLowHalf = kAllButNevrik;

// Builds a polled reading: the type is fixed at 4 and ORed with the model bits, the description is
// left empty and `id` is passed on. A null unit, as for Pf1 or tf1, goes to Reading as it stands.
constexpr TRegisterRow M(int32_t reg, const char* name, const char* unit, uint16_t id, uint32_t models)
{
    return Reading(reg, 4 | models, name, "", unit, id);
}

// A parameter item: minimum and maximum in the scale and offset fields.
constexpr TRegisterRow P(int32_t reg, uint32_t type, const char* name, float minimum, float maximum, const char* unit,
                         const char* description, uint32_t models = kEvery)
{
    // P's parameter order differs from Setting's: Setting takes the description before the limits
    // and the unit last. Rows default to kEvery, so a row is narrowed only where a table needs it,
    // as EcL and EbL are in kSetup49.
    return Setting(reg, type | models, name, description, minimum, maximum, unit);
}

// clang-format off
constexpr uint32_t kNoHudras = kEvery & ~(kHudra | kHudraHar);
// The first 34 rows run without a gap from 7500 to 7533, which is what the two readings groups
// (base 7500, count 34) show. The THD rows of both register layouts and the four Nevrik counters
// come after them, so only the family's row list (`.rows`) reaches those. Each THD name appears
// twice with disjoint masks, so a model sees only one copy. U123 is hidden from both Hudras.
constexpr TRegisterRow kVariables[] = {
    M(7500, "U1", "V", 51364, kEvery), M(7501, "I1", "A", 51365, kEvery), M(7502, "P1", "W", 51366, kEvery),
    M(7503, "Q1", "VAr", 51367, kEvery), M(7504, "S1", "VA", 51368, kEvery), M(7505, "Pf1", nullptr, 51369, kEvery),
    M(7506, "tf1", nullptr, 51370, kEvery),
    M(7507, "U2", "V", 51371, kEvery), M(7508, "I2", "A", 51372, kEvery), M(7509, "P2", "W", 51373, kEvery),
    M(7510, "Q2", "VAr", 51374, kEvery), M(7511, "S2", "VA", 51375, kEvery), M(7512, "Pf2", nullptr, 51376, kEvery),
    M(7513, "tf2", nullptr, 51377, kEvery),
    M(7514, "U3", "V", 51378, kEvery), M(7515, "I3", "A", 51379, kEvery), M(7516, "P3", "W", 51380, kEvery),
    M(7517, "Q3", "VAr", 51381, kEvery), M(7518, "S3", "VA", 51382, kEvery), M(7519, "Pf3", nullptr, 51383, kEvery),
    M(7520, "tf3", nullptr, 51384, kEvery),
    M(7521, "Us", "V", 51385, kEvery), M(7522, "Is", "A", 51386, kEvery), M(7523, "P", "W", 51387, kEvery),
    M(7524, "Q", "VAr", 51388, kEvery), M(7525, "S", "VA", 51389, kEvery), M(7526, "Pf", nullptr, 51390, kEvery),
    M(7527, "tf", nullptr, 51391, kEvery), M(7528, "f", "Hz", 51392, kEvery), M(7529, "U12", "V", 51393, kEvery),
    M(7530, "U23", "V", 51394, kEvery), M(7531, "U31", "V", 51395, kEvery), M(7532, "U123", "V", 51396, kNoHudras),
    M(7533, "Pav", "W", 51397, kEvery),
    M(7612, "THD_U1", "%", 51398, kHarmonics), M(7613, "THD_U2", "%", 51399, kHarmonics),
    M(7614, "THD_U3", "%", 51400, kHarmonics), M(7615, "THD_I1", "%", 51401, kHarmonics),
    M(7616, "THD_I2", "%", 51402, kHarmonics), M(7617, "THD_I3", "%", 51403, kHarmonics),
    M(7541, "THD_U1", "%", 51404, kHudraHar), M(7542, "THD_U2", "%", 51405, kHudraHar),
    M(7543, "THD_U3", "%", 51406, kHudraHar), M(7544, "THD_I1", "%", 51407, kHudraHar),
    M(7545, "THD_I2", "%", 51408, kHudraHar), M(7546, "THD_I3", "%", 51409, kHudraHar),
    M(7556, "EnPCnt", nullptr, 51410, kNevrik), M(7557, "EnP", "kWh", 51411, kNevrik),
    M(7558, "EnBCnt", nullptr, 51412, kNevrik), M(7559, "EnB", "kVarh", 51413, kNevrik),
};

// Parameter items, group by group. Texts the rows repeat from their names, the texts of the
// "(1-tak)" switches, the limits of rows marked "own" and the units of the extremes are ours;
// names, registers, types and the other limits are the meters'. Items from 7500 up are
// read-only; their registers serve no read.
constexpr TRegisterRow kSetup0[] = {
    P(4000, 2, "tr_I", 1, 20000, nullptr, "Przekładnia przekładnika prądowego"),
    P(4001, 2, "tr_U", 1, 4000, nullptr, "Przekładnia przekładnika napięciowego"),
    P(4002, 10, "Ao_n", 0, 34, nullptr, "Wielkość na wyjściu ciągłym"),
    P(4003, 2, "Ao_L", 80, 120, "%", "Ao_L"),  // own limits and text
    P(4004, 14, "Ao_O", 0, 1, nullptr, "Zakres wyjścia ciągłego"),
    P(4005, 11, "Po_n", 35, 37, nullptr, "Wielkość na wyjściu impulsowym"),
    P(4006, 2, "Po_c", 0, 9999, nullptr, "Po_c"),  // own limits and text
    P(4007, 12, "PI_n", 38, 40, nullptr, "Wielkość na wejściu impulsowym"),
    P(4008, 2, "PI_c", 1, 9999, nullptr, "PI_c"),  // own limits and text
    P(4009, 2, "PI_O", 0, 1, nullptr, "Zerowanie licznika impulsów (1-tak)"),
    P(4010, 2, "EnPO", 0, 1, nullptr, "Zerowanie licznika EnP (1-tak)"),
    P(4011, 2, "EnQO", 0, 1, nullptr, "Zerowanie licznika EnQ (1-tak)"),
    P(4012, 2, "EnSO", 0, 1, nullptr, "Zerowanie licznika EnS (1-tak)"),
    P(4013, 2, "PA_O", 0, 1, nullptr, "Zerowanie mocy Pav (1-tak)"),
    P(4014, 2, "PA_t", 1, 3, nullptr, "Czas uśredniania mocy Pav(1-15,2-30,3-60min)"),
    P(4015, 2, "PA_S", 0, 1, nullptr, "PA_S"),  // own limits and text
    P(4016, 2 | rfSecret, "SECU", 0, 9999, nullptr, "Zmiana kodu dostępu"),
};
// Three alarms of three rows each (quantity, on, off) at 4017–4025, then the delay at 4026, which
// the group's count of 10 covers exactly. The quantity rows use type 10 with 0–34 limits, like
// Ao_n.
constexpr TRegisterRow kAlarms1[] = {
    P(4017, 10, "A1_n", 0, 34, nullptr, "A1_n"),  // own limits and text
    P(4018, 2, "A1on", 0, 120, nullptr, "A1on"),  // own limits and text
    P(4019, 2, "A1oF", 0, 120, nullptr, "A1oF"),  // own limits and text
    P(4020, 10, "A2_n", 0, 34, nullptr, "A2_n"),  // own limits and text
    P(4021, 2, "A2on", 0, 120, nullptr, "A2on"),  // own limits and text
    P(4022, 2, "A2oF", 0, 120, nullptr, "A2oF"),  // own limits and text
    P(4023, 10, "A3_n", 0, 34, nullptr, "A3_n"),  // own limits and text
    P(4024, 2, "A3on", 0, 120, nullptr, "A3on"),  // own limits and text
    P(4025, 2, "A3oF", 0, 120, nullptr, "A3oF"),  // own limits and text
    P(4026, 2, "Aldt", 0, 100, nullptr, "Zwłoka w działaniu alarmów"),
};
// Going by the limits and texts, the date and time are packed as decimal numbers: 1231 is month
// 12, day 31, and 2400 is hour 24, minute 00, so 5 March is written as 305. The same three rows
// recur at 4036, 4022 and 4016 in the other models' tables.
constexpr TRegisterRow kClock2[] = {
    P(4027, 2, "Year", 1998, 2083, nullptr, "Rok"),
    P(4028, 2, "MonDay", 1, 1231, nullptr, "Data-miesiąc,dzień"),
    P(4029, 2, "HourMin", 0, 2400, nullptr, "Czas-godzina,minuta"),
};
// One register whose three low bits stand for the three relays, as its text says. The limit of 7
// is the largest three-bit value (binary 111).
constexpr TRegisterRow kRelays3[] = {
    P(4030, 2, "ALR", 0, 7, nullptr, "Wyjścia przekaźnikowe (b2b1b0=P3P2P1)"),
};
// The harmonics switch at 4031 is the last register of the Abvo and 138 settings. The groups
// before it cover 4000–4030 without a gap.
constexpr TRegisterRow kHarm4[] = {
    P(4031, 2, "Harm", 0, 1, nullptr, "Harmoniczne (1-Zał,0-Wył)"),
};
// kParams5 is used by both the Quila group and the QuilaA group (positions 5 and 35 in kGroups),
// so a change here changes both models.
constexpr TRegisterRow kParams5[] = {
    P(4000, 2, "IRatio", 1, 20000, nullptr, "IRatio"),  // own limits and text
    P(4001, 2, "URatio", 1, 4000, nullptr, "URatio"),  // own limits and text
    P(4002, 2, "ClearEt", 0, 1, nullptr, "ClearEt"),  // own limits and text
    P(4003, 2, "ClearPav", 0, 1, nullptr, "ClearPav"),  // own limits and text
    P(4004, 2, "PavTime", 1, 3, nullptr, "PavTime"),  // own limits and text
    P(4005, 2, "PavWindow", 0, 1, nullptr, "PavWindow"),  // own limits and text
    P(4006, 2 | rfSecret, "Password", 0, 9999, nullptr, "Password"),  // own limits and text
};
// The Quila's four alarms at 4007–4018, with on and off thresholds in percent over ±120 and type
// 13 for the quantity rows. The QuilaA uses kAlarms36 at the same registers, with ten times the
// range in per mille and type 2.
constexpr TRegisterRow kAlarms6[] = {
    P(4007, 13, "Al1Param", 0, 40, nullptr, "Al1Param"),  // own limits and text
    P(4008, 2, "Al1On", -120, 120, "%", "Al1On"),  // own limits and text
    P(4009, 2, "Al1Off", -120, 120, "%", "Al1Off"),  // own limits and text
    P(4010, 13, "Al2Param", 0, 40, nullptr, "Al2Param"),  // own limits and text
    P(4011, 2, "Al2On", -120, 120, "%", "Al2On"),  // own limits and text
    P(4012, 2, "Al2Off", -120, 120, "%", "Al2Off"),  // own limits and text
    P(4013, 13, "Al3Param", 0, 40, nullptr, "Al3Param"),  // own limits and text
    P(4014, 2, "Al3On", -120, 120, "%", "Al3On"),  // own limits and text
    P(4015, 2, "Al3Off", -120, 120, "%", "Al3Off"),  // own limits and text
    P(4016, 13, "Al4Param", 0, 40, nullptr, "Al4Param"),  // own limits and text
    P(4017, 2, "Al4On", -120, 120, "%", "Al4On"),  // own limits and text
    P(4018, 2, "Al4Off", -120, 120, "%", "Al4Off"),  // own limits and text
    P(4019, 2, "AlDelay", 0, 100, "s", "AlDelay"),  // own limits and text
};
// Four outputs of four rows each, 4020–4035. The Zero rows use type 14, the type of Ao_O in
// kSetup0.
constexpr TRegisterRow kOutputs7[] = {
    P(4020, 13, "Out1Param", 0, 40, nullptr, "Out1Param"),  // own limits and text
    P(4021, 2, "Out1Low", -100, 100, "%", "Out1Low"),  // own limits and text
    P(4022, 2, "Out1Hi", -100, 100, "%", "Out1Hi"),  // own limits and text
    P(4023, 14, "Out1Zero", 0, 1, nullptr, "Out1Zero"),  // own limits and text
    P(4024, 13, "Out2Param", 0, 40, nullptr, "Out2Param"),  // own limits and text
    P(4025, 2, "Out2Low", -100, 100, "%", "Out2Low"),  // own limits and text
    P(4026, 2, "Out2Hi", -100, 100, "%", "Out2Hi"),  // own limits and text
    P(4027, 14, "Out2Zero", 0, 1, nullptr, "Out2Zero"),  // own limits and text
    P(4028, 13, "Out3Param", 0, 40, nullptr, "Out3Param"),  // own limits and text
    P(4029, 2, "Out3Low", -100, 100, "%", "Out3Low"),  // own limits and text
    P(4030, 2, "Out3Hi", -100, 100, "%", "Out3Hi"),  // own limits and text
    P(4031, 14, "Out3Zero", 0, 1, nullptr, "Out3Zero"),  // own limits and text
    P(4032, 13, "Out4Param", 0, 40, nullptr, "Out4Param"),  // own limits and text
    P(4033, 2, "Out4Low", -100, 100, "%", "Out4Low"),  // own limits and text
    P(4034, 2, "Out4Hi", -100, 100, "%", "Out4Hi"),  // own limits and text
    P(4035, 14, "Out4Zero", 0, 1, nullptr, "Out4Zero"),  // own limits and text
};
// The Quila's clock at 4036–4038. The QuilaA's clock group (position 38) uses this table as well.
constexpr TRegisterRow kClock8[] = {
    P(4036, 2, "Year", 1998, 2083, nullptr, "Rok"),
    P(4037, 2, "MonDay", 1, 1231, nullptr, "Data-miesiąc,dzień"),
    P(4038, 2, "HourMin", 0, 2400, nullptr, "Czas-godzina,minuta"),
};
// Shared by the Quila and QuilaA groups at 4039. Its limit of 16 is its own and differs from
// kRelays3's limit of 7.
constexpr TRegisterRow kRelays9[] = {
    P(4039, 2, "ALR", 0, 16, nullptr, "Wyjścia przekaźnikowe (b2b1b0=P3P2P1)"),
};
// Read-only THD values of type 7, which kFormats shows as Fixed2 and kPollTypes reads over two
// registers with a 0.1 factor. The limits are left at 0 because every register from 7500 up is
// read-only. The HudraHar's group at 7541 reuses this table, so the register fields here are not
// the HudraHar's addresses.
constexpr TRegisterRow kThd11[] = {
    P(7612, 7, "THD_U1", 0, 0, "%", "THD_U1"),
    P(7613, 7, "THD_U2", 0, 0, "%", "THD_U2"),
    P(7614, 7, "THD_U3", 0, 0, "%", "THD_U3"),
    P(7615, 7, "THD_I1", 0, 0, "%", "THD_I1"),
    P(7616, 7, "THD_I2", 0, 0, "%", "THD_I2"),
    P(7617, 7, "THD_I3", 0, 0, "%", "THD_I3"),
};
// Twelve registers, 7618–7629, with two consecutive registers under each quantity's name. Only the
// five harmonic models show this group, and HarmonicGroupsOf does not list it.
constexpr TRegisterRow kThdMinMax12[] = {
    P(7618, 7, "THD_U1", 0, 0, "%", "THD_U1"),
    P(7619, 7, "THD_U1", 0, 0, "%", "THD_U1"),
    P(7620, 7, "THD_U2", 0, 0, "%", "THD_U2"),
    P(7621, 7, "THD_U2", 0, 0, "%", "THD_U2"),
    P(7622, 7, "THD_U3", 0, 0, "%", "THD_U3"),
    P(7623, 7, "THD_U3", 0, 0, "%", "THD_U3"),
    P(7624, 7, "THD_I1", 0, 0, "%", "THD_I1"),
    P(7625, 7, "THD_I1", 0, 0, "%", "THD_I1"),
    P(7626, 7, "THD_I2", 0, 0, "%", "THD_I2"),
    P(7627, 7, "THD_I2", 0, 0, "%", "THD_I2"),
    P(7628, 7, "THD_I3", 0, 0, "%", "THD_I3"),
    P(7629, 7, "THD_I3", 0, 0, "%", "THD_I3"),
};
// The 25 orders for U1 at 7630–7654. Each of the next five tables takes the 25 registers right
// after the previous one, up to 7779.
constexpr TRegisterRow kHarU113[] = {
    P(7630, 7, "HarU1_1", 0, 0, "%", "HarU1_1"),
    P(7631, 7, "HarU1_2", 0, 0, "%", "HarU1_2"),
    P(7632, 7, "HarU1_3", 0, 0, "%", "HarU1_3"),
    P(7633, 7, "HarU1_4", 0, 0, "%", "HarU1_4"),
    P(7634, 7, "HarU1_5", 0, 0, "%", "HarU1_5"),
    P(7635, 7, "HarU1_6", 0, 0, "%", "HarU1_6"),
    P(7636, 7, "HarU1_7", 0, 0, "%", "HarU1_7"),
    P(7637, 7, "HarU1_8", 0, 0, "%", "HarU1_8"),
    P(7638, 7, "HarU1_9", 0, 0, "%", "HarU1_9"),
    P(7639, 7, "HarU1_10", 0, 0, "%", "HarU1_10"),
    P(7640, 7, "HarU1_11", 0, 0, "%", "HarU1_11"),
    P(7641, 7, "HarU1_12", 0, 0, "%", "HarU1_12"),
    P(7642, 7, "HarU1_13", 0, 0, "%", "HarU1_13"),
    P(7643, 7, "HarU1_14", 0, 0, "%", "HarU1_14"),
    P(7644, 7, "HarU1_15", 0, 0, "%", "HarU1_15"),
    P(7645, 7, "HarU1_16", 0, 0, "%", "HarU1_16"),
    P(7646, 7, "HarU1_17", 0, 0, "%", "HarU1_17"),
    P(7647, 7, "HarU1_18", 0, 0, "%", "HarU1_18"),
    P(7648, 7, "HarU1_19", 0, 0, "%", "HarU1_19"),
    P(7649, 7, "HarU1_20", 0, 0, "%", "HarU1_20"),
    P(7650, 7, "HarU1_21", 0, 0, "%", "HarU1_21"),
    P(7651, 7, "HarU1_22", 0, 0, "%", "HarU1_22"),
    P(7652, 7, "HarU1_23", 0, 0, "%", "HarU1_23"),
    P(7653, 7, "HarU1_24", 0, 0, "%", "HarU1_24"),
    P(7654, 7, "HarU1_25", 0, 0, "%", "HarU1_25"),
};
// U2 at 7655–7679. The HudraHar's group reads the same rows starting from 7572.
constexpr TRegisterRow kHarU214[] = {
    P(7655, 7, "HarU2_1", 0, 0, "%", "HarU2_1"),
    P(7656, 7, "HarU2_2", 0, 0, "%", "HarU2_2"),
    P(7657, 7, "HarU2_3", 0, 0, "%", "HarU2_3"),
    P(7658, 7, "HarU2_4", 0, 0, "%", "HarU2_4"),
    P(7659, 7, "HarU2_5", 0, 0, "%", "HarU2_5"),
    P(7660, 7, "HarU2_6", 0, 0, "%", "HarU2_6"),
    P(7661, 7, "HarU2_7", 0, 0, "%", "HarU2_7"),
    P(7662, 7, "HarU2_8", 0, 0, "%", "HarU2_8"),
    P(7663, 7, "HarU2_9", 0, 0, "%", "HarU2_9"),
    P(7664, 7, "HarU2_10", 0, 0, "%", "HarU2_10"),
    P(7665, 7, "HarU2_11", 0, 0, "%", "HarU2_11"),
    P(7666, 7, "HarU2_12", 0, 0, "%", "HarU2_12"),
    P(7667, 7, "HarU2_13", 0, 0, "%", "HarU2_13"),
    P(7668, 7, "HarU2_14", 0, 0, "%", "HarU2_14"),
    P(7669, 7, "HarU2_15", 0, 0, "%", "HarU2_15"),
    P(7670, 7, "HarU2_16", 0, 0, "%", "HarU2_16"),
    P(7671, 7, "HarU2_17", 0, 0, "%", "HarU2_17"),
    P(7672, 7, "HarU2_18", 0, 0, "%", "HarU2_18"),
    P(7673, 7, "HarU2_19", 0, 0, "%", "HarU2_19"),
    P(7674, 7, "HarU2_20", 0, 0, "%", "HarU2_20"),
    P(7675, 7, "HarU2_21", 0, 0, "%", "HarU2_21"),
    P(7676, 7, "HarU2_22", 0, 0, "%", "HarU2_22"),
    P(7677, 7, "HarU2_23", 0, 0, "%", "HarU2_23"),
    P(7678, 7, "HarU2_24", 0, 0, "%", "HarU2_24"),
    P(7679, 7, "HarU2_25", 0, 0, "%", "HarU2_25"),
};
// U3 at 7680–7704. The HudraHar's group reads them from 7597.
constexpr TRegisterRow kHarU315[] = {
    P(7680, 7, "HarU3_1", 0, 0, "%", "HarU3_1"),
    P(7681, 7, "HarU3_2", 0, 0, "%", "HarU3_2"),
    P(7682, 7, "HarU3_3", 0, 0, "%", "HarU3_3"),
    P(7683, 7, "HarU3_4", 0, 0, "%", "HarU3_4"),
    P(7684, 7, "HarU3_5", 0, 0, "%", "HarU3_5"),
    P(7685, 7, "HarU3_6", 0, 0, "%", "HarU3_6"),
    P(7686, 7, "HarU3_7", 0, 0, "%", "HarU3_7"),
    P(7687, 7, "HarU3_8", 0, 0, "%", "HarU3_8"),
    P(7688, 7, "HarU3_9", 0, 0, "%", "HarU3_9"),
    P(7689, 7, "HarU3_10", 0, 0, "%", "HarU3_10"),
    P(7690, 7, "HarU3_11", 0, 0, "%", "HarU3_11"),
    P(7691, 7, "HarU3_12", 0, 0, "%", "HarU3_12"),
    P(7692, 7, "HarU3_13", 0, 0, "%", "HarU3_13"),
    P(7693, 7, "HarU3_14", 0, 0, "%", "HarU3_14"),
    P(7694, 7, "HarU3_15", 0, 0, "%", "HarU3_15"),
    P(7695, 7, "HarU3_16", 0, 0, "%", "HarU3_16"),
    P(7696, 7, "HarU3_17", 0, 0, "%", "HarU3_17"),
    P(7697, 7, "HarU3_18", 0, 0, "%", "HarU3_18"),
    P(7698, 7, "HarU3_19", 0, 0, "%", "HarU3_19"),
    P(7699, 7, "HarU3_20", 0, 0, "%", "HarU3_20"),
    P(7700, 7, "HarU3_21", 0, 0, "%", "HarU3_21"),
    P(7701, 7, "HarU3_22", 0, 0, "%", "HarU3_22"),
    P(7702, 7, "HarU3_23", 0, 0, "%", "HarU3_23"),
    P(7703, 7, "HarU3_24", 0, 0, "%", "HarU3_24"),
    P(7704, 7, "HarU3_25", 0, 0, "%", "HarU3_25"),
};
// I1 at 7705–7729. The HudraHar's group reads them from 7622.
constexpr TRegisterRow kHarI116[] = {
    P(7705, 7, "HarI1_1", 0, 0, "%", "HarI1_1"),
    P(7706, 7, "HarI1_2", 0, 0, "%", "HarI1_2"),
    P(7707, 7, "HarI1_3", 0, 0, "%", "HarI1_3"),
    P(7708, 7, "HarI1_4", 0, 0, "%", "HarI1_4"),
    P(7709, 7, "HarI1_5", 0, 0, "%", "HarI1_5"),
    P(7710, 7, "HarI1_6", 0, 0, "%", "HarI1_6"),
    P(7711, 7, "HarI1_7", 0, 0, "%", "HarI1_7"),
    P(7712, 7, "HarI1_8", 0, 0, "%", "HarI1_8"),
    P(7713, 7, "HarI1_9", 0, 0, "%", "HarI1_9"),
    P(7714, 7, "HarI1_10", 0, 0, "%", "HarI1_10"),
    P(7715, 7, "HarI1_11", 0, 0, "%", "HarI1_11"),
    P(7716, 7, "HarI1_12", 0, 0, "%", "HarI1_12"),
    P(7717, 7, "HarI1_13", 0, 0, "%", "HarI1_13"),
    P(7718, 7, "HarI1_14", 0, 0, "%", "HarI1_14"),
    P(7719, 7, "HarI1_15", 0, 0, "%", "HarI1_15"),
    P(7720, 7, "HarI1_16", 0, 0, "%", "HarI1_16"),
    P(7721, 7, "HarI1_17", 0, 0, "%", "HarI1_17"),
    P(7722, 7, "HarI1_18", 0, 0, "%", "HarI1_18"),
    P(7723, 7, "HarI1_19", 0, 0, "%", "HarI1_19"),
    P(7724, 7, "HarI1_20", 0, 0, "%", "HarI1_20"),
    P(7725, 7, "HarI1_21", 0, 0, "%", "HarI1_21"),
    P(7726, 7, "HarI1_22", 0, 0, "%", "HarI1_22"),
    P(7727, 7, "HarI1_23", 0, 0, "%", "HarI1_23"),
    P(7728, 7, "HarI1_24", 0, 0, "%", "HarI1_24"),
    P(7729, 7, "HarI1_25", 0, 0, "%", "HarI1_25"),
};
// I2 at 7730–7754. The HudraHar's group reads them from 7647.
constexpr TRegisterRow kHarI217[] = {
    P(7730, 7, "HarI2_1", 0, 0, "%", "HarI2_1"),
    P(7731, 7, "HarI2_2", 0, 0, "%", "HarI2_2"),
    P(7732, 7, "HarI2_3", 0, 0, "%", "HarI2_3"),
    P(7733, 7, "HarI2_4", 0, 0, "%", "HarI2_4"),
    P(7734, 7, "HarI2_5", 0, 0, "%", "HarI2_5"),
    P(7735, 7, "HarI2_6", 0, 0, "%", "HarI2_6"),
    P(7736, 7, "HarI2_7", 0, 0, "%", "HarI2_7"),
    P(7737, 7, "HarI2_8", 0, 0, "%", "HarI2_8"),
    P(7738, 7, "HarI2_9", 0, 0, "%", "HarI2_9"),
    P(7739, 7, "HarI2_10", 0, 0, "%", "HarI2_10"),
    P(7740, 7, "HarI2_11", 0, 0, "%", "HarI2_11"),
    P(7741, 7, "HarI2_12", 0, 0, "%", "HarI2_12"),
    P(7742, 7, "HarI2_13", 0, 0, "%", "HarI2_13"),
    P(7743, 7, "HarI2_14", 0, 0, "%", "HarI2_14"),
    P(7744, 7, "HarI2_15", 0, 0, "%", "HarI2_15"),
    P(7745, 7, "HarI2_16", 0, 0, "%", "HarI2_16"),
    P(7746, 7, "HarI2_17", 0, 0, "%", "HarI2_17"),
    P(7747, 7, "HarI2_18", 0, 0, "%", "HarI2_18"),
    P(7748, 7, "HarI2_19", 0, 0, "%", "HarI2_19"),
    P(7749, 7, "HarI2_20", 0, 0, "%", "HarI2_20"),
    P(7750, 7, "HarI2_21", 0, 0, "%", "HarI2_21"),
    P(7751, 7, "HarI2_22", 0, 0, "%", "HarI2_22"),
    P(7752, 7, "HarI2_23", 0, 0, "%", "HarI2_23"),
    P(7753, 7, "HarI2_24", 0, 0, "%", "HarI2_24"),
    P(7754, 7, "HarI2_25", 0, 0, "%", "HarI2_25"),
};
// I3 at 7755–7779, the end of the harmonic area. The HudraHar's group reads them from 7672, ending
// at 7696.
constexpr TRegisterRow kHarI318[] = {
    P(7755, 7, "HarI3_1", 0, 0, "%", "HarI3_1"),
    P(7756, 7, "HarI3_2", 0, 0, "%", "HarI3_2"),
    P(7757, 7, "HarI3_3", 0, 0, "%", "HarI3_3"),
    P(7758, 7, "HarI3_4", 0, 0, "%", "HarI3_4"),
    P(7759, 7, "HarI3_5", 0, 0, "%", "HarI3_5"),
    P(7760, 7, "HarI3_6", 0, 0, "%", "HarI3_6"),
    P(7761, 7, "HarI3_7", 0, 0, "%", "HarI3_7"),
    P(7762, 7, "HarI3_8", 0, 0, "%", "HarI3_8"),
    P(7763, 7, "HarI3_9", 0, 0, "%", "HarI3_9"),
    P(7764, 7, "HarI3_10", 0, 0, "%", "HarI3_10"),
    P(7765, 7, "HarI3_11", 0, 0, "%", "HarI3_11"),
    P(7766, 7, "HarI3_12", 0, 0, "%", "HarI3_12"),
    P(7767, 7, "HarI3_13", 0, 0, "%", "HarI3_13"),
    P(7768, 7, "HarI3_14", 0, 0, "%", "HarI3_14"),
    P(7769, 7, "HarI3_15", 0, 0, "%", "HarI3_15"),
    P(7770, 7, "HarI3_16", 0, 0, "%", "HarI3_16"),
    P(7771, 7, "HarI3_17", 0, 0, "%", "HarI3_17"),
    P(7772, 7, "HarI3_18", 0, 0, "%", "HarI3_18"),
    P(7773, 7, "HarI3_19", 0, 0, "%", "HarI3_19"),
    P(7774, 7, "HarI3_20", 0, 0, "%", "HarI3_20"),
    P(7775, 7, "HarI3_21", 0, 0, "%", "HarI3_21"),
    P(7776, 7, "HarI3_22", 0, 0, "%", "HarI3_22"),
    P(7777, 7, "HarI3_23", 0, 0, "%", "HarI3_23"),
    P(7778, 7, "HarI3_24", 0, 0, "%", "HarI3_24"),
    P(7779, 7, "HarI3_25", 0, 0, "%", "HarI3_25"),
};
// Minimum and maximum pairs, with the minimum at the even register and the maximum at the odd one,
// of type 4 like the readings. Part of this range (7544–7546) holds THD rows in kVariables under
// the HudraHar's mask; the group masks keep the two uses apart.
constexpr TRegisterRow kVoltsCurrents19[] = {
    P(7544, 4, "U1min", 0, 0, "V", "U1min"),
    P(7545, 4, "U1max", 0, 0, "V", "U1max"),
    P(7546, 4, "U2min", 0, 0, "V", "U2min"),
    P(7547, 4, "U2max", 0, 0, "V", "U2max"),
    P(7548, 4, "U3min", 0, 0, "V", "U3min"),
    P(7549, 4, "U3max", 0, 0, "V", "U3max"),
    P(7550, 4, "I1min", 0, 0, "A", "I1min"),
    P(7551, 4, "I1max", 0, 0, "A", "I1max"),
    P(7552, 4, "I2min", 0, 0, "A", "I2min"),
    P(7553, 4, "I2max", 0, 0, "A", "I2max"),
    P(7554, 4, "I3min", 0, 0, "A", "I3min"),
    P(7555, 4, "I3max", 0, 0, "A", "I3max"),
};
// Minimum and maximum per phase at 7556–7573, in the order P, S, Q, while kVariables orders them
// P, Q, S. Registers 7556–7559 are also the Nevrik's counters; masks keep them apart.
constexpr TRegisterRow kPowers20[] = {
    P(7556, 4, "P1min", 0, 0, "W", "P1min"),
    P(7557, 4, "P1max", 0, 0, "W", "P1max"),
    P(7558, 4, "P2min", 0, 0, "W", "P2min"),
    P(7559, 4, "P2max", 0, 0, "W", "P2max"),
    P(7560, 4, "P3min", 0, 0, "W", "P3min"),
    P(7561, 4, "P3max", 0, 0, "W", "P3max"),
    P(7562, 4, "S1min", 0, 0, "VA", "S1min"),
    P(7563, 4, "S1max", 0, 0, "VA", "S1max"),
    P(7564, 4, "S2min", 0, 0, "VA", "S2min"),
    P(7565, 4, "S2max", 0, 0, "VA", "S2max"),
    P(7566, 4, "S3min", 0, 0, "VA", "S3min"),
    P(7567, 4, "S3max", 0, 0, "VA", "S3max"),
    P(7568, 4, "Q1min", 0, 0, "VAr", "Q1min"),
    P(7569, 4, "Q1max", 0, 0, "VAr", "Q1max"),
    P(7570, 4, "Q2min", 0, 0, "VAr", "Q2min"),
    P(7571, 4, "Q2max", 0, 0, "VAr", "Q2max"),
    P(7572, 4, "Q3min", 0, 0, "VAr", "Q3min"),
    P(7573, 4, "Q3max", 0, 0, "VAr", "Q3max"),
};
// Power factor and tf extremes at 7574–7585, with no unit, continuing straight on from kPowers20.
constexpr TRegisterRow kFactors21[] = {
    P(7574, 4, "Pf1min", 0, 0, nullptr, "Pf1min"),
    P(7575, 4, "Pf1max", 0, 0, nullptr, "Pf1max"),
    P(7576, 4, "Pf2min", 0, 0, nullptr, "Pf2min"),
    P(7577, 4, "Pf2max", 0, 0, nullptr, "Pf2max"),
    P(7578, 4, "Pf3min", 0, 0, nullptr, "Pf3min"),
    P(7579, 4, "Pf3max", 0, 0, nullptr, "Pf3max"),
    P(7580, 4, "tf1min", 0, 0, nullptr, "tf1min"),
    P(7581, 4, "tf1max", 0, 0, nullptr, "tf1max"),
    P(7582, 4, "tf2min", 0, 0, nullptr, "tf2min"),
    P(7583, 4, "tf2max", 0, 0, nullptr, "tf2max"),
    P(7584, 4, "tf3min", 0, 0, nullptr, "tf3min"),
    P(7585, 4, "tf3max", 0, 0, nullptr, "tf3max"),
};
// The 26 extremes of the sum values, f, the line voltages and Pav at 7586–7611. They end just
// before the THD block at 7612.
constexpr TRegisterRow kThreePhase22[] = {
    P(7586, 4, "Usmin", 0, 0, "V", "Usmin"),
    P(7587, 4, "Usmax", 0, 0, "V", "Usmax"),
    P(7588, 4, "Ismin", 0, 0, "A", "Ismin"),
    P(7589, 4, "Ismax", 0, 0, "A", "Ismax"),
    P(7590, 4, "Pmin", 0, 0, "W", "Pmin"),
    P(7591, 4, "Pmax", 0, 0, "W", "Pmax"),
    P(7592, 4, "Qmin", 0, 0, "VAr", "Qmin"),
    P(7593, 4, "Qmax", 0, 0, "VAr", "Qmax"),
    P(7594, 4, "Smin", 0, 0, "VA", "Smin"),
    P(7595, 4, "Smax", 0, 0, "VA", "Smax"),
    P(7596, 4, "Pfmin", 0, 0, nullptr, "Pfmin"),
    P(7597, 4, "Pfmax", 0, 0, nullptr, "Pfmax"),
    P(7598, 4, "tfmin", 0, 0, nullptr, "tfmin"),
    P(7599, 4, "tfmax", 0, 0, nullptr, "tfmax"),
    P(7600, 4, "fmin", 0, 0, "Hz", "fmin"),
    P(7601, 4, "fmax", 0, 0, "Hz", "fmax"),
    P(7602, 4, "U12min", 0, 0, "V", "U12min"),
    P(7603, 4, "U12max", 0, 0, "V", "U12max"),
    P(7604, 4, "U23min", 0, 0, "V", "U23min"),
    P(7605, 4, "U23max", 0, 0, "V", "U23max"),
    P(7606, 4, "U31min", 0, 0, "V", "U31min"),
    P(7607, 4, "U31max", 0, 0, "V", "U31max"),
    P(7608, 4, "U123min", 0, 0, "V", "U123min"),
    P(7609, 4, "U123max", 0, 0, "V", "U123max"),
    P(7610, 4, "Pavmin", 0, 0, "W", "Pavmin"),
    P(7611, 4, "Pavmax", 0, 0, "W", "Pavmax"),
};
// Six counters at 7534–7539, right after the readings. The HudraHar's group at 7538 takes only the
// first three rows, so its EnP, EnB and EnS come from 7538–7540.
constexpr TRegisterRow kEnergies23[] = {
    P(7534, 4, "EnP", 0, 0, "Wh", "EnP"),
    P(7535, 4, "EnB", 0, 0, "VArh", "EnB"),
    P(7536, 4, "EnS", 0, 0, "VAh", "EnS"),
    P(7537, 4, "EnPz", 0, 0, "Wh", "EnPz"),
    P(7538, 4, "EnBz", 0, 0, "VArh", "EnBz"),
    P(7539, 4, "EnSz", 0, 0, "VA", "EnSz"),
};
// Twelve counters at 7780–7791: four tariffs each for active, reactive and apparent energy, shown
// only to the two Quilas. These registers fall in kAreas' 7500–7799 range.
constexpr TRegisterRow kTariffs24[] = {
    P(7780, 4, "Ept1", 0, 0, "Wh", "Ept1"),
    P(7781, 4, "Ept2", 0, 0, "Wh", "Ept2"),
    P(7782, 4, "Ept3", 0, 0, "Wh", "Ept3"),
    P(7783, 4, "Ept4", 0, 0, "Wh", "Ept4"),
    P(7784, 4, "Eqt1", 0, 0, "Varh", "Eqt1"),
    P(7785, 4, "Eqt2", 0, 0, "Varh", "Eqt2"),
    P(7786, 4, "Eqt3", 0, 0, "Varh", "Eqt3"),
    P(7787, 4, "Eqt4", 0, 0, "Varh", "Eqt4"),
    P(7788, 4, "Est1", 0, 0, "VAh", "Est1"),
    P(7789, 4, "Est2", 0, 0, "VAh", "Est2"),
    P(7790, 4, "Est3", 0, 0, "VAh", "Est3"),
    P(7791, 4, "Est4", 0, 0, "VAh", "Est4"),
};
// Rows of type 6, which kFormats shows as DateTime and kPollTypes reads over two registers. The
// registers from 7844 lie in the area from 7800. The names follow kVoltsCurrents19 row for row.
constexpr TRegisterRow kTimes25[] = {
    P(7844, 6, "U1min", 0, 0, nullptr, "U1min"),
    P(7845, 6, "U1max", 0, 0, nullptr, "U1max"),
    P(7846, 6, "U2min", 0, 0, nullptr, "U2min"),
    P(7847, 6, "U2max", 0, 0, nullptr, "U2max"),
    P(7848, 6, "U3min", 0, 0, nullptr, "U3min"),
    P(7849, 6, "U3max", 0, 0, nullptr, "U3max"),
    P(7850, 6, "I1min", 0, 0, nullptr, "I1min"),
    P(7851, 6, "I1max", 0, 0, nullptr, "I1max"),
    P(7852, 6, "I2min", 0, 0, nullptr, "I2min"),
    P(7853, 6, "I2max", 0, 0, nullptr, "I2max"),
    P(7854, 6, "I3min", 0, 0, nullptr, "I3min"),
    P(7855, 6, "I3max", 0, 0, nullptr, "I3max"),
};
// Type-6 rows at 7856–7873, named row for row after kPowers20.
constexpr TRegisterRow kTimes26[] = {
    P(7856, 6, "P1min", 0, 0, nullptr, "P1min"),
    P(7857, 6, "P1max", 0, 0, nullptr, "P1max"),
    P(7858, 6, "P2min", 0, 0, nullptr, "P2min"),
    P(7859, 6, "P2max", 0, 0, nullptr, "P2max"),
    P(7860, 6, "P3min", 0, 0, nullptr, "P3min"),
    P(7861, 6, "P3max", 0, 0, nullptr, "P3max"),
    P(7862, 6, "S1min", 0, 0, nullptr, "S1min"),
    P(7863, 6, "S1max", 0, 0, nullptr, "S1max"),
    P(7864, 6, "S2min", 0, 0, nullptr, "S2min"),
    P(7865, 6, "S2max", 0, 0, nullptr, "S2max"),
    P(7866, 6, "S3min", 0, 0, nullptr, "S3min"),
    P(7867, 6, "S3max", 0, 0, nullptr, "S3max"),
    P(7868, 6, "Q1min", 0, 0, nullptr, "Q1min"),
    P(7869, 6, "Q1max", 0, 0, nullptr, "Q1max"),
    P(7870, 6, "Q2min", 0, 0, nullptr, "Q2min"),
    P(7871, 6, "Q2max", 0, 0, nullptr, "Q2max"),
    P(7872, 6, "Q3min", 0, 0, nullptr, "Q3min"),
    P(7873, 6, "Q3max", 0, 0, nullptr, "Q3max"),
};
// Type-6 rows at 7874–7885, named row for row after kFactors21.
constexpr TRegisterRow kTimes27[] = {
    P(7874, 6, "Pf1min", 0, 0, nullptr, "Pf1min"),
    P(7875, 6, "Pf1max", 0, 0, nullptr, "Pf1max"),
    P(7876, 6, "Pf2min", 0, 0, nullptr, "Pf2min"),
    P(7877, 6, "Pf2max", 0, 0, nullptr, "Pf2max"),
    P(7878, 6, "Pf3min", 0, 0, nullptr, "Pf3min"),
    P(7879, 6, "Pf3max", 0, 0, nullptr, "Pf3max"),
    P(7880, 6, "tf1min", 0, 0, nullptr, "tf1min"),
    P(7881, 6, "tf1max", 0, 0, nullptr, "tf1max"),
    P(7882, 6, "tf2min", 0, 0, nullptr, "tf2min"),
    P(7883, 6, "tf2max", 0, 0, nullptr, "tf2max"),
    P(7884, 6, "tf3min", 0, 0, nullptr, "tf3min"),
    P(7885, 6, "tf3max", 0, 0, nullptr, "tf3max"),
};
// Type-6 rows at 7886–7911, 26 of them, named row for row after kThreePhase22.
constexpr TRegisterRow kTimes28[] = {
    P(7886, 6, "Usmin", 0, 0, nullptr, "Usmin"),
    P(7887, 6, "Usmax", 0, 0, nullptr, "Usmax"),
    P(7888, 6, "Ismin", 0, 0, nullptr, "Ismin"),
    P(7889, 6, "Ismax", 0, 0, nullptr, "Ismax"),
    P(7890, 6, "Pmin", 0, 0, nullptr, "Pmin"),
    P(7891, 6, "Pmax", 0, 0, nullptr, "Pmax"),
    P(7892, 6, "Qmin", 0, 0, nullptr, "Qmin"),
    P(7893, 6, "Qmax", 0, 0, nullptr, "Qmax"),
    P(7894, 6, "Smin", 0, 0, nullptr, "Smin"),
    P(7895, 6, "Smax", 0, 0, nullptr, "Smax"),
    P(7896, 6, "Pfmin", 0, 0, nullptr, "Pfmin"),
    P(7897, 6, "Pfmax", 0, 0, nullptr, "Pfmax"),
    P(7898, 6, "tfmin", 0, 0, nullptr, "tfmin"),
    P(7899, 6, "tfmax", 0, 0, nullptr, "tfmax"),
    P(7900, 6, "fmin", 0, 0, nullptr, "fmin"),
    P(7901, 6, "fmax", 0, 0, nullptr, "fmax"),
    P(7902, 6, "U12min", 0, 0, nullptr, "U12min"),
    P(7903, 6, "U12max", 0, 0, nullptr, "U12max"),
    P(7904, 6, "U23min", 0, 0, nullptr, "U23min"),
    P(7905, 6, "U23max", 0, 0, nullptr, "U23max"),
    P(7906, 6, "U31min", 0, 0, nullptr, "U31min"),
    P(7907, 6, "U31max", 0, 0, nullptr, "U31max"),
    P(7908, 6, "U123min", 0, 0, nullptr, "U123min"),
    P(7909, 6, "U123max", 0, 0, nullptr, "U123max"),
    P(7910, 6, "Pavmin", 0, 0, nullptr, "Pavmin"),
    P(7911, 6, "Pavmax", 0, 0, nullptr, "Pavmax"),
};
// Type-6 rows at 7912–7923, named row for row after kThdMinMax12, including its repeated names.
constexpr TRegisterRow kTimes29[] = {
    P(7912, 6, "THD_U1", 0, 0, nullptr, "THD_U1"),
    P(7913, 6, "THD_U1", 0, 0, nullptr, "THD_U1"),
    P(7914, 6, "THD_U2", 0, 0, nullptr, "THD_U2"),
    P(7915, 6, "THD_U2", 0, 0, nullptr, "THD_U2"),
    P(7916, 6, "THD_U3", 0, 0, nullptr, "THD_U3"),
    P(7917, 6, "THD_U3", 0, 0, nullptr, "THD_U3"),
    P(7918, 6, "THD_I1", 0, 0, nullptr, "THD_I1"),
    P(7919, 6, "THD_I1", 0, 0, nullptr, "THD_I1"),
    P(7920, 6, "THD_I2", 0, 0, nullptr, "THD_I2"),
    P(7921, 6, "THD_I2", 0, 0, nullptr, "THD_I2"),
    P(7922, 6, "THD_I3", 0, 0, nullptr, "THD_I3"),
    P(7923, 6, "THD_I3", 0, 0, nullptr, "THD_I3"),
};
// The AbvoA's settings: a shorter block at 4000–4008, with the harmonics switch as its last row
// instead of in a group of its own.
constexpr TRegisterRow kSetup31[] = {
    P(4000, 2, "tr_I", 1, 20000, nullptr, "tr_I"),  // own limits and text
    P(4001, 2, "tr_U", 1, 4000, nullptr, "tr_U"),  // own limits and text
    P(4002, 2, "EnPO", 0, 1, nullptr, "EnPO"),  // own limits and text
    P(4003, 2, "EnQO", 0, 1, nullptr, "EnQO"),  // own limits and text
    P(4004, 2, "EnSO", 0, 1, nullptr, "EnSO"),  // own limits and text
    P(4005, 2, "PA_O", 0, 1, nullptr, "PA_O"),  // own limits and text
    P(4006, 2, "PA_t", 1, 3, nullptr, "PA_t"),  // own limits and text
    P(4007, 2, "PA_S", 0, 1, nullptr, "PA_S"),  // own limits and text
    P(4008, 2, "Harm", 0, 1, nullptr, "Harm"),  // own limits and text
};
// A single alarm with limits up to 1200, at 4009–4012. All its rows use plain type 2.
constexpr TRegisterRow kAlarm32[] = {
    P(4009, 2, "A1_n", 0, 34, nullptr, "A1_n"),  // own limits and text
    P(4010, 2, "A1on", 0, 1200, nullptr, "A1on"),  // own limits and text
    P(4011, 2, "A1oF", 0, 1200, nullptr, "A1oF"),  // own limits and text
    P(4012, 2, "Aldt", 0, 100, nullptr, "Zwłoka w działaniu alarmów"),
};
// Three analog outputs of three rows each, at 4013–4021, with no unit.
constexpr TRegisterRow kOutputs33[] = {
    P(4013, 2, "Ao_1", 0, 34, nullptr, "Ao_1"),  // own limits and text
    P(4014, 2, "AoL1", -120, 120, nullptr, "AoL1"),  // own limits and text
    P(4015, 2, "AoH1", -120, 120, nullptr, "AoH1"),  // own limits and text
    P(4016, 2, "Ao_2", 0, 34, nullptr, "Ao_2"),  // own limits and text
    P(4017, 2, "AoL2", -120, 120, nullptr, "AoL2"),  // own limits and text
    P(4018, 2, "AoH2", -120, 120, nullptr, "AoH2"),  // own limits and text
    P(4019, 2, "Ao_3", 0, 34, nullptr, "Ao_3"),  // own limits and text
    P(4020, 2, "AoL3", -120, 120, nullptr, "AoL3"),  // own limits and text
    P(4021, 2, "AoH3", -120, 120, nullptr, "AoH3"),  // own limits and text
};
// Clock, relay and access code at 4022–4026. SECU carries rfSecret, like the other access-code
// rows (4016 in kSetup0, Password, Sec).
constexpr TRegisterRow kService34[] = {
    P(4022, 2, "Year", 1998, 2083, nullptr, "Rok"),
    P(4023, 2, "MonDay", 1, 1231, nullptr, "Data-miesiąc,dzień"),
    P(4024, 2, "HourMin", 0, 2400, nullptr, "Czas-godzina,minuta"),
    P(4025, 2, "ALR", 0, 1, nullptr, "ALR"),  // own limits and text
    P(4026, 2 | rfSecret, "SECU", 0, 9999, nullptr, "Zmiana kodu dostępu"),
};
// The QuilaA's alarms at the Quila's registers 4007–4019. The quantity rows are type 2 with limits
// 1–41, where the Quila uses type 13 with 0–40. The thresholds are in per mille over ±1200.
constexpr TRegisterRow kAlarms36[] = {
    P(4007, 2, "Al1Param", 1, 41, nullptr, "Al1Param"),  // own limits and text
    P(4008, 2, "Al1On", -1200, 1200, "‰", "Al1On"),  // own limits and text
    P(4009, 2, "Al1Off", -1200, 1200, "‰", "Al1Off"),  // own limits and text
    P(4010, 2, "Al2Param", 1, 41, nullptr, "Al2Param"),  // own limits and text
    P(4011, 2, "Al2On", -1200, 1200, "‰", "Al2On"),  // own limits and text
    P(4012, 2, "Al2Off", -1200, 1200, "‰", "Al2Off"),  // own limits and text
    P(4013, 2, "Al3Param", 1, 41, nullptr, "Al3Param"),  // own limits and text
    P(4014, 2, "Al3On", -1200, 1200, "‰", "Al3On"),  // own limits and text
    P(4015, 2, "Al3Off", -1200, 1200, "‰", "Al3Off"),  // own limits and text
    P(4016, 2, "Al4Param", 1, 41, nullptr, "Al4Param"),  // own limits and text
    P(4017, 2, "Al4On", -1200, 1200, "‰", "Al4On"),  // own limits and text
    P(4018, 2, "Al4Off", -1200, 1200, "‰", "Al4Off"),  // own limits and text
    P(4019, 2, "AlDelay", 0, 100, "s", "AlDelay"),  // own limits and text
};
// The QuilaA's outputs at 4020–4035. The On rows are type 2 with limits 0–1, where the Quila has
// type-14 Zero rows.
constexpr TRegisterRow kOutputs37[] = {
    P(4020, 2, "Out1Param", 1, 41, nullptr, "Out1Param"),  // own limits and text
    P(4021, 2, "Out1Low", -1200, 1200, "‰", "Out1Low"),  // own limits and text
    P(4022, 2, "Out1Hi", -1200, 1200, "‰", "Out1Hi"),  // own limits and text
    P(4023, 2, "Out1On", 0, 1, nullptr, "Out1On"),  // own limits and text
    P(4024, 2, "Out2Param", 1, 41, nullptr, "Out2Param"),  // own limits and text
    P(4025, 2, "Out2Low", -1200, 1200, "‰", "Out2Low"),  // own limits and text
    P(4026, 2, "Out2Hi", -1200, 1200, "‰", "Out2Hi"),  // own limits and text
    P(4027, 2, "Out2On", 0, 1, nullptr, "Out2On"),  // own limits and text
    P(4028, 2, "Out3Param", 1, 41, nullptr, "Out3Param"),  // own limits and text
    P(4029, 2, "Out3Low", -1200, 1200, "‰", "Out3Low"),  // own limits and text
    P(4030, 2, "Out3Hi", -1200, 1200, "‰", "Out3Hi"),  // own limits and text
    P(4031, 2, "Out3On", 0, 1, nullptr, "Out3On"),  // own limits and text
    P(4032, 2, "Out4Param", 1, 41, nullptr, "Out4Param"),  // own limits and text
    P(4033, 2, "Out4Low", -1200, 1200, "‰", "Out4Low"),  // own limits and text
    P(4034, 2, "Out4Hi", -1200, 1200, "‰", "Out4Hi"),  // own limits and text
    P(4035, 2, "Out4On", 0, 1, nullptr, "Out4On"),  // own limits and text
};
// 21 rows at 4000–4020. The Hudra group counts 20 of them, so En_0 at 4020 is shown only to the
// HudraHar. P_AU uses type 5, which kPollTypes reads with the letter 'g'. The clock's Year range
// here is 2002–2084.
constexpr TRegisterRow kSetup40[] = {
    P(4000, 2, "tr_I", 1, 9000, nullptr, "tr_I"),  // own limits and text
    P(4001, 2, "tr_U", 1, 4000, nullptr, "tr_U"),  // own limits and text
    P(4002, 2, "S3-4", 0, 1, nullptr, "S3-4"),  // own limits and text
    P(4003, 2, "P_A0", 0, 1, nullptr, "P_A0"),  // own limits and text
    P(4004, 5, "P_AU", 0, 3, nullptr, "P_AU"),  // own limits and text
    P(4005, 2, "P_AS", 0, 1, nullptr, "P_AS"),  // own limits and text
    P(4006, 2, "Brigh", 0, 15, nullptr, "Brigh"),  // own limits and text
    P(4007, 2, "A_n", 0, 33, nullptr, "A_n"),  // own limits and text
    P(4008, 2, "A_on", -120, 120, "%", "A_on"),  // own limits and text
    P(4009, 2, "A_off", -120, 120, "%", "A_off"),  // own limits and text
    P(4010, 2, "Dely", 0, 100, "s", "Dely"),  // own limits and text
    P(4011, 2, "An_n", 0, 33, nullptr, "An_n"),  // own limits and text
    P(4012, 2, "AnIL", -120, 120, "%", "AnIL"),  // own limits and text
    P(4013, 2, "AnIH", -120, 120, "%", "AnIH"),  // own limits and text
    P(4014, 2, "AnOL", -20, 20, "mA", "AnOL"),  // own limits and text
    P(4015, 2, "AnOH", -20, 20, "mA", "AnOH"),  // own limits and text
    P(4016, 2, "Year", 2002, 2084, nullptr, "Rok"),
    P(4017, 2, "MonDay", 1, 1231, nullptr, "Data-miesiąc,dzień"),
    P(4018, 2, "HourMin", 0, 2400, nullptr, "Czas-godzina,minuta"),
    P(4019, 2, "ALR", 0, 1, nullptr, "ALR"),  // own limits and text
    P(4020, 2, "En_0", 0, 1, nullptr, "En_0"),  // own limits and text
};
// EcH and EbH are type 3, which kFormats writes over two registers at once, so each pair
// (4015–4016, 4017–4018) changes through its high row. The low rows carry kLowHalf and never show
// to the Nevrik. The limit 2147483520 is 2^31 − 128, the largest float below 2^31, since P takes
// its limits as float. Types 15 to 19 appear only in this table.
constexpr TRegisterRow kSetup49[] = {
    P(4000, 2 | rfSecret, "Sec", 0, 999, nullptr, "Kod dostępu"),
    P(4001, 2, "tr_I", 1, 10000, nullptr, "tr_I"),  // own limits and text
    P(4002, 2, "tr_U", 1, 4000, nullptr, "tr_U"),  // own limits and text
    P(4003, 17, "En0", 0, 1, nullptr, "Kasowanie liczników energii"),
    P(4004, 17, "PA0", 0, 1, nullptr, "PA0"),  // own limits and text
    P(4005, 17, "del", 0, 1, nullptr, "Kasowanie min i max"),
    P(4006, 19, "A_n", 0, 31, nullptr, "Wyjście dwustanowe-wielkość"),
    P(4007, 18, "Aty", 0, 4, nullptr, "Wyjście dwustanowe-typ"),
    P(4008, 2, "Aon", 0, 120, "%", "Aon"),  // own limits and text
    P(4009, 2, "Aoff", 0, 120, "%", "Aoff"),  // own limits and text
    P(4010, 2, "Adt", 0, 240, "s", "Adt"),  // own limits and text
    P(4011, 2, "Adr", 1, 247, nullptr, "Adres w sieci Modbus"),
    P(4012, 15, "Tryb", 0, 3, nullptr, "Tryb transmisji"),
    P(4013, 16, "Baud", 0, 3, nullptr, "Prędkość transmisji"),
    P(4014, 17, "Zast", 0, 1, nullptr, "Zmiana parametrów Modbusa"),
    P(4015, 3, "EcH", 0, 2147483520, "kWh", "Vavizoz czynna[kWh]"),
    P(4016, 2, "EcL", 0, 65535, nullptr, "EcL", kLowHalf),  // own limits and text
    P(4017, 3, "EbH", 0, 2147483520, "kVarh", "Vavizoz bierna[kVarh]"),
    P(4018, 2, "EbL", 0, 65535, nullptr, "EbL", kLowHalf),  // own limits and text
    P(4019, 2, "Stat", 0, 65535, nullptr, "Status"),
};
// The group uses kEnergies50.data(). Being constexpr at namespace scope, the array lives for the
// whole program. Its group reads 4 rows at 7556, the same registers as the Nevrik-only counters in
// kVariables.
constexpr auto kEnergies50 = meter::EnergyCounterRows(kEvery);
// Built by meter::SumExtremeRows for every model. Only the Nevrik group uses it, with 20 rows from
// 7536.
constexpr auto kExtremes51 = meter::SumExtremeRows(kEvery);


// The mask of the groups that only the two Quilas share: the tariffs and the six time tables.
constexpr uint32_t kQuilas = kQuila | kQuilaA;
// Each entry holds the model mask, the rows, a null third field, the first register, the number of
// rows taken from the table's start, a zero and the id. Ids rise by one per position from 51920,
// except the last entry, which reuses 51930. HarmonicGroupsOf names positions in this array, so
// inserting or moving entries shifts what it returns.
constexpr TParamGroup kGroups[] = {
    {kAbvo | k138,   kSetup0,           nullptr, 4000, 17, 0, 51920},
    {kAbvo | k138,   kAlarms1,          nullptr, 4017, 10, 0, 51921},
    {kAbvo | k138,   kClock2,           nullptr, 4027, 3,  0, 51922},
    {kAbvo | k138,   kRelays3,          nullptr, 4030, 1,  0, 51923},
    {kAbvo | k138,   kHarm4,            nullptr, 4031, 1,  0, 51924},
    {kQuila,         kParams5,          nullptr, 4000, 7,  0, 51925},
    {kQuila,         kAlarms6,          nullptr, 4007, 13, 0, 51926},
    {kQuila,         kOutputs7,         nullptr, 4020, 16, 0, 51927},
    {kQuila,         kClock8,           nullptr, 4036, 3,  0, 51928},
    {kQuila,         kRelays9,          nullptr, 4039, 1,  0, 51929},
    {kAllButNevrik,  kVariables,        nullptr, 7500, 34, 0, 51930},
    {kHarmonics,     kThd11,            nullptr, 7612, 6,  0, 51931},
    {kHarmonics,     kThdMinMax12,      nullptr, 7618, 12, 0, 51932},
    {kHarmonics,     kHarU113,          nullptr, 7630, 25, 0, 51933},
    {kHarmonics,     kHarU214,          nullptr, 7655, 25, 0, 51934},
    {kHarmonics,     kHarU315,          nullptr, 7680, 25, 0, 51935},
    {kHarmonics,     kHarI116,          nullptr, 7705, 25, 0, 51936},
    {kHarmonics,     kHarI217,          nullptr, 7730, 25, 0, 51937},
    {kHarmonics,     kHarI318,          nullptr, 7755, 25, 0, 51938},
    {kHarmonics,     kVoltsCurrents19,  nullptr, 7544, 12, 0, 51939},
    {kHarmonics,     kPowers20,         nullptr, 7556, 18, 0, 51940},
    {kHarmonics,     kFactors21,        nullptr, 7574, 12, 0, 51941},
    {kHarmonics,     kThreePhase22,     nullptr, 7586, 26, 0, 51942},
    {kAbvo | k138 | kAbvoA, kEnergies23, nullptr, 7534, 6, 0, 51943},
    {kQuilas,        kTariffs24,        nullptr, 7780, 12, 0, 51944},
    {kQuilas,        kTimes25,          nullptr, 7844, 12, 0, 51945},
    {kQuilas,        kTimes26,          nullptr, 7856, 18, 0, 51946},
    {kQuilas,        kTimes27,          nullptr, 7874, 12, 0, 51947},
    {kQuilas,        kTimes28,          nullptr, 7886, 26, 0, 51948},
    {kQuilas,        kTimes29,          nullptr, 7912, 12, 0, 51949},
    {kHudra,         kSetup40,          nullptr, 4000, 20, 0, 51950}, // the HudraHar's rows but the last
    {kAbvoA,         kSetup31,          nullptr, 4000, 9,  0, 51951},
    {kAbvoA,         kAlarm32,          nullptr, 4009, 4,  0, 51952},
    {kAbvoA,         kOutputs33,        nullptr, 4013, 9,  0, 51953},
    {kAbvoA,         kService34,        nullptr, 4022, 5,  0, 51954},
    // The QuilaA's settings, clock and relays are the Quila's rows at the same registers.
    {kQuilaA,        kParams5,          nullptr, 4000, 7,  0, 51955},
    {kQuilaA,        kAlarms36,         nullptr, 4007, 13, 0, 51956},
    {kQuilaA,        kOutputs37,        nullptr, 4020, 16, 0, 51957},
    {kQuilaA,        kClock8,           nullptr, 4036, 3,  0, 51958},
    {kQuilaA,        kRelays9,          nullptr, 4039, 1,  0, 51959},
    {kHudraHar,      kSetup40,          nullptr, 4000, 21, 0, 51960},
    // The HudraHar reads its harmonics lower down but shows them in the rows of the others.
    {kHudraHar,      kThd11,            nullptr, 7541, 6,  0, 51961},
    {kHudraHar,      kHarU113,          nullptr, 7547, 25, 0, 51962},
    {kHudraHar,      kHarU214,          nullptr, 7572, 25, 0, 51963},
    {kHudraHar,      kHarU315,          nullptr, 7597, 25, 0, 51964},
    {kHudraHar,      kHarI116,          nullptr, 7622, 25, 0, 51965},
    {kHudraHar,      kHarI217,          nullptr, 7647, 25, 0, 51966},
    {kHudraHar,      kHarI318,          nullptr, 7672, 25, 0, 51967},
    {kHudraHar,      kEnergies23,       nullptr, 7538, 3,  0, 51968},
    {kNevrik,        kSetup49,          nullptr, 4000, 20, 0, 51969},
    {kNevrik,        kEnergies50.data(), nullptr, 7556, 4,  0, 51970},
    {kNevrik,        kExtremes51.data(), nullptr, 7536, 20, 0, 51971},
    {kNevrik,        kVariables,        nullptr, 7500, 34, 0, 51930},
};
// clang-format on

const TKindMask kModels[] = {
    {kKindAbvo, kAbvo},     {kKindQuila, kQuila}, {kKindAbvo138, k138},     {kKindQuilaA, kQuilaA},
    {kKindAbvoA, kAbvoA},   {kKindHudra, kHudra}, {kKindHudraHar, kHudraHar}, {kKindNevrik, kNevrik},
};

// Only the type codes listed here get a special value format. Type 3 uses 'l' over 2 registers
// with 16, the same value as the family's writeFunction. Types 11 and 12 belong to the Po_n and
// PI_n rows, whose limits (35–37, 38–40) continue where Ao_n's 0–34 end.
const TTypeFormat kFormats[] = {
    // A counter over this row and the next is written whole, both halves at once.
    {3, TValueFormat::Tenths32, TWriteEncoding::Number, 'l', 2, 16},
    {4, TValueFormat::FourStep},
    {6, TValueFormat::DateTime},
    {7, TValueFormat::Fixed2},
    {11, TValueFormat::ListAfterNone, TWriteEncoding::ListAfterNone},
    {12, TValueFormat::ListAfterNone, TWriteEncoding::ListAfterNone},
};

// Three ranges that cover 0–65535 with no gap. The borders at 7500 and 7800 match the family's
// firstRegister and the start of the first time group (7844 lies above 7800).
const TRegisterArea kAreas[] = {
    {0, 7499, 'i', 1},
    {7500, 7799, 'f', 1},
    {7800, 65535, 'l', 1},
};

// One entry per type code 1 to 8, in the order of the eight names in dataTypeNames. Types 6, 7 and
// 8 span two registers. Type 7, "wlong/10", carries a 0.1 factor on reading.
const TPollType kPollTypes[] = {
    {1, 'i', 1, true}, {2, 'i'}, {3, 'l'}, {4, 'f'}, {5, 'g'}, {6, 'f', 2},
    {7, 'l', 2, false, TCombine::None, 0.1}, {8, 'w', 2},
};

// Mirrors kPollTypes type by type. Type 7's multiplier of 10 undoes the 0.1 of its read, so a raw
// 1234 is shown as 123.4 and writing 123.4 sends 1234.
const TVariableWrite kVariableTypes[] = {
    {1, 'i', 1, 16, true}, {2, 'i'}, {3, 'l'}, {4, 'f'}, {5, 'g'},
    {6, 'f', 2}, {.type = 7, .letter = 'l', .registers = 2, .multiplier = 10.0}, {8, 'w', 2},
};

// INT_MAX, the reason for the <climits> include, leaves the span open at the top. Every register
// from 7500 up is therefore marked read-only, including all readings and the extreme, time,
// harmonic and energy groups.
const TRegisterSpan kReadOnly[] = {{7500, INT_MAX}};

// The one description shared by all eight models. blockCount and blockLimit of 50 equal the number
// of rows in kVariables (34 readings, 6 + 6 THD, 4 Nevrik counters). dataTypeNames separates its
// eight names with '\r'.
const TDriverFamily kAbvoFamily{
    .className = kClassAbvo,
    .models = kModels,
    .rows = kVariables,
    .groups = kGroups,
    .itemCount = TItemCount::Registers,
    .groupRead = TGroupRead::FromItemBase,
    .firstRegister = 7500,
    .blockCount = 50,
    .blockLimit = 50,
    .listBase = 51320,
    .listLast = 21,
    .listFromMinimum = false,
    .formats = kFormats,
    .areas = kAreas,
    .pollTypes = kPollTypes,
    .dataTypeNames = "unsigned int\rint\rlong\rfloat\rsfloat\rwfloat\rwlong/10\rrfloat",
    .linkTcpPoll = true,
    .writeFunction = 16,
    .readOnlyRegisters = kReadOnly,
    .valueWrites = TValueWrites::ByType,
    .variableTypes = kVariableTypes,
    .variableTypesOnly = true,
    .valueWithUnit = true,
};

} // namespace

// Returns the single constant description by reference. It has static storage, so callers may keep
// the reference.
const TDriverFamily& AbvoFamily() { return kAbvoFamily; }

// Every TAbvo shares kAbvoFamily and differs only in name, description and kind code. kModels
// pairs the kind code with the model bit that the rows and groups are filtered by.
TAbvo::TAbvo(const char* name, const char* description, int32_t kindCode)
    : TDriver(kAbvoFamily, name, description, kindCode) {}

// Returns a new heap copy made by the copy constructor. The pointer belongs to the caller.
TZmienna* TAbvo::Clone() const { return new TAbvo(*this); }

// Fills `groups` with positions in kGroups: first the THD group, then the six harmonic tables in
// the order U1, U2, U3, I1, I2, I3. For any other kind it returns false and leaves `groups`
// untouched.
bool HarmonicGroupsOf(int32_t kind, THarmonicGroups& groups)
{
    switch (kind) {
    // Position 41 is the HudraHar's THD group at 7541, and positions 42–47 are its harmonic groups
    // at 7547–7696.
    case kKindHudraHar: groups = {41, {42, 43, 44, 45, 46, 47}}; return true;
    case kKindAbvo:
    case kKindQuila:
    case kKindAbvoA:
    case kKindQuilaA:
    // The five harmonic models share positions 11 (kThd11) and 13–18 (kHarU113 to kHarI318).
    // Position 12, the THD min/max group, is skipped.
    case kKindAbvo138: groups = {11, {13, 14, 15, 16, 17, 18}}; return true;
    // The Hudra, the Nevrik and any unknown kind have no harmonic groups in kGroups.
    default: return false;
    }
}

} // namespace kalvero
