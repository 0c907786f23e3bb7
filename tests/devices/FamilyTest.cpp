// The table mechanisms of the driver engine, each on a synthetic family made of tables and named
// hooks only, polled and written through the simulated slave and checked against its request log.
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/comm/Port.h"
#include "kalvero/devices/Ambro.h"
#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"
#include "tests/devices/DriverRig.h"
#include "tests/devices/SimSlave.h"
#include "tests/devices/TableCheck.h"

namespace kalvero {
namespace {

using devtest::Bytes;
using devtest::Fault;
using Block = std::pair<int, int>; // first register, count

constexpr uint32_t M = 256;     // the model of the synthetic devices
constexpr uint32_t Other = 512; // another model
constexpr int32_t kTestModel = 4343;

using devtest::Ansi;

constexpr TRegisterRow Item(int32_t reg, uint32_t type, float minimum, float maximum)
{
    return TRegisterRow{reg, type | M, "p", "parameter", minimum, maximum, nullptr, 0, 0};
}

constexpr TRegisterRow Var(int32_t reg, uint32_t type, float scale = 1, float offset = 0)
{
    return TRegisterRow{reg, type | M, "v", "variable", scale, offset, nullptr, 0, 0};
}

const TKindMask kModels[] = {{kTestModel, M}};
// A list longer than any cut a reader might make: its last entries must stay reachable.
const std::string kLongList = [] {
    std::string s;
    for (int i = 0; i < 40; ++i)
        s += (i ? "\rpozycja " : "pozycja ") + std::to_string(i);
    return s;
}();
const char* const kLists[] = {"nie\rtak", "położeniem\rprzekaźnikami", "stop\rotwieranie\rzamykanie",
                              kLongList.c_str()};

// A device of a synthetic family on port 0 (and, for a second device, port 1), communicating.
struct Device {
    devtest::SimSlave& slave;
    std::unique_ptr<TDriver> dev;
    Device(devtest::SimRig& rig, const TDriverFamily& family, int port = 0) : slave(rig.AddSlave(port))
    {
        dev = std::make_unique<TDriver>(family, "Syntetyk", "", kTestModel);
        dev->port = port;
        dev->SetPeriod(1);
        dev->InvalidateValues();
    }
    std::string Read(int index)
    {
        std::string text, second;
        dev->ReadParam(index, text, &second);
        return text;
    }
    int Write(int index, const char* utf8, std::string* message = nullptr)
    {
        std::string m;
        const int status = dev->WriteParam(index, Ansi(utf8).c_str(), m);
        if (message)
            *message = m;
        return status;
    }
};

// ---- Writes ----------------------------------------------------------------------------------

// Data types of the write family, one per encoding.
enum : uint8_t {
    tTenths = 3, tPoint = 4, tPower = 20, tHhMm, tMaskBit, tMaskField, tBitRmw, tLong, tFloat6, tFloat16,
    tOffsetPoint, tNoWrite, tBinary,
};

const TTypeFormat kWriteTypes[] = {
    {.type = tTenths, .format = TValueFormat::Tenths},
    {.type = tPoint, .format = TValueFormat::DecimalPoint},
    {.type = tPower, .format = TValueFormat::Power, .power = 2},
    {.type = tHhMm, .format = TValueFormat::HhMm, .write = TWriteEncoding::HhMm},
    {.type = tMaskBit, .format = TValueFormat::BitList, .write = TWriteEncoding::MaskBit},
    {.type = tMaskField, .format = TValueFormat::FieldList, .write = TWriteEncoding::MaskField},
    {.type = tBitRmw, .format = TValueFormat::Bit, .write = TWriteEncoding::BitRmw},
    {.type = tLong, .format = TValueFormat::Whole, .letter = 'l', .registers = 2, .function = 16},
    {.type = tFloat6, .format = TValueFormat::Fixed2, .letter = 'f', .registers = 1, .function = 6},
    {.type = tFloat16, .format = TValueFormat::Fixed2, .letter = 'f', .registers = 2, .function = 16},
    {.type = tOffsetPoint, .format = TValueFormat::OffsetPoint, .offset = 9999},
    {.type = tNoWrite, .format = TValueFormat::Whole, .write = TWriteEncoding::ReadOnly},
    {.type = tBinary, .format = TValueFormat::Binary, .write = TWriteEncoding::Binary},
};

TRegisterRow gWriteItems[] = {
    Item(100, tTenths, 0, 1000),                 // 1
    Item(101, tPower, 0, 30000),                 // 2
    Item(102, tPoint, -9999, 9999),              // 3
    Item(103, tHhMm, 0, 5947),                   // 4
    Item(104, tMaskBit, 2, 0),                   // 5: bit 2
    Item(105, tMaskField, 3, 2),                 // 6: mask 3, list 2
    Item(106, tBitRmw, 3, 0),                    // 7: bit 3
    Item(107, tLong, -100000, 100000),           // 8
    Item(110, tFloat6, -10, 10),                 // 9
    Item(112, tFloat16, -10, 10),                // 10
    Item(114, tOffsetPoint, 0, 20000),           // 11
    Item(115, 10, 0, 1),                         // 12: list 0 from the driver's texts
    Item(116, 2, 0, 60000),                      // 13: a range beyond signed 16 bits
    Item(117, 2 | rfReadOnly, 0, 100),           // 14
    Item(118, 2, 0, 100),                        // 15: a read-only register
    Item(119, 2 | rfSecret, 0, 9999),            // 16: a security code
    Item(120, tNoWrite, 0, 100),                 // 17
    Item(122, 13, 0, 39),                        // 18: the long list
    Item(104, tMaskBit, 8, 0),                   // 19: bit 8: its mask has no room in the high byte
    Item(105, tMaskField, 0x300, 2),             // 20: a field mask beyond the low byte
    Item(123, tBinary, 0, 31),                   // 21: binary digits
    Item(121, 2, 0, 100),                        // group 1 (read-only group)
};
TParamGroup gWriteGroups[] = {
    {M | 21, &gWriteItems[0], "Zapis", 100, 24, 0, 0},
    {M | gfReadOnly | 1, &gWriteItems[21], "Tylko odczyt", 121, 1, 0, 0},
};
const TRegisterSpan kReadOnlyRegisters[] = {{118, 118}};

const TDriverFamily kWriteFamily{
    .className = "TZapis",
    .models = kModels,
    .groups = gWriteGroups,
    .listFirst = 10,
    .listLast = 13,
    .listFromMinimum = false,
    .listTexts = kLists,
    .formats = kWriteTypes,
    .readOnlyRegisters = kReadOnlyRegisters,
};

TEST(FamilyWrites, EveryEncodingSendsItsBytes)
{
    struct Case {
        int item;
        const char* text; // UTF-8
        int decimalPoint;
        uint8_t function;
        int reg;
        int count;      // function 16: the register count
        Bytes data;     // the value bytes as sent
        const char* shown; // the item's text afterwards (UTF-8)
    };
    const std::vector<Case> cases = {
        {1, "12.5", 1, 6, 100, 0, {0x00, 0x7D}, "12.5"},
        {1, "2.34", 1, 6, 100, 0, {0x00, 0x17}, "2.3"}, // rounded to the nearest tenth
        {2, "1.234", 1, 6, 101, 0, {0x00, 0x7B}, "1.23"},
        {3, "1.5", 2, 6, 102, 0, {0x00, 0x96}, "1.50"},
        {3, "-1.5", 0, 6, 102, 0, {0xFF, 0xFE}, "-2"}, // -1.5 rounds away from zero
        {4, "12:30", 1, 6, 103, 0, {0x0C, 0x1E}, "12:30"},
        {5, "tak", 1, 6, 104, 0, {0x04, 0x04}, "tak"},
        {5, "nie", 1, 6, 104, 0, {0x04, 0x00}, "nie"},
        {6, "zamykanie", 1, 6, 105, 0, {0x03, 0x02}, "zamykanie"},
        {8, "-2", 1, 16, 107, 2, {0xFF, 0xFF, 0xFF, 0xFE}, "-2"},
        {9, "1.5", 1, 6, 110, 0, {0x3F, 0xC0, 0x00, 0x00}, "1.50"},
        {10, "-2.25", 1, 16, 112, 2, {0xC0, 0x10, 0x00, 0x00}, "-2.25"},
        {11, "2.5", 1, 6, 114, 0, {0x27, 0x28}, "2.5"}, // 25 + 9999
        {12, "tak", 1, 6, 115, 0, {0x00, 0x01}, "tak"},
        {13, "40000", 1, 6, 116, 0, {0x9C, 0x40}, "40000"},
        {16, "1234", 1, 6, 119, 0, {0x04, 0xD2}, "****"}, // written, never shown
        {18, "pozycja 39", 1, 6, 122, 0, {0x00, 0x27}, "pozycja 39"},
        {21, "10110", 1, 6, 123, 0, {0x00, 0x16}, "10110"},
    };
    devtest::SimRig rig;
    Device d(rig, kWriteFamily);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " to item " + std::to_string(c.item));
        d.slave.log.clear();
        d.dev->SetDecimalPoint(c.decimalPoint);
        std::string message = "x";
        ASSERT_EQ(d.Write(c.item, c.text, &message), wsWritten);
        EXPECT_EQ(message, "");
        ASSERT_EQ(d.slave.log.size(), 1u);
        const devtest::Request& q = d.slave.log[0];
        EXPECT_EQ(q.function, c.function);
        EXPECT_EQ(q.reg, c.reg);
        if (c.function == 16) {
            EXPECT_EQ(q.count, c.count);
        }
        EXPECT_EQ(q.data, c.data);
        EXPECT_EQ(d.Read(c.item), Ansi(c.shown));
    }
}

TEST(FamilyWrites, BitItemsAreReadChangedAndWrittenBack)
{
    devtest::SimRig rig;
    Device d(rig, kWriteFamily);
    d.slave.holding[106] = 0x0101;
    EXPECT_EQ(d.Write(7, "1"), wsWritten);
    EXPECT_EQ(d.slave.Holding(106), 0x0109);
    EXPECT_EQ(d.Write(7, "tak"), wsWritten); // the list's text serves too
    EXPECT_EQ(d.Write(7, "0"), wsWritten);
    EXPECT_EQ(d.slave.Holding(106), 0x0101);
    EXPECT_EQ(devtest::ReadBlocks(d.slave.log, {3}), (std::vector<Block>{{106, 1}, {106, 1}, {106, 1}}));
    EXPECT_EQ(d.Read(7), "0");
    // A bit that cannot be read is not written blind.
    d.slave.log.clear();
    d.slave.faults = {Fault::Silent};
    EXPECT_EQ(d.Write(7, "1"), wsImpossible);
    EXPECT_EQ(devtest::ReadBlocks(d.slave.log, {6, 16}), std::vector<Block>{});
}

TEST(FamilyWrites, RefusalsSendNothing)
{
    struct Case {
        int index;
        const char* text;
        int status;
    };
    const std::vector<Case> cases = {
        {1, "12,5", wsLimits},   // the caller turns commas into points; anything else is no number
        {1, "12.5x", wsLimits},
        {1, "", wsLimits},
        {1, "100.1", wsLimits},  // 1001 above the maximum 1000
        {4, "12.30", wsLimits},
        {4, "300:00", wsLimits},
        {5, "może", wsLimits},
        {6, "stop ", wsLimits},  // pick-list texts match exactly
        {8, "100001", wsLimits},
        {9, "nan", wsLimits},
        {12, "TAK", wsLimits},
        {14, "1", wsReadOnly},   // item flag
        {15, "1", wsReadOnly},   // register range
        {17, "1", wsReadOnly},   // type
        {101, "1", wsReadOnly},  // group flag
        {19, "tak", wsLimits},   // a mask bit past the low byte
        {20, "stop", wsLimits},  // a field mask past the low byte
        {21, "102", wsLimits},   // not binary digits
        {21, "100000", wsLimits}, // 32 above the maximum
        {22, "1", wsImpossible}, // no such item
    };
    devtest::SimRig rig;
    Device d(rig, kWriteFamily);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(c.index);
        std::string message;
        EXPECT_EQ(d.Write(c.index, c.text, &message), c.status);
        EXPECT_EQ(message, LoadStr(c.status == wsReadOnly ? 50004 : c.status == wsLimits ? 50002 : 50003));
    }
    // A decimal point the device reports below 0 places no point.
    d.dev->SetDecimalPoint(-1);
    EXPECT_EQ(d.Write(3, "1.5"), wsImpossible);
    EXPECT_TRUE(d.slave.log.empty());
}

TEST(FamilyWrites, SecretItemsAreMaskedAndLeftOutOfParameterFiles)
{
    devtest::SimRig rig;
    Device d(rig, kWriteFamily);
    d.slave.holding[119] = 4321;
    d.slave.holding[100] = 5;
    d.Read(0);
    EXPECT_EQ(d.Read(16), "****");
    EXPECT_EQ(d.Read(1), "0.5");
    EXPECT_FALSE(d.dev->SavedInParamFile(16));
    EXPECT_TRUE(d.dev->SavedInParamFile(1));
    EXPECT_FALSE(d.dev->SavedInParamFile(0));  // a group node
    EXPECT_FALSE(d.dev->SavedInParamFile(99)); // no such item
}

// ---- Value writes to variables -----------------------------------------------------------------

TRegisterRow gValueRows[] = {
    Var(200, 2),
    Var(202, 7),
    Var(204, 8, 2, 3), // bit field ($X >> 2) & 3
    Var(205, 9),
    Var(206, 8, 7, 3), // bits 7-8: the field's mask does not fit the high byte
    Var(207, 4),
    Var(208, 3, 0.5f),
};
const TVariableWrite kVariableWrites[] = {
    {.type = 2, .letter = 'i', .registers = 1, .function = 6},
    {.type = 7, .letter = 'f', .registers = 2, .function = 16},
    {.type = 8, .letter = 'i', .registers = 1, .function = 16},
    {.type = 4, .isUnsigned = true, .offset = 9999},
    {.type = 3, .byDecimalPoint = true},
};

TDriverFamily ValueFamily(TValueWrites policy)
{
    return TDriverFamily{
        .className = "TWartosci",
        .models = kModels,
        .rows = gValueRows,
        .valueWrites = policy,
        .variableTypes = kVariableWrites,
    };
}

TEST(FamilyValueWrites, PoliciesAndEncodings)
{
    struct Case {
        TValueWrites policy;
        int reg;
        const char* text;
        int status;
        uint8_t function;
        Bytes data;
        double value; // the variable's value afterwards
    };
    const std::vector<Case> cases = {
        {TValueWrites::ByType, 200, "-3", wsWritten, 6, {0xFF, 0xFD}, -3},
        {TValueWrites::ByType, 202, "1.5", wsWritten, 16, {0x3F, 0xC0, 0x00, 0x00}, 1.5},
        // Mask and value at the field's bit positions.
        {TValueWrites::BitField, 204, "2", wsWritten, 16, {0x0C, 0x08}, 2},
        {TValueWrites::BitField, 204, "0", wsWritten, 16, {0x0C, 0x00}, 0},
        {TValueWrites::BitField, 204, "4", wsLimits, 0, {}, 0}, // a bit outside the mask
        {TValueWrites::BitField, 206, "1", wsLimits, 0, {}, 0},
        {TValueWrites::ByType, 207, "25", wsWritten, 16, {0x27, 0x28}, 25},    // sent as 25 + 9999
        {TValueWrites::ByType, 207, "-99", wsWritten, 16, {0x26, 0xAC}, -99},
        {TValueWrites::ByType, 208, "2.5", wsWritten, 16, {0x00, 0x32}, 2.5}, // 5 at decimal point 1
        {TValueWrites::ByType, 205, "1", wsReadOnly, 0, {}, 0}, // formulas are computed
        {TValueWrites::ByType, 999, "1", wsImpossible, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reg);
        const TDriverFamily family = ValueFamily(c.policy);
        devtest::SimRig rig;
        Device d(rig, family);
        d.dev->CreateVariables();
        for (TZmienna* v = d.dev->FirstChild(); v; v = v->Next()) {
            v->SetFlags(zfWritable, 1);
            if (auto* num = dynamic_cast<TZmiennaNum*>(v)) {
                num->minimum = -100;
                num->maximum = 100;
            }
        }
        std::string message;
        EXPECT_EQ(d.dev->WriteParam(-c.reg, c.text, message), c.status);
        if (c.status != wsWritten) {
            EXPECT_TRUE(d.slave.log.empty());
            continue;
        }
        ASSERT_EQ(d.slave.log.size(), 1u);
        EXPECT_EQ(d.slave.log[0].function, c.function);
        EXPECT_EQ(d.slave.log[0].reg, c.reg);
        EXPECT_EQ(d.slave.log[0].data, c.data);
        auto* num = dynamic_cast<TZmiennaNum*>(d.dev->FindById(c.reg));
        EXPECT_EQ(num->Value(), c.value);
        EXPECT_TRUE(num->TestFlags(zfValid));
    }
    {
        // Unconfirmed value writes count as failed requests: after three of them the next
        // failed poll gives the device up at once.
        TDriverFamily counting = ValueFamily(TValueWrites::ByType);
        counting.writeFailureCounts = true;
        devtest::SimRig rig;
        Device d(rig, counting);
        d.dev->CreateVariables();
        d.dev->FindById(200)->SetFlags(zfWritable, 1);
        rig.FirstCycle(*d.dev);
        ASSERT_EQ(d.dev->CommState(), kCommOk);
        d.slave.fault = Fault::Exception;
        std::string message;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(d.dev->WriteParam(-200, "1", message), wsImpossible);
        EXPECT_EQ(d.dev->errorCount, 3);
        const size_t before = d.slave.log.size();
        rig.Wait(1);
        rig.Cycle(*d.dev);
        EXPECT_EQ(d.slave.log.size(), before + 1);
        EXPECT_EQ(d.dev->CommState(), kCommNoLink);
    }
    const TDriverFamily refused = ValueFamily(TValueWrites::Refused);
    devtest::SimRig rig;
    Device d(rig, refused);
    d.dev->CreateVariables();
    std::string message;
    EXPECT_EQ(d.dev->WriteParam(-200, "1", message), wsFailed);
    std::string expected(LoadStr(50006));
    expected.replace(expected.find("%s"), 2, "Syntetyk");
    EXPECT_EQ(message, expected);
    EXPECT_TRUE(d.slave.log.empty());
}

// ---- Group reads -------------------------------------------------------------------------------

// Group rows of the read strategies; each case takes its own slice.
TRegisterRow gPlain[] = {Item(4000, 2, -9999, 9999), Item(4001, 2, -9999, 9999), Item(4002, 2, -9999, 9999)};
TRegisterRow gShuffled[] = {Item(4002, 2, -9999, 9999), Item(4000, 2, -9999, 9999), Item(4001, 2, -9999, 9999)};
TRegisterRow gBits[] = {
    Item(4000, 2, 0, 60000),
    Item(4000, tBitRmw | rfBit, 3, 0), // bit 3 of the word before
    Item(4001, tLong, -100000, 100000),
};
TRegisterRow gModels[] = {
    Item(4000, 2, -9999, 9999),
    {4001, 2 | Other, "x", "other model", 0, 0, nullptr, 0, 0},
    Item(4002, 2, -9999, 9999),
};
TRegisterRow gSpread[] = {
    Item(4000, 2, -9999, 9999), Item(4001, 2, -9999, 9999), Item(4003, 2, -9999, 9999),
    Item(4010, 2, -9999, 9999), Item(4011, 2, -9999, 9999),
};

TEST(FamilyGroupReads, EachStrategyLandsOnItsRegisters)
{
    struct Case {
        const char* name;
        TGroupRead read;
        TGroupField field;
        TParamGroup group;
        int chunk;
        std::vector<Block> reads;
        std::vector<const char*> shown; // the items' texts after the read
        bool feedBits = true;
    };
    // Register r of the slave holds r - 3990 (4000 holds 10), and 5000 up hold r - 4900.
    const std::vector<Case> cases = {
        {"items in order", TGroupRead::ItemsInOrder, TGroupField::ItemCount, {M, gPlain, "g", 4000, 3, 3, 0}, 0,
         {{4000, 3}}, {"10", "11", "12"}},
        {"in chunks", TGroupRead::ItemsInOrder, TGroupField::ItemCount, {M, gPlain, "g", 4000, 3, 3, 0}, 2,
         {{4000, 2}, {4002, 1}}, {"10", "11", "12"}},
        {"device offset", TGroupRead::ItemsInOrder, TGroupField::DeviceOffset, {M | 3, gPlain, "g", 4000, 3, 1000, 0},
         0, {{5000, 3}}, {"100", "101", "102"}},
        {"item offset", TGroupRead::ItemsInOrder, TGroupField::ItemOffset, {M | 3, gPlain, "g", 5001, 2, 1000, 0}, 0,
         {{5001, 2}}, {"0", "101", "102"}}, // the row at 4000 lives at 5000, before the read
        {"read offset", TGroupRead::ItemsInOrder, TGroupField::ReadOffset, {M | 3, gPlain, "g", 3999, 3, 2, 0}, 0,
         {{4001, 3}}, {"0", "11", "12"}},
        {"by register", TGroupRead::ByRegister, TGroupField::ItemCount, {M, gShuffled, "g", 4000, 3, 3, 0}, 0,
         {{4000, 3}}, {"12", "10", "11"}},
        {"from the first item", TGroupRead::FromFirstItem, TGroupField::ItemCount, {M, gBits, "g", 3990, 3, 3, 0}, 0,
         {{4000, 3}}, {"10", "1", "720908"}}, // 10 = 0b1010: bit 3 set; 4001-4002 as one 32-bit value
        {"bit items skipped", TGroupRead::FromFirstItem, TGroupField::ItemCount, {M, gBits, "g", 3990, 3, 3, 0}, 0,
         {{4000, 3}}, {"10", "0", "720908"}, false},
        // The other model's row decodes nothing; the row after it still takes its own register.
        {"placeholders", TGroupRead::Placeholders, TGroupField::ItemCount, {M, gModels, "g", 4000, 3, 3, 0}, 0,
         {{4000, 3}}, {"10", "0", "12"}},
        {"placeholders after a gap", TGroupRead::Placeholders, TGroupField::ItemCount, {M, gSpread, "g", 4000, 12, 5, 0},
         0, {{4000, 12}}, {"10", "11", "13", "20", "21"}},
        {"until filled", TGroupRead::UntilFilled, TGroupField::ItemCount, {M, gSpread, "g", 4000, 4, 5, 0}, 0,
         {{4000, 4}, {4010, 4}}, {"10", "11", "13", "20", "21"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With an offset in the third field, the low byte of the model word counts the items.
        TParamGroup groups[] = {c.group};
        const TDriverFamily family{
            .className = "TGrupy",
            .models = kModels,
            .groups = groups,
            .itemCount = c.field == TGroupField::ItemCount ? TItemCount::Field : TItemCount::LowByte,
            .groupField = c.field,
            .groupRead = c.read,
            .groupChunk = c.chunk,
            .feedBitItems = c.feedBits,
            .formats = kWriteTypes,
        };
        const TDriverFamily* f = &family;
        devtest::SimRig rig;
        Device d(rig, *f);
        for (int r = 3990; r < 4100; ++r)
            d.slave.holding[r] = uint16_t(r - 3990);
        for (int r = 5000; r < 5010; ++r)
            d.slave.holding[r] = uint16_t(r - 4900);
        d.Read(0);
        EXPECT_EQ(devtest::ReadBlocks(d.slave.log, {3}), c.reads);
        for (size_t i = 0; i < c.shown.size(); ++i)
            EXPECT_EQ(d.Read(int(i) + 1), c.shown[i]) << "item " << i + 1;
    }
}

struct StatusState {
    uint16_t status;
    uint8_t decimalPoint;
};

void CaptureStatus(TDriver& d, int reg, double value)
{
    if (reg == 3000)
        d.ChangeState<StatusState>([&](StatusState& s) {
            s.status = uint16_t(value);
            s.decimalPoint = uint8_t(int(value) & 3);
        });
}

int StatusPoint(const TDriver& d, const TRegisterRow&) { return d.State<StatusState>().decimalPoint; }

TEST(FamilyGroupReads, StatusPreReadGivesTheDecimalPointAndAFailedReadNoValue)
{
    TRegisterRow items[] = {Item(4000, tPoint, -9999, 9999), Item(4001, tPoint, -9999, 9999)};
    TParamGroup groups[] = {{M | 2, items, "g", 4000, 2, 0, 0}, {M | 1, items, "g", 2000, 1, 0, 0}};
    const TDriverFamily family{
        .className = "TStatus",
        .models = kModels,
        .groups = groups,
        .statusRegister = 3000,
        .formats = kWriteTypes,
        .hooks = {.registerSeen = CaptureStatus, .decimalPointOf = StatusPoint},
    };
    devtest::SimRig rig;
    Device d(rig, family);
    d.slave.holding[3000] = 0x8002;
    d.slave.holding[4000] = 1234;
    d.slave.holding[4001] = uint16_t(-5);
    d.Read(0);
    EXPECT_EQ(devtest::ReadBlocks(d.slave.log, {3}), (std::vector<Block>{{3000, 1}, {4000, 2}}));
    EXPECT_EQ(d.dev->State<StatusState>().status, 0x8002);
    EXPECT_EQ(d.Read(1), "12.34");
    EXPECT_EQ(d.Read(2), "-0.05");
    // A group below the status register reads no status first.
    d.slave.log.clear();
    d.Read(100);
    EXPECT_EQ(devtest::ReadBlocks(d.slave.log, {3}), (std::vector<Block>{{2000, 1}}));
    // A read without reply leaves every item without value.
    d.slave.fault = Fault::Silent;
    d.Read(0);
    EXPECT_EQ(d.Read(1), "????");
    EXPECT_EQ(d.Read(2), "????");
}

TEST(FamilyCaches, TwoDevicesNeverSeeEachOthersValues)
{
    TRegisterRow items[] = {Item(4000, 2, -9999, 9999)};
    TParamGroup groups[] = {{M | 1, items, "g", 4000, 1, 0, 0}};
    const TDriverFamily family{.className = "TDwa", .models = kModels, .groups = groups};
    devtest::SimRig rig;
    Device a(rig, family, 0);
    Device b(rig, family, 1);
    a.slave.holding[4000] = 11;
    b.slave.holding[4000] = 22;
    a.Read(0);
    EXPECT_EQ(a.Read(1), "11");
    EXPECT_EQ(b.Read(1), "0"); // never read: its own initial cache, not A's value
    b.Read(0);
    EXPECT_EQ(b.Read(1), "22");
    EXPECT_EQ(a.Read(1), "11");
    EXPECT_EQ(a.dev->Cached(0, 1), 11);
    // A write goes into the writing device's cache only, and a clone takes its original's.
    EXPECT_EQ(a.Write(1, "33"), wsWritten);
    EXPECT_EQ(b.Read(1), "22");
    std::unique_ptr<TZmienna> clone(a.dev->Clone());
    EXPECT_EQ(dynamic_cast<TDriver&>(*clone).Cached(0, 1), 33);
}

// ---- Display formats -------------------------------------------------------------------------------

enum : uint8_t {
    fBinary = 30, fBit, fU32, fHex, fZero8, fFour, fStats, fDate3, fHms, fSeconds, fTwo,
};

const TTypeFormat kShowTypes[] = {
    {.type = fBinary, .format = TValueFormat::Binary},
    {.type = fBit, .format = TValueFormat::Bit},
    {.type = fU32, .format = TValueFormat::Unsigned32},
    {.type = fHex, .format = TValueFormat::Hex4},
    {.type = fZero8, .format = TValueFormat::Zero8},
    {.type = fFour, .format = TValueFormat::FourStep},
    {.type = fStats, .format = TValueFormat::Statistics, .far = 2, .near = 1},
    {.type = fDate3, .format = TValueFormat::Date3},
    {.type = fHms, .format = TValueFormat::Hms32},
    {.type = fSeconds, .format = TValueFormat::DateTime, .letter = 'l', .registers = 2, .isUnsigned = true},
    {.type = fTwo, .format = TValueFormat::TwoStep},
    {.type = tOffsetPoint, .format = TValueFormat::OffsetPoint, .offset = 9999},
    {.type = tHhMm, .format = TValueFormat::HhMm, .write = TWriteEncoding::HhMm},
    {.type = tMaskField, .format = TValueFormat::FieldList, .write = TWriteEncoding::MaskField},
};

TEST(FamilyFormats, RegistersShownByType)
{
    struct Case {
        uint32_t type;
        float minimum, maximum;
        std::vector<uint16_t> words; // this register and the following ones of the item
        const char* text;            // UTF-8
    };
    const std::vector<Case> cases = {
        {fBinary, 0, 0, {0x0005}, "101"},
        {fBinary, 0, 0, {0x0000}, "0"},
        {fBit, 3, 0, {0x0008}, "1"},
        {fBit, 2, 0, {0x0008}, "0"},
        {fU32, 0, 65535, {0x0001, 0x0002}, "65538"},
        {fU32, 0, 65535, {0xFFFF, 0xFFFF}, "4294967295"},
        {fHex, 0, 0, {0x00AB}, "0x00ab"},
        {fHex, 0, 0, {0xFFFF}, "0xffff"},
        {fZero8, 0, 0, {1234}, "00001234"},
        {fFour, 0, 0, {5}, "5.00"},
        {fTwo, 0, 0, {12}, "12"},
        {fStats, 0, 0, {97, 3, 100}, "97.0%  100/3"},
        {fDate3, 0, 0, {2023, 1114, 1613}, "2023-11-14 16:13"},
        {fDate3, 0, 0, {2023, 1314, 1613}, "????"},
        {fHms, 0, 65535, {3661, 0}, "1:01:01"},
        {fHms, 0, 65535, {0x5180, 0x0001}, "24:00:00"},
        {fSeconds, 0, 0, {0x6553, 0xF100}, "23/11/14 16:13"}, // 1700000000
        {tOffsetPoint, 0, 65535, {10024}, "2.5"},
        {tHhMm, 0, 65535, {0x0C1E}, "12:30"},
        {tMaskField, 0x0C, 2, {0x0004}, "otwieranie"}, // mask 0x0C: field 1 of list 2
        {10, 0, 1, {1}, "tak"},                         // the driver's own list texts
        {13, 0, 39, {39}, "pozycja 39"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<TRegisterRow> items;
        items.push_back(Item(4000, c.type, c.minimum, c.maximum));
        for (size_t i = 1; i < c.words.size(); ++i)
            items.push_back(Item(4000 + int(i), 2, 0, 65535));
        TParamGroup groups[] = {{M, items.data(), "g", 4000, uint16_t(c.words.size()), uint16_t(items.size()), 0}};
        const TDriverFamily family{
            .className = "TFormaty",
            .models = kModels,
            .groups = groups,
            .itemCount = TItemCount::Field,
            .groupRead = TGroupRead::ByRegister,
            .decimalPoint = 1,
            .listFirst = 10,
            .listLast = 13,
            .listFromMinimum = false,
            .listTexts = kLists,
            .formats = kShowTypes,
        };
        devtest::SimRig rig;
        Device d(rig, family);
        for (size_t i = 0; i < c.words.size(); ++i)
            d.slave.holding[4000 + int(i)] = c.words[i];
        d.Read(0);
        EXPECT_EQ(d.Read(1), Ansi(c.text));
    }
}

TEST(FamilyFormats, DeviceDateTimes)
{
    struct Case {
        double seconds;
        const char* text;
    };
    const std::vector<Case> cases = {
        {1700000000, "23/11/14 16:13"},
        {1690000000, "23/07/21 23:26"},
        {1678608000, "23/03/12 03:00"},
        {0, ""},
        {1e300, "????"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDeviceDateTime(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(FormatHhMm(0x0C1E), "12:30");
    EXPECT_EQ(ParseHhMm("12:30"), 0x0C1E);
    for (const char* bad : {"12", "12:", ":30", "12:30:00", "a:b", "256:00", "-1:00"})
        EXPECT_EQ(ParseHhMm(bad), -1) << bad;
    EXPECT_EQ(FormatHms(59), "0:00:59");
    EXPECT_EQ(FormatThreeRegisterDate(2024, 229, 2359), "2024-02-29 23:59");
}

// ---- Poll --------------------------------------------------------------------------------------

struct PollState {
    uint16_t status;
};

void CapturePollStatus(TDriver& d, int reg, double value)
{
    if (reg == 10)
        d.ChangeState<PollState>([&](PollState& s) { s.status = uint16_t(value); });
}

// Bit 0 of the status word says the sensor of register 11 is out of range.
bool SensorOutOfRange(const TDriver& d, int reg) { return reg == 11 && (d.State<PollState>().status & 1); }

const TPollType kPollTypes[] = {
    {.type = 5, .letter = 'f', .registers = 4, .combine = TCombine::FloatPair, .multiplier = 100000},
    {.type = 6, .letter = 'l', .registers = 2},
    {.type = 7, .letter = 'f', .registers = 2},
};

TEST(FamilyPoll, TypeTableCombinersStateAndFormulas)
{
    TRegisterRow rows[] = {
        Var(10, 1), Var(11, 2), Var(12, 5), Var(16, 6), Var(18, 7),
        {30, 9 | M, "f", "formula", 1, 0, "2+3", 0, 0},
    };
    const TDriverFamily family{
        .className = "TOdczyt",
        .models = kModels,
        .rows = rows,
        .blockLimit = 20,
        .pollTypes = kPollTypes,
        .formulasInPoll = true,
        .hooks = {.registerSeen = CapturePollStatus, .suppressed = SensorOutOfRange},
    };
    devtest::SimRig rig;
    Device d(rig, family);
    d.dev->CreateVariables();
    d.slave.holding[10] = 0;
    d.slave.holding[11] = uint16_t(-7);
    d.slave.SetFloat(12, 3.0f);
    d.slave.SetFloat(14, 0.5f);
    d.slave.SetLong(16, -70000);
    d.slave.SetFloat(18, 2.25f);
    const auto value = [&](int reg) { return dynamic_cast<TZmiennaNum*>(d.dev->FindById(reg))->Value(); };

    // One step for the port's quiet time, one that sends, one that stores.
    EXPECT_EQ(rig.FirstCycle(*d.dev), (std::vector<int>{25, 25, 0}));
    // One block from 10 to the float at 18-19; the formula is computed, never read.
    EXPECT_EQ(devtest::ReadBlocks(d.slave.log, {3}), (std::vector<Block>{{10, 10}}));
    EXPECT_EQ(value(11), -7);
    EXPECT_EQ(value(12), 300000.5);
    EXPECT_EQ(value(16), -70000);
    EXPECT_EQ(value(18), 2.25);
    EXPECT_EQ(value(30), 5);
    EXPECT_TRUE(d.dev->FindById(30)->TestFlags(zfValid));

    // The status bit suppresses the sensor's value in the same block that carries it.
    d.slave.holding[10] = 1;
    rig.Wait(1);
    rig.Cycle(*d.dev);
    EXPECT_EQ(d.dev->State<PollState>().status, 1);
    EXPECT_FALSE(d.dev->FindById(11)->TestFlags(zfValid));
    EXPECT_TRUE(d.dev->FindById(12)->TestFlags(zfValid));

    // A failed block recomputes no formula (the device still has its link).
    d.dev->FindById(30)->SetFlags(zfValid, 0);
    d.slave.fault = Fault::Silent;
    rig.Wait(1);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(rig.Step(*d.dev), 25);
    EXPECT_EQ(d.dev->errorCount, 1);
    EXPECT_EQ(d.dev->CommState(), kCommOk);
    EXPECT_FALSE(d.dev->FindById(30)->TestFlags(zfValid));
}

TEST(FamilyPoll, RegisterAreasDecodeAndCapBlocks)
{
    // From 7500 one register number holds a 32-bit float; below, 16-bit registers.
    const TRegisterArea areas[] = {{7500, 7999, 'f', 1}};
    const TDriverFamily family{
        .className = "TObszary",
        .models = kModels,
        .blockLimit = 100,
        .areas = areas,
        .stopBelowCursor = false,
    };
    devtest::SimRig rig;
    Device d(rig, family);
    d.dev->blockLimit = 100;
    for (int i = 0; i < 70; ++i) {
        TRegisterRow row{7500 + i, 4, "f", "", 1, 0, nullptr, 0, 0};
        d.dev->AddChild(new TZmiennaNum(row, 4));
        const float f = 0.25f * float(i);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        d.slave.wide[7500 + i] = bits;
    }
    rig.FirstCycle(*d.dev);
    // 61 floats are 244 bytes: the most one reply holds.
    EXPECT_EQ(devtest::ReadBlocks(d.slave.log, {3}), (std::vector<Block>{{7500, 61}, {7561, 9}}));
    for (int i = 0; i < 70; ++i)
        EXPECT_EQ(d.dev->FindById(7500 + i)->GetValue(nullptr), 0.25 * i) << i;
}

TEST(FamilyPoll, AreasByUse)
{
    // Floats in one register number from 7000 in the poll, from 7500 in group reads and writes;
    // 32-bit integers from 7800 in group reads.
    const TRegisterArea areas[] = {
        {7000, 9999, 'f', 1, false, aPoll},
        {7500, 7799, 'f', 1, false, aGroup},
        {7800, 9999, 'l', 1, false, aGroup},
        {7500, 9999, 'f', 1, false, aWrite},
    };
    TRegisterRow rows[] = {Var(7100, 4)};
    TRegisterRow items[] = {Item(7100, 2, -100, 100), Item(7600, 2, -100, 100), Item(7800, 2, -100000, 100000)};
    TParamGroup groups[] = {{M | 1, &items[0], "a", 7100, 1, 0, 0}, {M | 1, &items[1], "b", 7600, 1, 0, 0},
                            {M | 1, &items[2], "c", 7800, 1, 0, 0}};
    const TDriverFamily family{
        .className = "TUzycia",
        .models = kModels,
        .rows = rows,
        .groups = groups,
        .areas = areas,
    };
    devtest::SimRig rig;
    Device d(rig, family);
    d.dev->CreateVariables();
    d.slave.wide[7100] = 0x40200000; // 2.5
    d.slave.holding[7100] = 0xFFFE;
    d.slave.wide[7600] = 0xC0400000; // -3.0
    d.slave.wide[7800] = 0x00010000;
    rig.FirstCycle(*d.dev);
    EXPECT_EQ(d.dev->FindById(7100)->GetValue(nullptr), 2.5);
    d.slave.wide.erase(7100); // a group read below 7500 answers 16-bit registers
    d.Read(0);
    d.Read(100);
    d.Read(200);
    EXPECT_EQ(d.Read(1), "-2");
    EXPECT_EQ(d.Read(101), "-3");
    EXPECT_EQ(d.Read(201), "65536");
    d.slave.log.clear();
    EXPECT_EQ(d.Write(1, "7"), wsWritten);
    EXPECT_EQ(d.Write(101, "7"), wsWritten);
    ASSERT_EQ(d.slave.log.size(), 2u);
    EXPECT_EQ(d.slave.log[0].data, (Bytes{0x00, 0x07}));
    EXPECT_EQ(d.slave.log[1].data, (Bytes{0x40, 0xE0, 0x00, 0x00}));
    EXPECT_EQ(d.slave.wide[7600], 0x40E00000u);
}

TEST(FamilyPoll, BitFieldVariablesTakeTheirField)
{
    TRegisterRow rows[] = {Var(40, 8, 4, 3), Var(40, 8, 15, 1)}; // bits 4-5 and bit 15 of one register
    const TDriverFamily family{
        .className = "TBity",
        .models = kModels,
        .rows = rows,
        .storeEveryVariable = true,
        .valueWrites = TValueWrites::BitField,
    };
    devtest::SimRig rig;
    Device d(rig, family);
    d.dev->CreateVariables();
    d.slave.holding[40] = 0x8020;
    rig.FirstCycle(*d.dev);
    TZmienna* first = d.dev->FirstChild();
    EXPECT_EQ(first->GetValue(nullptr), 2);
    EXPECT_EQ(first->Next()->GetValue(nullptr), 1);
}

// ---- Table checks ------------------------------------------------------------------------------

TEST(FamilyTables, CheckFindsEveryKindOfFault)
{
    EXPECT_EQ(devtest::CheckFamilyTables(AmbroFamily(), {{{kKindAmbro, 8}}, 3}), std::vector<std::string>{});

    TRegisterRow rows[] = {
        Var(10, 6), Var(11, 2),  // a 32-bit value over 10-11 overlapping 11
        Var(13, 2), Var(12, 2),  // descending
        {20, 2 | M, "n", "", 1, 0, nullptr, 59999, 0}, // a string id that does not exist
    };
    TRegisterRow items[] = {Item(4000, 11, 0, 1)};
    TParamGroup groups[] = {{M | 1, items, "g", 4000, 200, 0, 0}}; // 400 reply bytes
    const TDriverFamily broken{
        .className = "TZepsuta",
        .models = kModels,
        .rows = rows,
        .groups = groups,
        .listBase = 59990,
        .pollTypes = kPollTypes,
    };
    const std::vector<std::string> problems = devtest::CheckFamilyTables(broken, {{{kTestModel, 4}, {1, 0}}, 2});
    const std::vector<std::string> expected = {
        "row 10: overlaps the row at 11",
        "row 12: not above the row before it (13)",
        "kind 4343: 5 rows, expected 4",
        "kind 1: no model mask",
        "1 groups, expected 2",
        "row 20: no string 59999",
        "group 0: item 4000: no list 59991",
        "group 0: 400 reply bytes, more than 245",
    };
    EXPECT_EQ(problems, expected);
}

// A family that reads its parameters whatever the link state, and offers the pick list of an
// item that has no value yet.
TRegisterRow gEagerItems[] = {Item(300, 10, 0, 1), Item(301, 2, 0, 100)};
TParamGroup gEagerGroups[] = {{M | 2, gEagerItems, "Zawsze", 300, 2, 0, 0}};
const TDriverFamily kEagerFamily{
    .className = "TZawsze",
    .models = kModels,
    .groups = gEagerGroups,
    .listFirst = 10,
    .listLast = 13,
    .listFromMinimum = false,
    .listTexts = kLists,
    .readsWithoutLink = true,
    .listWithoutValue = true,
};

TEST(FamilyReads, WithoutLinkAndListsWithoutValue)
{
    struct Case {
        const TDriverFamily* family;
        int32_t state;
        bool sends;
        const char* list; // list request of item 1 after a silent group read
        const char* value;
    };
    const std::vector<Case> cases = {
        {&kEagerFamily, kCommNoLink, true, "nie\rtak", "????"},
        {&kEagerFamily, kCommOk, true, "nie\rtak", "????"},
        {&kWriteFamily, kCommNoLink, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family->className);
        devtest::SimRig rig;
        Device d(rig, *c.family);
        d.dev->SetCommState(c.state);
        d.slave.fault = Fault::Silent;
        d.Read(0);
        EXPECT_EQ(!d.slave.log.empty(), c.sends);
        std::string text, list;
        d.dev->ReadParam(-1, text, &list);
        EXPECT_EQ(text, c.value);
        EXPECT_EQ(list, c.list);
        // A plain read of an item without value gives neither unit nor list.
        d.dev->ReadParam(2, text, &list);
        EXPECT_EQ(list, "");
    }
    // The list offered without a value is cut to 100 characters.
    devtest::SimRig rig;
    TRegisterRow items[] = {Item(300, 13, 0, 39)};
    TParamGroup groups[] = {{M | 1, items, "Długa", 300, 1, 0, 0}};
    TDriverFamily longList = kEagerFamily;
    longList.groups = groups;
    Device d(rig, longList);
    d.slave.fault = Fault::Silent;
    d.Read(0);
    std::string text, list;
    d.dev->ReadParam(-1, text, &list);
    EXPECT_EQ(list, kLongList.substr(0, 100));
}

// Floats at one register number each from 7600; a group read decoded by where it starts; the
// list of type 10 chosen by the device's model.
TRegisterRow gAreaItems[] = {Item(7600, 4, -100, 100), Item(7601, 10, 0, 3), Item(7602, 11, 0, 2),
                             Item(7000, 2, 0, 100), Item(7001, 10, 0, 1)};
TParamGroup gAreaGroups[] = {{M | 3, &gAreaItems[0], "Obszary", 7600, 3, 0, 0},
                             {M | 2, &gAreaItems[3], "Od 7000", 7000, 2, 0, 0}};
const TRegisterArea kFloatArea[] = {{7600, 7799, 'f', 1}};
const TRegisterArea kGroupStarts[] = {{0, 7499, 'i'}, {7500, 7799, 'f'}};
const TKindMask kTwoModels[] = {{kTestModel, M}, {kTestModel + 1, M}};
const TDriverFamily kAreaFamily{
    .className = "TObszary",
    .models = kTwoModels,
    .groups = gAreaGroups,
    .listFirst = 10,
    .listLast = 13,
    .listFromMinimum = false,
    .listTexts = kLists,
    .areas = kFloatArea,
    .groupAreas = kGroupStarts,
    .hooks = {.listOf = [](const TDriver& d, int type) {
        return type == 10 && d.kind == kTestModel + 1 ? 2 : type - 10;
    }},
};

TEST(FamilyAreas, GroupStartsWriteLettersAndModelLists)
{
    devtest::SimRig rig;
    Device d(rig, kAreaFamily);
    for (int r = 7600; r <= 7602; ++r) {
        const float f = r == 7600 ? 0.0f : 1.0f;
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        d.slave.wide[r] = bits;
    }
    d.slave.holding[7000] = 2;
    d.slave.holding[7001] = 1;
    d.Read(0);
    EXPECT_EQ(d.Read(2), "tak");
    EXPECT_EQ(d.Read(3), Ansi("przekaźnikami"));
    // The second group starts below the float area: its registers are 16-bit words.
    d.Read(100);
    EXPECT_EQ(d.Read(101), "2");
    EXPECT_EQ(d.Read(102), "tak");

    // Parameter writes into the float area send a float with the family's function.
    d.slave.log.clear();
    EXPECT_EQ(d.Write(1, "12.5"), wsWritten);
    EXPECT_EQ(d.Write(2, "nie"), wsWritten);
    ASSERT_EQ(d.slave.log.size(), 2u);
    EXPECT_EQ(d.slave.log[0].function, 6);
    EXPECT_EQ(d.slave.log[0].data, (Bytes{0x41, 0x48, 0x00, 0x00}));
    EXPECT_EQ(d.slave.log[1].data, (Bytes{0x00, 0x00, 0x00, 0x00}));

    // Another model shows and writes type 10 from its own list.
    devtest::SimRig rig2;
    devtest::SimSlave& slave = rig2.AddSlave(0);
    slave.wide = {{7600, 0}, {7601, 0}, {7602, 0}};
    TDriver other(kAreaFamily, "Syntetyk", "", kTestModel + 1);
    other.port = 0;
    other.SetCommState(kCommOk);
    std::string text, list, message;
    other.ReadParam(0, text, &list);
    other.ReadParam(-2, text, &list);
    EXPECT_EQ(text, "stop");
    EXPECT_EQ(list, "stop\rotwieranie\rzamykanie");
    EXPECT_EQ(other.WriteParam(2, "zamykanie", message), wsWritten);
    ASSERT_EQ(slave.log.size(), 2u);
    EXPECT_EQ(slave.log[1].data, (Bytes{0x40, 0x00, 0x00, 0x00}));
    EXPECT_EQ(other.WriteParam(2, "tak", message), wsLimits);
}

// Groups sharing one item table, each at the offset of its first register from the first row;
// rows the group's registers do not reach are read one by one.
TRegisterRow gSharedItems[] = {Item(500, 2, 0, 1000), Item(501, 2, 0, 1000), Item(510, 2, 0, 1000)};
TParamGroup gSharedGroups[] = {{M, gSharedItems, "Blok 0", 500, 2, 3, 0}, {M, gSharedItems, "Blok 1", 520, 2, 3, 0}};
const TDriverFamily kSharedFamily{
    .className = "TBloki",
    .models = kModels,
    .groups = gSharedGroups,
    .itemCount = TItemCount::Field,
    .groupField = TGroupField::FirstItemOffset,
    .groupRead = TGroupRead::ByRegisterThenEach,
    .writeFunction = 16,
};

TEST(FamilyGroupReads, SharedRowsAtOffsetsAndRowsReadAlone)
{
    devtest::SimRig rig;
    Device d(rig, kSharedFamily);
    for (int reg = 500; reg <= 530; ++reg)
        d.slave.holding[reg] = uint16_t(reg);
    d.Read(100);
    EXPECT_EQ(devtest::ReadBlocks(d.slave.log, {3}), (std::vector<Block>{{520, 2}, {530, 1}}));
    EXPECT_EQ(d.Read(101), "520");
    EXPECT_EQ(d.Read(102), "521");
    EXPECT_EQ(d.Read(103), "530");
    d.slave.log.clear();
    EXPECT_EQ(d.Write(102, "7"), wsWritten);
    ASSERT_EQ(d.slave.log.size(), 1u);
    EXPECT_EQ(d.slave.log[0].reg, 521);
    // A row read alone that gets no answer has no value; the others keep theirs.
    d.slave.faults = {Fault::None, Fault::Silent};
    d.Read(0);
    EXPECT_EQ(d.Read(1), "500");
    EXPECT_EQ(d.Read(3), "????");
}

} // namespace
} // namespace kalvero
