#include "kalvero/model/KindCatalogue.h"

#include <vector>

#include "kalvero/model/Alarm.h"
#include "kalvero/model/ArchiveTrigger.h"
#include "kalvero/model/Average.h"
#include "kalvero/model/FixedLists.h"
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
    Own(200, "TSlownik",  "System",  50015, MakeObjectOf<TSlownik>),
    Own(202, "TAlarmy",   "Alarms",  50056, MakeDefault<TAlarmy>),
    Own(203, "TValues",   "Exp",     50057, MakeDefault<TValues>),
    Own(204, "TArchiwum", "Archive", 50058, MakeDefault<TArchiwum>),
    Own(206, "TSTabela",  "Table",   50059, MakePrototypeForm<TSTabela>),
    Own(207, "TSTrend",   "Trends",  50060, MakePrototypeForm<TSTrend>),
    Own(208, "TSBars",    "Bars",    50061, MakePrototypeForm<TSBars>),
};

const KindDescriptor kClientLists[] = {
    Outside(209, "TClientDde", "CliDde", 51040),
    Outside(210, "TClientTCP", "CliTCP", 50065),
};

const KindDescriptor kAbvoKinds[] = {
    Outside(80,  "TAbvo", "Abvo",     50016, 50),
    Outside(81,  "TAbvo", "AbvoA",    50017, 50),
    Outside(85,  "TAbvo", "Quila",    50018, 50),
    Outside(86,  "TAbvo", "QuilaA",   50019, 50),
    Outside(118, "TAbvo", "Hudra",    50020, 50),
    Outside(82,  "TAbvo", "HudraHar", 50021, 50),
    Outside(172, "TAbvo", "Nevrik",   50022, 60),
};

const KindDescriptor kVarkoKinds[] = {
    Outside(180,  "TVarko", "Varko",  50023, 45),
    Outside(1204, "TVarko", "VarkoA", 50023, 45, NameSuffix::None, "A"),
    Outside(1199, "TVarko", "Fendo",  50034, 56),
};

// One meter line served by two classes; the template catalogue keeps the line's own order.
const KindDescriptor kMeterLineKinds[] = {
    Outside(1240, "TTuvik", "Orvel",     50028, 122, NS),
    Outside(188,  "TMorza", "Morza",     50028, 40,  NS),
    Outside(1244, "TMorza", "MorzaLite", 50028, 40,  NS),
    Outside(1241, "TTuvik", "Tuvik",     50028, 60,  NS),
    Outside(1238, "TTuvik", "Ferlo",     50028, 60,  NS),
    Outside(1227, "TMorza", "Lirvo",     50028, 40,  NS),
    Outside(1231, "TMorza", "Grulo",     50028, 40,  NS),
};

const KindDescriptor kGenericKinds[] = {
    Outside(88, "TModbus",    "Modbus",    51038),
    Outside(89, "TTamsorbus", "Tamsorbus", 51039),
};

const KindDescriptor kDisplayKinds[] = {
    Outside(84, "TJurvo",         "Lokra",     50064),
    Outside(79, "TLokraSyncTime", "LokraSync", 50064),
};

const KindDescriptor kGiskoKinds[] = {
    Outside(96,  "TGisko", "GiskoT", 50024, 25),
    Outside(97,  "TGisko", "GiskoS", 50025, 25),
    Outside(98,  "TGisko", "GiskoH", 50026, 25),
    Outside(99,  "TGisko", "GiskoO", 50027, 25),
    Outside(100, "TGisko", "GiskoP", 50028, 25),
    Outside(101, "TGisko", "GiskoB", 50029, 25),
};

const KindDescriptor kRumboKinds[] = {
    Outside(113, "TRumbo", "RumboH", 50030, 25),
    Outside(114, "TRumbo", "RumboS", 50031, 25),
    Outside(116, "TRumbo", "RumboU", 50032, 25),
    Outside(117, "TRumbo", "RumboO", 50033, 25),
    Outside(121, "TRumbo", "RumboP", 50034, 25),
};

// One kind, two concentrators: two templates.
const KindDescriptor kWendoKinds[] = {
    Outside(83, "TWendo", "Wendo",  50035, 1),
    Outside(83, "TWendo", "Xandro", 50036, 1),
};

const KindDescriptor kKovraKinds[] = {
    Outside(136, "TKovra", "Kovra", 50037, 25),
    Outside(137, "TKovra", "Pexa",  50038, 25),
};

const KindDescriptor kMivraKinds[] = {
    Outside(139, "TMivra", "Mivra", 50039, 25),
    Outside(140, "TMivra", "Ronto", 50040, 25),
    Outside(143, "TMivra", "Sulma", 50041, 25),
};

const KindDescriptor kSaxelKinds[] = {Outside(141, "TSaxelW", "SaxelW", 50042, 30)};
const KindDescriptor kTobriKinds[] = {Outside(170, "TTobri", "Tobri", 50043, 26)};
const KindDescriptor kYarboKinds[] = {Outside(104, "TYarbo", "Yarbo", 50044, 25)};

const KindDescriptor kZilvoKinds[] = {
    Outside(120, "TZilvo", "ZilvoS", 50045, 25),
    Outside(161, "TZilvo", "ZilvoP", 50046, 25),
    Outside(162, "TZilvo", "ZilvoV", 50047, 25),
};

const KindDescriptor kAmbroKinds[] = {Outside(132, "TAmbro", "Ambro", 50048, 25)};
const KindDescriptor kFulkoKinds[] = {Outside(142, "TFulko", "Fulko", 50049, 25)};

const KindDescriptor kHevikKinds[] = {
    Outside(159, "THevik", "Hevik", 50050, 27),
    Outside(160, "THevik", "Gavro", 50051, 27),
};

const KindDescriptor kKelpaKinds[] = {
    Outside(128, "TKelpa", "Kelpa", 50052, 25),
    Outside(129, "TKelpa", "Osvat", 50053, 25),
    Outside(130, "TKelpa", "Ketru", 50054, 25),
};

const KindDescriptor kIbnarKinds[] = {Outside(165, "TIbnar", "Ibnar", 50055, 25)};

const KindDescriptor kEmvarDolkaKinds[] = {
    Outside(90, "TDolka", "DolkaM", 0, 20, NameSuffix::None, "Regulator C.O."),
    Outside(91, "TEmvar", "EmvarM", 0, 20, NameSuffix::None, "Regulator c.w.u."),
};

const KindDescriptor kJomekKinds[] = {
    Outside(183, "TJomek",  "JomekU", 55300, 30, NN),
    Outside(187, "TJomek",  "JomekH", 55300, 30, NN),
    Outside(181, "TJomek",  "Jomeko", 55300, 30, NN),
    Outside(179, "TJomek",  "JomekP", 55300, 30, NN),
    Outside(190, "TJomekB", "JomekB", 55300, 60, NN),
};

const KindDescriptor kBevraKinds[] = {
    Outside(191, "TBevra", "Bevra", 56000, 100),
    Outside(192, "TBevra", "Cuvio", 56001, 100),
};

const KindDescriptor kMemberKinds[] = {
    Own(1,  "TZmiennaNum", "An",    50009, MakeNumeric),
    Own(9,  "TZmiennaNum", "Exp",   50010, MakeNumeric),
    Own(8,  "TZmiennaNum", "Item",  50011, MakeNumeric),
    Own(10, "TAlarm",      "Alr",   50070, MakeDefault<TAlarm>),
    Own(11, "TZmiennaA",   "Arch",  50071, MakeDefault<TZmiennaA>),
    Own(12, "TTabela",     "Tab",   50066, MakeNamed<TTabela>),
    Own(13, "TTrend",      "Trend", 50067, MakeNamed<TTrend>),
    Own(14, "TBars",       "Bars",  50068, MakeNamed<TBars>),
    Own(15, "TLink",       "Link",  50062, MakeDefault<TLink>),
};

const KindDescriptor kServiceKinds[] = {
    Own(300, "TLinks",   "Links",   50062, MakeDefault<TLinks>),
    Own(211, "TAverage", "Average", 50000, MakeDefault<TAverage>),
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
