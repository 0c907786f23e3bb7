// Polling resuming after a stop (edit mode, a configuration opened): a value read before the
// stop, or computed from one, is held, so no archive sample, alarm decision or average takes it
// until it has been read again; set-points and values computed from nothing read go on at once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kalvero/comm/Zadanie.h"
#include "kalvero/model/Alarm.h"
#include "kalvero/model/ArchiveTrigger.h"
#include "kalvero/model/Average.h"
#include "kalvero/model/ConfigFile.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/PortRecord.h"
#include "kalvero/model/Formula.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/datetime/Clock.h"
#include "platform/datetime/DateTime.h"
#include "tests/support/TempDir.h"

namespace kalvero {
namespace {

constexpr int kArchivePeriodSeconds = 10;

double At(int h, int m, int s, int ms = 0)
{
    return platform::EncodeDate(2024, 3, 11) + platform::EncodeTime(h, m, s, ms);
}

int64_t Ms(double dateTime) { return platform::dateTimeToMs(dateTime); }

// A meter read on its own period, as a driver reads one: when the test makes it due, its poll
// step stores the reading into its register variable, stamps it, and computes its formula
// variable from what it has just read.
class TMeter : public TSlownik {
public:
    TMeter() : TSlownik("Meter", "", 200) { port = 3; }
    int Update(double now) override
    {
        if (!due)
            return 0;
        due = false;
        for (TZmienna* c = firstChild_; c; c = c->Next()) {
            c->Update(c->kind == kKindExpression ? c->GetValue(nullptr) : reading);
            c->SetTimeStamp(now);
        }
        return 0;
    }

    bool due = false;
    double reading = 0.0;
};

struct Sample {
    int32_t id;
    double time;
    double value;
};

// One source of every kind an archive trigger can take, a 10 s trigger on each, the meter, an
// average device and the scheduler, stepped every 100 ms on a manual clock. Samples are taken as
// the archive writer takes them.
class Plant {
public:
    // Sources in trigger-id order (trigger id = index + 1).
    static constexpr const char* kSources[] = {"$Meter.P", "$Meter.F", "$Exp.E", "$Exp.S",
                                               "$Exp.W",   "$Avg.M",   "$Avg.C"};

    Plant() : clock(At(10, 0, 0, 50))
    {
        SetFormulaClock(&clock);
        sys.NewProject();

        meter = new TMeter();
        meter->id = 6;
        sys.InsertAfter(meter);
        Add(*meter, "P", 1, kKindAnalog, nullptr);
        Add(*meter, "F", 2, kKindExpression, "$Meter.P*2");

        auto& values = List(kKindValuesList);
        Add(values, "E", 1, kKindExpression, "$Meter.P+1").SetFlags(zfWritable, 1);
        TZmiennaNum& s = Add(values, "S", 2, kKindExpression, nullptr);
        s.SetFlags(zfWritable, 1);
        s.Update(50.0);
        Add(values, "W", 3, kKindExpression, "#TIME*86400");

        auto* avg = new TAverage();
        avg->SetName("Avg");
        avg->id = 7;
        sys.InsertAfter(avg);
        Add(*avg, "M", 1, 1, "$Meter.P");             // the 10 s mean
        Add(*avg, "C", 2, kAverageCounter, "$Meter.P"); // its rises

        auto& archive = List(kKindArchiveList);
        archive.SetPeriod(kArchivePeriodSeconds);
        for (int32_t i = 0; i < int32_t(std::size(kSources)); ++i) {
            auto* t = new TZmiennaA();
            t->id = i + 1;
            t->source = kSources[i];
            t->mode = "TRUE";
            t->period = kArchivePeriodSeconds / 86400.0;
            archive.AddChild(t);
        }
    }
    ~Plant() { SetFormulaClock(nullptr); }

    TSlownik& List(int32_t kind) { return *static_cast<TSlownik*>(sys.FindList(kind)); }
    TZmiennaNum& Var(const char* path) { return *static_cast<TZmiennaNum*>(sys.FindByPath(path, 1)); }

    void RunUntil(double until)
    {
        while (clock.now() < until) {
            clock.advanceMs(100);
            scheduler.Step(clock.now());
            TakeSamples();
        }
    }
    // What the mode switch does to polling: edit mode stops it, run mode resumes it, and both
    // ask for the lists to be rebuilt.
    void Stop()
    {
        scheduler.SetEditMode(true);
        scheduler.RequestRebuild();
    }
    void Resume()
    {
        scheduler.SetEditMode(false);
        scheduler.RequestRebuild();
    }

    // The samples of the trigger on source taken after `from` (an index into samples).
    std::vector<Sample> SamplesOf(const char* source, size_t from) const
    {
        int32_t id = 0;
        for (int32_t i = 0; i < int32_t(std::size(kSources)); ++i)
            if (std::string(kSources[i]) == source)
                id = i + 1;
        std::vector<Sample> out;
        for (size_t i = from; i < samples.size(); ++i)
            if (samples[i].id == id)
                out.push_back(samples[i]);
        return out;
    }

    platform::ManualClock clock;
    TSystem sys;
    TMeter* meter = nullptr;
    TScheduler scheduler{sys};
    std::vector<Sample> samples;

private:
    static TZmiennaNum& Add(TSlownik& parent, const char* name, int32_t id, int32_t kind, const char* formula)
    {
        auto* v = new TZmiennaNum();
        v->SetName(name);
        v->id = id;
        v->kind = kind;
        v->AssignFormula(formula);
        parent.AddChild(v);
        return *v;
    }

    void TakeSamples()
    {
        TSlownik& archive = List(kKindArchiveList);
        if (!archive.TestFlags(zfValid))
            return;
        archive.SetFlags(zfValid, 0);
        for (TZmienna* t = archive.FirstChild(); t; t = t->Next()) {
            if (!t->TestFlags(zfValid))
                continue;
            t->SetFlags(zfValid, 0);
            samples.push_back({t->id, t->TimeStamp(), t->GetValue(nullptr)});
        }
    }
};

TEST(Resume, NoSampleTakesAValueReadBeforeTheStop)
{
    struct Case {
        const char* what;
        const char* source;
        bool atOnce;      // sampled at the return, before the meter is read again
        double first;     // the first sample after the return
        double tolerance;
    };
    const std::vector<Case> cases = {
        {"a variable the meter reads", "$Meter.P", false, 22, 0},
        {"a formula of the meter's dictionary", "$Meter.F", false, 44, 0},
        {"an expression computed from the meter", "$Exp.E", false, 23, 0},
        {"a set-point", "$Exp.S", true, 50, 0},
        // Seconds of the day at the list's first pass after the return at 10:00:53.2.
        {"an expression of the clock alone", "$Exp.W", true, 36053.5, 0.5},
        {"a 10 s mean of the meter", "$Avg.M", false, 22, 0},
        {"a count of the meter's rises", "$Avg.C", false, 1, 0},
    };

    Plant p;
    p.meter->reading = 11;
    p.meter->due = true;
    p.RunUntil(At(10, 0, 13, 200));
    ASSERT_FALSE(p.SamplesOf("$Meter.P", 0).empty());
    p.Stop();
    p.meter->reading = 22; // the plant moves on while nothing is read
    p.RunUntil(At(10, 0, 53, 200));
    const size_t stopped = p.samples.size();
    p.Resume();
    p.RunUntil(At(10, 0, 56));
    p.meter->due = true; // the meter's first read since the stop
    p.RunUntil(At(10, 1, 25));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Sample> after = p.SamplesOf(c.source, stopped);
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after.front().time < At(10, 0, 56), c.atOnce);
        EXPECT_NEAR(after.front().value, c.first, c.tolerance);
        // Held values are skipped, not sampled later: the next sample keeps to the grid.
        if (!c.atOnce) {
            EXPECT_EQ(Ms(after.front().time) % (kArchivePeriodSeconds * 1000), 0);
        }
    }
}

TEST(Resume, AnAlarmDecidesOnlyOnValuesReadAgain)
{
    Plant p;
    auto* alarm = new TAlarm();
    alarm->id = 1;
    alarm->condition = "$Meter.P>100";
    p.List(kKindAlarmList).AddChild(alarm);
    p.meter->reading = 11;
    p.meter->due = true;
    p.RunUntil(At(10, 0, 13, 200));
    ASSERT_EQ(alarm->GetValue(nullptr), 0);
    alarm->SetFlags(zfChanged, 0);

    p.Stop();
    alarm->condition = "$Meter.P>5"; // edited while stopped
    p.meter->reading = 3;           // and the plant is below the new limit
    p.RunUntil(At(10, 0, 53, 200));
    p.Resume();
    p.RunUntil(At(10, 0, 56));
    p.meter->due = true;
    p.RunUntil(At(10, 0, 58));
    // 11 would have raised it: an alarm the plant never had.
    EXPECT_EQ(alarm->GetValue(nullptr), 0);
    EXPECT_FALSE(alarm->TestFlags(zfChanged));

    p.meter->reading = 22;
    p.meter->due = true;
    p.RunUntil(At(10, 1, 0));
    EXPECT_EQ(alarm->GetValue(nullptr), 1);
    EXPECT_TRUE(alarm->TestFlags(zfChanged));
}

TEST(Resume, AHoldIsNeverStored)
{
    Plant p;
    p.meter->reading = 11;
    p.meter->due = true;
    p.RunUntil(At(10, 0, 5));
    p.Stop();
    const std::vector<uint8_t> before = EncodeConfig(p.sys, DefaultPortRecords());
    p.Resume();
    p.scheduler.Step(p.clock.now()); // the rebuild, which holds and calls nothing else
    ASSERT_TRUE(p.Var("$Meter.P").TestFlags(zfHeld));
    EXPECT_EQ(EncodeConfig(p.sys, DefaultPortRecords()), before);
}

TEST(Resume, OpeningAConfigurationArchivesItsRememberedSetPointsAtOnce)
{
    test_support::TempDir dir("resume");
    const std::string values = (dir.path() / "Exp.dat").string();
    {
        Plant before;
        before.meter->reading = 11;
        before.meter->due = true;
        before.Var("$Exp.S").Update(65.0); // the operator's last set-point
        before.RunUntil(At(10, 0, 5));
        ASSERT_TRUE(before.sys.SaveValues(values));
    }

    // The same configuration read anew, as "Otwórz..." reads it.
    Plant p;
    p.sys.InvalidateAllValues();
    ASSERT_EQ(p.sys.LoadValues(values), kValuesEnd);
    p.RunUntil(At(10, 0, 8));
    ASSERT_EQ(p.SamplesOf("$Exp.S", 0).size(), 1u);
    EXPECT_EQ(p.SamplesOf("$Exp.S", 0).front().value, 65);
    // The expression came back from Exp.dat as 12, computed from a reading of before.
    EXPECT_TRUE(p.SamplesOf("$Exp.E", 0).empty());

    p.meter->reading = 30;
    p.meter->due = true;
    p.RunUntil(At(10, 0, 15));
    ASSERT_EQ(p.SamplesOf("$Exp.E", 0).size(), 1u);
    EXPECT_EQ(p.SamplesOf("$Exp.E", 0).front().value, 31);
}

} // namespace
} // namespace kalvero
