// The Tuvik family of network meters (Tuvik, Ferlo, Orvel): tables, one poll cycle and the whole
// parameter tree of every model against the simulated slave, and the family's edge cases.
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/Tuvik.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"
#include "platform/binio/ByteStream.h"
#include "tests/devices/DriverRig.h"
#include "tests/devices/Conformance.h"
#include "tests/devices/SimSlave.h"
#include "tests/devices/TableCheck.h"

namespace kalvero {
namespace {

using Block = std::pair<int, int>;

using devtest::Ansi;

// Returns the bit pattern of a float. In the slave's wide map, one register number holds a whole
// 32-bit value.
uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// What each model is expected to show: its variable count and its visible groups, in display
// order.
struct Model {
    int32_t kind;
    const char* name;
    size_t variables;
    std::vector<int> groups;
};

const std::vector<Model> kModels = {
    {kKindTuvik, "Tuvik", 50, {0, 1, 2, 3, 5, 7, 8, 9, 10, 11, 12, 19, 20, 23, 25, 26, 27, 28}},
    {kKindFerlo, "Ferlo", 51, {0, 1, 2, 4, 6, 13, 14, 15, 16, 17, 18, 21, 22, 24, 29, 30, 31, 32}},
    {kKindOrvel, "Orvel", 57, {0, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44}},
};

struct Rig : devtest::DriverRig<TTuvik> {
    explicit Rig(int32_t kind, const char* name = "Tuvik")
        : DriverRig(std::make_unique<TTuvik>(name, "", kind), true)
    {
        // Comm state is set to OK so that writes are sent rather than refused for lack of link.
        dev->SetCommState(kCommOk);
    }
};

TEST(TuvikTables, MatchTheMeters)
{
    // 50, 51 and 57 variables for the three kinds, over 45 groups numbered 0..44.
    const devtest::TableExpect expect{{{kKindTuvik, 50}, {kKindFerlo, 51}, {kKindOrvel, 57}}, 45};
    EXPECT_EQ(devtest::CheckFamilyTables(TuvikFamily(), expect), std::vector<std::string>{});
}

TEST(TuvikConformance, EveryModel)
{
    const TDriverFamily& f = TuvikFamily();
    for (const Model& m : kModels) {
        SCOPED_TRACE(m.name);
        Rig a(m.kind, m.name);

        // One poll cycle. Energies are two floats: hundred thousands (Tuvik, Ferlo) or thousands
        // (Orvel), then the rest.
        size_t n = 0;
        std::vector<std::pair<int, double>> expected;
        for (TZmienna* v = a.dev->FirstChild(); v; v = v->Next(), ++n) {
            // The seed is derived from the id. For example, id 862 gives 215.5 and id 7545 gives
            // 136.25.
            const float seed = float(v->id % 1000) / 4;
            // From 7500 on, a value sits in one wide register and its second part in the next one.
            // Below 7500, SetFloat takes two registers, so the second part of an energy sits at
            // id+2.
            if (v->id >= 7500) {
                a.slave.wide[v->id] = Bits(seed);
                if (v->kind == 5)
                    a.slave.wide[v->id + 1] = Bits(0.5f);
            } else {
                a.slave.SetFloat(v->id, seed);
                if (v->kind == 6)
                    a.slave.SetFloat(v->id + 2, 0.5f);
            }
            // Energies combine their two floats. Kind 5 is seed·100000 plus 0.5, and kind 6 is
            // seed·1000 plus 0.5, so a kind 6 seed of 215.5 gives 215500.5.
            expected.emplace_back(v->id, v->kind == 5 ? seed * 100000.0 + 0.5 : v->kind == 6 ? seed * 1000.0 + 0.5 : seed);
        }
        EXPECT_EQ(n, m.variables);
        a.rig.FirstCycle(*a.dev);
        for (const auto& [reg, value] : expected) {
            TZmienna* v = a.dev->FindById(reg);
            EXPECT_TRUE(v->TestFlags(zfValid)) << reg;
            EXPECT_DOUBLE_EQ(dynamic_cast<TZmiennaNum*>(v)->Value(), value) << reg;
        }
        // The requests of the cycle are checked against the device's own block limit.
        EXPECT_EQ(devtest::CheckPollReads(a.slave.log, a.dev->blockLimit), std::vector<std::string>{});

        std::vector<int> shown;
        for (const auto& [g, name] : devtest::VisibleGroups(*a.dev))
            shown.push_back(g);
        EXPECT_EQ(shown, m.groups);

        for (int gi : m.groups) {
            const TParamGroup& g = f.groups[size_t(gi)];
            // Groups with no item rows are skipped.
            if (!g.items)
                continue;
            // The number of rows is itemCount when it is set, otherwise registerCount.
            const int count = g.itemCount ? g.itemCount : g.registerCount;
            a.slave.holding.clear();
            a.slave.wide.clear();
            // Each group starts from empty maps, and its wide registers are zeroed so the group
            // read has a value to decode for each of them.
            if (g.firstRegister >= 7500)
                for (int r = g.firstRegister; r < g.firstRegister + g.registerCount; ++r)
                    a.slave.wide[r] = 0;
            std::set<int> seeded;
            for (int i = 0; i < count; ++i) {
                const TRegisterRow& row = g.items[i];
                // Rows are skipped if they are not for this model (the model bits are the type's
                // high byte), if they are below 4000, or if their register has already been
                // seeded.
                if (!(row.type & a.dev->ModelMask() & 0xFF00u) || row.reg < 4000 || !seeded.insert(row.reg).second)
                    continue;
                const int type = int(row.type & 0xFF);
                // List types 10..30 are seeded with the row's minimum, so the value is a valid
                // entry. Other types get 7 clamped into the row's range, so a range of 0..3 gives
                // 3.
                const float raw = type >= 10 && type <= 30 ? row.scaleOrMin : std::clamp(7.0f, row.scaleOrMin, row.offsetOrMax);
                // Type 64 spans two registers: the high word is 0 and the value goes in the low
                // word, which is then marked as seeded too.
                if (type == 64) {
                    a.slave.holding[row.reg] = 0;
                    a.slave.holding[row.reg + 1] = uint16_t(raw);
                    seeded.insert(row.reg + 1);
                } else if (row.reg < 7500) {
                    a.slave.holding[row.reg] = uint16_t(int(raw));
                }
            }
            a.Read(gi * 100);
            for (int item : devtest::VisibleItems(*a.dev, gi)) {
                const TRegisterRow& row = g.items[item - 1];
                SCOPED_TRACE(std::to_string(gi) + " " + row.name + " " + std::to_string(item));
                const int index = gi * 100 + item;
                const std::string text = a.Read(index);
                ASSERT_NE(text, "????");
                // A copy of the registers is kept: writing the shown text back must leave them
                // unchanged.
                const auto holding = a.slave.holding;
                a.slave.log.clear();
                if (row.type & rfSecret) {
                    EXPECT_EQ(text, "****");
                    EXPECT_FALSE(a.dev->SavedInParamFile(index));
                    EXPECT_EQ(a.Write(index, "1234"), wsWritten);
                    EXPECT_EQ(a.slave.Holding(row.reg), 1234);
                    // The registers are restored after 1234 is written, so later items still see
                    // their seeded values.
                    a.slave.holding = holding;
                    continue;
                }
                // An item is read-only if its row is, if its group is, or if its register lies
                // outside 4000..4159.
                const bool readOnly = (row.type & rfReadOnly) || (g.modelWord & gfReadOnly) || row.reg < 4000
                                      || row.reg > 4159;
                if (readOnly) {
                    EXPECT_EQ(a.Write(index, text), wsReadOnly) << text;
                    EXPECT_TRUE(a.slave.log.empty());
                    continue;
                }
                EXPECT_EQ(a.Write(index, text), wsWritten) << text;
                EXPECT_EQ(a.slave.holding, holding) << text;
                ASSERT_EQ(a.slave.log.size(), 1u);
                EXPECT_EQ(a.slave.log[0].function, 16);
                EXPECT_EQ(a.slave.log[0].reg, row.reg);
                EXPECT_EQ(a.Read(index), text);
            }
        }
    }
}

TEST(TuvikConformance, OrvelFromTheCatalogueAndFromASavedConfiguration)
{
    BuildPrototypeRegistry();
    RegisterDeviceClasses();
    TSlownik& registry = BuildPrototypeRegistry();
    for (int32_t kind : {kKindTuvik, kKindFerlo, kKindOrvel})
        EXPECT_NE(dynamic_cast<TTuvik*>(registry.FindByType(kind)), nullptr) << kind;
    TSystem sys;
    sys.Init();
    auto* fromCatalogue = dynamic_cast<TTuvik*>(sys.Catalogue().FindByPath("Orvel", 2));
    ASSERT_NE(fromCatalogue, nullptr);
    EXPECT_EQ(std::string(fromCatalogue->Description()), Ansi("Miernik parametrów sieci Orvel"));

    platform::ByteWriter w;
    // The saved stream begins with the kind as u32. The prototype for that kind is cloned and
    // reads the rest of the stream.
    fromCatalogue->SaveToStream(w);
    platform::ByteReader r(w.data());
    uint32_t kind = 0;
    ASSERT_TRUE(r.u32(kind));
    std::unique_ptr<TZmienna> loaded(registry.FindByType(int32_t(kind))->Clone());
    ASSERT_TRUE(loaded->LoadFromStream(r));
    for (auto* d : {fromCatalogue, dynamic_cast<TTuvik*>(loaded.get())}) {
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->ModelMask(), 1024);
        EXPECT_EQ(d->blockLimit, 122);
        EXPECT_EQ(d->FindById(862)->kind, 6);
        EXPECT_EQ(d->FindById(200)->kind, 7);
    }

    // Polled: U1 takes two registers from 200, EnPi four from 862.
    Rig a(kKindOrvel, "Orvel");
    a.slave.SetFloat(200, 230.5f);
    a.slave.SetFloat(862, 12.0f);
    a.slave.SetFloat(864, 0.25f);
    a.rig.FirstCycle(*a.dev);
    // Three blocks, each within Orvel's limit of 122 registers.
    EXPECT_EQ(devtest::ReadBlocks(a.slave.log, {3}), (std::vector<Block>{{200, 106}, {800, 114}, {926, 4}}));
    EXPECT_EQ(dynamic_cast<TZmiennaNum*>(a.dev->FindById(200))->Value(), 230.5);
    // Energy of kind 6: 12·1000 + 0.25 = 12000.25.
    EXPECT_EQ(dynamic_cast<TZmiennaNum*>(a.dev->FindById(862))->Value(), 12000.25);
}

TEST(TuvikEdges, NumberedHarmonics)
{
    struct Case {
        int32_t kind;
        int index;
        int kindOfNode;
        const char* text;
    };
    // On Tuvik, items 1..50 of group 7 name harmonics 2..51. Orvel's group 38 names harmonics
    // 1..51, and naming follows the tables even for a Tuvik device asked about group 38.
    const std::vector<Case> cases = {
        {kKindTuvik, 701, 2, "Harmoniczna nr 2"},   {kKindTuvik, 750, 2, "Harmoniczna nr 51"},
        {kKindTuvik, 751, 0, ""},                   {kKindFerlo, 1301, 2, "Harmoniczna nr 2"},
        {kKindOrvel, 3801, 2, "Harmoniczna nr 1"},  {kKindOrvel, 3851, 2, "Harmoniczna nr 51"},
        {kKindOrvel, 3852, 0, ""},                  {kKindTuvik, 3801, 2, "Harmoniczna nr 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        TTuvik dev("Tuvik", "", c.kind);
        std::string text;
        EXPECT_EQ(dev.ParamName(c.index, text), c.kindOfNode);
        EXPECT_EQ(text, c.text);
    }
    // Item n takes the n-th value of the reply.
    Rig a(kKindOrvel, "Orvel");
    a.slave.SetFloat(1150, 100.0f);
    // Each harmonic is a two-register float, so item 51 is at 1150 + 2·50.
    a.slave.SetFloat(1150 + 2 * 50, 1.25f);
    a.Read(3800);
    EXPECT_EQ(a.Read(3801), "100.0");
    EXPECT_EQ(a.Read(3851), "1.25");
}

TEST(TuvikEdges, StatusWordsAndLongValues)
{
    Rig a(kKindTuvik);
    // 0x00A5 is 10100101 in binary. Bit n is item 2517−n, so item 2517 is bit 0 (1), item 2516 is
    // bit 1 (0) and item 2510 is bit 7 (1).
    a.slave.holding[4415] = 0x00A5;
    a.Read(2500);
    EXPECT_EQ(devtest::ReadBlocks(a.slave.log, {3}), (std::vector<Block>{{4415, 1}}));
    EXPECT_EQ(a.Read(2501), "0x00a5");
    EXPECT_EQ(a.Read(2517), "1"); // bit00
    EXPECT_EQ(a.Read(2516), "0"); // bit01
    EXPECT_EQ(a.Read(2510), "1"); // bit07

    // The high word 0x0001 and the low word 0x86A0 make 100000.
    a.slave.holding[4010] = 0x0001;
    a.slave.holding[4011] = 0x86A0;
    a.Read(1900);
    EXPECT_EQ(a.Read(1904), "100000");
    a.slave.log.clear();
    EXPECT_EQ(a.Write(1904, "230000"), wsWritten);
    ASSERT_EQ(a.slave.log.size(), 1u);
    EXPECT_EQ(a.slave.log[0].function, 16);
    EXPECT_EQ(a.slave.log[0].reg, 4010);
    EXPECT_EQ(a.slave.log[0].count, 2);
    // 230000 is 0x00038270, sent high word first.
    EXPECT_EQ(a.slave.log[0].data, (devtest::Bytes{0x00, 0x03, 0x82, 0x70}));
    EXPECT_EQ(a.Read(1904), "230000");
    // 0 lies outside the row's range, so nothing is written and Write reports the limits.
    EXPECT_EQ(a.Write(1904, "0"), wsLimits);

    // Energies: a 32-bit count of hundredths from the high and the low word.
    a.slave.holding[4426] = 0x0001;
    a.slave.holding[4427] = 0x0000;
    a.Read(500);
    EXPECT_EQ(a.Read(501), "655.4");
}

TEST(TuvikEdges, ReadOnlyGroupsAndVariables)
{
    struct Case {
        int32_t kind;
        int group;
    };
    std::vector<Case> cases;
    for (int g : {1, 2, 3, 5, 7, 8, 9, 10, 11, 12, 20, 25, 26, 27, 28})
        cases.push_back({kKindTuvik, g});
    for (int g : {4, 6, 13, 14, 15, 16, 17, 18, 22, 24, 29, 30, 31, 32})
        cases.push_back({kKindFerlo, g});
    for (int g = 33; g <= 44; ++g)
        cases.push_back({kKindOrvel, g});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        Rig a(c.kind);
        std::string message;
        // The first item of each listed group is refused, with a message and no request.
        EXPECT_EQ(a.Write(c.group * 100 + 1, "1", &message), wsReadOnly);
        EXPECT_EQ(message, Ansi("Parametr tylko do odczytu"));
        EXPECT_TRUE(a.slave.log.empty());
    }
    Rig a(kKindTuvik);
    std::string message;
    EXPECT_EQ(a.Write(1, "1", &message), 0);
    EXPECT_EQ(message, Ansi("Realizacja żądania niemożliwa"));

    // Value writes: a 32-bit integer over two registers; energies not at all.
    TRegisterRow row{4500, 3, "l", "", 1, 0, nullptr, 0, 0};
    auto* v = new TZmiennaNum(row, 3);
    a.dev->AddChild(v);
    v->SetFlags(zfWritable, 1);
    v->minimum = -1000;
    v->maximum = 1000;
    EXPECT_EQ(a.Write(-4500, "-2", &message), wsWritten);
    ASSERT_EQ(a.slave.log.size(), 1u);
    EXPECT_EQ(a.slave.log[0].function, 16);
    EXPECT_EQ(a.slave.log[0].count, 2);
    EXPECT_EQ(a.slave.log[0].data, (devtest::Bytes{0xFF, 0xFF, 0xFF, 0xFE}));
    // Variable 7545 is not written even when flagged writable: Write returns 0 with a generic
    // error message.
    a.dev->FindById(7545)->SetFlags(zfWritable, 1);
    EXPECT_EQ(a.Write(-7545, "1", &message), 0);
    EXPECT_EQ(message, Ansi("Błąd"));
}

} // namespace
} // namespace kalvero
