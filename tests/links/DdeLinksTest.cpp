// The program's DDE server (TSvrDde) and the DDE client lists (TClientDde with the main
// window's conversations), two instances in one process over our DDE stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <memory>
#include <string>

#include "kalvero/app/LinkPart.h"
#include "kalvero/links/ClientDde.h"
#include "kalvero/links/LinkClasses.h"
#include "kalvero/links/SvrDde.h"
#include "kalvero/model/NoValue.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/strings/Strings.h"
#include "platform/datetime/Clock.h"
#include "platform/dde/DdeClient.h"
#include "platform/format/Format.h"
#include "tests/links/LinkTestSupport.h"
#include "tests/support/TempDir.h"

using namespace kalvero;
namespace fs = std::filesystem;

namespace {

constexpr double kStart = 46000.5; // a date-time in days

class DdeLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        linktest::QtApp();
        BuildPrototypeRegistry();
        RegisterLinkClasses();
        runtimeDir.emplace("kalvero-ddelinks");
        runtime = runtimeDir->path();
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

        // Instance B: a device dictionary, the alarm list and lists that are not published.
        meter = linktest::AddDictionary(treeB, "Meter1", 100, 10);
        U = linktest::NewVariable("U", 230.5, 1);
        U->format = "0.0";
        U->unit = "V";
        meter->AddChild(U);
        I = linktest::NewVariable("I", 1.25, 2);
        meter->AddChild(I);
        TSlownik* alarms = linktest::AddDictionary(treeB, "Alarms", 202, 1);
        alarms->AddChild(linktest::NewVariable("A1", 1.0, 1));
        TSlownik* wide = linktest::AddDictionary(treeB, "Wide", 1240, 11);
        wide->AddChild(linktest::NewVariable("P", 3.0, 1));
        TSlownik* archive = linktest::AddDictionary(treeB, "Archive", 204, 2);
        archive->AddChild(linktest::NewVariable("X", 1.0, 1));
        TSlownik* tcpList = linktest::AddDictionary(treeB, "CliTCP", 210, 12);
        tcpList->AddChild(linktest::NewVariable("Y", 1.0, 1));
    }

    void TearDown() override
    {
        runtimeDir.reset();
        platform::setDefaultFormatSettings(platform::FormatSettings());
    }

    // Instance A's list reading B's items.
    TClientDde* AddClientList(const char* service)
    {
        auto* list = dynamic_cast<TClientDde*>(ConstructKind(kKindClientDde));
        list->id = 30;
        list->service = service;
        list->topic = "Dane";
        treeA.InsertAfter(list);
        const char* items[] = {"Meter1_U", "Meter1_I", "Meter9_X"};
        int id = 1;
        for (const char* item : items) {
            TZmiennaNum* c = linktest::NewVariable(item, NoValue, id++, 8);
            std::string text(item);
            c->ConfigText(text, 0);
            list->AddChild(c);
            children.push_back(c);
        }
        return list;
    }

    std::optional<test_support::TempDir> runtimeDir;
    fs::path runtime;
    TSystem treeB;
    TSystem treeA;
    TSlownik* meter = nullptr;
    TZmiennaNum* U = nullptr;
    TZmiennaNum* I = nullptr;
    std::vector<TZmiennaNum*> children;
};

TEST_F(DdeLinks, ServerPublishesItemsAfterFiveSeconds)
{
    platform::FormatSettings polish;
    polish.decimalSeparator = ',';
    polish.thousandSeparator = ' ';
    platform::setDefaultFormatSettings(polish);

    platform::ManualClock clock(kStart);
    // The program reaches its server through the link part that makes it, while it exists.
    TLinkWindowPart part(treeB, clock);
    EXPECT_EQ(part.DdeServer(), nullptr);
    part.CreateDdeServer();
    ASSERT_NE(part.DdeServer(), nullptr);
    TSvrDde& svr = *part.DdeServer();
    ASSERT_TRUE(svr.Published()) << svr.PublishError();
    svr.Start();
    EXPECT_TRUE(svr.Updating());
    EXPECT_TRUE(svr.TimerActive());
    // Device dictionaries (64 to 203, 1024 to 1279) and the alarm list; not the archive or the
    // client lists.
    EXPECT_EQ(svr.ItemCount(), 4u);

    platform::dde::DdeConversation c;
    ASSERT_TRUE(c.Connect(svr.Service(), "Dane", 2000));
    EXPECT_EQ(c.Request("Meter1_U", 2000), ""); // nothing set yet
    EXPECT_EQ(c.Request("Archive_X", 2000), std::nullopt);
    EXPECT_EQ(c.Request("CliTCP_Y", 2000), std::nullopt);

    svr.UpdateItems(kStart + 4.9 * kOneSecond);
    EXPECT_EQ(c.Request("Meter1_U", 2000), "");
    svr.UpdateItems(kStart + 5.0 * kOneSecond);
    EXPECT_EQ(c.Request("Meter1_U", 2000), "230.5 V"); // the decimal comma became a point
    EXPECT_EQ(c.Request("Wide_P", 2000), "3 ");

    // From then on every tick.
    U->Update(1234.5);
    U->format = "# ##0.0";
    svr.UpdateItems(kStart + 5.5 * kOneSecond);
    std::string shown;
    U->GetValue(&shown);
    std::string expected = shown;
    expected[expected.find(',')] = '.';
    EXPECT_EQ(c.Request("Meter1_U", 2000), expected);

    // Edit mode: the items stay, their texts stop.
    svr.Stop();
    U->Update(1.0);
    svr.UpdateItems(kStart + 10 * kOneSecond);
    EXPECT_EQ(c.Request("Meter1_U", 2000), expected);
    EXPECT_EQ(svr.ItemCount(), 4u);

    // Closing the configuration: no items, conversations ended.
    svr.FreeItems();
    EXPECT_EQ(svr.ItemCount(), 0u);
    EXPECT_TRUE(linktest::WaitFor([&] { return !c.Alive(); }, 3000));
    part.FreeDdeServer();
    EXPECT_EQ(part.DdeServer(), nullptr);
}

// A value of a million in the default display format, whatever separators the user's number
// format has: the item text carries a decimal point and no grouping, so the other program's
// client list reads the number whole; the screens keep their grouping.
TEST_F(DdeLinks, GroupedNumbersAreServedWhole)
{
    const struct {
        const char* what;
        char decimal, thousands;
        const char* shown;
    } cases[] = {
        {"point and comma", '.', ',', "1,200,345.5 kWh"},
        {"comma and space", ',', ' ', "1 200 345,5 kWh"},
        {"comma and point", ',', '.', "1.200.345,5 kWh"},
        {"comma and no-break space", ',', '\xA0', "1\xA0" "200\xA0" "345,5 kWh"},
    };
    platform::ManualClock clockB(kStart);
    TSvrDde svr(treeB, clockB, "KalveroB");
    svr.Start();
    TClientDde* list = AddClientList("KalveroB");
    TDdeClientLinks links(treeA);
    links.OpenDdeClientLinks();
    double now = kStart;
    links.PollDdeClientLinks(now); // opens the link
    ASSERT_EQ(list->CommState(), kCommOk);
    U->format = kDefaultValueFormat;
    U->unit = "kWh";
    U->Update(1200345.5);
    int tick = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::FormatSettings fs;
        fs.decimalSeparator = c.decimal;
        fs.thousandSeparator = c.thousands;
        platform::setDefaultFormatSettings(fs);
        svr.UpdateItems(kStart + tick++ * kOneSecond);
        std::string shown;
        U->GetValue(&shown);
        EXPECT_EQ(shown, c.shown);

        platform::dde::DdeConversation probe;
        ASSERT_TRUE(probe.Connect("KalveroB", "Dane", 2000));
        EXPECT_EQ(probe.Request("Meter1_U", 2000), "1200345.5 kWh");
        children[0]->Update(0.0);
        now += kOneSecond;
        links.PollDdeClientLinks(now);
        EXPECT_EQ(children[0]->Value(), 1200345.5);
    }
    links.CloseDdeClientLinks();
}

TEST_F(DdeLinks, DuplicateItemNamesAreLeftOut)
{
    // Two dictionaries of one name: the second's variables cannot be registered.
    TSlownik* twin = linktest::AddDictionary(treeB, "Meter1", 101, 13);
    twin->AddChild(linktest::NewVariable("U", 5.0, 1));
    twin->AddChild(linktest::NewVariable("Q", 6.0, 2));
    platform::ManualClock clock(kStart);
    TSvrDde svr(treeB, clock, "KalveroB");
    svr.Start();
    EXPECT_EQ(svr.ItemCount(), 5u); // Meter1_U once, Meter1_Q added
    svr.UpdateItems(kStart + 6 * kOneSecond);
    platform::dde::DdeConversation c;
    ASSERT_TRUE(c.Connect("KalveroB", "Dane", 2000));
    EXPECT_EQ(c.Request("Meter1_U", 2000), "230.5 V");
}

TEST_F(DdeLinks, ClientListReadsAndPokesTheOtherInstance)
{
    platform::ManualClock clockB(kStart);
    TSvrDde svr(treeB, clockB, "KalveroB");
    svr.Start();
    svr.UpdateItems(kStart + 6 * kOneSecond);

    TClientDde* list = AddClientList("KalveroB");
    TZmiennaNum* w = children[1];
    w->SetFlags(zfWritable, 1);
    w->scale = 2.0f;
    TDdeClientLinks links(treeA);
    links.OpenDdeClientLinks();
    ASSERT_EQ(links.Conversations().size(), 1u);
    EXPECT_EQ(list->conv, links.Conversations()[0].get());
    EXPECT_EQ(list->CommState(), kCommUnknown);

    // First poll opens the link; the items are asked for at the next poll time.
    double now = kStart;
    links.PollDdeClientLinks(now);
    EXPECT_EQ(list->CommState(), kCommOk);
    EXPECT_TRUE(list->TestFlags(zfChanged));
    EXPECT_FALSE(children[0]->TestFlags(zfValid));
    links.PollDdeClientLinks(now + 0.5 * kOneSecond); // before the period: nothing
    EXPECT_FALSE(children[0]->TestFlags(zfValid));

    now += kOneSecond;
    links.PollDdeClientLinks(now);
    EXPECT_TRUE(children[0]->TestFlags(zfValid));
    EXPECT_EQ(children[0]->Value(), 230.5); // "230.5 V": the unit after the number is ignored
    EXPECT_EQ(children[0]->TimeStamp(), now);
    EXPECT_EQ(children[1]->Value(), 2.5); // "1.25 " scaled by 2
    EXPECT_FALSE(children[2]->TestFlags(zfValid)); // no such item: unchanged

    // An invalid value's text is "*****": no value, not a valid 0.
    I->Update(NoValue);
    svr.UpdateItems(kStart + 7 * kOneSecond);
    now += kOneSecond;
    links.PollDdeClientLinks(now);
    EXPECT_FALSE(children[1]->TestFlags(zfValid));

    // Writing 10 with scale 2 pokes the text 5 and stores the raw value.
    std::string message = "x";
    EXPECT_EQ(list->WriteParam(-w->id, "10", message), 1);
    EXPECT_EQ(message, "");
    EXPECT_EQ(w->Value(), 10.0);
    platform::dde::DdeConversation probe;
    ASSERT_TRUE(probe.Connect("KalveroB", "Dane", 2000));
    EXPECT_EQ(probe.Request("Meter1_I", 2000), "5");
    // Fractions and the C locale: "%0.6g" of the raw value.
    EXPECT_EQ(list->WriteParam(2, "0.5", message), 1);
    EXPECT_EQ(probe.Request("Meter1_I", 2000), "0.25");

    // The server goes away: the link is found closed, cannot be reopened, values invalid.
    svr.FreeItems();
    now += kOneSecond;
    links.PollDdeClientLinks(now);
    svr.Server().Close();
    now += kOneSecond;
    links.PollDdeClientLinks(now);
    now += kOneSecond;
    links.PollDdeClientLinks(now);
    EXPECT_EQ(list->CommState(), kCommNoLink);
    EXPECT_FALSE(children[0]->TestFlags(zfValid));
    EXPECT_EQ(list->WriteParam(-w->id, "10", message), 0);
    EXPECT_EQ(message, std::string(LoadStr(50007)));

    links.CloseDdeClientLinks();
    EXPECT_EQ(list->conv, nullptr);
    EXPECT_TRUE(links.Conversations().empty());
}

TEST_F(DdeLinks, AbsentServerRetriedAfterTwentySeconds)
{
    TClientDde* list = AddClientList("KalveroLater");
    children[0]->Update(7.0); // valid before
    TDdeClientLinks links(treeA);
    links.OpenDdeClientLinks();

    const double t0 = kStart;
    links.PollDdeClientLinks(t0);
    EXPECT_EQ(list->CommState(), kCommNoLink);
    EXPECT_TRUE(list->TestFlags(zfChanged));
    EXPECT_FALSE(children[0]->TestFlags(zfValid));

    // The server starts; nothing is tried before 20 s have passed.
    platform::ManualClock clockB(kStart);
    TSvrDde svr(treeB, clockB, "KalveroLater");
    ASSERT_TRUE(svr.Published());
    svr.Start();
    svr.UpdateItems(kStart + 6 * kOneSecond);
    list->SetFlags(zfChanged, 0);
    for (double s : {1.0, 10.0, 19.9}) {
        links.PollDdeClientLinks(t0 + s * kOneSecond);
        EXPECT_EQ(list->CommState(), kCommNoLink) << s;
    }
    EXPECT_FALSE(list->TestFlags(zfChanged)); // still state 2: no new change
    links.PollDdeClientLinks(t0 + 20.0 * kOneSecond);
    EXPECT_EQ(list->CommState(), kCommOk);
    EXPECT_TRUE(list->TestFlags(zfChanged));
    links.PollDdeClientLinks(t0 + 21.5 * kOneSecond);
    EXPECT_TRUE(children[0]->TestFlags(zfValid));
    EXPECT_EQ(children[0]->Value(), 230.5);
}

TEST_F(DdeLinks, ListsWithoutServiceOrTopicGetNoConversation)
{
    TClientDde* list = AddClientList("KalveroB");
    list->topic.clear();
    list->SetPeriod(0);
    TDdeClientLinks links(treeA);
    links.OpenDdeClientLinks();
    EXPECT_TRUE(links.Conversations().empty());
    EXPECT_EQ(list->period, 1);
    EXPECT_EQ(list->CommState(), kCommUnknown);
}

TEST_F(DdeLinks, RequestBufferIsCutAndTerminated)
{
    platform::ManualClock clockB(kStart);
    TSvrDde svr(treeB, clockB, "KalveroB");
    svr.Start();
    const auto id = svr.Server().AddItem("Dane", "Long");
    svr.Server().SetItemText(id, std::string(150, '7'));
    svr.Server().SetItemText(svr.Server().AddItem("Dane", "Empty"), "");

    TDdeClientConv conv("KalveroB", "Dane");
    char buf[100];
    EXPECT_EQ(TDdeClientLinks::RequestDdeItem(&conv, "Long", sizeof buf, buf), 0); // not open
    ASSERT_TRUE(conv.OpenLink());
    EXPECT_EQ(TDdeClientLinks::RequestDdeItem(&conv, "Long", sizeof buf, buf), 100);
    EXPECT_EQ(std::string(buf), std::string(99, '7'));
    EXPECT_EQ(TDdeClientLinks::RequestDdeItem(&conv, "Empty", sizeof buf, buf), 1); // the zero
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(TDdeClientLinks::RequestDdeItem(&conv, "Nope", sizeof buf, buf), 0);
    EXPECT_EQ(TDdeClientLinks::RequestDdeItem(&conv, "", sizeof buf, buf), 0);
    EXPECT_EQ(TDdeClientLinks::RequestDdeItem(nullptr, "Long", sizeof buf, buf), 0);
}

} // namespace
