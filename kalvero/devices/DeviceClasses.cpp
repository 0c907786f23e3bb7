/*
 * Binds class names from the kind catalogues to the constructors of this library's device types,
 * and binds Modbus profile names to their register-template builders. Both bindings are constant
 * tables here, pushed into the object model in one pass by RegisterDeviceClasses. Nothing is held
 * after that call.
 */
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
#include "kalvero/model/KindClasses.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/TemplateCatalogue.h"

namespace kalvero {

namespace {

// The generic devices and the displays are built with address 0, as the registry and the
// catalogue hold them.
template <class T> TZmienna* MakeUnaddressed(const char*, const char*, int32_t) { return new T(0); }

// The VarkoA's row ends its description in the model letter, which TVarko's constructor
// appends itself.
TZmienna* MakeVarko(const char* name, const char* description, int32_t kind)
{
    // The description is copied so its last character can be dropped without touching the caller's
    // text.
    std::string text = description;
    // Only the VarkoA kind is trimmed, and an empty description is left as it is; every other kind
    // passes its description whole.
    if (kind == kKindVarkoA && !text.empty())
        text.pop_back();
    return new TVarko(name, text.c_str(), kind);
}

// Pairs a catalogue class name with the function that builds an object of that class from a row's
// name, description and kind.
struct DeviceClass {
    const char* className;
    MakeObject make;
};

// Every kind row naming one of these classes is built by it.
// clang-format off
const DeviceClass kClasses[] = {
    {kClassModbus,        MakeUnaddressed<TModbus>},
    {kClassTamsorbus,     MakeUnaddressed<TTamsorbus>},
    {kClassJurvo,         MakeUnaddressed<TJurvo>},
    {kClassLokraSyncTime, MakeUnaddressed<TLokraSyncTime>},
    {kClassAbvo,          MakeObjectOf<TAbvo>},
    {kClassVarko,         MakeVarko},
    {kClassTuvik,         MakeObjectOf<TTuvik>},
    {kClassMorza,         MakeObjectOf<TMorza>},
    {kClassGisko,         MakeObjectOf<TGisko>},
    {kClassRumbo,         MakeObjectOf<TRumbo>},
    {kClassWendo,         MakeObjectOf<TWendo>},
    {kClassKovra,         MakeObjectOf<TKovra>},
    {kClassMivra,         MakeObjectOf<TMivra>},
    {kClassSaxelW,        MakeObjectOf<TSaxelW>},
    {kClassTobri,         MakeObjectOf<TTobri>},
    {kClassYarbo,         MakeObjectOf<TYarbo>},
    {kClassZilvo,         MakeObjectOf<TZilvo>},
    {kClassAmbro,         MakeObjectOf<TAmbro>},
    {kClassFulko,         MakeObjectOf<TFulko>},
    {kClassHevik,         MakeObjectOf<THevik>},
    {kClassKelpa,         MakeObjectOf<TKelpa>},
    {kClassIbnar,         MakeObjectOf<TIbnar>},
    {kClassDolka,         MakeObjectOf<TDolka>},
    {kClassEmvar,         MakeObjectOf<TEmvar>},
    {kClassJomek,         MakeObjectOf<TJomek>},
    {kClassJomekB,        MakeObjectOf<TJomekB>},
    {kClassBevra,         MakeObjectOf<TBevra>},
};
// clang-format on

struct Profile {
    // The profile name that the catalogue's ready-made Modbus devices give, paired with the
    // builder of its register template.
    const char* name;
    ModbusTemplateBuilder build;
};

// Only the profiles listed here get a template builder from RegisterDeviceClasses.
const Profile kProfiles[] = {
    {"Countis", BuildCountisTemplate}, {"UlvanU", BuildUlvanUTemplate}, {"Ulvano", BuildUlvanoTemplate},
    {"UlvanP", BuildUlvanPTemplate},   {"UlvanH", BuildUlvanHTemplate}, {"Cidvo", BuildCidvoTemplate},
    {"Tavik", BuildTavikTemplate},     {"Wobra", BuildWobraTemplate},   {"PelmoP", BuildPelmoPTemplate},
};

} // namespace

void RegisterDeviceClasses()
{
    // Class factories go in first and template builders second, each in table order.
    for (const DeviceClass& c : kClasses)
        SetClassFactory(c.className, c.make);
    for (const Profile& p : kProfiles)
        SetModbusTemplateBuilder(p.name, p.build);
}

} // namespace kalvero
