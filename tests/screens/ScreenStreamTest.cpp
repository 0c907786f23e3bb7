// Component streams without widgets: every value type read and written back byte for byte,
// damaged records, the number and text encodings the writer chooses, and whole screens files.
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/screens/ScreenStream.h"
#include "platform/binio/ByteStream.h"

namespace kalvero::screens {
namespace {

// A small writer of component streams for the fixtures.
struct Stream {
    std::vector<uint8_t> b;
    // Each int is cut to its low byte, so callers pass values from 0 to 255.
    Stream& raw(std::initializer_list<int> bytes)
    {
        for (int x : bytes)
            b.push_back(static_cast<uint8_t>(x));
        return *this;
    }
    // Writes one length byte then the text; a text longer than 255 bytes would wrap the length, so
    // fixture texts stay short.
    Stream& text(const std::string& s)
    {
        b.push_back(static_cast<uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // Least significant byte first: 13 becomes 13, 0, 0, 0.
    Stream& u32(uint32_t v) { return raw({int(v & 255), int((v >> 8) & 255), int((v >> 16) & 255), int(v >> 24)}); }
    // Every component stream starts with these four bytes; badSig below shows a different last
    // byte is refused.
    Stream& sig() { return raw({'T', 'P', 'F', '0'}); }
};

// A page control whose properties use every value type, with two pages, then the two page
// streams, the second page holding a panel with a nested label.
std::vector<uint8_t> FullRecord()
{
    Stream s;
    s.sig().text("TPageControl").text("PageControl1");
    s.text("Left").raw({2, 5});
    s.text("Top").raw({3, 0x10, 0});
    s.text("Width").raw({4, 1, 2, 3, 4});
    s.text("Scale").raw({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F});
    s.text("Hint").raw({20}).u32(13);
    s.b.insert(s.b.end(), {'O', 'k', 'n', 'o', '7', '\n', 'H', 'a', 'l', 'a', ' ', 0xC5, 0x82});
    s.text("Align").raw({7}).text("alClient");
    s.text("Visible").raw({8});
    s.text("Enabled").raw({9});
    s.text("Picture.Data").raw({10}).u32(3).raw({1, 2, 3});
    // The set's names end at the empty name, which is not one of the set's members.
    s.text("Anchors").raw({11}).text("akLeft").text("akTop").text("");
    s.text("Long").raw({12}).u32(2).raw({'a', 'b'});
    s.text("PopupMenu").raw({13});
    s.text("Items").raw({14, 2, 0, 1}).text("Tag").raw({2, 1}).raw({0}).raw({1}).text("Tag").raw({2, 2}).raw({0, 0});
    s.text("Single").raw({15, 0, 0, 0x80, 0x3F});
    s.text("Money").raw({16, 0, 0, 0, 0, 0, 0, 0, 0});
    s.text("When").raw({17, 0, 0, 0, 0, 0, 0, 0, 0});
    s.text("Wide").raw({18}).u32(2).raw({'W', 0, 0x42, 0x01});
    s.text("Big").raw({19, 1, 0, 0, 0, 0, 0, 0, 0});
    s.text("Ratio").raw({21, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
    s.text("Strings.Strings").raw({1, 6}).text("a").raw({6}).text("b").raw({0});
    s.raw({0});
    s.text("TPTabSheet").text("TabSheet1").text("Caption").raw({6}).text("Obraz 0").raw({0, 0});
    // The second tab sheet starts with a prefix byte, kept and checked as 0xF2, followed by two
    // more bytes before its class name.
    s.raw({0xF2, 2, 1}).text("TPTabSheet").text("TabSheet2").text("Caption").raw({6}).text("Obraz 1").raw({0, 0});
    s.raw({0});
    // After the page control's stream, each page comes as its own stream with its own signature.
    s.sig().text("TPTabSheet").text("TabSheet1").raw({0, 0});
    s.sig().text("TPTabSheet").text("TabSheet2").raw({0});
    s.text("TPanel").text("Panel1").raw({0});
    s.text("TPLabel").text("PLabel1").text("Hint").raw({6}).text("$Dev.U1").raw({0, 0});
    s.raw({0}); // panel's children
    s.raw({0}); // page's children
    return s.b;
}

TEST(ScreenStream, WalksEveryValueTypeAndKeepsTheTexts)
{
    const std::vector<uint8_t> bytes = FullRecord();
    platform::ByteReader in(bytes.data(), bytes.size());
    const ScreenRecord info = ReadScreenRecord(in);
    // The reader must consume exactly the record, no byte short and none beyond.
    EXPECT_EQ(in.pos(), bytes.size());
    EXPECT_EQ(info.pageControl.name, "PageControl1");
    EXPECT_EQ(info.pageControl.TextOf("Hint"), "Okno7\nHala \xC5\x82");
    ASSERT_EQ(info.pages.size(), 2u);
    EXPECT_EQ(info.pageControl.children[1].TextOf("Caption"), "Obraz 1");
    // A component's prefix is kept so it can be written back.
    EXPECT_EQ(info.pageControl.children[1].prefix, 0xF2);
    ASSERT_EQ(info.pages[1].children.size(), 1u);
    EXPECT_EQ(info.pages[1].children[0].children[0].TextOf("Hint"), "$Dev.U1");

    const StreamComponent& pc = info.pageControl;
    EXPECT_EQ(pc.Find("Left")->Integer(), 5);
    EXPECT_EQ(pc.Find("Top")->Integer(), 16);
    EXPECT_EQ(pc.Find("Width")->Integer(), 0x04030201);
    EXPECT_DOUBLE_EQ(*pc.Find("Scale")->Number(), 1.0);
    EXPECT_EQ(pc.Find("Align")->bytes, "alClient");
    EXPECT_EQ(pc.Find("Picture.Data")->bytes, std::string("\x01\x02\x03", 3));
    EXPECT_EQ(pc.Find("Anchors")->set, (std::vector<std::string>{"akLeft", "akTop"}));
    EXPECT_EQ(pc.Find("Items")->items.size(), 2u);
    EXPECT_DOUBLE_EQ(*pc.Find("Single")->Number(), 1.0);
    EXPECT_EQ(pc.TextOf("Wide"), "W\xC5\x82");
    EXPECT_EQ(pc.Find("Big")->Integer(), 1);
    EXPECT_DOUBLE_EQ(*pc.Find("Ratio")->Number(), 1.0);
    EXPECT_EQ(pc.Find("Strings.Strings")->list.size(), 2u);

    // Written back, the record gives the same bytes.
    platform::ByteWriter out;
    // Top's 16 is stored in more bytes than Left's 5, so identical bytes need the writer to keep
    // each value's type as read rather than choose it again.
    WriteScreenRecord(out, info);
    EXPECT_EQ(out.data(), bytes);
}

TEST(ScreenStream, DamagedRecordsAreErrorsNotOverruns)
{
    const std::vector<uint8_t> good = FullRecord();
    // Every cut of the record fails cleanly.
    for (size_t n = 0; n < good.size(); ++n) {
        platform::ByteReader in(good.data(), n);
        EXPECT_THROW(ReadScreenRecord(in), ScreenStreamError) << n;
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    Stream badType;
    // Type byte 22 is above every type FullRecord uses.
    badType.sig().text("TPanel").text("P").text("X").raw({22, 0, 0});
    Stream badSig;
    badSig.raw({'T', 'P', 'F', '1'}).text("TPanel").text("P").raw({0, 0});
    Stream deep;
    deep.sig();
    // 200 nested panels with no properties, each opening the next as its child.
    for (int i = 0; i < 200; ++i)
        deep.text("TPanel").text("P").raw({0});
    Stream deepList;
    deepList.sig().text("TPanel").text("P").text("L");
    // 200 bytes, each opening a list inside the previous one, as the list type of Strings.Strings
    // does.
    for (int i = 0; i < 200; ++i)
        deepList.raw({1});
    Stream hugeLength;
    // A length near 4 GiB with two bytes behind it must be refused rather than read.
    hugeLength.sig().text("TPanel").text("P").text("Data").raw({10}).u32(0xFFFFFFF0u).raw({0, 0});
    const Case cases[] = {{"unknown value type", badType.b},
                          {"wrong signature", badSig.b},
                          {"components nested too deeply", deep.b},
                          {"lists nested too deeply", deepList.b},
                          {"length beyond the data", hugeLength.b}};
    for (const Case& c : cases) {
        platform::ByteReader in(c.bytes.data(), c.bytes.size());
        // Each case is a single component stream, so ReadComponentStream is used rather than the
        // record reader.
        EXPECT_THROW(ReadComponentStream(in), ScreenStreamError) << c.what;
    }
}

TEST(ScreenStream, IntegersTakeTheShortestType)
{
    const struct {
        int64_t n;
        uint8_t type;
    } cases[] = {{0, vaInt8},         {-128, vaInt8},       {127, vaInt8},          {128, vaInt16},
                 {-32768, vaInt16},   {32768, vaInt32},     {-2147483648LL, vaInt32}, {2147483648LL, vaInt64}};
    for (const auto& c : cases) {
        const StreamValue v = StreamValue::Int(c.n);
        EXPECT_EQ(v.type, c.type) << c.n;
        StreamComponent comp;
        comp.className = "TPanel";
        comp.properties.push_back({"Tag", v});
        platform::ByteWriter out;
        WriteComponentStream(out, comp);
        platform::ByteReader in(out.data().data(), out.size());
        // Whatever type was chosen, the value read back must be the same integer.
        EXPECT_EQ(ReadComponentStream(in).Find("Tag")->Integer(), c.n);
    }
}

TEST(ScreenStream, TextsTakeTheirTypeByTheStringRule)
{
    const struct {
        const char* what;
        std::string text;
        uint8_t type;
    } cases[] = {
        {"ASCII", "Obraz 0", vaString},
        {"ASCII of 256 bytes", std::string(256, 'a'), vaLString},
        {"Polish letters: two bytes each in UTF-8, fewer than UTF-16 needs", "Zakład łódź", vaUTF8String},
        {"three-byte UTF-8 letters only", "\xE2\x82\xAC\xE2\x82\xAC", vaWString},
        {"empty", "", vaWString},
    };
    for (const auto& c : cases) {
        const StreamValue v = StreamValue::Str(c.text);
        EXPECT_EQ(v.type, c.type) << c.what;
        // Whatever type was chosen, Text() must give back the same UTF-8 text.
        EXPECT_EQ(v.Text(), c.text) << c.what;
    }
    // ANSI texts of other origins are Windows-1250.
    StreamValue ansi;
    ansi.type = vaString;
    ansi.bytes = "\xB3\xF3" "d\x9F";
    EXPECT_EQ(ansi.Text(), "łódź");
}

TEST(ScreenStream, ExtendedNumbersConvertBitByBit)
{
    using Bytes = std::array<uint8_t, 10>;
    const struct {
        const char* what;
        Bytes extended;
        double value;
    } exact[] = {
        {"one", {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}, 1.0},
        {"minus two and a half", {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}, -2.5},
        {"zero", {}, 0.0},
        {"the no-value marker", {0, 0, 0, 0, 0, 0xEC, 0x78, 0xAD, 0x41, 0x40}, 1.00000002004087734e20},
        {"largest double", {0, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x43},
         std::numeric_limits<double>::max()},
        {"smallest subnormal double", {0, 0, 0, 0, 0, 0, 0, 0x80, 0xCD, 0x3B},
         std::numeric_limits<double>::denorm_min()},
        {"infinity", {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}, std::numeric_limits<double>::infinity()},
    };
    // Exact cases must convert both ways and give the same bytes back.
    for (const auto& c : exact) {
        EXPECT_EQ(ExtendedToDouble(c.extended), c.value) << c.what;
        EXPECT_EQ(DoubleToExtended(c.value), c.extended) << c.what;
    }
    const struct {
        const char* what;
        Bytes extended;
        double value;
    } rounded[] = {
        // 0.1 as the coprocessor holds it has 64 mantissa bits; the double is the nearest.
        {"0.1 rounds to the nearest double", {0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}, 0.1},
        {"halfway rounds to even (down)", {0x00, 0x04, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}, 1.0},
        {"halfway rounds to even (up)", {0x00, 0x0C, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}, 1.0 + 2 * 0x1p-52},
        {"all ones carry into the exponent", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F}, 2.0},
        {"beyond the double range", {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7B}, std::numeric_limits<double>::infinity()},
        {"below the double range", {0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00}, 0.0},
    };
    // Rounded cases are checked one way only, since converting the double back gives its own exact
    // bytes, not these.
    for (const auto& c : rounded)
        EXPECT_EQ(ExtendedToDouble(c.extended), c.value) << c.what;
    // A NaN pattern must come out as a NaN double.
    EXPECT_TRUE(std::isnan(ExtendedToDouble({0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F})));
    // The sign of negative zero survives both conversions.
    EXPECT_TRUE(std::signbit(ExtendedToDouble(DoubleToExtended(-0.0))));
}

TEST(ScreenStream, ScreensFileKeepsTheRecordsBeforeADamagedOne)
{
    std::vector<uint8_t> file = FullRecord();
    const std::vector<uint8_t> one = file;
    file.insert(file.end(), one.begin(), one.end());
    // The size after two whole records, so the offset where the cut third record begins.
    const size_t secondStart = file.size();
    file.insert(file.end(), one.begin(), one.begin() + 40); // a third record cut short

    const ScreensFile read = ReadScreensFile(file);
    EXPECT_EQ(read.records.size(), 2u);
    ASSERT_TRUE(read.damage);
    // Records are counted from zero, so 2 is the third, the one cut short.
    EXPECT_EQ(read.damage->record, 2u);
    EXPECT_EQ(read.damage->offset, secondStart);

    // An empty file gives no records and no damage.
    const ScreensFile empty = ReadScreensFile({});
    EXPECT_TRUE(empty.records.empty());
    EXPECT_FALSE(empty.damage);
}

} // namespace
} // namespace kalvero::screens
