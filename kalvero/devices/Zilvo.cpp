/*
 * Describes the Zilvo controllers' registers and the hooks that turn raw register values into
 * stored and displayed ones. kVariables lists the poll rows, kItems the settings rows, and kGroups
 * cuts kItems into groups. Each row and group carries model bits that match the kind masks in
 * kModels. The hooks share one TZilvoState. RegisterSeen writes the input decimal points and the
 * channel status words into it. StoredValue, Suppressed and DecimalPointOf read it back to scale
 * values, hide invalid ones and place the decimal point. Channel values are therefore only scaled
 * correctly once the channel status registers have been seen.
 */
#include "kalvero/devices/Zilvo.h"

#include <algorithm>

#include "kalvero/devices/DriverTables.h"

namespace kalvero {

namespace {

// The three bits are the masks kModels gives ZilvoS, ZilvoP and ZilvoV, so kAll marks a row or
// group for every model. The "---" rows carry none of these bits.
constexpr uint32_t kAll = 256 | 512 | 1024;
// Carries only the ZilvoP mask from kModels. Every program-control and program-table row and group
// uses it, so those belong to that one model.
constexpr uint32_t kP = 512; // the programs of the ZilvoP

// Builds a poll row for kVariables. The data type stays in the low byte, where DecimalPointOf
// reads it with & 0xFF, and every model bit is added. For example, Var(6009, 4, "PV1", 54068)
// gives a row of type 4 | kAll with no description or unit.
constexpr TRegisterRow Var(int32_t reg, uint32_t type, const char* name, uint16_t id)
{
    return Reading(reg, type | kAll, name, nullptr, nullptr, id);
}

// clang-format off
constexpr TRegisterRow kVariables[] = {
    Var(6000, 4, "We1", 54059),    Var(6001, 4, "We2", 54060),    Var(6002, 4, "We3", 54061),
    Var(6003, 2, "stat1", 54062),  Var(6004, 2, "stat2", 54063),  Var(6005, 2, "stat3", 54064),
    Var(6006, 2, "statWy", 54065), Var(6007, 2, "statK1", 54066), Var(6008, 2, "statK2", 54067),
    Var(6009, 4, "PV1", 54068),    Var(6010, 4, "PV2", 54069),    Var(6011, 4, "SP1", 54070),
    Var(6012, 4, "SP2", 54071),
};

// Items named "---" are hidden in every model. Descriptions, types and ranges the controllers'
// documentation leaves open are our own choice; they are marked (*). The codes are secret.
constexpr TRegisterRow kItems[] = {
    Setting(4000, 10 | kAll, "inp1", "typ  wejścia 1", 0, 20),
    Setting(4001, 10 | kAll, "inp2", "typ  wejścia 2", 0, 20),
    Setting(4002, 10 | kAll, "inp3", "typ  wejścia 3", 0, 20),
    Setting(4003, 11 | kAll, "t_jl1", "rodzaj linii na wejściu 1", 0, 1), // (*)
    Setting(4004, 11 | kAll, "t_jl2", "rodzaj linii na wejściu 2", 0, 1), // (*)
    Setting(4005, 2 | 0, "---", "---", 0, 0),
    Setting(4006, 5 | kAll, "r_jl1", "rezystancja linii na wejściu 1", 0, 2000), // (*)
    Setting(4007, 5 | kAll, "r_jl2", "rezystancja linii na wejściu 2", 0, 2000), // (*)
    Setting(4008, 2 | 0, "---", "---", 0, 0),
    Setting(4009, 2 | kAll, "t_jl1", "typ komp. zimnych końców na wejściu 1", 0, 1), // (*)
    Setting(4010, 2 | kAll, "t_jl2", "typ komp. zimnych końców na wejściu 2", 0, 1), // (*)
    Setting(4011, 2 | 0, "---", "---", 0, 0),
    Setting(4012, 3 | kAll, "Conp1", "temperatura zimnych końców na wejściu 1", 0, 500, "°C"), // (*)
    Setting(4013, 3 | kAll, "Conp2", "temperatura zimnych końców na wejściu 2", 0, 500, "°C"), // (*)
    Setting(4014, 2 | 0, "---", "---", 0, 0),
    Setting(4015, 2 | kAll, "Lcpp1", "rozdzielczość na wejściu 1", 0, 2),
    Setting(4016, 2 | kAll, "Lcpp2", "rozdzielczość na wejściu 2", 0, 2),
    Setting(4017, 2 | kAll, "Lcpp3", "rozdzielczość na wejściu 3", 0, 2),
    Setting(4018, 4 | kAll, "Shjf1", "korekcja wskazań wejścia 1", 0, 65535), // (*)
    Setting(4019, 4 | kAll, "Shjf2", "korekcja wskazań wejścia 2", 0, 65535), // (*)
    Setting(4020, 4 | kAll, "Shjf3", "korekcja wskazań wejścia 3", 0, 65535), // (*)
    Setting(4021, 4 | kAll, "spll1", "dolny zakres wejścia 1", 0, 65535), // (*)
    Setting(4022, 4 | kAll, "spll2", "dolny zakres wejścia 2", 0, 65535), // (*)
    Setting(4023, 4 | kAll, "spll3", "dolny zakres wejścia 3", 0, 65535), // (*)
    Setting(4024, 4 | kAll, "splH1", "górny zakres wejścia 1", 0, 65535), // (*)
    Setting(4025, 4 | kAll, "splH2", "górny zakres wejścia 2", 0, 65535), // (*)
    Setting(4026, 4 | kAll, "splH3", "górny zakres wejścia 3", 0, 65535), // (*)
    Setting(4027, 2 | 0, "---", "---", 0, 0),
    Setting(4028, 2 | 0, "---", "---", 0, 0),
    Setting(4029, 2 | 0, "---", "---", 0, 0),
    Setting(4030, 14 | kAll, "Fjnb1", "funkcja wejścia binarnego 1", 0, 3), // (*)
    Setting(4031, 14 | kAll, "Fjnb2", "funkcja wejścia binarnego 2", 0, 3), // (*)
    Setting(4032, 25 | kAll, "Przy1", "przypisanie wyjścia 1", 0, 10), // (*)
    Setting(4033, 15 | kAll, "Ouc1", "sygnał wyjścia ciągłego 1", 0, 3), // (*)
    Setting(4034, 26 | kAll, "Out1", "funkcja wyjścia 1", 0, 5), // (*)
    Setting(4035, 2 | kAll, "Out1p", "parametr wyjścia 1", 0, 3), // (*)
    Setting(4036, 25 | kAll, "Przy2", "przypisanie wyjścia 2", 0, 10), // (*)
    Setting(4037, 15 | kAll, "Ouc2", "sygnał wyjścia ciągłego 2", 0, 3), // (*)
    Setting(4038, 26 | kAll, "Out2", "funkcja wyjścia 2", 0, 5), // (*)
    Setting(4039, 2 | kAll, "Out2p", "parametr wyjścia 2", 0, 3), // (*)
    Setting(4040, 25 | kAll, "Przy3", "przypisanie wyjścia 3", 0, 10), // (*)
    Setting(4041, 2 | 0, "---", "---", 0, 0),
    Setting(4042, 26 | kAll, "Out3", "funkcja wyjścia 3", 0, 5), // (*)
    Setting(4043, 2 | kAll, "Out3p", "parametr wyjścia 3", 0, 3), // (*)
    Setting(4044, 25 | kAll, "Przy4", "przypisanie wyjścia 4", 0, 10), // (*)
    Setting(4045, 2 | 0, "---", "---", 0, 0),
    Setting(4046, 26 | kAll, "Out4", "funkcja wyjścia 4", 0, 5), // (*)
    Setting(4047, 2 | kAll, "Out4p", "parametr wyjścia 4", 0, 3), // (*)
    Setting(4048, 7 | kAll, "MinY1", "minimum sygnału Y1", 0, 65535), // (*)
    Setting(4049, 7 | kAll, "MaxY1", "maksimum sygnału Y1", 0, 65535), // (*)
    Setting(4050, 7 | kAll, "MinY2", "minimum sygnału Y2", 0, 65535), // (*)
    Setting(4051, 7 | kAll, "MaxY2", "maksimum sygnału Y2", 0, 65535), // (*)
    Setting(4052, 7 | kAll, "sp1", "wartość zadana SP1", 0, 65535), // (*)
    Setting(4053, 7 | kAll, "sp2", "wartość zadana SP2", 0, 65535), // (*)
    Setting(4054, 7 | kAll, "sp3", "wartość zadana SP3", 0, 65535), // (*)
    Setting(4055, 7 | kAll, "sp4", "wartość zadana SP4", 0, 65535), // (*)
    Setting(4056, 3 | kAll, "Pb1", "zakres proporcjonalności PID1", 0, 65000), // (*)
    Setting(4057, 2 | kAll, "Tj1", "czas całkowania PID1", 0, 9999, "s"), // (*)
    Setting(4058, 3 | kAll, "Td1", "czas różniczkowania PID1", 0, 30000, "s"), // (*)
    Setting(4059, 2 | kAll, "To1", "okres impulsowania PID1", 1, 250, "s"), // (*)
    Setting(4060, 3 | kAll, "H1", "histereza PID1", 0, 9999), // (*)
    Setting(4061, 3 | kAll, "Y1", "korekta sygnału sterującego PID1", 0, 1000), // (*)
    Setting(4062, 3 | kAll, "Pb2", "zakres proporcjonalności PID2", 0, 65000), // (*)
    Setting(4063, 2 | kAll, "Tj2", "czas całkowania PID2", 0, 9999, "s"), // (*)
    Setting(4064, 3 | kAll, "Td2", "czas różniczkowania PID2", 0, 30000, "s"), // (*)
    Setting(4065, 2 | kAll, "To2", "okres impulsowania PID2", 1, 250, "s"), // (*)
    Setting(4066, 3 | kAll, "H2", "histereza PID2", 0, 9999), // (*)
    Setting(4067, 3 | kAll, "Y2", "korekta sygnału sterującego PID2", 0, 1000), // (*)
    Setting(4068, 3 | kAll, "Pb3", "zakres proporcjonalności PID3", 0, 65000), // (*)
    Setting(4069, 2 | kAll, "Tj3", "czas całkowania PID3", 0, 9999, "s"), // (*)
    Setting(4070, 3 | kAll, "Td3", "czas różniczkowania PID3", 0, 30000, "s"), // (*)
    Setting(4071, 2 | kAll, "To3", "okres impulsowania PID3", 1, 250, "s"), // (*)
    Setting(4072, 3 | kAll, "H3", "histereza PID3", 0, 9999), // (*)
    Setting(4073, 3 | kAll, "Y3", "korekta sygnału sterującego PID3", 0, 1000), // (*)
    Setting(4074, 3 | kAll, "Pb4", "zakres proporcjonalności PID4", 0, 65000), // (*)
    Setting(4075, 2 | kAll, "Tj4", "czas całkowania PID4", 0, 9999, "s"), // (*)
    Setting(4076, 3 | kAll, "Td4", "czas różniczkowania PID4", 0, 30000, "s"), // (*)
    Setting(4077, 2 | kAll, "To4", "okres impulsowania PID4", 1, 250, "s"), // (*)
    Setting(4078, 3 | kAll, "H4", "histereza PID4", 0, 9999), // (*)
    Setting(4079, 3 | kAll, "Y4", "korekta sygnału sterującego PID4", 0, 1000), // (*)
    Setting(4080, 7 | kAll, "1asp", "wartość zadana alarmu 1", 0, 65535), // (*)
    Setting(4081, 3 | kAll, "1aHj", "histereza alarmu 1", 0, 9999), // (*)
    Setting(4082, 21 | kAll, "1apa", "pamięć alarmu 1", 0, 1), // (*)
    Setting(4083, 7 | kAll, "2asp", "wartość zadana alarmu 2", 0, 65535), // (*)
    Setting(4084, 3 | kAll, "2aHj", "histereza alarmu 2", 0, 9999), // (*)
    Setting(4085, 21 | kAll, "2apa", "pamięć alarmu 2", 0, 1), // (*)
    Setting(4086, 7 | kAll, "3asp", "wartość zadana alarmu 3", 0, 65535), // (*)
    Setting(4087, 3 | kAll, "3aHj", "histereza alarmu 3", 0, 9999), // (*)
    Setting(4088, 21 | kAll, "3apa", "pamięć alarmu 3", 0, 1), // (*)
    Setting(4089, 7 | kAll, "4asp", "wartość zadana alarmu 4", 0, 65535), // (*)
    Setting(4090, 3 | kAll, "4aHj", "histereza alarmu 4", 0, 9999), // (*)
    Setting(4091, 21 | kAll, "4apa", "pamięć alarmu 4", 0, 1), // (*)
    Setting(4092, 2 | kAll | rfSecret, "Kod1", "kod dostępu 1", 0, 9999), // (*)
    Setting(4093, 2 | kAll | rfSecret, "Kod2", "kod dostępu 2", 0, 9999), // (*)
    Setting(4094, 2 | kAll | rfSecret, "Kod3", "kod dostępu 3", 0, 9999), // (*)
    Setting(4095, 18 | kAll, "rsp1", "źródło wartości zadanej kanału 1", 0, 19), // (*)
    Setting(4096, 18 | kAll, "rsp2", "źródło wartości zadanej kanału 2", 0, 19), // (*)
    Setting(4097, 20 | kAll, "t_reg1", "typ regulacji kanału 1", 0, 4), // (*)
    Setting(4098, 20 | kAll, "t_reg2", "typ regulacji kanału 2", 0, 4), // (*)
    Setting(4099, 13 | kAll, "s_reg1", "sygnał regulowany kanału 1", 0, 5), // (*)
    Setting(4100, 13 | kAll, "s_reg2", "sygnał regulowany kanału 2", 0, 5), // (*)
    Setting(4101, 12 | kAll, "bin_k1", "wejście binarne kanału 1", 0, 3), // (*)
    Setting(4102, 12 | kAll, "bin_k2", "wejście binarne kanału 2", 0, 3), // (*)
    Setting(4103, 17 | kAll, "pid_t1k1", "zestaw PID dla toru 1 kanału 1", 0, 3), // (*)
    Setting(4104, 17 | kAll, "pid_t1k2", "zestaw PID dla toru 1 kanału 2", 0, 3), // (*)
    Setting(4105, 17 | kAll, "pid_t2k1", "zestaw PID dla toru 2 kanału 1", 0, 3), // (*)
    Setting(4106, 17 | kAll, "pid_t2k2", "zestaw PID dla toru 2 kanału 2", 0, 3), // (*)
    Setting(4107, 3 | kAll, "Hn1", "strefa nieczułości kanału 1", 0, 9999), // (*)
    Setting(4108, 3 | kAll, "Hn2", "strefa nieczułości kanału 2", 0, 9999), // (*)
    Setting(4109, 16 | kAll, "alg_k1", "algorytm regulacji krokowej kanału 1", 0, 1), // (*)
    Setting(4110, 16 | kAll, "alg_k2", "algorytm regulacji krokowej kanału 2", 0, 1), // (*)
    Setting(4111, 7 | kAll, "LoLevelK1", "dolny poziom kanału 1", 0, 65535), // (*)
    Setting(4112, 7 | kAll, "LoLevelK2", "dolny poziom kanału 2", 0, 65535), // (*)
    Setting(4113, 7 | kAll, "HiLevelK1", "górny poziom kanału 1", 0, 65535), // (*)
    Setting(4114, 7 | kAll, "HiLevelK2", "górny poziom kanału 2", 0, 65535), // (*)
    Setting(4115, 5 | kAll, "PrNarostu1", "prędkość narostu kanału 1", 0, 9999), // (*)
    Setting(4116, 5 | kAll, "PrNarostu2", "prędkość narostu kanału 2", 0, 9999), // (*)
    Setting(4117, 6 | kAll, "MnoznikA", "mnożnik A kanału 1", 0, 198), // (*)
    Setting(4118, 6 | kAll, "MnoznikB", "mnożnik B kanału 1", 0, 198), // (*)
    Setting(4119, 6 | kAll, "MnoznikA", "mnożnik A kanału 2", 0, 198), // (*)
    Setting(4120, 6 | kAll, "MnoznikB", "mnożnik B kanału 2", 0, 198), // (*)
    Setting(4121, 23 | kAll, "Auto1", "autostrojenie kanału 1", 0, 2), // (*)
    Setting(4122, 23 | kAll, "Auto2", "autostrojenie kanału 2", 0, 2), // (*)
    Setting(4123, 19 | kAll, "tryb1", "tryb pracy kanału 1", 0, 3), // (*)
    Setting(4124, 19 | kAll, "tryb2", "tryb pracy kanału 2", 0, 3), // (*)
    Setting(6000, 4 | kAll, "We1", nullptr, 0, 0, nullptr, 54032),
    Setting(6001, 4 | kAll, "We2", nullptr, 0, 0, nullptr, 54033),
    Setting(6002, 4 | kAll, "We3", nullptr, 0, 0, nullptr, 54034),
    Setting(6003, 2 | kAll, "stat1", nullptr, 0, 0, nullptr, 54035),
    Setting(6004, 2 | kAll, "stat2", nullptr, 0, 0, nullptr, 54036),
    Setting(6005, 2 | kAll, "stat3", nullptr, 0, 0, nullptr, 54037),
    Setting(6006, 2 | kAll, "statWy", nullptr, 0, 0, nullptr, 54038),
    Setting(6007, 2 | kAll, "statK1", nullptr, 0, 0, nullptr, 54039),
    Setting(6008, 2 | kAll, "statK2", nullptr, 0, 0, nullptr, 54040),
    Setting(6009, 4 | kAll, "PV1", nullptr, 0, 0, nullptr, 54041),
    Setting(6010, 4 | kAll, "PV2", nullptr, 0, 0, nullptr, 54042),
    Setting(6011, 4 | kAll, "SP1", nullptr, 0, 0, nullptr, 54043),
    Setting(6012, 4 | kAll, "SP2", nullptr, 0, 0, nullptr, 54044),
    Setting(6013, 3 | kAll, "h1", "sygnał sterujący toru I kanału 1", 0, 0, "%"), // (*)
    Setting(6014, 3 | kAll, "c1", "sygnał sterujący toru II kanału 1", 0, 0, "%"), // (*)
    Setting(6015, 3 | kAll, "h2", "sygnał sterujący toru I kanału 2", 0, 0, "%"), // (*)
    Setting(6016, 3 | kAll, "c2", "sygnał sterujący toru II kanału 2", 0, 0, "%"), // (*)
    Setting(6017, 2 | kP, "p1", "numer programu w kanale 1", 0, 0), // (*)
    Setting(6018, 2 | kP, "l1", "numer odcinka w kanale 1", 0, 0), // (*)
    Setting(6019, 2 | kP, "t1", "czas do końca odcinka w kanale 1", 0, 0), // (*)
    Setting(6020, 2 | kP, "L1", "liczba cykli do końca programu w kanale 1", 0, 0), // (*)
    Setting(6021, 2 | kP, "SprK1", "status programu w kanale 1", 0, 0), // (*)
    Setting(6022, 2 | kP, "p2", "numer programu w kanale 2", 0, 0), // (*)
    Setting(6023, 2 | kP, "l2", "numer odcinka w kanale 2", 0, 0), // (*)
    Setting(6024, 2 | kP, "t2", "czas do końca odcinka w kanale 2", 0, 0), // (*)
    Setting(6025, 2 | kP, "L2", "liczba cykli do końca programu w kanale 2", 0, 0), // (*)
    Setting(5994, 2 | kP, "K1P", "1- start programu od początku w kanale 1", 0, 1),
    Setting(5995, 2 | kP, "K2P", "1- start programu od początku w kanale 2", 0, 1),
    Setting(5996, 2 | kP, "K1Prg", "numer programu w kanale 1", 1, 15), // (*)
    Setting(5997, 2 | kP, "K2Prg", "numer programu w kanale 2", 1, 15), // (*)
    Setting(5998, 2 | kP, "K1PB", "blokada programu w kanale 1", 0, 1), // (*)
    Setting(5999, 2 | kP, "K2PB", "blokada programu w kanale 2", 0, 1), // (*)
    Setting(4125, 8 | kP, "bits", "b4-Kont b3-Blok b2-Pręd/Czas b1-min/sec b0-StartSP", 0, 31),
    Setting(4126, 2 | kP, "lcyc", "liczba powtórzeń", 1, 99),
    Setting(4127, 7 | kP, "StatSP", "startowe SP", 0, 65535),
    Setting(4128, 5 | kP, "nA", "1 -prędkość zmian SP w odcinku", 0, 9999),
    Setting(4129, 2 | kP, "t_odc", "1 -czas trwania odcinka", 0, 5999), // (*)
    Setting(4130, 7 | kP, "EndSP", "1 -końcowa wartość zadana odcinka", 0, 65535), // (*)
    Setting(4131, 3 | kP, "odch", "1 -dopuszczalna odchyłka w odcinku", 0, 999), // (*)
    Setting(4132, 24 | kP, "Eout_blok", "1 -wyjścia zdarzeń w odcinku", 0, 15), // (*)
    Setting(4133, 5 | kP, "nA", "2 -prędkość zmian SP w odcinku", 0, 9999),
    Setting(4134, 2 | kP, "t_odc", "2 -czas trwania odcinka", 0, 5999), // (*)
    Setting(4135, 7 | kP, "EndSP", "2 -końcowa wartość zadana odcinka", 0, 65535), // (*)
    Setting(4136, 3 | kP, "odch", "2 -dopuszczalna odchyłka w odcinku", 0, 999), // (*)
    Setting(4137, 24 | kP, "Eout_blok", "2 -wyjścia zdarzeń w odcinku", 0, 15), // (*)
    Setting(4138, 5 | kP, "nA", "3 -prędkość zmian SP w odcinku", 0, 9999),
    Setting(4139, 2 | kP, "t_odc", "3 -czas trwania odcinka", 0, 5999), // (*)
    Setting(4140, 7 | kP, "EndSP", "3 -końcowa wartość zadana odcinka", 0, 65535), // (*)
    Setting(4141, 3 | kP, "odch", "3 -dopuszczalna odchyłka w odcinku", 0, 999), // (*)
    Setting(4142, 24 | kP, "Eout_blok", "3 -wyjścia zdarzeń w odcinku", 0, 15), // (*)
    Setting(4143, 5 | kP, "nA", "4 -prędkość zmian SP w odcinku", 0, 9999),
    Setting(4144, 2 | kP, "t_odc", "4 -czas trwania odcinka", 0, 5999), // (*)
    Setting(4145, 7 | kP, "EndSP", "4 -końcowa wartość zadana odcinka", 0, 65535), // (*)
    Setting(4146, 3 | kP, "odch", "4 -dopuszczalna odchyłka w odcinku", 0, 999), // (*)
    Setting(4147, 24 | kP, "Eout_blok", "4 -wyjścia zdarzeń w odcinku", 0, 15), // (*)
    Setting(4148, 5 | kP, "nA", "5 -prędkość zmian SP w odcinku", 0, 9999),
    Setting(4149, 2 | kP, "t_odc", "5 -czas trwania odcinka", 0, 5999), // (*)
    Setting(4150, 7 | kP, "EndSP", "5 -końcowa wartość zadana odcinka", 0, 65535), // (*)
    Setting(4151, 3 | kP, "odch", "5 -dopuszczalna odchyłka w odcinku", 0, 999), // (*)
    Setting(4152, 24 | kP, "Eout_blok", "5 -wyjścia zdarzeń w odcinku", 0, 15), // (*)
    Setting(4153, 5 | kP, "nA", "6 -prędkość zmian SP w odcinku", 0, 9999),
    Setting(4154, 2 | kP, "t_odc", "6 -czas trwania odcinka", 0, 5999), // (*)
    Setting(4155, 7 | kP, "EndSP", "6 -końcowa wartość zadana odcinka", 0, 65535), // (*)
    Setting(4156, 3 | kP, "odch", "6 -dopuszczalna odchyłka w odcinku", 0, 999), // (*)
    Setting(4157, 24 | kP, "Eout_blok", "6 -wyjścia zdarzeń w odcinku", 0, 15), // (*)
    Setting(4158, 5 | kP, "nA", "7 -prędkość zmian SP w odcinku", 0, 9999),
    Setting(4159, 2 | kP, "t_odc", "7 -czas trwania odcinka", 0, 5999), // (*)
    Setting(4160, 7 | kP, "EndSP", "7 -końcowa wartość zadana odcinka", 0, 65535), // (*)
    Setting(4161, 3 | kP, "odch", "7 -dopuszczalna odchyłka w odcinku", 0, 999), // (*)
    Setting(4162, 24 | kP, "Eout_blok", "7 -wyjścia zdarzeń w odcinku", 0, 15), // (*)
    Setting(4163, 5 | kP, "nA", "8 -prędkość zmian SP w odcinku", 0, 9999),
    Setting(4164, 2 | kP, "t_odc", "8 -czas trwania odcinka", 0, 5999), // (*)
    Setting(4165, 7 | kP, "EndSP", "8 -końcowa wartość zadana odcinka", 0, 65535), // (*)
    Setting(4166, 3 | kP, "odch", "8 -dopuszczalna odchyłka w odcinku", 0, 999), // (*)
    Setting(4167, 24 | kP, "Eout_blok", "8 -wyjścia zdarzeń w odcinku", 0, 15), // (*)
    Setting(4168, 5 | kP, "nA", "9 -prędkość zmian SP w odcinku", 0, 9999),
    Setting(4169, 2 | kP, "t_odc", "9 -czas trwania odcinka", 0, 5999), // (*)
    Setting(4170, 7 | kP, "EndSP", "9 -końcowa wartość zadana odcinka", 0, 65535), // (*)
    Setting(4171, 3 | kP, "odch", "9 -dopuszczalna odchyłka w odcinku", 0, 999), // (*)
    Setting(4172, 24 | kP, "Eout_blok", "9 -wyjścia zdarzeń w odcinku", 0, 15), // (*)
    Setting(4173, 5 | kP, "nA", "10 -prędkość zmian SP w odcinku", 0, 9999),
    Setting(4174, 2 | kP, "t_odc", "10 -czas trwania odcinka", 0, 5999), // (*)
    Setting(4175, 7 | kP, "EndSP", "10 -końcowa wartość zadana odcinka", 0, 65535), // (*)
    Setting(4176, 3 | kP, "odch", "10 -dopuszczalna odchyłka w odcinku", 0, 999), // (*)
    Setting(4177, 24 | kP, "Eout_blok", "10 -wyjścia zdarzeń w odcinku", 0, 15), // (*)
    Setting(4178, 5 | kP, "nA", "11 -prędkość zmian SP w odcinku", 0, 9999),
    Setting(4179, 2 | kP, "t_odc", "11 -czas trwania odcinka", 0, 5999), // (*)
    Setting(4180, 7 | kP, "EndSP", "11 -końcowa wartość zadana odcinka", 0, 65535), // (*)
    Setting(4181, 3 | kP, "odch", "11 -dopuszczalna odchyłka w odcinku", 0, 999), // (*)
    Setting(4182, 24 | kP, "Eout_blok", "11 -wyjścia zdarzeń w odcinku", 0, 15), // (*)
    Setting(4183, 5 | kP, "nA", "12 -prędkość zmian SP w odcinku", 0, 9999),
    Setting(4184, 2 | kP, "t_odc", "12 -czas trwania odcinka", 0, 5999), // (*)
    Setting(4185, 7 | kP, "EndSP", "12 -końcowa wartość zadana odcinka", 0, 65535), // (*)
    Setting(4186, 3 | kP, "odch", "12 -dopuszczalna odchyłka w odcinku", 0, 999), // (*)
    Setting(4187, 24 | kP, "Eout_blok", "12 -wyjścia zdarzeń w odcinku", 0, 15), // (*)
    Setting(4188, 5 | kP, "nA", "13 -prędkość zmian SP w odcinku", 0, 9999),
    Setting(4189, 2 | kP, "t_odc", "13 -czas trwania odcinka", 0, 5999), // (*)
    Setting(4190, 7 | kP, "EndSP", "13 -końcowa wartość zadana odcinka", 0, 65535), // (*)
    Setting(4191, 3 | kP, "odch", "13 -dopuszczalna odchyłka w odcinku", 0, 999), // (*)
    Setting(4192, 24 | kP, "Eout_blok", "13 -wyjścia zdarzeń w odcinku", 0, 15), // (*)
    Setting(4193, 5 | kP, "nA", "14 -prędkość zmian SP w odcinku", 0, 9999),
    Setting(4194, 2 | kP, "t_odc", "14 -czas trwania odcinka", 0, 5999), // (*)
    Setting(4195, 7 | kP, "EndSP", "14 -końcowa wartość zadana odcinka", 0, 65535), // (*)
    Setting(4196, 3 | kP, "odch", "14 -dopuszczalna odchyłka w odcinku", 0, 999), // (*)
    Setting(4197, 24 | kP, "Eout_blok", "14 -wyjścia zdarzeń w odcinku", 0, 15), // (*)
    Setting(4198, 5 | kP, "nA", "15 -prędkość zmian SP w odcinku", 0, 9999),
    Setting(4199, 2 | kP, "t_odc", "15 -czas trwania odcinka", 0, 5999), // (*)
    Setting(4200, 7 | kP, "EndSP", "15 -końcowa wartość zadana odcinka", 0, 65535), // (*)
    Setting(4201, 3 | kP, "odch", "15 -dopuszczalna odchyłka w odcinku", 0, 999), // (*)
    Setting(4202, 24 | kP, "Eout_blok", "15 -wyjścia zdarzeń w odcinku", 0, 15), // (*)
};

// Family A: the low byte of the model word counts the items; the third field is the register
// offset of the group on the device. The programs share one block of rows.
constexpr auto kGroups = GroupTable(TItemCount::LowByte, kItems, kVariables, {
    {kAll | 56, "Wejścia, Wyjścia, SP", 4000, 56, 0, 54072},
    {kAll | 24, "Parametry PID 1-4", 4056, 24, 0, 54073},
    {kAll | 45, "Alarmy, Kody, Regulacja", 4080, 45, 0, 54074},
    {kAll | 26, "Parametry Kalverou", 6000, 26, 0, 54075},
    {kP | 6, "Sterowanie wykonaniem programów", 5994, 6, 0, 54076},
    {kP | 78, "Program 1", 4125, 78, 0, 54077},
    {kP | 78, "Program 2", 4125, 78, 80, 54078, TRowsFrom::Previous},
    {kP | 78, "Program 3", 4125, 78, 160, 54079, TRowsFrom::Previous},
    {kP | 78, "Program 4", 4125, 78, 240, 54080, TRowsFrom::Previous},
    {kP | 78, "Program 5", 4125, 78, 320, 54081, TRowsFrom::Previous},
    {kP | 78, "Program 6", 4125, 78, 400, 54082, TRowsFrom::Previous},
    {kP | 78, "Program 7", 4125, 78, 480, 54083, TRowsFrom::Previous},
    {kP | 78, "Program 8", 4125, 78, 560, 54084, TRowsFrom::Previous},
    {kP | 78, "Program 9", 4125, 78, 640, 54085, TRowsFrom::Previous},
    {kP | 78, "Program 10", 4125, 78, 720, 54086, TRowsFrom::Previous},
    {kP | 78, "Program 11", 4125, 78, 800, 54087, TRowsFrom::Previous},
    {kP | 78, "Program 12", 4125, 78, 880, 54088, TRowsFrom::Previous},
    {kP | 78, "Program 13", 4125, 78, 960, 54089, TRowsFrom::Previous},
    {kP | 78, "Program 14", 4125, 78, 1040, 54090, TRowsFrom::Previous},
    {kP | 78, "Program 15", 4125, 78, 1120, 54091, TRowsFrom::Previous},
});
// clang-format on

const TKindMask kModels[] = {{kKindZilvoS, 256}, {kKindZilvoP, 512}, {kKindZilvoV, 1024}};

// Maps each data type to its display format. Types 4 and 7 carry an offset of 9999 and type 6 an
// offset of 99. Type 8 is shown as binary and also written back in binary. Types 3 and 5 are fixed
// tenths and hundredths.
const TTypeFormat kFormats[] = {
    {.type = 3, .format = TValueFormat::Tenths},
    {.type = 4, .format = TValueFormat::OffsetPoint, .offset = 9999},
    {.type = 5, .format = TValueFormat::Hundredths},
    {.type = 6, .format = TValueFormat::OffsetPoint, .offset = 99},
    {.type = 7, .format = TValueFormat::OffsetPoint, .offset = 9999},
    {.type = 8, .format = TValueFormat::Binary, .write = TWriteEncoding::Binary},
};

// Offset values arrive unsigned; every other type is signed.
const TPollType kPollTypes[] = {{.type = 1, .letter = 'i', .isUnsigned = true}, {.type = 4, .letter = 'i', .isUnsigned = true}};

// Used through TValueWrites::ByType. Types 1 and 2 go out with function 6, and only type 1 as
// unsigned. Type 4 goes out with function 16, unsigned and with the same 9999 offset that
// StoredValue removes on the way in.
const TVariableWrite kValueWrites[] = {
    {.type = 1, .function = 6, .isUnsigned = true},
    {.type = 2, .function = 6},
    {.type = 4, .function = 16, .isUnsigned = true, .offset = 9999},
};

// Start of three consecutive registers holding the decimal point of inputs 1 to 3. reg -
// kInputPoints is the index into TZilvoState::inputPoint.
constexpr int kInputPoints = 4015; // 4015 to 4017
// Start of the two channel status registers. reg - kChannelStatus is the index into
// TZilvoState::channel. Bits 0-1 hold the channel's decimal point and bits 2-3 mark its values
// invalid.
constexpr int kChannelStatus = 6007; // 6007 and 6008

int8_t PointOf(double value) { return int8_t(std::clamp(int(value), -1, 100)); }

// The channel (0 or 1) of a regulated value or set point register, or -1.
int ChannelOf(int reg)
{
    // Only the PV and SP registers belong to a channel: 6009 and 6011 to channel 0, 6010 and 6012
    // to channel 1. The input readings 6000-6002 and all other registers give -1, so the
    // channel-based hooks leave them alone.
    switch (reg) {
    case 6009:
    case 6011: return 0;
    case 6010:
    case 6012: return 1;
    default: return -1;
    }
}

// Keeps only two sets of registers and ignores every other one. Values of 4015-4017 become input
// decimal points, and values of 6007 and 6008 become channel status words. The later hooks depend
// on this state, so a channel's values are scaled with whatever status was stored last.
void RegisterSeen(TDriver& d, int reg, double value)
{
    // For example, register 4016 gives index 1, the second input. The status value is truncated to
    // an int and then kept as its low 16 bits.
    if (reg >= kInputPoints && reg < kInputPoints + 3)
        d.ChangeState<TZilvoState>([&](TZilvoState& s) { s.inputPoint[reg - kInputPoints] = PointOf(value); });
    else if (reg == kChannelStatus || reg == kChannelStatus + 1)
        d.ChangeState<TZilvoState>([&](TZilvoState& s) { s.channel[reg - kChannelStatus] = uint16_t(int(value)); });
}

// Offset values lose their offset; a channel's values take its decimal point. The inputs'
// values are stored without one.
double StoredValue(const TDriver& d, const TZmienna& v, double value)
{
    // Only kind 4, the offset type, is changed. Every other value is stored exactly as read.
    if (v.kind != 4)
        return value;
    // Removes the transmission offset. For example, a raw 10234 becomes 235, and a raw 9999
    // becomes 0.
    value -= 9999;
    // The channel is looked up from the variable's id, so only ids 6009-6012 get the channel's
    // decimal point.
    const int channel = ChannelOf(v.id);
    if (channel >= 0)
        value /= Pow10(d.State<TZilvoState>().channel[channel] & 3);
    return value;
}

// Tells whether a channel's PV or SP register must be hidden. Registers outside 6009-6012 are
// never suppressed.
bool Suppressed(const TDriver& d, int reg)
{
    const int channel = ChannelOf(reg);
    // Checks status bits 2-3. For example, a status of 0x0005 gives 0x04 and is suppressed, while
    // 0x0001 gives 0 and is shown.
    return channel >= 0 && (d.State<TZilvoState>().channel[channel] & 0x0C) != 0;
}

// Picks the decimal point for a settings or poll row. The checks run in order: the fixed types
// first, then the input-related ranges, then the channel registers, and 0 for everything else.
int DecimalPointOf(const TDriver& d, const TRegisterRow& row)
{
    // Only the low byte is the data type. The model bits from 256 up must not take part in the
    // comparison.
    const int type = int(row.type & 0xFF);
    // Types 6 and 7 always use one decimal place, whatever register they sit in and whatever the
    // state holds.
    if (type == 6 || type == 7)
        return 1; // tenths with an offset
    // Reads the state once, so the three cases below all work from the same copy.
    const TZilvoState s = d.State<TZilvoState>();
    // Registers 4018-4026 hold correction, low range and high range in three blocks of three, one
    // per input, so the remainder after dividing by 3 picks the input. For example, 4024 gives
    // (4024 - 4018) % 3 = 0, the first input.
    if (row.reg >= 4018 && row.reg <= 4026)
        return s.inputPoint[(row.reg - 4018) % 3];
    // The input readings 6000-6002 take the decimal point of their own input.
    if (row.reg >= 6000 && row.reg <= 6002)
        return s.inputPoint[row.reg - 6000];
    // The PV and SP registers take bits 0-1 of their channel's status word. Every other register
    // has no decimal places.
    const int channel = ChannelOf(row.reg);
    return channel >= 0 ? s.channel[channel] & 3 : 0;
}

// Ties the tables and hooks into the one family record the driver engine works from. Polled rows
// come from kVariables, group reads from kGroups over kItems, the model masks from kModels, and
// writes are chosen per data type from kValueWrites. dataTypeNames holds nine names separated by
// CR.
const TDriverFamily kZilvoFamily{
    .className = kClassZilvo,
    .models = kModels,
    .rows = kVariables,
    .groups = kGroups,
    .groupField = TGroupField::DeviceOffset,
    .groupChunk = 60,
    .firstRegister = 4774,
    .blockCount = 10,
    .listBase = 53805,
    .formats = kFormats,
    .pollTypes = kPollTypes,
    .dataTypeNames = "unsigned int\rint\rint\rpint\rint\rint\rint\rint\rexp",
    .formulasInPoll = true,
    .valueWrites = TValueWrites::ByType,
    .variableTypes = kValueWrites,
    .hooks = {.registerSeen = RegisterSeen,
              .storedValue = StoredValue,
              .suppressed = Suppressed,
              .decimalPointOf = DecimalPointOf},
};

} // namespace

// Returns the single static family record. Every TZilvo is constructed with this same record.
const TDriverFamily& ZilvoFamily() { return kZilvoFamily; }

// Every kind code passes through to TDriver together with the shared family. The kind code is what
// selects the model mask from kModels.
TZilvo::TZilvo(const char* name, const char* description, int32_t kindCode)
    : TDriver(kZilvoFamily, name, description, kindCode)
{
    // Sets all three input decimal points to 1, so input values and ranges show one decimal place
    // until registers 4015-4017 are seen. The channel status words are left as they are.
    ChangeState<TZilvoState>([](TZilvoState& s) { s.inputPoint[0] = s.inputPoint[1] = s.inputPoint[2] = 1; });
}

// Builds the copy on the heap with the defaulted copy constructor and returns it to the caller.
TZmienna* TZilvo::Clone() const { return new TZilvo(*this); }

} // namespace kalvero
