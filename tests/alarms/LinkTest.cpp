// Links: evaluation and the write through the destination's dictionary, exact values,
// destinations that refuse or do not resolve, the value text, the configuration text and the
// list's period.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AlarmWorld.h"
#include "kalvero/model/Link.h"
#include "platform/binio/ByteStream.h"
#include "platform/format/Format.h"

namespace kalvero {
namespace {

using test::AlarmWorld;
using test::At;

struct LinkWorld : AlarmWorld {
    LinkWorld()
    {
        links = new TLinks();
        links->id = 7;
        sys.InsertAfter(links);
    }
    TLink& Add(const std::string& config, int32_t id = 1)
    {
        auto* l = new TLink();
        l->id = id;
        std::string text = config;
        l->ConfigText(text, 0);
        links->AddChild(l);
        return *l;
    }
    TLinks* links = nullptr;
};

TEST(Link, WritesTheResultToTheDestination)
{
    struct Case {
        const char* source;
        double expected;
    };
    // Written as text and read back by the destination: the value must survive exactly.
    const std::vector<Case> cases = {
        {"2*3", 6.0},
        {"15/100000000", 15.0 / 100000000}, // six fixed decimals would make this 0
        {"1/3", 1.0 / 3},
        {"-123456789.125", -123456789.125},
        {"2^-30", 1.0 / 1073741824},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        LinkWorld w;
        TZmiennaNum& v = w.Expr("v");
        TLink& l = w.Add(std::string("$Exp.v\r") + c.source);
        EXPECT_EQ(w.links->Update(At(10, 0)), 0);
        EXPECT_NE(l.TestFlags(zfValid), 0u);
        EXPECT_EQ(l.Value(), c.expected);
        EXPECT_NE(v.TestFlags(zfValid), 0u);
        EXPECT_EQ(v.Value(), c.expected);
    }
}

TEST(Link, DestinationsThatDoNotTakeTheWrite)
{
    struct Case {
        const char* destination;
    };
    const std::vector<Case> cases = {
        {"L"},         // the link's own name: the link list accepts no writes
        {"$X"},        // the link itself too
        {"$Exp.none"}, // does not resolve
        {"$Exp.ro"},   // read-only
        {""},          // no destination
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        LinkWorld w;
        TZmiennaNum& ro = w.Expr("ro", false);
        TLink& l = w.Add(std::string(c.destination) + "\r2*3");
        l.SetName("L");
        w.links->Update(At(10, 0));
        EXPECT_NE(l.TestFlags(zfValid), 0u);
        EXPECT_EQ(l.Value(), 6.0);
        EXPECT_EQ(ro.TestFlags(zfValid), 0u);
    }
}

TEST(Link, FailingOrMissingSourceWritesNothing)
{
    LinkWorld w;
    TZmiennaNum& v = w.Expr("v");
    v.Update(1.0);
    TLink& failing = w.Add("$Exp.v\r$Dev.nope*2", 1);
    TLink& bare = w.Add("$Exp.v", 2);
    w.links->Update(At(10, 0));
    EXPECT_EQ(failing.TestFlags(zfValid | zfError), zfError);
    EXPECT_TRUE(IsNoValue(failing.Value()));
    EXPECT_EQ(bare.TestFlags(zfValid), 0u);
    EXPECT_EQ(v.Value(), 1.0);
    std::string text;
    failing.GetValue(&text);
    EXPECT_EQ(text, "*****");
    // The next pass evaluates again: zfError does not stick.
    w.Set("nope", 4);
    w.links->Update(At(10, 1));
    EXPECT_EQ(v.Value(), 8.0);
}

// A device whose port is still connecting: it refuses writes until it is connected, and
// says whether a refusal was for the connection.
class ConnectingDevice : public TSlownik {
public:
    ConnectingDevice() : TSlownik("Far", "", 200) {}
    int WriteParam(int, const char* text, std::string&) override
    {
        ++writes;
        if (!connected)
            return 9;
        last = text;
        return 1;
    }
    bool ConnectionUnderWay() const override { return refusesForTheConnection && !connected; }
    bool refusesForTheConnection = true;
    bool connected = false;
    int writes = 0;
    std::string last;
};

// A write refused only because the device's connection is still being made goes again at the
// list's next visit; any other refusal waits for the next period, as does a write that went.
TEST(Link, WriteRefusedWhileItsDeviceConnectsGoesAgainAtTheNextVisit)
{
    for (bool connecting : {true, false}) {
        SCOPED_TRACE(connecting);
        LinkWorld w;
        auto* far = new ConnectingDevice();
        far->id = 8;
        far->refusesForTheConnection = connecting;
        auto* v = new TZmiennaNum();
        v->SetName("W");
        v->id = 1;
        far->AddChild(v);
        w.sys.InsertAfter(far);
        w.links->SetPeriod(60);
        TLink& l = w.Add("$Far.W\r2*3");
        w.links->Update(At(10, 0));
        EXPECT_EQ(far->writes, 1);
        EXPECT_EQ(l.RetryPending(), connecting);
        far->connected = true;
        w.links->Update(At(10, 0, 1)); // the next visit, within the period
        EXPECT_EQ(far->writes, connecting ? 2 : 1);
        EXPECT_EQ(far->last, connecting ? "6" : "");
        EXPECT_FALSE(l.RetryPending());
        w.links->Update(At(10, 0, 2));
        EXPECT_EQ(far->writes, connecting ? 2 : 1);
        w.links->Update(At(10, 1, 0)); // the next period
        EXPECT_EQ(far->writes, connecting ? 3 : 2);
        EXPECT_EQ(far->last, "6");
    }
}

TEST(Link, ValueText)
{
    platform::FormatSettings fs;
    fs.decimalSeparator = '.';
    fs.thousandSeparator = ',';
    platform::setDefaultFormatSettings(fs);
    struct Case {
        const char* source;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"3.14159", "3.1"},
        {"3", "3"},
        {"12345.67", "12345.7"}, // no thousands separator
        {"-0.04", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        LinkWorld w;
        TLink& l = w.Add(std::string("\r") + c.source);
        w.links->Update(At(10, 0));
        std::string text;
        l.GetValue(&text);
        EXPECT_EQ(text, c.text);
    }
}

TEST(Link, ConfigurationText)
{
    struct Case {
        std::string set;
        const char* formulaBefore; // null: none
        std::string get;
        std::string formula; // empty: none
    };
    const std::string longSource(250, '1');
    const std::vector<Case> cases = {
        {"$Exp.v\r2*3", nullptr, "$Exp.v\r2*3", "2*3"},
        {"$Exp.v", nullptr, "$Exp.v", ""},
        {"$Exp.w", "1+1", "$Exp.w\r1+1", "1+1"}, // without CR the source stays
        {"$Exp.v\r", "1+1", "$Exp.v", ""},       // an empty source clears it
        {"$A\r$B\rC", nullptr, "$A\r$B\rC", "$B\rC"},
        {"$A\r" + longSource, nullptr, "$A\r" + longSource.substr(0, 200), longSource.substr(0, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        TLink l;
        l.AssignFormula(c.formulaBefore);
        std::string text = c.set;
        l.ConfigText(text, 0);
        std::string got;
        l.ConfigText(got, 1);
        EXPECT_EQ(got, c.get);
        EXPECT_EQ(l.GetFormula() ? std::string(l.GetFormula()) : std::string(), c.formula);
    }
}

TEST(Link, RecordCarriesDestinationAndSource)
{
    TLink a;
    std::string text = "$Exp.v\r$Dev.x*2";
    a.ConfigText(text, 0);
    platform::ByteWriter out;
    a.SaveToStream(out);
    platform::ByteReader in(out.data().data(), out.size());
    uint32_t kind = 0;
    in.u32(kind);
    EXPECT_EQ(kind, 15u);
    TLink b;
    ASSERT_TRUE(b.LoadFromStream(in));
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(b.Destination(), "$Exp.v");
    EXPECT_STREQ(b.GetFormula(), "$Dev.x*2");
    EXPECT_TRUE(IsNoValue(b.Value()));
}

TEST(Link, ListPeriod)
{
    struct Case {
        const char* what;
        int32_t period;
        bool disabled;
        std::vector<bool> runs; // per visit, visits every 30 s from 10:00:00
    };
    const std::vector<Case> cases = {
        {"60 s: once a minute, exactly a minute later", 60, false, {true, false, true, false, true}},
        {"0: on every visit", 0, false, {true, true, true, true, true}},
        {"disabled: never", 0, true, {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkWorld w;
        w.links->SetPeriod(c.period);
        w.links->SetFlags(zfDisabled, c.disabled);
        TZmiennaNum& src = w.Expr("src", false);
        TZmiennaNum& dst = w.Expr("dst");
        w.Add("$Exp.dst\r$Exp.src");
        std::vector<bool> runs;
        for (size_t i = 0; i < c.runs.size(); ++i) {
            src.Update(static_cast<double>(i + 1));
            dst.Update(0.0);
            w.links->Update(At(10, 0) + static_cast<double>(i) * 30 / 86400);
            runs.push_back(dst.Value() == static_cast<double>(i + 1));
        }
        EXPECT_EQ(runs, c.runs);
    }
}

TEST(Link, ListCloneIsDeep)
{
    LinkWorld w;
    w.links->SetPeriod(60);
    w.Add("$Exp.v\r1", 1);
    w.Add("$Exp.v\r2", 2);
    std::unique_ptr<TZmienna> copy(w.links->Clone());
    auto* c = dynamic_cast<TLinks*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->serial, w.links->serial);
    EXPECT_EQ(c->period, 60);
    EXPECT_EQ(c->port, 100);
    EXPECT_EQ(c->childKind, 15u);
    std::vector<std::string> configs;
    for (TZmienna* l = c->FirstChild(); l; l = l->Next()) {
        EXPECT_NE(dynamic_cast<TLink*>(l), nullptr);
        EXPECT_EQ(l->Parent(), c);
        std::string t;
        l->ConfigText(t, 1);
        configs.push_back(t);
    }
    EXPECT_EQ(configs, (std::vector<std::string>{"$Exp.v\r1", "$Exp.v\r2"}));
}

} // namespace
} // namespace kalvero
