// The Bevra and Cuvio controllers' driver: its tables, a poll cycle and the parameter tree of
// both models, the status register's decimal points and invalid-measurement flags, the program
// tables' register offsets, the tree as the parameter dialog walks it, value writes, and a poll
// by the real polling thread from the libmodbus slave.
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/devices/Bevra.h"
#include "kalvero/devdialogs/ProgramPresenter.h"
#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/ansi/Cp1250.h"
#include "tests/devices/Conformance.h"
#include "tests/devices/DriverPeer.h"
#include "tests/devices/DriverRig.h"
#include "tests/devices/TableCheck.h"
#include "tests/peers/SlavePattern.h"

namespace kalvero {
namespace {

using devtest::Bytes;
using Block = std::pair<int, int>;

using devtest::Ansi;

using devtest::FloatBits;

using devtest::FloatOf;

// Defaults to the Cuvio model. Tests that add their own variables pass false, so the model's
// default variables are not created.
struct BevraRig : devtest::DriverRig<TBevra> {
    explicit BevraRig(int32_t kind = kKindCuvio, bool variables = true)
        : DriverRig(std::make_unique<TBevra>("Regulator", "", kind), variables)
    {
    }
};

// The measured values are floats, one per register number.
double Seed(devtest::SimSlave& s, const TZmienna& v)
{
    // The seed is the register number mod 97 plus 1.5. For example, 7503 % 97 = 34, giving 35.5.
    // The half keeps each seed exact as a float, so the value read back can be compared exactly.
    // It is stored in the slave's wide map, one float per register number.
    const double seed = v.id % 97 + 1.5;
    s.wide[v.id] = FloatBits(float(seed));
    return seed;
}

// The check returns a list of mismatches, so an empty vector means the tables agree. The seven per
// model match the seven default variables 7500–7506 checked below, and 17 matches the seventeen
// groups the tree check reports.
TEST(BevraTables, MatchTheControllers)
{
    EXPECT_EQ(devtest::CheckFamilyTables(BevraFamily(), {{{kKindBevra, 7}, {kKindCuvio, 7}}, 17}),
              std::vector<std::string>{});
}

TEST(BevraConformance, PollAndParameterTreeOfBothModels)
{
    // The group indices 0 to 16, in the order the parameter tree check is expected to report them.
    std::vector<int> groups(17);
    std::iota(groups.begin(), groups.end(), 0);
    for (int32_t kind : {kKindBevra, kKindCuvio}) {
        SCOPED_TRACE(kind);
        {
            // The inner scope destroys the polling rig before the tree check builds its own. The
            // seven default variables are read as one block, 7500 with count 7.
            BevraRig b(kind);
            EXPECT_EQ(devtest::CheckPollCycle(b.rig, b.slave, *b.dev, Seed), std::vector<std::string>{});
            EXPECT_EQ(devtest::ReadBlocks(b.slave.log, {3}), (std::vector<Block>{{7500, 7}}));
        }
        // A fresh rig, so the tree check starts from an empty request log and an unread device.
        BevraRig b(kind);
        std::vector<int> shown;
        EXPECT_EQ(devtest::CheckParameterTree(b.slave, *b.dev, shown), std::vector<std::string>{});
        EXPECT_EQ(shown, groups);
    }
}

TEST(BevraDriver, RegisteredWithItsDefaults)
{
    // The prototypes and device classes are registered before the system is initialised, so that
    // its catalogue holds both models under their names.
    BuildPrototypeRegistry();
    RegisterDeviceClasses();
    TSystem sys;
    sys.Init();
    const std::vector<std::pair<const char*, const char*>> models = {{"Bevra", "Regulator Bevra "},
                                                                      {"Cuvio", "Regulator Cuvio "}};
    for (const auto& [name, description] : models) {
        SCOPED_TRACE(name);
        auto* d = dynamic_cast<TBevra*>(sys.Catalogue().FindByPath(name, 2));
        ASSERT_NE(d, nullptr);
        // The expected descriptions end in a space, and the comparison is exact.
        EXPECT_EQ(std::string(d->Description()), description);
        std::vector<int> regs;
        for (TZmienna* v = d->FirstChild(); v; v = v->Next())
            regs.push_back(v->id);
        EXPECT_EQ(regs, (std::vector<int>{7500, 7501, 7502, 7503, 7504, 7505, 7506}));
        EXPECT_EQ(std::string(d->FirstChild()->Description()), Ansi("Wartość mierzona PV"));
        // Type 4 is a float held in one register (see the type names below). Its scale 0.1 is what
        // the value-write test relies on when it sends 25.5 as 255.
        auto* sp = dynamic_cast<TZmiennaNum*>(d->FindById(7505));
        EXPECT_FLOAT_EQ(sp->scale, 0.1f);
        EXPECT_EQ(sp->unit, "%");
        EXPECT_EQ(sp->kind, 4);
        // These are the poll plan's constants: blocks start at 7500, the default block is seven
        // registers, and no block spans more than 100 registers.
        EXPECT_EQ(d->firstRegister, 7500u);
        EXPECT_EQ(d->blockRegisters, 7);
        EXPECT_EQ(d->blockLimit, 100);
        EXPECT_EQ(d->DecimalPoint(), 0);
        // The status word starts at zero, which gives decimal point 0.
        EXPECT_EQ(d->State().status, 0u);
    }
    TBevra dev("B", "", kKindBevra);
    std::string names;
    dev.DataTypeNames(names);
    // Type numbers count from 1 in this \r-separated list. Type 4 is a float in one register, 5 a
    // float over two registers, and 9 a formula; the poll tests use them that way.
    EXPECT_EQ(names, "unsigned int\rint\rpint\rfloat\rwfloat\rint\rint\rint\rexp");
    // The copy keeps the status word and the decimal point.
    dev.ChangeState<TBevraState>([](TBevraState& s) { s.status = 0x2006; });
    dev.SetDecimalPoint(2);
    std::unique_ptr<TZmienna> copy(dev.Clone());
    auto* c = dynamic_cast<TBevra*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->State().status, 0x2006u);
    EXPECT_EQ(c->DecimalPoint(), 2);
    // A kind the driver does not know gets no variables and shows no node.
    TBevra other("X", "", 7);
    other.CreateVariables();
    EXPECT_EQ(other.FirstChild(), nullptr);
    std::string name;
    EXPECT_EQ(other.ParamName(0, name), 3);
    EXPECT_EQ(other.ParamName(1, name), 4);
}

TEST(BevraEdges, TreeOfTheModels)
{
    // The node field is the ParamName result seen in these cases: 1 for a group, 2 for an item, 4
    // for a hidden row and 0 for nothing. Indices are group*200 + item. Group 0 ends at item 116,
    // group 1 at 212, and each program group at item 114, so 3314 is program 15's last item. 3400
    // would be group 17, which does not exist.
    struct Case {
        int32_t kind;
        int index;
        int node;
        const char* text; // UTF-8; null: not compared (our own descriptions)
    };
    const std::vector<Case> cases = {
        {kKindBevra, 1000000, 200, nullptr},
        {kKindBevra, 0, 1, "Parametry konfiguracyjne"},
        {kKindBevra, 1, 2, "Rejestr poleceń"},
        {kKindBevra, 4, 2, "Status regulatora"},
        {kKindBevra, 116, 2, nullptr},
        {kKindBevra, 117, 0, nullptr},
        {kKindBevra, 200, 1, "Parametry regulacji programowej"},
        {kKindBevra, 201, 2, "Numer programu do realizacji(0-pr01)"},
        {kKindBevra, 207, 2, "Czas, jaki upłynął w odcinku"},
        {kKindBevra, 208, 4, nullptr},
        {kKindBevra, 211, 2, "Czas do końca programu"},
        {kKindBevra, 212, 4, nullptr},
        {kKindBevra, 213, 0, nullptr},
        {kKindCuvio, 400, 1, "Program 1"},
        {kKindCuvio, 410, 2, " 1:Rodzaj odcinka"},
        {kKindCuvio, 3200, 1, "Program 15"},
        {kKindCuvio, 3308, 2, "15:Rodzaj odcinka"},
        {kKindCuvio, 3314, 2, nullptr},
        {kKindCuvio, 3315, 0, nullptr},
        {kKindCuvio, 3400, 0, nullptr},
        // The Cuvio's second binary input, fourth output and alarm, and bar graphs.
        {kKindBevra, 27, 4, nullptr},  {kKindCuvio, 27, 2, nullptr},  {kKindBevra, 34, 4, nullptr},
        {kKindCuvio, 34, 2, nullptr},  {kKindBevra, 78, 4, nullptr},  {kKindBevra, 81, 4, nullptr},
        {kKindCuvio, 81, 2, nullptr},  {kKindBevra, 108, 4, nullptr}, {kKindBevra, 111, 4, nullptr},
        {kKindCuvio, 111, 2, nullptr}, {kKindBevra, 113, 4, nullptr}, {kKindCuvio, 113, 2, nullptr},
        // Rows hidden in both models.
        {kKindCuvio, 52, 4, nullptr},  {kKindCuvio, 95, 4, nullptr},
    };
    // Each case builds its own device, so the kind alone decides the answer.
    for (const Case& c : cases) {
        TBevra dev("B", "", c.kind);
        std::string name;
        EXPECT_EQ(dev.ParamName(c.index, name), c.node) << c.kind << " " << c.index;
        // Cases with a null text only check the node code; the names are the driver's own
        // descriptions.
        if (c.text) {
            EXPECT_EQ(name, Ansi(c.text)) << c.index;
        }
    }
    // The segments' other items are indented under their type.
    TBevra dev("B", "", kKindBevra);
    // The security code stays out of parameter files; its neighbours go in.
    EXPECT_FALSE(dev.SavedInParamFile(99));
    EXPECT_TRUE(dev.SavedInParamFile(98));
    EXPECT_TRUE(dev.SavedInParamFile(100));
    // Items 11 to 16 of program 1 (indices 411–416) follow item 10, " 1:Rodzaj odcinka". Their
    // names start with three spaces.
    for (int item = 11; item <= 16; ++item) {
        std::string name;
        ASSERT_EQ(dev.ParamName(400 + item, name), 2);
        EXPECT_EQ(name.substr(0, 3), "   ") << item;
    }
}

TEST(BevraEdges, ParametersShownAndWritten)
{
    struct Case {
        const char* name;
        // The low bits of the status set the decimal points, as the cases show. Status 5 gives one
        // decimal to both type 4 and type 5. Status 8 (0b1000) leaves type 4 whole and gives type
        // 5 two decimals. Status 3 gives type 4 three.
        uint16_t status;            // register 4003
        int index;
        std::vector<std::pair<int, uint16_t>> registers;
        const char* shown;          // UTF-8
        const char* text;           // UTF-8, written
        int result;
        // Group 0 item i is register 3999 + i (item 7 is 4006), and group 1 item i is 4149 + i.
        // Program p's item i is 4170 + (p-1)*114 + i - 1, so index 601 is 4284 and 3314 is 5879.
        int reg;                    // the register written with function 16, 0 none
        uint16_t sent;
        const char* after = nullptr; // shown after the write; null: the text written
    };
    const std::vector<Case> cases = {
        {"program 2, its first item", 0, 601, {{4284, 1}}, "PV", "SP0", wsWritten, 4284, 0},
        {"program 15, its last item", 0, 3314, {{5879, 2}}, "2", "3", wsWritten, 5879, 3},
        {"status 5: type 4 with one decimal", 5, 7, {{4006, 1234}}, "123.4", "-12.5", wsWritten, 4006, 0xFF83},
        {"status 5: type 5 with one decimal too", 5, 8, {{4007, 1234}}, "123.4", "5", wsWritten, 4007, 50, "5.0"},
        {"status 8: type 4 whole, type 5 two decimals", 8, 9, {{4008, 1234}}, "1234", "7", wsWritten, 4008, 7},
        {"status 8: type 5 two decimals", 8, 23, {{4022, 1234}}, "12.34", "-0.5", wsWritten, 4022, 0xFFCE, "-0.50"},
        {"decimal point 3: three decimals", 3, 7, {{4006, 1234}}, "1.234", "1.5", wsWritten, 4006, 1500, "1.500"},
        {"program group: the status read first", 1, 402, {{4171, 250}}, "25.0", "30", wsWritten, 4171, 300, "30.0"},
        {"tenths", 0, 10, {{4009, 505}}, "50.5", "12.5", wsWritten, 4009, 125},
        {"seconds over two words", 0, 207, {{4156, 3600}, {4157, 1}}, "19:12:16", "19:12:16", wsLimits, 0, 0},
        {"a list from its minimum", 0, 29, {{4028, 2}}, "ssr", "rely", wsWritten, 4028, 1},
        {"a text in no list entry", 0, 29, {{4028, 2}}, "ssr", "Rely", wsLimits, 0, 0},
        {"the command register", 0, 1, {}, "nic", "kasowanie alarmu", wsWritten, 4000, 4},
        {"outside the range", 0, 17, {{4016, 1}}, "1", "3", wsLimits, 0, 0},
        {"a security code is masked and writable", 0, 99, {{4098, 1234}}, "****", "4321", wsWritten, 4098, 4321, "****"},
        {"no item past the group", 0, 117, {}, "", "1", wsImpossible, 0, 0},
        {"the group node", 0, 200, {}, "", "1", wsImpossible, 0, 0},
        {"no group 17", 0, 3401, {}, "", "1", wsFailed, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BevraRig b;
        b.slave.holding[4003] = c.status;
        for (const auto& [reg, value] : c.registers)
            b.slave.holding[reg] = value;
        // The group index is the item's index rounded down to a multiple of 200, for example 3314
        // gives 3200. Reading the group first fills the cached values and the status the display
        // uses.
        const int group = c.index / 200 * 200;
        b.Read(group);
        EXPECT_EQ(b.Read(c.index), Ansi(c.shown));
        // The log is cleared so that only the write's own request is counted below.
        b.slave.log.clear();
        std::string message = "x";
        EXPECT_EQ(b.dev->WriteParam(c.index, Ansi(c.text).c_str(), message), c.result);
        // A refused or impossible write must send nothing at all.
        if (!c.reg) {
            EXPECT_TRUE(b.slave.log.empty());
            continue;
        }
        ASSERT_EQ(b.slave.log.size(), 1u);
        EXPECT_EQ(b.slave.log[0].function, 16);
        EXPECT_EQ(b.slave.log[0].reg, c.reg);
        // Even a single register goes out with function 16 and a count of one. The expected raw
        // values show the scaling. For example, -12.5 at one decimal is -125, which is 0xFF83. The
        // two-word seconds value 1*65536 + 3600 = 69136 s shows as 19:12:16, with the low word
        // first, and writing that text back is refused.
        EXPECT_EQ(b.slave.log[0].count, 1);
        EXPECT_EQ(b.slave.Holding(c.reg), c.sent);
        // After the write the display shows the text, or the case's formatted form. A value of 5
        // at one decimal shows as "5.0", and the security code stays masked.
        EXPECT_EQ(b.Read(c.index), Ansi(c.after ? c.after : c.text));
    }
}

TEST(BevraEdges, GroupReadsAndTheStatusRegister)
{
    BevraRig b;
    // The low bits give 2 and the next two bits give 1. DecimalPoint reports the low pair.
    b.slave.holding[4003] = 0x0006; // decimal points 2 and 1
    // Group 6 is program 5, because program 1 is group 2. Its table starts 4*114 registers after
    // 4170.
    b.Read(6 * 200);                // program 5
    // The status register alone, then the program's registers at its offset.
    EXPECT_EQ(devtest::ReadBlocks(b.slave.log, {3}), (std::vector<Block>{{4003, 1}, {4170 + 4 * 114, 114}}));
    EXPECT_EQ(b.dev->State().status, 6u);
    EXPECT_EQ(b.dev->DecimalPoint(), 2);
    // Group 0 holds the status register: one read, and the status comes from it.
    b.slave.log.clear();
    b.slave.holding[4003] = 0x0001;
    b.Read(0);
    EXPECT_EQ(devtest::ReadBlocks(b.slave.log, {3}), (std::vector<Block>{{4000, 116}}));
    EXPECT_EQ(b.dev->DecimalPoint(), 1);
    // A failed read shows no values.
    b.slave.fault = devtest::Fault::Silent;
    b.Read(0);
    EXPECT_EQ(b.Read(7), "????");
    EXPECT_EQ(b.dev->DecimalPoint(), 1);
    // Without a link nothing is read and nothing written.
    b.slave.fault = devtest::Fault::None;
    b.dev->SetCommState(kCommNoLink);
    b.slave.log.clear();
    b.Read(0);
    std::string message;
    EXPECT_EQ(b.dev->WriteParam(1, "nic", message), wsFailed);
    EXPECT_EQ(message, Ansi("Brak transmisji z urządzeniem"));
    EXPECT_TRUE(b.slave.log.empty());
}

TEST(BevraEdges, PollBlocksAndValues)
{
    // NoValue in want means the variable must end up invalid; its raw value is not compared.
    struct Var {
        int reg;
        int type;
        double want; // NoValue: no valid value
    };
    struct Case {
        const char* name;
        std::vector<Var> vars;
        std::vector<std::pair<int, uint16_t>> holding;
        std::vector<std::pair<int, float>> floats; // one float per register number
        std::vector<std::pair<int, float>> wfloats; // over two registers, high word first
        std::vector<Block> blocks;
    };
    // The blocks in these cases show the planning rules. Registers between polled variables are
    // read and dropped, and a type-5 variable adds its second register. A formula (type 9) takes
    // its value from "2+3", giving 5 rather than the 9.0 in its register. Status bit 0x2000
    // invalidates register 4006, bit 0x4000 invalidates 4007, and the low bits scale type 3, so
    // 123 reads as 12.3.
    const std::vector<Case> cases = {
        {"a type-5 variable at 7600 reads two registers",
         {{7500, 4, 1.5}, {7600, 5, 2.5}}, {}, {{7500, 1.5f}}, {{7600, 2.5f}}, {{7500, 1}, {7600, 2}}},
        {"registers between floats are floats",
         {{7500, 4, 1.5}, {7503, 4, -4.25}}, {}, {{7500, 1.5f}, {7501, 9.0f}, {7503, -4.25f}}, {}, {{7500, 4}}},
        {"a formula among floats is never read",
         {{7500, 4, 1.5}, {7501, 9, 5}, {7502, 4, 3.5}}, {}, {{7500, 1.5f}, {7501, 9.0f}, {7502, 3.5f}}, {},
         {{7500, 3}}},
        {"an odd gap before a type-5 variable",
         {{4010, 2, -2}, {4012, 5, 0.75}}, {{4010, 0xFFFE}, {4011, 7}}, {}, {{4012, 0.75f}}, {{4010, 4}}},
        {"status 0x2001: PV invalid, one decimal",
         {{4003, 2, 0x2001}, {4006, 3, NoValue}, {4007, 2, 77}, {4008, 3, 12.3}},
         {{4003, 0x2001}, {4006, 55}, {4007, 77}, {4008, 123}}, {}, {}, {{4003, 6}}},
        {"status 0x4000: PVd invalid",
         {{4003, 2, 0x4000}, {4006, 3, 55}, {4007, 2, NoValue}}, {{4003, 0x4000}, {4006, 55}, {4007, 77}}, {}, {},
         {{4003, 5}}},
        {"an unsigned status with two decimals",
         {{4003, 1, 0x8002}, {4008, 3, 12.34}}, {{4003, 0x8002}, {4008, 1234}}, {}, {}, {{4003, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rig starts without default variables, so each case polls exactly its own list.
        BevraRig b(kKindCuvio, false);
        for (const Var& v : c.vars)
            b.Add(v.reg, v.type, v.type == 9 ? "2+3" : nullptr);
        for (const auto& [reg, value] : c.holding)
            b.slave.holding[reg] = value;
        for (const auto& [reg, value] : c.floats)
            b.slave.wide[reg] = FloatBits(value);
        for (const auto& [reg, value] : c.wfloats) {
            // A two-register float is stored with the high word at reg and the low word at reg +
            // 1.
            b.slave.holding[reg] = uint16_t(FloatBits(value) >> 16);
            b.slave.holding[reg + 1] = uint16_t(FloatBits(value));
        }
        b.rig.FirstCycle(*b.dev);
        EXPECT_EQ(devtest::ReadBlocks(b.slave.log, {3}), c.blocks);
        for (const Var& v : c.vars) {
            if (IsNoValue(v.want)) {
                EXPECT_FALSE(b.Var(v.reg).TestFlags(zfValid)) << v.reg;
                continue;
            }
            EXPECT_TRUE(b.Var(v.reg).TestFlags(zfValid)) << v.reg;
            EXPECT_DOUBLE_EQ(b.Var(v.reg).Value(), v.want) << v.reg;
        }
    }
}

// The blocks run 61 + 39 floats over 7500–7599, then 7650 alone. Joining 7650 to the second block
// would need 90 registers, four reply bytes each. CheckPollReads checks every read against the
// block limit.
TEST(BevraEdges, BlocksOfFloatsFitTheReplyArea)
{
    // A hundred floats are 400 reply bytes: the block limit alone would ask for all of them.
    BevraRig b(kKindBevra, false);
    for (int reg = 7500; reg < 7600; ++reg) {
        b.Add(reg, 4);
        b.slave.wide[reg] = FloatBits(float(reg - 7500) / 4);
    }
    b.Add(7650, 4);
    b.slave.wide[7650] = FloatBits(8.5f);
    b.rig.FirstCycle(*b.dev);
    EXPECT_EQ(devtest::ReadBlocks(b.slave.log, {3}), (std::vector<Block>{{7500, 61}, {7561, 39}, {7650, 1}}));
    EXPECT_EQ(devtest::CheckPollReads(b.slave.log, b.dev->blockLimit), std::vector<std::string>{});
    // Quarters are exact in a float, so exact equality holds.
    for (int reg = 7500; reg < 7600; ++reg)
        EXPECT_EQ(b.Var(reg).Value(), (reg - 7500) / 4.0) << reg;
    EXPECT_EQ(b.Var(7650).Value(), 8.5);
}

TEST(BevraEdges, ValueWrites)
{
    // The Cuvio defaults are joined by an unsigned 4005, a type-3 4008 and a formula at 7600. All
    // are made writable except 7501.
    BevraRig b;
    b.Add(4005, 1);
    b.Add(4008, 3);
    b.Add(7600, 9, "1+1");
    for (TZmienna* v = b.dev->FirstChild(); v; v = v->Next())
        v->SetFlags(zfWritable, 1);
    b.dev->FindById(7501)->SetFlags(zfWritable, 0);
    // Reading group 0 loads status 1, so type 3 values are written with one decimal.
    b.slave.holding[4003] = 1; // one decimal
    b.Read(0);
    ASSERT_EQ(b.dev->DecimalPoint(), 1);

    struct Case {
        int reg;
        const char* text;
        int result;
        Bytes data;
    };
    // 12.3 at one decimal is sent as 123 (0x7B). 40000 fits unsigned 4005 as 0x9C40 but not the
    // signed float register 7500. Register 7590 holds no variable.
    const std::vector<Case> cases = {
        {7505, "25.5", wsWritten, {0x00, 0xFF}}, // a float of scale 0.1 goes as the integer 255
        {7500, "-3", wsWritten, {0xFF, 0xFD}},
        {4008, "12.3", wsWritten, {0x00, 0x7B}}, // at the decimal point
        {4005, "40000", wsWritten, {0x9C, 0x40}},
        {7500, "40000", wsLimits, {}},           // not a 16-bit integer: refused, never wrapped
        {7501, "1", wsReadOnly, {}},
        {7600, "1", wsReadOnly, {}},
        {7590, "1", wsImpossible, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reg);
        b.slave.log.clear();
        std::string message;
        // A negative index names a variable by its register number rather than a tree item.
        EXPECT_EQ(b.dev->WriteParam(-c.reg, c.text, message), c.result);
        if (c.result != wsWritten) {
            EXPECT_TRUE(b.slave.log.empty());
            continue;
        }
        ASSERT_EQ(b.slave.log.size(), 1u);
        EXPECT_EQ(b.slave.log[0].function, 16);
        EXPECT_EQ(b.slave.log[0].reg, c.reg);
        EXPECT_EQ(b.slave.log[0].count, 1);
        EXPECT_EQ(b.slave.log[0].data, c.data);
        // After a write the variable holds the value written, within float rounding.
        EXPECT_NEAR(b.Var(c.reg).Value(), std::stod(c.text), 1e-5);
    }
    b.dev->SetCommState(kCommNoLink);
    std::string message;
    EXPECT_EQ(b.dev->WriteParam(-7500, "1", message), wsFailed);
    EXPECT_EQ(message, Ansi("Brak transmisji z urządzeniem"));
}

// The dialog lists one group per 200 indices. Group 16 is the last program.
TEST(BevraDialog, TheDialogWalksGroupsTwoHundredApart)
{
    BevraRig b(kKindBevra, false);
    b.dev->SetCommState(kCommOk);
    TProgramPresenter p;
    p.SetObjects(b.dev.get());
    p.Show();
    ASSERT_EQ(p.Groups().size(), 17u);
    for (size_t g = 0; g < 17; ++g)
        EXPECT_EQ(p.Groups()[g].index, int(g) * 200);
    EXPECT_EQ(p.Groups()[16].text, "Program 15");
    // Program 3: its registers at their offset, every item of the table shown.
    b.slave.log.clear();
    // Group 4 is program 3, at 2*114 registers past 4170. The status register is read alone before
    // it.
    p.ChooseGroup(4);
    EXPECT_EQ(devtest::ReadBlocks(b.slave.log, {3}), (std::vector<Block>{{4003, 1}, {4170 + 2 * 114, 114}}));
    ASSERT_EQ(p.Lines().size(), 114u);
    EXPECT_EQ(p.Lines()[9].index, 810);
    EXPECT_EQ(p.Lines()[9].text.substr(0, 18), " 1:Rodzaj odcinka\t");
    p.ChooseParam(9);
    EXPECT_EQ(p.ValueItems(), (std::vector<std::string>{"time", "rate", "duel", "end"}));
    EXPECT_EQ(p.ValueText(), "time");
    // The Bevra's group 0 leaves out the Cuvio's items and the rows hidden in both.
    p.ChooseGroup(0);
    // The Bevra's group 0 shows 103 of the 116 items: 11 are Cuvio-only and 2 are hidden in both
    // models.
    EXPECT_EQ(p.Lines().size(), 116u - 11u - 2u);
}

TEST(BevraPeer, PolledByTheThreadFromTheModbusSlave)
{
    // Variables in the 16-bit registers, where the libmodbus slave answers as the controller.
    auto* dev = new TBevra("Bevra", "", kKindBevra);
    struct Row {
        int reg;
        int type;
    };
    // Each variable here is marked writable, so the status register can be written while the
    // thread polls.
    for (const Row& r : {Row{2340, 5}, Row{4003, 2}, Row{4005, 1}, Row{4006, 3}, Row{4007, 2}}) {
        TRegisterRow row{r.reg, uint32_t(r.type), "v", "", 1, 0, nullptr, 0, 0};
        dev->AddChild(new TZmiennaNum(row, r.type));
        dev->FindById(r.reg)->SetFlags(zfWritable, 1);
    }
    devtest::DriverPeer peer(dev);
    ASSERT_TRUE(peer.Started());
    // The slave's status word flags both measurements invalid, with no decimals.
    ASSERT_EQ(SlaveHolding(4003) & 0x6003, 0x6000);
    auto valid = [&](int reg) { return dev->FindById(reg)->TestFlags(zfValid); };
    ASSERT_TRUE(peer.PollUntil([&] { return valid(2340) && valid(4005); }));
    EXPECT_FALSE(valid(4006));
    EXPECT_FALSE(valid(4007));
    // Register 4003 is type 2, so its value is the register read as a signed 16-bit number.
    EXPECT_EQ(dev->FindById(4003)->GetValue(nullptr), int16_t(SlaveHolding(4003)));
    EXPECT_EQ(dev->FindById(4005)->GetValue(nullptr), double(SlaveHolding(4005)));
    // A float over two registers, high word first (about 2.0 in the slave's pattern).
    const uint32_t bits = uint32_t(SlaveHolding(2340)) << 16 | SlaveHolding(2341);
    EXPECT_FLOAT_EQ(float(dev->FindById(2340)->GetValue(nullptr)), FloatOf(bits));

    // A value write while polling runs: one decimal and no flags.
    std::string message;
    // Writing 1 to the status clears both invalid bits and sets one decimal. Type 3 register 4006
    // is then divided by 10, while type 2 register 4007 stays whole.
    ASSERT_EQ(dev->WriteParam(-4003, "1", message), wsWritten) << message;
    ASSERT_TRUE(peers::WaitFor([&] { return valid(4006) && valid(4007); }, 10000));
    EXPECT_EQ(dev->FindById(4006)->GetValue(nullptr), int16_t(SlaveHolding(4006)) / 10.0);
    EXPECT_EQ(dev->FindById(4007)->GetValue(nullptr), double(int16_t(SlaveHolding(4007))));
    EXPECT_EQ(dev->DecimalPoint(), 1);
    EXPECT_EQ(dev->CommState(), kCommOk);
}

} // namespace
} // namespace kalvero
