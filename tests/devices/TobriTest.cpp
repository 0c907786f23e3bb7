// The Tobri transducer on the driver engine: its tables, one conformance pass, and the cases
// where it differs from the other families (reads without link, function 16 writes, floats).
#include <bit>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/Tobri.h"
#include "kalvero/model/Average.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"
#include "tests/devices/DriverRig.h"
#include "tests/devices/Conformance.h"
#include "tests/devices/SimSlave.h"
#include "tests/devices/TableCheck.h"

namespace kalvero {
namespace {

using devtest::Bytes;
using devtest::Fault;
using Block = std::pair<int, int>;

using devtest::Ansi;

// The DriverRig for a Tobri device. With variables false the device starts without variables, so
// the poll-edge cases can add their own.
struct TobriRig : devtest::DriverRig<TTobri> {
    explicit TobriRig(bool variables = true)
        : DriverRig(std::make_unique<TTobri>("Tobri", "Przetwornik Tobri"), variables)
    {
    }
};

TEST(Tobri, Tables)
{
    // The tables expect kKindTobri with 13 variables spread over 3 groups, which are the three
    // groups named below.
    EXPECT_EQ(devtest::CheckFamilyTables(TobriFamily(), {{{kKindTobri, 13}}, 3}),
              std::vector<std::string>{});
}

TEST(Tobri, Conformance)
{
    TobriRig t;
    EXPECT_EQ(devtest::CheckPollCycle(t.rig, t.slave, *t.dev, devtest::SeedByOwnArea), std::vector<std::string>{});
    // The whole poll cycle is a single function 3 read of the 13 registers from 7500.
    EXPECT_EQ(devtest::ReadBlocks(t.slave.log, {3}), (std::vector<Block>{{7500, 13}}));
    EXPECT_EQ(devtest::VisibleGroupNames(*t.dev), (std::vector<std::string>{"Parametry", "Komunikacja", "Parametry Kalverou"}));
    EXPECT_EQ(devtest::CheckParameterTree(t.slave, *t.dev), std::vector<std::string>{});

    // Another kind code gets no model: every node hidden, no variables.
    TTobri other("Tobri", "", 171);
    // Even after CreateVariables, this device has nothing under it.
    other.CreateVariables();
    EXPECT_EQ(other.FirstChild(), nullptr);
    EXPECT_EQ(devtest::VisibleGroupNames(other), std::vector<std::string>{});
}

TEST(Tobri, Writes)
{
    struct Case {
        const char* name;
        int index;
        const char* text; // UTF-8
        // The value Write returns, as the cases use it: 1 for a sent write, 16 for read-only, 33
        // for out of range, and 9 for an item or request that cannot be carried out.
        int status;
        int reg;   // 0: nothing sent
        Bytes data;
        const char* shown = nullptr; // the text shown afterwards when not the text written
    };
    // The sent words are worked out as follows. 25.5 in hundredths is 2550, or 0x09F6. -50 is
    // -5000, or 0xEC78 in two's complement. 57600 is the fifth entry of the baud list 4800…57600,
    // so it is sent as 4. Zastosuj is entry 1 and Anuluj is entry 0.
    const std::vector<Case> cases = {
        {"Zastosuj is the second entry", 105, "Zastosuj", 1, 4004, {0x00, 0x01}},
        {"Anuluj is the first entry", 105, "Anuluj", 1, 4004, {0x00, 0x00}},
        {"hundredths", 3, "25.5", 1, 4007, {0x09, 0xF6}, "25.50"},
        {"hundredths out of range", 3, "101", 33, 0, {}},
        {"negative hundredths", 3, "-50", 1, 4007, {0xEC, 0x78}, "-50.00"},
        {"a baud rate numbered from the row's minimum", 103, "57600", 1, 4002, {0x00, 0x04}},
        {"below the minimum", 1, "5", 33, 0, {}},
        {"a measured value is read-only", 202, "21.5", 16, 0, {}},
        {"no such item", 11, "1", 9, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TobriRig t;
        t.dev->SetCommState(kCommOk);
        std::string message;
        // Ansi converts the UTF-8 case text to the device's code page, both before writing it and
        // when comparing messages.
        EXPECT_EQ(t.Write(c.index, Ansi(c.text), &message), c.status);
        if (c.status == 16) {
            EXPECT_EQ(message, Ansi("Parametr tylko do odczytu"));
        }
        // A refused write must not put any request on the line.
        if (!c.reg) {
            EXPECT_TRUE(t.slave.log.empty());
            continue;
        }
        ASSERT_EQ(t.slave.log.size(), 1u);
        EXPECT_EQ(t.slave.log[0].function, 16);
        EXPECT_EQ(t.slave.log[0].reg, c.reg);
        EXPECT_EQ(t.slave.log[0].count, 1);
        EXPECT_EQ(t.slave.log[0].data, c.data);
        // The read-back comes from the cache in the item's format. For example, 2550 hundredths
        // shows as 25.50, not as the 25.5 that was written.
        EXPECT_EQ(t.Read(c.index), Ansi(c.shown ? c.shown : c.text));
    }

    // A device that does not echo function 16 refuses; a device without link is not written.
    TobriRig t;
    t.dev->SetCommState(kCommOk);
    // The slave answers with an exception instead of echoing function 16, so Write returns 9 and
    // gives a refusal message.
    t.slave.fault = Fault::Exception;
    std::string message;
    EXPECT_EQ(t.Write(105, "Zastosuj", &message), 9);
    EXPECT_EQ(message, Ansi("Realizacja żądania niemożliwa"));
    // Without link the write is not sent: it returns 0 and the message is string 50007.
    t.dev->SetCommState(kCommNoLink);
    t.slave.log.clear();
    EXPECT_EQ(t.Write(105, "Zastosuj", &message), 0);
    EXPECT_EQ(message, LoadStr(50007));
    EXPECT_TRUE(t.slave.log.empty());
    // A negative index names a variable by its id. Group 3 and measured variable 7501 are both
    // refused with 0, and the last message says the option is not available.
    EXPECT_EQ(t.Write(300, "1", &message), 0);
    EXPECT_EQ(t.Write(-7501, "1", &message), 0);
    EXPECT_EQ(message, Ansi("Opcja niedostępna dla Tobri"));
}

TEST(Tobri, ParameterReads)
{
    // Group 2 decodes thirteen floats from 7500; the formats by type.
    TobriRig t;
    // Registers 7500..7512 hold 0, 0.25 … 3.0, and then three of them are overwritten with edge
    // values.
    for (int r = 7500; r <= 7512; ++r)
        devtest::PutRaw(t.slave, r, 0.25 * (r - 7500));
    devtest::PutRaw(t.slave, 7501, 1234.56);
    devtest::PutRaw(t.slave, 7502, -0.5);
    devtest::PutRaw(t.slave, 7503, 1e21);
    t.Read(200);
    EXPECT_EQ(devtest::ReadBlocks(t.slave.log, {3}), (std::vector<Block>{{7500, 13}}));
    struct Case {
        int index;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{201, "0"}, {202, "1235"}, {203, "-0.500"}, {204, "????"},
                                           {205, "1.00"}, {213, "3.00"}}) {
        EXPECT_EQ(t.Read(c.index), c.text) << c.index;
    }
    // Group 0: type 6 in hundredths, type 7 whole, type 12 a list from the row's minimum.
    devtest::PutRaw(t.slave, 4005, 60);
    devtest::PutRaw(t.slave, 4006, 1);
    devtest::PutRaw(t.slave, 4007, -2550);
    // Reading group 0 fills the cache, and the item reads below take their values from it.
    t.Read(0);
    std::string unit;
    EXPECT_EQ(t.Read(1, &unit), "60");
    EXPECT_EQ(unit, "s");
    EXPECT_EQ(t.Read(2), "Zastosuj");
    // The -2550 in register 4007 shows as -25.50.
    EXPECT_EQ(t.Read(3), "-25.50");
}

TEST(Tobri, ReadsWithoutLink)
{
    // The group read goes out without link; with no reply every value shows "????" and a list
    // item still offers its list.
    TobriRig t;
    t.dev->SetCommState(kCommNoLink);
    t.slave.fault = Fault::Silent;
    // Reading group 1 sends a function 3 read of 5 registers from 4000, even though the device has
    // no link.
    t.Read(100);
    EXPECT_EQ(devtest::ReadBlocks(t.slave.log, {3}), (std::vector<Block>{{4000, 5}}));
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(t.Read(100 + i), "????") << i;
    std::string text, list;
    t.dev->ReadParam(-103, text, &list);
    EXPECT_EQ(text, "????");
    // The list text comes from the tables, entries separated by \r, so it is offered even though
    // the value is unknown.
    EXPECT_EQ(list, "4800\r9600\r19200\r38400\r57600");
}

TEST(Tobri, PollEdges)
{
    struct Case {
        const char* name;
        bool disabled;
        bool testMode;
        // The number of requests one first cycle is expected to send.
        size_t requests;
    };
    // The disabled flag and the Test setting are honoured as by every other family.
    for (const Case& c : std::vector<Case>{{"polled", false, false, 1}, {"disabled", true, false, 0},
                                           {"test mode", false, true, 0}}) {
        SCOPED_TRACE(c.name);
        TobriRig t;
        t.dev->SetFlags(zfDisabled, c.disabled ? 1 : 0);
        // Test mode is switched back off straight after the cycle, so it does not carry over into
        // the next case or test.
        SetTestModeEnabled(c.testMode);
        t.rig.FirstCycle(*t.dev);
        SetTestModeEnabled(false);
        EXPECT_EQ(t.slave.log.size(), c.requests);
        // Variable 7501 is valid unless the device is disabled. In test mode it is valid even
        // though no request went out.
        EXPECT_EQ(t.dev->FindById(7501)->TestFlags(zfValid), !c.disabled);
    }

    // Without variables no request is made and the device never loses its link.
    TobriRig empty(false);
    // Six steps, one time unit apart. Each step returns 0 and sends nothing.
    for (int due = 0; due < 6; ++due) {
        EXPECT_EQ(empty.rig.Step(*empty.dev), 0);
        empty.rig.Wait(1);
    }
    EXPECT_TRUE(empty.slave.log.empty());
    EXPECT_NE(empty.dev->CommState(), kCommNoLink);

    // A gap past the block limit starts a new block.
    TobriRig gaps(false);
    // The variables are added out of register order, but reads are grouped by register. 7500..7505
    // fits in one block of 6. Reaching 7540 from 7500 would take 41 registers, which is past the
    // limit of 26, so 7540 gets a block of its own.
    for (int reg : {7505, 7500, 7540}) {
        TRegisterRow row{reg, 4, "v", "", 1, 0, nullptr, 0, 0};
        gaps.dev->AddChild(new TZmiennaNum(row, 4));
        devtest::PutRaw(gaps.slave, reg, reg - 7000.5);
    }
    gaps.rig.FirstCycle(*gaps.dev);
    EXPECT_EQ(devtest::ReadBlocks(gaps.slave.log, {3}), (std::vector<Block>{{7500, 6}, {7540, 1}}));
    // The value read is 7540 − 7000.5 = 539.5.
    EXPECT_DOUBLE_EQ(dynamic_cast<TZmiennaNum*>(gaps.dev->FindById(7540))->Value(), 539.5);
}

TEST(Tobri, DefaultsAndClone)
{
    TTobri dev("Tobri", "Przetwornik Tobri");
    EXPECT_EQ(dev.firstRegister, 7500u);
    EXPECT_EQ(dev.blockRegisters, 13);
    EXPECT_EQ(dev.blockLimit, 26);
    EXPECT_EQ(dev.address, 1u);
    EXPECT_EQ(dev.ModelMask(), 256);
    dev.CreateVariables();
    EXPECT_EQ(dynamic_cast<TZmiennaNum*>(dev.FindById(7501))->unit, Ansi("°C"));
    // The clone keeps the model mask but starts with no poll position.
    std::unique_ptr<TZmienna> copy(dev.Clone());
    auto* c = dynamic_cast<TTobri*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ModelMask(), 256);
    EXPECT_EQ(c->PollCursor(), nullptr);
}

TEST(Tobri, RegisteredWithItsCatalogueTemplate)
{
    // The registry is built, the device classes are registered, and a further call is used to look
    // up the Tobri prototype.
    BuildPrototypeRegistry();
    RegisterDeviceClasses();
    auto* proto = dynamic_cast<TTobri*>(BuildPrototypeRegistry().FindByType(kKindTobri));
    ASSERT_NE(proto, nullptr);
    EXPECT_STREQ(proto->Name(), "Tobri");
    EXPECT_EQ(std::string(proto->Description()), Ansi("Przetwornik Tobri"));
    TSystem sys;
    sys.Init();
    auto* t = dynamic_cast<TTobri*>(sys.Catalogue().FindByPath("Tobri", 2));
    ASSERT_NE(t, nullptr);
    size_t n = 0;
    // The catalogue template comes with all 13 Tobri variables already under it.
    for (TZmienna* v = t->FirstChild(); v; v = v->Next())
        ++n;
    EXPECT_EQ(n, 13u);
}

} // namespace
} // namespace kalvero
