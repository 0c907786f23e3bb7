/*
 * Describes three meter models as constant row tables and hands them to the shared TDriver
 * machinery through one TDriverFamily. Readings are built with M and settings with P, and both OR
 * a model mask into the row's type; kModels ties each mask to a kind code, and kGroups picks, per
 * mask, which row array backs each named parameter group. kVarkoFamily bundles the rows and groups
 * with per-type formats, register areas, poll and write types and the read-only spans. FormatOfRow
 * hooks in to change one type's format inside the measured-value range. TVarko builds a TDriver
 * over that family, and VarkoFamily exposes the same constant.
 */
#include "kalvero/devices/Varko.h"

#include <array>
#include <climits>
#include <string>

#include "kalvero/devices/MeterRows.h"

namespace kalvero {

namespace {

// Each mask is a single bit: 32768 is bit 15, 256 is bit 8 and 512 is bit 9. All three lie above
// 0xFF, so OR-ing them into a type leaves the low byte as the type number.
constexpr uint32_t kVarko = 32768, kVarkoA = 256, kFendo = 512;
// 32768 | 256 | 512 = 33536. It is the default model set for P, so a setting row with no explicit
// mask carries all three bits.
constexpr uint32_t kEvery = kVarko | kVarkoA | kFendo;
// 32768 | 256 = 33024, the mask for readings that both Varko and VarkoA groups share. Rows
// carrying only kVarkoA or only kVarko belong to one model.
constexpr uint32_t kThreePhase = kVarko | kVarkoA;

// Takes the unit before the description and swaps them when forwarding to Reading, so the tables
// read as name, unit, text. Example: M(7500, 4, "U1", "V", "", 53568, kThreePhase) yields a
// reading whose type is 4 | 33024 = 33028, with unit "V" and list id 53568. An id of 0 appears
// where the tables give none.
constexpr TRegisterRow M(int32_t reg, uint32_t type, const char* name, const char* unit, const char* description,
                         uint16_t id, uint32_t models)
{
    // Folds the model mask into the type field, so one row carries both. FormatOfRow and anything
    // else keyed on the type number must strip the mask with & 0xFF.
    return Reading(reg, type | models, name, description, unit, id);
}

// A parameter item: minimum and maximum in the scale and offset fields, as the device holds
// them (tenths and hundredths included). Bit items: the register field counts the rows back to
// their register's row, the minimum is the bit.
constexpr TRegisterRow P(int32_t reg, uint32_t type, const char* name, float minimum, float maximum, const char* unit,
                         const char* description, uint32_t models = kEvery, uint16_t id = 0)
{
    // Unlike M, the limits come before the unit, and the models and id default to kEvery and 0.
    // Bit rows use this too: P(-2, 8 | rfBit, "S1b14", 14, 14, ...) sits two rows after its
    // register row and names bit 14 as both limits.
    return Setting(reg, type | models, name, description, minimum, maximum, unit, id);
}

// clang-format off
// The Varko rows, then the Fendo rows; rows without a model hold the second half of the row
// before them and are never polled on their own.
constexpr TRegisterRow kVarkoRows[] = {
    M(7500, 4, "U1", "V", "", 53568, kThreePhase), M(7501, 4, "I1", "A", "", 53569, kThreePhase),
    M(7502, 4, "P1", "W", "", 53570, kThreePhase), M(7503, 4, "Q1", "VAr", "", 53571, kThreePhase),
    M(7504, 4, "S1", "VA", "", 53572, kThreePhase), M(7505, 4, "Pf1", nullptr, "", 53573, kThreePhase),
    M(7506, 4, "tf1", nullptr, "", 53574, kThreePhase),
    M(7507, 4, "U2", "V", "", 53575, kThreePhase), M(7508, 4, "I2", "A", "", 53576, kThreePhase),
    M(7509, 4, "P2", "W", "", 53577, kThreePhase), M(7510, 4, "Q2", "VAr", "", 53578, kThreePhase),
    M(7511, 4, "S2", "VA", "", 53579, kThreePhase), M(7512, 4, "Pf2", nullptr, "", 53580, kThreePhase),
    M(7513, 4, "tf2", nullptr, "", 53581, kThreePhase),
    M(7514, 4, "U3", "V", "", 53582, kThreePhase), M(7515, 4, "I3", "A", "", 53583, kThreePhase),
    M(7516, 4, "P3", "W", "", 53584, kThreePhase), M(7517, 4, "Q3", "VAr", "", 53585, kThreePhase),
    M(7518, 4, "S3", "VA", "", 53586, kThreePhase), M(7519, 4, "Pf3", nullptr, "", 53587, kThreePhase),
    M(7520, 4, "tf3", nullptr, "", 53588, kThreePhase),
    M(7521, 4, "Us", "V", "", 53589, kThreePhase), M(7522, 4, "Is", "A", "", 53590, kThreePhase),
    M(7523, 4, "P", "W", "", 53591, kThreePhase), M(7524, 4, "Q", "VAr", "", 53592, kThreePhase),
    M(7525, 4, "S", "VA", "", 53593, kThreePhase), M(7526, 4, "Pf", nullptr, "", 53594, kThreePhase),
    M(7527, 4, "tf", nullptr, "", 53595, kThreePhase), M(7528, 4, "f", "Hz", "", 53596, kThreePhase),
    M(7529, 4, "U12", "V", "", 53597, kThreePhase), M(7530, 4, "U23", "V", "", 53598, kThreePhase),
    M(7531, 4, "U31", "V", "", 53599, kThreePhase), M(7532, 4, "U123", "V", "", 53600, kThreePhase),
    M(7533, 4, "Pav", "W", "", 53601, kThreePhase),
    M(7534, 4, "THD_U1", "%", "", 51404, kVarkoA), M(7535, 4, "THD_U2", "%", "", 51405, kVarkoA),
    M(7536, 4, "THD_U3", "%", "", 51406, kVarkoA), M(7537, 4, "THD_I1", "%", "", 51407, kVarkoA),
    M(7538, 4, "THD_I2", "%", "", 51408, kVarkoA), M(7539, 4, "THD_I3", "%", "", 51409, kVarkoA),
    M(7548, 5, "EnPi", "kWh", "Vavizoz czynna(EnP) pobierana", 0, kVarkoA), M(7549, 4, "EnPiC", nullptr, "", 0, 0),
    M(7550, 5, "EnPo", "kWh", "Vavizoz czynna(EnP) oddawana", 0, kVarkoA), M(7551, 4, "EnPoC", nullptr, "", 0, 0),
    M(7552, 5, "EnQl", "kVarh", "Vavizoz bierna(EnQ) indukcyjna", 0, kVarkoA), M(7553, 4, "EnQlC", nullptr, "", 0, 0),
    M(7554, 5, "EnQc", "kVarh", "Vavizoz bierna(EnQ) pojemnościowa", 0, kVarkoA), M(7555, 4, "EnQcC", nullptr, "", 0, 0),
    M(7556, 4, "EnPCount", nullptr, "Licznik przepełnień licznika EnP", 0, kVarko),
    M(7557, 4, "EnP", "kWh", "Vavizoz czynna 3-fazowa", 0, kVarko),
    M(7558, 4, "EnBCount", nullptr, "Licznik przepełnień licznika EnB", 0, kVarko),
    M(7559, 4, "EnB", "kVarh", "Vavizoz bierna 3-fazowa", 0, kVarko),
};
// Single-phase readings starting at the same register, 7500, as the Varko rows. 7509 and 7510 are
// placeholders with no model, and 7521 to 7524 have no rows at all, which is why the kFendo group
// lists 29 rows over 34 registers. The energies follow the same two-row pattern as the Varko ones,
// each type-5 row followed by a model-less companion.
constexpr TRegisterRow kFendoRows[] = {
    M(7500, 4, "U", "V", "Napięcie skuteczne", 0, kFendo), M(7501, 4, "I", "A", "Prąd skuteczny", 0, kFendo),
    M(7502, 4, "P", "W", "Moc czynna", 0, kFendo), M(7503, 4, "Q", "VAr", "Moc bierna", 0, kFendo),
    M(7504, 4, "S", "VA", "Moc pozorna", 0, kFendo), M(7505, 4, "PF", nullptr, "Współczynnik mocy czynnej", 0, kFendo),
    M(7506, 4, "Tg", nullptr, "Stosunek mocy biernej do czynnej", 0, kFendo),
    M(7507, 4, "Freq", "Hz", "Częstotliwość", 0, kFendo), M(7508, 4, "Pav", "W", "Moc czynna 15 minutowa", 0, kFendo),
    M(7509, 4, "---", nullptr, "", 0, 0), M(7510, 4, "---", nullptr, "", 0, 0),
    M(7511, 4, "cos_UI", nullptr, "Cos() kąta U1 i I1", 0, kFendo), M(7512, 4, "Fi", "st.", "Przesunięcie fazowe", 0, kFendo),
    // The energies' texts are ours.
    M(7513, 5, "EnPi", "kWh", "Vavizoz czynna(EnP) pobierana", 0, kFendo), M(7514, 4, "EnPiC", nullptr, "", 0, 0),
    M(7515, 5, "EnPo", "kWh", "Vavizoz czynna(EnP) oddawana", 0, kFendo), M(7516, 4, "EnPoC", nullptr, "", 0, 0),
    M(7517, 5, "EnQl", "kVarh", "Vavizoz bierna(EnQ) indukcyjna", 0, kFendo), M(7518, 4, "EnQlC", nullptr, "", 0, 0),
    M(7519, 5, "EnQc", "kVarh", "Vavizoz bierna(EnQ) pojemnościowa", 0, kFendo), M(7520, 4, "EnQcC", nullptr, "", 0, 0),
    M(7525, 4, "Sec", nullptr, "Sekundy", 0, kFendo), M(7526, 4, "hhmm", nullptr, "Godziny.Minuty", 0, kFendo),
    M(7527, 4, "mmdd", nullptr, "Miesiąc.Dzień", 0, kFendo), M(7528, 4, "Year", nullptr, "Rok", 0, kFendo),
    M(7529, 4, "An", "mA", "Wysterowanie wyjścia analogowego 1", 0, kFendo),
    M(7530, 4, "Pzam", "%", "Moc zamówiona wykorzystana", 0, kFendo),
    M(7531, 4, "I_1f", "A", "I/3", 0, kFendo), M(7532, 4, "Stat1", nullptr, "Status 1", 0, kFendo),
};
// The order of the two arrays is load-bearing. The Varko and VarkoA groups read prefixes from the
// start: 34 rows end at Pav on 7533, and 40 rows add the six THD rows up to 7539. The kFendo group
// starts at data() + std::size(kVarkoRows). Inserting or removing a Varko row shifts what every
// one of these groups sees.
constexpr auto kVariables = meter::Joined(std::to_array(kVarkoRows), std::to_array(kFendoRows));

// Parameter items, group by group. Texts the rows repeat from their names, and the limits of
// rows marked "own", are ours; names, registers, types and the other limits are the devices'.
constexpr TRegisterRow kSetup0[] = {
    P(4003, 2, "tr_I", 1, 10000, nullptr, "tr_I"),
    P(4004, 6, "tr_U", 10, 40000, nullptr, "tr_U"),
    P(4005, 21, "P_as", 0, 3, nullptr, "Synchronizacja Pav"),
    P(4006, 17, "En0", 0, 1, nullptr, "Kasowanie liczników energii"),
    P(4007, 17, "PA0", 0, 1, nullptr, "Kasowanie mocy czynnej PAV"),
    P(4008, 17, "del", 0, 1, nullptr, "Kasowanie min i max"),
    P(4009, 2, "tms", 0, 2359, nullptr, "Godzina*100+minuta"),
    P(4010, 19, "A1_n", 0, 34, nullptr, "Wyjście dwustanowe 1 -wielkość"),
    P(4011, 18, "A1ty", 0, 5, nullptr, "Wyjście dwustanowe 1 -typ"),
    P(4012, 1, "A1on", 0, 1200, "%", "A1on"),
    P(4013, 1, "A1off", 0, 1200, "%", "A1off"),
    P(4014, 2, "A1dt", 0, 300, "s", "A1dt"),
    P(4015, 19, "A2_n", 0, 34, nullptr, "Wyjście dwustanowe 2 -wielkość"),
    P(4016, 18, "A2ty", 0, 5, nullptr, "Wyjście dwustanowe 2 -typ"),
    P(4017, 1, "A2on", 0, 1200, "%", "A2on"),
    P(4018, 1, "A2off", 0, 1200, "%", "A2off"),
    P(4019, 2, "A2dt", 0, 300, "s", "A2dt"),
    P(4020, 19, "An1_n", 0, 34, nullptr, "An1_n"),
    P(4021, 1, "An1IL", -1200, 1200, "%", "An1IL"),
    P(4022, 1, "An1IH", -1200, 1200, "%", "An1IH"),
    P(4023, 5, "An1OL", -2000, 2000, "mA", "An1OL"),
    P(4024, 5, "An1OH", 0, 2000, "mA", "An1OH"),
    P(4025, 14, "An1Hand", 0, 2, nullptr, "An1Hand"),
    P(4026, 19, "An2_n", 0, 34, nullptr, "An2_n"),
    P(4027, 1, "An2IL", -1200, 1200, "%", "An2IL"),
    P(4028, 1, "An2IH", -1200, 1200, "%", "An2IH"),
    P(4029, 5, "An2OL", -2000, 2000, "mA", "An2OL"),
    P(4030, 5, "An2OH", 0, 2000, "mA", "An2OH"),
    P(4031, 14, "An2Hand", 0, 2, nullptr, "An2Hand"),
    P(4032, 2, "Adr", 1, 247, nullptr, "Adres w sieci Modbus"),
    P(4033, 15, "Tryb", 0, 3, nullptr, "Tryb transmisji"),  // own limits
    P(4034, 16, "Baud", 0, 3, nullptr, "Prędkość transmisji"),  // own limits
    P(4035, 17, "Zast", 0, 1, nullptr, "Zmiana parametrów Modbusa"),
    P(4036, 17, "Std", 0, 1, nullptr, "Zapis parametrów standardowych"),
    P(4037, 3, "EcH", 0, 2147483520, "kWh", "Vavizoz czynna[kWh]"),  // own limits
    P(4038, 2, "EcL", 0, 65535, nullptr, "EcL"),  // own limits
    P(4039, 3, "EbH", 0, 2147483520, "kVarh", "Vavizoz bierna[kVarh]"),  // own limits
    P(4040, 2, "EbL", 0, 65535, nullptr, "EbL"),  // own limits
    P(4041, 2, "Stat", 0, 65535, nullptr, "Stat"),  // own limits
    P(4042, 3, "IdH", 0, 2147483520, nullptr, "Numer seryjny"),  // own limits
    P(4043, 2, "IdL", 0, 65535, nullptr, "IdL"),  // own limits
    P(4044, 5, "Stat", 0, 65535, nullptr, "Wersja programu"),  // own limits
};
// Counter rows from the MeterRows helper for all models, followed by two analog-output readings at
// 7560 and 7561. The kVarko group takes the joined array through .data(), so the helper's rows
// come first.
constexpr auto kEnergies1 = meter::Joined(meter::EnergyCounterRows(kEvery), std::array{
    P(7560, 4, "An1", 0, 0, "%", "An1"),
    P(7561, 4, "An2", 0, 0, "%", "An2"),
});
// Built by the MeterRows helper for all models and used only by the kVarko extremes group.
constexpr auto kExtremes2 = meter::SumExtremeRows(kEvery);
// VarkoA setup with one row per register from 4003 to 4088, 86 rows in all. Reserved registers get
// "--" rows, so the row count and the register count stay equal. Rows flagged rfFormatDescription
// repeat one id per parameter kind across outputs (53472 for each A?_n, 53479 for each An?_n) and
// differ only in the description, which holds the output's number as text.
constexpr TRegisterRow kSetup4[] = {
    P(4003, 2, "tr_I", 1, 10000, nullptr, "tr_I"),
    P(4004, 6, "tr_U", 10, 40000, nullptr, "tr_U"),
    P(4005, 21, "P_as", 0, 3, nullptr, "Synchronizacja Pav"),
    P(4006, 0, "--", 0, 65535, nullptr, ""),  // own limits
    P(4007, 13, "ExtErr", 0, 1, nullptr, "ExtErr"),
    P(4008, 0, "--", 0, 65535, nullptr, ""),  // own limits
    P(4009, 10, "AlgEb", 0, 1, nullptr, "AlgEb"),
    P(4010, 6, "Pzam", 0, 1440, "%", "Pzam"),
    P(4011, 11, "En0", 0, 3, nullptr, "En0"),
    P(4012, 17, "PA0", 0, 1, nullptr, "PA0"),
    P(4013, 17, "del", 0, 1, nullptr, "del"),
    P(4014, 17, "del", 0, 1, nullptr, "del"),
    P(4015, 20 | rfFormatDescription, "A1_n", 0, 35, nullptr, "1", kEvery, 53472),
    P(4016, 18 | rfFormatDescription, "A1ty", 0, 5, nullptr, "1", kEvery, 53473),
    P(4017, 1 | rfFormatDescription, "A1on", -1440, 1440, "%", "1", kEvery, 53474),
    P(4018, 1 | rfFormatDescription, "A1off", -1440, 1440, "%", "1", kEvery, 53475),
    P(4019, 2 | rfFormatDescription, "A1dtOn", 0, 900, "s", "1", kEvery, 53476),
    P(4020, 2 | rfFormatDescription, "A1dtOff", 0, 900, "s", "1", kEvery, 53477),
    P(4021, 2 | rfFormatDescription, "A1blk", 0, 900, "s", "1", kEvery, 53478),
    P(4022, 0, "--", 0, 65535, nullptr, ""),  // own limits
    P(4023, 20 | rfFormatDescription, "A2_n", 0, 35, nullptr, "2", kEvery, 53472),
    P(4024, 18 | rfFormatDescription, "A2ty", 0, 5, nullptr, "2", kEvery, 53473),
    P(4025, 1 | rfFormatDescription, "A2on", 0, 1200, "%", "2", kEvery, 53474),
    P(4026, 1 | rfFormatDescription, "A2off", 0, 1200, "%", "2", kEvery, 53475),
    P(4027, 2 | rfFormatDescription, "A2dtOn", 0, 300, "s", "2", kEvery, 53476),
    P(4028, 2 | rfFormatDescription, "A1dtOff", 0, 900, "s", "2", kEvery, 53477),
    P(4029, 2 | rfFormatDescription, "A1blk", 0, 900, "s", "2", kEvery, 53478),
    P(4030, 0, "--", 0, 65535, nullptr, ""),  // own limits
    P(4031, 20 | rfFormatDescription, "A3_n", 0, 35, nullptr, "3", kEvery, 53472),
    P(4032, 18 | rfFormatDescription, "A3ty", 0, 5, nullptr, "3", kEvery, 53473),
    P(4033, 1 | rfFormatDescription, "A3on", -1440, 1440, "%", "3", kEvery, 53474),
    P(4034, 1 | rfFormatDescription, "A3off", -1440, 1440, "%", "3", kEvery, 53475),
    P(4035, 2 | rfFormatDescription, "A3dtOn", 0, 900, "s", "3", kEvery, 53476),
    P(4036, 2 | rfFormatDescription, "A3dtOff", 0, 900, "s", "3", kEvery, 53477),
    P(4037, 2 | rfFormatDescription, "A3blk", 0, 900, "s", "3", kEvery, 53478),
    P(4038, 0, "--", 0, 65535, nullptr, ""),  // own limits
    P(4039, 20 | rfFormatDescription, "A4_n", 0, 35, nullptr, "4", kEvery, 53472),
    P(4040, 18 | rfFormatDescription, "A4ty", 0, 5, nullptr, "4", kEvery, 53473),
    P(4041, 1 | rfFormatDescription, "A4on", -1440, 1440, "%", "4", kEvery, 53474),
    P(4042, 1 | rfFormatDescription, "A4off", -1440, 1440, "%", "4", kEvery, 53475),
    P(4043, 2 | rfFormatDescription, "A4dtOn", 0, 900, "s", "4", kEvery, 53476),
    P(4044, 2 | rfFormatDescription, "A4dtOff", 0, 900, "s", "4", kEvery, 53477),
    P(4045, 2 | rfFormatDescription, "A4blk", 0, 900, "s", "4", kEvery, 53478),
    P(4046, 0, "--", 0, 65535, nullptr, ""),  // own limits
    P(4047, 20 | rfFormatDescription, "An1_n", 0, 35, nullptr, "1", kEvery, 53479),
    P(4048, 12 | rfFormatDescription, "An1_typ", 0, 2, nullptr, "1", kEvery, 53480),
    P(4049, 1 | rfFormatDescription, "An1IL", -1440, 1440, "%", "1", kEvery, 53481),
    P(4050, 1 | rfFormatDescription, "An1IH", -1440, 1440, "%", "1", kEvery, 53482),
    P(4051, 5 | rfFormatDescription, "An1OL", -2400, 2400, "mA", "1", kEvery, 53483),
    P(4052, 5 | rfFormatDescription, "An1OH", 1, 2400, "mA", "1", kEvery, 53484),
    P(4053, 14 | rfFormatDescription, "An1Hand", 0, 2, nullptr, "1", kEvery, 53485),
    P(4054, 2 | rfFormatDescription, "An1Err", -24, 24, "mA", "1", kEvery, 53486),
    P(4055, 20 | rfFormatDescription, "An2_n", 0, 35, nullptr, "2", kEvery, 53479),
    P(4056, 12 | rfFormatDescription, "An2_typ", 0, 2, nullptr, "2", kEvery, 53480),
    P(4057, 1 | rfFormatDescription, "An2IL", -1440, 1440, "%", "2", kEvery, 53481),
    P(4058, 1 | rfFormatDescription, "An2IH", -1440, 1440, "%", "2", kEvery, 53482),
    P(4059, 5 | rfFormatDescription, "An2OL", -2400, 2400, "mA", "2", kEvery, 53483),
    P(4060, 5 | rfFormatDescription, "An2OH", 1, 2400, "mA", "2", kEvery, 53484),
    P(4061, 14 | rfFormatDescription, "An2Hand", 0, 2, nullptr, "2", kEvery, 53485),
    P(4062, 2 | rfFormatDescription, "An2Err", -24, 24, "mA", "2", kEvery, 53486),
    P(4063, 20 | rfFormatDescription, "An3_n", 0, 35, nullptr, "3", kEvery, 53479),
    P(4064, 12 | rfFormatDescription, "An3_typ", 0, 2, nullptr, "3", kEvery, 53480),
    P(4065, 1 | rfFormatDescription, "An3IL", -1440, 1440, "%", "3", kEvery, 53481),
    P(4066, 1 | rfFormatDescription, "An3IH", -1440, 1440, "%", "3", kEvery, 53482),
    P(4067, 5 | rfFormatDescription, "An3OL", -2400, 2400, "mA", "3", kEvery, 53483),
    P(4068, 5 | rfFormatDescription, "An3OH", 1, 2400, "mA", "3", kEvery, 53484),
    P(4069, 14 | rfFormatDescription, "An3Hand", 0, 2, nullptr, "3", kEvery, 53485),
    P(4070, 2 | rfFormatDescription, "An3Err", -24, 24, "mA", "3", kEvery, 53486),
    P(4071, 20 | rfFormatDescription, "An4_n", 0, 34, nullptr, "4", kEvery, 53479),
    P(4072, 12 | rfFormatDescription, "An4_typ", 0, 2, nullptr, "4", kEvery, 53480),
    P(4073, 1 | rfFormatDescription, "An4IL", -1440, 1440, "%", "4", kEvery, 53481),
    P(4074, 1 | rfFormatDescription, "An4IH", -1440, 1440, "%", "4", kEvery, 53482),
    P(4075, 5 | rfFormatDescription, "An4OL", -2400, 2400, "mA", "4", kEvery, 53483),
    P(4076, 5 | rfFormatDescription, "An4OH", 1, 2400, "mA", "4", kEvery, 53484),
    P(4077, 14 | rfFormatDescription, "An4Hand", 0, 2, nullptr, "4", kEvery, 53485),
    P(4078, 2 | rfFormatDescription, "An4Err", -24, 24, "mA", "4", kEvery, 53486),
    P(4079, 2, "Impuls", 5000, 20000, nullptr, "Impuls"),
    P(4080, 2, "Adr", 1, 247, nullptr, "Adres w sieci Modbus"),
    P(4081, 15, "Tryb", 0, 3, nullptr, "Tryb transmisji"),  // own limits
    P(4082, 16, "Baud", 0, 3, nullptr, "Prędkość transmisji"),  // own limits
    P(4083, 17, "Zast", 0, 1, nullptr, "Zmiana parametrów Modbusa"),
    P(4084, 2, "Sec", 0, 60, nullptr, "Sec"),
    P(4085, 2, "hhmm", 0, 2359, nullptr, "hhmm"),
    P(4086, 2, "MMdd", 101, 1231, nullptr, "MMdd"),
    P(4087, 2, "Year", 2009, 2100, nullptr, "Year"),
    P(4088, 17, "Std", 0, 1, nullptr, "Zapis parametrów standardowych"),
};
// Each energy is a high row of type 3 followed by a low row of type 2. The type 3 format writes
// such a pair as one number. All of 4089 to 4096 fall in the second kReadOnly span, which starts
// at 4089.
constexpr TRegisterRow kEnergies5[] = {
    P(4089, 3, "EcHp", 0, 0, "kWh", "EcHp"),
    P(4090, 2, "EcLp", 0, 0, nullptr, "EcLp"),
    P(4091, 3, "EcHo", 0, 0, "kWh", "EcHo"),
    P(4092, 2, "EcLo", 0, 0, nullptr, "EcLo"),
    P(4093, 3, "EbHl", 0, 0, "kVarh", "EbHl"),
    P(4094, 2, "EbLl", 0, 0, nullptr, "EbLl"),
    P(4095, 3, "EbHp", 0, 0, "kVarh", "EbHp"),
    P(4096, 2, "EbLp", 0, 0, nullptr, "EbLp"),
};
// 4101 to 4105 also lie past 4088, inside the read-only span. The two status registers reappear in
// kStatus13 with their bits broken out.
constexpr TRegisterRow kService6[] = {
    P(4101, 2, "Stat1", 0, 0, nullptr, "Stat1"),
    P(4102, 2, "Stat2", 0, 0, nullptr, "Stat2"),
    P(4103, 3, "IdH", 0, 0, nullptr, "Numer seryjny"),
    P(4104, 2, "IdL", 0, 0, nullptr, "IdL"),
    P(4105, 5, "Prog", 0, 0, nullptr, "Wersja programu"),
};
// Min/max pairs from 7564 to 7593, 30 rows in the order U, I, P, Q, S, one pair per phase.
// kExtremes9 continues directly at 7594.
constexpr TRegisterRow kExtremes8[] = {
    P(7564, 4, "U1min", 0, 0, "V", "U1min"),
    P(7565, 4, "U1max", 0, 0, "V", "U1max"),
    P(7566, 4, "U2min", 0, 0, "V", "U2min"),
    P(7567, 4, "U2max", 0, 0, "V", "U2max"),
    P(7568, 4, "U3min", 0, 0, "V", "U3min"),
    P(7569, 4, "U3max", 0, 0, "V", "U3max"),
    P(7570, 4, "I1min", 0, 0, "A", "I1min"),
    P(7571, 4, "I1max", 0, 0, "A", "I1max"),
    P(7572, 4, "I2min", 0, 0, "A", "I2min"),
    P(7573, 4, "I2max", 0, 0, "A", "I2max"),
    P(7574, 4, "I3min", 0, 0, "A", "I3min"),
    P(7575, 4, "I3max", 0, 0, "A", "I3max"),
    P(7576, 4, "P1min", 0, 0, "W", "P1min"),
    P(7577, 4, "P1max", 0, 0, "W", "P1max"),
    P(7578, 4, "P2min", 0, 0, "W", "P2min"),
    P(7579, 4, "P2max", 0, 0, "W", "P2max"),
    P(7580, 4, "P3min", 0, 0, "W", "P3min"),
    P(7581, 4, "P3max", 0, 0, "W", "P3max"),
    P(7582, 4, "Q1min", 0, 0, "VAr", "Q1min"),
    P(7583, 4, "Q1max", 0, 0, "VAr", "Q1max"),
    P(7584, 4, "Q2min", 0, 0, "VAr", "Q2min"),
    P(7585, 4, "Q2max", 0, 0, "VAr", "Q2max"),
    P(7586, 4, "Q3min", 0, 0, "VAr", "Q3min"),
    P(7587, 4, "Q3max", 0, 0, "VAr", "Q3max"),
    P(7588, 4, "S1min", 0, 0, "VA", "S1min"),
    P(7589, 4, "S1max", 0, 0, "VA", "S1max"),
    P(7590, 4, "S2min", 0, 0, "VA", "S2min"),
    P(7591, 4, "S2max", 0, 0, "VA", "S2max"),
    P(7592, 4, "S3min", 0, 0, "VA", "S3min"),
    P(7593, 4, "S3max", 0, 0, "VA", "S3max"),
};
// Continues the extremes from 7594 to 7631 with 38 rows covering the power factors, tf, line
// voltages, sums, frequency, U123 and Pav.
constexpr TRegisterRow kExtremes9[] = {
    P(7594, 4, "Pf1min", 0, 0, nullptr, "Pf1min"),
    P(7595, 4, "Pf1max", 0, 0, nullptr, "Pf1max"),
    P(7596, 4, "Pf2min", 0, 0, nullptr, "Pf2min"),
    P(7597, 4, "Pf2max", 0, 0, nullptr, "Pf2max"),
    P(7598, 4, "Pf3min", 0, 0, nullptr, "Pf3min"),
    P(7599, 4, "Pf3max", 0, 0, nullptr, "Pf3max"),
    P(7600, 4, "tf1min", 0, 0, nullptr, "tf1min"),
    P(7601, 4, "tf1max", 0, 0, nullptr, "tf1max"),
    P(7602, 4, "tf2min", 0, 0, nullptr, "tf2min"),
    P(7603, 4, "tf2max", 0, 0, nullptr, "tf2max"),
    P(7604, 4, "tf3min", 0, 0, nullptr, "tf3min"),
    P(7605, 4, "tf3max", 0, 0, nullptr, "tf3max"),
    P(7606, 4, "U12min", 0, 0, nullptr, "U12min"),
    P(7607, 4, "U12max", 0, 0, nullptr, "U12max"),
    P(7608, 4, "U23min", 0, 0, nullptr, "U23min"),
    P(7609, 4, "U23max", 0, 0, nullptr, "U23max"),
    P(7610, 4, "U31min", 0, 0, nullptr, "U31min"),
    P(7611, 4, "U31max", 0, 0, nullptr, "U31max"),
    P(7612, 4, "Usmin", 0, 0, nullptr, "Usmin"),
    P(7613, 4, "Usmax", 0, 0, nullptr, "Usmax"),
    P(7614, 4, "Ismin", 0, 0, nullptr, "Ismin"),
    P(7615, 4, "Ismax", 0, 0, nullptr, "Ismax"),
    P(7616, 4, "Pmin", 0, 0, nullptr, "Pmin"),
    P(7617, 4, "Pmax", 0, 0, nullptr, "Pmax"),
    P(7618, 4, "Qmin", 0, 0, nullptr, "Qmin"),
    P(7619, 4, "Qmax", 0, 0, nullptr, "Qmax"),
    P(7620, 4, "Smin", 0, 0, nullptr, "Smin"),
    P(7621, 4, "Smax", 0, 0, nullptr, "Smax"),
    P(7622, 4, "Pfmin", 0, 0, nullptr, "Pfmin"),
    P(7623, 4, "Pfmax", 0, 0, nullptr, "Pfmax"),
    P(7624, 4, "tfmin", 0, 0, nullptr, "tfmin"),
    P(7625, 4, "tfmax", 0, 0, nullptr, "tfmax"),
    P(7626, 4, "fmin", 0, 0, nullptr, "fmin"),
    P(7627, 4, "fmax", 0, 0, nullptr, "fmax"),
    P(7628, 4, "U123min", 0, 0, nullptr, "U123min"),
    P(7629, 4, "U123max", 0, 0, nullptr, "U123max"),
    P(7630, 4, "Pavmin", 0, 0, nullptr, "Pavmin"),
    P(7631, 4, "Pavmax", 0, 0, nullptr, "Pavmax"),
};
// Twelve type-7 rows at 7632 to 7643, where each name appears on two consecutive registers. Type 7
// polls as 'l' over 2 registers with a factor of 0.1.
constexpr TRegisterRow kThd10[] = {
    P(7632, 7, "THD_U1", 0, 0, "%", "THD_U1"),
    P(7633, 7, "THD_U1", 0, 0, "%", "THD_U1"),
    P(7634, 7, "THD_U2", 0, 0, "%", "THD_U2"),
    P(7635, 7, "THD_U2", 0, 0, "%", "THD_U2"),
    P(7636, 7, "THD_U3", 0, 0, "%", "THD_U3"),
    P(7637, 7, "THD_U3", 0, 0, "%", "THD_U3"),
    P(7638, 7, "THD_I1", 0, 0, "%", "THD_I1"),
    P(7639, 7, "THD_I1", 0, 0, "%", "THD_I1"),
    P(7640, 7, "THD_I2", 0, 0, "%", "THD_I2"),
    P(7641, 7, "THD_I2", 0, 0, "%", "THD_I2"),
    P(7642, 7, "THD_I3", 0, 0, "%", "THD_I3"),
    P(7643, 7, "THD_I3", 0, 0, "%", "THD_I3"),
};
// Covers 7540 to 7547, the registers the VarkoA readings in kVarkoRows skip between the THD rows
// ending at 7539 and the energies starting at 7548.
constexpr TRegisterRow kAngles11[] = {
    P(7540, 4, "cos_U1I1", 0, 0, nullptr, "cos_U1I1"),
    P(7541, 4, "cos_U2I2", 0, 0, nullptr, "cos_U2I2"),
    P(7542, 4, "cos_U3I3", 0, 0, nullptr, "cos_U3I3"),
    P(7543, 4, "cos_UI", 0, 0, nullptr, "cos_UI"),
    P(7544, 4, "fiU1I1", 0, 0, "°", "fiU1I1"),
    P(7545, 4, "fiU2I2", 0, 0, "°", "fiU2I2"),
    P(7546, 4, "fiU3I3", 0, 0, "°", "fiU3I3"),
    P(7547, 4, "Ine", 0, 0, "A", "Ine"),
};
// Clock, analog-output and Pzam readings at 7560 to 7568. These are VarkoA's view of registers
// that kEnergies1 and kExtremes8 also name differently for other groups.
constexpr TRegisterRow kOther12[] = {
    P(7560, 2, "Sec", 0, 0, nullptr, "Sec"),
    P(7561, 7, "hhmm", 0, 0, nullptr, "Godziny.Minuty"),
    P(7562, 7, "mmdd", 0, 0, nullptr, "mmdd"),
    P(7563, 4, "Year", 0, 0, nullptr, "Year"),
    P(7564, 4, "An1", 0, 0, "mA", "Wysterowanie wyjścia analogowego 1"),
    P(7565, 4, "An2", 0, 0, "mA", "Wysterowanie wyjścia analogowego 2"),
    P(7566, 4, "An3", 0, 0, "mA", "Wysterowanie wyjścia analogowego 3"),
    P(7567, 4, "An4", 0, 0, "mA", "Wysterowanie wyjścia analogowego 4"),
    P(7568, 4, "Pzam", 0, 0, "%", "Pzam"),
};
// Two register rows, each followed by its bit rows, and each bit row's negative register counts
// back to its owner. For example, S2b00 is at -12 and sits 12 rows after Stat2. The group lists 2
// registers and 29 rows because 27 rows are bits. Adding or removing a bit row means renumbering
// the later offsets of that block.
constexpr TRegisterRow kStatus13[] = {
    P(4101, 2, "Stat1", 0, 0, nullptr, "Status"),
    P(-1, 8 | rfBit, "S1b15", 15, 15, nullptr, "  błąd pamięci nieulotnej"),
    P(-2, 8 | rfBit, "S1b14", 14, 14, nullptr, "  błąd kalibracji"),
    P(-3, 8 | rfBit, "S1b13", 13, 13, nullptr, "  błąd wartości parametru"),
    P(-4, 8 | rfBit, "S1b12", 12, 12, nullptr, "  błąd wartości energii"),
    P(-5, 8 | rfBit, "S1b11", 11, 11, nullptr, "  błąd kolejności faz"),
    P(-6, 8 | rfBit, "S1b10", 10, 10, nullptr, "  zakres prądowy(0-1A,1-5A)"),
    P(-7, 8 | rfBit, "S1b08", 8, 8, nullptr, "  zakres napięciowy(0-57.7V,1-230V)"),
    P(-8, 8 | rfBit, "S1b07", 7, 7, nullptr, "  nie upłynął interwał Pav"),
    P(-9, 8 | rfBit, "S1b06", 6, 6, nullptr, "  THD - błąd częstotliwości"),
    P(-10, 8 | rfBit, "S1b05", 5, 5, nullptr, "  błąd częstotliwości"),
    P(-11, 8 | rfBit, "S1b04", 4, 4, nullptr, "  zużyta bateria czasu RTC"),
    P(-12, 8 | rfBit, "S1b03", 3, 3, nullptr, "  charakter pojemnościowy Qs"),
    P(-13, 8 | rfBit, "S1b02", 2, 2, nullptr, "  Q3"),
    P(-14, 8 | rfBit, "S1b01", 1, 1, nullptr, "  Q2"),
    P(-15, 8 | rfBit, "S1b00", 0, 0, nullptr, "  Q1"),
    P(4102, 2, "Stat2", 0, 0, nullptr, "Status2"),
    P(-1, 8 | rfBit, "S2b15", 15, 15, nullptr, "  obecność wyjścia ciągłego 4"),
    P(-2, 8 | rfBit, "S2b14", 14, 14, nullptr, "  obecność wyjścia ciągłego 3"),
    P(-3, 8 | rfBit, "S2b13", 13, 13, nullptr, "  obecność wyjścia ciągłego 2"),
    P(-4, 8 | rfBit, "S2b12", 12, 12, nullptr, "  obecność wyjścia ciągłego 1"),
    P(-5, 8 | rfBit, "S2b11", 11, 11, nullptr, "  obecność wyjścia alarmowego 4"),
    P(-6, 8 | rfBit, "S2b10", 10, 10, nullptr, "  obecność wyjścia alarmowego 3"),
    P(-7, 8 | rfBit, "S2b09", 9, 9, nullptr, "  obecność wyjścia alarmowego 2"),
    P(-8, 8 | rfBit, "S2b08", 8, 8, nullptr, "  obecność wyjścia alarmowego 1"),
    P(-9, 8 | rfBit, "S2b03", 3, 3, nullptr, "  stan wyjścia alarmowego 4"),
    P(-10, 8 | rfBit, "S2b02", 2, 2, nullptr, "  stan wyjścia alarmowego 3"),
    P(-11, 8 | rfBit, "S2b01", 1, 1, nullptr, "  stan wyjścia alarmowego 2"),
    P(-12, 8 | rfBit, "S2b00", 0, 0, nullptr, "  stan wyjścia alarmowego 1"),
};
// Fendo setup spanning 4000 to 4062. 4020 to 4027 have no rows, so the group lists 63 registers
// but 55 rows. Everything here lies inside the writable window 4000 to 4088.
constexpr TRegisterRow kSetup14[] = {
    P(4000, 22, "Sync", 0, 1, nullptr, "Synchronizacja wejścia"),
    P(4001, 23, "In_U", 0, 1, nullptr, "Zakres wejściowy napięciowy"),
    P(4002, 24, "In_I", 0, 1, nullptr, "Zakres wejściowy prądowy"),
    P(4003, 6, "tr_U", 10, 40000, nullptr, "tr_U"),
    P(4004, 2, "tr_I", 1, 10000, nullptr, "tr_I"),
    P(4005, 21, "P_as", 0, 3, nullptr, "Synchronizacja Pav"),
    P(4006, 25, "ArIn", 0, 11, nullptr, "Wielkość archiwizowana"),
    P(4007, 26, "ArTyp", 0, 9, nullptr, "Warunek archiwizacji"),
    P(4008, 6, "ArLo", 0, 1440, "%", "ArLo"),
    P(4009, 6, "ArHi", 0, 1440, "%", "ArHi"),
    P(4010, 2, "ArT", 1, 3600, "s", "Czas archiwizacji"),
    P(4011, 0, "--", 0, 65535, nullptr, ""),  // own limits
    P(4012, 13, "ExtErr", 0, 1, nullptr, "ExtErr"),
    P(4013, 0, "--", 0, 65535, nullptr, ""),  // own limits
    P(4014, 10, "AlgEb", 0, 1, nullptr, "AlgEb"),
    P(4015, 6, "Pzam", 0, 1440, "%", "Pzam"),
    P(4016, 11, "En0", 0, 3, nullptr, "En0"),
    P(4017, 17, "PA0", 0, 1, nullptr, "PA0"),
    P(4018, 17, "del", 0, 1, nullptr, "del"),
    P(4019, 17, "del", 0, 1, nullptr, "del"),
    P(4028, 20 | rfFormatDescription, "An1_n", 0, 11, nullptr, "1", kEvery, 53479),
    P(4029, 12 | rfFormatDescription, "An1_typ", 0, 2, nullptr, "1", kEvery, 53480),
    P(4030, 1 | rfFormatDescription, "An1IL", -1440, 1440, "%", "1", kEvery, 53481),
    P(4031, 1 | rfFormatDescription, "An1IH", -1440, 1440, "%", "1", kEvery, 53482),
    P(4032, 5 | rfFormatDescription, "An1OL", -2400, 2400, "mA", "1", kEvery, 53483),
    P(4033, 5 | rfFormatDescription, "An1OH", 1, 2400, "mA", "1", kEvery, 53484),
    P(4034, 14 | rfFormatDescription, "An1Hand", 0, 2, nullptr, "1", kEvery, 53485),
    P(4035, 5 | rfFormatDescription, "An1Err", -2400, 2400, "mA", "1", kEvery, 53486),
    P(4036, 0, "--", 0, 65535, nullptr, ""),  // own limits
    P(4037, 2, "Adr", 1, 247, nullptr, "Adres w sieci Modbus"),
    P(4038, 15, "Tryb", 0, 3, nullptr, "Tryb transmisji"),  // own limits
    P(4039, 16, "Baud", 0, 3, nullptr, "Prędkość transmisji"),  // own limits
    P(4040, 17, "Zast", 0, 1, nullptr, "Zmiana parametrów Modbusa"),
    P(4041, 2, "Sec", 0, 60, nullptr, "Sec"),
    P(4042, 2, "hhmm", 0, 2359, nullptr, "hhmm"),
    P(4043, 2, "MMdd", 101, 1231, nullptr, "MMdd"),
    P(4044, 2, "Year", 2009, 2100, nullptr, "Year"),
    P(4045, 17, "Std", 0, 1, nullptr, "Zapis parametrów standardowych"),
    P(4046, 3, "EcHp", 0, 2147483520, "kWh", "EcHp"),  // own limits
    P(4047, 2, "EcLp", 0, 65535, nullptr, "EcLp"),  // own limits
    P(4048, 3, "EcHo", 0, 2147483520, "kWh", "EcHo"),  // own limits
    P(4049, 2, "EcLo", 0, 65535, nullptr, "EcLo"),  // own limits
    P(4050, 3, "EbHl", 0, 2147483520, "kVarh", "EbHl"),  // own limits
    P(4051, 2, "EbLl", 0, 65535, nullptr, "EbLl"),  // own limits
    P(4052, 3, "EbHp", 0, 2147483520, "kVarh", "EbHp"),  // own limits
    P(4053, 2, "EbLp", 0, 65535, nullptr, "EbLp"),  // own limits
    P(4054, 0, "--", 0, 65535, nullptr, ""),  // own limits
    P(4055, 0, "--", 0, 65535, nullptr, ""),  // own limits
    P(4056, 0, "--", 0, 65535, nullptr, ""),  // own limits
    P(4057, 0, "--", 0, 65535, nullptr, ""),  // own limits
    P(4058, 2, "Stat1", 0, 65535, nullptr, "Status"),  // own limits
    P(4059, 0, "--", 0, 65535, nullptr, ""),  // own limits
    P(4060, 3, "IdH", 0, 2147483520, nullptr, "Numer seryjny"),  // own limits
    P(4061, 2, "IdL", 0, 65535, nullptr, "IdL"),  // own limits
    P(4062, 5, "Prog", 0, 65535, nullptr, "Wersja programu"),  // own limits
};
// Fendo min/max pairs at 7534 to 7551, 18 rows, all type 4 with no limits.
constexpr TRegisterRow kExtremes16[] = {
    P(7534, 4, "Umin", 0, 0, nullptr, "Umin"),
    P(7535, 4, "Umax", 0, 0, nullptr, "Umax"),
    P(7536, 4, "Imin", 0, 0, nullptr, "Imin"),
    P(7537, 4, "Imax", 0, 0, nullptr, "Imax"),
    P(7538, 4, "Pmin", 0, 0, nullptr, "Pmin"),
    P(7539, 4, "Pmax", 0, 0, nullptr, "Pmax"),
    P(7540, 4, "Qmin", 0, 0, nullptr, "Qmin"),
    P(7541, 4, "Qmax", 0, 0, nullptr, "Qmax"),
    P(7542, 4, "Smin", 0, 0, nullptr, "Smin"),
    P(7543, 4, "Smax", 0, 0, nullptr, "Smax"),
    P(7544, 4, "PFmin", 0, 0, nullptr, "PFmin"),
    P(7545, 4, "PFmax", 0, 0, nullptr, "PFmax"),
    P(7546, 4, "tGmin", 0, 0, nullptr, "tGmin"),
    P(7547, 4, "tGmax", 0, 0, nullptr, "tGmax"),
    P(7548, 4, "Fmin", 0, 0, nullptr, "Fmin"),
    P(7549, 4, "Fmax", 0, 0, nullptr, "Fmax"),
    P(7550, 4, "PAVmin", 0, 0, nullptr, "PAVmin"),
    P(7551, 4, "PAVmax", 0, 0, nullptr, "PAVmax"),
};
// Stat1 here is register 4058, the same register kSetup14 lists as a plain setting. Bit rows count
// back to it: S1b06 at -5 is five rows after Stat1.
constexpr TRegisterRow kStatus17[] = {
    P(4058, 2, "Stat1", 0, 0, nullptr, "Status"),
    P(-1, 8 | rfBit, "S1b14", 14, 14, nullptr, "  błąd kalibracji"),
    P(-2, 8 | rfBit, "S1b13", 13, 13, nullptr, "  błąd wartości parametru"),
    P(-3, 8 | rfBit, "S1b12", 12, 12, nullptr, "  błąd wartości energii"),
    P(-4, 8 | rfBit, "S1b07", 7, 7, nullptr, "  nie upłynął interwał Pav"),
    P(-5, 8 | rfBit, "S1b06", 6, 6, nullptr, "  błąd częstotliwości"),
};


// Each group has a model mask, rows, a title, a register number, a register count and a row count.
// The two counts differ only where rows and registers do not pair one to one. Examples: kSetup14
// has 63 registers and 55 rows, kStatus13 has 2 registers and 29 rows, and the Fendo readings have
// 34 registers and 29 rows. A group whose first field does not match a kind's mask belongs to
// another model.
constexpr TParamGroup kGroups[] = {
    {kVarko,  kSetup0,                    "Parametry trybu Setup",  4003, 42, 42, 0},
    {kVarko,  kEnergies1.data(),          "Energie",                7556, 6,  6,  0},
    {kVarko,  kExtremes2.data(),          "Ekstrema pomiarów",      7536, 20, 20, 0},
    {kVarko,  kVariables.data(),          "Parametry sieci",        7500, 34, 34, 0},
    {kVarkoA, kSetup4,                    "Parametry trybu Setup",  4003, 86, 86, 0},
    {kVarkoA, kEnergies5,                 "Energie",                4089, 8,  8,  0},
    {kVarkoA, kService6,                  "Serwis",                 4101, 5,  5,  0},
    {kVarkoA, kVariables.data(),          "Parametry sieci",        7500, 40, 40, 0},
    {kVarkoA, kExtremes8,                 "Ekstrema pomiarów",      7572, 30, 30, 0},
    {kVarkoA, kExtremes9,                 "Ekstrema pomiarów cd..", 7602, 38, 38, 0},
    {kVarkoA, kThd10,                     "Ekstrema THD",           7640, 12, 12, 0},
    {kVarkoA, kAngles11,                  "Cos() i kąty fazowe",    7540, 8,  8,  0},
    {kVarkoA, kOther12,                   "Inne",                   7560, 9,  9,  0},
    {kVarkoA, kStatus13,                  "Status",                 4101, 2,  29, 0},
    {kFendo,  kSetup14,                   "Parametry trybu Setup",  4000, 63, 55, 0},
    {kFendo,  kVariables.data() + std::size(kVarkoRows), "Parametry sieci",        7500, 34, 29, 0},
    {kFendo,  kExtremes16,                "Ekstrema pomiarów",      7534, 18, 18, 0},
    {kFendo,  kStatus17,                  "Status",                 4058, 1,  6,  0},
};
// clang-format on

const TKindMask kModels[] = {{kKindVarko, kVarko}, {kKindVarkoA, kVarkoA}, {kKindFendo, kFendo}};

// Maps a type number, the row's low byte, to its value format. Types without an entry, such as 2,
// get no mapping here. Type 8 is the bit type and is marked read-only for writes.
const TTypeFormat kFormats[] = {
    {1, TValueFormat::Tenths},
    // A counter over this row and the next is written whole, both halves at once.
    {3, TValueFormat::Tenths32, TWriteEncoding::Number, 'l', 2, 16},
    {4, TValueFormat::FourStep},
    {5, TValueFormat::Hundredths},
    {6, TValueFormat::UnsignedTenths},
    {7, TValueFormat::Fixed2},
    {8, TValueFormat::Bit, TWriteEncoding::ReadOnly},
};

// Energies among the measured values are two floats; elsewhere type 5 holds hundredths.
TValueFormat FormatOfRow(const TDriver& d, const TRegisterRow& row)
{
    // Masking drops the model bits before comparing. The EnPi reading M(7548, 5, ...) has type 5 |
    // 256 = 261 and 261 & 0xFF = 5, and its register lies in 7000 to 7999, so it becomes
    // FloatPair. An1OL at 4032 also has type 5 but lies outside the range, so it falls through.
    if ((row.type & 0xFF) == 5 && row.reg >= 7000 && row.reg <= 7999)
        return TValueFormat::FloatPair;
    // Every other row defers to the driver's per-type lookup on the same low byte.
    return d.FormatOfType(int(row.type & 0xFF));
}

// Contiguous register ranges, each with a letter and a count, covering 0 to 65535 with no gap or
// overlap. Each register falls in exactly one area, and the measured values from 7500 up land in
// the fourth.
const TRegisterArea kAreas[] = {
    {0, 3999, 'f', 2},
    {4000, 6999, 'i', 1},
    {7000, 7499, 'f', 2},
    {7500, 8999, 'f', 1},
    {9000, 65535, 'l', 1},
};

// Each entry gives a type, a letter and, where present, a register count, a flag, a combine rule
// and a factor. Type 5 reads 2 registers combined as a FloatPair with factor 100000.0. Type 7
// reads 2 registers with factor 0.1, so a raw 1234 reads as 123.4.
const TPollType kPollTypes[] = {
    {1, 'i', 1, true}, {2, 'i'}, {3, 'l'}, {4, 'f'},
    {5, 'f', 2, false, TCombine::FloatPair, 100000.0}, {6, 'f', 2},
    {7, 'l', 2, false, TCombine::None, 0.1}, {8, 'w', 2},
};

// Mirrors kPollTypes for writing, except that type 5 has no entry. Type 7 multiplies by 10.0, the
// inverse of its read factor, so writing 123.4 sends 1234.
const TVariableWrite kVariableTypes[] = {
    {1, 'i', 1, 16, true}, {2, 'i'}, {3, 'l'}, {4, 'f'},
    {6, 'f', 2}, {.type = 7, .letter = 'l', .registers = 2, .multiplier = 10.0}, {8, 'w', 2},
};

// Only 4000 to 4088 stay writable. This takes in all of kSetup4, which ends at 4088, while every
// register from 4089 upward, such as the energies in kEnergies5, is read-only.
const TRegisterSpan kReadOnly[] = {{INT_MIN, 3999}, {4089, INT_MAX}};

// The single constant that describes the whole family. TVarko and VarkoFamily both refer to it, so
// a change here affects every model.
const TDriverFamily kVarkoFamily{
    .className = kClassVarko,
    .models = kModels,
    .defaultMask = kVarko,
    .rows = kVariables,
    .groups = kGroups,
    .itemCount = TItemCount::FieldOrRegisters,
    .groupRead = TGroupRead::FromItemBase,
    .firstRegister = 7500,
    .blockCount = 40,
    .blockLimit = 45,
    .listBase = 53455,
    .listFromMinimum = false,
    .formats = kFormats,
    .areas = kAreas,
    .pollTypes = kPollTypes,
    .dataTypeNames = "uint\rint\rlong\rfloat\rEnfloat\rwfloat\rwlong/10\rrfloat",
    .writeFunction = 16,
    .readOnlyRegisters = kReadOnly,
    .valueWrites = TValueWrites::ByType,
    .variableTypes = kVariableTypes,
    .variableTypesOnly = true,
    .hooks = {.formatOf = FormatOfRow},
};

// Builds the description TVarko passes to TDriver. Only the VarkoA kind changes the text.
std::string Described(const char* description, int32_t kind)
{
    // A null description becomes an empty string rather than being dereferenced.
    std::string text = description ? description : "";
    // For the VarkoA kind, "Meter" becomes "MeterA". The other kind codes keep the text unchanged,
    // and a null description with this kind yields just "A".
    if (kind == kKindVarkoA)
        text += 'A';
    // Returned by value, so the caller owns the string.
    return text;
}

} // namespace

// Returns the same file-scope constant on every call, never a copy.
const TDriverFamily& VarkoFamily() { return kVarkoFamily; }

// The description is built by Described as a temporary string. Its c_str() pointer is only valid
// until the TDriver constructor returns.
TVarko::TVarko(const char* name, const char* description, int32_t kindCode)
    : TDriver(kVarkoFamily, name, Described(description, kindCode).c_str(), kindCode) {}

// Returns a new heap-allocated copy made by the copy constructor, so the copy keeps the same
// family, name and kind as the original.
TZmienna* TVarko::Clone() const { return new TVarko(*this); }

} // namespace kalvero
