#include "kalvero/devices/DeviceClasses.h"

#include <string>

#include "kalvero/devices/Abvo.h"
#include "kalvero/devices/Ambro.h"
#include "kalvero/devices/Bevra.h"
#include "kalvero/devices/Displays.h"
#include "kalvero/devices/EmvarDolka.h"
#include "kalvero/devices/Fulko.h"
#include "kalvero/devices/Gisko.h"
#include "kalvero/devices/Hevik.h"
#include "kalvero/devices/Jomek.h"
#include "kalvero/devices/Ibnar.h"
#include "kalvero/devices/Kelpa.h"
#include "kalvero/devices/Kovra.h"
#include "kalvero/devices/Mivra.h"
#include "kalvero/devices/Modbus.h"
#include "kalvero/devices/Morza.h"
#include "kalvero/devices/Rumbo.h"
#include "kalvero/devices/Saxel.h"
#include "kalvero/devices/Tamsorbus.h"
#include "kalvero/devices/Tobri.h"
#include "kalvero/devices/Wendo.h"
#include "kalvero/devices/Tuvik.h"
#include "kalvero/devices/Yarbo.h"
#include "kalvero/devices/Zilvo.h"
#include "kalvero/devices/Varko.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/TemplateCatalogue.h"
#include "kalvero/strings/Strings.h"

namespace kalvero {

namespace {

// The generic devices are built with address 0, as the registry and the catalogue hold them.
TZmienna* MakeModbus(const char*, const char*, int32_t) { return new TModbus(0); }
TZmienna* MakeTamsorbus(const char*, const char*, int32_t) { return new TTamsorbus(0); }
TZmienna* MakeJurvo(const char*, const char*, int32_t) { return new TJurvo(0); }
TZmienna* MakeLokraSync(const char*, const char*, int32_t) { return new TLokraSyncTime(0); }
TZmienna* MakeAmbro(const char* name, const char* description, int32_t kind)
{
    return new TAmbro(name, description, kind);
}

TZmienna* MakeGisko(const char* name, const char* description, int32_t kind)
{
    return new TGisko(name, description, kind);
}

TZmienna* MakeEmvar(const char* name, const char* description, int32_t kind)
{
    return new TEmvar(name, description, kind);
}
TZmienna* MakeDolka(const char* name, const char* description, int32_t kind)
{
    return new TDolka(name, description, kind);
}

template <class T> TZmienna* MakeDriver(const char* name, const char* description, int32_t kind)
{
    return new T(name, description, kind);
}

// The VarkoA's constructor appends the model letter to the text itself.
TZmienna* MakeVarko(const char* name, const char* description, int32_t kind)
{
    return new TVarko(name, kind == kKindVarkoA ? std::string(LoadStr(50023)).c_str() : description, kind);
}

struct Profile {
    const char* name;
    ModbusTemplateBuilder build;
};

const Profile kProfiles[] = {
    {"Countis", BuildCountisTemplate}, {"UlvanU", BuildUlvanUTemplate}, {"Ulvano", BuildUlvanoTemplate},
    {"UlvanP", BuildUlvanPTemplate},   {"UlvanH", BuildUlvanHTemplate}, {"Cidvo", BuildCidvoTemplate},
    {"Tavik", BuildTavikTemplate},     {"Wobra", BuildWobraTemplate},   {"PelmoP", BuildPelmoPTemplate},
};

} // namespace

void RegisterDeviceClasses()
{
    SetKindFactory(kKindModbus, MakeModbus);
    SetKindFactory(kKindTamsorbus, MakeTamsorbus);
    SetKindFactory(kKindAmbro, MakeAmbro);
    for (int32_t kind : {kKindAbvo, kKindAbvoA, kKindQuila, kKindQuilaA, kKindHudra, kKindHudraHar, kKindNevrik})
        SetKindFactory(kind, MakeDriver<TAbvo>);
    for (int32_t kind : {kKindVarko, kKindVarkoA, kKindFendo})
        SetKindFactory(kind, MakeVarko);
    SetKindFactory(kKindJurvo, MakeJurvo);
    SetKindFactory(kKindLokraSync, MakeLokraSync);
    for (int32_t kind = kKindGiskoT; kind <= kKindGiskoB; ++kind)
        SetKindFactory(kind, MakeGisko);
    SetKindFactory(kKindEmvar, MakeEmvar);
    SetKindFactory(kKindDolka, MakeDolka);
    for (int32_t kind : {kKindKovra, kKindPexa})
        SetKindFactory(kind, MakeDriver<TKovra>);
    for (int32_t kind : {kKindMivra, kKindSulma, kKindRonto})
        SetKindFactory(kind, MakeDriver<TMivra>);
    for (int32_t kind : {kKindKelpa, kKindOsvat, kKindKetru})
        SetKindFactory(kind, MakeDriver<TKelpa>);
    for (int32_t kind : {kKindZilvoS, kKindZilvoP, kKindZilvoV})
        SetKindFactory(kind, MakeDriver<TZilvo>);
    SetKindFactory(kKindYarbo, MakeDriver<TYarbo>);
    for (int32_t kind : {kKindMorza, kKindLirvo, kKindGrulo, kKindMorzaLite})
        SetKindFactory(kind, MakeDriver<TMorza>);
    SetKindFactory(kKindTobri, MakeDriver<TTobri>);
    for (int32_t kind : {kKindRumboH, kKindRumboS, kKindRumboU, kKindRumboO, kKindRumboP})
        SetKindFactory(kind, MakeDriver<TRumbo>);
    SetKindFactory(kKindWendo, MakeDriver<TWendo>);
    for (int32_t kind : {kKindJomekU, kKindJomekH, kKindJomeko, kKindJomekP})
        SetKindFactory(kind, MakeDriver<TJomek>);
    SetKindFactory(kKindJomekB, MakeDriver<TJomekB>);
    for (int32_t kind : {kKindTuvik, kKindFerlo, kKindOrvel})
        SetKindFactory(kind, MakeDriver<TTuvik>);
    SetKindFactory(kKindSaxelW, MakeDriver<TSaxelW>);
    SetKindFactory(kKindFulko, MakeDriver<TFulko>);
    SetKindFactory(kKindIbnar, MakeDriver<TIbnar>);
    for (int32_t kind : {kKindHevik, kKindGavro})
        SetKindFactory(kind, MakeDriver<THevik>);
    for (int32_t kind : {kKindBevra, kKindCuvio})
        SetKindFactory(kind, MakeDriver<TBevra>);
    for (const Profile& p : kProfiles)
        SetModbusTemplateBuilder(p.name, p.build);
}

} // namespace kalvero
