/*
 * Tests DispatchEvents, which walks the system tree for objects marked zfChanged and passes each
 * to a TAlarmEventSink as an id, a state and a time, clearing the mark. The fixture adds alarms 0,
 * 3 and 4 to the alarm list and two dictionaries of kind 120 whose comm state is OK. Recorder
 * keeps the calls in order, so whole sequences can be compared.
 */
#include "kalvero/archive/EventDispatch.h"

#include <gtest/gtest.h>

#include <tuple>

#include "ArchiveWorld.h"
#include "kalvero/model/Alarm.h"

namespace kalvero::test {
namespace {

using Event = std::tuple<int32_t, int32_t, double>;

class Recorder : public TAlarmEventSink {
public:
    // Each call is stored as one tuple, in call order.
    void AlarmEvent(int32_t id, int32_t state, double t) override { events.emplace_back(id, state, t); }
    std::vector<Event> events;
};

class EventDispatchTest : public ::testing::Test {
protected:
    EventDispatchTest()
    {
        alarms = static_cast<TSlownik*>(world.sys.FindList(kKindAlarmList));
        for (int32_t id : {0, 3, 4}) {
            auto* a = new TAlarm();
            a->id = id;
            alarms->AddChild(a);
        }
        for (int32_t id : {6, 7}) {
            auto* d = new TSlownik("Dev", "", 120);
            d->id = id;
            d->SetCommState(kCommOk);
            world.sys.InsertAfter(d);
        }
    }

    TAlarm& Alarm(int32_t id) { return *static_cast<TAlarm*>(alarms->FindById(id)); }
    TSlownik& Dict(int32_t id) { return *static_cast<TSlownik*>(world.sys.FindById(id)); }

    ArchiveWorld world;
    TSlownik* alarms = nullptr;
    Recorder sink;
};

// Alarms report 1000 plus their id, dictionaries 100 plus theirs, and the trigger list reports
// 102. A no-link comm state reports 1 and OK reports 0. Alarm 0 changed state but is not marked,
// so it gives no event.
TEST_F(EventDispatchTest, ChangedObjectsBecomeEventsInTreeOrder)
{
    const double t = At(2024, 3, 11, 12);
    Alarm(3).SetState(1);
    Alarm(3).SetFlags(zfChanged, 1);
    Alarm(4).SetState(-2);
    Alarm(4).SetFlags(zfChanged, 1);
    Alarm(0).SetState(1); // state changed but not marked: no event
    alarms->SetFlags(zfChanged, 1);
    Dict(7).SetCommState(kCommNoLink);
    Dict(7).SetFlags(zfChanged, 1);
    Dict(6).SetFlags(zfChanged, 1); // back to good: 0
    world.List().SetCommState(kCommNoLink);
    world.List().SetFlags(zfChanged, 1);

    DispatchEvents(world.sys, t, &sink);
    // The order of the events follows the tree: the alarms of the marked list first, then the
    // dictionaries.
    const std::vector<Event> expected = {{1003, 1, t}, {1004, -2, t}, {102, 1, t}, {106, 0, t}, {107, 1, t}};
    EXPECT_EQ(sink.events, expected);
    for (TZmienna* o : {static_cast<TZmienna*>(alarms), static_cast<TZmienna*>(&Alarm(3)),
                        static_cast<TZmienna*>(&Dict(7)), static_cast<TZmienna*>(&world.List())})
        EXPECT_FALSE(o->TestFlags(zfChanged));

    // The marks were cleared by the first dispatch, so a second one reports nothing.
    sink.events.clear();
    DispatchEvents(world.sys, t, &sink);
    EXPECT_TRUE(sink.events.empty());
}

// Alarm 3 is marked but its list is not, so it is skipped and keeps its mark.
TEST_F(EventDispatchTest, AlarmsAreVisitedOnlyThroughTheirMarkedList)
{
    Alarm(3).SetState(1);
    Alarm(3).SetFlags(zfChanged, 1);
    DispatchEvents(world.sys, 1.0, &sink);
    EXPECT_TRUE(sink.events.empty());
    EXPECT_TRUE(Alarm(3).TestFlags(zfChanged));
}

TEST_F(EventDispatchTest, WithoutAnAlarmWindowNothingIsConsumed)
{
    alarms->SetFlags(zfChanged, 1);
    Alarm(0).SetFlags(zfChanged, 1);
    Dict(6).SetFlags(zfChanged, 1);
    // With a null sink nothing is reported and every mark stays for a later dispatch.
    DispatchEvents(world.sys, 1.0, nullptr);
    EXPECT_TRUE(alarms->TestFlags(zfChanged));
    EXPECT_TRUE(Alarm(0).TestFlags(zfChanged));
    EXPECT_TRUE(Dict(6).TestFlags(zfChanged));
}

} // namespace
} // namespace kalvero::test
