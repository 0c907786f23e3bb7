#pragma once
// Every kind code, each under one name: the kind catalogue's rows, the classes and every place
// that asks for a kind by its code name it from here, so each code is written once.
#include <cstdint>

namespace kalvero {

// What the lists hold. Codes 1 to 8 of a variable are its register data type (a driver's own
// type list names them); the registry has prototypes for 1, 8 and 9.
inline constexpr int32_t kKindAnalog = 1;     // "An"; also the system's own code
inline constexpr int32_t kKindItem = 8;       // "Item": what the DDE and TCP client lists hold
inline constexpr int32_t kKindExpression = 9; // "Exp": value computed from the formula
inline constexpr int32_t kKindAlarm = 10;
inline constexpr int32_t kKindArchiveTrigger = 11;
inline constexpr int32_t kKindTabela = 12;
inline constexpr int32_t kKindTrend = 13;
inline constexpr int32_t kKindBars = 14;
inline constexpr int32_t kKindLink = 15;
// The register data types a variable's code may be, whatever type list its driver names.
inline constexpr int32_t kKindFirstDataType = kKindAnalog;
inline constexpr int32_t kKindLastDataType = kKindExpression;

// The lists of the system tree.
inline constexpr int32_t kKindSystemList = 200;
inline constexpr int32_t kKindAlarmList = 202;
inline constexpr int32_t kKindValuesList = 203;
inline constexpr int32_t kKindArchiveList = 204;
inline constexpr int32_t kKindTableList = 206;
inline constexpr int32_t kKindTrendList = 207;
inline constexpr int32_t kKindBarList = 208;

inline constexpr int32_t kKindClientDde = 209;
inline constexpr int32_t kKindClientTcp = 210;

// Services: the averages device and the link list.
inline constexpr int32_t kKindAverage = 211;
inline constexpr int32_t kKindLinks = 300;

// The template catalogue held inside the system; no prototype.
inline constexpr int32_t kKindCatalogue = 1000;

inline constexpr int32_t kKindAbvo = 80;
inline constexpr int32_t kKindAbvoA = 81;
inline constexpr int32_t kKindQuila = 85;
inline constexpr int32_t kKindQuilaA = 86;
inline constexpr int32_t kKindHudra = 118;
inline constexpr int32_t kKindHudraHar = 82;
inline constexpr int32_t kKindNevrik = 172;
// A model the Abvo driver knows only by its code; no prototype.
inline constexpr int32_t kKindAbvo138 = 138;

inline constexpr int32_t kKindVarko = 180;
inline constexpr int32_t kKindVarkoA = 1204;
inline constexpr int32_t kKindFendo = 1199;

inline constexpr int32_t kKindOrvel = 1240;
inline constexpr int32_t kKindMorza = 188;
inline constexpr int32_t kKindMorzaLite = 1244;
inline constexpr int32_t kKindTuvik = 1241;
inline constexpr int32_t kKindFerlo = 1238;
inline constexpr int32_t kKindLirvo = 1227;
inline constexpr int32_t kKindGrulo = 1231;

inline constexpr int32_t kKindModbus = 88;
inline constexpr int32_t kKindTamsorbus = 89;

// The digital display and its clock synchroniser.
inline constexpr int32_t kKindJurvo = 84;
inline constexpr int32_t kKindLokraSync = 79;

inline constexpr int32_t kKindGiskoT = 96;
inline constexpr int32_t kKindGiskoS = 97;
inline constexpr int32_t kKindGiskoH = 98;
inline constexpr int32_t kKindGiskoO = 99;
inline constexpr int32_t kKindGiskoP = 100;
inline constexpr int32_t kKindGiskoB = 101;

inline constexpr int32_t kKindRumboH = 113;
inline constexpr int32_t kKindRumboS = 114;
inline constexpr int32_t kKindRumboU = 116;
inline constexpr int32_t kKindRumboO = 117;
inline constexpr int32_t kKindRumboP = 121;

// The Wendo and Xandro concentrators, one code: the event-logging devices whose own archive
// folders the configuration save rebuilds.
inline constexpr int32_t kKindWendo = 83;

inline constexpr int32_t kKindKovra = 136;
inline constexpr int32_t kKindPexa = 137;

inline constexpr int32_t kKindMivra = 139;
inline constexpr int32_t kKindRonto = 140;
inline constexpr int32_t kKindSulma = 143;

inline constexpr int32_t kKindSaxelW = 141;

inline constexpr int32_t kKindTobri = 170;

inline constexpr int32_t kKindYarbo = 104;

inline constexpr int32_t kKindZilvoS = 120;
inline constexpr int32_t kKindZilvoP = 161;
inline constexpr int32_t kKindZilvoV = 162;

inline constexpr int32_t kKindAmbro = 132;

inline constexpr int32_t kKindFulko = 142;

inline constexpr int32_t kKindHevik = 159;
inline constexpr int32_t kKindGavro = 160;

inline constexpr int32_t kKindKelpa = 128;
inline constexpr int32_t kKindOsvat = 129;
inline constexpr int32_t kKindKetru = 130;

inline constexpr int32_t kKindIbnar = 165;

inline constexpr int32_t kKindDolka = 90;
inline constexpr int32_t kKindEmvar = 91;

inline constexpr int32_t kKindJomekU = 183;
inline constexpr int32_t kKindJomekH = 187;
inline constexpr int32_t kKindJomeko = 181;
inline constexpr int32_t kKindJomekP = 179;
inline constexpr int32_t kKindJomekB = 190;

inline constexpr int32_t kKindBevra = 191;
inline constexpr int32_t kKindCuvio = 192;

} // namespace kalvero
