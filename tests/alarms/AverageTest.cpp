// The averages device: means over aligned periods and their boundaries, the counter, failing
// formulas, the poll period, the test mode and the parameter interface.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AlarmWorld.h"
#include "kalvero/model/Average.h"
#include "platform/datetime/Clock.h"

namespace kalvero {
namespace {

using test::AlarmWorld;
using test::At;
using test::kGap;

struct AverageWorld : AlarmWorld {
    AverageWorld()
    {
        avg = new TAverage();
        avg->id = 7;
        sys.InsertAfter(avg);
    }
    TZmiennaNum& Child(int32_t kind, int32_t id, const char* formula, const char* name = "c")
    {
        auto* c = new TZmiennaNum();
        c->kind = kind;
        c->id = id;
        c->SetName(name);
        c->AssignFormula(formula);
        avg->AddChild(c);
        return *c;
    }
    TAverage* avg = nullptr;
};

struct Step {
    double now;
    double x;         // the formula's source; kGap: no value (the formula fails)
    double published; // the child's value after the step; kGap: no value
};

void RunSteps(AverageWorld& w, TZmiennaNum& child, const std::vector<Step>& steps)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        w.Set("x", steps[i].x);
        EXPECT_EQ(w.avg->Update(steps[i].now), 0);
        if (IsNoValue(steps[i].published)) {
            EXPECT_EQ(child.TestFlags(zfValid), 0u);
            EXPECT_TRUE(IsNoValue(child.Value()));
        } else {
            EXPECT_NE(child.TestFlags(zfValid), 0u);
            EXPECT_DOUBLE_EQ(child.Value(), steps[i].published);
        }
    }
}

TEST(Average, FifteenMinuteMeanIsPublishedAfterThePeriod)
{
    AverageWorld w;
    TZmiennaNum& c = w.Child(4, 1, "$Dev.x");
    RunSteps(w, c,
        {
            // The first step resets the child and opens the period with its own sample.
            {At(10, 0, 5), 1, kGap},
            {At(10, 5), 2, kGap},
            {At(10, 10), 3, kGap},
            {At(10, 14, 59, 999), 5, kGap}, // still inside: (1+2+3+5)/4
            {At(10, 15), 4, 2.75},          // the boundary itself ends the period
            {At(10, 20), 6, 2.75},
            {At(10, 31), 7, 5.0},           // the sample of 10:15 opened the next period
            {At(10, 46), 0, 7.0},
        });
    EXPECT_EQ(platform::dateTimeToMs(c.TimeStamp()), platform::dateTimeToMs(At(11, 0)));
}

TEST(Average, BoundaryReachedByStepping)
{
    // The clock steps 10 s at a time from 10:00:00; each step lands exactly on a period end.
    AverageWorld w;
    TZmiennaNum& c = w.Child(1, 1, "$Dev.x");
    platform::ManualClock clock(At(10, 0));
    std::vector<double> published;
    for (int i = 0; i < 4; ++i) {
        w.Set("x", i + 1);
        clock.advanceSeconds(5);
        w.avg->Update(clock.now());
        w.Set("x", 10 * (i + 1));
        clock.advanceSeconds(5);
        w.avg->Update(clock.now());
        published.push_back(c.TestFlags(zfValid) ? c.Value() : kGap);
    }
    // A step on a period's end closes that period and its sample opens the next one:
    // [10:00:00, 10:00:10) holds 1; [10:00:10, 10:00:20) holds 10 and 2; then 20 and 3; 30 and 4.
    EXPECT_EQ(published, (std::vector<double>{1.0, 6.0, 11.5, 17.0}));
}

TEST(Average, PeriodsAreAlignedToMidnight)
{
    struct Case {
        int32_t kind;
        double end; // the child's time stamp after a first step at 10:07:33.250
    };
    const std::vector<Case> cases = {
        {1, At(10, 7, 40)}, {2, At(10, 8)}, {3, At(10, 10)}, {4, At(10, 15)}, {5, At(10, 30)}, {6, At(11, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        AverageWorld w;
        w.Set("x", 1);
        TZmiennaNum& child = w.Child(c.kind, 1, "$Dev.x");
        w.avg->Update(At(10, 7, 33, 250));
        EXPECT_EQ(platform::dateTimeToMs(child.TimeStamp()), platform::dateTimeToMs(c.end));
    }
}

TEST(Average, PeriodWithoutValidSamplesPublishesNoValue)
{
    AverageWorld w;
    TZmiennaNum& c = w.Child(1, 1, "$Dev.x");
    RunSteps(w, c,
        {
            {At(10, 0, 1), 5, kGap},
            {At(10, 0, 11), kGap, 5.0}, // publishes the first period; fails inside the second
            {At(10, 0, 15), kGap, 5.0},
            {At(10, 0, 21), kGap, kGap}, // the second period had no sample
            {At(10, 0, 31), 2, kGap},
            {At(10, 0, 41), 2, 2.0},
        });
}

TEST(Average, CounterCountsRises)
{
    struct Case {
        std::vector<double> values;
        double count;
    };
    const std::vector<Case> cases = {
        {{0, 1, 1, 0, 1}, 2},
        {{1, 1, 1}, 0},          // the first value is never a rise
        {{0, 1, kGap, 2, 3}, 3}, // a failing step changes nothing
        {{5, 4, 3}, 0},
    };
    for (const Case& c : cases) {
        AverageWorld w;
        TZmiennaNum& counter = w.Child(kAverageCounter, 1, "$Dev.x");
        double now = At(10, 0);
        double lastRise = 0.0;
        double previous = NoValue;
        for (double v : c.values) {
            w.Set("x", v);
            now += 1.0 / 86400;
            w.avg->Update(now);
            if (!IsNoValue(v)) {
                if (!IsNoValue(previous) && v > previous)
                    lastRise = now;
                previous = v;
            }
        }
        EXPECT_EQ(counter.Value(), c.count);
        EXPECT_NE(counter.TestFlags(zfValid), 0u);
        EXPECT_EQ(counter.TimeStamp(), lastRise);
    }
}

TEST(Average, ReloadStartsTheCounterAgain)
{
    AverageWorld w;
    TZmiennaNum& counter = w.Child(kAverageCounter, 1, "$Dev.x");
    int second = 0;
    for (double v : {0.0, 1.0, 0.0, 1.0}) {
        w.Set("x", v);
        w.avg->Update(At(10, 0, second++));
    }
    ASSERT_EQ(counter.Value(), 2.0);
    w.avg->InvalidateValues();
    w.Set("x", 5);
    w.avg->Update(At(11, 0));
    EXPECT_EQ(counter.Value(), 0.0);
}

TEST(Average, DevicePeriodAndDisabledFlag)
{
    AverageWorld w;
    w.avg->SetPeriod(10);
    TZmiennaNum& counter = w.Child(kAverageCounter, 1, "$Dev.x");
    struct Tick {
        double now;
        double x;
        double count;
    };
    const std::vector<Tick> ticks = {
        {At(10, 0, 0), 0, 0},
        {At(10, 0, 5), 1, 0},  // before the next poll: not evaluated
        {At(10, 0, 0) + 10.0 / 86400, 1, 1}, // one period later, summed as a double
        {At(10, 0, 15), 0, 1},
        {At(10, 0, 20), 0, 1},
        {At(10, 0, 30), 1, 2},
    };
    for (const Tick& t : ticks) {
        SCOPED_TRACE(t.now);
        w.Set("x", t.x);
        w.avg->Update(t.now);
        EXPECT_EQ(counter.Value(), t.count);
    }
    w.avg->SetFlags(zfDisabled, 1);
    w.Set("x", 0);
    w.avg->Update(At(10, 1));
    w.Set("x", 1);
    w.avg->Update(At(10, 2));
    EXPECT_EQ(counter.Value(), 2.0);
}

TEST(Average, ChildOfAnUnknownKindIsLeftAlone)
{
    AverageWorld w;
    w.Set("x", 3);
    TZmiennaNum& odd = w.Child(8, 1, "Count($Dev.x)");
    odd.StoreValue(42);
    odd.SetFlags(zfValid, 1);
    w.avg->SetFlags(zfValid, 1); // past the first step
    w.avg->Update(At(10, 0));
    EXPECT_EQ(odd.Value(), 42.0);
    EXPECT_EQ(odd.countState, static_cast<float>(NoValue));
}

TEST(Average, TestModeSimulatesWithoutFormulas)
{
    AverageWorld w;
    TZmiennaNum& a = w.Child(4, 1, "$Dev.Nope");
    TZmiennaNum& b = w.Child(kAverageCounter, 2, "$Dev.Nope");
    SetTestModeEnabled(true);
    w.avg->Update(At(10, 0));
    SetTestModeEnabled(false);
    for (TZmiennaNum* c : {&a, &b}) {
        EXPECT_NE(c->TestFlags(zfValid), 0u);
        EXPECT_GE(c->Value(), 0.0);
        EXPECT_LE(c->Value(), 99.99 + 1e-4);
        EXPECT_EQ(c->countState, static_cast<float>(NoValue)); // no formula ran
    }
    EXPECT_EQ(w.avg->TestFlags(zfError), 0u);
}

TEST(Average, ParameterInterface)
{
    AverageWorld w;
    // Ids out of chain order on purpose: naming and reading use the position, writing the id.
    TZmiennaNum& c5 = w.Child(1, 5, "", "five");
    TZmiennaNum& c9 = w.Child(1, 9, "", "nine");
    c5.SetDescription("pierwszy");
    c9.SetDescription("drugi");
    c5.SetFlags(zfWritable, 1);
    c9.SetFlags(zfWritable | zfDateTime, 1);

    struct NameCase {
        int index;
        int result;
        std::string text;
    };
    const std::vector<NameCase> names = {
        {0, 1, w.avg->Description()}, {1, 2, "pierwszy"}, {2, 2, "drugi"}, {3, 0, ""}, {-1, 0, ""},
    };
    for (const NameCase& n : names) {
        SCOPED_TRACE(n.index);
        std::string text = "stale";
        EXPECT_EQ(w.avg->ParamName(n.index, text), n.result);
        EXPECT_EQ(text, n.text);
    }

    struct WriteCase {
        int index;
        const char* text;
        int result;
        double value5; // child 5 afterwards
    };
    const std::string refused = test::Ansi("Operacja niedostępna");
    const std::vector<WriteCase> writes = {
        {-5, "12.5", 1, 12.5},
        {5, "7", 1, 7},
        {-5, "abc", 1, kGap},  // nothing to read: no value
        {-9, "1", 0, kGap},    // a date-time cannot be written as text
        {-2, "1", 0, kGap},    // no child with id 2 (the second child has id 9)
    };
    for (const WriteCase& wc : writes) {
        SCOPED_TRACE(wc.text);
        std::string message;
        EXPECT_EQ(w.avg->WriteParam(wc.index, wc.text, message), wc.result);
        EXPECT_EQ(message, wc.result ? "" : refused);
        if (IsNoValue(wc.value5))
            EXPECT_EQ(c5.TestFlags(zfValid), 0u);
        else
            EXPECT_EQ(c5.Value(), wc.value5);
    }
    c5.SetFlags(zfWritable, 0);
    std::string message;
    EXPECT_EQ(w.avg->WriteParam(-5, "1", message), 0);
    EXPECT_EQ(message, refused);

    c5.Update(1234.5);
    std::string text = "stale";
    std::string list = "stale";
    w.avg->ReadParam(1, text, &list); // the first child in order: id 5
    EXPECT_EQ(list, "");
    std::string expected;
    c5.GetValue(&expected);
    EXPECT_EQ(text, expected);
    w.avg->ReadParam(5, text, nullptr); // no fifth child
    EXPECT_EQ(text, "");

    std::string types;
    w.avg->DataTypeNames(types);
    EXPECT_EQ(types, "10 s\r1 min\r10 min\r15 min\r30 min\r60 min\rCounter");
}

TEST(Average, ConstructionAndClone)
{
    TAverage a(3);
    EXPECT_EQ(a.kind, 211);
    EXPECT_STREQ(a.Name(), "Average");
    EXPECT_EQ(a.childKind, 1u);
    EXPECT_EQ(a.port, 100);
    EXPECT_EQ(a.blockLimit, 10);
    EXPECT_EQ(a.address, 3u);
    auto* c = new TZmiennaNum();
    c->id = 1;
    a.AddChild(c);
    std::unique_ptr<TZmienna> copy(a.Clone());
    auto* b = dynamic_cast<TAverage*>(copy.get());
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->FirstChild(), nullptr);
    EXPECT_NE(b->FirstChild(), c);
    EXPECT_EQ(b->address, 3u);
}

} // namespace
} // namespace kalvero
