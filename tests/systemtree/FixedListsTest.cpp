// The fixed lists: value writes and re-evaluation of the values list, the archive list's
// period boundaries, the alarm list's pass, loading and cloning.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TreeTestSupport.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/binio/ByteStream.h"

namespace kalvero {
namespace {

using namespace test;

// Builds an unowned kind-9 numeric variable named "v<id>"; SetFlags with 1 sets the mask and with
// 0 clears it, so Expr(8, 0, zfWritable) sets nothing and then clears writability. The list takes
// ownership on AddChild.
TZmiennaNum* Expr(int32_t id, uint32_t flagsOn, uint32_t flagsOff = 0)
{
    auto* v = new TZmiennaNum();
    v->kind = 9;
    v->id = id;
    v->SetName(("v" + std::to_string(id)).c_str());
    v->SetFlags(flagsOn, 1);
    // Clearing runs only when a mask is given, so the constructor's default flags survive
    // otherwise.
    if (flagsOff)
        v->SetFlags(flagsOff, 0);
    return v;
}

// One row of the write table: the index and text passed in, the expected return, and the value and
// validity expected on the child with id `target` afterwards.
struct WriteCase {
    const char* what;
    int index;
    const char* text;
    int result;
    double value;   // value of the target after the call
    bool valid;
    int32_t target; // id of the child to look at
};

TEST(ValuesList, WriteParam)
{
    // Every child is preset to 11, so any refused write shows as 11 still in place and still
    // valid.
    const double kUnchanged = 11.0;
    // A negative index addresses the same child as its positive id (-7 reaches child 7). Text with
    // no number still returns 1 but leaves NoValue and clears validity. In the unknown-id row the
    // test looks at child 7 to show that nothing was written.
    const std::vector<WriteCase> cases = {
        {"plain write", 7, "12.5", 1, 12.5, true, 7},
        {"writers pass minus the id", -7, "3", 1, 3.0, true, 7},
        {"trailing text ignored", 7, "  -2.5e1 kW", 1, -25.0, true, 7},
        {"no number writes no value", 7, "abc", 1, NoValue, false, 7},
        {"empty text writes no value", 7, "", 1, NoValue, false, 7},
        {"not writable", 8, "1", 0, kUnchanged, true, 8},
        {"date-time refused", 9, "1", 0, kUnchanged, true, 9},
        {"no such child", 42, "1", 0, kUnchanged, true, 7},
    };
    // Each case builds its own list, so no write carries over into the next row.
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        TValues list;
        // Child 7 can be written, child 8 has writability cleared, and child 9 is writable but
        // flagged as date-time, which the table expects to be refused.
        list.AddChild(Expr(7, zfWritable));
        list.AddChild(Expr(8, 0, zfWritable));
        list.AddChild(Expr(9, zfWritable | zfDateTime));
        // Update puts 11 into each child; the refused cases then expect that value to be there and
        // valid.
        for (TZmienna* ch = list.FirstChild(); ch; ch = ch->Next())
            ch->Update(kUnchanged);

        // The message is preset so that a successful call can be seen to leave it alone; only a
        // refusal overwrites it with the ANSI form of the refusal text.
        std::string message = "before";
        EXPECT_EQ(list.WriteParam(c.index, c.text, message), c.result);
        if (c.result)
            EXPECT_EQ(message, "before");
        else
            EXPECT_EQ(message, Ansi("Operacja niedostępna"));
        // The static_cast holds because every child in this list is made by Expr.
        auto* target = static_cast<TZmiennaNum*>(list.FindById(c.target));
        EXPECT_DOUBLE_EQ(target->Value(), c.value);
        EXPECT_EQ(target->TestFlags(zfValid) != 0, c.valid);
    }
}

// The first two children keep the constructor's flags and the third has zfPolled cleared. List
// Update should recompute the formula child, stamp the plain one and leave the third untouched.
TEST(ValuesList, UpdateReevaluatesPolledChildren)
{
    TValues list;
    TZmiennaNum* formula = Expr(1, 0);
    formula->AssignFormula("2+3");
    TZmiennaNum* setPoint = Expr(2, zfWritable);
    TZmiennaNum* frozen = Expr(3, 0, zfPolled);
    list.AddChild(formula);
    list.AddChild(setPoint);
    list.AddChild(frozen);
    setPoint->Update(4.0);
    frozen->Update(6.0);

    // The time is a day number plus a fraction of a day; .25 is six hours in.
    EXPECT_EQ(list.Update(45000.25), 0);
    EXPECT_DOUBLE_EQ(formula->Value(), 5.0);
    EXPECT_NE(formula->TestFlags(zfValid), 0u);
    EXPECT_DOUBLE_EQ(formula->TimeStamp(), 45000.25);
    // A value without a formula is kept, and stamped.
    EXPECT_DOUBLE_EQ(setPoint->Value(), 4.0);
    EXPECT_DOUBLE_EQ(setPoint->TimeStamp(), 45000.25);
    // Children without zfPolled change only through writes.
    EXPECT_DOUBLE_EQ(frozen->Value(), 6.0);
    // A time stamp still at 0 shows that Update never touched this child.
    EXPECT_DOUBLE_EQ(frozen->TimeStamp(), 0.0);
}

// An archive trigger stand-in that records what the list asks of it.
class FakeTrigger : public TZmienna, public ArchiveTriggerDue {
public:
    // Kind 11 is the archive variable's code in the registry table; the name is "T" and the
    // description is empty.
    FakeTrigger() : TZmienna("T", "", 11) {}
    // Counts how often the list asks the trigger to sample at once.
    void ClearNextDue() override { ++clears; }
    // Counts every visit and returns `result`, so a test can make a trigger report a sample.
    int Update(double) override
    {
        ++updates;
        return result;
    }
    int clears = 0;
    int updates = 0;
    int result = 0;
};

// Converts a day and a clock time to the day-plus-fraction form; for example At(45000, 10, 15) =
// 45000 + 36900/86400 ≈ 45000.4270833.
double At(int day, int h, int m, int s = 0) { return day + (h * 3600 + m * 60 + s) / 86400.0; }

// One step of the archive clock: the time passed to Update, whether that step should clear every
// trigger's next due, and the boundary the list should hold afterwards.
struct StepCase {
    const char* what;
    double now;
    bool forced;        // every trigger told to sample now
    double nextBoundary; // after the step
};

// With a 900 s period the boundaries fall on quarter hours. At 10:07 the first boundary is passed
// and 10:15 is next; at exactly 10:15 nothing is forced; 10:16 forces and moves to 10:30. At
// 12:01:30 there is one forced step that jumps straight to 12:15, and at 23:50 the next boundary
// rolls to the next day's midnight.
TEST(ArchiveList, BoundariesOfTheArchivePeriod)
{
    constexpr int d = 45000;
    const std::vector<StepCase> steps = {
        {"first update passes the initial boundary", At(d, 10, 7), true, At(d, 10, 15)},
        {"inside the period", At(d, 10, 10), false, At(d, 10, 15)},
        {"exactly at the boundary is not later", At(d, 10, 15), false, At(d, 10, 15)},
        {"later than the boundary", At(d, 10, 16), true, At(d, 10, 30)},
        {"several periods skipped", At(d, 12, 1, 30), true, At(d, 12, 15)},
        {"last period of the day", At(d, 23, 50), true, At(d + 1, 0, 0)},
        {"past midnight", At(d + 1, 0, 0, 30), true, At(d + 1, 0, 15)},
    };
    // One list runs through all the steps, because each step depends on the boundary that the
    // previous one left.
    TArchiwum list;
    // The period is in seconds: 15 × 60 = 900.
    list.SetPeriod(15 * 60);
    auto* a = new FakeTrigger();
    auto* b = new FakeTrigger();
    // Gives the second trigger an id different from the first one's 0.
    b->id = 1;
    list.AddChild(a);
    list.AddChild(b);
    // Running totals: every step visits each trigger once, and each forced step also clears each
    // trigger's next due once.
    int updates = 0;
    int clears = 0;
    for (const StepCase& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(list.Update(s.now), 0);
        ++updates;
        if (s.forced)
            ++clears;
        EXPECT_EQ(a->updates, updates);
        EXPECT_EQ(b->updates, updates);
        EXPECT_EQ(a->clears, clears);
        EXPECT_EQ(b->clears, clears);
        // A tolerance is used because boundaries are fractions of a day held in doubles.
        EXPECT_NEAR(list.nextBoundary, s.nextBoundary, 1e-9);
    }
    // Both triggers return 0 on every visit, so the list's zfValid flag never gets set.
    EXPECT_EQ(list.TestFlags(zfValid), 0u) << "no trigger had a sample";
}

// With no period set, each Update still visits the trigger, but ClearNextDue is never called, even
// across quarter hours and days.
TEST(ArchiveList, WithoutAPeriodTriggersFollowTheirOwn)
{
    TArchiwum list;
    auto* t = new FakeTrigger();
    list.AddChild(t);
    for (double now : {At(45000, 0, 0, 1), At(45000, 10, 15), At(45001, 10, 16)})
        list.Update(now);
    EXPECT_EQ(t->updates, 3);
    EXPECT_EQ(t->clears, 0);
}

// A single trigger that returns nonzero is enough to set zfValid on the whole list.
TEST(ArchiveList, ASampleDueMarksTheList)
{
    TArchiwum list;
    auto* quiet = new FakeTrigger();
    auto* due = new FakeTrigger();
    due->id = 1;
    list.AddChild(quiet);
    list.AddChild(due);
    list.Update(At(45000, 1, 0));
    EXPECT_EQ(list.TestFlags(zfValid), 0u);
    due->result = 1;
    list.Update(At(45000, 1, 1));
    EXPECT_NE(list.TestFlags(zfValid), 0u);
    // It stays until the archive writer clears it.
    due->result = 0;
    list.Update(At(45000, 1, 2));
    EXPECT_NE(list.TestFlags(zfValid), 0u);
}

// The alarm list visits every child on every Update and returns 0, whatever a child returns; here
// one child returns 25.
TEST(AlarmList, EveryAlarmOnEveryVisit)
{
    TAlarmy list;
    auto* a = new FakeTrigger();
    auto* b = new FakeTrigger();
    b->id = 1;
    a->result = 25; // results are ignored: no alarm keeps the turn
    list.AddChild(a);
    list.AddChild(b);
    EXPECT_EQ(list.Update(1.0), 0);
    EXPECT_EQ(list.Update(1.0), 0);
    EXPECT_EQ(a->updates, 2);
    EXPECT_EQ(b->updates, 2);
}

// One load case: the kind built, the child kind and port written into the record, and the child
// kind and port expected after loading.
struct LoadCase {
    int32_t kind;
    uint32_t storedChildKind;
    int32_t storedPort;
    uint32_t childKind; // after the load
    int32_t port;
};

// Internal lists 202 to 204 get port 100 whatever was stored, and 203 also gets child kind 9 back.
// The view lists 206 and 208 keep the stored values.
TEST(FixedListLoad, InternalListsReturnToTheInternalList)
{
    BuildPrototypeRegistry();
    const std::vector<LoadCase> cases = {
        {202, 10, 7, 10, 100},
        {203, 1, 7, 9, 100}, // any stored child kind becomes 9 again
        {204, 11, -1, 11, 100},
        {206, 12, -1, 12, -1}, // the view lists keep what was stored
        {208, 14, 0, 14, 0},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.kind);
        platform::ByteWriter w;
        // The record is a head, the dictionary settings, and then a zero u32 that ends an empty
        // child list.
        WriteHead(w, c.kind, 3, 200, 5, "L", "");
        WriteSettings(w, 0, 0, c.storedChildKind, c.storedPort, 1);
        w.u32(0);
        // The kind code is read first, because LoadFromStream starts after it, as Load in the
        // round-trip tests also shows.
        platform::ByteReader in(w.data().data(), w.size());
        uint32_t kind = 0;
        in.u32(kind);
        std::unique_ptr<TZmienna> obj(ConstructKind(c.kind));
        // A null result here would mean this kind does not build a dictionary.
        auto* list = dynamic_cast<TSlownik*>(obj.get());
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->LoadFromStream(in));
        EXPECT_EQ(list->childKind, c.childKind);
        EXPECT_EQ(list->port, c.port);
    }
}

// Cloning the alarm list gives an empty list with the name "Alarms" again, even after a rename and
// with a child present. Cloning the table list keeps the new name and holds its own copy of the
// child named "Tab".
TEST(FixedListClone, InternalListsCloneEmptyViewListsDeep)
{
    TAlarmy alarms;
    alarms.AddChild(new FakeTrigger());
    alarms.SetName("Renamed");
    std::unique_ptr<TZmienna> a(alarms.Clone());
    EXPECT_NE(dynamic_cast<TAlarmy*>(a.get()), nullptr);
    EXPECT_EQ(a->FirstChild(), nullptr);
    EXPECT_STREQ(a->Name(), "Alarms");

    TSTabela tables(0);
    tables.SetName("Renamed");
    std::unique_ptr<TZmienna> t(tables.Clone());
    EXPECT_NE(dynamic_cast<TSTabela*>(t.get()), nullptr);
    EXPECT_STREQ(t->Name(), "Renamed");
    ASSERT_NE(t->FirstChild(), nullptr);
    EXPECT_NE(t->FirstChild(), tables.FirstChild());
    EXPECT_STREQ(t->FirstChild()->Name(), "Tab");
}

} // namespace
} // namespace kalvero
