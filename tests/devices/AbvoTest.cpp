// The Abvo family of network meters on a simulated slave: tables, a poll cycle and the
// parameter tree of every model, the family's own formats and writes, ValueWithUnit and the
// LinkTCP branch.
#include <bit>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/comm/Ports.h"
#include "kalvero/devices/Abvo.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"
#include "tests/devices/DriverRig.h"
#include "tests/devices/Conformance.h"
#include "tests/devices/LinkPeer.h"
#include "tests/devices/SimSlave.h"
#include "tests/devices/TableCheck.h"

namespace kalvero {
namespace {

using devtest::Ansi;

// One row per model: its kind, how many variables CreateVariables makes for it, and the parameter
// groups its dialog should show.
struct Model {
    int32_t kind;
    size_t variables;
    std::set<int> groups; // the groups the parameter dialog shows
};

// Adds first to last inclusive to more and returns the union, so calls can nest to build gapped
// sets.
std::set<int> Range(int first, int last, std::set<int> more = {})
{
    for (int g = first; g <= last; ++g)
        more.insert(g);
    return more;
}

// A static table built once; both the table check and the conformance test go through every row.
const std::vector<Model>& Models()
{
    static const std::vector<Model> models = {
        {kKindAbvo, 40, Range(10, 23, {0, 1, 2, 3, 4})},
        {kKindQuila, 40, Range(5, 22, Range(24, 29))},
        {kKindAbvo138, 40, Range(10, 23, {0, 1, 2, 3, 4})},
        {kKindQuilaA, 40, Range(10, 22, Range(24, 29, Range(35, 39)))},
        {kKindAbvoA, 40, Range(10, 23, Range(31, 34))},
        {kKindHudra, 33, {10, 30}},
        {kKindHudraHar, 39, Range(40, 48, {10})},
        {kKindNevrik, 38, Range(49, 52)},
    };
    return models;
}

using devtest::FloatBits;

// A driver rig around a TAbvo of the given kind on a simulated slave.
struct AbvoRig : devtest::DriverRig<TAbvo> {
    explicit AbvoRig(int32_t kind = kKindAbvo)
        : DriverRig(std::make_unique<TAbvo>("M", "", kind), true)
    {
    }
    // A float in a register number of the float area.
    void Float(int reg, float v) { slave.wide[reg] = FloatBits(v); }
};

// An empty list of complaints means every model's table matches its variable count.
TEST(AbvoTables, Sound)
{
    std::vector<devtest::ModelRows> rows;
    for (const Model& m : Models())
        rows.push_back({m.kind, m.variables});
    EXPECT_EQ(devtest::CheckFamilyTables(AbvoFamily(), {rows, 53}), std::vector<std::string>{});
}

// Every model: one poll cycle, the tree the dialog shows, every writable item written back as
// shown, every read-only item refused.
TEST(AbvoConformance, EveryModel)
{
    // For each model: one poll cycle with each register seeded from its own area, then a walk of
    // the parameter tree whose shown groups must equal the model's set.
    for (const Model& m : Models()) {
        SCOPED_TRACE(m.kind);
        AbvoRig a(m.kind);
        EXPECT_EQ(devtest::CheckPollCycle(a.rig, a.slave, *a.dev, devtest::SeedByOwnArea), std::vector<std::string>{});
        std::vector<int> shown;
        EXPECT_EQ(devtest::CheckParameterTree(a.slave, *a.dev, shown), std::vector<std::string>{});
        EXPECT_EQ(std::set<int>(shown.begin(), shown.end()), m.groups);
    }
}

// Which registers exist depends on the kind: for example 7533 exists for a Hudra but 7532 does
// not, and unknown kind 999 gets none.
TEST(AbvoEdges, VariablesOfTheSmallerModels)
{
    struct Case {
        int32_t kind;
        int reg;
        bool present;
    };
    const std::vector<Case> cases = {
        {kKindHudra, 7532, false}, {kKindHudra, 7612, false}, {kKindHudra, 7533, true},
        {kKindHudraHar, 7541, true}, {kKindHudraHar, 7546, true}, {kKindHudraHar, 7612, false},
        {kKindNevrik, 7556, true}, {kKindNevrik, 7559, true}, {kKindNevrik, 7612, false},
        {kKindAbvo, 7617, true}, {kKindAbvo, 7541, false}, {999, 7500, false},
    };
    for (const Case& c : cases) {
        TAbvo dev("M", "", c.kind);
        dev.CreateVariables();
        EXPECT_EQ(dev.FindById(c.reg) != nullptr, c.present) << c.kind << " " << c.reg;
    }
    // A kind the family does not know: every node hidden.
    TAbvo unknown("M", "", 999);
    std::string name;
    // A node of an unknown kind reports type 3, the type the comment calls hidden.
    EXPECT_EQ(unknown.ParamName(1000, name), 3);
    // Nevrik reads in blocks of at most 60, the Abvo in blocks of at most 50.
    EXPECT_EQ(TAbvo("M", "", kKindNevrik).blockLimit, 60);
    EXPECT_EQ(TAbvo("M", "", kKindAbvo).blockLimit, 50);
}

TEST(AbvoEdges, NevrikCountersOverTwoRegisters)
{
    AbvoRig a(kKindNevrik);
    std::string name;
    // The two hidden halves give type 4, while 4916 itself is a visible value with a name.
    EXPECT_EQ(a.dev->ParamName(4917, name), 4); // EcL
    EXPECT_EQ(a.dev->ParamName(4919, name), 4); // EbL
    EXPECT_EQ(a.dev->ParamName(4916, name), 2);
    EXPECT_EQ(name, Ansi("Vavizoz czynna[kWh]"));
    a.slave.holding[4015] = 1;
    a.slave.holding[4016] = 2;
    // Reads the group so that 4916's registers are fetched.
    a.Read(4900);
    // Registers 4015 and 4016 form one 32-bit value, 1 × 65536 + 2 = 65538, shown in tenths as
    // 6553.8.
    EXPECT_EQ(a.Read(4916), "6553.8");
    // Written back whole: both halves in one request.
    EXPECT_EQ(a.Write(4916, "13107.6"), 1);
    // 13107.6 is 131076, that is 2 × 65536 + 4, sent as one function 16 request for both
    // registers.
    ASSERT_EQ(a.slave.log.back().function, 16);
    EXPECT_EQ(a.slave.log.back().count, 2);
    EXPECT_EQ(a.slave.Holding(4015), 2);
    EXPECT_EQ(a.slave.Holding(4016), 4);
    EXPECT_EQ(a.Read(4916), "13107.6");
    // The access code is never shown and never kept in parameter files.
    EXPECT_EQ(a.Read(4901), "****");
    EXPECT_FALSE(a.dev->SavedInParamFile(4901));
    EXPECT_TRUE(a.dev->SavedInParamFile(4902));
    EXPECT_EQ(a.Write(4901, "123"), 1);
    EXPECT_EQ(a.slave.Holding(4000), 123);
}

TEST(AbvoEdges, ListsCountedFromTheItemsMinimum)
{
    struct Case {
        const char* name;
        int index;
        uint16_t device;   // read
        const char* shown; // UTF-8
        const char* text;  // written
        int status;
        int sent; // -1: nothing sent
    };
    // Item index i lives in holding register 4000 + i - 1. Shown text is picked by raw value, so
    // in the Po_n list 36 shows "EnB" and "EnS" sends 37. Text not in the list returns 33 and
    // sends nothing, and a raw value past the list shows "".
    const std::vector<Case> cases = {
        {"Po_n 36", 6, 36, "EnB", "EnS", 1, 37},
        {"Po_n none", 6, 0, "---", "---", 1, 0},
        {"PI_n 40", 8, 40, "EnSz", "EnPz", 1, 38},
        {"a list from 0", 3, 34, "Pav", "U1", 1, 1},
        {"a text in no list", 6, 35, "EnP", "EnX", 33, -1},
        {"a value past the list", 3, 99, "", "Pav", 1, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AbvoRig a;
        a.slave.holding[4000 + c.index - 1] = c.device;
        a.Read(0);
        EXPECT_EQ(a.Read(c.index), Ansi(c.shown));
        const size_t before = a.slave.log.size();
        EXPECT_EQ(a.Write(c.index, Ansi(c.text)), c.status);
        if (c.sent < 0) {
            EXPECT_EQ(a.slave.log.size(), before);
            continue;
        }
        EXPECT_EQ(a.slave.log.back().function, 16);
        EXPECT_EQ(a.slave.Holding(4000 + c.index - 1), c.sent);
    }
    // The list request gives the whole list.
    AbvoRig a;
    a.Read(0);
    std::string text, list;
    // A negative index asks for the item's whole pick list as one CR-separated text.
    a.dev->ReadParam(-6, text, &list);
    EXPECT_EQ(list, "---\rEnP\rEnB\rEnS");
}

TEST(AbvoEdges, ReadOnlyGroupsAndRefusals)
{
    struct Case {
        const char* name;
        int32_t kind;
        int index;
        const char* text;
        int status;
        int message;
    };
    // Statuses and message ids as they stand: read-only groups give 16 with 50004, and
    // out-of-range or non-numeric text gives 33 with 50002. An index past the tree gives 0 and
    // leaves the message alone, an item past its group gives 9 with 50003, and no case sends
    // anything.
    const std::vector<Case> cases = {
        {"measured values", kKindAbvo, 1001, "1", 16, 50004},
        {"extreme times", kKindQuila, 2905, "1", 16, 50004},
        {"tariffs", kKindQuila, 2412, "1", 16, 50004},
        {"HudraHar harmonics", kKindHudraHar, 4725, "1", 16, 50004},
        {"Nevrik extremes", kKindNevrik, 5120, "1", 16, 50004},
        {"Nevrik measured values", kKindNevrik, 5234, "1", 16, 50004},
        {"above the maximum", kKindAbvo, 1, "20001", 33, 50002},
        {"below the minimum", kKindAbvo, 2, "0", 33, 50002},
        {"not a number", kKindAbvo, 1, "x", 33, 50002},
        {"group past the tree", kKindAbvo, 5301, "1", 0, -1},
        {"item past the group", kKindAbvo, 18, "1", 9, 50003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AbvoRig a(c.kind);
        std::string message = "untouched";
        EXPECT_EQ(a.Write(c.index, Ansi(c.text), &message), c.status);
        EXPECT_EQ(message, c.message < 0 ? std::string("untouched") : LoadStr(c.message));
        EXPECT_TRUE(a.slave.log.empty());
    }
    // Without a link a write gives 0 with message 50007, a read gives empty text, and nothing
    // reaches the slave.
    AbvoRig a;
    a.dev->SetCommState(kCommNoLink);
    std::string message;
    EXPECT_EQ(a.Write(1, "5", &message), 0);
    EXPECT_EQ(message, LoadStr(50007));
    EXPECT_EQ(a.Read(1), "");
    EXPECT_TRUE(a.slave.log.empty());
}

TEST(AbvoEdges, ValueWritesByType)
{
    struct Case {
        int type;
        float scale;
        const char* text;
        int status;
        int registers; // sent
        std::vector<uint16_t> words;
        double shown;
    };
    // Traced example: type 2 with scale 0.1 turns "-1.5" into raw -15, one register 0xFFF1. Type 8
    // sends the low word of 2.5f first, and type 10 is refused with status 0. A scale of 0 makes
    // the write fail with 33 and nothing sent.
    const std::vector<Case> cases = {
        {7, 1, "12.3", 1, 2, {0, 123}, 12.3},
        {2, 0.1f, "-1.5", 1, 1, {0xFFF1}, -1.5},
        {3, 1, "70000", 1, 1, {0x0001, 0x1170}, 70000},
        {4, 2, "5", 1, 1, {0x4020, 0x0000}, 5},
        {8, 1, "2.5", 1, 2, {0x0000, 0x4020}, 2.5},
        {10, 1, "1", 0, 0, {}, 0},
        {2, 0, "1", 33, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        devtest::SimRig rig;
        devtest::SimSlave& slave = rig.AddSlave(0);
        TAbvo dev("M", "", kKindAbvo);
        dev.port = 0;
        // One numeric variable at register 4100, writable within ±1e6; the negative index below
        // addresses it.
        TRegisterRow row{4100, uint32_t(c.type), "v", "", c.scale, 0.0f, nullptr, 0, 0};
        auto* v = new TZmiennaNum(row, c.type);
        v->SetFlags(zfWritable, 1);
        v->minimum = -1e6;
        v->maximum = 1e6;
        dev.AddChild(v);
        std::string message;
        EXPECT_EQ(dev.WriteParam(-4100, c.text, message), c.status);
        if (c.status != 1) {
            EXPECT_TRUE(slave.log.empty());
            continue;
        }
        ASSERT_EQ(slave.log.size(), 1u);
        EXPECT_EQ(slave.log[0].function, 16);
        EXPECT_EQ(slave.log[0].count, c.registers);
        std::vector<uint16_t> words;
        // Rebuilds each 16-bit register from the request's data bytes, high byte first.
        for (size_t i = 0; i + 1 < slave.log[0].data.size(); i += 2)
            words.push_back(uint16_t(slave.log[0].data[i] << 8 | slave.log[0].data[i + 1]));
        EXPECT_EQ(words, c.words);
        EXPECT_NEAR(v->Value(), c.shown, 1e-9);
    }
}

TEST(AbvoEdges, DateTimesOfTheExtremes)
{
    struct Case {
        int32_t seconds;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {1700000000, "23/11/14 16:13"},
        {1690000000, "23/07/21 23:26"},
        {1678608000, "23/03/12 03:00"},
        {0, ""},
    };
    for (const Case& c : cases) {
        AbvoRig a(kKindQuila);
        a.slave.wide[7844] = uint32_t(c.seconds);
        a.Read(2500);
        EXPECT_EQ(a.Read(2501), c.shown) << c.seconds;
        std::string value, name;
        a.dev->ValueWithUnit(2501, value, name);
        EXPECT_EQ(value, c.shown);
        EXPECT_EQ(name, "U1min");
    }
}

TEST(AbvoEdges, ValueWithUnit)
{
    AbvoRig a(kKindHudraHar);
    for (int k = 0; k < 25; ++k)
        a.Float(7547 + k, 1.0f + float(k) / 8.0f);
    std::string value, name;
    // A group node gives no value (at least 1e20), but it fetches its 25 float registers from 7547
    // in one read.
    EXPECT_GE(a.dev->ValueWithUnit(4200, value, name), 1e20);
    ASSERT_EQ(devtest::ReadBlocks(a.slave.log, {3}), (std::vector<std::pair<int, int>>{{7547, 25}}));
    // The HudraHar's group 42 fills the rows that index 1303 names, whatever the model.
    EXPECT_DOUBLE_EQ(a.dev->ValueWithUnit(1303, value, name), 1.25);
    // Index 1303 reads the same rows: 7547 + 2 holds 1 + 2/8 = 1.25, shown with "%".
    EXPECT_EQ(value, "1.25 %");
    EXPECT_EQ(name, "HarU1_3");
    EXPECT_DOUBLE_EQ(a.dev->ValueWithUnit(4203, value, name), 1.25);

    // Measured values with the four-step precision and their units.
    struct Case {
        float device;
        const char* shown;
    };
    // Four precision steps traced: 0.1234 shows three decimals, 5.678 shows two, 230.46 shows one
    // and 12345.6 shows none. Each gets the unit, and the name is U1.
    for (const Case& c : std::vector<Case>{{0.1234f, "0.123 V"}, {5.678f, "5.68 V"}, {230.46f, "230.5 V"}, {12345.6f, "12346 V"}}) {
        a.Float(7500, c.device);
        a.dev->ValueWithUnit(1000, value, name);
        a.dev->ValueWithUnit(1001, value, name);
        EXPECT_EQ(value, c.shown);
        EXPECT_EQ(name, "U1");
        // Read gives the same text without the two unit characters " V".
        EXPECT_EQ(a.Read(1001), std::string(c.shown).substr(0, std::string(c.shown).size() - 2));
    }
    // A failed read, no link, an item past the group: no value and empty texts.
    a.slave.fault = devtest::Fault::Silent;
    // With a silent slave the group read fails, so the item has no value and empty text; an item
    // past the group also has no value.
    a.dev->ValueWithUnit(4200, value, name);
    EXPECT_GE(a.dev->ValueWithUnit(4203, value, name), 1e20);
    EXPECT_EQ(value, "");
    EXPECT_GE(a.dev->ValueWithUnit(4226, value, name), 1e20);
    // No link gives no value and an empty name as well.
    a.dev->SetCommState(kCommNoLink);
    EXPECT_GE(a.dev->ValueWithUnit(4203, value, name), 1e20);
    EXPECT_EQ(name, "");
}

TEST(AbvoEdges, HarmonicGroups)
{
    THarmonicGroups g{};
    ASSERT_TRUE(HarmonicGroupsOf(kKindHudraHar, g));
    EXPECT_EQ(g.distortion, 41);
    EXPECT_EQ(g.harmonics[5], 47);
    // The Abvo and Quila models share distortion group 11 and harmonics from group 13, HudraHar
    // has its own, and Hudra and Nevrik have none.
    for (int32_t kind : {kKindAbvo, kKindQuila, kKindAbvoA, kKindQuilaA, kKindAbvo138}) {
        ASSERT_TRUE(HarmonicGroupsOf(kind, g)) << kind;
        EXPECT_EQ(g.distortion, 11);
        EXPECT_EQ(g.harmonics[0], 13);
    }
    EXPECT_FALSE(HarmonicGroupsOf(kKindHudra, g));
    EXPECT_FALSE(HarmonicGroupsOf(kKindNevrik, g));
}

// The meter on a LinkTCP port: one value request for the whole dictionary per period.
struct LinkCase {
    const char* name;
    int lineLength; // characters of each value line, or 0 for a reply without value lines
    bool communicating;
};

TEST(AbvoLink, OneRequestPerPeriodAndEmptyRepliesFail)
{
    const std::vector<LinkCase> cases = {
        {"a reply of 1003 characters is read whole", 24, true},
        {"a reply longer than the port's receive ring is read whole", 200, true},
        {"a reply without value lines", 0, false},
    };
    // Each case gets a fresh port index (3, 4, 5) so that none reuses a connection left from the
    // case before.
    int portIndex = 2;
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A port of its own per case: none inherits the connection of the case before.
        ++portIndex;
        // The reply is "%1" and then 40 CR-separated value lines, each 1.25 padded with zeros up
        // to the case's length, so every value still reads as 1.25; with length 0 there are no
        // value lines.
        std::string reply = "%1";
        std::string line = "1.25";
        while (c.lineLength && int(line.size()) < c.lineLength)
            line += '0';
        for (int i = 0; c.lineLength && i < 40; ++i)
            reply += "\r" + line;
        devtest::SimRig rig;
        devtest::LinkPeer peer(reply);
        // The port is pointed at the local peer over LinkTCP with a 300 ms timeout.
        TPortSettings s = TPortSettings::Defaults(portIndex);
        s.protocol = ppLinkTcp;
        s.lineMode = lmSocket;
        s.timeout = 300;
        s.socketPort = peer.port;
        s.SetHost("127.0.0.1");
        Ports[portIndex].StoreSettings(s);

        TAbvo dev("M", "", kKindAbvo);
        dev.port = portIndex;
        dev.SetPeriod(1);
        dev.CreateVariables();
        dev.InvalidateValues();
        dev.SetCommState(kCommOk);
        // Steps in real time for the socket; the manual clock moves a little with each.
        auto runUntil = [&](const std::function<bool()>& done) {
            // Steps for up to 5 seconds of real time, moving the manual clock 2 ms each step so
            // the socket can progress.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!done() && std::chrono::steady_clock::now() < end) {
                rig.clock.advanceMs(2);
                dev.Update(rig.clock.now());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return done();
        };
        // The first call starts the connection, which is not up yet: the exchange waits for
        // it, and the device keeps its state.
        EXPECT_EQ(rig.Step(dev), psPending);
        // The first step only starts the connection, so the state stays kCommOk and the device is
        // not flagged as changed.
        EXPECT_EQ(dev.CommState(), kCommOk);
        EXPECT_FALSE(dev.TestFlags(zfChanged));
        if (c.communicating) {
            ASSERT_TRUE(runUntil([&] { return dev.FindById(7617)->TestFlags(zfValid) != 0; }));
            EXPECT_EQ(dynamic_cast<TZmiennaNum*>(dev.FindById(7500))->Value(), 1.25);
            EXPECT_EQ(dev.CommState(), kCommOk);
        } else {
            // An empty reply ends with kCommNoLink after the request, and no value becomes valid.
            ASSERT_TRUE(runUntil([&] { return peer.requests.load() > 0 && dev.CommState() == kCommNoLink; }));
            EXPECT_FALSE(dev.FindById(7500)->TestFlags(zfValid));
        }
        // The whole dictionary comes from a single request, which begins with "#1\r$M.".
        EXPECT_EQ(peer.requests.load(), 1);
        EXPECT_EQ(peer.firstRequest.substr(0, 6), "#1\r$M.");
        // Nothing more until the period has passed, then the next request.
        for (int i = 0; i < 20; ++i)
            rig.Step(dev);
        // Twenty more steps within the 1-unit period send nothing more; after Wait(1) a second
        // request follows.
        EXPECT_EQ(peer.requests.load(), 1);
        rig.Wait(1);
        EXPECT_TRUE(runUntil([&] { return peer.requests.load() == 2; }));
    }
}

} // namespace
} // namespace kalvero
