/*
 * Tests the display line device TJurvo and the clock synchroniser TLokraSyncTime against a
 * simulated slave, then saves and reloads a configuration holding both. Shown gives each display a
 * numeric child with a format, a 0..100 range and a value already set, so the first poll has
 * something to draw. The Jurvo tests drive rig.Step. The synchroniser sends from its own Update
 * calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/Displays.h"
#include "kalvero/model/ConfigFile.h"
#include "kalvero/model/PortRecord.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/System.h"
#include "kalvero/model/Flags.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/ansi/Cp1250.h"
#include "platform/datetime/DateTime.h"
#include "tests/devices/SimSlave.h"

namespace kalvero {
namespace {

// The 0..100 range is what the write cases test the limits against. Only a child made with
// writable set accepts value writes.
TZmiennaNum* Shown(TSlownik& dev, int id, const char* format, double value, bool writable = false)
{
    auto* v = new TZmiennaNum();
    v->id = id;
    v->SetName(("v" + std::to_string(id)).c_str());
    v->format = format;
    v->minimum = 0;
    v->maximum = 100;
    v->SetFlags(zfWritable, writable ? 1 : 0);
    v->Update(value);
    dev.AddChild(v);
    return v;
}

TEST(Displays, DisplayLineGoesToSlave247WithoutAReply)
{
    devtest::SimRig rig;
    devtest::SimSlave& slave = rig.AddSlave(0);
    // The slave never replies, but each request is still logged, so the log shows what the display
    // was sent.
    slave.address = 247;
    slave.fault = devtest::Fault::Silent; // a display never answers
    TJurvo jurvo;
    jurvo.SetPeriod(5);
    Shown(jurvo, 1, "000.0", 12.34);
    rig.Step(jurvo);
    ASSERT_EQ(slave.log.size(), 1u);
    const devtest::Request& r = slave.log[0];
    EXPECT_EQ(r.address, 247);
    EXPECT_EQ(r.function, 16);
    EXPECT_EQ(r.reg, 4000);
    // Ten registers carry the 20 cell bytes, the same cells DisplayFramesTest expects for 12.34 in
    // "000.0".
    EXPECT_EQ(r.count, 10);
    devtest::Bytes cells(20, 0);
    cells[2] = 0x3F;
    cells[3] = 0x06;
    cells[4] = 0x5B | 0x80;
    cells[5] = 0x4F;
    EXPECT_EQ(r.data, cells);
    // Not again before its period.
    rig.Step(jurvo);
    EXPECT_EQ(slave.log.size(), 1u);
    EXPECT_EQ(jurvo.CommState(), kCommUnknown) << "a display never changes its communication state";
}

TEST(Displays, ValueWriteRefreshesThroughThePollNotTheCaller)
{
    devtest::SimRig rig;
    devtest::SimSlave& slave = rig.AddSlave(0);
    slave.address = 247;
    slave.fault = devtest::Fault::Silent; // a display never answers
    TJurvo jurvo;
    // A 600-second period means the second step can only send because of the write, not because
    // the period has run out.
    jurvo.SetPeriod(600);
    TZmiennaNum* v = Shown(jurvo, 1, "00.0", 1, true);
    Shown(jurvo, 2, "00", 1);
    rig.Step(jurvo);
    ASSERT_EQ(slave.log.size(), 1u);

    struct Case {
        int index;
        const char* text;
        int status;
        const char* message;
    };
    // Index 3 names no node. Index 2 is the child that was not made writable. On the writable one,
    // text that is not a number and text above the maximum are both refused. The -1 case also
    // reaches v1 and is accepted with a decimal comma.
    const Case cases[] = {
        {3, "1", wsImpossible, "Realizacja żądania niemożliwa"},
        {2, "1", wsReadOnly, "Parametr tylko do odczytu"},
        {1, "abc", wsLimits, "Przekroczenie zakresu"},
        {1, "101", wsLimits, "Przekroczenie zakresu"},
        {-1, "12,5", wsWritten, ""},
    };
    for (const Case& c : cases) {
        // Starting the message as "x" proves that every status overwrites it, the accepted write
        // included, which leaves it empty.
        std::string message = "x";
        EXPECT_EQ(jurvo.WriteParam(c.index, c.text, message), c.status) << c.text;
        EXPECT_EQ(message, platform::utf8ToCp1250(c.message)) << c.text; // the model's texts are Windows-1250
    }
    EXPECT_DOUBLE_EQ(v->Value(), 12.5);
    EXPECT_EQ(slave.log.size(), 1u) << "the write must not run the poll step itself";
    rig.Step(jurvo); // the polling thread's next visit, long before the period
    ASSERT_EQ(slave.log.size(), 2u);
    // Bytes 2 and 3 are the first field's leading cells after the two blank lead cells, and they
    // must now show the written value.
    EXPECT_EQ(slave.log[1].data[2], 0x06);
    EXPECT_EQ(slave.log[1].data[3], 0x5B | 0x80);

    std::string name, value;
    EXPECT_EQ(jurvo.ParamName(0, name), 1);
    EXPECT_EQ(jurvo.ParamName(2, name), 2);
    EXPECT_EQ(jurvo.ParamName(3, name), 0);
}

TEST(Displays, ClockSynchroniserWritesAtMultiplesOfItsPeriod)
{
    devtest::SimRig rig;
    devtest::SimSlave& slave = rig.AddSlave(0);
    TLokraSyncTime sync;
    const double t = platform::EncodeDateTime(2026, 3, 5, 14, 7, 9, 0);
    // With no child, the first Update sends at once to register 4039. The bytes are 0x057F = 1407,
    // 26 and 0x0131 = 305, the layout 1 registers for this time.
    sync.Update(t);
    ASSERT_EQ(slave.log.size(), 1u);
    EXPECT_EQ(slave.log[0].address, 0);
    EXPECT_EQ(slave.log[0].reg, 4039);
    EXPECT_EQ(slave.log[0].data, (devtest::Bytes{0x05, 0x7F, 0x00, 26, 0x01, 0x31}));
    EXPECT_NEAR(sync.NextSync(), platform::EncodeDateTime(2026, 3, 5, 14, 10, 0, 0), 1e-9);
    sync.Update(platform::EncodeDateTime(2026, 3, 5, 14, 9, 59, 0));
    EXPECT_EQ(slave.log.size(), 1u);

    // A first child chooses the register and the layout.
    auto* child = new TZmiennaNum();
    child->id = 4100;
    child->kind = 3;
    sync.AddChild(child);
    sync.Update(platform::EncodeDateTime(2026, 3, 5, 14, 10, 1, 0));
    ASSERT_EQ(slave.log.size(), 2u);
    EXPECT_EQ(slave.log[1].reg, 4100);
    EXPECT_EQ(slave.log[1].count, 4);
    std::string types;
    sync.DataTypeNames(types);
    // The type names are separated by '\r'.
    EXPECT_EQ(types, "Zenva\rHudra\r8BCD");
}

TEST(Displays, AConfigurationWithDisplaysLoadsPollsAndSavesBackUnchanged)
{
    BuildPrototypeRegistry();
    RegisterDeviceClasses();
    TSystem saved;
    saved.Init();
    auto* line = new TJurvo(0);
    line->id = 20;
    line->SetName("Tablica");
    line->SetPeriod(5);
    Shown(*line, 1, "000.0", 12.34);
    saved.InsertAfter(line);
    auto* clock = new TLokraSyncTime(0);
    clock->id = 21;
    clock->SetName("Zegary");
    clock->SetPeriod(900);
    auto* layout = new TZmiennaNum();
    layout->id = 4100;
    layout->kind = 2;
    clock->AddChild(layout);
    saved.InsertAfter(clock);
    const PortRecords ports = DefaultPortRecords();
    const std::vector<uint8_t> bytes = EncodeConfig(saved, ports);

    TSystem loaded;
    loaded.Init();
    loaded.Clear();
    PortRecords readPorts = DefaultPortRecords();
    ASSERT_EQ(DecodeConfig(loaded, bytes, readPorts), kConfigOk);
    // Encoding the decoded system must reproduce the saved bytes exactly.
    EXPECT_EQ(EncodeConfig(loaded, readPorts), bytes);
    auto* j = dynamic_cast<TJurvo*>(loaded.FindByPath("Tablica", 2));
    auto* c = dynamic_cast<TLokraSyncTime*>(loaded.FindByPath("Zegary", 2));
    ASSERT_NE(j, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(j->period, 5);
    EXPECT_EQ(c->period, 900);

    // Polled as built: the display line to slave 247, the clocks from the loaded layout.
    // Values are not part of a configuration.
    auto* shown = dynamic_cast<TZmiennaNum*>(j->FirstChild(0));
    ASSERT_NE(shown, nullptr);
    // Values are not stored, so the shown value has to be set again before the poll can draw it.
    shown->Update(12.34);
    devtest::SimRig rig;
    devtest::SimSlave& slave = rig.AddSlave(0);
    slave.address = 247;
    slave.fault = devtest::Fault::Silent;
    rig.Step(*j);
    ASSERT_EQ(slave.log.size(), 1u);
    EXPECT_EQ(slave.log[0].address, 247);
    EXPECT_EQ(slave.log[0].reg, 4000);
    EXPECT_EQ(slave.log[0].data[4], 0x5B | 0x80);
    // The clock writes to register 4100, the id of the layout child read back from the
    // configuration.
    rig.Step(*c);
    ASSERT_EQ(slave.log.size(), 2u);
    EXPECT_EQ(slave.log[1].reg, 4100);
}

} // namespace
} // namespace kalvero
