// Object records of every kind read from a clone of the registry prototype and written back
// byte for byte, whichever class (real or placeholder) the registry holds; the placeholder
// classes on rows of their own; damaged records fail cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TreeTestSupport.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/StandIns.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/binio/ByteStream.h"

namespace kalvero {
namespace {

using namespace test;

// Turns a brace list into a byte vector, so fixed blocks, including empty ones, can be written
// inline.
std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b) { return b; }

// A 4-byte fixed block: state and then priority, as two int16 values.
std::vector<uint8_t> AlarmBlock(int16_t state, int16_t priority)
{
    platform::ByteWriter w;
    w.i16(state);
    w.i16(priority);
    return w.data();
}

// A 16-byte fixed block: an f32, a u32 and an f64, in that order.
std::vector<uint8_t> TriggerBlock(float extreme, uint32_t reserved, double period)
{
    platform::ByteWriter w;
    w.f32(extreme);
    w.u32(reserved);
    w.f64(period);
    return w.data();
}

// Writes a numeric child record: the head, then the numeric part with fixed limits and the "0.0"
// format, with only the unit and formula varying between calls.
void NumericChild(platform::ByteWriter& w, uint32_t kind, int32_t id, const char* name, const char* unit,
                  const char* formula = "")
{
    WriteHead(w, kind, id, 202 | zfValid, 1000 + id, name, "opis");
    WriteNumericPart(w, -5.0f, 250.0f, 0.1f, 2.0f, unit, "0.0", formula);
}

// A whole record, with the kind code in its first four bytes.
struct RoundTripCase {
    const char* what;
    std::vector<uint8_t> record; // kind code first
};

// Records as the program writes them, one per kind of top-level object.
std::vector<RoundTripCase> Cases()
{
    // Descriptions below are written in the single-byte form the records store, not in UTF-8.
    std::vector<RoundTripCase> cases;
    {
        platform::ByteWriter w;
        WriteHead(w, 202, 0, 200, 11, "Alarms", "Lista alarm\xF3w");
        WriteSettings(w, 0, 0, 10, 100, 1);
        WriteHead(w, 10, 1, 202, 12, "Over", "Przekroczenie");
        // The text block holds a condition and a message separated by a tab; "\t" alone, below,
        // leaves both empty.
        WriteTwoBlocks(w, AlarmBlock(1, 3), "$Dev.P>100\tMoc za du\xBF" "a");
        WriteHead(w, 10, 2, 202, 13, "Bare", "");
        WriteTwoBlocks(w, AlarmBlock(0, 0), "\t");
        // A zero u32 ends the child list and therefore the record.
        w.u32(0);
        cases.push_back({"alarm list with alarms", w.data()});
    }
    {
        platform::ByteWriter w;
        WriteHead(w, 204, 2, 200, 21, "Archive", "Lista zm. archiwalnych");
        WriteSettings(w, 0, 900, 11, 100, 1);
        WriteHead(w, 11, 1, 202, 22, "Dev_P", "Moc");
        // The period is a fraction of a day: 15/1440 is 15 minutes.
        WriteTwoBlocks(w, TriggerBlock(42.5f, 7, 15.0 / 1440), "$Dev.P\tMAXIMUM\tkW");
        WriteHead(w, 11, 2, 202, 23, "Dev_Q", "");
        WriteTwoBlocks(w, TriggerBlock(1e20f, 0, 0.0), "$Dev.Q\t$Dev.Q>5\t");
        w.u32(0);
        cases.push_back({"archive list with triggers", w.data()});
    }
    {
        platform::ByteWriter w;
        WriteHead(w, 80, 6, 202, 31, "Abvo", "Miernik parametr\xF3w sieci Abvo");
        WriteSettings(w, 5, 2, 1, 3, 50);
        NumericChild(w, 1, 7000, "U1", "V");
        NumericChild(w, 4, 7002, "I1", "A");
        NumericChild(w, 9, 7004, "P", "", "$X.U1*$X.I1");
        w.u32(0);
        cases.push_back({"register device with variables", w.data()});
    }
    {
        platform::ByteWriter w;
        WriteHead(w, 83, 7, 202, 41, "Xandro", "Archiwum koncentratora Xandro");
        // Load builds this record through the kind-83 prototype, which is Wendo, so the round trip
        // also checks that the stored name Xandro is kept.
        WriteSettings(w, 1, 60, 1, 4, 1);
        w.u32(0);
        cases.push_back({"second model of a shared kind code", w.data()});
    }
    {
        platform::ByteWriter w;
        WriteHead(w, 300, 8, 202, 51, "Links", "Po\xB3\xB9" "czenie");
        WriteSettings(w, 0, 60, 15, 100, 1);
        // A "\r" separates the parts of a configuration text.
        WriteHead(w, 15, 1, 202, 52, "Link", "", "$Exp.v\r2*3");
        WriteHead(w, 15, 2, 202, 53, "Link2", "", "$Exp.w");
        w.u32(0);
        cases.push_back({"link list with links", w.data()});
    }
    {
        platform::ByteWriter w;
        WriteHead(w, 210, 9, 202, 61, "Remote", "Lista zmiennych TCP", "plc.local\r4002");
        WriteSettings(w, 0, 1, 8, 0, 1);
        WriteHead(w, 8, 1, 202, 62, "T", "", "$Dev.T");
        WriteNumericPart(w, -1e20f, 1e20f, 1.0f, 0.0f, "", "###,##0.###", "");
        w.u32(0);
        cases.push_back({"TCP client list", w.data()});
    }
    {
        platform::ByteWriter w;
        WriteHead(w, 209, 11, 202, 65, "Dde", "Lista odczytywanych zm. DDE", "Excel\rArkusz1");
        WriteSettings(w, 0, 1, 8, 0, 1);
        w.u32(0);
        cases.push_back({"DDE client list", w.data()});
    }
    {
        platform::ByteWriter w;
        WriteHead(w, 211, 10, 202, 71, "Average", "Warto\x9C" "ci \x9Crednie");
        WriteSettings(w, 0, 0, 1, 100, 10);
        NumericChild(w, 4, 1, "P15", "kW", "$Dev.P");
        NumericChild(w, 7, 2, "Starts", "", "$Dev.Run");
        w.u32(0);
        cases.push_back({"averages device", w.data()});
    }
    {
        platform::ByteWriter w;
        WriteHead(w, 207, 4, 200, 81, "Trends", "Lista trend\xF3w");
        WriteSettings(w, 0, 0, 13, -1, 1);
        // The trend's definition travels entirely in its configuration text.
        WriteHead(w, 13, 0, 200, 82, "Trend", "Przebiegi czasowe", "Span=60\rCurve1=$Dev.P");
        w.u32(0);
        cases.push_back({"trend list with a definition", w.data()});
    }
    return cases;
}

// Reads a record through a clone of the registry prototype of its kind code.
std::unique_ptr<TZmienna> Load(const std::vector<uint8_t>& record, size_t size, bool& ok, bool& atEnd)
{
    // `size` may be shorter than the record, which lets the cut tests present a truncated stream.
    platform::ByteReader in(record.data(), size);
    uint32_t kind = 0;
    in.u32(kind);
    TZmienna* proto = BuildPrototypeRegistry().FindByType(static_cast<int32_t>(kind));
    // When no prototype matches, the function returns before `ok` and `atEnd` are written.
    if (!proto)
        return nullptr;
    std::unique_ptr<TZmienna> obj(proto->Clone());
    // LoadFromStream continues after the kind code that was already read above.
    ok = obj->LoadFromStream(in);
    // atEnd shows that the load consumed the record fully, not just a prefix of it.
    atEnd = in.atEnd();
    return obj;
}

TEST(ConfigurationRecords, EveryKindRoundTripsByteForByte)
{
    for (const RoundTripCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        bool atEnd = false;
        std::unique_ptr<TZmienna> obj = Load(c.record, c.record.size(), ok, atEnd);
        ASSERT_NE(obj, nullptr);
        ASSERT_TRUE(ok);
        EXPECT_TRUE(atEnd);
        platform::ByteWriter out;
        // SaveToStream writes the kind code as well, since the output is compared with the whole
        // record.
        obj->SaveToStream(out);
        EXPECT_EQ(out.data(), c.record);
    }
}

TEST(ConfigurationRecords, EveryCutRecordFailsWithoutOverrun)
{
    for (const RoundTripCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        // The terminator or the last text ends every record, so each proper prefix is short.
        for (size_t cut = 4; cut < c.record.size(); ++cut) {
            // `ok` starts true, so a pass requires Load to report the failure itself.
            bool ok = true;
            bool atEnd = false;
            std::unique_ptr<TZmienna> obj = Load(c.record, cut, ok, atEnd);
            ASSERT_NE(obj, nullptr);
            EXPECT_FALSE(ok) << "cut at " << cut;
        }
    }
}

// The configuration text block of a record the object writes.
std::string SavedConfigText(TZmienna& obj)
{
    // Saves the object, then skips the kind code and the first two u16-length texts to reach the
    // third.
    platform::ByteWriter w;
    obj.SaveToStream(w);
    platform::ByteReader in(w.data().data(), w.size());
    uint32_t kind = 0;
    uint16_t n = 0;
    in.u32(kind);
    in.u16(n);
    in.skip(n);
    in.u16(n);
    in.skip(n);
    in.u16(n);
    std::string text(n, '\0');
    in.bytes(text.data(), n);
    // The stored length includes one trailing byte, which substr drops; a length of 0 gives an
    // empty string.
    return n ? text.substr(0, n - 1) : std::string();
}

// Fresh objects save their default configuration texts: the TCP list "\r4001", the DDE list a
// server and topic, and the link list an empty text.
TEST(ConfigurationRecords, FreshClientListsSaveTheirDefaults)
{
    const std::vector<std::pair<int32_t, const char*>> cases = {
        {210, "\r4001"},
        {209, "DdeSrvr\rDdeTestTopic"},
        {300, ""},
    };
    for (const auto& [kind, config] : cases) {
        SCOPED_TRACE(kind);
        std::unique_ptr<TZmienna> obj(ConstructKind(kind));
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(SavedConfigText(*obj), config);
    }
}

// Placeholder rows of the tests' own, so the mechanism stays covered whichever kinds the
// program still fills with placeholders.
void WriteTestKindPart(platform::ByteWriter& w)
{
    // The kind part is a u16-length fixed block holding int16 -1, followed by a u16-length text
    // block holding a tab and its terminating zero byte.
    w.u16(2);
    w.i16(-1);
    w.u16(2);
    w.u8('\t');
    w.u8(0);
}

// Test-only rows 4241 and 4242 are not in StandInRows(), as the last test checks for 4242. One row
// is a two-block value with a kind-part writer, the other a dictionary with a configuration text.
const StandInRow kValueRow = {4241, "TTestValue", "Val", 0, StandInBase::TwoBlocks, 0, 0, 0, 0, 1, nullptr,
                              WriteTestKindPart};
const StandInRow kListRow = {4242, "TTestList", "List", 0, StandInBase::Dictionary, 1, 7, 30, 2, 16,
                             "host\r1", nullptr};

TEST(StandIn, KeepsAKindPartExactlyAsRead)
{
    // A freshly built object gets its kind part from the row's writer.
    TStandIn proto(kValueRow, "Val", "");
    platform::ByteWriter fresh;
    WriteTestKindPart(fresh);
    EXPECT_EQ(std::vector<uint8_t>(proto.KindPart().begin(), proto.KindPart().end()), fresh.data());

    // Each pair of fixed block and text must come back unchanged, including a wider block, an
    // empty block and a text with no tab.
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> parts = {
        {Bytes({1, 0, 2, 0}), "cond\tmsg"},
        {Bytes({1, 0, 2, 0, 9, 9}), "\t"},  // a wider block than any writer makes
        {Bytes({}), "no tab at all"},
    };
    for (const auto& [fixed, text] : parts) {
        SCOPED_TRACE(text);
        platform::ByteWriter w;
        WriteHead(w, 4241, 3, 202, 9, "V", "d");
        WriteTwoBlocks(w, fixed, text);
        platform::ByteReader in(w.data().data(), w.size());
        uint32_t kind = 0;
        in.u32(kind);
        std::unique_ptr<TZmienna> obj(proto.Clone());
        ASSERT_TRUE(obj->LoadFromStream(in));
        platform::ByteWriter out;
        obj->SaveToStream(out);
        EXPECT_EQ(out.data(), w.data());
    }

    // An absurd fixed-block length marks the record damaged.
    platform::ByteWriter w;
    WriteHead(w, 4241, 1, 202, 1, "A", "");
    w.u16(60000);
    w.zeros(100);
    platform::ByteReader in(w.data().data(), w.size());
    uint32_t kind = 0;
    in.u32(kind);
    std::unique_ptr<TZmienna> obj(proto.Clone());
    EXPECT_FALSE(obj->LoadFromStream(in));
}

TEST(StandIn, DictionaryTakesItsRowsSettingsAndIsNeverPolled)
{
    BuildPrototypeRegistry(); // children are cloned from the numeric prototype
    // The dictionary's settings come from kListRow: child kind 1, port 7, period 30 s, address 2,
    // block limit 16 and the text "host\r1".
    TStandInDictionary dev(kListRow, "Dev", "Opis");
    EXPECT_EQ(dev.kind, 4242);
    EXPECT_EQ(dev.childKind, 1u);
    EXPECT_EQ(dev.port, 7);
    EXPECT_EQ(dev.period, 30);
    EXPECT_DOUBLE_EQ(dev.periodDt, 30 * kOneSecond);
    EXPECT_EQ(dev.address, 2u);
    EXPECT_EQ(dev.blockLimit, 16);
    EXPECT_EQ(SavedConfigText(dev), "host\r1");
    EXPECT_EQ(StandInRowOf(dev), &kListRow);

    // The child is set to 100 first, so any write from the device's Update would show as a change.
    auto* v = new TZmiennaNum();
    dev.AddChild(v);
    v->Update(100.0);
    double before = v->Value();
    // The generic poll step would hand the time to the variable as a raw value.
    EXPECT_EQ(dev.Update(45000.5), 0);
    EXPECT_EQ(v->Value(), before);

    // The clone keeps the same row pointer and holds its own copies of the children.
    std::unique_ptr<TZmienna> copy(dev.Clone());
    EXPECT_EQ(StandInRowOf(*copy), &kListRow);
    ASSERT_NE(copy->FirstChild(), nullptr);
    EXPECT_NE(copy->FirstChild(), v);
}

TEST(StandIn, TableRowsAreUniqueAndNamed)
{
    // Each kind must appear only once in StandInRows(), FindStandInRow must return that very row,
    // and NewStandIn must build an object with the row's name and kind.
    std::vector<int32_t> seen;
    for (const StandInRow& r : StandInRows()) {
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), r.kind), 0);
        seen.push_back(r.kind);
        EXPECT_EQ(FindStandInRow(r.kind), &r);
        std::unique_ptr<TZmienna> obj(NewStandIn(r.kind));
        ASSERT_NE(obj, nullptr);
        EXPECT_STREQ(obj->Name(), r.name);
        EXPECT_EQ(obj->kind, r.kind);
        // Every placeholder kind is one the registry builds.
        EXPECT_NE(FindKind(r.kind), nullptr);
    }
    // The test row 4242 is not in the table, so NewStandIn cannot build it.
    EXPECT_EQ(NewStandIn(4242), nullptr);
}

} // namespace
} // namespace kalvero
