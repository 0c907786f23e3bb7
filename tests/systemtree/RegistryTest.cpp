// The prototype registry row by row, and the template catalogue.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "TreeTestSupport.h"
#include "kalvero/model/Alarm.h"
#include "kalvero/model/ArchiveTrigger.h"
#include "kalvero/model/Average.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/Link.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/Prototypes.h"
#include "kalvero/model/StandIns.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ViewDefinitions.h"
#include "kalvero/model/ZmiennaNum.h"

namespace kalvero {
namespace {

using test::Ansi;

// The class an object was built as: placeholders name theirs, real classes by type.
std::string ClassOf(const TZmienna& o)
{
    // Placeholders are checked first, since StandInRowOf returns a row only for them and that row
    // names the class.
    if (const StandInRow* row = StandInRowOf(o))
        return row->className;
    // Each test compares exact dynamic types, so an object of a derived class does not match its
    // base's name.
    if (typeid(o) == typeid(TAlarmy))
        return "TAlarmy";
    if (typeid(o) == typeid(TValues))
        return "TValues";
    if (typeid(o) == typeid(TArchiwum))
        return "TArchiwum";
    if (typeid(o) == typeid(TSTabela))
        return "TSTabela";
    if (typeid(o) == typeid(TSTrend))
        return "TSTrend";
    if (typeid(o) == typeid(TSBars))
        return "TSBars";
    if (typeid(o) == typeid(TZmiennaNum))
        return "TZmiennaNum";
    if (typeid(o) == typeid(TAlarm))
        return "TAlarm";
    if (typeid(o) == typeid(TZmiennaA))
        return "TZmiennaA";
    if (typeid(o) == typeid(TLink))
        return "TLink";
    if (typeid(o) == typeid(TLinks))
        return "TLinks";
    if (typeid(o) == typeid(TAverage))
        return "TAverage";
    if (typeid(o) == typeid(TTabela))
        return "TTabela";
    if (typeid(o) == typeid(TTrend))
        return "TTrend";
    if (typeid(o) == typeid(TBars))
        return "TBars";
    if (typeid(o) == typeid(TSlownik))
        return "TSlownik";
    // The fallback is the implementation-defined type name, which will not equal any class name in
    // the table, so an unlisted class fails the comparison.
    return typeid(o).name();
}

// One registry row, in the order the table lists them.
struct KindRow {
    int32_t kind;
    const char* className;
    const char* name;
    const char* description; // UTF-8, as the class's constructor receives it
};

// The registry in order: kind code, class, default name, description.
const std::vector<KindRow> kRegistry = {
    {200, "TSlownik", "System", "Lista zmiennych systemowych"},
    {202, "TAlarmy", "Alarms", "Lista alarmów"},
    {203, "TValues", "Exp", "Lista wyrażeń"},
    {204, "TArchiwum", "Archive", "Lista zm. archiwalnych"},
    {206, "TSTabela", "Table", "Lista tabel"},
    {207, "TSTrend", "Trends", "Lista trendów"},
    {208, "TSBars", "Bars", "Lista bargrafów"},
    {209, "TClientDde", "CliDde", "Lista odczytywanych zm. DDE"},
    {210, "TClientTCP", "CliTCP", "Lista zmiennych TCP"},
    {80, "TAbvo", "Abvo", "Miernik parametrów sieci Abvo"},
    {81, "TAbvo", "AbvoA", "Miernik parametrów sieci AbvoA"},
    {85, "TAbvo", "Quila", "Przetwornik parametrów sieci Quila"},
    {86, "TAbvo", "QuilaA", "Przetwornik parametrów sieci QuilaA"},
    {118, "TAbvo", "Hudra", "Miernik parametrów sieci Hudra"},
    {82, "TAbvo", "HudraHar", "Miernik Hudra z harmonicznymi"},
    {172, "TAbvo", "Nevrik", "Miernik parametrów sieci Nevrik"},
    {180, "TVarko", "Varko", "Przetwornik parametrów sieci Varko"},
    {1204, "TVarko", "VarkoA", "Przetwornik parametrów sieci VarkoA"},
    {1199, "TVarko", "Fendo", "Przetwornik parametrów sieci"},
    {1240, "TTuvik", "Orvel", "Miernik parametrów sieci Orvel"},
    {188, "TMorza", "Morza", "Miernik parametrów sieci Morza"},
    {1244, "TMorza", "MorzaLite", "Miernik parametrów sieci MorzaLite"},
    {1241, "TTuvik", "Tuvik", "Miernik parametrów sieci Tuvik"},
    {1238, "TTuvik", "Ferlo", "Miernik parametrów sieci Ferlo"},
    {1227, "TMorza", "Lirvo", "Miernik parametrów sieci Lirvo"},
    {1231, "TMorza", "Grulo", "Miernik parametrów sieci Grulo"},
    {88, "TModbus", "Modbus", "Urządzenie Modbus"},
    {89, "TTamsorbus", "Tamsorbus", "Urządzenie Tamsorbus"},
    {84, "TJurvo", "Lokra", "Wyświetlacz cyfrowy"},
    {79, "TLokraSyncTime", "LokraSync", "Wyświetlacz cyfrowy"},
    {96, "TGisko", "GiskoT", "Miernik temperatury"},
    {97, "TGisko", "GiskoS", "Miernik standardowy"},
    {98, "TGisko", "GiskoH", "Miernik napięć i prądów stałych"},
    {99, "TGisko", "GiskoO", "Miernik obrotów"},
    {100, "TGisko", "GiskoP", "Miernik parametrów sieci"},
    {101, "TGisko", "GiskoB", "Wskaźnik tablicowy"},
    {113, "TRumbo", "RumboH", "Przetwornik napięcia i prądu stałego"},
    {114, "TRumbo", "RumboS", "Przetwornik standardowy"},
    {116, "TRumbo", "RumboU", "Przetwornik temperatury, napięć i prądów"},
    {117, "TRumbo", "RumboO", "Przetwornik obrotów"},
    {121, "TRumbo", "RumboP", "Przetwornik parametrów sieci"},
    {83, "TWendo", "Wendo", "Archiwum koncentratora Wendo"},
    {83, "TWendo", "Xandro", "Archiwum koncentratora Xandro"},
    {136, "TKovra", "Kovra", "Moduł 2 wejść analogowych"},
    {137, "TKovra", "Pexa", "Moduł 4 wejść analogowych"},
    {139, "TMivra", "Mivra", "Moduł 2 wejść binarnych"},
    {140, "TMivra", "Ronto", "Moduł wyjść binarnych"},
    {143, "TMivra", "Sulma", "Moduł 8 wejść binarnych"},
    {141, "TSaxelW", "SaxelW", "Przetwornik SaxelW"},
    {170, "TTobri", "Tobri", "Przetwornik Tobri"},
    {104, "TYarbo", "Yarbo", "Regulator Yarbo"},
    {120, "TZilvo", "ZilvoS", "Regulator ZilvoS"},
    {161, "TZilvo", "ZilvoP", "Regulator ZilvoP"},
    {162, "TZilvo", "ZilvoV", "Regulator ZilvoV"},
    {132, "TAmbro", "Ambro", "Regulator Ambro"},
    {142, "TFulko", "Fulko", "Regulator Fulko"},
    {159, "THevik", "Hevik", "Licznik 3-fazowy Hevik"},
    {160, "THevik", "Gavro", "Licznik 1-fazowy Gavro"},
    {128, "TKelpa", "Kelpa", "Miernik Kelpa"},
    {129, "TKelpa", "Osvat", "Miernik Osvat"},
    {130, "TKelpa", "Ketru", "Miernik Ketru"},
    {165, "TIbnar", "Ibnar", "Tablica Ibnar"},
    {90, "TDolka", "DolkaM", "Regulator C.O."},
    {91, "TEmvar", "EmvarM", "Regulator c.w.u."},
    {183, "TJomek", "JomekU", "Miernik JomekU"},
    {187, "TJomek", "JomekH", "Miernik JomekH"},
    {181, "TJomek", "Jomeko", "Miernik Jomeko"},
    {179, "TJomek", "JomekP", "Miernik JomekP"},
    {190, "TJomekB", "JomekB", "Miernik JomekB"},
    {191, "TBevra", "Bevra", "Regulator Bevra "},
    {192, "TBevra", "Cuvio", "Regulator Cuvio "},
    {1, "TZmiennaNum", "An", "Zmienna Analogowa"},
    {9, "TZmiennaNum", "Exp", "Wyrażenie"},
    {8, "TZmiennaNum", "Item", "Zmienna"},
    {10, "TAlarm", "Alr", "Alarm"},
    {11, "TZmiennaA", "Arch", "Zmienna archiwalna"},
    {12, "TTabela", "Tab", "Tabela wartości"},
    {13, "TTrend", "Trend", "Przebiegi czasowe"},
    {14, "TBars", "Bars", "Bargrafy"},
    {15, "TLink", "Link", "Połączenie"},
    {300, "TLinks", "Links", "Połączenie"},
    {211, "TAverage", "Average", "Wartości średnie"},
};

// The description field keeps 39 bytes; one text of the table is longer.
std::string StoredDescription(const char* utf8) { return Ansi(utf8).substr(0, kDescriptionSize - 1); }

// KindTable must list the same rows as kRegistry, in the same order; descriptions are compared
// after conversion from UTF-8 to ANSI.
TEST(PrototypeRegistry, DescriptorTableMatchesRowByRow)
{
    // The size is checked first so the loop can index both tables without going past either one.
    auto table = KindTable();
    ASSERT_EQ(table.size(), kRegistry.size());
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(kRegistry[i].name);
        EXPECT_EQ(table[i].kind, kRegistry[i].kind);
        EXPECT_STREQ(table[i].className, kRegistry[i].className);
        EXPECT_STREQ(table[i].name, kRegistry[i].name);
        EXPECT_EQ(KindDescription(table[i]), Ansi(kRegistry[i].description));
    }
}

TEST(PrototypeRegistry, OnePrototypePerRowInInsertionOrder)
{
    // Repeated calls return the same registry, and PrototypeRegistry() points to it.
    TSlownik& registry = BuildPrototypeRegistry();
    EXPECT_EQ(PrototypeRegistry(), &registry);
    EXPECT_EQ(&BuildPrototypeRegistry(), &registry); // built once

    // Every prototype has id 0 except the numeric ones (id 1), which the ordered insert
    // therefore places behind all others.
    std::vector<const KindRow*> expected;
    // Expected order: every non-numeric row in table order, followed by the numeric rows 1, 9 and
    // 8 in table order. So the TValues row "Exp" stays near the front and the numeric "Exp" comes
    // near the end.
    for (const KindRow& r : kRegistry)
        if (std::string(r.className) != "TZmiennaNum")
            expected.push_back(&r);
    for (const KindRow& r : kRegistry)
        if (std::string(r.className) == "TZmiennaNum")
            expected.push_back(&r);

    size_t i = 0;
    // The ASSERT stops a registry that holds more prototypes than expected before `expected` is
    // indexed past its end.
    for (TZmienna* p = registry.FirstChild(); p; p = p->Next(), ++i) {
        ASSERT_LT(i, expected.size());
        const KindRow& r = *expected[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(p->kind, r.kind);
        EXPECT_EQ(ClassOf(*p), r.className);
        EXPECT_STREQ(p->Name(), r.name);
        // The stored description is the ANSI text cut to kDescriptionSize - 1 bytes, so only the
        // one longer text loses its tail.
        EXPECT_EQ(std::string(p->Description()), StoredDescription(r.description));
        EXPECT_EQ(p->id, std::string(r.className) == "TZmiennaNum" ? 1 : 0);
        EXPECT_EQ(p->FirstChild(), nullptr) << "prototypes hold no children";
    }
    // Together with the ASSERT in the loop, this catches a registry that holds fewer prototypes
    // than expected.
    EXPECT_EQ(i, expected.size());
}

TEST(PrototypeRegistry, LookupByKindCode)
{
    TSlownik& registry = BuildPrototypeRegistry();
    // Kind 83 has two rows; a lookup finds the first.
    EXPECT_STREQ(registry.FindByType(83)->Name(), "Wendo");
    // Kind 1 is the numeric variable; the system is never in the registry.
    EXPECT_EQ(ClassOf(*registry.FindByType(1)), "TZmiennaNum");
    // The view lists are there in their prototype form: bare, port 0.
    for (int32_t k : {206, 207, 208}) {
        // The view lists 206 to 208 must be dictionaries, with port 0 and no children.
        auto* list = dynamic_cast<TSlownik*>(registry.FindByType(k));
        ASSERT_NE(list, nullptr) << k;
        EXPECT_EQ(list->port, 0);
        EXPECT_EQ(list->FirstChild(), nullptr);
    }
    // Numeric prototypes come from register rows: id 1, scale 1, offset 0.
    auto* an = dynamic_cast<TZmiennaNum*>(registry.FindByType(9));
    ASSERT_NE(an, nullptr);
    // Exact float equality is enough here because 1 and 0 are represented exactly.
    EXPECT_EQ(an->scale, 1.0f);
    EXPECT_EQ(an->offset, 0.0f);
    EXPECT_EQ(an->GetFormula(), nullptr);
}

// Each case lists the dictionary settings a kind's constructor gives its prototype; period is in
// seconds, for example 600 for the kind-79 synchroniser.
TEST(PrototypeRegistry, DictionarySettingsOfTheConstructors)
{
    TSlownik& registry = BuildPrototypeRegistry();
    struct Settings {
        int32_t kind;
        uint32_t childKind;
        int32_t port;
        int32_t period;
        uint32_t address;
        int32_t blockLimit;
    };
    const std::vector<Settings> cases = {
        {209, 8, 0, 1, 0, 1},    // DDE client list
        {210, 8, 0, 1, 0, 1},    // TCP client list
        {300, 15, 100, 0, 0, 1}, // link list on the internal list
        {211, 1, 100, 0, 0, 10}, // averages
        {88, 1, 0, 0, 0, 10},    // generic Modbus device, built with address 0
        {84, 9, 0, 0, 0, 10},    // display: formula children
        {79, 1, 0, 600, 0, 10},  // clock synchroniser, every 10 minutes
        {132, 1, 0, 0, 1, 25},   // a register driver
        {1240, 1, 0, 0, 1, 122},
        {83, 1, 0, 0, 1, 1},
    };
    for (const Settings& s : cases) {
        SCOPED_TRACE(s.kind);
        // A null result means the kind has no prototype or the prototype is not a dictionary.
        auto* d = dynamic_cast<TSlownik*>(registry.FindByType(s.kind));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->childKind, s.childKind);
        EXPECT_EQ(d->port, s.port);
        EXPECT_EQ(d->period, s.period);
        // periodDt must follow from period: 600 s gives 600 × kOneSecond, and a period of 0 gives
        // 0.
        EXPECT_DOUBLE_EQ(d->periodDt, s.period * kOneSecond);
        EXPECT_EQ(d->address, s.address);
        EXPECT_EQ(d->blockLimit, s.blockLimit);
    }
}

// ConstructKind returns a new, unattached object that the caller owns, or nullptr for a code that
// no row has, such as 4242.
TEST(PrototypeRegistry, ConstructKindBuildsFreshObjects)
{
    std::unique_ptr<TZmienna> trend(ConstructKind(13));
    ASSERT_NE(trend, nullptr);
    EXPECT_STREQ(trend->Name(), "Trend");
    EXPECT_EQ(trend->Parent(), nullptr);
    EXPECT_EQ(ConstructKind(4242), nullptr);
}

// One expected template entry, with its name, kind code and optional description.
struct TemplateRow {
    const char* name;
    int32_t kind;
    const char* description; // UTF-8; null: not checked here (the registry test covers it)
};

// The catalogue lists the device templates in table order, then nine ready-made devices that all
// use kind 88 under different names, and finally Links and Average.
TEST(TemplateCatalogue, EveryTemplateInOrder)
{
    const std::vector<TemplateRow> expected = {
        {"Abvo", 80, nullptr}, {"AbvoA", 81, nullptr}, {"Quila", 85, nullptr}, {"QuilaA", 86, nullptr},
        {"Hudra", 118, nullptr}, {"HudraHar", 82, nullptr}, {"Nevrik", 172, nullptr}, {"Varko", 180, nullptr},
        {"VarkoA", 1204, nullptr}, {"Fendo", 1199, nullptr}, {"Orvel", 1240, nullptr}, {"Morza", 188, nullptr},
        {"MorzaLite", 1244, nullptr}, {"Tuvik", 1241, nullptr}, {"Ferlo", 1238, nullptr}, {"Lirvo", 1227, nullptr},
        {"Grulo", 1231, nullptr}, {"GiskoT", 96, nullptr}, {"GiskoS", 97, nullptr}, {"GiskoH", 98, nullptr},
        {"GiskoO", 99, nullptr}, {"GiskoP", 100, nullptr}, {"GiskoB", 101, nullptr}, {"RumboH", 113, nullptr},
        {"RumboS", 114, nullptr}, {"RumboU", 116, nullptr}, {"RumboO", 117, nullptr}, {"RumboP", 121, nullptr},
        {"Wendo", 83, "Archiwum koncentratora Wendo"}, {"Xandro", 83, "Archiwum koncentratora Xandro"},
        {"Kovra", 136, nullptr}, {"Pexa", 137, nullptr}, {"Mivra", 139, nullptr}, {"Ronto", 140, nullptr},
        {"Sulma", 143, nullptr}, {"SaxelW", 141, nullptr}, {"Tobri", 170, nullptr}, {"Yarbo", 104, nullptr},
        {"ZilvoS", 120, nullptr}, {"ZilvoP", 161, nullptr}, {"ZilvoV", 162, nullptr}, {"Ambro", 132, nullptr},
        {"Fulko", 142, nullptr}, {"Hevik", 159, nullptr}, {"Gavro", 160, nullptr}, {"Kelpa", 128, nullptr},
        {"Osvat", 129, nullptr}, {"Ketru", 130, nullptr}, {"Ibnar", 165, nullptr}, {"DolkaM", 90, nullptr},
        {"EmvarM", 91, nullptr}, {"JomekU", 183, "Miernik JomekU"}, {"JomekH", 187, nullptr},
        {"Jomeko", 181, nullptr}, {"JomekP", 179, nullptr}, {"JomekB", 190, nullptr}, {"Bevra", 191, nullptr},
        {"Cuvio", 192, nullptr},
        {"Modbus", 88, "Urządzenie Modbus"}, {"Tamsorbus", 89, nullptr}, {"CliDde", 209, nullptr},
        {"CliTCP", 210, nullptr}, {"Lokra", 84, nullptr}, {"LokraSync", 79, nullptr},
        {"Countis", 88, "Koncentrator impulsów"}, {"UlvanU", 88, "Przetwornik"}, {"Ulvano", 88, "Przetwornik"},
        {"UlvanP", 88, "Przetwornik UlvanP"}, {"UlvanH", 88, "Przetwornik UlvanH"},
        {"Cidvo", 88, "Regulator przemysłowy"}, {"Tavik", 88, "Przetwornik Tavik"},
        {"Wobra", 88, "Moduł Wobra"}, {"PelmoP", 88, "Miernik  PelmoP"},
        {"Links", 300, nullptr}, {"Average", 211, nullptr},
    };
    // Init is called before the catalogue is read, since that is where the system tree gets its
    // templates.
    TSystem sys;
    sys.Init();
    TZmienna* catalogue = sys.FirstChild(1);
    // The catalogue can be neither deleted, written nor copied.
    EXPECT_EQ(catalogue->TestFlags(zfUser | zfWritable | zfCopyable), 0u);

    size_t i = 0;
    for (TZmienna* t = catalogue->FirstChild(); t; t = t->Next(), ++i) {
        ASSERT_LT(i, expected.size());
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(t->Name(), expected[i].name);
        EXPECT_EQ(t->kind, expected[i].kind);
        if (expected[i].description) {
            EXPECT_EQ(std::string(t->Description()), Ansi(expected[i].description));
        }
        // Templates are copied, never deleted or written.
        EXPECT_EQ(t->TestFlags(zfUser | zfWritable), 0u);
        EXPECT_NE(t->TestFlags(zfCopyable), 0u);
        EXPECT_EQ(t->Parent(), catalogue);
    }
    // This catches a catalogue that is shorter than the expected list.
    EXPECT_EQ(i, expected.size());
}

// Every catalogue entry must be a dictionary. The generic devices must have no children and
// address 0, and the two archives sharing kind 83 must have no children.
TEST(TemplateCatalogue, GenericDevicesAndArchivesStartEmpty)
{
    TSystem sys;
    sys.Init();
    TSlownik& catalogue = sys.Catalogue();
    for (TZmienna* t = catalogue.FirstChild(); t; t = t->Next()) {
        std::string name = t->Name();
        auto* d = dynamic_cast<TSlownik*>(t);
        ASSERT_NE(d, nullptr) << name;
        bool generic = name == "Modbus" || name == "Tamsorbus" || name == "Lokra" || name == "LokraSync";
        if (generic || name == "Wendo" || name == "Xandro") {
            EXPECT_EQ(d->FirstChild(), nullptr) << name;
        }
        if (generic) {
            EXPECT_EQ(d->address, 0u) << name;
        }
    }
    // The ready-made Modbus devices carry their profiles' block limits.
    const std::vector<std::pair<const char*, int32_t>> limits = {
        {"Countis", 50}, {"UlvanU", 40}, {"Cidvo", 126}, {"Tavik", 100}, {"PelmoP", 40}};
    // The ready-made devices keep address 0 but carry the block limits listed here.
    for (const auto& [name, limit] : limits) {
        auto* d = dynamic_cast<TSlownik*>(catalogue.FindByPath(name, 2));
        ASSERT_NE(d, nullptr) << name;
        EXPECT_EQ(d->blockLimit, limit) << name;
        EXPECT_EQ(d->address, 0u) << name;
    }
}

// A copy keeps the template's name, kind and class but gets its own serial, and the test's
// unique_ptr owns it.
TEST(TemplateCatalogue, ATemplateCopyIsAFreeObject)
{
    TSystem sys;
    sys.Init();
    TZmienna* links = sys.Catalogue().FindByPath("Links", 2);
    ASSERT_NE(links, nullptr);
    std::unique_ptr<TZmienna> copy(links->Clone());
    EXPECT_STREQ(copy->Name(), "Links");
    EXPECT_EQ(copy->kind, 300);
    EXPECT_EQ(ClassOf(*copy), "TLinks");
    EXPECT_NE(copy->serial, links->serial);
}

} // namespace
} // namespace kalvero
