// The Morza family of network meters (Morza, Lirvo, Grulo, MorzaLite): tables, one poll cycle and
// the whole parameter tree of every model against the simulated slave, and the family's edge
// cases.
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/comm/Ports.h"
#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/Morza.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/System.h"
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

using devtest::Fault;
using Block = std::pair<int, int>;

using devtest::Ansi;

// Copies the float's bit pattern into an integer, the form in which the simulated slave's 32-bit
// registers hold a value; memcpy reinterprets the bytes without breaking aliasing rules.
uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Expected shape of one meter model: how many variables it creates and which parameter groups it
// shows, in the order the device lists them.
struct Model {
    int32_t kind;
    const char* name;
    size_t variables;
    std::vector<int> groups;
};

// The variable counts must agree with the per-kind counts given to the table check below.
const std::vector<Model> kModels = {
    {kKindMorza, "Morza", 46, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18}},
    {kKindLirvo, "Lirvo", 44, {1, 2, 3, 4, 5, 6, 7, 15, 16, 17, 19}},
    {kKindGrulo, "Grulo", 50, {20, 21, 22, 23}},
    {kKindMorzaLite, "MorzaLite", 47, {24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35}},
};

// Starts every device in the communicating state, so parameter reads and writes are sent at once
// rather than waiting for a first poll cycle.
struct Rig : devtest::DriverRig<TMorza> {
    explicit Rig(int32_t kind, const char* name = "Morza")
        : DriverRig(std::make_unique<TMorza>(name, "", kind), true)
    {
        dev->SetCommState(kCommOk);
    }
};

TEST(MorzaTables, MatchTheMeters)
{
    const devtest::TableExpect expect{
        {{kKindMorza, 46}, {kKindLirvo, 44}, {kKindGrulo, 50}, {kKindMorzaLite, 47}}, 36};
    EXPECT_EQ(devtest::CheckFamilyTables(MorzaFamily(), expect), std::vector<std::string>{});
}

// What an item row of the family's tables says about writing it.
bool ReadOnlyItem(const TParamGroup& g, const TRegisterRow& row)
{
    // Such an item must be refused with wsReadOnly and send nothing. That is the case when its row
    // carries rfReadOnly, when its group's model word carries gfReadOnly, or when its register
    // lies outside 4000..4080.
    return (row.type & rfReadOnly) || (g.modelWord & gfReadOnly) || row.reg < 4000 || row.reg > 4080;
}

TEST(MorzaConformance, EveryModel)
{
    const TDriverFamily& f = MorzaFamily();
    for (const Model& m : kModels) {
        SCOPED_TRACE(m.name);
        Rig a(m.kind, m.name);

        // One poll cycle: floats, and energies of two floats (hundred thousands, then the rest).
        size_t n = 0;
        std::vector<std::pair<int, double>> expected;
        for (TZmienna* v = a.dev->FirstChild(); v; v = v->Next(), ++n) {
            // Gives each register a distinct value. For example, register 7500 gets 125.0. An
            // energy (kind 5) takes a second float of 0.5 in the next register, so at 7548 the
            // expected value is 137 * 100000 + 0.5.
            const float seed = float(v->id - 7000) / 4;
            a.slave.wide[v->id] = Bits(seed);
            if (v->kind == 5) {
                a.slave.wide[v->id + 1] = Bits(0.5f);
                expected.emplace_back(v->id, seed * 100000.0 + 0.5);
            } else {
                expected.emplace_back(v->id, seed);
            }
        }
        EXPECT_EQ(n, m.variables);
        a.rig.FirstCycle(*a.dev);
        for (const auto& [reg, value] : expected) {
            TZmienna* v = a.dev->FindById(reg);
            EXPECT_TRUE(v->TestFlags(zfValid)) << reg;
            EXPECT_DOUBLE_EQ(dynamic_cast<TZmiennaNum*>(v)->Value(), value) << reg;
        }
        // The poll requests are checked against the device's own block limit, not a fixed number.
        EXPECT_EQ(devtest::CheckPollReads(a.slave.log, a.dev->blockLimit), std::vector<std::string>{});

        std::vector<int> shown;
        for (const auto& [g, name] : devtest::VisibleGroups(*a.dev))
            shown.push_back(g);
        EXPECT_EQ(shown, m.groups);

        // Every item written back as shown leaves the meter unchanged; read-only ones answer 16 and
        // send nothing.
        for (int gi : m.groups) {
            const TParamGroup& g = f.groups[size_t(gi)];
            if (!g.items)
                continue;
            // A group without its own item count has one item per register.
            const int count = g.itemCount ? g.itemCount : g.registerCount;
            // Each group starts from empty registers, so values seeded for an earlier group cannot
            // satisfy this one.
            a.slave.holding.clear();
            a.slave.wide.clear();
            std::set<int> seeded;
            for (int i = 0; i < count; ++i) {
                const TRegisterRow& row = g.items[i];
                // The row this model sees decides the register's value.
                if (!(row.type & a.dev->ModelMask() & 0xFF00u) || !seeded.insert(row.reg).second)
                    continue;
                const int type = int(row.type & 0xFF);
                // Types below 10 get 7, clamped into the row's range, so the value passes the
                // item's limits. For example, with a range of 0..5 the value is 5.
                const float raw = type >= 10 ? row.scaleOrMin : std::clamp(7.0f, row.scaleOrMin, row.offsetOrMax);
                if (row.reg >= 7500)
                    a.slave.wide[row.reg] = Bits(raw);
                else
                    a.slave.holding[row.reg] = uint16_t(int(raw));
            }
            // The rest of a 32-bit group is filled with zeros so a block read finds every
            // register. emplace keeps the values already seeded.
            if (g.firstRegister >= 7500)
                for (int r = g.firstRegister; r < g.firstRegister + g.registerCount; ++r)
                    a.slave.wide.emplace(r, 0);
            // Reading the group's own index (item 0) fetches its registers. The items are then
            // read as group * 100 + item.
            a.Read(gi * 100);
            for (int item : devtest::VisibleItems(*a.dev, gi)) {
                const TRegisterRow& row = g.items[item - 1];
                SCOPED_TRACE(std::to_string(gi) + " " + row.name);
                const int index = gi * 100 + item;
                const std::string text = a.Read(index);
                ASSERT_NE(text, "????");
                // Snapshots of the registers, used to prove that writing the shown text back
                // changes nothing.
                const auto holding = a.slave.holding;
                const auto wide = a.slave.wide;
                a.slave.log.clear();
                // A secret item shows a mask and is left out of the parameter file. A written
                // value still reaches the register, which is then restored for the items that
                // follow.
                if (row.type & rfSecret) {
                    EXPECT_EQ(text, "****");
                    EXPECT_FALSE(a.dev->SavedInParamFile(index));
                    EXPECT_EQ(a.Write(index, "1234"), wsWritten);
                    EXPECT_EQ(a.slave.Holding(row.reg), 1234);
                    a.slave.holding = holding;
                    continue;
                }
                if (ReadOnlyItem(g, row)) {
                    EXPECT_EQ(a.Write(index, text), wsReadOnly) << text;
                    EXPECT_TRUE(a.slave.log.empty());
                    continue;
                }
                EXPECT_EQ(a.Write(index, text), wsWritten) << text;
                EXPECT_EQ(a.slave.holding, holding) << text;
                ASSERT_FALSE(a.slave.log.empty());
                EXPECT_EQ(a.slave.log.back().function, 16);
                EXPECT_EQ(a.slave.log.back().reg, row.reg);
                // Reading again after the write must give the same text, so the round trip loses
                // nothing.
                EXPECT_EQ(a.Read(index), text);
            }
        }
    }
}

TEST(MorzaConformance, RegisteredInTheRegistryAndTheCatalogue)
{
    BuildPrototypeRegistry();
    RegisterDeviceClasses();
    // Called again only to obtain the registry, after the device classes have been registered.
    TSlownik& registry = BuildPrototypeRegistry();
    TSystem sys;
    sys.Init();
    for (const Model& m : kModels) {
        SCOPED_TRACE(m.name);
        auto* proto = dynamic_cast<TMorza*>(registry.FindByType(m.kind));
        ASSERT_NE(proto, nullptr);
        EXPECT_EQ(std::string(proto->Description()), Ansi("Miernik parametrów sieci ") + m.name);
        // The catalogue holds a ready device per model with its variables already created, unlike
        // the prototype.
        auto* d = dynamic_cast<TMorza*>(sys.Catalogue().FindByPath(m.name, 2));
        ASSERT_NE(d, nullptr);
        size_t n = 0;
        for (TZmienna* v = d->FirstChild(); v; v = v->Next())
            ++n;
        EXPECT_EQ(n, m.variables);
        EXPECT_EQ(d->firstRegister, 7500u);
        EXPECT_EQ(d->blockLimit, 40);
        std::unique_ptr<TZmienna> copy(d->Clone());
        auto* c = dynamic_cast<TMorza*>(copy.get());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->ModelMask(), d->ModelMask());
    }
    // A kind the family does not list behaves as a Morza.
    TMorza other("Inny", "", 4242);
    EXPECT_EQ(other.ModelMask(), 256);
    other.CreateVariables();
    EXPECT_NE(other.FindById(7556), nullptr);
}

TEST(MorzaEdges, OwnVariablesAsAGroup)
{
    Rig a(kKindMorzaLite, "MorzaLite");
    std::string text;
    // Group 35 lists the device's own variables, one item per child. With 47 children, 3547 is the
    // last item and 3548 has no name.
    EXPECT_EQ(a.dev->ParamName(3501, text), 2);
    EXPECT_EQ(text, std::string(a.dev->FirstChild()->Description()));
    EXPECT_EQ(a.dev->ParamName(3547, text), 2);
    EXPECT_EQ(a.dev->ParamName(3548, text), 0);
    a.slave.wide[7500] = Bits(231.5f);
    a.rig.FirstCycle(*a.dev);
    std::string shown;
    a.dev->FirstChild()->GetValue(&shown);
    EXPECT_EQ(a.Read(3501), shown);
    EXPECT_NE(shown, "");
    a.slave.log.clear();
    std::string message;
    // Variables in this group are shown but never written through it: the request is refused with
    // message 50003 and nothing is sent.
    EXPECT_EQ(a.Write(3501, "1", &message), 0);
    EXPECT_EQ(message, LoadStr(50003));
    EXPECT_TRUE(a.slave.log.empty());
}

TEST(MorzaEdges, OneRegisterOneItemPerModel)
{
    struct Case {
        int32_t kind;
        int index;
        const char* list; // UTF-8
    };
    const std::vector<Case> cases = {
        {kKindMorza, 12, "bez zmian\rczynne\rbierne\rharmoniczne\rwszystkie"},
        {kKindLirvo, 114, "bez zmian\rczynne\rbierne\rwszystkie"},
        {kKindMorzaLite, 2413, "bez zmian\rczynne\rbierne\rpozorne\rwszystkie"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Rig a(c.kind);
        a.slave.holding[4011] = 2;
        // Each case's index / 100 * 100 is its group's header, for example 2413 becomes 2400.
        // Reading it fetches a block starting at register 4000.
        a.Read(c.index / 100 * 100);
        EXPECT_EQ(devtest::ReadBlocks(a.slave.log, {3}).front().first, 4000);
        std::string list;
        // Register 4011 holds 2, which picks the third entry of each model's list.
        EXPECT_EQ(a.Read(-c.index, &list), "bierne");
        EXPECT_EQ(list, Ansi(c.list));
        // The other models' rows of the register are hidden.
        std::string name;
        for (int other : {12, 13, 14}) {
            if (other != c.index % 100) {
                // The same register appears as items 12, 13 and 14, one per model. The rows of the
                // other models answer 4 from ParamName.
                EXPECT_EQ(a.dev->ParamName(c.index / 100 * 100 + other, name), 4) << other;
            }
        }
    }
}

TEST(MorzaEdges, BitsAndStatus)
{
    Rig a(kKindMorza);
    a.slave.holding[4054] = 0x0001;
    a.Read(1800);
    EXPECT_EQ(a.Read(1803), "0"); // D1.b12
    // A bit is read, changed and written back whole; the register item shows the new word.
    EXPECT_EQ(a.Write(1803, "1"), wsWritten);
    EXPECT_EQ(a.slave.Holding(4054), 0x1001);
    EXPECT_EQ(a.Read(1802), "4097");
    EXPECT_EQ(a.Read(1803), "1");
    EXPECT_EQ(a.Write(1803, "0"), wsWritten);
    EXPECT_EQ(a.slave.Holding(4054), 0x0001);
    EXPECT_EQ(devtest::ReadBlocks(a.slave.log, {16}), (std::vector<Block>{{4054, 1}, {4054, 1}}));
    // The device changed the register meanwhile: the bit goes into the word it has now.
    a.slave.holding[4054] = 0x0100;
    EXPECT_EQ(a.Write(1803, "1"), wsWritten);
    EXPECT_EQ(a.slave.Holding(4054), 0x1100);
    // A register that cannot be read first is not written, and its items keep what they showed.
    a.slave.log.clear();
    // The read before the write gets no answer, so no function 16 request goes out.
    a.slave.faults = {Fault::Silent};
    EXPECT_EQ(a.Write(1803, "0"), wsImpossible);
    EXPECT_TRUE(devtest::ReadBlocks(a.slave.log, {16}).empty());
    EXPECT_EQ(a.Read(1803), "1");
    // Past what a register holds.
    EXPECT_EQ(a.Write(1802, "65536"), wsLimits);

    // The status group is read-only, every row of it.
    for (int item = 1; item <= 21; ++item)
        EXPECT_EQ(a.Write(1700 + item, "1"), wsReadOnly) << item;
    // 0x8001 sets b15 and b00, which items 1702 and 1716 show. The whole word is unsigned, 32769.
    a.slave.holding[4050] = 0x8001;
    a.Read(1700);
    EXPECT_EQ(a.Read(1701), "32769"); // an unsigned status word
    EXPECT_EQ(a.Read(1702), "1");     // b15
    EXPECT_EQ(a.Read(1716), "1");     // b00

    // The Grulo's two-bit voltage range.
    Rig g(kKindGrulo, "Grulo");
    // The field sits in bits 8 and 9 of register 4058: 0x0200 reads as 2 and 0x0100 reads as 1.
    g.slave.holding[4058] = 0x0200;
    g.Read(2300);
    EXPECT_EQ(g.Read(2308), "2");
    g.slave.holding[4058] = 0x0100;
    g.Read(2300);
    EXPECT_EQ(g.Read(2308), "1");
}

TEST(MorzaEdges, FormatsAndValueWrites)
{
    Rig a(kKindMorza);
    // Energy counters: high word and low word, in tenths.
    a.slave.holding[4038] = 0x0001;
    a.slave.holding[4039] = 0x0002;
    a.slave.holding[4002] = 1234; // Pzam, tenths
    a.Read(200);
    EXPECT_EQ(a.Read(201), "6553.8");
    a.Read(0);
    EXPECT_EQ(a.Read(3), "123.4");
    // 14.5 is past the item's limit and is refused, while 14.4 goes out as 144 tenths.
    EXPECT_EQ(a.Write(3, "14.5"), wsLimits);
    EXPECT_EQ(a.Write(3, "14.4"), wsWritten);
    EXPECT_EQ(a.slave.Holding(4002), 144);

    // Value writes: energies cannot be written; floats go as one float.
    std::string message;
    TZmienna* energy = a.dev->FindById(7548);
    energy->SetFlags(zfWritable, 1);
    a.slave.log.clear();
    // Even when flagged writable, an energy is refused with message 50005 before anything is sent.
    EXPECT_EQ(a.Write(-7548, "5", &message), 0);
    EXPECT_EQ(message, LoadStr(50005));
    EXPECT_TRUE(a.slave.log.empty());
    auto* u1 = dynamic_cast<TZmiennaNum*>(a.dev->FindById(7500));
    u1->SetFlags(zfWritable, 1);
    u1->minimum = 0;
    u1->maximum = 500;
    a.slave.wide[7500] = 0;
    EXPECT_EQ(a.Write(-7500, "230.5", &message), wsWritten);
    ASSERT_EQ(a.slave.log.size(), 1u);
    EXPECT_EQ(a.slave.log[0].function, 16);
    // 230.5 as an IEEE 754 float is 0x43668000, sent high byte first in one function 16 request.
    EXPECT_EQ(a.slave.log[0].data, (devtest::Bytes{0x43, 0x66, 0x80, 0x00}));
    EXPECT_EQ(u1->Value(), 230.5);
}

// On a LinkTCP port the meter exchanges its whole dictionary as text, one request per period.
TEST(MorzaEdges, LinkTcpExchangesTheDictionary)
{
    // One value per Morza variable, 46 in all, after the "%1" status line.
    std::string reply = "%1";
    for (int i = 0; i < 46; ++i)
        reply += "\r1.25";
    devtest::SimRig rig;
    devtest::LinkPeer peer(reply);
    const int portIndex = 3;
    TPortSettings s = TPortSettings::Defaults(portIndex);
    s.protocol = ppLinkTcp;
    s.lineMode = lmSocket;
    s.timeout = 300;
    s.socketPort = peer.port;
    s.SetHost("127.0.0.1");
    Ports[portIndex].StoreSettings(s);
    TMorza dev("Morza", "", kKindMorza);
    dev.port = portIndex;
    dev.SetPeriod(1);
    dev.CreateVariables();
    dev.InvalidateValues();
    dev.SetCommState(kCommOk);
    // The first call starts the connection, which is not up yet: the exchange waits for it,
    // and the device keeps its state.
    EXPECT_EQ(rig.Step(dev), psPending);
    EXPECT_EQ(dev.CommState(), kCommOk);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    TZmienna* last = dev.FindById(7558);
    // The loop runs in real time so the socket can progress, while the manual clock advances 2 ms
    // per step to let the device's period come round.
    while (!last->TestFlags(zfValid) && std::chrono::steady_clock::now() < end) {
        rig.clock.advanceMs(2);
        dev.Update(rig.clock.now());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(last->TestFlags(zfValid));
    EXPECT_EQ(dynamic_cast<TZmiennaNum*>(dev.FindById(7500))->Value(), 1.25);
    EXPECT_EQ(dev.CommState(), kCommOk);
}

} // namespace
} // namespace kalvero
