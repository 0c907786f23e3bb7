// Alarms: the state a condition gives, the change that raises an event, failing conditions,
// the first update after a reload, and the record.
#include <algorithm>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AlarmWorld.h"
#include "kalvero/model/Alarm.h"
#include "platform/binio/ByteStream.h"

namespace kalvero {
namespace {

using test::AlarmWorld;
using test::At;

TAlarm& AddAlarm(AlarmWorld& w, const char* condition)
{
    auto* a = new TAlarm();
    a->condition = condition;
    a->id = 1;
    w.List(kKindAlarmList).AddChild(a);
    return *a;
}

TEST(Alarm, FirstUpdateGivesTheTruncatedState)
{
    struct Case {
        const char* condition;
        int16_t state;
    };
    const std::vector<Case> cases = {
        {"", 0},          // no condition: state 0 for ever
        {"1", 1},         // a true condition raises the change at once
        {"2.7", 2},       // truncated toward zero
        {"-0.5", 0},
        {"-2.7", -2},
        {"32768", -32768}, // taken as a 16-bit signed number
        {"70000", 4464},
        {"1e10", 0},      // beyond 32 bits: the integer indefinite, whose low half is 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        AlarmWorld w;
        TAlarm& a = AddAlarm(w, c.condition);
        const double now = At(10, 0);
        EXPECT_EQ(a.Update(now), 0);
        EXPECT_EQ(a.State(), c.state);
        EXPECT_NE(a.TestFlags(zfValid), 0u);
        const bool changed = c.state != 0;
        EXPECT_EQ(a.TestFlags(zfChanged) != 0, changed);
        EXPECT_EQ(w.List(kKindAlarmList).TestFlags(zfChanged) != 0, changed);
        EXPECT_EQ(a.TimeStamp(), changed ? now : 0.0);
        std::string text;
        EXPECT_EQ(a.GetValue(&text), c.state);
        EXPECT_EQ(text, std::to_string(c.state));
    }
}

TEST(Alarm, FollowsItsConditionAndRaisesOnlyChanges)
{
    struct Step {
        double x;       // test::kGap: the variable has no value
        int16_t state;  // after the update
        bool changed;   // zfChanged raised by this update
    };
    const std::vector<Step> steps = {
        {5, 1, true},
        {6, 1, false},
        {test::kGap, 1, false}, // a failing condition changes nothing
        {0, 0, true},
        {0, 0, false},
        {7, 1, true},
    };
    AlarmWorld w;
    TAlarm& a = AddAlarm(w, "$Dev.x>1");
    TSlownik& list = w.List(kKindAlarmList);
    double now = At(10, 0);
    double lastChange = 0.0;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        w.Set("x", steps[i].x);
        // The main window takes the events and clears the flags.
        a.SetFlags(zfChanged, 0);
        list.SetFlags(zfChanged, 0);
        now += 1.0 / 86400;
        a.Update(now);
        EXPECT_EQ(a.State(), steps[i].state);
        EXPECT_EQ(a.TestFlags(zfChanged) != 0, steps[i].changed);
        EXPECT_EQ(list.TestFlags(zfChanged) != 0, steps[i].changed);
        if (steps[i].changed)
            lastChange = now;
        EXPECT_EQ(a.TimeStamp(), lastChange);
    }
}

TEST(Alarm, TheAlarmListPassUpdatesEveryAlarm)
{
    AlarmWorld w;
    w.Set("x", 3);
    TAlarm& a = AddAlarm(w, "$Dev.x>1");
    auto* b = new TAlarm();
    b->condition = "$Dev.x";
    b->id = 2;
    w.List(kKindAlarmList).AddChild(b);
    w.List(kKindAlarmList).Update(At(10, 0));
    EXPECT_EQ(a.State(), 1);
    EXPECT_EQ(b->State(), 3);
}

TEST(Alarm, AnEditedConditionIsTheOneEvaluated)
{
    // The condition is compiled at its first evaluation; a new text must not run the old one.
    AlarmWorld w;
    w.Set("x", 3);
    TAlarm& a = AddAlarm(w, "$Dev.x>1");
    const struct {
        const char* condition;
        int16_t state;
    } steps[] = {{"$Dev.x>1", 1}, {"$Dev.x*2", 6}, {"$Dev.x<1", 0}, {"$Dev.nope", 0}, {"$Dev.x", 3}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.condition);
        a.condition = s.condition;
        a.Update(At(10, 0));
        EXPECT_EQ(a.State(), s.state);
    }
    EXPECT_EQ(a.TestFlags(zfError), 0u);
    a.condition = "$Dev.nope";
    a.Update(At(10, 1));
    EXPECT_NE(a.TestFlags(zfError), 0u);
}

TEST(Alarm, AfterInvalidationTheChangeIsRaisedAgain)
{
    AlarmWorld w;
    w.Set("x", 5);
    TAlarm& a = AddAlarm(w, "$Dev.x>1");
    a.Update(At(10, 0));
    ASSERT_EQ(a.State(), 1);
    a.SetFlags(zfChanged, 0);
    // A reload invalidates every value; the stored state 1 starts again from 0.
    w.sys.InvalidateAllValues();
    w.Set("x", 5); // the device's next poll
    a.Update(At(10, 1));
    EXPECT_EQ(a.State(), 1);
    EXPECT_NE(a.TestFlags(zfChanged), 0u);
    EXPECT_EQ(a.TimeStamp(), At(10, 1));
}

// The record keeps the priority and the texts, and the state as the record it was read from
// had it: the running state is no configuration (the first update after a load starts from 0
// anyway), so saving after a change of state gives the same bytes.
TEST(Alarm, RecordKeepsPriorityTextsAndTheStateItWasReadWith)
{
    TAlarm a;
    a.id = 4;
    a.SetState(5);
    a.priority = 7;
    a.condition = "$Dev.P>100";
    a.message = test::Ansi("Moc za duża");
    platform::ByteWriter out;
    a.SaveToStream(out);
    std::vector<uint8_t> bytes = out.data();
    // The block {size 4, state, priority 7}: a new alarm writes state 0; a record of another
    // origin carries -3 there.
    const std::vector<uint8_t> block = {4, 0, 0, 0, 7, 0};
    const auto at = std::search(bytes.begin(), bytes.end(), block.begin(), block.end());
    ASSERT_NE(at, bytes.end()) << "the running state 5 was written";
    at[2] = 0xFD;
    at[3] = 0xFF;

    auto read = [](const std::vector<uint8_t>& record, TAlarm& into) {
        platform::ByteReader in(record.data(), record.size());
        uint32_t kind = 0;
        ASSERT_TRUE(in.u32(kind));
        EXPECT_EQ(kind, 10u);
        ASSERT_TRUE(into.LoadFromStream(in));
        EXPECT_TRUE(in.atEnd());
    };
    TAlarm b;
    read(bytes, b);
    EXPECT_EQ(b.id, 4);
    EXPECT_EQ(b.State(), -3);
    EXPECT_EQ(b.priority, 7);
    EXPECT_EQ(b.condition, a.condition);
    EXPECT_EQ(b.message, a.message);

    // Running, then saved: the bytes read.
    b.SetState(1);
    platform::ByteWriter again;
    b.SaveToStream(again);
    EXPECT_EQ(again.data(), bytes);

    std::unique_ptr<TZmienna> copy(b.Clone());
    auto* c = dynamic_cast<TAlarm*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->State(), 1);
    EXPECT_EQ(c->message, a.message);
    platform::ByteWriter copied;
    c->SaveToStream(copied);
    TAlarm d;
    read(copied.data(), d);
    EXPECT_EQ(d.State(), -3);
}

TEST(Alarm, TextWithoutTabIsTheCondition)
{
    struct Case {
        std::string text;
        const char* condition;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"$X>1", "$X>1", ""},
        {"$X>1\tA\tB", "$X>1", "A\tB"}, // cut at the first TAB only
        {"\t", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        platform::ByteWriter w;
        TZmienna head("A", "", 10);
        head.SaveToStream(w);
        w.u16(4);
        w.i16(1);
        w.i16(2);
        w.u16(static_cast<uint16_t>(c.text.size() + 1));
        w.bytes(c.text.data(), c.text.size());
        w.u8(0);
        platform::ByteReader in(w.data().data(), w.size());
        uint32_t kind = 0;
        in.u32(kind);
        TAlarm a;
        a.message = "old";
        ASSERT_TRUE(a.LoadFromStream(in));
        EXPECT_EQ(a.condition, c.condition);
        EXPECT_EQ(a.message, c.message);
    }
}

TEST(Alarm, CutRecordsFailWithoutOverrun)
{
    TAlarm a;
    a.condition = "$X>1";
    a.message = "m";
    platform::ByteWriter w;
    a.SaveToStream(w);
    for (size_t cut = 4; cut < w.size(); ++cut) {
        SCOPED_TRACE(cut);
        platform::ByteReader in(w.data().data(), cut);
        uint32_t kind = 0;
        in.u32(kind);
        TAlarm b;
        EXPECT_FALSE(b.LoadFromStream(in));
    }
}

} // namespace
} // namespace kalvero
