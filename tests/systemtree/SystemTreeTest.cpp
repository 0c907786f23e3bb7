// The root of the tree: a new configuration, path resolution from the root, lists by kind,
// invalidation, the update cursor, adding and removing top-level objects, start-up.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TreeTestSupport.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"

namespace kalvero {
namespace {

using test::Ansi;

// Builds a numeric variable on the heap with only its name and id set. It is never freed here;
// each one is handed to a dictionary through AddChild.
TZmiennaNum* Num(const char* name, int32_t id)
{
    auto* v = new TZmiennaNum();
    v->SetName(name);
    v->id = id;
    return v;
}

// Builds a dictionary with an empty description. The id is set after construction, so passing
// kAutoId lets InsertAfter number it: AddAndRemove gets 6 that way.
TSlownik* Dict(const char* name, int32_t id)
{
    auto* d = new TSlownik(name, "", 100);
    d->id = id;
    return d;
}

// One expected fixed list. Ids follow the order 0 to 5, while the kind codes skip 205. Each
// childKind is the kind the list's own default definition must carry.
struct ListCase {
    int32_t id;
    int32_t kind;
    const char* name;
    const char* description; // UTF-8
    uint32_t childKind;
    int32_t port;
    const char* definition; // name of the default definition, or null
};

TEST(SystemNewProject, SixFixedListsWithTheirDefaults)
{
    // The rows are in the order the lists must stand under the root; row i is compared with the
    // i-th top-level object. Descriptions are UTF-8 here and go through Ansi before comparing,
    // because the tree holds Windows-1250 text.
    const std::vector<ListCase> cases = {
        {0, 202, "Alarms", "Lista alarmów", 10, 100, nullptr},
        {1, 203, "Exp", "Lista wyrażeń", 9, 100, nullptr},
        {2, 204, "Archive", "Lista zm. archiwalnych", 11, 100, nullptr},
        {3, 206, "Table", "Lista tabel", 12, -1, "Tab"},
        {4, 207, "Trends", "Lista trendów", 13, -1, "Trend"},
        {5, 208, "Bars", "Lista bargrafów", 14, -1, "Bars"},
    };
    TSystem sys;
    // Whatever was there before goes.
    sys.InsertAfter(Dict("Old", 9));
    // NewProject must drop "Old". Exactly six top-level objects remain, so any leftover fails the
    // size assertion.
    sys.NewProject();

    std::vector<TZmienna*> top;
    // Branch 0 is the configuration; branch 1 holds the catalogue (see the Init test).
    for (TZmienna* c = sys.FirstChild(0); c; c = c->Next())
        top.push_back(c);
    ASSERT_EQ(top.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const ListCase& c = cases[i];
        SCOPED_TRACE(c.name);
        auto* list = dynamic_cast<TSlownik*>(top[i]);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->id, c.id);
        EXPECT_EQ(list->kind, c.kind);
        EXPECT_STREQ(list->Name(), c.name);
        EXPECT_EQ(std::string(list->Description()), Ansi(c.description));
        EXPECT_EQ(list->childKind, c.childKind);
        EXPECT_EQ(list->port, c.port);
        EXPECT_EQ(list->Parent(), &sys);
        // Neither deletable nor copyable; the other default flags stay.
        EXPECT_EQ(list->Flags(), zfPolled | zfStrictRefs);

        // A list with a definition holds exactly one child, whose kind equals the list's
        // childKind, for example Table with childKind 12 and "Tab" of kind 12. That child must not
        // carry zfUser.
        TZmienna* def = list->FirstChild();
        if (!c.definition) {
            EXPECT_EQ(def, nullptr);
            continue;
        }
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->Next(), nullptr);
        EXPECT_STREQ(def->Name(), c.definition);
        EXPECT_EQ(def->kind, static_cast<int32_t>(c.childKind));
        EXPECT_EQ(def->TestFlags(zfUser), 0u);
        // The editor's delete leaves it in place.
        list->RemoveChild(def);
        EXPECT_EQ(list->FirstChild(), def);
    }
    // The root's counters as NewProject leaves them; any change to its numbering shows up here.
    EXPECT_EQ(sys.counters[0], -1);
    EXPECT_EQ(sys.counters[1], 6);
    EXPECT_EQ(sys.counters[2], 0);
    EXPECT_EQ(sys.counters[3], 0);
    EXPECT_EQ(sys.Parent(), nullptr);

    // The slot of CreateVariables makes a new configuration too.
    sys.InsertAfter(Dict("Extra", 20));
    // CreateVariables must also drop "Extra", leaving the six lists and nothing else.
    sys.CreateVariables();
    int count = 0;
    for (TZmienna* c = sys.FirstChild(0); c; c = c->Next())
        ++count;
    EXPECT_EQ(count, 6);
}

TEST(SystemNewProject, ListClassesAndClonesOfTheInternalLists)
{
    TSystem sys;
    sys.NewProject();
    // dynamic_cast gives null for any other class, so each line checks that the list of that kind
    // is made with its own class.
    EXPECT_NE(dynamic_cast<TAlarmy*>(sys.FindList(202)), nullptr);
    EXPECT_NE(dynamic_cast<TValues*>(sys.FindList(203)), nullptr);
    EXPECT_NE(dynamic_cast<TArchiwum*>(sys.FindList(204)), nullptr);
    EXPECT_NE(dynamic_cast<TSTabela*>(sys.FindList(206)), nullptr);
    EXPECT_NE(dynamic_cast<TSTrend*>(sys.FindList(207)), nullptr);
    EXPECT_NE(dynamic_cast<TSBars*>(sys.FindList(208)), nullptr);
}

// A fixed world for the path cases: the six lists, an alarm and two expression variables, and
// device dictionaries, two of which share a name.
class RootPaths : public ::testing::Test {
protected:
    // The alarm is built by ConstructKind(10), the Alarms childKind. It shares the name "w" with
    // an Exp variable, so the path "w" shows which list wins. The two "D" dictionaries are
    // inserted d1 first, so "D.W2", held only by d2, is never reached.
    void SetUp() override
    {
        sys.NewProject();
        auto* alarms = static_cast<TSlownik*>(sys.FindList(202));
        auto* values = static_cast<TSlownik*>(sys.FindList(203));
        TZmienna* alarm = ConstructKind(10);
        alarm->SetName("w");
        alarm->id = 1;
        alarms->AddChild(alarm);
        values->AddChild(Num("v", 1));
        values->AddChild(Num("w", 2));
        TSlownik* d1 = Dict("D", 6);
        d1->AddChild(Num("W", 1));
        TSlownik* d2 = Dict("D", 7);
        d2->AddChild(Num("W2", 1));
        TSlownik* e = Dict("E", 8);
        e->AddChild(Num("W", 1));
        sys.InsertAfter(d1);
        sys.InsertAfter(d2);
        sys.InsertAfter(e);

        // The keys are the expected results of the path cases; "none" maps to nullptr.
        named = {
            {"none", nullptr},
            {"Alarms.w", alarm},
            {"Exp", values},
            {"Exp.v", values->FirstChild()},
            {"Exp.w", values->FirstChild()->Next()},
            {"D", d1},
            {"D.W", d1->FirstChild()},
            {"E", e},
            {"E.W", e->FirstChild()},
        };
    }

    TSystem sys;
    std::map<std::string, TZmienna*> named;
};

// mode is passed as the second argument of FindByPath. expected is looked up with at(), so a
// misspelt key throws instead of comparing against null.
struct PathCase {
    int mode;
    const char* path;
    const char* expected; // key of RootPaths::named
};

TEST_F(RootPaths, ResolvedFromTheRoot)
{
    // Traced from the cases: text before the first $ is ignored ("junk$Exp.v"). A bare name or X
    // as dictionary searches Alarms, the first top-level object, so "w" finds the alarm and "v"
    // finds nothing. Dictionary names are case-sensitive ("$e.W"). Mode 2 matches one whole
    // top-level name, with no $ and no dots.
    const std::vector<PathCase> cases = {
        {0, "$Exp.v", "Exp.v"},
        {0, "Exp.v", "Exp.v"},
        {0, "$Exp.w", "Exp.w"},
        {0, "junk$Exp.v", "Exp.v"},
        // Without a dictionary, or with X, only the first top-level object is searched.
        {0, "v", "none"},
        {0, "$v", "none"},
        {0, "X.v", "none"},
        {0, "w", "Alarms.w"},
        {0, "$X.w", "Alarms.w"},
        {0, "$Alarms.w", "Alarms.w"},
        {0, "$Exp.this", "Exp"},
        {0, "$D.this", "D"},
        {0, "$D.W", "D.W"},
        // Of two dictionaries with one name only the first is searched.
        {0, "$D.W2", "none"},
        {0, "$E.W", "E.W"},
        {0, "$Nope.W", "none"},
        {0, "$E.Nope", "none"},
        {0, "$e.W", "none"},
        {0, "", "none"},
        // The web view's mode gives the same.
        {1, "$Exp.v", "Exp.v"},
        {1, "w", "Alarms.w"},
        {1, "$D.W2", "none"},
        // Mode 2: one exact top-level name.
        {2, "Exp", "Exp"},
        {2, "$Exp", "none"},
        {2, "D", "D"},
        {2, "Exp.v", "none"},
        {2, "exp", "none"},
        {2, "", "none"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(std::string("mode ") + std::to_string(c.mode) + " path '" + c.path + "'");
        EXPECT_EQ(sys.FindByPath(c.path, c.mode), named.at(c.expected));
    }
}

TEST_F(RootPaths, FormulaPathsOfAVariableClimbToTheRoot)
{
    // Resolved from the variable D.W. "$X" and "$W" both give the variable itself, and "$D.this"
    // gives its dictionary. Other dictionaries are reached through the root, but "$X.this" gives
    // nothing.
    TZmienna* w = named.at("D.W");
    const std::vector<PathCase> cases = {
        {1, "$X", "D.W"},
        {1, "$W", "D.W"},
        {1, "$D.W", "D.W"},
        {1, "$D.this", "D"},
        {1, "$Exp.v", "Exp.v"},
        {1, "$E.W", "E.W"},
        {1, "$E.this", "E"},
        {1, "$X.this", "none"},
        {1, "$Nope.x", "none"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(w->FindByPath(c.path, c.mode), named.at(c.expected));
    }
}

TEST_F(RootPaths, NothingResolvesInAnEmptyTree)
{
    // Clear empties the configuration, so every mode and path yields null, including "$X", which
    // here has no variable to stand for.
    sys.Clear();
    for (int mode : {0, 1, 2})
        for (const char* path : {"$Exp.v", "Exp", "w", "$X"})
            EXPECT_EQ(sys.FindByPath(path, mode), nullptr) << mode << " " << path;
}

TEST(SystemFindList, FirstTopLevelObjectOfAKind)
{
    TSystem sys;
    sys.NewProject();
    // Kinds 205, 209 and 0 are not made by NewProject and must give null.
    const std::vector<std::pair<int32_t, const char*>> cases = {
        {202, "Alarms"}, {203, "Exp"}, {204, "Archive"}, {206, "Table"},
        {207, "Trends"}, {208, "Bars"}, {205, nullptr}, {209, nullptr}, {0, nullptr},
    };
    for (const auto& [kind, name] : cases) {
        SCOPED_TRACE(kind);
        TZmienna* list = sys.FindList(kind);
        if (!name) {
            EXPECT_EQ(list, nullptr);
            continue;
        }
        ASSERT_NE(list, nullptr);
        EXPECT_STREQ(list->Name(), name);
    }

    // A second list of a kind behind the first is not found.
    auto* second = new TAlarmy();
    second->id = 10;
    sys.InsertAfter(second);
    EXPECT_EQ(sys.FindList(202)->id, 0);

    sys.Clear();
    EXPECT_EQ(sys.FindList(202), nullptr);
}

TEST(SystemInvalidateAllValues, EveryTopLevelObjectAndChild)
{
    TSystem sys;
    sys.NewProject();
    auto* values = static_cast<TSlownik*>(sys.FindList(203));
    values->AddChild(Num("a", 1));
    values->AddChild(Num("b", 2));
    TSlownik* dev = Dict("Dev", 6);
    dev->AddChild(Num("x", 1));
    sys.InsertAfter(dev);
    // A top-level object that is not a dictionary shows that invalidation also reaches objects
    // without children or a link state.
    TZmiennaNum* lone = Num("Lone", 7); // a top-level object that is not a dictionary
    sys.InsertAfter(lone);

    for (TZmienna* top = sys.FirstChild(); top; top = top->Next()) {
        // zfWritable is set alongside the other two flags so the checks below can show that only
        // zfValid and zfChanged are cleared.
        top->SetFlags(zfValid | zfChanged | zfWritable, 1);
        if (auto* d = dynamic_cast<TSlownik*>(top)) {
            // A non-default link state and error count make their reset to kCommOk and 0 visible.
            d->SetCommState(kCommNoLink);
            d->errorCount = 5;
            for (TZmienna* c = d->FirstChild(); c; c = c->Next())
                c->SetFlags(zfValid | zfChanged | zfWritable, 1);
        }
    }

    sys.InvalidateAllValues();

    for (TZmienna* top = sys.FirstChild(); top; top = top->Next()) {
        SCOPED_TRACE(top->Name());
        EXPECT_EQ(top->TestFlags(zfValid | zfChanged), 0u);
        EXPECT_NE(top->TestFlags(zfWritable), 0u);
        if (auto* d = dynamic_cast<TSlownik*>(top)) {
            EXPECT_EQ(d->CommState(), kCommOk);
            EXPECT_EQ(d->errorCount, 0);
            for (TZmienna* c = d->FirstChild(); c; c = c->Next()) {
                EXPECT_EQ(c->TestFlags(zfValid | zfChanged), 0u);
                EXPECT_NE(c->TestFlags(zfWritable), 0u);
            }
        }
    }
}

// A top-level object that answers scripted results and counts its updates.
class Probe : public TSlownik {
public:
    Probe(const char* name, int32_t ident) : TSlownik(name, "", 100) { id = ident; }
    // Returns the scripted results front first, then 0 once they run out; every call is counted,
    // whatever it returns.
    int Update(double) override
    {
        ++updates;
        if (results.empty())
            return 0;
        int r = results.front();
        results.erase(results.begin());
        return r;
    }
    int updates = 0;
    std::vector<int> results;
};

TEST(SystemUpdate, KeepsTheTurnOfAPendingObject)
{
    TSystem sys;
    auto* a = new Probe("a", 0);
    auto* b = new Probe("b", 1);
    auto* c = new Probe("c", 2);
    // Traced: on Update(1.0), a returns 7 and the turn passes on. b returns 25, so the pass stops
    // at b and c does not run, giving counts 1,1,0. Update(1.1) resumes at b, which now returns 0,
    // and then runs c, giving 1,2,1. Update(1.2) makes a full pass, giving 2,3,2. The system
    // returns 0 each time.
    b->results = {25};
    a->results = {7}; // any other result passes the turn on
    sys.InsertAfter(a);
    sys.InsertAfter(b);
    sys.InsertAfter(c);

    EXPECT_EQ(sys.Update(1.0), 0);
    EXPECT_EQ(std::vector<int>({a->updates, b->updates, c->updates}), std::vector<int>({1, 1, 0}));
    EXPECT_EQ(sys.Update(1.1), 0); // resumes at b
    EXPECT_EQ(std::vector<int>({a->updates, b->updates, c->updates}), std::vector<int>({1, 2, 1}));
    EXPECT_EQ(sys.Update(1.2), 0); // a full pass again
    EXPECT_EQ(std::vector<int>({a->updates, b->updates, c->updates}), std::vector<int>({2, 3, 2}));
}

TEST(SystemUpdate, RemovingTheObjectUnderTheCursorRestarts)
{
    TSystem sys;
    auto* a = new Probe("a", 0);
    auto* b = new Probe("b", 1);
    b->results = {25};
    sys.InsertAfter(a);
    sys.InsertAfter(b);
    // b returned 25, so the cursor is left at b. Removing b must not leave the cursor on it: the
    // next Update starts again at a, bringing a to two updates.
    sys.Update(1.0); // the cursor stays at b
    sys.RemoveSibling(b);
    EXPECT_EQ(sys.FirstChild()->Next(), nullptr);
    sys.Update(2.0);
    EXPECT_EQ(a->updates, 2);
}

TEST(SystemTopLevel, AddAndRemove)
{
    TSystem sys;
    sys.NewProject();
    // A null object is refused with 1 and nothing is added; a real object is accepted with 0.
    EXPECT_EQ(sys.InsertAfter(nullptr), 1);

    TSlownik* added = Dict("Added", kAutoId);
    EXPECT_EQ(sys.InsertAfter(added), 0);
    // kAutoId is replaced by the next id after the six lists numbered 0 to 5, which is 6. The
    // parent is set to the root.
    EXPECT_EQ(added->id, 6);
    EXPECT_EQ(added->Parent(), &sys);

    // The fixed lists lack zfUser and stay.
    TZmienna* alarms = sys.FindList(202);
    sys.RemoveSibling(alarms);
    EXPECT_EQ(sys.FindList(202), alarms);

    // A dictionary made by Dict is removable, so afterwards a mode 2 lookup of its name finds
    // nothing.
    sys.RemoveSibling(added);
    EXPECT_EQ(sys.FindByPath("Added", 2), nullptr);
}

TEST(SystemInit, NameCatalogueAndRegistry)
{
    TSystem sys;
    // Init names the root, puts the catalogue in branch 1, makes the fixed lists and fills the
    // catalogue with templates that FindByType can find.
    sys.Init();
    EXPECT_EQ(std::string(sys.Name()), Ansi("Pomiar parametrów s"));

    TZmienna* catalogue = sys.FirstChild(1);
    ASSERT_EQ(catalogue, &sys.Catalogue());
    EXPECT_EQ(std::string(catalogue->Name()), Ansi("Szablony"));
    EXPECT_EQ(std::string(catalogue->Description()), Ansi("Lista szablonów urządzeń"));
    EXPECT_EQ(catalogue->kind, 1000);

    ASSERT_NE(sys.FindList(202), nullptr);

    // Templates are found by type code; code 0 and unknown codes give null.
    TZmienna* wendo = sys.FindByType(83);
    ASSERT_NE(wendo, nullptr);
    EXPECT_STREQ(wendo->Name(), "Wendo");
    TZmienna* orvel = sys.FindByType(1240);
    ASSERT_NE(orvel, nullptr);
    EXPECT_STREQ(orvel->Name(), "Orvel");
    EXPECT_EQ(orvel->kind, 1240);
    EXPECT_EQ(sys.FindByType(0), nullptr);
    EXPECT_EQ(sys.FindByType(12345), nullptr);

    // The catalogue outlives the configuration.
    sys.Clear();
    EXPECT_EQ(sys.FirstChild(0), nullptr);
    EXPECT_EQ(sys.FirstChild(1), catalogue);
    EXPECT_NE(catalogue->FirstChild(), nullptr);
}

} // namespace
} // namespace kalvero
