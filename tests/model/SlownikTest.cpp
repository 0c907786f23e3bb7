// Dictionaries: ordered insertion, removal, the poll step, the test-mode step, the LinkTCP
// request and reply, invalidation and restoring values.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "kalvero/model/Slownik.h"
#include "kalvero/model/ZmiennaNum.h"

namespace kalvero {
namespace {

// Walks the chain in order, so the result shows the order AddChild produced.
std::vector<int32_t> Ids(TSlownik& d)
{
    std::vector<int32_t> out;
    for (TZmienna* c = d.FirstChild(); c; c = c->Next())
        out.push_back(c->id);
    return out;
}

std::vector<std::string> Names(TSlownik& d)
{
    std::vector<std::string> out;
    for (TZmienna* c = d.FirstChild(); c; c = c->Next())
        out.push_back(c->Name());
    return out;
}

TZmiennaNum* Num(const char* name, int32_t id)
{
    auto* v = new TZmiennaNum();
    v->SetName(name);
    v->id = id;
    return v;
}

struct AddCase {
    const char* what;
    std::vector<int32_t> added;
    std::vector<int32_t> ids;        // resulting order
    std::vector<std::string> names;  // children are named by their position in `added`
};

// Id 0x7FFF asks for an automatic id: one above the last child, or 0 in an empty list, so {4, 12}
// gives 13. If a child with an id above 0x7FFF exists, such as 40001, the id stays 0x7FFF and
// sorts in front of it. A new child goes behind existing ones with an equal id.
TEST(SlownikAddChild, OrderAndAutomaticIds)
{
    const std::vector<AddCase> cases = {
        {"equal ids keep their order", {5, 3, 5}, {3, 5, 5}, {"1", "0", "2"}},
        {"auto id into an empty list", {0x7FFF}, {0}, {"0"}},
        {"auto id behind the last", {4, 12, 0x7FFF}, {4, 12, 13}, {"0", "1", "2"}},
        {"auto id in front of a greater id keeps 0x7FFF", {3, 40001, 0x7FFF}, {3, 0x7FFF, 40001}, {"0", "2", "1"}},
        {"new first child", {7, 8, 1}, {1, 7, 8}, {"2", "0", "1"}},
        {"two auto ids in a row", {2, 0x7FFF, 0x7FFF}, {2, 3, 4}, {"0", "1", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSlownik d("D", "", 100);
        for (size_t i = 0; i < c.added.size(); ++i) {
            auto* v = Num(std::to_string(i).c_str(), c.added[i]);
            v->SetNextLink(new TZmiennaNum()); // AddChild drops whatever followed (it was unlinked)
            TZmienna* stale = v->Next();
            EXPECT_EQ(d.AddChild(v), 0);
            // AddChild cleared the link, so the old follower is no longer in any chain and must be
            // freed here.
            delete stale;
            EXPECT_EQ(v->Parent(), &d);
        }
        EXPECT_EQ(Ids(d), c.ids);
        EXPECT_EQ(Names(d), c.names);
    }
    TSlownik d("D", "", 100);
    // A null child is refused with 1 and the list stays empty.
    EXPECT_EQ(d.AddChild(nullptr), 1);
    EXPECT_EQ(d.FirstChild(), nullptr);
}

TEST(SlownikRemoveChild, OnlyUserObjects)
{
    TSlownik d("D", "", 100);
    for (int i = 1; i <= 4; ++i)
        d.AddChild(Num(std::to_string(i).c_str(), i));
    TZmienna* second = d.FirstChild()->Next();

    // A pending transaction leaves the poll cursor inside the chain.
    struct Pending : TZmienna {
        // Returning 25 marks an unfinished transaction, so the dictionary's Update stops at this
        // child and keeps the cursor on it.
        int Update(double) override { return 25; }
    };
    auto* pending = new Pending();
    pending->id = 2;
    d.AddChild(pending); // behind the second child (equal id)
    d.Update(1.0);
    ASSERT_NE(d.PollCursor(), nullptr);

    // With zfUser cleared, RemoveChild leaves both the chain and the cursor untouched.
    second->SetFlags(zfUser, 0);
    d.RemoveChild(second);
    EXPECT_EQ(Names(d).size(), 5u);
    EXPECT_NE(d.PollCursor(), nullptr); // nothing changed at all

    // Removing a child from the chain also clears the poll cursor.
    d.RemoveChild(d.FirstChild()); // the first child
    EXPECT_EQ(Ids(d), (std::vector<int32_t>{2, 2, 3, 4}));
    EXPECT_EQ(d.PollCursor(), nullptr);

    d.Update(1.0);
    TZmiennaNum stranger;
    d.RemoveChild(&stranger); // not in the chain: not destroyed, the cursor still cleared
    EXPECT_EQ(Ids(d).size(), 4u);
    EXPECT_EQ(d.PollCursor(), nullptr);

    d.RemoveChild(d.FindById(4)); // the last
    d.RemoveChild(d.FindById(3)); // inside the chain
    EXPECT_EQ(Ids(d), (std::vector<int32_t>{2, 2}));

    TSlownik empty("E", "", 100);
    empty.RemoveChild(&stranger);
    EXPECT_EQ(empty.FirstChild(), nullptr);
}

// A child that answers its updates from a script and counts them.
struct Scripted : TZmienna {
    std::vector<int> results;
    int calls = 0;
    double lastArg = 0;
    int Update(double now) override
    {
        lastArg = now;
        int r = calls < static_cast<int>(results.size()) ? results[calls] : 0;
        ++calls;
        return r;
    }
};

TEST(SlownikPoll, CursorKeepsThePendingChild)
{
    TSlownik d("D", "", 100);
    // The period is given in seconds; nextPoll counts in days, so the next poll falls at t0 + 60 /
    // 86400.
    d.SetPeriod(60);
    auto* a = new Scripted();
    auto* b = new Scripted();
    auto* c = new Scripted();
    a->id = 1;
    b->id = 2;
    c->id = 3;
    b->results = {25, 25, 0};
    d.AddChild(a);
    d.AddChild(b);
    d.AddChild(c);

    const double t0 = 45000.0;
    // a answers 0 and b answers 25, so the call returns 25 and the cursor stays on b.
    EXPECT_EQ(d.Update(t0), 25);
    EXPECT_EQ(d.PollCursor(), b);
    EXPECT_EQ(d.Update(t0), 25); // the same child goes on
    // When b finishes, c is polled in the same call, and the next period starts from t0.
    EXPECT_EQ(d.Update(t0), 0);  // b done, c polled, period begins
    EXPECT_EQ(a->calls, 1);
    EXPECT_EQ(b->calls, 3);
    EXPECT_EQ(c->calls, 1);
    EXPECT_EQ(c->lastArg, t0);
    EXPECT_EQ(d.nextPoll, t0 + 60.0 / 86400.0);
    EXPECT_EQ(d.PollCursor(), nullptr);

    // Only 30 seconds into the 60-second period, so no child is polled.
    EXPECT_EQ(d.Update(t0 + 30.0 / 86400.0), 0); // before the next poll: nothing
    EXPECT_EQ(a->calls, 1);
    EXPECT_EQ(d.Update(d.nextPoll), 0);
    EXPECT_EQ(a->calls, 2);

    // Disabled: 0 at once, the cursor does not move.
    b->results.assign(static_cast<size_t>(b->calls), 0);
    b->results.push_back(25); // its next update is pending
    d.Update(d.nextPoll);
    ASSERT_EQ(d.PollCursor(), b);
    // Once the dictionary is disabled, its Update returns 0 without polling, and the cursor keeps
    // b for later.
    d.SetFlags(zfDisabled, 1);
    int before = b->calls;
    EXPECT_EQ(d.Update(d.nextPoll + 1), 0);
    EXPECT_EQ(b->calls, before);
    EXPECT_EQ(d.PollCursor(), b);
}

// Simulate gives each child a raw value in [0, 99.99] passed through its scale and offset: with
// scale 2 and offset 100 the value lies in [100, 299.98]. It also marks the dictionary valid, sets
// the link state to OK and clears the error count.
TEST(Slownik, SimulateGivesValuesInRange)
{
    TSlownik d("D", "", 100);
    auto* plain = Num("p", 1);
    auto* scaled = Num("s", 2);
    scaled->scale = 2;
    scaled->offset = 100;
    d.AddChild(plain);
    d.AddChild(scaled);
    d.SetCommState(kCommNoLink);
    d.errorCount = 9;
    for (int i = 0; i < 2000; ++i) {
        d.Simulate();
        ASSERT_TRUE(plain->TestFlags(zfValid));
        ASSERT_GE(plain->Value(), 0.0);
        ASSERT_LE(plain->Value(), static_cast<double>(99.99f));
        ASSERT_GE(scaled->Value(), 100.0);
        ASSERT_LE(scaled->Value(), 100.0 + 2 * static_cast<double>(99.99f));
    }
    EXPECT_TRUE(d.TestFlags(zfValid));
    EXPECT_EQ(d.CommState(), kCommOk);
    EXPECT_EQ(d.errorCount, 0);
}

TEST(Slownik, ValueRequest)
{
    TSlownik d("D", "", 100);
    std::string text;
    d.BuildValueRequest(text);
    // Without children the request is the header alone; each child adds a CR and "$" followed by
    // the dictionary name, ".", and the child name.
    EXPECT_EQ(text, "#1");
    d.AddChild(Num("a", 1));
    d.AddChild(Num("b", 2));
    d.BuildValueRequest(text);
    EXPECT_EQ(text, "#1\r$D.a\r$D.b");
}

struct ReplyCase {
    const char* what;
    std::string reply;
    int children;
    std::vector<double> values; // NoValue: invalid
    int count;
};

TEST(Slownik, ParseValueReply)
{
    // Lines starting with % are headers and are skipped; every other line goes to the next child
    // in order. A line without a leading number, or with one at or beyond the no-value marker,
    // leaves that child without a value. The count is the number of children that received a
    // value.
    const std::vector<ReplyCase> cases = {
        {"header and one line per child", "%1\r1.5\r2\r3", 3, {1.5, 2, 3}, 3},
        {"a child without a line gets no value", "1.5\r%1\r2", 3, {1.5, 2, NoValue}, 2},
        {"star is no value", "*\r7", 2, {NoValue, 7}, 1},
        {"server's no-value text", "%1\r****\r-4.25", 2, {NoValue, -4.25}, 1},
        {"a lone header ends the lines", "%1", 2, {NoValue, NoValue}, 0},
        {"empty reply", "", 2, {NoValue, NoValue}, 0},
        {"empty line", "%1\r\r8", 2, {NoValue, 8}, 1},
        {"text without a number is no value, trailing text ignored", "abc\r 12.5xyz", 2, {NoValue, 12.5}, 1},
        {"exponent and sign", "-1.5e3\r+2E-2", 2, {-1500, 0.02}, 2},
        {"a number at or beyond the marker is no value", "1e25\r-2e20\r9e19", 3, {NoValue, NoValue, 9e19}, 1},
        {"repeated header lines are skipped", "%1\r%1\r4", 1, {4}, 1},
        {"lines beyond the children are ignored", "1\r2\r3", 2, {1, 2}, 2},
        {"trailing CR", "%1\r5\r", 2, {5, NoValue}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSlownik d("D", "", 100);
        std::vector<TZmiennaNum*> kids;
        for (int i = 0; i < c.children; ++i) {
            auto* v = Num(std::to_string(i).c_str(), i);
            v->scale = 10; // not applied to received values
            // The child is made valid first, so a reply without a value for it shows that the
            // parser clears validity.
            v->Update(0.5);
            v->maximum = 1; // nor are the limits
            d.AddChild(v);
            kids.push_back(v);
        }
        EXPECT_EQ(d.ParseValueReply(46000.25, c.reply), c.count);
        for (int i = 0; i < c.children; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(kids[i]->Value(), c.values[i]);
            EXPECT_EQ(kids[i]->TestFlags(zfValid) != 0, c.values[i] != NoValue);
            EXPECT_EQ(kids[i]->TestFlags(zfAboveMax), 0u);
            // Every child gets the reply's time stamp, whether it received a value or not.
            EXPECT_EQ(kids[i]->TimeStamp(), 46000.25);
        }
    }
}

TEST(Slownik, InvalidateValues)
{
    TSlownik d("D", "", 100);
    auto* a = Num("a", 1);
    a->Update(3);
    a->SetFlags(zfChanged | zfWritable, 1);
    d.AddChild(a);
    d.SetFlags(zfValid | zfChanged | zfDisabled, 1);
    d.SetCommState(kCommNoLink);
    d.errorCount = 5;
    // Clears valid and changed on the dictionary and its children but keeps disabled, writable and
    // the last values; the link state goes back to OK and the error count to 0.
    d.InvalidateValues();
    EXPECT_EQ(d.TestFlags(zfValid | zfChanged | zfDisabled), zfDisabled);
    EXPECT_EQ(a->TestFlags(zfValid | zfChanged | zfWritable), zfWritable);
    EXPECT_EQ(a->Value(), 3.0);
    EXPECT_EQ(d.CommState(), kCommOk);
    EXPECT_EQ(d.errorCount, 0);
}

TEST(Slownik, RestoreValueById)
{
    TSlownik d("D", "", 100);
    auto* a = Num("a", 1);
    auto* b = Num("b", 2);
    b->scale = 0.1f;
    d.AddChild(a);
    d.AddChild(b);
    EXPECT_EQ(RestoreValueById(&d, 2, 150, 1), 1);
    EXPECT_EQ(b->Value(), 15.0); // through the variable's update, so scaled
    EXPECT_TRUE(b->TestFlags(zfValid));
    EXPECT_EQ(RestoreValueById(&d, 1, 7, 0), 1);
    EXPECT_EQ(a->Value(), 7.0);
    EXPECT_FALSE(a->TestFlags(zfValid));
    EXPECT_EQ(RestoreValueById(&d, 3, 7, 1), 0);
}

TEST(Slownik, LookupsAndDefaultSlots)
{
    test::ScopedRegistry registry;
    TSlownik d("D", "", 100);
    auto* a = Num("a", 1);
    auto* b = Num("b", 2);
    b->kind = 9;
    d.AddChild(a);
    d.AddChild(b);
    EXPECT_EQ(d.FindById(2), b);
    EXPECT_EQ(d.FindById(5), nullptr);
    EXPECT_EQ(d.FindByType(9), b);
    EXPECT_EQ(d.FindByType(4), nullptr);
    // Type 0 means the dictionary's child kind: with none set nothing is found, and with kind 1
    // the registry's numeric prototype is returned.
    EXPECT_EQ(d.FindByType(0), nullptr); // no child kind
    d.childKind = 1;
    EXPECT_EQ(d.FindByType(0), registry.registry().FirstChild());

    std::string text;
    d.SetCommState(kCommOk);
    // The dictionary's value reports its link state, as a number and as text.
    EXPECT_EQ(d.GetValue(&text), 0.0);
    EXPECT_EQ(text, "0");
    d.SetCommState(kCommNoLink);
    EXPECT_EQ(d.GetValue(&text), 1.0);
    EXPECT_EQ(text, "1");

    d.DataTypeNames(text);
    EXPECT_EQ(text, "unsigned int\rint\rlong\rfloat\rsfloat\rwfloat\rwlong\rrfloat");
    std::string value = "x", name = "y";
    // A dictionary has no values with units and no parameters: NoValue with both strings emptied,
    // and 0 from the parameter calls.
    EXPECT_EQ(d.ValueWithUnit(3, value, name), NoValue);
    EXPECT_EQ(value, "");
    EXPECT_EQ(name, "");
    EXPECT_EQ(d.ParamName(0, text), 0);
    EXPECT_EQ(d.WriteParam(-1, "5", text), 0);
}

TEST(Slownik, CopyClonesChildrenExactly)
{
    TSlownik d("D", "Opis", 100);
    d.address = 7;
    d.SetPeriod(5);
    d.childKind = 1;
    d.port = 3;
    d.blockLimit = 10;
    d.nextPoll = 99;
    d.errorCount = 2;
    d.SetCommState(kCommNoLink);
    d.AddChild(Num("a", 3));
    d.AddChild(Num("b", 40001));
    d.AddChild(Num("auto", 0x7FFF)); // stays 0x7FFF in front of 40001
    // The sibling checks that Clone does not carry over the Next link.
    d.InsertAfter(new TSlownik("sibling", "", 100));

    std::unique_ptr<TSlownik> copy(static_cast<TSlownik*>(d.Clone()));
    EXPECT_EQ(copy->Next(), nullptr);
    EXPECT_NE(copy->serial, d.serial);
    EXPECT_EQ(copy->address, 7u);
    EXPECT_EQ(copy->period, 5);
    EXPECT_EQ(copy->periodDt, d.periodDt);
    EXPECT_EQ(copy->childKind, 1u);
    EXPECT_EQ(copy->port, 3);
    EXPECT_EQ(copy->blockLimit, 10);
    EXPECT_EQ(copy->nextPoll, 99.0);
    EXPECT_EQ(copy->errorCount, 2);
    EXPECT_EQ(copy->CommState(), kCommNoLink);
    EXPECT_EQ(Ids(*copy), Ids(d));
    EXPECT_EQ(Names(*copy), Names(d));
    for (TZmienna *c = copy->FirstChild(), *o = d.FirstChild(); c; c = c->Next(), o = o->Next()) {
        EXPECT_NE(c, o);
        EXPECT_EQ(c->Parent(), copy.get());
    }

    TZmienna* children = copy->FirstChild();
    // DetachLinks drops the child pointer without freeing the children, so DestroyChain frees that
    // chain exactly once.
    copy->DetachLinks();
    EXPECT_EQ(copy->FirstChild(), nullptr);
    TZmienna::DestroyChain(children);
}

} // namespace
} // namespace kalvero
