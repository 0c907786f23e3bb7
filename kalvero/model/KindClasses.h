/*
 * Defines the class-name strings that catalogue rows store in className. Each constant is a
 * T-prefixed name, and one constant may serve several kinds: kClassAbvo names seven rows, and
 * kClassTuvik and kClassMorza split the meter line between them.
 */
#pragma once
// The class names of the kinds: the kind catalogue's rows name their classes from here, and the
// libraries that supply a class register it under the same constant.

namespace kalvero {

// Classes of the system lists, the first catalogue.
inline constexpr char kClassSlownik[] = "TSlownik";
inline constexpr char kClassAlarmy[] = "TAlarmy";
inline constexpr char kClassValues[] = "TValues";
inline constexpr char kClassArchiwum[] = "TArchiwum";
inline constexpr char kClassSTabela[] = "TSTabela";
inline constexpr char kClassSTrend[] = "TSTrend";
inline constexpr char kClassSBars[] = "TSBars";

// The spelling differs from its constant's name ("TClientTCP"), so the string value is what
// counts.
inline constexpr char kClassClientDde[] = "TClientDde";
inline constexpr char kClassClientTcp[] = "TClientTCP";

// Register driver classes, plus the concentrator archive class kClassWendo, in catalogue order.
inline constexpr char kClassAbvo[] = "TAbvo";
inline constexpr char kClassVarko[] = "TVarko";
inline constexpr char kClassTuvik[] = "TTuvik";
inline constexpr char kClassMorza[] = "TMorza";
inline constexpr char kClassGisko[] = "TGisko";
inline constexpr char kClassRumbo[] = "TRumbo";
inline constexpr char kClassWendo[] = "TWendo";
inline constexpr char kClassKovra[] = "TKovra";
inline constexpr char kClassMivra[] = "TMivra";
inline constexpr char kClassSaxelW[] = "TSaxelW";
inline constexpr char kClassTobri[] = "TTobri";
inline constexpr char kClassYarbo[] = "TYarbo";
inline constexpr char kClassZilvo[] = "TZilvo";
inline constexpr char kClassAmbro[] = "TAmbro";
inline constexpr char kClassFulko[] = "TFulko";
inline constexpr char kClassHevik[] = "THevik";
inline constexpr char kClassKelpa[] = "TKelpa";
inline constexpr char kClassIbnar[] = "TIbnar";
inline constexpr char kClassDolka[] = "TDolka";
inline constexpr char kClassEmvar[] = "TEmvar";
inline constexpr char kClassJomek[] = "TJomek";
inline constexpr char kClassJomekB[] = "TJomekB";
inline constexpr char kClassBevra[] = "TBevra";

// Generic device and display classes; kClassJurvo serves the row named "Lokra".
inline constexpr char kClassModbus[] = "TModbus";
inline constexpr char kClassTamsorbus[] = "TTamsorbus";
inline constexpr char kClassJurvo[] = "TJurvo";
inline constexpr char kClassLokraSyncTime[] = "TLokraSyncTime";

// Member classes that lists hold, followed by the two service classes.
inline constexpr char kClassZmiennaNum[] = "TZmiennaNum";
inline constexpr char kClassAlarm[] = "TAlarm";
inline constexpr char kClassZmiennaA[] = "TZmiennaA";
inline constexpr char kClassTabela[] = "TTabela";
inline constexpr char kClassTrend[] = "TTrend";
inline constexpr char kClassBars[] = "TBars";
inline constexpr char kClassLink[] = "TLink";
inline constexpr char kClassLinks[] = "TLinks";
inline constexpr char kClassAverage[] = "TAverage";

} // namespace kalvero
