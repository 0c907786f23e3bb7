#include "kalvero/model/PrototypeRegistry.h"

#include <iterator>

#include "kalvero/model/Alarm.h"
#include "kalvero/model/ArchiveTrigger.h"
#include "kalvero/model/Average.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/Link.h"
#include "kalvero/model/Prototypes.h"
#include "kalvero/model/RegisterRow.h"
#include "kalvero/model/StandIns.h"
#include "kalvero/model/ViewDefinitions.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"

namespace kalvero {

namespace {

TZmienna* MakeDictionary(const char* name, const char* description, int32_t kind)
{
    return new TSlownik(name, description, kind);
}

TZmienna* MakeAlarmy(const char*, const char*, int32_t) { return new TAlarmy(); }
TZmienna* MakeValues(const char*, const char*, int32_t) { return new TValues(); }
TZmienna* MakeArchiwum(const char*, const char*, int32_t) { return new TArchiwum(); }
// The view-definition lists in their prototype form: bare, port 0.
TZmienna* MakeSTabela(const char*, const char*, int32_t) { return new TSTabela(1); }
TZmienna* MakeSTrend(const char*, const char*, int32_t) { return new TSTrend(1); }
TZmienna* MakeSBars(const char*, const char*, int32_t) { return new TSBars(1); }
TZmienna* MakeTabela(const char* name, const char* description, int32_t) { return new TTabela(name, description); }
TZmienna* MakeTrend(const char* name, const char* description, int32_t) { return new TTrend(name, description); }
TZmienna* MakeBars(const char* name, const char* description, int32_t) { return new TBars(name, description); }

// Numeric prototypes come from a register row: register (id) 1, scale 1, offset 0, no unit
// and no formula.
TZmienna* MakeNumeric(const char* name, const char* description, int32_t kind)
{
    TRegisterRow row{1, static_cast<uint32_t>(kind), name, description, 1.0f, 0.0f, nullptr, 0, 0, 0.0};
    return new TZmiennaNum(row, kind);
}

TZmienna* MakeAlarm(const char*, const char*, int32_t) { return new TAlarm(); }
TZmienna* MakeTrigger(const char*, const char*, int32_t) { return new TZmiennaA(); }
TZmienna* MakeLink(const char*, const char*, int32_t) { return new TLink(); }
TZmienna* MakeLinks(const char*, const char*, int32_t) { return new TLinks(); }
TZmienna* MakeAverage(const char*, const char*, int32_t) { return new TAverage(0); }

TZmienna* MakeStandIn(const char* name, const char* description, int32_t kind)
{
    return NewStandIn(kind, name, description);
}

constexpr NameSuffix N0 = NameSuffix::None;
constexpr NameSuffix NN = NameSuffix::Name;
constexpr NameSuffix NS = NameSuffix::SpaceName;

// clang-format off
const KindDescriptor kKinds[] = {
    {200,  "TSlownik",       "System",    50015, nullptr, N0, MakeDictionary},
    {202,  "TAlarmy",        "Alarms",    50056, nullptr, N0, MakeAlarmy},
    {203,  "TValues",        "Exp",       50057, nullptr, N0, MakeValues},
    {204,  "TArchiwum",      "Archive",   50058, nullptr, N0, MakeArchiwum},
    {206,  "TSTabela",       "Table",     50059, nullptr, N0, MakeSTabela},
    {207,  "TSTrend",        "Trends",    50060, nullptr, N0, MakeSTrend},
    {208,  "TSBars",         "Bars",      50061, nullptr, N0, MakeSBars},
    {209,  "TClientDde",     "CliDde",    51040, nullptr, N0, MakeStandIn},
    {210,  "TClientTCP",     "CliTCP",    50065, nullptr, N0, MakeStandIn},
    {80,   "TAbvo",          "Abvo",      50016, nullptr, N0, MakeStandIn},
    {81,   "TAbvo",          "AbvoA",     50017, nullptr, N0, MakeStandIn},
    {85,   "TAbvo",          "Quila",     50018, nullptr, N0, MakeStandIn},
    {86,   "TAbvo",          "QuilaA",    50019, nullptr, N0, MakeStandIn},
    {118,  "TAbvo",          "Hudra",     50020, nullptr, N0, MakeStandIn},
    {82,   "TAbvo",          "HudraHar",  50021, nullptr, N0, MakeStandIn},
    {172,  "TAbvo",          "Nevrik",    50022, nullptr, N0, MakeStandIn},
    {180,  "TVarko",         "Varko",     50023, nullptr, N0, MakeStandIn},
    {1204, "TVarko",         "VarkoA",    50023, "A",     N0, MakeStandIn},
    {1199, "TVarko",         "Fendo",     50034, nullptr, N0, MakeStandIn},
    {1240, "TTuvik",         "Orvel",     50028, nullptr, NS, MakeStandIn},
    {188,  "TMorza",         "Morza",     50028, nullptr, NS, MakeStandIn},
    {1244, "TMorza",         "MorzaLite", 50028, nullptr, NS, MakeStandIn},
    {1241, "TTuvik",         "Tuvik",     50028, nullptr, NS, MakeStandIn},
    {1238, "TTuvik",         "Ferlo",     50028, nullptr, NS, MakeStandIn},
    {1227, "TMorza",         "Lirvo",     50028, nullptr, NS, MakeStandIn},
    {1231, "TMorza",         "Grulo",     50028, nullptr, NS, MakeStandIn},
    {88,   "TModbus",        "Modbus",    51038, nullptr, N0, MakeStandIn},
    {89,   "TTamsorbus",     "Tamsorbus", 51039, nullptr, N0, MakeStandIn},
    {84,   "TJurvo",         "Lokra",     50064, nullptr, N0, MakeStandIn},
    {79,   "TLokraSyncTime", "LokraSync", 50064, nullptr, N0, MakeStandIn},
    {96,   "TGisko",         "GiskoT",    50024, nullptr, N0, MakeStandIn},
    {97,   "TGisko",         "GiskoS",    50025, nullptr, N0, MakeStandIn},
    {98,   "TGisko",         "GiskoH",    50026, nullptr, N0, MakeStandIn},
    {99,   "TGisko",         "GiskoO",    50027, nullptr, N0, MakeStandIn},
    {100,  "TGisko",         "GiskoP",    50028, nullptr, N0, MakeStandIn},
    {101,  "TGisko",         "GiskoB",    50029, nullptr, N0, MakeStandIn},
    {113,  "TRumbo",         "RumboH",    50030, nullptr, N0, MakeStandIn},
    {114,  "TRumbo",         "RumboS",    50031, nullptr, N0, MakeStandIn},
    {116,  "TRumbo",         "RumboU",    50032, nullptr, N0, MakeStandIn},
    {117,  "TRumbo",         "RumboO",    50033, nullptr, N0, MakeStandIn},
    {121,  "TRumbo",         "RumboP",    50034, nullptr, N0, MakeStandIn},
    {83,   "TWendo",         "Wendo",     50035, nullptr, N0, MakeStandIn},
    {83,   "TWendo",         "Xandro",    50036, nullptr, N0, MakeStandIn},
    {136,  "TKovra",         "Kovra",     50037, nullptr, N0, MakeStandIn},
    {137,  "TKovra",         "Pexa",      50038, nullptr, N0, MakeStandIn},
    {139,  "TMivra",         "Mivra",     50039, nullptr, N0, MakeStandIn},
    {140,  "TMivra",         "Ronto",     50040, nullptr, N0, MakeStandIn},
    {143,  "TMivra",         "Sulma",     50041, nullptr, N0, MakeStandIn},
    {141,  "TSaxelW",        "SaxelW",    50042, nullptr, N0, MakeStandIn},
    {170,  "TTobri",         "Tobri",     50043, nullptr, N0, MakeStandIn},
    {104,  "TYarbo",         "Yarbo",     50044, nullptr, N0, MakeStandIn},
    {120,  "TZilvo",         "ZilvoS",    50045, nullptr, N0, MakeStandIn},
    {161,  "TZilvo",         "ZilvoP",    50046, nullptr, N0, MakeStandIn},
    {162,  "TZilvo",         "ZilvoV",    50047, nullptr, N0, MakeStandIn},
    {132,  "TAmbro",         "Ambro",     50048, nullptr, N0, MakeStandIn},
    {142,  "TFulko",         "Fulko",     50049, nullptr, N0, MakeStandIn},
    {159,  "THevik",         "Hevik",     50050, nullptr, N0, MakeStandIn},
    {160,  "THevik",         "Gavro",     50051, nullptr, N0, MakeStandIn},
    {128,  "TKelpa",         "Kelpa",     50052, nullptr, N0, MakeStandIn},
    {129,  "TKelpa",         "Osvat",     50053, nullptr, N0, MakeStandIn},
    {130,  "TKelpa",         "Ketru",     50054, nullptr, N0, MakeStandIn},
    {165,  "TIbnar",         "Ibnar",     50055, nullptr, N0, MakeStandIn},
    {90,   "TDolka",         "DolkaM",    0,     "Regulator C.O.",   N0, MakeStandIn},
    {91,   "TEmvar",         "EmvarM",    0,     "Regulator c.w.u.", N0, MakeStandIn},
    {183,  "TJomek",         "JomekU",    55300, nullptr, NN, MakeStandIn},
    {187,  "TJomek",         "JomekH",    55300, nullptr, NN, MakeStandIn},
    {181,  "TJomek",         "Jomeko",    55300, nullptr, NN, MakeStandIn},
    {179,  "TJomek",         "JomekP",    55300, nullptr, NN, MakeStandIn},
    {190,  "TJomekB",        "JomekB",    55300, nullptr, NN, MakeStandIn},
    {191,  "TBevra",         "Bevra",     56000, nullptr, N0, MakeStandIn},
    {192,  "TBevra",         "Cuvio",     56001, nullptr, N0, MakeStandIn},
    {1,    "TZmiennaNum",    "An",        50009, nullptr, N0, MakeNumeric},
    {9,    "TZmiennaNum",    "Exp",       50010, nullptr, N0, MakeNumeric},
    {8,    "TZmiennaNum",    "Item",      50011, nullptr, N0, MakeNumeric},
    {10,   "TAlarm",         "Alr",       50070, nullptr, N0, MakeAlarm},
    {11,   "TZmiennaA",      "Arch",      50071, nullptr, N0, MakeTrigger},
    {12,   "TTabela",        "Tab",       50066, nullptr, N0, MakeTabela},
    {13,   "TTrend",         "Trend",     50067, nullptr, N0, MakeTrend},
    {14,   "TBars",          "Bars",      50068, nullptr, N0, MakeBars},
    {15,   "TLink",          "Link",      50062, nullptr, N0, MakeLink},
    {300,  "TLinks",         "Links",     50062, nullptr, N0, MakeLinks},
    {211,  "TAverage",       "Average",   50000, nullptr, N0, MakeAverage},
};
// clang-format on

// Classes supplied from outside the model (SetKindFactory), by kind code: room for every kind of
// the table, so no registration is ever dropped.
struct KindFactory {
    int32_t kind;
    MakeObject make;
};
KindFactory kFactories[std::size(kKinds)];
size_t kFactoryCount = 0;

MakeObject FactoryOf(const KindDescriptor& row)
{
    for (size_t i = 0; i < kFactoryCount; ++i)
        if (kFactories[i].kind == row.kind)
            return kFactories[i].make;
    return row.make;
}

TSlownik* builtRegistry = nullptr;

} // namespace

std::span<const KindDescriptor> KindTable() { return kKinds; }

const KindDescriptor* FindKind(int32_t kind)
{
    for (const KindDescriptor& k : kKinds)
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

TZmienna* ConstructKind(const KindDescriptor& row)
{
    std::string description = KindDescription(row);
    return FactoryOf(row)(row.name, description.c_str(), row.kind);
}

TZmienna* ConstructKind(int32_t kind)
{
    const KindDescriptor* row = FindKind(kind);
    return row ? ConstructKind(*row) : nullptr;
}

TSlownik& BuildPrototypeRegistry()
{
    // Built once and kept to the end of the program; prototypes are never polled, shown or
    // saved, and their child lists stay empty.
    static TSlownik registry;
    static const bool built = [] {
        for (const KindDescriptor& row : kKinds)
            registry.AddChild(ConstructKind(row));
        SetPrototypeRegistry(&registry);
        builtRegistry = &registry;
        return true;
    }();
    (void)built;
    return registry;
}

void SetKindFactory(int32_t kind, MakeObject make)
{
    size_t i = 0;
    while (i < kFactoryCount && kFactories[i].kind != kind)
        ++i;
    if (i == kFactoryCount) {
        if (kFactoryCount == std::size(kFactories))
            return;
        ++kFactoryCount;
    }
    kFactories[i] = {kind, make};
    if (!make)
        kFactories[i] = kFactories[--kFactoryCount];

    if (!builtRegistry)
        return;
    // Swap the prototypes of that kind in place, so the registry keeps its order. Prototypes of
    // one kind keep the order of their rows. The first prototype (kind 200) is never one of them.
    TZmienna* prev = builtRegistry->FirstChild();
    if (!prev)
        return;
    size_t seen = 0;
    for (TZmienna* p = prev->Next(); p; prev = p, p = p->Next()) {
        if (p->kind != kind)
            continue;
        const KindDescriptor* row = nullptr;
        size_t n = 0;
        for (const KindDescriptor& k : KindTable())
            if (k.kind == kind && n++ == seen)
                row = &k;
        ++seen;
        if (!row)
            continue;
        TZmienna* fresh = ConstructKind(*row);
        if (!fresh)
            continue;
        fresh->SetParent(builtRegistry);
        fresh->SetNextLink(p->Next());
        prev->SetNextLink(fresh);
        p->SetNextLink(nullptr);
        delete p;
        p = fresh;
    }
}

} // namespace kalvero
