// The Varko, VarkoA and Fendo transducers on a simulated slave: tables, a poll cycle and the
// parameter tree of every model, format descriptions, status bits and the family's writes.
#include <bit>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/devices/Varko.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"
#include "tests/devices/DriverRig.h"
#include "tests/devices/Conformance.h"
#include "tests/devices/SimSlave.h"
#include "tests/devices/TableCheck.h"

namespace kalvero {
namespace {

using devtest::Ansi;

using devtest::FloatBits;

// One row per model: the kind passed to TVarko, the number of child variables it must build and
// the set of group indices its parameter tree must show.
struct Model {
    int32_t kind;
    size_t variables;
    std::set<int> groups;
};

const std::vector<Model>& Models()
{
    // The last row checks the fallback: an unlisted kind such as 999 must build the same 38
    // variables and groups 0 to 3 as kKindVarko.
    static const std::vector<Model> models = {
        {kKindVarko, 38, {0, 1, 2, 3}},
        {kKindVarkoA, 44, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {kKindFendo, 23, {14, 15, 16, 17}},
        {999, 38, {0, 1, 2, 3}}, // any other kind is a Varko
    };
    return models;
}

struct VarkoRig : devtest::DriverRig<TVarko> {
    explicit VarkoRig(int32_t kind = kKindVarko)
        : DriverRig(std::make_unique<TVarko>("T", "", kind), true)
    {
    }
    // Stores the float's bit pattern in the slave's wide map at reg, the same way the energy seed
    // in the conformance test does.
    void Float(int reg, float v) { slave.wide[reg] = FloatBits(v); }
};

TEST(VarkoTables, Sound)
{
    // An empty list of problems means the tables are sound; 18 is the total group count, matching
    // groups 0 to 17 across the three models in Models.
    EXPECT_EQ(devtest::CheckFamilyTables(VarkoFamily(), {{{kKindVarko, 38}, {kKindVarkoA, 44}, {kKindFendo, 23}}, 18}),
              std::vector<std::string>{});
}

TEST(VarkoConformance, EveryModel)
{
    for (const Model& m : Models()) {
        SCOPED_TRACE(m.kind);
        VarkoRig a(m.kind);
        size_t variables = 0;
        // Counts the variables by walking the sibling chain from the first child.
        for (TZmienna* v = a.dev->FirstChild(); v; v = v->Next())
            ++variables;
        EXPECT_EQ(variables, m.variables);
        // Energy variables (kind 5) are seeded by hand, because SeedByArea cannot produce their
        // two-float value; every other kind uses the family's area rules.
        auto seed = [](devtest::SimSlave& slave, const TZmienna& v) {
            if (v.kind != 5)
                return devtest::SeedByArea(VarkoFamily(), slave, v);
            // An energy: the float of the next register adds to hundred thousands.
            slave.wide[v.id] = FloatBits(3.0f);
            slave.wide[v.id + 1] = FloatBits(0.5f);
            // The expected value is the first float times 100000 plus the second: 3.0 × 100000 +
            // 0.5 = 300000.5.
            return 300000.5;
        };
        EXPECT_EQ(devtest::CheckPollCycle(a.rig, a.slave, *a.dev, seed), std::vector<std::string>{});
        std::vector<int> shown;
        // CheckParameterTree collects the group indices it visits into shown, so the next check
        // can compare them with the model's set.
        EXPECT_EQ(devtest::CheckParameterTree(a.slave, *a.dev, shown), std::vector<std::string>{});
        EXPECT_EQ(std::set<int>(shown.begin(), shown.end()), m.groups);
    }
}

TEST(VarkoEdges, NamesFromFormats)
{
    struct Case {
        int32_t kind;
        int index;
        int result;
        const char* name; // UTF-8
    };
    const std::vector<Case> cases = {
        {kKindVarkoA, 414, 2, "Wyjście dwustanowe 1 -typ"},
        {kKindVarkoA, 421, 2, "Wyjście dwustanowe 2 -wielkość"},
        {kKindVarkoA, 446, 2, "Wyjście analogowe 1 -typ"},
        {kKindVarkoA, 420, 2, ""}, // a reserved register between the outputs
        {kKindVarkoA, 400, 1, "Parametry trybu Setup"},
        {kKindVarkoA, 1302, 2, "  błąd pamięci nieulotnej"},
        {kKindVarkoA, 1330, 0, ""},
        {kKindVarkoA, 1800, 0, ""},
        {kKindVarkoA, 0, 3, ""},
        {kKindFendo, 1421, 2, "Wyjście analogowe 1 -wielkość"},
        {kKindVarko, 8, 2, "Wyjście dwustanowe 1 -wielkość"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        TVarko dev("T", "", c.kind);
        // The name is preset to "stale" so that the cases expecting "" prove ParamName overwrites
        // the name even when it returns 0 or 3.
        std::string name = "stale";
        EXPECT_EQ(dev.ParamName(c.index, name), c.result);
        EXPECT_EQ(name, Ansi(c.name));
    }
}

TEST(VarkoEdges, StatusBits)
{
    VarkoRig a(kKindVarkoA);
    a.slave.holding[4101] = 0x8001;
    a.slave.holding[4102] = 0x0F08;
    a.Read(1300);
    // Reading index 1300 must fetch both status words with one function-3 read of two registers
    // starting at 4101.
    EXPECT_EQ(devtest::ReadBlocks(a.slave.log, {3}), (std::vector<std::pair<int, int>>{{4101, 2}}));
    struct Case {
        int index;
        const char* shown;
    };
    // The value -32767 at 1301 is 0x8001 read as a signed 16-bit word; the other indices show
    // single bits of the two status words.
    for (const Case& c : std::vector<Case>{{1302, "1"}, {1316, "1"}, {1303, "0"}, {1301, "-32767"}, {1318, "0"},
                                           {1322, "1"}, {1326, "1"}, {1329, "0"}})
        EXPECT_EQ(a.Read(c.index), c.shown) << c.index;
    std::string message;
    // A status bit cannot be written: the write returns 16 and loads message 50004, the same pair
    // the writes test expects for read-only groups.
    EXPECT_EQ(a.Write(1302, "0", &message), 16);
    EXPECT_EQ(message, LoadStr(50004));
    // The Fendo's status: one register, five bits.
    VarkoRig fendo(kKindFendo);
    // Only bits 6 and 14 are set, so 1702 and 1706 read "1" and 1703 reads "0".
    fendo.slave.holding[4058] = 0x4040;
    fendo.Read(1700);
    EXPECT_EQ(fendo.Read(1702), "1");
    EXPECT_EQ(fendo.Read(1703), "0");
    EXPECT_EQ(fendo.Read(1706), "1");
}

TEST(VarkoEdges, WritesAndTheirScales)
{
    struct Case {
        const char* name;
        int32_t kind;
        int index;
        const char* text; // UTF-8
        int status;
        int reg;      // register written, 0 for none
        int sent;
        const char* shown; // read back afterwards
    };
    // Scaled cases, traced: 12.5 × 100 = 1250; -0.5 × 10 = -5, sent as 0xFFFB; 4000 × 10 = 40000,
    // which fits only as an unsigned word.
    const std::vector<Case> cases = {
        {"a pick list", kKindVarkoA, 446, "4..20 mA", 1, 4048, 1, "4..20 mA"},
        {"hundredths", kKindVarko, 21, "12.5", 1, 4023, 1250, "12.50"},
        {"tenths", kKindVarko, 19, "-0.5", 1, 4021, 0xFFFB, "-0.5"},
        {"unsigned tenths", kKindVarko, 2, "4000", 1, 4004, 40000, "4000.0"},
        {"above the range", kKindVarko, 2, "4000.1", 33, 0, 0, ""},
        {"a text in no list", kKindVarkoA, 446, "5..20 mA", 33, 0, 0, ""},
        {"the last list position", kKindVarkoA, 409, "wszystkie", 1, 4011, 3, "wszystkie"},
        {"energies of the VarkoA", kKindVarkoA, 501, "1", 16, 0, 0, ""},
        {"service of the VarkoA", kKindVarkoA, 605, "1", 16, 0, 0, ""},
        {"measured values", kKindFendo, 1501, "1", 16, 0, 0, ""},
        {"the Fendo's counters", kKindFendo, 1439, "0.1", 1, 4046, 0, "0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VarkoRig a(c.kind);
        std::string message;
        EXPECT_EQ(a.Write(c.index, Ansi(c.text), &message), c.status);
        // A reg of 0 means the write must send nothing; the message then depends on the status,
        // 50004 for 16 and 50002 otherwise.
        if (!c.reg) {
            EXPECT_TRUE(a.slave.log.empty());
            EXPECT_EQ(message, LoadStr(c.status == 16 ? 50004 : 50002));
            continue;
        }
        ASSERT_FALSE(a.slave.log.empty());
        EXPECT_EQ(a.slave.log.back().function, 16);
        EXPECT_EQ(a.slave.log.back().reg, c.reg);
        EXPECT_EQ(a.slave.Holding(c.reg), uint16_t(c.sent));
        // Reading back after the write checks that the scale is applied the same way in both
        // directions.
        EXPECT_EQ(a.Read(c.index), Ansi(c.shown));
    }
}

TEST(VarkoEdges, EnergiesOfTwoFloats)
{
    VarkoRig a(kKindFendo);
    a.Float(7500, 230.0f); // the reads start here: the slave answers floats
    a.Float(7513, 3.0f);
    a.Float(7514, 1234.5f);
    a.Read(1500);
    // The energy is 3.0 × 100000 + 1234.5 = 301234.5, with 7514 supplying the fractional part.
    EXPECT_EQ(a.Read(1514), "301234.5");
    std::string text, unit;
    a.dev->ReadParam(1514, text, &unit);
    EXPECT_EQ(unit, "kWh");
    // The poll combines the same two floats.
    a.rig.FirstCycle(*a.dev);
    EXPECT_DOUBLE_EQ(dynamic_cast<TZmiennaNum*>(a.dev->FindById(7513))->Value(), 301234.5);
    // The poll folds register 7514 into the energy at 7513, so 7514 has no variable of its own.
    EXPECT_EQ(a.dev->FindById(7514), nullptr);

    // An energy cannot be written as a value; a float can.
    VarkoRig v(kKindVarkoA);
    // Both variables are made writable first, so a refusal comes from the energy format and not
    // from the flag.
    for (int id : {7548, 7500})
        v.dev->FindById(id)->SetFlags(zfWritable, 1);
    std::string message;
    EXPECT_EQ(v.dev->WriteParam(-7548, "1", message), 0);
    EXPECT_EQ(message, LoadStr(50005));
    EXPECT_TRUE(v.slave.log.empty());
    EXPECT_EQ(v.dev->WriteParam(-7500, "230", message), 1);
    ASSERT_EQ(v.slave.log.size(), 1u);
    // A float write carries 4 data bytes, which is two registers.
    EXPECT_EQ(v.slave.log[0].data.size(), 4u);
}

TEST(VarkoEdges, ModelsAndTypes)
{
    TVarko varkoA("VarkoA", "Przetwornik", kKindVarkoA);
    EXPECT_EQ(std::string(varkoA.Description()), "PrzetwornikA");
    EXPECT_EQ(varkoA.ModelMask(), 256);
    EXPECT_EQ(varkoA.blockLimit, 45);
    TVarko fendo("Fendo", "Przetwornik", kKindFendo);
    EXPECT_EQ(std::string(fendo.Description()), "Przetwornik");
    EXPECT_EQ(fendo.blockLimit, 56);
    TVarko other("X", "", 999);
    EXPECT_EQ(other.ModelMask(), 32768);
    std::unique_ptr<TZmienna> copy(fendo.Clone());
    EXPECT_EQ(dynamic_cast<TVarko*>(copy.get())->ModelMask(), 512);
    std::string names;
    fendo.DataTypeNames(names);
    // The data type names come as one string separated by carriage returns.
    EXPECT_EQ(names, "uint\rint\rlong\rfloat\rEnfloat\rwfloat\rwlong/10\rrfloat");
}

} // namespace
} // namespace kalvero
