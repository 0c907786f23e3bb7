/*
 * Holds one constant table per family of object kinds, each row giving a kind's code, traits,
 * class name, default name, description and either a factory or a block limit. KindCatalogues
 * exposes the tables in registry order, KindTable flattens them once into a static vector, and
 * FindKind and SectionOf search that data by kind code. TraitsOfKind answers from a row when one
 * exists, else from the numeric band the code falls in. KindDescription assembles a row's
 * constructor description from a string-table entry, a converted literal and an optional name
 * suffix.
 */
#include "kalvero/model/KindCatalogue.h"

#include <vector>

#include "kalvero/model/Alarm.h"
#include "kalvero/model/ArchiveTrigger.h"
#include "kalvero/model/Average.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/KindClasses.h"
#include "kalvero/model/KindCodes.h"
#include "kalvero/model/Link.h"
#include "kalvero/model/RegisterRow.h"
#include "kalvero/model/ViewDefinitions.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"

namespace kalvero {

namespace {

// Ignores all three arguments, so the object's own default constructor chooses its name,
// description and code.
template <class T> TZmienna* MakeDefault(const char*, const char*, int32_t) { return new T(); }
// The view-definition lists in their prototype form: bare, port 0.
template <class T> TZmienna* MakePrototypeForm(const char*, const char*, int32_t) { return new T(1); }
// Passes the name and description through and drops the kind code, for view definitions whose
// class fixes its own code.
template <class T> TZmienna* MakeNamed(const char* name, const char* description, int32_t)
{
    return new T(name, description);
}

// Numeric prototypes come from a register row: register (id) 1, scale 1, offset 0, no unit
// and no formula.
TZmienna* MakeNumeric(const char* name, const char* description, int32_t kind)
{
    // The kind code is stored both in the row and passed to the constructor. The row lives only
    // for this call, so the constructor receives it by reference while the object is built.
    TRegisterRow row{1, static_cast<uint32_t>(kind), name, description, 1.0f, 0.0f, nullptr, 0, 0};
    return new TZmiennaNum(row, kind);
}

// What each kind is to the properties dialog, the Alarm table, the DDE server and the device
// parameter dialog.
constexpr KindTraits Traits(PropertyPage page, uint8_t help = 0)
{
    // The four flags all start false, so a kind built this way is not a device, has no Alarm row,
    // is not published over DDE and is not in the parameter tree.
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
// Page 0 and help topic 0, with no flags set. TraitsOfKind also starts from this value for a code
// without a row.
constexpr KindTraits kNoPage = Traits(kPageEmpty);
// The link list and the averages device: the device page with the period only.
constexpr KindTraits kService = Traits(kPageDevice);
// The shared variable page with help topic 119. Used by the analog and item rows, and by every
// rowless code below kKindAlarm.
constexpr KindTraits kVariable = Traits(kPageVariable, 119);
// The only client list the device parameter dialog offers: parameterTree is set while device,
// alarmRow and ddeItems stay clear.
constexpr KindTraits kTcpClientList = {kPageTcpClient, 121, false, false, false, true};

// Row makers. A kind of the model's own classes:
constexpr KindDescriptor Own(int32_t kind, KindTraits traits, const char* cls, const char* name, uint16_t desc,
                             MakeObject make)
{
    // Own-class rows carry no literal, no suffix and block limit 0. Their description comes only
    // from the string table, and make must be non-null.
    return {kind, traits, cls, name, desc, nullptr, NameSuffix::None, 0, make};
}
// A kind whose class another library supplies, with its constructor's block limit (register
// drivers and archives) or none (0: lists, generic devices and displays, whose stand-ins have
// rows of their own).
constexpr KindDescriptor Outside(int32_t kind, KindTraits traits, const char* cls, const char* name, uint16_t desc,
                                 int32_t limit = 0, NameSuffix suffix = NameSuffix::None,
                                 const char* literal = nullptr)
{
    // make is null here, so an object of this kind can only be built by whichever library
    // registers a class under className.
    return {kind, traits, cls, name, desc, literal, suffix, limit, nullptr};
}

// Short aliases that keep the aligned rows below within one line.
constexpr NameSuffix NN = NameSuffix::Name;
constexpr NameSuffix NS = NameSuffix::SpaceName;

// clang-format off
const KindDescriptor kSystemLists[] = {
    Own(kKindSystemList,  kPublishedList,            kClassSlownik,  "System",  50015, MakeObjectOf<TSlownik>),
    Own(kKindAlarmList,   kPublishedList,            kClassAlarmy,   "Alarms",  50056, MakeDefault<TAlarmy>),
    Own(kKindValuesList,  kPublishedList,            kClassValues,   "Exp",     50057, MakeDefault<TValues>),
    Own(kKindArchiveList, Traits(kPageArchive, 124), kClassArchiwum, "Archive", 50058, MakeDefault<TArchiwum>),
    Own(kKindTableList,   kNoPage,                   kClassSTabela,  "Table",   50059, MakePrototypeForm<TSTabela>),
    Own(kKindTrendList,   kNoPage,                   kClassSTrend,   "Trends",  50060, MakePrototypeForm<TSTrend>),
    Own(kKindBarList,     kNoPage,                   kClassSBars,    "Bars",    50061, MakePrototypeForm<TSBars>),
};

// The DDE client list uses a plain traits value, help 120 on the DDE client page, so none of its
// four flags is set.
const KindDescriptor kClientLists[] = {
    Outside(kKindClientDde, Traits(kPageDdeClient, 120), kClassClientDde, "CliDde", 51040),
    Outside(kKindClientTcp, kTcpClientList,              kClassClientTcp, "CliTCP", 50065),
};

// Every row here shares kClassAbvo, so the class tells the models apart by kind code. Only Nevrik
// uses a different block limit, 60 instead of 50.
const KindDescriptor kAbvoKinds[] = {
    Outside(kKindAbvo,     kDriver, kClassAbvo, "Abvo",     50016, 50),
    Outside(kKindAbvoA,    kDriver, kClassAbvo, "AbvoA",    50017, 50),
    Outside(kKindQuila,    kDriver, kClassAbvo, "Quila",    50018, 50),
    Outside(kKindQuilaA,   kDriver, kClassAbvo, "QuilaA",   50019, 50),
    Outside(kKindHudra,    kDriver, kClassAbvo, "Hudra",    50020, 50),
    Outside(kKindHudraHar, kDriver, kClassAbvo, "HudraHar", 50021, 50),
    Outside(kKindNevrik,   kDriver, kClassAbvo, "Nevrik",   50022, 60),
};

// Varko and VarkoA share description id 50023. VarkoA's literal "A" is appended after the table
// text, so the two descriptions still differ.
const KindDescriptor kVarkoKinds[] = {
    Outside(kKindVarko,  kDriver,     kClassVarko, "Varko",  50023, 45),
    Outside(kKindVarkoA, kWideDriver, kClassVarko, "VarkoA", 50023, 45, NameSuffix::None, "A"),
    Outside(kKindFendo,  kWideDriver, kClassVarko, "Fendo",  50034, 56),
};

// One meter line served by two classes; the template catalogue keeps the line's own order.
const KindDescriptor kMeterLineKinds[] = {
    Outside(kKindOrvel,     kWideDriver, kClassTuvik, "Orvel",     50028, 122, NS),
    Outside(kKindMorza,     kDriver,     kClassMorza, "Morza",     50028, 40,  NS),
    Outside(kKindMorzaLite, kWideDriver, kClassMorza, "MorzaLite", 50028, 40,  NS),
    Outside(kKindTuvik,     kWideDriver, kClassTuvik, "Tuvik",     50028, 60,  NS),
    Outside(kKindFerlo,     kWideDriver, kClassTuvik, "Ferlo",     50028, 60,  NS),
    Outside(kKindLirvo,     kWideDriver, kClassMorza, "Lirvo",     50028, 40,  NS),
    Outside(kKindGrulo,     kWideDriver, kClassMorza, "Grulo",     50028, 40,  NS),
};

// Generic devices pass no limit, so their blockLimit stays 0.
const KindDescriptor kGenericKinds[] = {
    Outside(kKindModbus,    kDriver, kClassModbus,    "Modbus",    51038),
    Outside(kKindTamsorbus, kDriver, kClassTamsorbus, "Tamsorbus", 51039),
};

// Both display rows share description 50064. LokraSync uses kSilentDevice, so it gets no Alarm row
// and no help topic.
const KindDescriptor kDisplayKinds[] = {
    Outside(kKindJurvo,     kDriver,         kClassJurvo,         "Lokra",     50064),
    Outside(kKindLokraSync, kSilentDevice, kClassLokraSyncTime, "LokraSync", 50064),
};

// Six models of one class, each with its own description id and the same block limit of 25.
const KindDescriptor kGiskoKinds[] = {
    Outside(kKindGiskoT, kDriver, kClassGisko, "GiskoT", 50024, 25),
    Outside(kKindGiskoS, kDriver, kClassGisko, "GiskoS", 50025, 25),
    Outside(kKindGiskoH, kDriver, kClassGisko, "GiskoH", 50026, 25),
    Outside(kKindGiskoO, kDriver, kClassGisko, "GiskoO", 50027, 25),
    Outside(kKindGiskoP, kDriver, kClassGisko, "GiskoP", 50028, 25),
    Outside(kKindGiskoB, kDriver, kClassGisko, "GiskoB", 50029, 25),
};

// The codes are not contiguous (113, 114, 116, 117, 121), so FindKind must be used rather than
// offset arithmetic.
const KindDescriptor kRumboKinds[] = {
    Outside(kKindRumboH, kDriver, kClassRumbo, "RumboH", 50030, 25),
    Outside(kKindRumboS, kDriver, kClassRumbo, "RumboS", 50031, 25),
    Outside(kKindRumboU, kDriver, kClassRumbo, "RumboU", 50032, 25),
    Outside(kKindRumboO, kDriver, kClassRumbo, "RumboO", 50033, 25),
    Outside(kKindRumboP, kDriver, kClassRumbo, "RumboP", 50034, 25),
};

// One kind, two concentrators: two templates.
const KindDescriptor kWendoKinds[] = {
    Outside(kKindWendo, kDriver, kClassWendo, "Wendo",  50035, 1),
    Outside(kKindWendo, kDriver, kClassWendo, "Xandro", 50036, 1),
};

// The second row's model shares the first row's class.
const KindDescriptor kKovraKinds[] = {
    Outside(kKindKovra, kDriver, kClassKovra, "Kovra", 50037, 25),
    Outside(kKindPexa,  kDriver, kClassKovra, "Pexa",  50038, 25),
};

// One class serves three models.
const KindDescriptor kMivraKinds[] = {
    Outside(kKindMivra, kDriver, kClassMivra, "Mivra", 50039, 25),
    Outside(kKindRonto, kDriver, kClassMivra, "Ronto", 50040, 25),
    Outside(kKindSulma, kDriver, kClassMivra, "Sulma", 50041, 25),
};

// One-row families are written on a single line. Each still becomes its own catalogue entry in
// kCatalogues.
const KindDescriptor kSaxelKinds[] = {Outside(kKindSaxelW, kDriver, kClassSaxelW, "SaxelW", 50042, 30)};
const KindDescriptor kTobriKinds[] = {Outside(kKindTobri, kDriver, kClassTobri, "Tobri", 50043, 26)};
const KindDescriptor kYarboKinds[] = {Outside(kKindYarbo, kDriver, kClassYarbo, "Yarbo", 50044, 25)};

// The codes are spread apart (120, 161, 162) but all use kClassZilvo.
const KindDescriptor kZilvoKinds[] = {
    Outside(kKindZilvoS, kDriver, kClassZilvo, "ZilvoS", 50045, 25),
    Outside(kKindZilvoP, kDriver, kClassZilvo, "ZilvoP", 50046, 25),
    Outside(kKindZilvoV, kDriver, kClassZilvo, "ZilvoV", 50047, 25),
};

// A single-row family.
const KindDescriptor kAmbroKinds[] = {Outside(kKindAmbro, kDriver, kClassAmbro, "Ambro", 50048, 25)};
const KindDescriptor kFulkoKinds[] = {Outside(kKindFulko, kDriver, kClassFulko, "Fulko", 50049, 25)};

// Two models of one class, with block limit 27.
const KindDescriptor kHevikKinds[] = {
    Outside(kKindHevik, kDriver, kClassHevik, "Hevik", 50050, 27),
    Outside(kKindGavro, kDriver, kClassHevik, "Gavro", 50051, 27),
};

// Three models of one class with consecutive codes 128 to 130.
const KindDescriptor kKelpaKinds[] = {
    Outside(kKindKelpa, kDriver, kClassKelpa, "Kelpa", 50052, 25),
    Outside(kKindOsvat, kDriver, kClassKelpa, "Osvat", 50053, 25),
    Outside(kKindKetru, kDriver, kClassKelpa, "Ketru", 50054, 25),
};

// A single-row family.
const KindDescriptor kIbnarKinds[] = {Outside(kKindIbnar, kDriver, kClassIbnar, "Ibnar", 50055, 25)};

// Description id 0 means LoadStr is skipped. KindDescription then returns only the converted
// literal, for example "Regulator C.O.".
const KindDescriptor kEmvarDolkaKinds[] = {
    Outside(kKindDolka, kDriver, kClassDolka, "DolkaM", 0, 20, NameSuffix::None, "Regulator C.O."),
    Outside(kKindEmvar, kDriver, kClassEmvar, "EmvarM", 0, 20, NameSuffix::None, "Regulator c.w.u."),
};

// All five rows share 55300 with suffix Name. For example, JomekU's description is the table text
// directly followed by "JomekU" with no blank. JomekB has its own class and block limit 60.
const KindDescriptor kJomekKinds[] = {
    Outside(kKindJomekU, kDriver, kClassJomek,  "JomekU", 55300, 30, NN),
    Outside(kKindJomekH, kDriver, kClassJomek,  "JomekH", 55300, 30, NN),
    Outside(kKindJomeko, kDriver, kClassJomek,  "Jomeko", 55300, 30, NN),
    Outside(kKindJomekP, kDriver, kClassJomek,  "JomekP", 55300, 30, NN),
    Outside(kKindJomekB, kDriver, kClassJomekB, "JomekB", 55300, 60, NN),
};

// The two models have adjacent description ids and a shared block limit of 100.
const KindDescriptor kBevraKinds[] = {
    Outside(kKindBevra, kDriver, kClassBevra, "Bevra", 56000, 100),
    Outside(kKindCuvio, kDriver, kClassBevra, "Cuvio", 56001, 100),
};

// Kinds 1, 9 and 8 all build TZmiennaNum through MakeNumeric, which stamps the row's code into the
// object. Kinds 2 to 7 have no row; FindKind returns null for them, though IsKnownChildKind
// accepts them.
const KindDescriptor kMemberKinds[] = {
    Own(kKindAnalog,         kVariable,                    kClassZmiennaNum, "An",    50009, MakeNumeric),
    Own(kKindExpression,     Traits(kPageVariable, 123),   kClassZmiennaNum, "Exp",   50010, MakeNumeric),
    Own(kKindItem,           kVariable,                    kClassZmiennaNum, "Item",  50011, MakeNumeric),
    Own(kKindAlarm,          Traits(kPageAlarm, 122),      kClassAlarm,      "Alr",   50070, MakeDefault<TAlarm>),
    Own(kKindArchiveTrigger, Traits(kPageTrigger, 124),    kClassZmiennaA,   "Arch",  50071, MakeDefault<TZmiennaA>),
    Own(kKindTabela,         Traits(kPageDefinition, 125), kClassTabela,     "Tab",   50066, MakeNamed<TTabela>),
    Own(kKindTrend,          Traits(kPageDefinition, 126), kClassTrend,      "Trend", 50067, MakeNamed<TTrend>),
    Own(kKindBars,           Traits(kPageDefinition, 127), kClassBars,       "Bars",  50068, MakeNamed<TBars>),
    Own(kKindLink,           Traits(kPageLink),            kClassLink,       "Link",  50062, MakeDefault<TLink>),
};

// Both rows use kService traits; Links reuses the Link member's description id 50062.
const KindDescriptor kServiceKinds[] = {
    Own(kKindLinks,   kService, kClassLinks,   "Links",   50062, MakeDefault<TLinks>),
    Own(kKindAverage, kService, kClassAverage, "Average", 50000, MakeDefault<TAverage>),
};

using S = KindSection;

// The order here is registry order, and KindTable concatenates in it. The Drivers section recurs
// between Generic, Displays and Archives entries, so callers that want sections together must
// group by section themselves.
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

// The span views a namespace-scope array, so it stays valid for the whole program.
std::span<const KindCatalogue> KindCatalogues() { return kCatalogues; }

std::span<const KindDescriptor> KindTable()
{
    // The lambda runs once, on first call, and the static vector then stays in place. Every span
    // and pointer handed out from it keeps pointing at the same rows.
    static const std::vector<KindDescriptor> all = [] {
        std::vector<KindDescriptor> rows;
        for (const KindCatalogue& c : kCatalogues)
            rows.insert(rows.end(), c.rows.begin(), c.rows.end());
        return rows;
    }();
    return all;
}

// Matches by kind code, not by address, so a copied row still finds its section. The first
// catalogue containing the code wins. A code in no catalogue is reported as Members.
KindSection SectionOf(const KindDescriptor& row)
{
    for (const KindCatalogue& c : kCatalogues)
        for (const KindDescriptor& k : c.rows)
            if (k.kind == row.kind)
                return c.section;
    return KindSection::Members;
}

// A linear scan of KindTable that returns the first match. For kKindWendo that is the "Wendo" row,
// never "Xandro". The pointer is into the static vector.
const KindDescriptor* FindKind(int32_t kind)
{
    for (const KindDescriptor& k : KindTable())
        if (k.kind == kind)
            return &k;
    return nullptr;
}

bool IsKnownChildKind(int32_t kind)
{
    // Any code from 1 to 9 counts as known even without its own row. Otherwise a row is required.
    return (kind >= kKindFirstDataType && kind <= kKindLastDataType) || FindKind(kind) != nullptr;
}

KindTraits TraitsOfKind(int32_t kind)
{
    // Any code with a row gets exactly that row's traits. The band rules below apply only to codes
    // FindKind does not know.
    if (const KindDescriptor* row = FindKind(kind))
        return row->traits;
    // Readers refuse a top-level object of a code without a row, so only a child's stored code
    // comes here; each place then answers by its own band of codes.
    const bool wide = kind >= 1024 && kind < 1280;
    KindTraits t = kNoPage;
    // Codes below 10, including 0 and negatives, get the variable page and help 119. For example,
    // code 5 has no row and lands here.
    if (kind < kKindAlarm) {
        t = kVariable;
    } else if ((kind >= 64 && kind < 200) || wide) {
        t.page = kPageDevice;
        t.device = true;
    }
    // Only the 80 to 199 band gets help 118; wide codes keep 0, like kWideDriver.
    if (kind >= 80 && kind < 200)
        t.helpTopic = 118;
    // The second test is true for any code whose second byte is 4, which covers the whole wide
    // band. Example: 1100 >> 8 is 4, so alarmRow is true; 70 fails both tests.
    t.alarmRow = (kind >= 80 && kind < 200) || ((kind >> 8) & 0xFF) == 4;
    // Runs from 64 up to 203. For example, rowless 201 is published over DDE yet has the empty
    // page.
    t.ddeItems = (kind >= 64 && kind <= kKindValuesList) || wide;
    // Starts at 50, below the device band. For example, 60 is offered in the parameter tree
    // without being a device.
    t.parameterTree = (kind >= 50 && kind < 200) || wide;
    return t;
}

std::string KindDescription(const KindDescriptor& row)
{
    std::string text;
    // Id 0 leaves the text empty, so a literal, if present, becomes the whole description.
    if (row.descriptionId)
        text.assign(LoadStr(row.descriptionId));
    // The literal is UTF-8 in source and converted so the result is Windows-1250 throughout.
    if (row.literal)
        text.append(platform::utf8ToCp1250(row.literal));
    switch (row.suffix) {
    case NameSuffix::None:
        break;
    // Example: Orvel gives the table text for 50028, then a blank, then "Orvel". Every meter-line
    // row shares that id, so only this suffix tells them apart.
    case NameSuffix::SpaceName:
        text.push_back(' ');
        text.append(row.name);
        break;
    // No separator is inserted, so the table text must already end as the name should follow it.
    case NameSuffix::Name:
        text.append(row.name);
        break;
    }
    return text;
}

} // namespace kalvero
