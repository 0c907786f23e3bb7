// The Jomek meters and the JomekB recorder on the driver engine: tables, a conformance pass per
// model, the model variants of the setup, the recorder's device blocks at their offsets and its
// own formats.
#include <bit>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/comm/Ports.h"
#include "kalvero/comm/Zadanie.h"
#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/Jomek.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"
#include "tests/devices/Conformance.h"
#include "tests/devices/DriverRig.h"
#include "tests/devices/SimSlave.h"
#include "tests/devices/TableCheck.h"
#include "tests/peers/Peers.h"
#include "tests/peers/SlavePattern.h"

namespace kalvero {
namespace {

using devtest::Bytes;
using Block = std::pair<int, int>;

using devtest::Ansi;

// The Hevik and Gisko rigs fix one driver type; this one is shared by TJomek and TJomekB. With
// `variables` false, a test can add its own variables, as PollByDataType does.
template <class D> struct Rig : devtest::DriverRig<D> {
    explicit Rig(int32_t kind, bool variables = true)
        : devtest::DriverRig<D>(std::make_unique<D>("Miernik", "", kind), variables)
    {
    }
};

TEST(Jomek, Tables)
{
    // The four meters have 7, 6, 9 and 19 variables in ten groups; the recorder has 11 variables
    // in 27 groups.
    EXPECT_EQ(devtest::CheckFamilyTables(
                  JomekFamily(), {{{kKindJomekU, 7}, {kKindJomekH, 6}, {kKindJomeko, 9}, {kKindJomekP, 19}}, 10}),
              std::vector<std::string>{});
    EXPECT_EQ(devtest::CheckFamilyTables(JomekBFamily(), {{{kKindJomekB, 11}}, 27}), std::vector<std::string>{});
}

TEST(Jomek, Conformance)
{
    struct Case {
        int32_t kind;
        std::vector<std::string> groups;
        std::vector<Block> reads;
    };
    // Each meter is polled in one block starting at 7500. The count matches the variable count
    // except for JomekP, whose 19 variables take 25 registers.
    const std::vector<Case> cases = {
        {kKindJomekU, {"Setup", "Progi", "Charakterystyka", "Pomiary"}, {{7500, 7}}},
        {kKindJomekH, {"Setup", "Progi", "Charakterystyka", "Pomiary"}, {{7500, 6}}},
        {kKindJomeko, {"Setup", "Progi", "Charakterystyka", "Pomiary"}, {{7500, 9}}},
        {kKindJomekP, {"Setup", "Progi", "Pomiary", "Minima, maksima", "Energie"}, {{7500, 25}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Rig<TJomek> r(c.kind);
        EXPECT_EQ(devtest::CheckPollCycle(r.rig, r.slave, *r.dev, devtest::SeedByOwnArea), std::vector<std::string>{});
        EXPECT_EQ(devtest::ReadBlocks(r.slave.log, {3}), c.reads);
        EXPECT_EQ(devtest::VisibleGroupNames(*r.dev), c.groups);
        EXPECT_EQ(devtest::CheckParameterTree(r.slave, *r.dev), std::vector<std::string>{});
    }
    Rig<TJomekB> b(kKindJomekB);
    EXPECT_EQ(devtest::CheckPollCycle(b.rig, b.slave, *b.dev, devtest::SeedByOwnArea), std::vector<std::string>{});
    EXPECT_EQ(devtest::ReadBlocks(b.slave.log, {3}), (std::vector<Block>{{7500, 11}}));
    // All 27 of the recorder's groups are visible.
    EXPECT_EQ(devtest::VisibleGroupNames(*b.dev).size(), 27u);
    EXPECT_EQ(devtest::CheckParameterTree(b.slave, *b.dev), std::vector<std::string>{});
}

TEST(Jomek, SetupVariantsByModel)
{
    // One setting, one register, a variant per model: each model sees its own list.
    struct Case {
        int32_t kind;
        int index;
        // A node of 0 means the index is beyond the group's items, as with 61 below.
        int node;          // ParamName: 2 shown, 4 hidden, 0 none
        const char* shown; // the text of value 1 at register 4000 or 4008
    };
    const std::vector<Case> cases = {
        {kKindJomekU, 1, 2, "Pt500"},
        {kKindJomekU, 2, 4, nullptr},
        {kKindJomekH, 2, 2, "100V"},
        {kKindJomeko, 3, 2, "częstotliwość<10kHz"},
        {kKindJomekP, 104, 2, "prąd"},
        {kKindJomekU, 18, 2, "00.000"},
        {kKindJomekU, 19, 4, nullptr},
        {kKindJomekP, 119, 2, "00.000"},
        {kKindJomekP, 166, 4, nullptr},
        {kKindJomekU, 61, 0, nullptr}, // past the 60 items of group 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.index));
        Rig<TJomek> r(c.kind);
        r.dev->SetCommState(kCommOk);
        std::string name;
        EXPECT_EQ(r.dev->ParamName(c.index, name), c.node);
        if (!c.shown)
            continue;
        // Both registers are set to 1, because each case's setting sits at one of them. The group
        // read comes before the item read so the item has a value to show.
        r.slave.holding[4000] = 1;
        r.slave.holding[4008] = 1;
        r.Read(c.index / 100 * 100);
        EXPECT_EQ(r.Read(c.index), Ansi(c.shown));
    }
}

TEST(Jomek, WritesAndSecrets)
{
    struct Case {
        const char* name;
        int index;
        const char* text;
        int status;
        int reg;
        int count;
        Bytes data;
    };
    // Status 1 is written, 33 is out of range and 16 is read-only. Every accepted write uses
    // function 16, high byte first, with a float in four bytes of one register: "12.5" goes to
    // 7604.
    const std::vector<Case> cases = {
        {"a float threshold, function 16, one register", 205, "12.5", 1, 7604, 1, {0x41, 0x48, 0x00, 0x00}},
        {"a 16-bit setting", 53, "5", 1, 4032, 1, {0x00, 0x05}},
        {"the address beyond its range", 53, "248", 33, 0, 0, {}},
        {"a list text", 51, "9600 bit/s", 1, 4030, 1, {0x00, 0x01}},
        {"a measured value", 501, "1", 16, 0, 0, {}},
        {"the password is written", 56, "1234", 1, 4035, 1, {0x04, 0xD2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig<TJomek> r(kKindJomekU);
        r.dev->SetCommState(kCommOk);
        EXPECT_EQ(r.Write(c.index, Ansi(c.text)), c.status);
        // A case with register 0 is refused, and the test then requires that nothing was sent.
        if (!c.reg) {
            EXPECT_TRUE(r.slave.log.empty());
            continue;
        }
        ASSERT_EQ(r.slave.log.size(), 1u);
        EXPECT_EQ(r.slave.log[0].function, 16);
        EXPECT_EQ(r.slave.log[0].reg, c.reg);
        EXPECT_EQ(r.slave.log[0].count, c.count);
        EXPECT_EQ(r.slave.log[0].data, c.data);
    }
    // The password is never shown nor saved in parameter files.
    Rig<TJomek> r(kKindJomekU);
    r.dev->SetCommState(kCommOk);
    r.slave.holding[4035] = 4321;
    r.Read(0);
    // The password register's 4321 is read but shown only as "****". Item 56 is left out of
    // parameter files, while item 53 beside it is kept.
    EXPECT_EQ(r.Read(56), "****");
    EXPECT_FALSE(r.dev->SavedInParamFile(56));
    EXPECT_TRUE(r.dev->SavedInParamFile(53));
    // Nothing is read without link.
    r.slave.log.clear();
    r.dev->SetCommState(kCommNoLink);
    // Without link, a group read returns an empty text and sends nothing.
    EXPECT_EQ(r.Read(0), "");
    EXPECT_TRUE(r.slave.log.empty());
}

TEST(JomekB, DeviceBlocksAndFormats)
{
    Rig<TJomekB> r(kKindJomekB);
    r.dev->SetCommState(kCommOk);
    // "Urządzenie 3 - konfiguracja" is read at 4324 and shown with the items of device 0.
    for (int reg = 4324; reg < 4332; ++reg)
        r.slave.holding[reg] = uint16_t(reg - 4300);
    r.slave.holding[4329] = 10; // the mask
    r.Read(700);
    EXPECT_EQ(devtest::ReadBlocks(r.slave.log, {3}), (std::vector<Block>{{4324, 8}}));
    std::string name;
    EXPECT_EQ(r.dev->ParamName(702, name), 2);
    EXPECT_EQ(name, Ansi("Rejestr bazowy"));
    EXPECT_EQ(r.Read(702), "25");
    // The mask 10 is shown in binary digits.
    EXPECT_EQ(r.Read(706), "1010");

    struct Case {
        const char* name;
        int index;
        const char* text;
        int status;
        int reg;
        Bytes data;
    };
    // A mask may contain only binary digits, so "1012" is out of range (33). The serial number
    // goes out as two registers, high word first: 1 and 2 for 65538.
    const std::vector<Case> cases = {
        {"Rejestr bazowy of device 3", 702, "7", 1, 4325, {0x00, 0x07}},
        {"a mask in binary digits", 706, "1011", 1, 4329, {0x00, 0x0B}},
        {"a mask with another digit", 706, "1012", 33, 0, {}},
        {"the serial number over two registers", 53, "65538", 1, 4061, {0x00, 0x01, 0x00, 0x02}},
        {"a register of device 9, a float", 2401, "2.5", 1, 8090, {0x40, 0x20, 0x00, 0x00}},
        {"a bit of a status register", 2605, "1", 16, 0, {}},
        {"a statistics figure", 2501, "1", 16, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.slave.log.clear();
        std::string message;
        EXPECT_EQ(r.Write(c.index, Ansi(c.text), &message), c.status);
        // Only an out-of-range write has its message checked, "Przekroczenie zakresu".
        if (c.status == 33) {
            EXPECT_EQ(message, Ansi("Przekroczenie zakresu"));
        }
        if (!c.reg) {
            EXPECT_TRUE(r.slave.log.empty());
            continue;
        }
        ASSERT_EQ(r.slave.log.size(), 1u);
        EXPECT_EQ(r.slave.log[0].function, 16);
        EXPECT_EQ(r.slave.log[0].reg, c.reg);
        EXPECT_EQ(r.slave.log[0].data, c.data);
    }

    // Statuses: each register whole, then bit by bit.
    r.slave.holding[4050] = 0x0008;
    r.slave.holding[4052] = 0x0081;
    // Reading group 26 fetches 4050 to 4052 in one block. Item 2601 shows the first register
    // whole, and the items after it show single bits.
    r.Read(2600);
    EXPECT_EQ(devtest::ReadBlocks(r.slave.log, {3}).back(), (Block{4050, 3}));
    EXPECT_EQ(r.Read(2601), "8");
    EXPECT_EQ(r.Read(2604), "0");
    EXPECT_EQ(r.Read(2605), "1"); // "  Dev3"
    EXPECT_EQ(r.Read(2624), "1");
    EXPECT_EQ(r.Read(2631), "1");

    // Statistics: the percentage, then the failed and all counts 20 and 10 rows on.
    devtest::PutRaw(r.slave, 7520, 98.5);
    for (int reg = 7521; reg < 7550; ++reg)
        devtest::PutRaw(r.slave, reg, 0);
    devtest::PutRaw(r.slave, 7530, 200);
    devtest::PutRaw(r.slave, 7540, 3);
    // 98.5 is the percentage, 200 the total and 3 the failed count, so 2501 combines them into
    // "98.5%  3/200". The row 2511, whose count is already in that text, must be hidden (4).
    r.Read(2500);
    EXPECT_EQ(r.Read(2501), "98.5%  3/200");
    EXPECT_EQ(r.dev->ParamName(2511, name), 4);

    // The serial number: high word this item, low word the next.
    r.slave.holding[4061] = 0x0001;
    r.slave.holding[4062] = 0x0002;
    r.Read(0);
    // The high word 1 and the low word 2 give 1 * 65536 + 2.
    EXPECT_EQ(r.Read(53), "65538");
}

TEST(JomekB, PollByDataType)
{
    Rig<TJomekB> r(kKindJomekB, false);
    struct Var {
        int reg;
        int type;
    };
    // Per the recorder's DataTypeNames: type 3 is the two-register wlong, 1 unsigned, 2 signed and
    // 5 the two-register wfloat. So 0xFFFF reads as 65535 at 4063 but as -1 at 4064.
    for (const Var& v : std::vector<Var>{{4061, 3}, {4063, 1}, {4064, 2}, {4065, 2}, {4066, 5}}) {
        TRegisterRow row{v.reg, uint32_t(v.type), "v", "", 1, 0, nullptr, 0, 0};
        r.dev->AddChild(new TZmiennaNum(row, v.type));
    }
    r.slave.holding[4061] = 0x0001;
    r.slave.holding[4062] = 0x0002;
    r.slave.holding[4063] = 0xFFFF;
    r.slave.holding[4064] = 0xFFFF;
    r.slave.holding[4065] = 7;
    r.slave.holding[4066] = 0x4048; // 3.125
    r.slave.holding[4067] = 0x0000;
    r.rig.FirstCycle(*r.dev);
    // A two-register value at the end of a block takes its second register along.
    EXPECT_EQ(devtest::ReadBlocks(r.slave.log, {3}), (std::vector<Block>{{4061, 7}}));
    auto value = [&](int reg) { return dynamic_cast<TZmiennaNum*>(r.dev->FindById(reg))->Value(); };
    EXPECT_EQ(value(4061), 65538);
    EXPECT_EQ(value(4063), 65535);
    EXPECT_EQ(value(4064), -1);
    EXPECT_EQ(value(4065), 7);
    EXPECT_EQ(value(4066), 3.125);
}

TEST(Jomek, RegisteredWithTheirCatalogueTemplates)
{
    BuildPrototypeRegistry();
    RegisterDeviceClasses();
    TSystem sys;
    sys.Init();
    struct Case {
        const char* name;
        size_t variables;
        int32_t blockLimit;
    };
    for (const Case& c : std::vector<Case>{
             {"JomekU", 7, 30}, {"JomekH", 6, 30}, {"Jomeko", 9, 30}, {"JomekP", 19, 30}, {"JomekB", 11, 60}}) {
        auto* d = dynamic_cast<TDriver*>(sys.Catalogue().FindByPath(c.name, 2));
        ASSERT_NE(d, nullptr) << c.name;
        size_t n = 0;
        for (TZmienna* v = d->FirstChild(); v; v = v->Next())
            ++n;
        EXPECT_EQ(n, c.variables) << c.name;
        EXPECT_EQ(d->blockLimit, c.blockLimit) << c.name;
        EXPECT_EQ(std::string(d->Description()), std::string("Miernik ") + c.name);
    }
    std::string names;
    TJomek("JomekU", "", kKindJomekU).DataTypeNames(names);
    EXPECT_EQ(names, "unsigned int\rint\rlong\rfloat\rsfloat\rwfloat\rwlong/10\rrfloat");
    // `names` is reused, so this check relies on DataTypeNames replacing the string rather than
    // appending to it.
    TJomekB("JomekB", "").DataTypeNames(names);
    EXPECT_EQ(names, "unsigned int\rint\rwlong\rfloat\rwfloat");
}

// The recorder's 16-bit, 32-bit and float variables polled by the real polling thread from the
// libmodbus slave.
TEST(JomekBPeer, PolledByThePollingThread)
{
    auto slave = peers::ModbusSlave::StartTcp(1);
    ASSERT_NE(slave, nullptr);
    TPortEnvironment env;
    SerialPortMap names;
    // An empty serial port map is given, so only the TCP port configured below serves the device.
    env.serialPorts = &names;
    ConstructPorts(env);
    TPortSettings s = TPortSettings::Defaults(0);
    s.protocol = ppModbusTcp;
    s.lineMode = lmSocket;
    s.timeout = 1000;
    s.socketPort = slave->port;
    s.SetHost("127.0.0.1");
    Ports[0].StoreSettings(s);
    {
        TSlownik root("System", "", 1);
        auto* dev = new TJomekB("JomekB", "");
        dev->port = 0;
        dev->SetPeriod(1);
        struct Var {
            int reg;
            int type;
            double value;
        };
        // The expected values are built from the slave's own pattern with the same word order and
        // signedness the driver applies: high word first for the two-register types, and a signed
        // 16-bit value for type 2.
        const auto word = [](int reg) { return uint32_t(SlaveHolding(reg)); };
        // The slave's pattern makes a float of moderate size at 2340-2341.
        const uint32_t bits = word(2340) << 16 | word(2341);
        const std::vector<Var> vars = {
            {2340, 5, double(std::bit_cast<float>(bits))},
            {4061, 3, double(int32_t(word(4061) << 16 | word(4062)))},
            {4063, 1, double(word(4063))},
            {4064, 2, double(int16_t(word(4064)))},
        };
        for (const Var& v : vars) {
            TRegisterRow row{v.reg, uint32_t(v.type), "v", "", 1, 0, nullptr, 0, 0};
            dev->AddChild(new TZmiennaNum(row, v.type));
        }
        // Values are marked invalid before polling starts, so the wait below can only end on
        // values from this poll.
        dev->InvalidateValues();
        // `root` owns the device and lives in this inner scope, so the tree is gone before
        // DestroyPorts tears the ports down.
        root.AddChild(dev);
        TScheduler scheduler(root);
        TZadanie thread(scheduler);
        thread.Start();
        TZmienna* last = dev->FindById(4064);
        // 4064 is the last variable added, so the wait ends once it is valid. The thread is
        // stopped before the values are checked, so they cannot change during the loop.
        ASSERT_TRUE(peers::WaitFor([&] { return last->TestFlags(zfValid); }, 10000));
        thread.Stop();
        for (const Var& v : vars) {
            auto* num = dynamic_cast<TZmiennaNum*>(dev->FindById(v.reg));
            EXPECT_TRUE(num->TestFlags(zfValid)) << v.reg;
            EXPECT_EQ(num->Value(), v.value) << v.reg;
        }
        EXPECT_EQ(dev->CommState(), kCommOk);
    }
    DestroyPorts();
}

} // namespace
} // namespace kalvero
