// Display formats both ways: a register value read into a parameter, shown, and the text written
// back sends the register value it came from and shows the same text again. A format that scaled one way when shown and
// another when written would send a different value.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/devices/DriverEngine.h"
#include "tests/devices/DriverRig.h"

namespace kalvero {
namespace {

// The model bit. It is set in every row's type and in kind 4243's mask, so every row belongs to
// the device.
constexpr uint32_t M = 256;
// Item i lives at register kBase+i.
constexpr int kBase = 100;

// One type per format; the 32-bit formats keep their low word in the row after them.
enum : uint8_t {
    // The 32-bit types come right after a row of tLowWord, which holds their low word.
    tWhole = 1, tUnsigned, tTenths, tHundredths, tPower, tTenths32, tHundredths32, tLong32, tUnsigned32,
    tPickList = 10, tListAfterNone = 11,
    tDecimalPoint = 30, tPointPlaces, tOffsetPoint, tFourStep, tTwoStep, tFixed2, tFixed4, tZero8,
    tUnsignedTenths, tBinary, tHhMm, tLowWord,
};

// Each type is mapped to its format. Power places the point 3 digits in, so 12345 shows as 12.345.
// OffsetPoint subtracts 9999 first, so 10009 shows as 10, 9989 as -1.0 and 10249 as 2.50,
// depending on the decimal point.
const TTypeFormat gFormats[] = {
    {tWhole, TValueFormat::Whole},
    {tUnsigned, TValueFormat::Unsigned},
    {tTenths, TValueFormat::Tenths},
    {tHundredths, TValueFormat::Hundredths},
    {.type = tPower, .format = TValueFormat::Power, .power = 3},
    {tTenths32, TValueFormat::Tenths32, TWriteEncoding::Number, 'l', 2},
    {tHundredths32, TValueFormat::Hundredths32, TWriteEncoding::Number, 'l', 2},
    {tLong32, TValueFormat::Long32, TWriteEncoding::Number, 'l', 2},
    {.type = tUnsigned32, .format = TValueFormat::Unsigned32, .letter = 'l', .registers = 2, .isUnsigned = true},
    {tPickList, TValueFormat::PickList, TWriteEncoding::PickList},
    {tListAfterNone, TValueFormat::ListAfterNone, TWriteEncoding::ListAfterNone},
    {tDecimalPoint, TValueFormat::DecimalPoint},
    {tPointPlaces, TValueFormat::PointPlaces},
    {.type = tOffsetPoint, .format = TValueFormat::OffsetPoint, .offset = 9999},
    {tFourStep, TValueFormat::FourStep},
    {tTwoStep, TValueFormat::TwoStep},
    {tFixed2, TValueFormat::Fixed2},
    {tFixed4, TValueFormat::Fixed4},
    {tZero8, TValueFormat::Zero8},
    {tUnsignedTenths, TValueFormat::UnsignedTenths},
    {tBinary, TValueFormat::Binary, TWriteEncoding::Binary},
    {tHhMm, TValueFormat::HhMm, TWriteEncoding::HhMm},
};

// Ranges wide enough for every case; a minimum of 0 with a maximum above 32767 writes unsigned.
TRegisterRow Row(int item, uint8_t type, float minimum, float maximum)
{
    // Each row is tagged with the model bit through its type.
    return {kBase + item, type | M, "p", "", minimum, maximum, nullptr, 0, 0};
}

TRegisterRow gItems[] = {
    Row(0, tWhole, -32768, 32767),
    Row(1, tUnsigned, 0, 65535),
    Row(2, tTenths, -32768, 32767),
    Row(3, tHundredths, -32768, 32767),
    Row(4, tPower, -32768, 32767),
    Row(5, tTenths32, -2e9f, 2e9f),
    Row(6, tLowWord, 0, 65535),
    Row(7, tHundredths32, -2e9f, 2e9f),
    Row(8, tLowWord, 0, 65535),
    Row(9, tLong32, -2e9f, 2e9f),
    Row(10, tLowWord, 0, 65535),
    Row(11, tUnsigned32, 0, 4.3e9f),
    Row(12, tLowWord, 0, 65535),
    Row(13, tPickList, 0, 3),
    Row(14, tListAfterNone, 5, 7),
    Row(15, tDecimalPoint, -32768, 32767),
    Row(16, tPointPlaces, -32768, 32767),
    Row(17, tOffsetPoint, 0, 65535),
    Row(18, tFourStep, -32768, 32767),
    Row(19, tTwoStep, -32768, 32767),
    Row(20, tFixed2, -32768, 32767),
    Row(21, tFixed4, -32768, 32767),
    Row(22, tZero8, -32768, 32767),
    Row(23, tUnsignedTenths, 0, 65535),
    Row(24, tBinary, 0, 65535),
    Row(25, tHhMm, 0, 65535),
};
constexpr int kItems = int(std::size(gItems));

// A single group whose rows start at kBase, with the item count in its own field.
TParamGroup gGroups[] = {
    {M, gItems, "Formats", kBase, kItems, kItems, 0},
};

const TKindMask gModels[] = {{4243, M}};
// The texts of list types 10 and 11. For type 11, the cases show 0 as none and 6 as six.
const char* const gLists[] = {"zero\rone\rtwo\rthree", "none\rfive\rsix\rseven"};

const TDriverFamily gFamily{
    .className = "TFormatDevice",
    .models = gModels,
    .groups = gGroups,
    .itemCount = TItemCount::Field,
    .groupRead = TGroupRead::FromItemBase,
    .listFirst = 10,
    .listLast = 11,
    .listFromMinimum = false,
    .listTexts = gLists,
    .formats = gFormats,
    .writeFunction = 16,
};

struct Rig : devtest::DriverRig<TDriver> {
    // The device has no variables, so only the parameter group is exercised.
    Rig() : DriverRig(std::make_unique<TDriver>(gFamily, "Formats", "", 4243), false) {}
};

TEST(ValueFormats, ShownTextWrittenBackSendsTheRegisterValueItCameFrom)
{
    struct Case {
        int item;
        int decimalPoint;
        std::vector<uint16_t> words; // from the item's register on
        const char* text;
        std::vector<uint16_t> back = {}; // empty: the same words
    };
    // Some worked words: 0x0001E240 is 123456 tenths, shown 12345.6. 0xFFFFFFF9 is -7, shown -0.7.
    // 0xFFFE1DC0 is -123456. 0x0C1E is hours 0x0C and minutes 0x1E, shown 12:30. 0xA5 is 10100101.
    const std::vector<Case> cases = {
        {0, 1, {0xFFF0}, "-16"},
        {1, 1, {0xFFFE}, "65534"},
        {2, 1, {123}, "12.3"},
        {2, 1, {uint16_t(-7)}, "-0.7"},
        {3, 1, {1234}, "12.34"},
        {3, 1, {uint16_t(-5)}, "-0.05"},
        {4, 1, {12345}, "12.345"},
        {5, 1, {0x0001, 0xE240}, "12345.6"},
        {5, 1, {0xFFFF, 0xFFF9}, "-0.7"},
        {7, 1, {0x0001, 0xE208}, "1234.0"},
        // One decimal of hundredths: the text keeps the tens, so the written value loses the units.
        {7, 1, {0x0001, 0xE209}, "1234.0", {0x0001, 0xE208}},
        {9, 1, {0xFFFE, 0x1DC0}, "-123456"},
        {11, 1, {0xFFFF, 0xFFFE}, "4294967294"},
        {13, 1, {2}, "two"},
        {14, 1, {0}, "none"},
        {14, 1, {6}, "six"},
        {15, 0, {1234}, "1234"},
        {15, 1, {1234}, "123.4"},
        {15, 2, {uint16_t(-1234)}, "-12.34"},
        {16, 0, {321}, "321"},
        {16, 3, {4321}, "4.321"},
        {17, 0, {10009}, "10"},
        {17, 1, {9989}, "-1.0"},
        {17, 2, {10249}, "2.50"},
        {18, 1, {5}, "5.00"},
        {18, 1, {1234}, "1234"},
        {19, 1, {7}, "7.0000"},
        {19, 1, {12345}, "12345"},
        {20, 1, {uint16_t(-3)}, "-3.00"},
        {21, 1, {9}, "9.0000"},
        {22, 1, {4711}, "00004711"},
        {23, 1, {60000}, "6000.0"},
        {24, 1, {0xA5}, "10100101"},
        {25, 1, {0x0C1E}, "12:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Rig r;
        // The decimal point setting decides where the point-placing formats put it. For example,
        // item 15 shows 1234 as 1234, 123.4 or, with 2 places, -1234 as -12.34.
        r.dev->SetDecimalPoint(c.decimalPoint);
        for (size_t k = 0; k < c.words.size(); ++k)
            r.slave.holding[kBase + c.item + int(k)] = c.words[k];
        // The group is read first, and the item reads come from its cache.
        r.Read(0);
        const std::string text = r.Read(c.item + 1);
        EXPECT_EQ(text, c.text);
        // The registers and log are emptied, so only the write can bring the words back.
        r.slave.holding.clear();
        r.slave.log.clear();
        // The shown text is written back as it stands, and Write returns 1 for a sent write.
        EXPECT_EQ(r.Write(c.item + 1, text), 1);
        ASSERT_EQ(r.slave.log.size(), 1u);
        EXPECT_EQ(r.slave.log[0].reg, kBase + c.item);
        const std::vector<uint16_t>& back = c.back.empty() ? c.words : c.back;
        for (size_t k = 0; k < back.size(); ++k)
            EXPECT_EQ(r.slave.Holding(kBase + c.item + int(k)), back[k]) << "word " << k;
        // The written value stays in the caches as it would be read back.
        EXPECT_EQ(r.Read(c.item + 1), text);
    }
}

} // namespace
} // namespace kalvero
