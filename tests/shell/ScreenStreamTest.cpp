// Walking screen records: every value type of a component stream, damaged records, and the
// record of a window with empty pages.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/screens/ScreenStream.h"
#include "platform/binio/ByteStream.h"

namespace kalvero::screens {
namespace {

// A small writer of component streams for the fixtures.
struct Stream {
    // Bytes written so far, in order; the fixtures hand it straight to a ByteReader.
    std::vector<uint8_t> b;
    Stream& raw(std::initializer_list<int> bytes)
    {
        for (int x : bytes)
            b.push_back(static_cast<uint8_t>(x));
        return *this;
    }
    // Writes a one-byte length and then the bytes, so a text must stay under 256 bytes; 300 would
    // wrap to a length of 44.
    Stream& text(const std::string& s)
    {
        b.push_back(static_cast<uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // Low byte first: 13 becomes 13, 0, 0, 0.
    Stream& u32(uint32_t v) { return raw({int(v & 255), int((v >> 8) & 255), int((v >> 16) & 255), int(v >> 24)}); }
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
    // The length 13 covers exactly the bytes inserted below: eleven ASCII characters and a
    // two-byte UTF-8 letter, which the test expects back unchanged.
    s.text("Hint").raw({20}).u32(13);
    s.b.insert(s.b.end(), {'O', 'k', 'n', 'o', '7', '\n', 'H', 'a', 'l', 'a', ' ', 0xC5, 0x82});
    s.text("Align").raw({7}).text("alClient");
    s.text("Visible").raw({8});
    s.text("Enabled").raw({9});
    s.text("Picture.Data").raw({10}).u32(3).raw({1, 2, 3});
    // A list of names ended by an empty text.
    s.text("Anchors").raw({11}).text("akLeft").text("akTop").text("");
    s.text("Long").raw({12}).u32(2).raw({'a', 'b'});
    s.text("PopupMenu").raw({13});
    s.text("Items").raw({14, 2, 0, 1}).text("Tag").raw({2, 1}).raw({0}).raw({1}).text("Tag").raw({2, 2}).raw({0, 0});
    s.text("Single").raw({15, 0, 0, 0x80, 0x3F});
    s.text("Money").raw({16, 0, 0, 0, 0, 0, 0, 0, 0});
    s.text("When").raw({17, 0, 0, 0, 0, 0, 0, 0, 0});
    // The count 2 is followed by four bytes, so this count is in two-byte units rather than bytes.
    s.text("Wide").raw({18}).u32(2).raw({'W', 0, 0x42, 0x01});
    s.text("Big").raw({19, 1, 0, 0, 0, 0, 0, 0, 0});
    s.text("Ratio").raw({21, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
    s.text("Strings.Strings").raw({1, 6}).text("a").raw({6}).text("b").raw({0});
    // This zero ends the page control's properties; the two tab sheets written inline after it are
    // its children, closed by the zero further down.
    s.raw({0});
    s.text("TPTabSheet").text("TabSheet1").text("Caption").raw({6}).text("Obraz 0").raw({0, 0});
    s.raw({0xF2, 2, 1}).text("TPTabSheet").text("TabSheet2").text("Caption").raw({6}).text("Obraz 1").raw({0, 0});
    s.raw({0});
    // After the page control each page comes again as its own signed stream, so the test reads
    // captions from the inline copies and the panel from these.
    s.sig().text("TPTabSheet").text("TabSheet1").raw({0, 0});
    // A single zero ends only the properties, so Panel1 follows as this page's child.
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
    const ScreenRecordInfo info = ReadScreenRecord(in);
    // The reader must stop exactly at the end, neither leaving bytes behind nor reading past them.
    EXPECT_EQ(in.pos(), bytes.size());
    EXPECT_EQ(info.pageControl.name, "PageControl1");
    EXPECT_EQ(info.pageControl.hint, "Okno7\nHala \xC5\x82");
    ASSERT_EQ(info.pages.size(), 2u);
    EXPECT_EQ(info.pageControl.children[1].caption, "Obraz 1");
    ASSERT_EQ(info.pages[1].children.size(), 1u);
    EXPECT_EQ(info.pages[1].children[0].children[0].hint, "$Dev.U1");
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
    // Type 22 lies past every type code FullRecord uses, which end at 21.
    badType.sig().text("TPanel").text("P").text("X").raw({22, 0, 0});
    Stream badSig;
    badSig.raw({'T', 'P', 'F', '1'}).text("TPanel").text("P").raw({0, 0});
    Stream deep;
    deep.sig();
    // Each panel opens another child without any being closed, 200 levels deep.
    for (int i = 0; i < 200; ++i)
        deep.text("TPanel").text("P").raw({0});
    Stream deepList;
    deepList.sig().text("TPanel").text("P").text("L");
    // Each byte 1 opens another list inside the last, 200 times, with none closed.
    for (int i = 0; i < 200; ++i)
        deepList.raw({1});
    Stream hugeLength;
    // 0xFFFFFFF0 claims about four gigabytes while only two bytes remain.
    hugeLength.sig().text("TPanel").text("P").text("Data").raw({10}).u32(0xFFFFFFF0u).raw({0, 0});
    const Case cases[] = {{"unknown value type", badType.b},
                          {"wrong signature", badSig.b},
                          {"components nested too deeply", deep.b},
                          {"lists nested too deeply", deepList.b},
                          {"length beyond the data", hugeLength.b}};
    for (const Case& c : cases) {
        platform::ByteReader in(c.bytes.data(), c.bytes.size());
        // Each case is a single component stream, so it goes through ReadComponentStream rather
        // than the whole-record reader.
        EXPECT_THROW(ReadComponentStream(in), ScreenStreamError) << c.what;
    }
}

TEST(ScreenStream, EmptyPagesRecordReadsBack)
{
    platform::ByteWriter out;
    // The 300-byte caption is longer than a one-byte length can hold, so it must read back whole
    // through the writer's own encoding.
    WriteEmptyScreenRecord(out, "Okno\nZakład", {"Obraz 0", "Obraz 1", std::string(300, 'x')});
    platform::ByteReader in(out.data().data(), out.size());
    const ScreenRecordInfo info = ReadScreenRecord(in);
    // The writer's output must be exactly one record with nothing trailing.
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(info.pageControl.className, "TPageControl");
    EXPECT_EQ(info.pageControl.hint, "Okno\nZakład");
    ASSERT_EQ(info.pages.size(), 3u);
    EXPECT_EQ(info.pages[0].className, "TPTabSheet");
    EXPECT_EQ(info.pages[1].caption, "Obraz 1");
    EXPECT_EQ(info.pages[2].caption, std::string(300, 'x'));
}

} // namespace
} // namespace kalvero::screens
