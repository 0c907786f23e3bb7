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

// What each kind is to the properties dialog, the Alarm table, the DDE server and the device
// parameter dialog.
constexpr KindTraits Traits(PropertyPage page, uint8_t help = 0)
{
    return {page, help, false, false, false, false};
}
// Register drivers, concentrator archives, generic devices and displays with codes 80 to 199.
constexpr KindTraits kDriver = {kPageDevice, 118, true, true, true, true};
// The models with codes from 1024 up: no help topic of their own.
constexpr KindTraits kWideDriver = {kPageDevice, 0, true, true, true, true};
// The display clock (79): never reported, so no Alarm table row; no help topic.
constexpr KindTraits kSilentDevice = {kPageDevice, 0, true, false, true, true};
// The system list, the alarm list and the expression list: published over DDE, no page.
constexpr KindTraits kPublishedList = {kPageEmpty, 0, false, false, true, false};
constexpr KindTraits kNoPage = Traits(kPageEmpty);
// The link list and the averages device: the device page with the period only.
constexpr KindTraits kService = Traits(kPageDevice);
constexpr KindTraits kVariable = Traits(kPageVariable, 119);
constexpr KindTraits kTcpClientList = {kPageTcpClient, 121, false, false, false, true};

// Row makers. A kind of the model's own classes:
constexpr KindDescriptor Own(int32_t kind, KindTraits traits, const char* cls, const char* name, uint16_t desc,
                             MakeObject make)
{
    return {kind, traits, cls, name, desc, nullptr, NameSuffix::None, 0, make};
}
// A kind whose class another library supplies, with its constructor's block limit (register
// drivers and archives) or none (0: lists, generic devices and displays, whose stand-ins have
// rows of their own).
constexpr KindDescriptor Outside(int32_t kind, KindTraits traits, const char* cls, const char* name, uint16_t desc,
                                 int32_t limit = 0, NameSuffix suffix = NameSuffix::None,
                                 const char* literal = nullptr)
{
    return {kind, traits, cls, name, desc, literal, suffix, limit, nullptr};
}

constexpr NameSuffix NN = NameSuffix::Name;
constexpr NameSuffix NS = NameSuffix::SpaceName;

// clang-format off
const KindDescriptor kSystemLists[] = {
    Own(kKindSystemList,  kPublishedList,            "TSlownik",  "System",  50015, MakeObjectOf<TSlownik>),
    Own(kKindAlarmList,   kPublishedList,            "TAlarmy",   "Alarms",  50056, MakeDefault<TAlarmy>),
    Own(kKindValuesList,  kPublishedList,            "TValues",   "Exp",     50057, MakeDefault<TValues>),
    Own(kKindArchiveList, Traits(kPageArchive, 124), "TArchiwum", "Archive", 50058, MakeDefault<TArchiwum>),
    Own(kKindTableList,   kNoPage,                   "TSTabela",  "Table",   50059, MakePrototypeForm<TSTabela>),
    Own(kKindTrendList,   kNoPage,                   "TSTrend",   "Trends",  50060, MakePrototypeForm<TSTrend>),
    Own(kKindBarList,     kNoPage,                   "TSBars",    "Bars",    50061, MakePrototypeForm<TSBars>),
};

const KindDescriptor kClientLists[] = {
    Outside(kKindClientDde, Traits(kPageDdeClient, 120), "TClientDde", "CliDde", 51040),
    Outside(kKindClientTcp, kTcpClientList,              "TClientTCP", "CliTCP", 50065),
};

const KindDescriptor kAbvoKinds[] = {
    Outside(kKindAbvo,     kDriver, "TAbvo", "Abvo",     50016, 50),
    Outside(kKindAbvoA,    kDriver, "TAbvo", "AbvoA",    50017, 50),
    Outside(kKindQuila,    kDriver, "TAbvo", "Quila",    50018, 50),
    Outside(kKindQuilaA,   kDriver, "TAbvo", "QuilaA",   50019, 50),
    Outside(kKindHudra,    kDriver, "TAbvo", "Hudra",    50020, 50),
    Outside(kKindHudraHar, kDriver, "TAbvo", "HudraHar", 50021, 50),
    Outside(kKindNevrik,   kDriver, "TAbvo", "Nevrik",   50022, 60),
};

const KindDescriptor kVarkoKinds[] = {
    Outside(kKindVarko,  kDriver,     "TVarko", "Varko",  50023, 45),
    Outside(kKindVarkoA, kWideDriver, "TVarko", "VarkoA", 50023, 45, NameSuffix::None, "A"),
    Outside(kKindFendo,  kWideDriver, "TVarko", "Fendo",  50034, 56),
};

// One meter line served by two classes; the template catalogue keeps the line's own order.
const KindDescriptor kMeterLineKinds[] = {
    Outside(kKindOrvel,     kWideDriver, "TTuvik", "Orvel",     50028, 122, NS),
    Outside(kKindMorza,     kDriver,     "TMorza", "Morza",     50028, 40,  NS),
    Outside(kKindMorzaLite, kWideDriver, "TMorza", "MorzaLite", 50028, 40,  NS),
    Outside(kKindTuvik,     kWideDriver, "TTuvik", "Tuvik",     50028, 60,  NS),
    Outside(kKindFerlo,     kWideDriver, "TTuvik", "Ferlo",     50028, 60,  NS),
    Outside(kKindLirvo,     kWideDriver, "TMorza", "Lirvo",     50028, 40,  NS),
    Outside(kKindGrulo,     kWideDriver, "TMorza", "Grulo",     50028, 40,  NS),
};

const KindDescriptor kGenericKinds[] = {
    Outside(kKindModbus,    kDriver, "TModbus",    "Modbus",    51038),
    Outside(kKindTamsorbus, kDriver, "TTamsorbus", "Tamsorbus", 51039),
};

const KindDescriptor kDisplayKinds[] = {
    Outside(kKindJurvo,     kDriver,         "TJurvo",         "Lokra",     50064),
    Outside(kKindLokraSync, kSilentDevice, "TLokraSyncTime", "LokraSync", 50064),
};

const KindDescriptor kGiskoKinds[] = {
    Outside(kKindGiskoT, kDriver, "TGisko", "GiskoT", 50024, 25),
    Outside(kKindGiskoS, kDriver, "TGisko", "GiskoS", 50025, 25),
    Outside(kKindGiskoH, kDriver, "TGisko", "GiskoH", 50026, 25),
    Outside(kKindGiskoO, kDriver, "TGisko", "GiskoO", 50027, 25),
    Outside(kKindGiskoP, kDriver, "TGisko", "GiskoP", 50028, 25),
    Outside(kKindGiskoB, kDriver, "TGisko", "GiskoB", 50029, 25),
};

const KindDescriptor kRumboKinds[] = {
    Outside(kKindRumboH, kDriver, "TRumbo", "RumboH", 50030, 25),
    Outside(kKindRumboS, kDriver, "TRumbo", "RumboS", 50031, 25),
    Outside(kKindRumboU, kDriver, "TRumbo", "RumboU", 50032, 25),
    Outside(kKindRumboO, kDriver, "TRumbo", "RumboO", 50033, 25),
    Outside(kKindRumboP, kDriver, "TRumbo", "RumboP", 50034, 25),
};

// One kind, two concentrators: two templates.
const KindDescriptor kWendoKinds[] = {
    Outside(kKindWendo, kDriver, "TWendo", "Wendo",  50035, 1),
    Outside(kKindWendo, kDriver, "TWendo", "Xandro", 50036, 1),
};

const KindDescriptor kKovraKinds[] = {
    Outside(kKindKovra, kDriver, "TKovra", "Kovra", 50037, 25),
    Outside(kKindPexa,  kDriver, "TKovra", "Pexa",  50038, 25),
};

const KindDescriptor kMivraKinds[] = {
    Outside(kKindMivra, kDriver, "TMivra", "Mivra", 50039, 25),
    Outside(kKindRonto, kDriver, "TMivra", "Ronto", 50040, 25),
    Outside(kKindSulma, kDriver, "TMivra", "Sulma", 50041, 25),
};

const KindDescriptor kSaxelKinds[] = {Outside(kKindSaxelW, kDriver, "TSaxelW", "SaxelW", 50042, 30)};
const KindDescriptor kTobriKinds[] = {Outside(kKindTobri, kDriver, "TTobri", "Tobri", 50043, 26)};
const KindDescriptor kYarboKinds[] = {Outside(kKindYarbo, kDriver, "TYarbo", "Yarbo", 50044, 25)};

const KindDescriptor kZilvoKinds[] = {
    Outside(kKindZilvoS, kDriver, "TZilvo", "ZilvoS", 50045, 25),
    Outside(kKindZilvoP, kDriver, "TZilvo", "ZilvoP", 50046, 25),
    Outside(kKindZilvoV, kDriver, "TZilvo", "ZilvoV", 50047, 25),
};

const KindDescriptor kAmbroKinds[] = {Outside(kKindAmbro, kDriver, "TAmbro", "Ambro", 50048, 25)};
const KindDescriptor kFulkoKinds[] = {Outside(kKindFulko, kDriver, "TFulko", "Fulko", 50049, 25)};

const KindDescriptor kHevikKinds[] = {
    Outside(kKindHevik, kDriver, "THevik", "Hevik", 50050, 27),
    Outside(kKindGavro, kDriver, "THevik", "Gavro", 50051, 27),
};

const KindDescriptor kKelpaKinds[] = {
    Outside(kKindKelpa, kDriver, "TKelpa", "Kelpa", 50052, 25),
    Outside(kKindOsvat, kDriver, "TKelpa", "Osvat", 50053, 25),
    Outside(kKindKetru, kDriver, "TKelpa", "Ketru", 50054, 25),
};

const KindDescriptor kIbnarKinds[] = {Outside(kKindIbnar, kDriver, "TIbnar", "Ibnar", 50055, 25)};

const KindDescriptor kEmvarDolkaKinds[] = {
    Outside(kKindDolka, kDriver, "TDolka", "DolkaM", 0, 20, NameSuffix::None, "Regulator C.O."),
    Outside(kKindEmvar, kDriver, "TEmvar", "EmvarM", 0, 20, NameSuffix::None, "Regulator c.w.u."),
};

const KindDescriptor kJomekKinds[] = {
    Outside(kKindJomekU, kDriver, "TJomek",  "JomekU", 55300, 30, NN),
    Outside(kKindJomekH, kDriver, "TJomek",  "JomekH", 55300, 30, NN),
    Outside(kKindJomeko, kDriver, "TJomek",  "Jomeko", 55300, 30, NN),
    Outside(kKindJomekP, kDriver, "TJomek",  "JomekP", 55300, 30, NN),
    Outside(kKindJomekB, kDriver, "TJomekB", "JomekB", 55300, 60, NN),
};

const KindDescriptor kBevraKinds[] = {
    Outside(kKindBevra, kDriver, "TBevra", "Bevra", 56000, 100),
    Outside(kKindCuvio, kDriver, "TBevra", "Cuvio", 56001, 100),
};

const KindDescriptor kMemberKinds[] = {
    Own(kKindAnalog,         kVariable,                    "TZmiennaNum", "An",    50009, MakeNumeric),
    Own(kKindExpression,     Traits(kPageVariable, 123),   "TZmiennaNum", "Exp",   50010, MakeNumeric),
    Own(kKindItem,           kVariable,                    "TZmiennaNum", "Item",  50011, MakeNumeric),
    Own(kKindAlarm,          Traits(kPageAlarm, 122),      "TAlarm",      "Alr",   50070, MakeDefault<TAlarm>),
    Own(kKindArchiveTrigger, Traits(kPageTrigger, 124),    "TZmiennaA",   "Arch",  50071, MakeDefault<TZmiennaA>),
    Own(kKindTabela,         Traits(kPageDefinition, 125), "TTabela",     "Tab",   50066, MakeNamed<TTabela>),
    Own(kKindTrend,          Traits(kPageDefinition, 126), "TTrend",      "Trend", 50067, MakeNamed<TTrend>),
    Own(kKindBars,           Traits(kPageDefinition, 127), "TBars",       "Bars",  50068, MakeNamed<TBars>),
    Own(kKindLink,           Traits(kPageLink),            "TLink",       "Link",  50062, MakeDefault<TLink>),
};

const KindDescriptor kServiceKinds[] = {
    Own(kKindLinks,   kService, "TLinks",   "Links",   50062, MakeDefault<TLinks>),
    Own(kKindAverage, kService, "TAverage", "Average", 50000, MakeDefault<TAverage>),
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

KindTraits TraitsOfKind(int32_t kind)
{
    if (const KindDescriptor* row = FindKind(kind))
        return row->traits;
    // Readers refuse a top-level object of a code without a row, so only a child's stored code
    // comes here. Each place then keeps the bands of codes it has always had.
    const bool wide = kind >= 1024 && kind < 1280;
    KindTraits t = kNoPage;
    if (kind < kKindAlarm) {
        t = kVariable;
    } else if ((kind >= 64 && kind < 200) || wide) {
        t.page = kPageDevice;
        t.device = true;
    }
    if (kind >= 80 && kind < 200)
        t.helpTopic = 118;
    t.alarmRow = (kind >= 80 && kind < 200) || ((kind >> 8) & 0xFF) == 4;
    t.ddeItems = (kind >= 64 && kind <= kKindValuesList) || wide;
    t.parameterTree = (kind >= 50 && kind < 200) || wide;
    return t;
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
