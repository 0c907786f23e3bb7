// The driver engine through the Ambro driver: the poll template with block planning, the
// decimal point, error counting, the parameter tree, group reads, writes and value formats.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/devices/Ambro.h"
#include "kalvero/model/Average.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"
#include "tests/devices/DriverRig.h"
#include "tests/devices/SimSlave.h"

namespace kalvero {
namespace {

using devtest::Fault;
using Block = std::pair<int, int>; // first register, count

using devtest::Ansi;

struct AmbroRig : devtest::DriverRig<TAmbro> {
    explicit AmbroRig(bool variables = true, int32_t kind = kKindAmbro)
        : DriverRig(std::make_unique<TAmbro>("Ambro", "Regulator Ambro", kind), variables)
    {
    }
    std::vector<Block> Reads() const { return devtest::ReadBlocks(slave.log, {3}); }
    // The first step of a loaded device, then one period later a full cycle.
    std::vector<int> FirstCycle() { return rig.FirstCycle(*dev); }
};

TEST(AmbroPoll, BlockPlanning)
{
    struct Case {
        const char* name;
        std::vector<int> registers;
        int blockLimit;
        std::vector<Block> reads;
    };
    const std::vector<Case> cases = {
        {"gaps inside the limit are read and dropped", {4000, 4004, 4030}, 25, {{4000, 5}, {4030, 1}}},
        {"a register at the limit starts the next block", {4000, 4024, 4025}, 25, {{4000, 25}, {4025, 1}}},
        {"a block ends where its reply would overrun the data area", {4000, 4100, 4150}, 200, {{4000, 101}, {4150, 1}}},
        {"a second variable of one register waits for the next block", {4000, 4000, 4001}, 25, {{4000, 2}, {4000, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AmbroRig a(false);
        a.dev->blockLimit = c.blockLimit;
        for (int reg : c.registers) {
            a.Add(reg, 2);
            a.slave.holding[reg] = uint16_t(reg - 3000);
        }
        std::vector<int> results = a.FirstCycle();
        EXPECT_EQ(a.Reads(), c.reads);
        // Every step of the cycle keeps the turn but the last.
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results.back(), 0);
        for (size_t i = 0; i + 1 < results.size(); ++i)
            EXPECT_EQ(results[i], 25);
        for (TZmienna* v = a.dev->FirstChild(); v; v = v->Next()) {
            EXPECT_EQ(v->GetValue(nullptr), v->id - 3000) << v->id;
            EXPECT_GT(v->TimeStamp(), 0.0) << v->id;
        }
    }
}

TEST(AmbroPoll, FirstStepSendsNothingAndTheCycleFollowsOnePeriodLater)
{
    AmbroRig a;
    a.dev->SetPeriod(5);
    EXPECT_EQ(a.rig.Step(*a.dev), 0);
    EXPECT_TRUE(a.slave.log.empty());
    a.rig.Wait(4);
    EXPECT_EQ(a.rig.Step(*a.dev), 0);
    EXPECT_TRUE(a.slave.log.empty());
    a.rig.Wait(1);
    const double start = a.rig.clock.now();
    std::vector<int> results = a.rig.Cycle(*a.dev);
    EXPECT_EQ(a.Reads(), (std::vector<Block>{{4000, 8}}));
    // One step for the port's quiet time, one that sends, one that stores.
    EXPECT_EQ(results, (std::vector<int>{25, 25, 0}));
    // Each variable carries the time of the step that stored it.
    EXPECT_GT(a.Var(4000).TimeStamp(), start);
    EXPECT_EQ(a.Var(4000).TimeStamp(), a.Var(4007).TimeStamp());
    EXPECT_EQ(a.dev->CommState(), kCommOk);
}

TEST(AmbroPoll, DecimalPointFromTheStatusRegister)
{
    struct Case {
        uint16_t status;
        uint16_t pv;
        double expected;
    };
    const std::vector<Case> cases = {
        {0x0000, 1234, 1234}, {0x0020, 1234, 123.4}, {0x0040, 1234, 12.34},
        {0x0060, 1234, 1.234}, {0x0040, uint16_t(-1234), -12.34}, {0xFF9F, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        AmbroRig a;
        a.slave.holding[4002] = c.status;
        a.slave.holding[4004] = c.pv;
        a.slave.holding[4006] = 500;
        a.FirstCycle();
        EXPECT_DOUBLE_EQ(a.Var(4004).Value(), c.expected);
        EXPECT_EQ(a.dev->DecimalPoint(), (c.status >> 5) & 3);
        // Type 2 with scale 0.1 is unaffected by the decimal point.
        EXPECT_DOUBLE_EQ(a.Var(4006).Value(), 50.0);
    }
}

TEST(AmbroPoll, FailuresUntilNoLink)
{
    struct Case {
        const char* name;
        Fault fault;
        bool goodCycleFirst;
        size_t requestsUntilNoLink;
    };
    const std::vector<Case> cases = {
        {"timeouts right after loading", Fault::Silent, false, 3},
        {"timeouts after a good cycle", Fault::Silent, true, 4},
        {"exception replies after a good cycle", Fault::Exception, true, 4},
        {"replies of another address", Fault::WrongAddress, true, 4},
        {"replies with a bad check", Fault::BadCheck, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AmbroRig a;
        if (c.goodCycleFirst) {
            a.FirstCycle();
            a.rig.Wait(1);
        } else {
            a.rig.Step(*a.dev);
            a.rig.Wait(1);
        }
        ASSERT_EQ(a.dev->CommState(), kCommOk);
        a.dev->SetFlags(zfChanged, 0);
        const size_t before = a.slave.log.size();
        a.slave.fault = c.fault;
        std::vector<int> results = a.rig.Cycle(*a.dev);
        EXPECT_EQ(a.slave.log.size() - before, c.requestsUntilNoLink);
        EXPECT_EQ(results.back(), 0);
        EXPECT_EQ(a.dev->CommState(), kCommNoLink);
        EXPECT_TRUE(a.dev->TestFlags(zfChanged));
        for (TZmienna* v = a.dev->FirstChild(); v; v = v->Next())
            EXPECT_FALSE(v->TestFlags(zfValid));

        // Without link: nothing until a period has passed, then one attempt that gives up at
        // once.
        EXPECT_EQ(a.rig.Step(*a.dev), 0);
        EXPECT_EQ(a.slave.log.size() - before, c.requestsUntilNoLink);
        a.rig.Wait(1);
        EXPECT_EQ(a.rig.Cycle(*a.dev).back(), 0);
        EXPECT_EQ(a.slave.log.size() - before, c.requestsUntilNoLink + 1);

        // The device answers again: state 1 and a change event.
        a.slave.fault = Fault::None;
        a.dev->SetFlags(zfChanged, 0);
        a.rig.Wait(1);
        a.rig.Cycle(*a.dev);
        EXPECT_EQ(a.dev->CommState(), kCommOk);
        EXPECT_TRUE(a.dev->TestFlags(zfChanged));
        EXPECT_TRUE(a.Var(4000).TestFlags(zfValid));
    }
}

TEST(AmbroPoll, WallClockGoingBackDoesNotStopPolling)
{
    AmbroRig a;
    a.dev->SetPeriod(10);
    a.FirstCycle();
    const size_t before = a.slave.log.size();
    // The clocks go back an hour (the end of daylight saving time): the schedule runs on the
    // monotonic clock, the stamps follow the wall clock.
    const double back = a.rig.clock.now() - 1.0 / 24.0;
    a.rig.clock.set(back);
    a.rig.Wait(10);
    a.rig.Cycle(*a.dev);
    EXPECT_EQ(a.slave.log.size(), before + 1);
    EXPECT_GT(a.Var(4000).TimeStamp(), back);
    EXPECT_LT(a.Var(4000).TimeStamp(), back + 1.0 / 24.0);
    // A wall clock that jumps forward does not make it poll early either.
    a.rig.clock.set(a.rig.clock.now() + 1.0);
    EXPECT_EQ(a.rig.Step(*a.dev), 0);
    EXPECT_EQ(a.slave.log.size(), before + 1);
}

TEST(AmbroPoll, DeviceWithoutVariablesLosesItsLinkAtTheFourthDueStep)
{
    AmbroRig a(false);
    std::vector<int32_t> states;
    for (int due = 0; due < 5; ++due) {
        a.rig.Step(*a.dev);
        states.push_back(a.dev->CommState());
        a.rig.Wait(1);
    }
    EXPECT_EQ(states, (std::vector<int32_t>{kCommOk, kCommOk, kCommOk, kCommNoLink, kCommNoLink}));
    EXPECT_TRUE(a.slave.log.empty());
}

TEST(AmbroPoll, DisabledAndTestMode)
{
    AmbroRig a;
    a.dev->SetFlags(zfDisabled, 1);
    a.rig.Wait(1);
    EXPECT_EQ(a.rig.Step(*a.dev), 0);
    a.dev->SetFlags(zfDisabled, 0);

    SetTestModeEnabled(true);
    a.dev->SetCommState(kCommNoLink);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a.rig.Step(*a.dev), 0);
    SetTestModeEnabled(false);
    EXPECT_TRUE(a.slave.log.empty());
    EXPECT_EQ(a.dev->CommState(), kCommOk);
    for (TZmienna* v = a.dev->FirstChild(); v; v = v->Next()) {
        ASSERT_TRUE(v->TestFlags(zfValid));
        // Raw 0.00 to 99.99 through the variable's scale.
        auto* n = dynamic_cast<TZmiennaNum*>(v);
        EXPECT_GE(n->Value(), 0.0);
        EXPECT_LE(n->Value(), 99.99 * n->ScaleFactor() + 1e-9);
    }
}

TEST(AmbroTree, ParamNames)
{
    struct Case {
        int32_t kind;
        int index;
        int result;
        const char* name; // UTF-8
    };
    const std::vector<Case> cases = {
        {kKindAmbro, 0, 1, "Konfiguracja"},
        {kKindAmbro, 1, 2, "Rodzaj wejścia"},
        {kKindAmbro, 33, 2, "Kod bezpieczeństwa do menu konfiguracji "},
        {kKindAmbro, 34, 0, ""},
        {kKindAmbro, 100, 1, "Parametry regulacji"},
        {kKindAmbro, 124, 2, "Kod bezp. do menu parametrów regulacji"},
        {kKindAmbro, 125, 0, ""},
        {kKindAmbro, 208, 2, "Sygnał sterujący wyjścia 2"},
        {kKindAmbro, 300, 0, ""},
        {kKindAmbro, -1, 0, ""},
        {kKindAmbro, 1000000, 0, ""},
        // A kind the driver does not know: every node hidden.
        {999, 0, 3, ""},
        {999, 5, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        TAmbro dev("Ambro", "", c.kind);
        std::string name = "stale";
        EXPECT_EQ(dev.ParamName(c.index, name), c.result);
        EXPECT_EQ(name, Ansi(c.name));
    }
}

// Parameter caches belong to the class's tables: every test starts them from a group read.
TEST(AmbroTree, GroupReadAndFormats)
{
    AmbroRig a;
    // Group 0 starts at 4008; group 2 holds the status register 4002 (decimal point).
    a.slave.holding[4008] = 1;     // Rodzaj wejścia: "Pt1000"
    a.slave.holding[4009] = 125;   // tenths: 12.5 Ohm
    a.slave.holding[4013] = 1234;  // decimal point
    a.slave.holding[4035] = 19;    // last entry of its list
    a.slave.holding[4040] = 9999;
    a.slave.holding[4002] = 0x0040;

    std::string value, second;
    a.dev->ReadParam(200, value, &second); // group 2: decimal point 2
    EXPECT_EQ(a.dev->DecimalPoint(), 2);
    a.dev->ReadParam(0, value, &second);
    EXPECT_EQ(a.slave.log.size(), 2u);
    EXPECT_EQ(a.Reads(), (std::vector<Block>{{4000, 8}, {4008, 33}}));

    struct Case {
        int index;
        const char* value;  // UTF-8
        const char* second; // UTF-8: the unit, or the list on a list request
    };
    const std::vector<Case> cases = {
        {1, "Pt1000", ""},
        {2, "12.5", "Ohm"},
        {6, "12.34", ""},
        {28, "shif", ""},
        {33, "9999", ""},
        {12, "0.0", "s"},
        {-3, "automatyczna", "automatyczna\rręczna"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        a.dev->ReadParam(c.index, value, &second);
        EXPECT_EQ(value, Ansi(c.value));
        EXPECT_EQ(second, Ansi(c.second));
    }
    // The second output may be absent.
    a.dev->ReadParam(2, value, nullptr);
    EXPECT_EQ(value, "12.5");

    // A second device of the class never shows the first one's values.
    AmbroRig other;
    other.dev->ReadParam(2, value, nullptr);
    EXPECT_EQ(value, "0.0");
    other.slave.fault = Fault::Silent;
    other.dev->ReadParam(0, value, nullptr);
    for (int index : {1, 2, 6, 33}) {
        other.dev->ReadParam(index, value, &second);
        EXPECT_EQ(value, "????") << index;
        EXPECT_EQ(second, "") << index;
    }
}

TEST(AmbroTree, NothingIsReadWithoutLink)
{
    AmbroRig a;
    a.dev->SetCommState(kCommNoLink);
    std::string value = "x", second = "y";
    a.dev->ReadParam(0, value, &second);
    a.dev->ReadParam(1, value, &second);
    EXPECT_EQ(value, "");
    EXPECT_EQ(second, "");
    EXPECT_TRUE(a.slave.log.empty());
}

TEST(AmbroTree, Writes)
{
    struct Case {
        const char* name;
        int index;
        const char* text; // UTF-8
        int status;
        int message;     // string id; 0 empty, -1 untouched
        int sent;        // the register value written, or -1 for no write
        int reg = 0;
    };
    const std::vector<Case> cases = {
        {"pick list text, numbered from the minimum", 1, "Pt1000", 1, 0, 1, 4008},
        {"a text in no entry", 1, "Pt99", 33, 50002, -1},
        {"tenths", 2, "12.5", 1, 0, 125, 4009},
        {"tenths above the maximum", 2, "20.1", 33, 50002, -1},
        {"decimals rounded, not truncated", 2, "2.3", 1, 0, 23, 4009},
        {"decimal point 1", 101, "-12.3", 1, 0, 0xFF85, 4041},
        {"within the range but beyond a 16-bit register", 206, "9999.9", 33, 50002, -1},
        {"not a number", 2, "12,5", 33, 50002, -1},
        {"empty text", 2, "", 33, 50002, -1},
        {"a whole number", 24 + 100, "1234", 1, 0, 1234, 4064},
        {"item 0 names no parameter", 100, "5", 9, 50003, -1},
        {"item past the group's items", 40, "5", 9, 50003, -1},
        {"group out of range", 300, "5", 0, -1, -1},
        {"value write to a variable", -4004, "5", 0, 50006, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AmbroRig a;
        a.dev->SetDecimalPoint(1);
        std::string message = "untouched";
        EXPECT_EQ(a.dev->WriteParam(c.index, Ansi(c.text).c_str(), message), c.status);
        if (c.message == -1) {
            EXPECT_EQ(message, "untouched");
        } else if (c.message == 50006) {
            EXPECT_EQ(message, Ansi("Opcja niedostępna dla Ambro"));
        } else if (c.message) {
            EXPECT_EQ(message, LoadStr(c.message));
        } else {
            EXPECT_EQ(message, "");
        }
        if (c.sent < 0) {
            EXPECT_TRUE(a.slave.log.empty());
            continue;
        }
        ASSERT_EQ(a.slave.log.size(), 1u);
        const devtest::Request& r = a.slave.log[0];
        EXPECT_EQ(r.function, 6);
        EXPECT_EQ(r.reg, c.reg);
        EXPECT_EQ(a.slave.Holding(c.reg), uint16_t(c.sent));
        // The cache holds the raw value written, so the next display shows it without a read.
        std::string shown;
        a.dev->ReadParam(c.index, shown, nullptr);
        EXPECT_EQ(shown, Ansi(c.text));
    }
}

TEST(AmbroTree, WritesRefusedOrUnconfirmed)
{
    AmbroRig a;
    std::string message;
    a.dev->SetCommState(kCommNoLink);
    EXPECT_EQ(a.dev->WriteParam(2, "12.5", message), 0);
    EXPECT_EQ(message, LoadStr(50007));
    EXPECT_TRUE(a.slave.log.empty());

    a.dev->SetCommState(kCommOk);
    a.slave.fault = Fault::Exception;
    EXPECT_EQ(a.dev->WriteParam(2, "12.5", message), 9);
    EXPECT_EQ(message, LoadStr(50003));
    EXPECT_EQ(a.slave.log.size(), 1u);
}

TEST(AmbroDriver, ModelsCloneAndTypes)
{
    struct Case {
        int32_t kind;
        size_t variables;
    };
    for (const Case& c : std::vector<Case>{{kKindAmbro, 8}, {131, 0}}) {
        TAmbro dev("Ambro", "", c.kind);
        dev.CreateVariables();
        size_t n = 0;
        for (TZmienna* v = dev.FirstChild(); v; v = v->Next())
            ++n;
        EXPECT_EQ(n, c.variables) << c.kind;
    }

    TAmbro dev("Ambro", "Regulator", kKindAmbro);
    dev.CreateVariables();
    // The rows' type words carry model bits: the variables get the data type alone.
    EXPECT_EQ(dev.FindById(4004)->kind, 4);
    EXPECT_EQ(dynamic_cast<TZmiennaNum*>(dev.FindById(4007))->unit, "%");
    EXPECT_STREQ(dev.FindById(4003)->Description(), Ansi("Status błędów").c_str());
    EXPECT_EQ(dev.address, 1u);
    EXPECT_EQ(dev.blockLimit, 25);
    EXPECT_EQ(dev.firstRegister, 4000u);
    EXPECT_EQ(dev.blockRegisters, 8);
    dev.address = 7;
    dev.SetDecimalPoint(3);
    std::unique_ptr<TZmienna> copy(dev.Clone());
    auto* d = dynamic_cast<TAmbro*>(copy.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->address, 7u);
    EXPECT_EQ(d->DecimalPoint(), 3);
    EXPECT_EQ(d->ModelMask(), 256);
    EXPECT_NE(d->serial, dev.serial);
    EXPECT_EQ(d->PollCursor(), nullptr);
    EXPECT_EQ(d->FindById(4005)->Parent(), d);

    std::string names;
    dev.DataTypeNames(names);
    EXPECT_EQ(names, "unsigned int\rint\rint\rpint\rint\rint\rint\rint");
}

} // namespace
} // namespace kalvero
