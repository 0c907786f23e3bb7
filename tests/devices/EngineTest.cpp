// The driver engine's switches and formats, on a family made of tables alone: the shape every
// later family takes.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/comm/Port.h"
#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"
#include "tests/devices/DriverRig.h"
#include "tests/devices/SimSlave.h"

namespace kalvero {
namespace {

// The synthetic model's mask: rows ORed with it belong to the device, while 512 marks another
// model.
constexpr uint32_t M = 256;

// Registers from 7000 on carry a 32-bit float in one register number.
double FloatOrInt(TDriver&, TPort& port, int reg, const TZmienna*)
{
    // Register numbers from 7000 up decode a 32-bit float and lower ones a signed 16-bit word; a
    // failed unpack gives NoValue.
    if (reg > 6999) {
        float f = 0;
        return port.Unpack('f', f, 0) == 0 ? double(f) : NoValue;
    }
    int16_t s = 0;
    return port.Unpack('i', s, 0) == 0 ? double(s) : NoValue;
}

// Four bytes per register number from 7000 up and two below, so blocks are capped by reply bytes,
// not by register count alone.
int FloatBytes(const TDriver&, int reg) { return reg > 6999 ? 4 : 2; }

// Two rows share register 10, so one read must feed both variables.
TRegisterRow gVariables[] = {
    {10, 2 | M, "a", "A", 1, 0, nullptr, 0, 0},
    {10, 1 | M, "b", "B", 1, 0, nullptr, 0, 0},
    {7500, 4 | M, "f", "F", 1, 0, nullptr, 0, 0},
};

TRegisterRow gItems[] = {
    {100, 1 | M, "u", "unsigned", 0, 65535, nullptr, 0, 0},
    {101, 2 | M, "h", "hundredths", -100, 100, nullptr, 0, 0},
    {102, 3 | M, "t", "tenths of 32 bits", 0, 0, nullptr, 0, 0},
    {103, 2 | M, "t2", "low word", 0, 0, nullptr, 0, 0},
    {104, 5 | M, "s4", "four steps", 0, 0, nullptr, 0, 0},
    {105, 6 | M, "s2", "two steps", 0, 0, nullptr, 0, 0},
    {106, 7 | M, "x2", "fixed 2", 0, 0, nullptr, 0, 0},
    {107, 8 | M, "x4", "fixed 4", 0, 0, nullptr, 0, 0},
    {108, 9 | M, "dt", "date and time", 0, 0, nullptr, 0, 0},
    {109, 11 | M, "pl", "pick list", 5, 9, nullptr, 0, 0},
    {110, 12 | 512, "hid", "other model", 0, 0, nullptr, 0, 0},
};

// Group 0 has no items; with the stride of 200, group 1 sits at index 200.
TParamGroup gGroups[] = {
    {M, nullptr, "Empty", 0, 0, 0, 0},
    {M, gItems, "Formats", 100, 11, 11, 0},
};

// Kind 4242 maps to the model mask M.
const TKindMask gModels[] = {{4242, M}};
const TTypeFormat gFormats[] = {
    {1, TValueFormat::Unsigned}, {2, TValueFormat::Hundredths}, {3, TValueFormat::Tenths32},
    {5, TValueFormat::FourStep}, {6, TValueFormat::TwoStep},    {7, TValueFormat::Fixed2},
    {8, TValueFormat::Fixed4},   {9, TValueFormat::DateTime},
};

// The list entries come from types 10 to 12 and number from 0 (listFromMinimum is false); writes
// use function 16.
const TDriverFamily gFamily{
    .className = "TTestDevice",
    .models = gModels,
    .rows = gVariables,
    .groups = gGroups,
    .itemCount = TItemCount::Field,
    .stride = 200,
    .firstRegister = 10,
    .blockCount = 3,
    .blockLimit = 100,
    .listBase = 54093,
    .listFirst = 10,
    .listLast = 12,
    .listFromMinimum = false,
    .formats = gFormats,
    .poll = {.missingCursorIsError = false},
    .stopBelowCursor = false,
    .storeEveryVariable = true,
    .writeFunction = 16,
    .hooks = {.pollValue = FloatOrInt, .registerBytes = FloatBytes},
};

using devtest::Ansi;

// The engine with its item caches open, so the format cases can put values straight into them.
struct CacheDriver : TDriver {
    using TDriver::CacheSlot;
    using TDriver::TDriver;
};

// The second argument decides whether the family's variables are created.
struct Rig : devtest::DriverRig<CacheDriver> {
    explicit Rig(bool variables = true)
        : DriverRig(std::make_unique<CacheDriver>(gFamily, "Test", "", 4242), variables)
    {
    }
};

TEST(DriverFormats, CachedValuesByFormat)
{
    Rig r(false);
    struct Case {
        int item;
        double cache;
        double nextCache; // the row after, for the 32-bit format
        const char* text; // UTF-8
    };
    const std::vector<Case> cases = {
        {1, -2, 0, "65534"},
        {1, 70000.9, 0, "4464"},
        {2, 1234, 0, "12.34"},
        {3, 1, 2, "6553.8"},
        {3, -1, 65535, "-0.1"},
        {5, 0.5, 0, "0.500"},
        {5, -9.5, 0, "-9.50"},
        {5, 999.94, 0, "999.9"},
        {5, 1000, 0, "1000"},
        {6, 12.345678, 0, "12.346"},
        {6, 9.87654, 0, "9.8765"},
        {7, 2.5, 0, "2.50"},
        {8, 2.5, 0, "2.5000"},
        {9, 0, 0, ""},
        // 2020-07-01 16:00 UTC is 12:00 daylight time; devices count one hour ahead.
        {9, 1593619200.0 + 3600, 0, "20/07/01 12:00"},
        // 2020-01-01 12:00 UTC is 07:00 standard time.
        {9, 1577880000.0 + 3600, 0, "20/01/01 07:00"},
        // This family numbers its list entries from 0, not from the row's minimum.
        {10, 1, 0, "Pt1000"},
        {10, 14, 0, ""},
        {10, 1.5, 0, ""},
        {2, 1e20, 0, "????"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        SCOPED_TRACE(c.cache);
        // Group 1's slots are filled directly. The slot after is also set, because the 32-bit
        // tenths join two items: 1 and 2 give 1*65536+2 = 65538 tenths, so 6553.8, and -1 and
        // 65535 give -1 tenth.
        r.dev->CacheSlot(1, c.item) = c.cache;
        r.dev->CacheSlot(1, c.item + 1) = c.nextCache;
        std::string text, second;
        // Item n of group 1 sits at 200+n.
        r.dev->ReadParam(200 + c.item, text, &second);
        EXPECT_EQ(text, Ansi(c.text));
    }
}

TEST(DriverFormats, DeviceDateTimesAndPickLists)
{
    EXPECT_EQ(FormatDeviceDateTime(0), "");
    // 2021-03-14 07:00 UTC: daylight time began at 02:00 standard time that morning.
    EXPECT_EQ(FormatDeviceDateTime(1615705200.0 + 3600), "21/03/14 03:00");
    // One second earlier the clock still shows standard time, so the hour from 02:00 never
    // appears.
    EXPECT_EQ(FormatDeviceDateTime(1615705200.0 - 1 + 3600), "21/03/14 01:59");

    struct Case {
        const char* list;
        int first;
        const char* text;
        int number;
    };
    const std::vector<Case> cases = {
        {"a\rb\rc", 0, "a", 0}, {"a\rb\rc", 0, "c", 2},   {"a\rb\rc", 5, "b", 6},
        {"a\rb\rc", 0, "d", -1}, {"a\rb\rc", 0, "B", -1}, {"a\r\rc", 1, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A text's number is its position plus first; only an exact match counts (B is not b), an
        // empty entry matches an empty text, and no match gives -1.
        EXPECT_EQ(PickListNumber(c.list, c.first, c.text), c.number);
        if (c.number >= 0) {
            EXPECT_EQ(PickListEntry(c.list, c.first, c.number), c.text);
        }
    }
    // Positions past the end, or numbers below first, give an empty entry.
    EXPECT_EQ(PickListEntry("a\rb", 0, 2), "");
    EXPECT_EQ(PickListEntry("a\rb", 1, 0), "");
}

TEST(DriverTree, StrideAndItemCounts)
{
    Rig r(false);
    std::string name;
    // Nodes lie 200 apart: 0 and 200 name groups, 1 finds nothing in the empty group, 212 is past
    // the eleven items, and 400 is past the last group.
    EXPECT_EQ(r.dev->ParamName(1000000, name), 200);
    EXPECT_EQ(r.dev->ParamName(0, name), 1);
    EXPECT_EQ(name, "Empty");
    EXPECT_EQ(r.dev->ParamName(1, name), 0);
    EXPECT_EQ(r.dev->ParamName(200, name), 1);
    EXPECT_EQ(name, "Formats");
    EXPECT_EQ(r.dev->ParamName(210, name), 2);
    EXPECT_EQ(r.dev->ParamName(211, name), 4);
    EXPECT_EQ(r.dev->ParamName(212, name), 0);
    EXPECT_EQ(r.dev->ParamName(400, name), 0);
}

TEST(DriverPoll, FloatRegistersStoreEveryVariableAndSplitLongBlocks)
{
    Rig r(false);
    r.dev->blockLimit = 100;
    // Two variables of register 10, then 70 floats that hold 4 bytes per register number.
    for (const TRegisterRow& row : gVariables) {
        TRegisterRow copy = row;
        // The model bits are stripped, so the type alone decides the variable's kind.
        copy.type &= 0xFF;
        // Only the two rows of register 10 are added here; the floats are added below.
        if (row.reg < 7000)
            r.dev->AddChild(new TZmiennaNum(copy, int32_t(copy.type)));
    }
    for (int i = 0; i < 70; ++i) {
        TRegisterRow row{7500 + i, 4, "f", "", 1, 0, nullptr, 0, 0};
        r.dev->AddChild(new TZmiennaNum(row, 4));
        float f = 0.25f * float(i);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        // Float registers keep their 32 bits in wide.
        r.slave.wide[7500 + i] = bits;
    }
    // 0xFFFE decodes as -2 through the hook's signed word.
    r.slave.holding[10] = 0xFFFE;
    // No cursor yet: the first step counts no failed request in this family.
    EXPECT_EQ(r.rig.Step(*r.dev), 0);
    EXPECT_EQ(r.dev->errorCount, 0);
    r.rig.Wait(1);
    // After the period, one full cycle sends every block.
    r.rig.Cycle(*r.dev);

    std::vector<std::pair<int, int>> reads;
    for (const devtest::Request& q : r.slave.log)
        reads.emplace_back(q.reg, q.count);
    // 61 floats are 244 bytes: the most one reply holds.
    EXPECT_EQ(reads, (std::vector<std::pair<int, int>>{{10, 1}, {7500, 61}, {7561, 9}}));
    // Both variables of register 10 get its value, decoded by the family's hook.
    TZmienna* a = r.dev->FirstChild();
    EXPECT_EQ(a->GetValue(nullptr), -2);
    EXPECT_EQ(a->Next()->GetValue(nullptr), -2);
    for (int i = 0; i < 70; ++i)
        EXPECT_EQ(r.dev->FindById(7500 + i)->GetValue(nullptr), 0.25 * i) << i;
}

TEST(DriverPoll, WithoutVariablesThisFamilyKeepsItsLink)
{
    Rig r(false);
    for (int due = 0; due < 6; ++due) {
        // Without variables each step sends nothing and returns 0, yet the link stays up.
        EXPECT_EQ(r.rig.Step(*r.dev), 0);
        r.rig.Wait(1);
    }
    EXPECT_EQ(r.dev->CommState(), kCommOk);
    EXPECT_TRUE(r.slave.log.empty());
}

TEST(DriverWrite, FunctionSixteenAndHundredths)
{
    Rig r(false);
    std::string message;
    // Item 2, hundredths: -0.57 goes out as -57 in one register with function 16.
    EXPECT_EQ(r.dev->WriteParam(202, "-0.57", message), 1);
    ASSERT_EQ(r.slave.log.size(), 1u);
    EXPECT_EQ(r.slave.log[0].function, 16);
    EXPECT_EQ(r.slave.log[0].reg, 101);
    EXPECT_EQ(r.slave.log[0].count, 1);
    EXPECT_EQ(r.slave.Holding(101), uint16_t(-57));
    // 1.01 is 101 hundredths, above the row's maximum of 100; status 33 comes with the limits
    // message.
    EXPECT_EQ(r.dev->WriteParam(202, "1.01", message), 33);
    EXPECT_EQ(message, LoadStr(50002));
    // Pick lists numbered from 0: the text's position, checked against the row's range.
    EXPECT_EQ(r.dev->WriteParam(210, "T", message), 33); // entry 3, below the minimum 5
    EXPECT_EQ(r.dev->WriteParam(210, "S", message), 1);  // entry 5
    EXPECT_EQ(r.slave.Holding(109), 5);
}

} // namespace
} // namespace kalvero
