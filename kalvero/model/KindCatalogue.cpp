#include "kalvero/model/KindCatalogue.h"

#include <vector>

#include "kalvero/model/Alarm.h"
#include "kalvero/model/ArchiveTrigger.h"
#include "kalvero/model/Average.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/KindCodes.h"
#include "kalvero/model/Link.h"
#include "kalvero/model/RegisterRow.h"
#include "kalvero/model/ViewDefinitions.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"

namespace kalvero {

namespace {

template <class T> TZmienna* MakeDefault(const char*, const char*, int32_t) { return new T(); }
// The view-definition lists in their prototype form: bare, port 0.
template <class T> TZmienna* MakePrototypeForm(const char*, const char*, int32_t) { return new T(1); }
template <class T> TZmienna* MakeNamed(const char* name, const char* description, int32_t)
{
    return new T(name, description);
}

// Numeric prototypes come from a register row: register (id) 1, scale 1, offset 0, no unit
// and no formula.
TZmienna* MakeNumeric(const char* name, const char* description, int32_t kind)
{
    TRegisterRow row{1, static_cast<uint32_t>(kind), name, description, 1.0f, 0.0f, nullptr, 0, 0};
    return new TZmiennaNum(row, kind);
}

// Row makers. A kind of the model's own classes:
constexpr KindDescriptor Own(int32_t kind, const char* cls, const char* name, uint16_t desc, MakeObject make)
{
    return {kind, cls, name, desc, nullptr, NameSuffix::None, 0, make};
}
// A kind whose class another library supplies, with its constructor's block limit (register
// drivers and archives) or none (0: lists, generic devices and displays, whose stand-ins have
// rows of their own).
constexpr KindDescriptor Outside(int32_t kind, const char* cls, const char* name, uint16_t desc, int32_t limit = 0,
                                 NameSuffix suffix = NameSuffix::None, const char* literal = nullptr)
{
    return {kind, cls, name, desc, literal, suffix, limit, nullptr};
}

constexpr NameSuffix NN = NameSuffix::Name;
constexpr NameSuffix NS = NameSuffix::SpaceName;

// clang-format off
const KindDescriptor kSystemLists[] = {
    Own(200,              "TSlownik",  "System",  50015, MakeObjectOf<TSlownik>),
    Own(kKindAlarmList,   "TAlarmy",   "Alarms",  50056, MakeDefault<TAlarmy>),
    Own(kKindValuesList,  "TValues",   "Exp",     50057, MakeDefault<TValues>),
    Own(kKindArchiveList, "TArchiwum", "Archive", 50058, MakeDefault<TArchiwum>),
    Own(kKindTableList,   "TSTabela",  "Table",   50059, MakePrototypeForm<TSTabela>),
    Own(kKindTrendList,   "TSTrend",   "Trends",  50060, MakePrototypeForm<TSTrend>),
    Own(kKindBarList,     "TSBars",    "Bars",    50061, MakePrototypeForm<TSBars>),
};

const KindDescriptor kClientLists[] = {
    Outside(kKindClientDde, "TClientDde", "CliDde", 51040),
    Outside(kKindClientTcp, "TClientTCP", "CliTCP", 50065),
};

const KindDescriptor kAbvoKinds[] = {
    Outside(kKindAbvo,     "TAbvo", "Abvo",     50016, 50),
    Outside(kKindAbvoA,    "TAbvo", "AbvoA",    50017, 50),
    Outside(kKindQuila,    "TAbvo", "Quila",    50018, 50),
    Outside(kKindQuilaA,   "TAbvo", "QuilaA",   50019, 50),
    Outside(kKindHudra,    "TAbvo", "Hudra",    50020, 50),
    Outside(kKindHudraHar, "TAbvo", "HudraHar", 50021, 50),
    Outside(kKindNevrik,   "TAbvo", "Nevrik",   50022, 60),
};

const KindDescriptor kVarkoKinds[] = {
    Outside(kKindVarko,  "TVarko", "Varko",  50023, 45),
    Outside(kKindVarkoA, "TVarko", "VarkoA", 50023, 45, NameSuffix::None, "A"),
    Outside(kKindFendo,  "TVarko", "Fendo",  50034, 56),
};

// One meter line served by two classes; the template catalogue keeps the line's own order.
const KindDescriptor kMeterLineKinds[] = {
    Outside(kKindOrvel,     "TTuvik", "Orvel",     50028, 122, NS),
    Outside(kKindMorza,     "TMorza", "Morza",     50028, 40,  NS),
    Outside(kKindMorzaLite, "TMorza", "MorzaLite", 50028, 40,  NS),
    Outside(kKindTuvik,     "TTuvik", "Tuvik",     50028, 60,  NS),
    Outside(kKindFerlo,     "TTuvik", "Ferlo",     50028, 60,  NS),
    Outside(kKindLirvo,     "TMorza", "Lirvo",     50028, 40,  NS),
    Outside(kKindGrulo,     "TMorza", "Grulo",     50028, 40,  NS),
};

const KindDescriptor kGenericKinds[] = {
    Outside(kKindModbus,    "TModbus",    "Modbus",    51038),
    Outside(kKindTamsorbus, "TTamsorbus", "Tamsorbus", 51039),
};

const KindDescriptor kDisplayKinds[] = {
    Outside(kKindJurvo,     "TJurvo",         "Lokra",     50064),
    Outside(kKindLokraSync, "TLokraSyncTime", "LokraSync", 50064),
};

const KindDescriptor kGiskoKinds[] = {
    Outside(kKindGiskoT, "TGisko", "GiskoT", 50024, 25),
    Outside(kKindGiskoS, "TGisko", "GiskoS", 50025, 25),
    Outside(kKindGiskoH, "TGisko", "GiskoH", 50026, 25),
    Outside(kKindGiskoO, "TGisko", "GiskoO", 50027, 25),
    Outside(kKindGiskoP, "TGisko", "GiskoP", 50028, 25),
    Outside(kKindGiskoB, "TGisko", "GiskoB", 50029, 25),
};

const KindDescriptor kRumboKinds[] = {
    Outside(kKindRumboH, "TRumbo", "RumboH", 50030, 25),
    Outside(kKindRumboS, "TRumbo", "RumboS", 50031, 25),
    Outside(kKindRumboU, "TRumbo", "RumboU", 50032, 25),
    Outside(kKindRumboO, "TRumbo", "RumboO", 50033, 25),
    Outside(kKindRumboP, "TRumbo", "RumboP", 50034, 25),
};

// One kind, two concentrators: two templates.
const KindDescriptor kWendoKinds[] = {
    Outside(kKindWendo, "TWendo", "Wendo",  50035, 1),
    Outside(kKindWendo, "TWendo", "Xandro", 50036, 1),
};

const KindDescriptor kKovraKinds[] = {
    Outside(kKindKovra, "TKovra", "Kovra", 50037, 25),
    Outside(kKindPexa,  "TKovra", "Pexa",  50038, 25),
};

const KindDescriptor kMivraKinds[] = {
    Outside(kKindMivra, "TMivra", "Mivra", 50039, 25),
    Outside(kKindRonto, "TMivra", "Ronto", 50040, 25),
    Outside(kKindSulma, "TMivra", "Sulma", 50041, 25),
};

const KindDescriptor kSaxelKinds[] = {Outside(kKindSaxelW, "TSaxelW", "SaxelW", 50042, 30)};
const KindDescriptor kTobriKinds[] = {Outside(kKindTobri, "TTobri", "Tobri", 50043, 26)};
const KindDescriptor kYarboKinds[] = {Outside(kKindYarbo, "TYarbo", "Yarbo", 50044, 25)};

const KindDescriptor kZilvoKinds[] = {
    Outside(kKindZilvoS, "TZilvo", "ZilvoS", 50045, 25),
    Outside(kKindZilvoP, "TZilvo", "ZilvoP", 50046, 25),
    Outside(kKindZilvoV, "TZilvo", "ZilvoV", 50047, 25),
};

const KindDescriptor kAmbroKinds[] = {Outside(kKindAmbro, "TAmbro", "Ambro", 50048, 25)};
const KindDescriptor kFulkoKinds[] = {Outside(kKindFulko, "TFulko", "Fulko", 50049, 25)};

const KindDescriptor kHevikKinds[] = {
    Outside(kKindHevik, "THevik", "Hevik", 50050, 27),
    Outside(kKindGavro, "THevik", "Gavro", 50051, 27),
};

const KindDescriptor kKelpaKinds[] = {
    Outside(kKindKelpa, "TKelpa", "Kelpa", 50052, 25),
    Outside(kKindOsvat, "TKelpa", "Osvat", 50053, 25),
    Outside(kKindKetru, "TKelpa", "Ketru", 50054, 25),
};

const KindDescriptor kIbnarKinds[] = {Outside(kKindIbnar, "TIbnar", "Ibnar", 50055, 25)};

const KindDescriptor kEmvarDolkaKinds[] = {
    Outside(kKindDolka, "TDolka", "DolkaM", 0, 20, NameSuffix::None, "Regulator C.O."),
    Outside(kKindEmvar, "TEmvar", "EmvarM", 0, 20, NameSuffix::None, "Regulator c.w.u."),
};

const KindDescriptor kJomekKinds[] = {
    Outside(kKindJomekU, "TJomek",  "JomekU", 55300, 30, NN),
    Outside(kKindJomekH, "TJomek",  "JomekH", 55300, 30, NN),
    Outside(kKindJomeko, "TJomek",  "Jomeko", 55300, 30, NN),
    Outside(kKindJomekP, "TJomek",  "JomekP", 55300, 30, NN),
    Outside(kKindJomekB, "TJomekB", "JomekB", 55300, 60, NN),
};

const KindDescriptor kBevraKinds[] = {
    Outside(kKindBevra, "TBevra", "Bevra", 56000, 100),
    Outside(kKindCuvio, "TBevra", "Cuvio", 56001, 100),
};

const KindDescriptor kMemberKinds[] = {
    Own(1,                   "TZmiennaNum", "An",    50009, MakeNumeric),
    Own(kKindExpression,     "TZmiennaNum", "Exp",   50010, MakeNumeric),
    Own(8,                   "TZmiennaNum", "Item",  50011, MakeNumeric),
    Own(kKindAlarm,          "TAlarm",      "Alr",   50070, MakeDefault<TAlarm>),
    Own(kKindArchiveTrigger, "TZmiennaA",   "Arch",  50071, MakeDefault<TZmiennaA>),
    Own(kKindTabela,         "TTabela",     "Tab",   50066, MakeNamed<TTabela>),
    Own(kKindTrend,          "TTrend",      "Trend", 50067, MakeNamed<TTrend>),
    Own(kKindBars,           "TBars",       "Bars",  50068, MakeNamed<TBars>),
    Own(kKindLink,           "TLink",       "Link",  50062, MakeDefault<TLink>),
};

const KindDescriptor kServiceKinds[] = {
    Own(kKindLinks,   "TLinks",   "Links",   50062, MakeDefault<TLinks>),
    Own(kKindAverage, "TAverage", "Average", 50000, MakeDefault<TAverage>),
};

using S = KindSection;

const KindCatalogue kCatalogues[] = {
    {S::System,   kSystemLists},
    {S::Clients,  kClientLists},
    {S::Drivers,  kAbvoKinds},
    {S::Drivers,  kVarkoKinds},
    {S::Drivers,  kMeterLineKinds},
    {S::Generic,  kGenericKinds},
    {S::Displays, kDisplayKinds},
    {S::Drivers,  kGiskoKinds},
    {S::Drivers,  kRumboKinds},
    {S::Archives, kWendoKinds},
    {S::Drivers,  kKovraKinds},
    {S::Drivers,  kMivraKinds},
    {S::Drivers,  kSaxelKinds},
    {S::Drivers,  kTobriKinds},
    {S::Drivers,  kYarboKinds},
    {S::Drivers,  kZilvoKinds},
    {S::Drivers,  kAmbroKinds},
    {S::Drivers,  kFulkoKinds},
    {S::Drivers,  kHevikKinds},
    {S::Drivers,  kKelpaKinds},
    {S::Drivers,  kIbnarKinds},
    {S::Drivers,  kEmvarDolkaKinds},
    {S::Drivers,  kJomekKinds},
    {S::Drivers,  kBevraKinds},
    {S::Members,  kMemberKinds},
    {S::Services, kServiceKinds},
};
// clang-format on

} // namespace

std::span<const KindCatalogue> KindCatalogues() { return kCatalogues; }

std::span<const KindDescriptor> KindTable()
{
    static const std::vector<KindDescriptor> all = [] {
        std::vector<KindDescriptor> rows;
        for (const KindCatalogue& c : kCatalogues)
            rows.insert(rows.end(), c.rows.begin(), c.rows.end());
        return rows;
    }();
    return all;
}

KindSection SectionOf(const KindDescriptor& row)
{
    for (const KindCatalogue& c : kCatalogues)
        for (const KindDescriptor& k : c.rows)
            if (k.kind == row.kind)
                return c.section;
    return KindSection::Members;
}

const KindDescriptor* FindKind(int32_t kind)
{
    for (const KindDescriptor& k : KindTable())
        if (k.kind == kind)
            return &k;
    return nullptr;
}

std::string KindDescription(const KindDescriptor& row)
{
    std::string text;
    if (row.descriptionId)
        text.assign(LoadStr(row.descriptionId));
    if (row.literal)
        text.append(platform::utf8ToCp1250(row.literal));
    switch (row.suffix) {
    case NameSuffix::None:
        break;
    case NameSuffix::SpaceName:
        text.push_back(' ');
        text.append(row.name);
        break;
    case NameSuffix::Name:
        text.append(row.name);
        break;
    }
    return text;
}

} // namespace kalvero
