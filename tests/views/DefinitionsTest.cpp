// The definition texts of tables, bar graphs and trends: lookup, the table codec's goldens,
// bar definitions and the bars they give, trend texts.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "kalvero/model/ConfigFile.h"
#include "kalvero/model/NameValues.h"
#include "kalvero/model/NoValue.h"
#include "kalvero/model/PortRecord.h"
#include "kalvero/views/BarDefinition.h"
#include "kalvero/views/TableDefinition.h"
#include "tests/support/TempDir.h"
#include "tests/views/ViewWorld.h"

namespace kalvero::test {
namespace {

// Each key is looked up twice, by NameValue over the raw text and by a NameValueList built once
// from it, and both must agree. Lines may end in CRLF, LF or a lone CR, so "k1=\rk2=x" gives k1 ""
// and k2 "x". Keys match without regard to case and the first match wins: "zy" gives "1,2"
// although "ZY=3" follows. A value keeps any later "=", as "$A.b=c" shows, and a line with no "="
// answers nothing, even under its whole text.
TEST(NameValue, FirstLineWithTheKeyWinsWithoutRegardToCase)
{
    const std::string text = "zY=1,2\r\nZY=3\r\nno key here\r\nk0=$A.b=c\nk1=\rk2=x";
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {{"zy", "1,2"}, {"ZY", "1,2"}, {"k0", "$A.b=c"}, {"k1", ""}, {"k2", "x"},
                 {"no key here", ""}, {"zX", ""}};
    const NameValueList list(text);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(NameValue(text, c.key), c.value);
        EXPECT_EQ(list.Value(c.key), c.value);
    }
}

// ---- table definitions ----------------------------------------------------------------------

TEST(TableDefinition, SavingASmallGridGivesSixLines)
{
    // Five setting lines come out in the order Font.Size, HRowDef, LCol, LRow, WCol. Each width is
    // followed by a comma, and only the one non-empty cell adds a line, keyed w<row>k<col>, so
    // Cell(1, 0) becomes "w1k0".
    TTableGrid g;
    g.Resize(2, 2);
    g.widths = {64, 100};
    g.fontSize = 10;
    g.rowHeight = 20;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            g.Cell(r, c).clear();
    g.Cell(1, 0) = "x";
    EXPECT_EQ(TableText(g), "Font.Size=10\r\nHRowDef=20\r\nLCol=2\r\nLRow=2\r\nWCol=64,100,\r\nw1k0=x\r\n");
}

// Empty width tokens are skipped rather than taken as columns. Tokens past LCol are dropped. In
// the third text, "7px" fills column 0 with 7 and "abc" fills column 1 with 0. Column 2, added
// when LCol grows from 2 to 3, gets no token and keeps kDefaultWidth.
TEST(TableDefinition, WidthTokensFillColumnsInOrderSkippingEmptyOnes)
{
    TTableGrid g;
    ApplyTableText("LCol=2\r\nWCol=80,,120,\r\n", g);
    EXPECT_EQ(g.widths, (std::vector<int>{80, 120}));
    ApplyTableText("LCol=2\r\nWCol=30,40,50,\r\n", g); // a third width has no column
    EXPECT_EQ(g.widths, (std::vector<int>{30, 40}));
    ApplyTableText("LCol=3\r\nWCol=7px,,abc\r\n", g); // leading digits; none gives 0
    EXPECT_EQ(g.widths, (std::vector<int>{7, 0, TTableGrid::kDefaultWidth}));
}

// A text with no cell keys empties every cell, while settings it does not name keep their earlier
// values.
TEST(TableDefinition, AnEmptyTextKeepsTheLayoutAndEmptiesEveryCell)
{
    TTableGrid g;
    ApplyTableText("Font.Size=14\r\nHRowDef=30\r\nLRow=3\r\nLCol=2\r\nWCol=50,60,\r\nw2k1=$Dev.V1\r\nw0k0=Moc",
                   g);
    ASSERT_EQ(g.Cell(2, 1), "$Dev.V1");
    ASSERT_EQ(g.Cell(0, 0), "Moc");
    ApplyTableText("", g);
    EXPECT_EQ(g.fontSize, 14);
    EXPECT_EQ(g.rowHeight, 30);
    EXPECT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.Cols(), 2);
    EXPECT_EQ(g.widths, (std::vector<int>{50, 60}));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(g.Cell(r, c), "") << r << "," << c;
}

// Each bad value takes a default: "big" gives 10, "2.5" gives 20, "x" for LRow gives 15 rows and
// "abc" for LCol gives 5 columns. An empty LCol is not a bad value and leaves the 15 columns as
// they were. Out-of-range sizes are clamped, so -4 rows becomes 1 and 99999999 columns becomes
// kMaxCols.
TEST(TableDefinition, SettingsThatAreNotWholeNumbersTakeTheirDefaults)
{
    TTableGrid g;
    ApplyTableText("Font.Size=big\r\nHRowDef=2.5\r\nLRow=x\r\nLCol=\r\n", g);
    EXPECT_EQ(g.fontSize, 10);
    EXPECT_EQ(g.rowHeight, 20);
    EXPECT_EQ(g.Rows(), 15);
    EXPECT_EQ(g.Cols(), 15); // empty: kept
    ApplyTableText("LCol=abc\r\n", g);
    EXPECT_EQ(g.Cols(), 5);
    // A damaged size cannot ask for an absurd grid.
    ApplyTableText("LRow=-4\r\nLCol=99999999\r\n", g);
    EXPECT_EQ(g.Rows(), 1);
    EXPECT_EQ(g.Cols(), TTableGrid::kMaxCols);
}

// "W1K0" shows that cell keys ignore case. The blanked cell w0k1 is left out of the saved text,
// and w1k0 is written before w3k1 because columns are the outer loop. Parsing the saved text into
// a fresh grid and saving again must give the same text.
TEST(TableDefinition, CellKeysRoundTripAndEmptiedCellsDisappear)
{
    TTableGrid g;
    g.Resize(4, 2);
    ApplyTableText("LRow=4\r\nLCol=2\r\nw3k1=$Dev.V2\r\nw0k1=Temp\r\nW1K0=a=b\r\n", g);
    EXPECT_EQ(g.Cell(3, 1), "$Dev.V2");
    EXPECT_EQ(g.Cell(1, 0), "a=b");
    g.Cell(0, 1).clear();
    const std::string saved = TableText(g);
    // Columns outer, rows inner, after the five setting lines.
    EXPECT_EQ(saved.substr(saved.find("WCol=")), "WCol=64,64,\r\nw1k0=a=b\r\nw3k1=$Dev.V2\r\n");
    TTableGrid again;
    ApplyTableText(saved, again);
    EXPECT_EQ(TableText(again), saved);
}

// ---- bar definitions ------------------------------------------------------------------------

TEST(BarDefinition, KeysAndTheirFallbacks)
{
    // An empty text sets no height and no range, and the format falls back to " ". "Height=tall"
    // gives 250. "zY=50" gives a range of 50 to 100, filling in the missing maximum. "zY=,7" gives
    // 0 to 100, so the 7 is not used. An empty zY gives no range, and an empty format gives " ".
    struct Case {
        const char* text;
        std::optional<int> height;
        std::optional<std::pair<float, float>> range;
        const char* format;
    } cases[] = {
        {"", std::nullopt, std::nullopt, " "},
        {"Height=120\r\nformat=0.00\r\nzY=-5,5", 120, std::make_pair(-5.0f, 5.0f), "0.00"},
        {"Height=tall\r\nzY=50", 250, std::make_pair(50.0f, 100.0f), " "},
        {"zY=,7", std::nullopt, std::make_pair(0.0f, 100.0f), " "},
        {"zY=\r\nformat=", std::nullopt, std::nullopt, " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TBarDefinition d = ParseBarText(c.text);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.range, c.range);
        EXPECT_EQ(d.format, c.format);
    }
}

TEST(BarDefinition, PathsAndLabels)
{
    // Only a value beginning with "$" binds a bar, which is why "Dev.V2" leaves bar 2 unbound. A
    // bound bar with no bd label takes its path as its label. An unbound bar has an empty label
    // even when a bd line names it (bd2, bd3).
    const TBarDefinition d = ParseBarText("b0=$Dev.V0\r\nbd0=Moc\r\nb1=$Dev.V1\r\nb2=Dev.V2\r\nbd2=x\r\nb19=$Dev.V3\r\n"
                                          "b20=$Dev.V3\r\nbd3=bez sciezki");
    EXPECT_EQ(d.paths[0], "$Dev.V0");
    EXPECT_EQ(d.labels[0], "Moc");
    EXPECT_EQ(d.labels[1], "$Dev.V1"); // no label: the path
    EXPECT_EQ(d.paths[2], "");         // not a path: unbound
    EXPECT_EQ(d.labels[2], "");
    EXPECT_EQ(d.labels[3], "");
    EXPECT_EQ(d.paths[19], "$Dev.V3");
}

// Each case puts a FakeVar with id 100 + slot into its own slot. That slot's label comes from the
// names entry at the same index, so slots 5 and 6 share "c".
TEST(BarDefinition, BarsForValidInvalidAndHugeValues)
{
    ViewWorld w;
    std::array<TZmienna*, kBarCount> slots{};
    std::array<std::string, kBarCount> labels;
    struct Case {
        int slot;
        double value;
        uint32_t flags;
        bool shown;
        double height;
        const char* label;
        bool grey;
    } cases[] = {
        {0, 12.5, zfValid, true, 12.5, "a", false},
        {3, 7.0, 0, true, 0.0, "b ?", true},               // no valid value
        {5, 2000000.0, zfValid, false, 0, "", false},      // a million and more: no bar
        {6, -1000000.0, zfValid, false, 0, "", false},
        {7, 999999.0, zfValid, true, 999999.0, "d", false},
    };
    const char* names[] = {"a", "b", "c", "c", "d"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        auto* v = new FakeVar("X", 100 + c.slot);
        w.dict->AddChild(v);
        v->Set(c.value, c.flags);
        slots[static_cast<size_t>(c.slot)] = v;
        labels[static_cast<size_t>(c.slot)] = names[i];
    }
    // BarPoints gives one point per shown slot, in slot order with x set to the slot. A value of a
    // million or more in either direction gives no bar, while 999999 is still shown. A value
    // without zfValid gives height 0, a grey bar and its label followed by " ?".
    const std::vector<TBarPoint> points = BarPoints(slots, labels);
    size_t k = 0;
    for (const Case& c : cases) {
        if (!c.shown)
            continue;
        ASSERT_LT(k, points.size());
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(points[k].x, c.slot);
        EXPECT_DOUBLE_EQ(points[k].value, c.height);
        EXPECT_EQ(points[k].label, c.label);
        EXPECT_EQ(points[k].grey, c.grey);
        ++k;
    }
    EXPECT_EQ(k, points.size());
}

// ---- trend definitions ----------------------------------------------------------------------

TEST(TrendDefinition, SpanStepAndAxis)
{
    // ConfigText with 0 reads the text, and with 1 (see below) writes it back. span is in days, so
    // span * 1440 gives minutes. zX is hours:minutes, and a bare "2" means 120 minutes. A text
    // with no zX gives 30 minutes, but an empty text is not parsed at all and leaves span 0. A
    // single zY number sets only yMin.
    struct Case {
        const char* text;
        double spanMinutes;
        float yMin, yMax;
    } cases[] = {
        {"", 0, TTrend::kAutoAxis, TTrend::kAutoAxis}, // a new trend already holds "": not parsed
        {"k0=", 30, TTrend::kAutoAxis, TTrend::kAutoAxis},
        {"zX=1:00", 60, TTrend::kAutoAxis, TTrend::kAutoAxis},
        {"zX=0:00", 0, TTrend::kAutoAxis, TTrend::kAutoAxis},
        {"zX=23:59\r\nzY=-1.5,2.5", 23 * 60 + 59, -1.5f, 2.5f},
        {"zY=10", 30, 10.0f, TTrend::kAutoAxis}, // the maximum keeps its value
        {"zX=2", 120, TTrend::kAutoAxis, TTrend::kAutoAxis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TTrend t;
        std::string text = c.text;
        t.ConfigText(text, 0);
        EXPECT_NEAR(t.span * 1440, c.spanMinutes, 1e-9);
        EXPECT_NEAR(t.step, t.span * 0.005, 1e-15);
        EXPECT_EQ(t.yMin, c.yMin);
        EXPECT_EQ(t.yMax, c.yMax);
        for (const TKrzywa& k : t.curves)
            EXPECT_EQ(k.step, t.step);
    }
    // step is 0.005 of the span: one hour is 3600 s, and 3600 × 0.005 = 18 s.
    TTrend hour;
    std::string text = "zX=1:00";
    hour.ConfigText(text, 0);
    EXPECT_NEAR(hour.step * 86400, 18.0, 1e-9);
}

TEST(TrendDefinition, CurvesAndTheirNumbers)
{
    // A curve with a path is switched on. A curve with no kNp line takes p1 and p2 from the curve
    // before it, so curve 1 gets 3,4 and curves 4 to 7 get 16,7. "0x10" is read as hex 16, and k8
    // falls outside the kCurveCount curves expected here.
    TTrend t;
    std::string text = "k0=$Dev.V0\r\nk0p=3,4\r\nk2=$Dev.V2\r\nk3=$X\r\nk3p=0x10,7\r\nk8=$Dev.V3";
    t.ConfigText(text, 0);
    struct Expect {
        int on;
        const char* path;
        int p1, p2;
    } expected[kCurveCount] = {{1, "$Dev.V0", 3, 4}, {0, "", 3, 4},     {1, "$Dev.V2", 3, 4}, {1, "$X", 16, 7},
                               {0, "", 16, 7},       {0, "", 16, 7},     {0, "", 16, 7},       {0, "", 16, 7}};
    for (int n = 0; n < kCurveCount; ++n) {
        SCOPED_TRACE(n);
        const TKrzywa& k = t.curves[static_cast<size_t>(n)];
        EXPECT_EQ(k.on, expected[n].on);
        EXPECT_EQ(k.path, expected[n].path);
        EXPECT_EQ(k.p1, expected[n].p1);
        EXPECT_EQ(k.p2, expected[n].p2);
    }
    // The copy keeps the curves.
    std::unique_ptr<TZmienna> copy(t.Clone());
    auto* c = dynamic_cast<TTrend*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->curves[3].path, "$X");
    EXPECT_EQ(c->span, t.span);
}

TEST(TrendDefinition, TheSameTextAgainIsNotParsed)
{
    // Passing an identical text again leaves the runtime state alone, so the hand-set nextSample
    // survives. A changed text is parsed afresh and resets it to 0.
    TTrend t;
    std::string text = "zX=1:00\r\nk0=$Dev.V0";
    t.ConfigText(text, 0);
    t.curves[0].nextSample = 123.0;
    t.ConfigText(text, 0);
    EXPECT_EQ(t.curves[0].nextSample, 123.0);
    std::string other = "zX=1:00\r\nk0=$Dev.V1";
    t.ConfigText(other, 0);
    EXPECT_EQ(t.curves[0].nextSample, 0.0);
}

TEST(TrendDefinition, ASpanOutOfRangeLoadsWithTheDefaultButTheCheckRefusesIt)
{
    // Each bad span loads without throwing and falls back to 30 minutes. Writing back returns the
    // text exactly as given, while CheckText returns a non-empty message for it.
    for (const char* bad : {"zX=24:00", "zX=1:60", "zX=-1:00", "zX=abc"}) {
        SCOPED_TRACE(bad);
        TTrend t;
        std::string text = bad;
        EXPECT_NO_THROW(t.ConfigText(text, 0));
        EXPECT_NEAR(t.span * 1440, 30.0, 1e-9);
        std::string stored;
        t.ConfigText(stored, 1);
        EXPECT_EQ(stored, bad); // kept as written
        EXPECT_FALSE(TTrend::CheckText(bad).empty());
    }
    EXPECT_TRUE(TTrend::CheckText("zX=23:59\r\nk0=$A.b").empty());
    EXPECT_TRUE(TTrend::CheckText("").empty());
}

TEST(TrendDefinition, AConfigurationWithABadTrendTextStillLoadsWhole)
{
    // The first system is saved inside a block, so it is gone before the file is read back into a
    // fresh system that has been cleared.
    test_support::TempDir dir("trend-cfg");
    const std::string path = (dir.path() / "Vavizoz.cfg").string();
    {
        TSystem s;
        s.Init();
        auto* values = static_cast<TSlownik*>(s.FindList(kKindValuesList));
        // The new value is a clone of the type-0 entry, renamed "Zadana" with id 1, so that
        // "$Exp.Zadana" resolves after loading.
        TZmienna* setPoint = values->FindByType(0)->Clone();
        setPoint->SetName("Zadana");
        setPoint->id = 1;
        values->AddChild(setPoint);
        std::string trend = "zX=25:00\r\nk0=$Exp.Zadana";
        s.FindList(kKindTrendList)->FirstChild(0)->ConfigText(trend, 0);
        std::string table = "w0k0=$Exp.Zadana";
        s.FindList(kKindTableList)->FirstChild(0)->ConfigText(table, 0);
        ASSERT_TRUE(SaveConfigFile(s, path, DefaultPortRecords()));
    }
    TSystem s;
    s.Init();
    s.Clear();
    PortRecords ports = DefaultPortRecords();
    // A result of 0 is the loader's success here, despite the 25:00 span. The checks below show
    // that the trend fell back to the default span but kept its curve, and that the value and the
    // table text came through unchanged.
    ASSERT_EQ(LoadConfigFile(s, path, ports), 0);
    auto* trend = dynamic_cast<TTrend*>(s.FindList(kKindTrendList)->FirstChild(0));
    ASSERT_NE(trend, nullptr);
    EXPECT_NEAR(trend->span * 1440, 30.0, 1e-9);
    EXPECT_EQ(trend->curves[0].path, "$Exp.Zadana");
    EXPECT_NE(s.FindByPath("$Exp.Zadana", 0), nullptr); // the rest of the configuration is there
    std::string table;
    s.FindList(kKindTableList)->FirstChild(0)->ConfigText(table, 1);
    EXPECT_EQ(table, "w0k0=$Exp.Zadana");
}

} // namespace
} // namespace kalvero::test
