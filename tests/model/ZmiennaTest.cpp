// The object root: paths, chains, names, flags and the structure counter.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kalvero/model/Slownik.h"
#include "kalvero/model/TreeGeneration.h"
#include "kalvero/model/Zmienna.h"

namespace kalvero {
namespace {

// Stands in for the system root: mode 2 takes a top-level dictionary by exact name, other
// modes let the first top-level dictionary resolve in mode 0.
class RootStandIn : public TSlownik {
public:
    // The name "Sys" and kind 0 give a root for the path tests.
    RootStandIn() : TSlownik("Sys", "", 0) {}
    // Mode 2 matches one top-level dictionary by exact name. Any other mode hands the path to the
    // first top-level dictionary in mode 0, which walks the top-level chain.
    TZmienna* FindByPath(std::string_view path, int mode) override
    {
        if (mode == 2) {
            for (TZmienna* c = FirstChild(); c; c = c->Next())
                if (path == c->Name())
                    return c;
            return nullptr;
        }
        return FirstChild() ? FirstChild()->FindByPath(path, 0) : nullptr;
    }
};

// Builds a kind-1 variable with the given id and adds it to d. The test never deletes it and
// leaves it to d.
TZmienna* Var(TSlownik* d, int32_t id, const char* name)
{
    auto* v = new TZmienna(name, "", 1);
    v->id = id;
    d->AddChild(v);
    return v;
}

// Sys: Dev1 {a, b}, Dev2 {a, W, this}, Dev3 {c}.
struct PathTree {
    RootStandIn root;
    TSlownik *dev1, *dev2, *dev3;
    PathTree()
    {
        dev1 = new TSlownik("Dev1", "", 100);
        dev2 = new TSlownik("Dev2", "", 100);
        dev3 = new TSlownik("Dev3", "", 100);
        // Dictionary ids run 0 to 2, while variable ids restart at 1 inside each dictionary.
        dev1->id = 0;
        dev2->id = 1;
        dev3->id = 2;
        root.AddChild(dev1);
        root.AddChild(dev2);
        root.AddChild(dev3);
        Var(dev1, 1, "a");
        Var(dev1, 2, "b");
        Var(dev2, 1, "a");
        Var(dev2, 2, "W");
        Var(dev2, 3, "this");
        Var(dev3, 1, "c");
    }
    // "Dev2" names a dictionary, "Dev2.W" its child.
    TZmienna* Get(const std::string& what)
    {
        // An empty description means no object, matching "" for expected in the path table.
        if (what.empty())
            return nullptr;
        size_t dot = what.find('.');
        // The part before the first dot is found in mode 2 on the root. With no dot, substr(0,
        // npos) takes the whole text.
        TZmienna* d = root.FindByPath(what.substr(0, dot), 2);
        if (!d || dot == std::string::npos)
            return d;
        std::string child = what.substr(dot + 1);
        // The child is found by exact name among the dictionary's children.
        for (TZmienna* c = d->FirstChild(); c; c = c->Next())
            if (child == c->Name())
                return c;
        return nullptr;
    }
};

struct PathCase {
    const char* from;
    const char* path;
    int mode;
    const char* expected; // "" = none
};

TEST(FindByPath, EveryFormInEveryMode)
{
    PathTree t;
    // In mode 1 the "$" is optional, "X" is the object itself, a bare name searches the siblings,
    // "Dev.name" goes through the root, and ".this" names the dictionary unless a child is called
    // "this". Mode 0 searches only the object and the siblings after it: from Dev2.a, "$W" is
    // found, but from Dev2.W, "$a" is not.
    const std::vector<PathCase> cases = {
        // From a variable, mode 1 (formulas, links).
        {"Dev2.W", "$X", 1, "Dev2.W"},
        {"Dev2.W", "X", 1, "Dev2.W"},
        {"Dev2.W", "$W", 1, "Dev2.W"},
        {"Dev2.W", "W", 1, "Dev2.W"},
        {"Dev2.W", "$a", 1, "Dev2.a"},
        {"Dev2.W", "$X.a", 1, "Dev2.a"},
        {"Dev2.W", "$Dev2.a", 1, "Dev2.a"},
        {"Dev2.W", "Dev2.a", 1, "Dev2.a"},
        {"Dev2.W", "$Dev2.this", 1, "Dev2"},
        {"Dev2.W", "$Dev1.b", 1, "Dev1.b"},
        {"Dev2.W", "$Dev3.c", 1, "Dev3.c"},
        {"Dev2.W", "$Dev1.this", 1, "Dev1"},
        {"Dev2.W", "$X.this", 1, "Dev2.this"}, // a child named "this", not the dictionary
        {"Dev1.a", "$X.this", 1, ""},
        {"Dev2.W", "$Dev3.a", 1, ""},
        {"Dev2.W", "$Nope.a", 1, ""},
        {"Dev2.W", "$zz", 1, ""},
        {"Dev2.W", "$dev2.w", 1, ""}, // case counts
        // From a variable, mode 0: the object and the siblings behind it, never the parent.
        {"Dev2.a", "$a", 0, "Dev2.a"},
        {"Dev2.a", "X", 0, "Dev2.a"},
        {"Dev2.a", "$W", 0, "Dev2.W"},
        {"Dev2.a", "this", 0, "Dev2.this"},
        {"Dev2.W", "$a", 0, ""},
        {"Dev2.a", "$Dev2.a", 0, ""},
        {"Dev2.a", "$Dev3.c", 0, ""},
        // From a variable, mode 2: one exact child name of the parent; no "X", no point.
        {"Dev2.W", "W", 2, "Dev2.W"},
        {"Dev2.W", "a", 2, "Dev2.a"},
        {"Dev2.W", "$W", 2, "Dev2.W"},
        {"Dev2.W", "X", 2, ""},
        {"Dev2.W", "Dev2.a", 2, ""},
        // From a dictionary, mode 1.
        {"Dev2", "$Dev2.this", 1, "Dev2"},
        {"Dev2", "$W", 1, "Dev2.W"},
        {"Dev2", "$X.W", 1, "Dev2.W"},
        {"Dev2", "$Dev1.b", 1, "Dev1.b"},
        {"Dev2", "$Dev3.this", 1, "Dev3"},
        {"Dev2", "$Dev2", 1, ""},
        {"Dev2", "Dev2.zz", 1, ""},
        {"Dev2", "prefix$Dev2.W", 1, "Dev2.W"}, // everything up to the first "$" is dropped
        // From a dictionary, mode 0: along the top-level chain, not up.
        {"Dev1", "$Dev3.c", 0, "Dev3.c"},
        {"Dev1", "$Dev3.this", 0, "Dev3"},
        {"Dev1", "$Dev2.W", 0, "Dev2.W"},
        {"Dev1", "$b", 0, "Dev1.b"},
        {"Dev1", "$c", 0, ""},
        {"Dev3", "$Dev1.a", 0, ""},
        {"Dev1", "$Nope.x", 0, ""},
        {"Dev1", "$Dev3.zz", 0, ""},
        // From a dictionary, mode 2.
        {"Dev2", "W", 2, "Dev2.W"},
        {"Dev2", "$W", 2, "Dev2.W"},
        {"Dev2", "Dev2.W", 2, ""},
        {"Dev2", "X", 2, ""},
        // A dictionary part longer than a name never matches.
        {"Dev1", "$Dev1xxxxxxxxxxxxxxxxxxxxx.a", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.path + " mode " + std::to_string(c.mode));
        TZmienna* from = t.Get(c.from);
        ASSERT_NE(from, nullptr);
        // Expected objects are looked up the same way. The ASSERT below keeps a mistyped name from
        // comparing nullptr with nullptr and passing.
        TZmienna* expected = t.Get(c.expected);
        if (*c.expected) {
            ASSERT_NE(expected, nullptr);
        }
        EXPECT_EQ(from->FindByPath(c.path, c.mode), expected);
    }
}

TEST(FindByPath, LongSiblingChainIsWalkedWithoutRecursion)
{
    TZmienna head("first", "", 1);
    TZmienna* last = &head;
    // A chain of a million siblings after head, the last one named "last".
    for (int i = 0; i < 1000000; ++i) {
        auto* o = new TZmienna(i == 999999 ? "last" : "x", "", 1);
        last->SetNextLink(o);
        last = o;
    }
    // Mode 0 walks every sibling to reach "last". One call per link would overrun the stack at
    // this length.
    EXPECT_EQ(head.FindByPath("$last", 0), last);
    EXPECT_EQ(head.FindByPath("$none", 0), nullptr);
}

TEST(Zmienna, ConstructorsAndCopy)
{
    TZmienna a;
    TZmienna b;
    EXPECT_EQ(a.kind, 0);
    EXPECT_EQ(a.id, 0);
    // The exact flag word of a default-constructed object.
    EXPECT_EQ(a.Flags(), 202u);
    EXPECT_STREQ(a.Name(), "");
    EXPECT_EQ(a.GetFormula(), nullptr);
    EXPECT_EQ(a.TimeStamp(), 0.0);
    // Each new object gets a serial larger than any made before it.
    EXPECT_GT(b.serial, a.serial);

    TSlownik parent("P", "", 100);
    auto* v = new TZmienna("Nazwa", "Opis", 12);
    // Adding a null child to a plain object must be harmless.
    v->AddChild(nullptr);
    v->id = 4;
    v->reserved = 3;
    v->SetTimeStamp(45000.5);
    v->SetFlags(zfDateTime, 1);
    std::string cfg = "cfg";
    // Mode 0 stores the configuration text, and mode 1 reads it back, as the copy below shows.
    v->ConfigText(cfg, 0);
    parent.AddChild(v);
    // A sibling after v shows that the copy's next link comes back null instead of being copied.
    Var(&parent, 9, "next");
    std::unique_ptr<TZmienna> copy(v->Clone());
    EXPECT_EQ(copy->kind, 12);
    EXPECT_EQ(copy->id, 4);
    EXPECT_EQ(copy->reserved, 3);
    EXPECT_EQ(copy->Flags(), v->Flags());
    EXPECT_STREQ(copy->Name(), "Nazwa");
    EXPECT_STREQ(copy->Description(), "Opis");
    EXPECT_EQ(copy->TimeStamp(), 45000.5);
    EXPECT_EQ(copy->Parent(), &parent); // until inserted elsewhere
    EXPECT_EQ(copy->Next(), nullptr);
    std::string got;
    copy->ConfigText(got, 1);
    EXPECT_EQ(got, "cfg");
}

TEST(Zmienna, NameAndDescriptionWidths)
{
    TZmienna o;
    // The 25-letter name is cut to its first 19 letters, and the 50-letter description to 39.
    o.SetName("ABCDEFGHIJKLMNOPQRSTUVWXY");
    EXPECT_STREQ(o.Name(), "ABCDEFGHIJKLMNOPQRS");
    o.SetDescription(std::string(50, 'z').c_str());
    EXPECT_EQ(std::strlen(o.Description()), 39u);

    o.SetName("abc");
    char buf[8];
    std::memset(buf, 'Q', sizeof buf);
    // GetName fills all n bytes, padding with zeros after the name, and writes nothing past n.
    o.GetName(buf, 6);
    EXPECT_EQ(std::string(buf, 8), std::string("abc\0\0\0QQ", 8)); // padded with zeros to n
    std::memset(buf, 'Q', sizeof buf);
    o.GetName(buf, 2);
    EXPECT_EQ(std::string(buf, 3), "abQ"); // no terminator when the name fills n
    std::memset(buf, 'Q', sizeof buf);
    o.SetDescription("de");
    o.GetDescription(buf, 4);
    EXPECT_EQ(std::string(buf, 5), std::string("de\0\0Q", 5));
}

TEST(Zmienna, PathAndItemName)
{
    TSlownik d("Kot", "", 100);
    auto* v = Var(&d, 1, "Ogon");
    std::string text = "unchanged";
    // The path is "$" plus the parent name, a dot and the own name. The item name joins the same
    // two names with an underscore.
    EXPECT_TRUE(v->GetPath(text));
    EXPECT_EQ(text, "$Kot.Ogon");
    EXPECT_TRUE(v->GetItemName(text));
    EXPECT_EQ(text, "Kot_Ogon");

    TZmienna loose("Sam", "", 1);
    text = "unchanged";
    // Without a parent, both calls fail and leave the text as it was.
    EXPECT_FALSE(loose.GetPath(text));
    EXPECT_FALSE(loose.GetItemName(text));
    EXPECT_EQ(text, "unchanged");
}

std::vector<std::string> ChainNames(TZmienna* first)
{
    std::vector<std::string> out;
    for (TZmienna* p = first; p; p = p->Next())
        out.push_back(p->Name());
    return out;
}

TEST(Zmienna, ChainOperations)
{
    auto* head = new TZmienna("a", "", 1);
    std::unique_ptr<TZmienna> owner(head);
    // On the last object the new one becomes the last (it used to be lost).
    head->InsertAfter(new TZmienna("c", "", 1));
    // Inserting after a puts b between a and c. Inserting after c then appends d.
    head->InsertAfter(new TZmienna("b", "", 1));
    head->Next()->Next()->InsertAfter(new TZmienna("d", "", 1));
    EXPECT_EQ(ChainNames(head), (std::vector<std::string>{"a", "b", "c", "d"}));
    // A null object is refused with 0, and the chain stays unchanged.
    EXPECT_EQ(head->InsertAfter(nullptr), 0);

    TZmienna* c = head->Next()->Next();
    // Removes c from the chain of siblings that starts at head.
    head->RemoveSibling(c);
    EXPECT_EQ(ChainNames(head), (std::vector<std::string>{"a", "b", "d"}));
    TZmienna stranger("s", "", 1);
    head->RemoveSibling(&stranger); // not in the chain: nothing happens
    EXPECT_EQ(ChainNames(head), (std::vector<std::string>{"a", "b", "d"}));

    // Cuts off everything after b, leaving b as the last object.
    head->Next()->DeleteFollowing();
    EXPECT_EQ(ChainNames(head), (std::vector<std::string>{"a", "b"}));
    head->DeleteFollowing();
    EXPECT_EQ(head->Next(), nullptr);
}

TEST(Zmienna, LongChainsAreDestroyedIteratively)
{
    constexpr int n = 1000000;
    // Appends n new objects behind the given head through SetNextLink.
    auto build = [](TZmienna* head) {
        TZmienna* last = head;
        for (int i = 0; i < n; ++i) {
            auto* o = new TZmienna();
            last->SetNextLink(o);
            last = o;
        }
    };
    {
        auto* head = new TZmienna();
        build(head);
        // This case and the two below cover three ways of tearing down long chains: delete,
        // DeleteFollowing, and a dictionary whose children and whose own siblings each run a
        // million long.
        delete head;
    }
    {
        TZmienna head;
        build(&head);
        head.DeleteFollowing();
        EXPECT_EQ(head.Next(), nullptr);
    }
    {
        // A dictionary with a million children, itself followed by siblings.
        auto* d = new TSlownik("D", "", 100);
        auto* first = new TZmienna();
        d->AddChild(first); // AddChild clears the next link: link the rest afterwards
        build(first);
        // These siblings follow the dictionary itself, not its children.
        build(d);
        delete d; // returning from here without a stack overflow is the check
    }
}

TEST(Zmienna, DefaultSlots)
{
    TZmienna o("o", "", 1);
    std::string text = "keep";
    // The base object has no value: GetValue returns 0 and leaves the text untouched.
    EXPECT_EQ(o.GetValue(&text), 0.0);
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(o.Update(3.0), 0);
    EXPECT_EQ(o.FirstChild(), nullptr);
    // A plain object does not accept children, not even itself.
    EXPECT_EQ(o.AddChild(&o), 0);
    EXPECT_EQ(o.FindByType(1), nullptr);
    EXPECT_EQ(o.FindById(0), nullptr); // no parent
    // Without a hook, EditDialog returns 0. With one, it forwards the object and returns what the
    // hook returns.
    EXPECT_EQ(o.EditDialog(nullptr), 0);
    TZmienna* seen = nullptr;
    TZmienna::EditDialogHook = [&](TZmienna& obj, void*) {
        seen = &obj;
        return 7;
    };
    EXPECT_EQ(o.EditDialog(nullptr), 7);
    EXPECT_EQ(seen, &o);
    // The hook is static, so it is reset here to keep it out of later tests.
    TZmienna::EditDialogHook = nullptr;

    TSlownik d("D", "", 100);
    Var(&d, 1, "x");
    TZmienna* y = Var(&d, 2, "y");
    // FindById on a child searches its parent's children, and so finds a sibling.
    EXPECT_EQ(d.FirstChild()->FindById(2), y); // a sibling, through the parent
}

TEST(Zmienna, FlagsAreSetAndClearedWithoutLosingBits)
{
    TZmienna o;
    // StoreFlags replaces the whole word. SetFlags with 1 sets only the given bits, and with 0
    // clears only those.
    o.StoreFlags(0);
    o.SetFlags(zfValid | zfChanged, 1);
    EXPECT_EQ(o.TestFlags(zfValid | zfError), zfValid);
    o.SetFlags(zfValid, 0);
    EXPECT_EQ(o.Flags(), zfChanged);

    // Two writers toggling their own bits never disturb each other's.
    o.StoreFlags(0);
    // Two threads toggle separate bits 200000 times each. If a read-modify-write were lost, a bit
    // would be missing from the final word.
    auto worker = [&o](uint32_t mine) {
        for (int i = 0; i < 200000; ++i) {
            o.SetFlags(mine, 1);
            o.SetFlags(mine, 0);
        }
        o.SetFlags(mine, 1);
    };
    std::thread t1(worker, zfValid);
    std::thread t2(worker, zfChanged);
    t1.join();
    t2.join();
    EXPECT_EQ(o.Flags(), zfValid | zfChanged);
}

struct GenerationCase {
    const char* what;
    std::function<void(TSlownik&)> change;
};

TEST(TreeGenerationCounter, EveryStructuralChangeMovesIt)
{
    const std::vector<GenerationCase> cases = {
        {"AddChild", [](TSlownik& d) { Var(&d, 9, "n"); }},
        {"RemoveChild", [](TSlownik& d) { d.RemoveChild(d.FirstChild()); }},
        {"RemoveSibling", [](TSlownik& d) { d.FirstChild()->RemoveSibling(d.FirstChild()->Next()); }},
        {"InsertAfter", [](TSlownik& d) { d.FirstChild()->InsertAfter(new TZmienna("i", "", 1)); }},
        {"DeleteFollowing", [](TSlownik& d) { d.FirstChild()->DeleteFollowing(); }},
        {"destroying a dictionary's children", [](TSlownik& d) { delete d.Clone(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSlownik d("D", "", 100);
        Var(&d, 1, "a");
        Var(&d, 2, "b");
        // The counter is global, so the test checks only that it rises, not by how much.
        uint64_t before = TreeGeneration();
        c.change(d);
        EXPECT_GT(TreeGeneration(), before);
    }
}

} // namespace
} // namespace kalvero
