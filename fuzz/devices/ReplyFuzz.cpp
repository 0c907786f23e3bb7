// Device replies into the drivers: whatever a device answers must be decoded into values or
// refused, never read past the reply. The first input byte chooses the bus and how the rest is
// delivered: inside a well-formed frame of the request's address and function (so the decoders
// see any data), or as raw bytes on the line.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kalvero/comm/ModbusAscii.h"
#include "kalvero/comm/ModbusRtu.h"
#include "kalvero/comm/Ports.h"
#include "kalvero/comm/TamsorbusFrame.h"
#include "kalvero/comm/Zadanie.h"
#include "kalvero/devices/Ambro.h"
#include "kalvero/devices/DriverEngine.h"
#include "kalvero/devices/Modbus.h"
#include "kalvero/devices/Tamsorbus.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/datetime/Clock.h"
#include "tests/support/SerialFakes.h"

namespace {

using namespace kalvero;

// One manual clock serves the port environment, the waiter and the poll clock, so time moves only
// when this code or the waiter moves it.
platform::ManualClock clock_{45000.0};

// A fake serial line that answers every request with the current input's bytes; the entry point
// sets its fields before each driver runs.
class Line : public test_support::ReplyingSerial {
public:
    int protocol = ppRtuN81;
    bool framed = true;
    std::vector<uint8_t> data;

protected:
    void Answer(const uint8_t* frame, size_t n, test_support::Bytes& reply) override
    {
        // Unframed mode hands the bytes over as they are, so the reply parsers see broken frames
        // too.
        if (!framed) {
            reply = data;
            return;
        }
        if (protocol == ppTamsorbus) {
            // The payload opens with the Tamsorbus OK status, so the driver goes on to decode the
            // fuzz data that follows.
            std::vector<uint8_t> payload{uint8_t(TamsorbusOk)};
            payload.insert(payload.end(), data.begin(), data.end());
            // The buffer is sized to the largest frame for the payload, then trimmed to the length
            // EncodeTamsorbus returns.
            reply.resize(TamsorbusMaxFrameSize(payload.size()));
            reply.resize(EncodeTamsorbus(1, payload, reply));
            return;
        }
        // The request's address and function (RTU frames start with them; ASCII after ':').
        uint8_t address = 1, function = 3;
        // Only RTU copies the request's address and function; the other protocols answer as
        // address 1, function 3.
        if (protocol == ppRtuN81 && n >= 2) {
            address = frame[0];
            function = frame[1];
        }
        std::vector<uint8_t> pdu{address, function};
        pdu.insert(pdu.end(), data.begin(), data.end());
        // The ASCII frame size plus 8 spare bytes leaves room for either encoder; the reply is
        // then cut to the length that encoder returns.
        reply.resize(ModbusAsciiFrameSize(pdu.size()) + 8);
        reply.resize(protocol == ppRtuN81 ? EncodeModbusRtu(pdu, reply) : EncodeModbusAscii(pdu, reply));
    }
};

// Every wait passes in full on the manual clock.
test_support::ClockWaiter waiter{clock_};

Line line;
SerialPortMap names;

// Runs once per process: the ports are built over the fake environment a single time, and each
// input only closes and reconfigures port 0.
void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const TPortEnvironment env = test_support::FakePortEnvironment(&clock_, &waiter, &line, &names);
    ConstructPorts(env);
    SetPollClock(&clock_);
}

void AddVariable(TSlownik& d, int reg, int type)
{
    // Type 9 gets the formula "1+2", so formula variables are also polled.
    TRegisterRow row{reg, uint32_t(type), "v", "", 0.5f, 1.0f, type == 9 ? "1+2" : nullptr, 0, 0};
    // The variable is allocated here and handed to the device through AddChild.
    auto* v = new TZmiennaNum(row, type);
    // Writable, so the WriteParam calls in Exercise can reach it.
    v->SetFlags(zfWritable, 1);
    d.AddChild(v);
}

void Exercise(TSlownik& d, int items)
{
    d.port = 0;
    // Invalidating the values makes every variable due for a poll.
    d.InvalidateValues();
    // Each of the 24 updates comes 10 ms after the last, 240 ms in all, so polls that wait out the
    // 100 ms timeout still get several rounds.
    for (int i = 0; i < 24; ++i) {
        clock_.advanceMs(10);
        d.Update(clock_.now());
    }
    std::string text, list;
    // Reads each index from 0 to items both as positive and as negative, then makes one write by
    // index and one by register 4000.
    for (int i = 0; i <= items; ++i) {
        d.ReadParam(i, text, &list);
        d.ReadParam(-i, text, &list);
    }
    d.WriteParam(1, "12.5", text);
    d.WriteParam(-4000, "3", text);
}

// A family made of tables only: every poll decoding, group-read strategy and display format
// of the engine meets the reply.
const TKindMask kTableModels[] = {{1, 256}};
// The rows cover single registers, paired and quadruple reads, a formula row and a register in the
// float area starting at 7500.
TRegisterRow tableRows[] = {
    {4000, 1 | 256, "a", "", 1, 0, nullptr, 0, 0}, {4001, 5 | 256, "b", "", 1, 0, nullptr, 0, 0},
    {4005, 6 | 256, "c", "", 1, 0, nullptr, 0, 0}, {4007, 8 | 256, "d", "", 2, 3, nullptr, 0, 0},
    {4008, 9 | 256, "e", "", 1, 0, "1+2", 0, 0},   {7500, 2 | 256, "f", "", 1, 0, nullptr, 0, 0},
};
TRegisterRow tableItems[] = {
    {4000, 30 | 256, "", "", 0, 0, nullptr, 0, 0}, {4001, 31 | 256 | rfBit, "", "", 3, 0, nullptr, 0, 0},
    {4001, 32 | 256, "", "", 0, 0, nullptr, 0, 0}, {4003, 33 | 512, "", "", 0, 0, nullptr, 0, 0},
    {4004, 34 | 256, "", "", 0, 0, nullptr, 0, 0}, {4005, 35 | 256, "", "", 0, 0, nullptr, 0, 0},
    {4006, 36 | 256, "", "", 0, 0, nullptr, 0, 0}, {4010, 37 | 256, "", "", 12, 1, nullptr, 0, 0},
    {4011, 10 | 256, "", "", 0, 1, nullptr, 0, 0}, {7500, 38 | 256, "", "", 0, 0, nullptr, 0, 0},
};
TParamGroup tableGroups[] = {{256 | 10, tableItems, "g", 4000, 12, 2, 0}};
const TTypeFormat kTableTypes[] = {
    {.type = 30, .format = TValueFormat::Date3},
    {.type = 31, .format = TValueFormat::Bit},
    {.type = 32, .format = TValueFormat::Hms32, .letter = 'l', .registers = 2},
    {.type = 33, .format = TValueFormat::Statistics, .far = 3, .near = 1},
    {.type = 34, .format = TValueFormat::Unsigned32},
    {.type = 35, .format = TValueFormat::DateTime, .letter = 'l', .registers = 2, .isUnsigned = true},
    {.type = 36, .format = TValueFormat::HhMm, .write = TWriteEncoding::HhMm},
    {.type = 37, .format = TValueFormat::FieldList, .write = TWriteEncoding::MaskField},
    {.type = 38, .format = TValueFormat::FourStep, .letter = 'f'},
};
const TRegisterArea kTableAreas[] = {{7500, 7999, 'f', 1}};
const TPollType kTablePollTypes[] = {
    {.type = 5, .letter = 'f', .registers = 4, .combine = TCombine::FloatPair, .multiplier = 1000},
    {.type = 6, .letter = 'l', .registers = 2},
};
const char* const kTableLists[] = {"nie\rtak", "a\rb\rc"};

// Bits 3 to 5 of mode pick the group-read strategy, and bits 6 and 7 pick which group field the
// engine uses.
void ExerciseTables(uint8_t mode)
{
    static const TGroupRead reads[] = {TGroupRead::ItemsInOrder, TGroupRead::ByRegister, TGroupRead::FromFirstItem,
                                       TGroupRead::Placeholders, TGroupRead::UntilFilled};
    static const TGroupField fields[] = {TGroupField::ItemCount, TGroupField::DeviceOffset, TGroupField::ItemOffset,
                                         TGroupField::ReadOffset};
    const TDriverFamily family{
        .className = "TFuzz",
        .models = kTableModels,
        .rows = tableRows,
        .groups = tableGroups,
        .groupField = fields[(mode >> 6) & 3],
        .groupRead = reads[((mode >> 4) & 3) + ((mode >> 3) & 1)],
        .groupChunk = 5,
        .statusRegister = 3000,
        .blockLimit = 200,
        .listFirst = 10,
        .listLast = 11,
        .listTexts = kTableLists,
        .formats = kTableTypes,
        .areas = kTableAreas,
        .pollTypes = kTablePollTypes,
        .formulasInPoll = true,
        .valueWrites = TValueWrites::BitField,
    };
    // A TDriver is built from the table-only family; CreateVariables makes its variables from the
    // rows before polling.
    TDriver d(family, "T", "", 1);
    d.CreateVariables();
    Exercise(d, 10);
    std::string text;
    // Extra writes go through the bit-field, time and list encodings with the texts "1", "10:20"
    // and "b".
    d.WriteParam(-4007, "1", text);
    d.WriteParam(7, "10:20", text);
    d.WriteParam(8, "b", text);
}

} // namespace

// Mode bits 0–1 pick the bus (3 repeats RTU), bit 2 sends raw bytes, and bit 4, then bit 3, choose
// the tables or Ambro over plain Modbus.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Setup();
    const uint8_t mode = data[0];
    line.framed = (mode & 4) == 0;
    line.data.assign(data + 1, data + size);
    static const int protocols[] = {ppRtuN81, ppAsciiN81, ppTamsorbus, ppRtuN81};
    line.protocol = protocols[mode & 3];
    TPortSettings s = TPortSettings::Defaults(0);
    s.protocol = line.protocol;
    s.timeout = 100;
    // Port 0 is closed before the new settings, so it reopens with this input's protocol and a 100
    // ms timeout.
    Ports[0].Close();
    Ports[0].SetSettings(s);

    if (line.protocol == ppTamsorbus) {
        TTamsorbus d(1);
        // Variables of types 1 to 9 sit on registers 11 to 19, added in a mixed order.
        for (int t : {6, 1, 4, 2, 7, 3, 5, 8, 9})
            AddVariable(d, 10 + t, t);
        Exercise(d, 10);
    } else if (mode & 16) {
        ExerciseTables(mode);
    } else if (mode & 8) {
        TAmbro d("Ambro", "", kKindAmbro);
        d.CreateVariables();
        d.blockLimit = 200;
        Exercise(d, 0);
        std::string text, list;
        // Negative indices −(g·100+i) read items 0 to 34 of groups 0, 1 and 2.
        for (int g = 0; g < 3; ++g)
            for (int i = 0; i <= 34; ++i)
                d.ReadParam(-(g * 100 + i), text, &list);
    } else {
        TModbus d(1);
        d.blockLimit = 125;
        // Two adjacent registers per type, from 4003 to 4028, with a block limit of 125. The lone
        // register 30002 lies far outside that run.
        for (int t = 1; t <= 9; ++t) {
            AddVariable(d, 4000 + 3 * t, t);
            AddVariable(d, 4000 + 3 * t + 1, t);
        }
        AddVariable(d, 30002, 2);
        Exercise(d, 20);
    }
    return 0;
}
