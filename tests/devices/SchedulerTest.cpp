// The scheduler's lists and cursors, and the polling thread: its lock, Stop waiting for a
// running step, faulty objects, and values read by another thread while polling runs.
#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/comm/Ports.h"
#include "kalvero/comm/Zadanie.h"
#include "kalvero/devices/Modbus.h"
#include "kalvero/model/Slownik.h"
#include "kalvero/model/ZmiennaNum.h"
#include "tests/devices/SimSlave.h"

namespace kalvero {
namespace {

// A top-level object that records its calls and answers from a script (then 0); "T" in the
// script throws, "B" blocks until released.
class TProbe : public TSlownik {
public:
    TProbe(char tag, int portNumber, std::string script) : TSlownik("P", "", 200), tag(tag), script(std::move(script))
    {
        port = portNumber;
    }
    int Update(double) override
    {
        calls.fetch_add(1);
        if (trace)
            trace->push_back(tag);
        const char c = next < script.size() ? script[next++] : '0';
        if (c == 'T')
            throw std::runtime_error("probe");
        if (c == 'B') {
            entered.store(true);
            std::unique_lock<std::mutex> l(m);
            cv.wait(l, [this] { return released; });
            finished.store(true);
        }
        return c == 'P' ? 25 : 0;
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> g(m);
            released = true;
        }
        cv.notify_all();
    }

    char tag;
    std::string script; // per call: '0' done, 'P' pending (25), 'T' throw, 'B' block
    size_t next = 0;
    std::string* trace = nullptr;
    std::atomic<int> calls{0};
    std::atomic<bool> entered{false}, finished{false};
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
};

struct ProbeSpec {
    char tag;
    int port;
    std::string script;
};

struct World {
    TSlownik root{"System", "", 1};
    std::vector<TProbe*> probes;
    std::string trace;

    explicit World(const std::vector<ProbeSpec>& specs)
    {
        int id = 0;
        for (const ProbeSpec& s : specs) {
            auto* p = new TProbe(s.tag, s.port, s.script);
            p->id = id++;
            p->trace = &trace;
            root.AddChild(p);
            probes.push_back(p);
        }
    }
};

// Runs `steps` steps and gives the calls of each, separated by "|" ("-" for none).
std::string RunSteps(World& w, TScheduler& s, int steps)
{
    std::string out;
    for (int i = 0; i < steps; ++i) {
        w.trace.clear();
        s.Step(0.0);
        out += w.trace.empty() ? "-" : w.trace;
        if (i + 1 < steps)
            out += "|";
    }
    return out;
}

TEST(Scheduler, TurnsAcrossListsAndSteps)
{
    struct Case {
        const char* name;
        std::vector<ProbeSpec> probes;
        int steps;
        const char* calls;
    };
    const std::vector<Case> cases = {
        {"objects returning 0 are called one per step, in turn, then from the first again",
         {{'A', 3, ""}, {'B', 3, ""}, {'C', 3, ""}}, 8, "-|A|B|C|A|B|C|A"},
        {"25 keeps the turn until something else comes back",
         {{'A', 3, "PP0"}, {'B', 3, ""}}, 6, "-|A|A|A|B|A"},
        {"lists advance side by side, in port order, internal list last",
         {{'I', 100, ""}, {'X', 7, "P"}, {'Y', 0, ""}, {'Z', 7, ""}}, 5, "-|YXI|YXI|YZI|YXI"},
        {"the view lists (port -1) and ports beyond 100 are never called",
         {{'V', -1, ""}, {'W', 101, ""}, {'A', 99, ""}}, 3, "-|A|A"},
        {"an object that throws passes the turn, the others go on",
         {{'A', 2, "T0"}, {'B', 2, ""}, {'C', 4, "TT"}}, 5, "-|AC|BC|AC|BC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w(c.probes);
        TScheduler s(w.root);
        EXPECT_EQ(RunSteps(w, s, c.steps), c.calls);
    }
}

TEST(Scheduler, RebuildTakesOneStepAndFollowsTheTree)
{
    World w({{'A', 5, ""}, {'B', 5, ""}});
    TScheduler s(w.root);
    for (int i = 0; i < TScheduler::ListCount; ++i)
        EXPECT_EQ(s.Cursor(i), TScheduler::CursorRebuild);
    EXPECT_EQ(RunSteps(w, s, 2), "-|A");
    EXPECT_EQ(s.Cursor(5), 1);
    EXPECT_EQ(s.Cursor(4), TScheduler::CursorEmpty);
    EXPECT_EQ(s.List(5).size(), 2u);

    // A new object appears in the tree while polling is stopped; the rebuild picks it up and
    // the lists start again at their first object.
    auto* c = new TProbe('C', 4, "");
    c->id = 10;
    c->trace = &w.trace;
    w.root.AddChild(c);
    EXPECT_EQ(RunSteps(w, s, 1), "B");
    s.RequestRebuild();
    EXPECT_EQ(RunSteps(w, s, 3), "-|CA|CB");
}

TEST(Scheduler, EditModeStepsDoNothing)
{
    World w({{'A', 0, ""}});
    TScheduler s(w.root);
    s.SetEditMode(true);
    EXPECT_EQ(RunSteps(w, s, 3), "-|-|-");
    EXPECT_EQ(s.Cursor(0), TScheduler::CursorRebuild);
    s.SetEditMode(false);
    EXPECT_EQ(RunSteps(w, s, 2), "-|A");
}

TEST(Scheduler, AFaultyObjectCountsAFailedPoll)
{
    World w({{'A', 1, "TTT"}, {'B', 1, ""}});
    TScheduler s(w.root);
    RunSteps(w, s, 7);
    EXPECT_EQ(s.FailedUpdates(), 3u);
    EXPECT_EQ(w.probes[0]->errorCount, 3);
    EXPECT_EQ(w.probes[1]->calls.load(), 3);
}

TEST(Scheduler, PortsWaitForTheirQuietDeadlinesInTheSameSteps)
{
    // Two generic Modbus devices on two ports, one step every 10 ms. Each port waits 10 ms of
    // quiet before each read as a deadline of its own: both ports send in the same steps, and
    // a step never sleeps (the simulated ports' pauses would move the clock).
    devtest::SimRig rig;
    TSlownik root("System", "", 1);
    std::vector<devtest::SimSlave*> slaves;
    for (int p = 0; p < 2; ++p) {
        devtest::SimSlave& slave = rig.AddSlave(p, ppRtuN81, 100);
        slave.delayMs = 2;
        slaves.push_back(&slave);
        auto* dev = new TModbus(1);
        dev->id = p;
        dev->port = p;
        dev->SetCommState(kCommOk);
        for (int reg = 0; reg < 3; ++reg) {
            TRegisterRow row{reg, 1, "v", "", 1.0f, 0.0f, nullptr, 0, 0};
            dev->AddChild(new TZmiennaNum(row, 1));
        }
        root.AddChild(dev);
    }
    TScheduler s(root);
    std::vector<int> sendSteps[2];
    for (int step = 0; step < 12; ++step) {
        size_t before[2] = {slaves[0]->log.size(), slaves[1]->log.size()};
        const int64_t t = rig.clock.monotonicMs();
        s.Step(rig.clock.now());
        EXPECT_EQ(rig.clock.monotonicMs(), t) << "step " << step << " waited";
        for (int p = 0; p < 2; ++p)
            if (slaves[size_t(p)]->log.size() > before[p])
                sendSteps[p].push_back(step);
        rig.clock.advanceMs(10);
    }
    // Step 0 builds the lists, step 1 plans the first block; then each read takes a step that
    // sets the deadline, one that sends and one that takes the reply.
    EXPECT_EQ(sendSteps[0], (std::vector<int>{3, 6, 9}));
    EXPECT_EQ(sendSteps[1], sendSteps[0]);
    EXPECT_EQ(devtest::ReadBlocks(slaves[0]->log, {3}), (std::vector<std::pair<int, int>>(3, {0, 3})));
}

bool WaitUntil(const std::function<bool()>& ready, int timeoutMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(PollingThread, StepsOnlyWhileActive)
{
    World w({{'A', 0, ""}});
    TScheduler s(w.root);
    TZadanie thread(s, 1);
    EXPECT_FALSE(thread.Active());
    thread.Start();
    ASSERT_TRUE(WaitUntil([&] { return w.probes[0]->calls.load() >= 3; }));
    thread.Stop();
    // Stop holds the thread's lock: no step runs after it returns.
    const int after = w.probes[0]->calls.load();
    const uint64_t steps = thread.Steps();
    EXPECT_FALSE(WaitUntil([&] { return w.probes[0]->calls.load() > after; }, 30));
    EXPECT_EQ(thread.Steps(), steps);
    thread.Start();
    EXPECT_TRUE(WaitUntil([&] { return w.probes[0]->calls.load() > after && thread.Steps() > steps; }));
    thread.Terminate();
    // After the body has ended Start and Stop only set the flag.
    thread.Stop();
    EXPECT_FALSE(thread.Active());
}

TEST(PollingThread, StopWaitsForTheRunningStep)
{
    World w({{'A', 0, "B"}});
    TScheduler s(w.root);
    TZadanie thread(s, 1);
    thread.Start();
    TProbe& probe = *w.probes[0];
    ASSERT_TRUE(WaitUntil([&] { return probe.entered.load(); }));

    std::atomic<bool> stopped{false};
    std::atomic<bool> finishedBeforeStop{false};
    std::thread gui([&] {
        thread.Stop();
        finishedBeforeStop.store(probe.finished.load());
        stopped.store(true);
    });
    // While the step is blocked inside the object, Stop cannot return.
    EXPECT_FALSE(WaitUntil([&] { return stopped.load(); }, 50));
    probe.Release();
    gui.join();
    EXPECT_TRUE(stopped.load());
    EXPECT_TRUE(finishedBeforeStop.load());
}

// Generic Modbus devices on simulated slaves polled by the real thread, while another thread
// reads their values, flags, time stamps and states without any lock.
TEST(PollingThread, ValuesReadWhilePollingRuns)
{
    devtest::SimRig rig;
    constexpr int kPorts = 3;
    constexpr int kDevices = 2; // per port
    constexpr int kVariables = 12;
    TSlownik root("System", "", 1);
    std::vector<TZmiennaNum*> vars;
    std::vector<TModbus*> devices;
    int id = 0;
    for (int p = 0; p < kPorts; ++p) {
        devtest::SimSlave& slave = rig.AddSlave(p, ppRtuN81, 100);
        slave.delayMs = 0;
        for (int d = 0; d < kDevices; ++d) {
            auto* dev = new TModbus(1);
            dev->id = id++;
            dev->port = p;
            dev->blockLimit = 5; // several blocks per cycle
            dev->SetCommState(kCommOk);
            for (int v = 0; v < kVariables; ++v) {
                const int reg = 100 * d + v;
                slave.holding[reg] = uint16_t(10 * reg + p);
                TRegisterRow row{reg, 1, "v", "", 0.5f, 1.0f, nullptr, 0, 0};
                auto* var = new TZmiennaNum(row, 1);
                dev->AddChild(var);
                vars.push_back(var);
            }
            root.AddChild(dev);
            devices.push_back(dev);
        }
    }

    auto expected = [&](size_t i) {
        const int p = int(i) / (kDevices * kVariables);
        const int reg = int(i) % (kDevices * kVariables) / kVariables * 100 + int(i) % kVariables;
        return 0.5 * (10 * reg + p) + 1.0;
    };

    // The reader takes what screens and servers take: values, flags, stamps and states. (The
    // numeric variable publishes its raw value for a moment before the scaled one, so single
    // reads are not compared here; the values are checked once polling has stopped.)
    std::atomic<bool> stop{false};
    std::atomic<int> seen{0};
    std::thread reader([&] {
        double sum = 0;
        while (!stop.load()) {
            for (TZmiennaNum* v : vars) {
                sum += v->Value() + v->TimeStamp();
                if (v->Flags() & zfValid)
                    seen.fetch_add(1);
            }
            for (TModbus* d : devices)
                sum += d->CommState();
        }
        EXPECT_TRUE(std::isfinite(sum));
    });

    TScheduler s(root);
    TZadanie thread(s, 1);
    thread.Start();
    // The manual clock moves as the test waits, so the ports' quiet deadlines pass; replies are
    // due at once, so no request times out.
    const bool allValid = WaitUntil([&] {
        rig.clock.advanceMs(1);
        for (TZmiennaNum* v : vars)
            if (!v->TestFlags(zfValid))
                return false;
        return true;
    });
    thread.Stop();
    stop.store(true);
    reader.join();
    EXPECT_TRUE(allValid);
    EXPECT_GT(seen.load(), 0);
    for (size_t i = 0; i < vars.size(); ++i)
        EXPECT_EQ(vars[i]->Value(), expected(i)) << i;
}

} // namespace
} // namespace kalvero
