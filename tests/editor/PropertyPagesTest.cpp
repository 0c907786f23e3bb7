/*
 * Tests the editor's property logic. ReadProperties fills a PropertyForm from an object; the test
 * edits the form's fields, and ApplyProperties checks and applies them. The outcome carries a
 * message id or text when a form is refused, and reload bits for definitions. A refused form
 * leaves the object as it was, name included. The tests also cover the page and help topic chosen
 * for each kind, and the text helpers for scaling, block sizes, periods and limits.
 */
#include "kalvero/editor/PropertyPages.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "EditorWorld.h"
#include "kalvero/model/ArchiveTrigger.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"

namespace kalvero {
namespace {

TEST(PropertyPages, PageAndHelpByKind)
{
    // 88 and 199 share help topic 118 while 64 has none; 1024 to 1279 get the device page without
    // help, and 1280 falls back to the empty page.
    const struct {
        int32_t kind;
        int page;
        int help;
    } cases[] = {
        {1, kPageVariable, 119},  {9, kPageVariable, 123},   {10, kPageAlarm, 122},
        {11, kPageTrigger, 124},  {12, kPageDefinition, 125}, {13, kPageDefinition, 126},
        {14, kPageDefinition, 127}, {15, kPageLink, 0},       {64, kPageDevice, 0},
        {88, kPageDevice, 118},   {199, kPageDevice, 118},   {200, kPageEmpty, 0},
        {202, kPageEmpty, 0},     {203, kPageEmpty, 0},      {204, kPageArchive, 124},
        {206, kPageEmpty, 0},     {209, kPageDdeClient, 120}, {210, kPageTcpClient, 121},
        {211, kPageDevice, 0},    {300, kPageDevice, 0},     {1000, kPageEmpty, 0},
        {1024, kPageDevice, 0},   {1279, kPageDevice, 0},    {1280, kPageEmpty, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PageForKind(c.kind), c.page) << c.kind;
        EXPECT_EQ(HelpTopicForKind(c.kind), c.help) << c.kind;
    }
}

TEST(PropertyPages, ScalingText)
{
    // Scaling shows as scale*$X followed by the offset with its sign, so a negative offset writes
    // its own minus sign.
    EXPECT_EQ(FormatScaling(1, 0), "1*$X+0");
    EXPECT_EQ(FormatScaling(0.1f, -5), "0.1*$X-5");
    const struct {
        const char* text;
        bool ok;
        float scale, offset;
    } cases[] = {
        {"0.1*$X+5", true, 0.1f, 5},   {" 2*$X-1.5 ", true, 2, -1.5f}, {"1e3*$X+0", true, 1000, 0},
        {"0.1*$X", false, 0, 0},       {"0.1*$X+5 V", false, 0, 0},    {"0.1*X+5", false, 0, 0},
        {"$X+5", false, 0, 0},         {"", false, 0, 0},              {"0,1*$X+5", false, 0, 0},
    };
    for (const auto& c : cases) {
        // Both outputs start at 7, so a successful parse must overwrite them; on refusal they are
        // not checked.
        float s = 7, o = 7;
        EXPECT_EQ(ParseScaling(c.text, s, o), c.ok) << c.text;
        if (c.ok) {
            EXPECT_FLOAT_EQ(s, c.scale) << c.text;
            EXPECT_FLOAT_EQ(o, c.offset) << c.text;
        }
    }
}

TEST(PropertyPages, NumberTexts)
{
    const struct {
        const char* text;
        int32_t block, period;
    } cases[] = {
        {"", 10, 0},       {"0", 2, 0},     {"200", 2, 200}, {"127", 127, 127},
        {"1", 1, 1},       {"abc", 10, 0},  {"-3", 2, -3},   {" 12 ", 12, 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BlockSizeFromText(c.text), c.block) << c.text;
        EXPECT_EQ(WholeNumberOr(c.text, 0), c.period) << c.text;
    }
    const struct {
        const char* text;
        int32_t seconds;
    } periods[] = {{"Nigdy", 0}, {"00:00:10", 10}, {"01:30:00", 5400}, {"06:00:00", 21600}, {"2", 7200},
                   {"0:5", 300}};
    for (const auto& c : periods)
        EXPECT_EQ(ParsePeriodText(c.text), c.seconds) << c.text;
    EXPECT_EQ(FormatPeriodText(0), "Nigdy");
    EXPECT_EQ(FormatPeriodText(300 * kOneSecond), "00:05:00");

    EXPECT_EQ(FormatLimit(-NoValue), "");
    EXPECT_EQ(ParseLimit("", -NoValue), -NoValue);
    EXPECT_EQ(ParseLimit("x1", NoValue), NoValue);
    // A limit is formatted to three decimals, so 0.12345 comes back as 0.123. Empty or unreadable
    // text returns the fallback, and -NoValue formats as empty.
    EXPECT_DOUBLE_EQ(ParseLimit(FormatLimit(0.12345), 0), 0.123);
}

// A device with two variables under a system, as the editor sees them.
struct Tree {
    TSystem sys;
    TSlownik* dev = nullptr;
    TZmiennaNum* a = nullptr;
    TZmiennaNum* b = nullptr;

    // Clones the given device kind from the registry, puts it under a system and adds variables A
    // (id 1) and B (id 2), so that A's form can be checked against B.
    explicit Tree(int32_t deviceKind = 88)
    {
        test::Registry();
        dev = dynamic_cast<TSlownik*>(PrototypeRegistry()->FindByType(deviceKind)->Clone());
        dev->SetNextLink(nullptr);
        dev->SetName("Dev");
        sys.InsertAfter(dev);
        for (auto [p, name, id] : {std::tuple{&a, "A", 1}, std::tuple{&b, "B", 2}}) {
            *p = new TZmiennaNum();
            (*p)->SetName(name);
            (*p)->id = id;
            dev->AddChild(*p);
        }
    }
};

TEST(PropertyPages, NameAndIdMustBeUniqueInTheDictionary)
{
    const struct {
        int32_t deviceKind;
        const char* name;
        const char* id;
        int message;
    } cases[] = {
        {88, "B", "1", 40019},  {88, "A", "1", 0},      {88, "C", "2", 40020}, {88, "C", "x", 40020},
        {88, "C", "-4", 40020}, {88, "C", "<Auto>", 0}, {90, "C", "2", 0},     {91, "C", "2", 0},
    };
    for (const auto& c : cases) {
        Tree t(c.deviceKind);
        PropertyForm f = ReadProperties(*t.a);
        f.name = c.name;
        f.idText = c.id;
        f.unit = "kW";
        const ApplyOutcome r = ApplyProperties(*t.a, f);
        EXPECT_EQ(r.messageId, c.message) << c.deviceKind << " " << c.name << " " << c.id;
        // A refused form changes nothing.
        EXPECT_EQ(t.a->unit, c.message ? "" : "kW") << c.name << " " << c.id;
        EXPECT_STREQ(t.a->Name(), c.message ? "A" : c.name);
    }
}

TEST(PropertyPages, AutoIdShownAndKept)
{
    Tree t;
    t.a->id = kAutoId;
    PropertyForm f = ReadProperties(*t.a);
    // An automatic id shows as <Auto>, and scale 1 with offset 0 shows as 1*$X+0; applying the
    // unchanged form keeps the id automatic.
    EXPECT_EQ(f.idText, "<Auto>");
    EXPECT_EQ(f.expression, "1*$X+0");
    EXPECT_TRUE(ApplyProperties(*t.a, f).ok());
    EXPECT_EQ(t.a->id, kAutoId);
}

TEST(PropertyPages, VariableAppliedOnlyWhenEveryFieldReads)
{
    Tree t;
    PropertyForm f = ReadProperties(*t.a);
    ASSERT_EQ(f.page, kPageVariable);
    // The type list holds nine names, and index 8, the last, is the formula type.
    EXPECT_EQ(f.typeNames.size(), 9u);
    f.name = "Renamed";
    // Trailing text after the scaling refuses the whole form with 40021, so the new name is not
    // applied either.
    f.expression = "0.1*$X+5 V";
    EXPECT_EQ(ApplyProperties(*t.a, f).messageId, 40021);
    EXPECT_STREQ(t.a->Name(), "A");

    f.expression = "0.1*$X+5";
    // An empty minimum stores -NoValue, which shows as empty again; type index 3 stores kind 4.
    f.minimum = "";
    f.maximum = FormatLimit(12.5);
    f.typeIndex = 3;
    f.polled = false;
    f.writable = true;
    ASSERT_TRUE(ApplyProperties(*t.a, f).ok());
    EXPECT_STREQ(t.a->Name(), "Renamed");
    EXPECT_FLOAT_EQ(t.a->scale, 0.1f);
    EXPECT_FLOAT_EQ(t.a->offset, 5);
    EXPECT_EQ(t.a->kind, 4);
    EXPECT_EQ(t.a->minimum, static_cast<float>(-NoValue));
    EXPECT_FLOAT_EQ(t.a->maximum, 12.5f);
    EXPECT_FALSE(t.a->TestFlags(zfPolled));
    EXPECT_TRUE(t.a->TestFlags(zfWritable));
    EXPECT_EQ(ReadProperties(*t.a).minimum, "");

    // The ninth type takes the text as a formula.
    f = ReadProperties(*t.a);
    // Choosing the formula type stores kind 9 with the expression as its formula and resets the
    // scale to 1; the form then shows the formula in place of scaling.
    f.typeIndex = 8;
    f.expression = "$Dev.B*2";
    ASSERT_TRUE(ApplyProperties(*t.a, f).ok());
    EXPECT_EQ(t.a->kind, 9);
    EXPECT_STREQ(t.a->GetFormula(), "$Dev.B*2");
    EXPECT_FLOAT_EQ(t.a->scale, 1);
    EXPECT_EQ(ReadProperties(*t.a).expression, "$Dev.B*2");
}

TEST(PropertyPages, DeviceAddressCheckedBeforeAnythingChanges)
{
    Tree t;
    PropertyForm f = ReadProperties(*t.dev);
    ASSERT_EQ(f.page, kPageDevice);
    EXPECT_EQ(f.typeLine.rfind("Typ: Modbus - ", 0), 0u) << f.typeLine;
    f.name = "Other";
    f.address = "12a";
    const ApplyOutcome bad = ApplyProperties(*t.dev, f);
    // An unreadable address refuses the form with message id -1 and a text naming the input,
    // before the name changes.
    EXPECT_EQ(bad.messageId, -1);
    EXPECT_NE(bad.message.find("12a"), std::string::npos);
    EXPECT_STREQ(t.dev->Name(), "Dev");

    f.address = "17";
    // Block size 0 becomes 2 and the unreadable period becomes 0, as BlockSizeFromText and
    // WholeNumberOr give.
    f.blockSize = "0";
    f.periodSeconds = "x";
    f.portIndex = 5;
    f.disabled = true;
    ASSERT_TRUE(ApplyProperties(*t.dev, f).ok());
    EXPECT_EQ(t.dev->address, 17u);
    EXPECT_EQ(t.dev->blockLimit, 2);
    EXPECT_EQ(t.dev->period, 0);
    EXPECT_EQ(t.dev->port, 5);
    EXPECT_TRUE(t.dev->TestFlags(zfDisabled));
}

TEST(PropertyPages, TriggerPeriodAndUnit)
{
    Tree t;
    t.a->unit = "kWh";
    auto* trig = new TZmiennaA();
    trig->SetParent(t.dev);
    std::unique_ptr<TZmiennaA> owner(trig);
    PropertyForm f = ReadProperties(*trig);
    ASSERT_EQ(f.page, kPageTrigger);
    EXPECT_EQ(f.triggerPeriod, "Nigdy");
    // The mode is trimmed and the unit is taken from the source variable A. 00:15:00 is stored as
    // 900 * kOneSecond and shown the same way.
    f.source = "$Dev.A";
    f.mode = "  TRUE ";
    f.triggerPeriod = "00:15:00";
    ASSERT_TRUE(ApplyProperties(*trig, f).ok());
    EXPECT_EQ(trig->mode, "TRUE");
    EXPECT_EQ(trig->unit, "kWh");
    EXPECT_DOUBLE_EQ(trig->period, 900 * kOneSecond);
    EXPECT_EQ(ReadProperties(*trig).triggerPeriod, "00:15:00");
}

} // namespace
} // namespace kalvero

namespace kalvero {
namespace {

TEST(PropertyPages, DefinitionsRaiseTheirReloadBitsAndLinksCheckTheirFormula)
{
    test::Registry();
    const struct {
        int32_t kind;
        unsigned reload;
    } cases[] = {{12, kReloadTableDefinition}, {13, 0}, {14, kReloadBarDefinition}};
    for (const auto& c : cases) {
        std::unique_ptr<TZmienna> def(PrototypeRegistry()->FindByType(c.kind)->Clone());
        def->SetNextLink(nullptr);
        def->SetParent(nullptr); // not the registry, which holds the prototype of that name
        PropertyForm f = ReadProperties(*def);
        ASSERT_EQ(f.page, kPageDefinition) << c.kind;
        f.definition = "a\r\nb";
        const ApplyOutcome r = ApplyProperties(*def, f);
        EXPECT_TRUE(r.ok()) << c.kind;
        EXPECT_EQ(r.reload, c.reload) << c.kind;
        std::string text;
        def->ConfigText(text, 1);
        EXPECT_EQ(text, "a\r\nb") << c.kind;
    }

    // A trend span that is no time of day is refused and nothing changes; a good one applies.
    std::unique_ptr<TZmienna> trend(PrototypeRegistry()->FindByType(13)->Clone());
    trend->SetNextLink(nullptr);
    trend->SetParent(nullptr);
    const struct {
        const char* text;
        bool accepted;
    } spans[] = {{"zX=24:00\r\nk0=$A.b", false}, {"zX=1:60", false}, {"zX=-1:00", false},
                 {"zX=23:59\r\nk0=$A.b", true}, {"k0=$A.b", true}};
    for (const auto& c : spans) {
        std::string before;
        trend->ConfigText(before, 1);
        const std::string nameBefore = trend->Name();
        PropertyForm f = ReadProperties(*trend);
        f.name = nameBefore + "x";
        f.definition = c.text;
        const ApplyOutcome r = ApplyProperties(*trend, f);
        EXPECT_EQ(r.ok(), c.accepted) << c.text;
        std::string after;
        trend->ConfigText(after, 1);
        EXPECT_EQ(after, c.accepted ? std::string(c.text) : before) << c.text;
        if (!c.accepted) {
            EXPECT_NE(r.message.find("zX="), std::string::npos) << c.text;
            EXPECT_EQ(trend->Name(), nameBefore) << c.text;
        }
    }

    Tree t;
    std::unique_ptr<TZmienna> link(PrototypeRegistry()->FindByType(15)->Clone());
    link->SetNextLink(nullptr);
    link->SetParent(t.dev);
    PropertyForm f = ReadProperties(*link);
    ASSERT_EQ(f.page, kPageLink);
    f.name = "Kopia";
    // An unbalanced formula refuses the form with 40021 and leaves the name unchanged and no
    // formula set. A good formula is stored trimmed, and the link's config text then starts with
    // its destination.
    f.linkFormula = "$Dev.A*(";
    f.linkDestination = "$Dev.B";
    EXPECT_EQ(ApplyProperties(*link, f).messageId, 40021);
    EXPECT_STRNE(link->Name(), "Kopia");
    EXPECT_EQ(link->GetFormula(), nullptr);
    f.linkFormula = " $Dev.A*2 ";
    ASSERT_TRUE(ApplyProperties(*link, f).ok());
    EXPECT_STREQ(link->GetFormula(), "$Dev.A*2");
    std::string dest;
    link->ConfigText(dest, 1);
    EXPECT_EQ(dest.substr(0, 6), "$Dev.B");
}

} // namespace
} // namespace kalvero
