// TClientTCP and TClientDde as objects of the tree: settings in their configuration texts,
// records, copies, the parameter interface, replies stored into children, and their place in
// the prototype registry. No sockets here.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kalvero/links/ClientDde.h"
#include "kalvero/links/ClientTcp.h"
#include "kalvero/links/LinkClasses.h"
#include "kalvero/model/NoValue.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/StandIns.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/binio/ByteStream.h"
#include "tests/links/LinkTestSupport.h"

using namespace kalvero;

namespace {

// The prototype registry is built and the link classes registered once, before any test of the
// suite runs.
class ClientLists : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        BuildPrototypeRegistry();
        RegisterLinkClasses();
    }
};

// A child as the configuration editor makes it: a numeric variable whose configuration text
// names the remote variable or item.
TZmiennaNum* RemoteChild(TSlownik& list, const char* name, const char* remote, int32_t id)
{
    // ConfigText with 0 stores the remote name as the child's text; ConfigTextOf reads it back
    // with 1.
    TZmiennaNum* v = linktest::NewVariable(name, NoValue, id, 8);
    std::string text(remote);
    v->ConfigText(text, 0);
    // Children keep the order in which they are added: FirstChild is the first one, and Next leads
    // to the rest.
    list.AddChild(v);
    return v;
}

std::vector<uint8_t> Saved(TZmienna& obj)
{
    platform::ByteWriter w;
    obj.SaveToStream(w);
    return w.data();
}

// Reads a record saved by SaveToStream into obj (the kind code first, as the file holds it).
bool Load(TZmienna& obj, const std::vector<uint8_t>& bytes)
{
    platform::ByteReader r(bytes.data(), bytes.size());
    uint32_t kind = 0;
    // If the kind code cannot be read, LoadFromStream is not called and the load fails.
    return r.u32(kind) && obj.LoadFromStream(r);
}

std::string ConfigTextOf(TZmienna& obj)
{
    std::string t;
    obj.ConfigText(t, 1);
    return t;
}

TEST_F(ClientLists, RegistryBuildsTheRealClasses)
{
    TSlownik& registry = BuildPrototypeRegistry();
    struct Case {
        int32_t kind;
        const char* name;
        int descriptionId;
        const char* configText;
    };
    const Case cases[] = {
        {kKindClientDde, "CliDde", 51040, "DdeSrvr\rDdeTestTopic"},
        {kKindClientTcp, "CliTCP", 50065, "\r4001"},
    };
    for (const Case& c : cases) {
        TZmienna* proto = registry.FindByType(c.kind);
        ASSERT_NE(proto, nullptr);
        EXPECT_EQ(StandInRowOf(*proto), nullptr) << c.kind;
        std::unique_ptr<TZmienna> copy(proto->Clone());
        auto* list = dynamic_cast<TSlownik*>(copy.get());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(c.kind == kKindClientDde, dynamic_cast<TClientDde*>(list) != nullptr);
        EXPECT_EQ(c.kind == kKindClientTcp, dynamic_cast<TClientTCP*>(list) != nullptr);
        EXPECT_STREQ(list->Name(), c.name);
        EXPECT_EQ(std::string(list->Description()), std::string(LoadStr(c.descriptionId)));
        EXPECT_EQ(list->childKind, 8u);
        EXPECT_EQ(list->period, 1);
        EXPECT_EQ(list->port, 0);
        EXPECT_EQ(ConfigTextOf(*list), c.configText);
        // Stored files written while these kinds were stand-ins read back the same.
        std::unique_ptr<TZmienna> standIn(NewStandIn(c.kind));
        // The serial is copied so that any difference in the records would come from the class
        // itself, which the comparison rules out.
        standIn->serial = list->serial;
        EXPECT_EQ(Saved(*list), Saved(*standIn)) << c.kind;
    }
}

// The first line of the text is the host and the second the port; CR or CRLF separates lines, and
// lines after the second are ignored. A port that is not wholly a number gives 4001, and text
// without a second line leaves host and port at their defaults.
TEST_F(ClientLists, TcpSettingsFromConfigurationText)
{
    struct Case {
        std::string text;
        std::string host;
        int32_t port;
    };
    const Case cases[] = {
        {"10.0.0.7\r4100", "10.0.0.7", 4100},
        {"plant-a\r\n502", "plant-a", 502},
        {"plant-a\r502\rignored", "plant-a", 502},
        {"plant-a\rabc", "plant-a", 4001}, // not a number
        {"plant-a\r12x", "plant-a", 4001},
        {"\r4002", "", 4002},
        {"host", "", 4001}, // one line: the defaults stay
        {"", "", 4001},
    };
    for (const Case& c : cases) {
        TClientTCP list;
        std::string text = c.text;
        list.ConfigText(text, 0);
        // TakeConfigText parses the stored text into host and remotePort.
        list.TakeConfigText();
        EXPECT_EQ(list.host, c.host) << c.text;
        EXPECT_EQ(list.remotePort, c.port) << c.text;
    }
}

// Text of one line, or with an empty second line, keeps both defaults; an empty first line
// followed by a topic gives an empty service.
TEST_F(ClientLists, DdeSettingsFromConfigurationText)
{
    struct Case {
        std::string text;
        std::string service;
        std::string topic;
    };
    const Case cases[] = {
        {"Kalvero\rDane", "Kalvero", "Dane"},
        {"Excel\r\n[Book1]Sheet1", "Excel", "[Book1]Sheet1"},
        {"Kalvero\r", "DdeSrvr", "DdeTestTopic"}, // one line: the defaults stay
        {"Kalvero", "DdeSrvr", "DdeTestTopic"},
        {"\rDane", "", "Dane"},
    };
    for (const Case& c : cases) {
        TClientDde list;
        std::string text = c.text;
        list.ConfigText(text, 0);
        list.TakeConfigText();
        EXPECT_EQ(list.service, c.service) << c.text;
        EXPECT_EQ(list.topic, c.topic) << c.text;
    }
}

TEST_F(ClientLists, RecordsKeepSettingsAndChildren)
{
    TClientTCP tcp;
    tcp.host = "10.1.2.3";
    tcp.remotePort = 4100;
    RemoteChild(tcp, "U1", "$Meter.U1", 1);
    RemoteChild(tcp, "I1", "$Meter.I1", 2);
    TClientTCP tcpBack;
    ASSERT_TRUE(Load(tcpBack, Saved(tcp)));
    EXPECT_EQ(tcpBack.host, "10.1.2.3");
    EXPECT_EQ(tcpBack.remotePort, 4100);
    // The configuration text read back is built from the loaded host and port.
    EXPECT_EQ(ConfigTextOf(tcpBack), "10.1.2.3\r4100");
    ASSERT_NE(tcpBack.FirstChild(), nullptr);
    EXPECT_EQ(ConfigTextOf(*tcpBack.FirstChild()), "$Meter.U1");
    ASSERT_NE(tcpBack.FirstChild()->Next(), nullptr);
    EXPECT_EQ(ConfigTextOf(*tcpBack.FirstChild()->Next()), "$Meter.I1");

    TClientDde dde;
    dde.service = "Kalvero";
    dde.topic = "Dane";
    RemoteChild(dde, "U", "Meter1_U", 1);
    TClientDde ddeBack;
    ASSERT_TRUE(Load(ddeBack, Saved(dde)));
    EXPECT_EQ(ddeBack.service, "Kalvero");
    EXPECT_EQ(ddeBack.topic, "Dane");
    ASSERT_NE(ddeBack.FirstChild(), nullptr);
    EXPECT_EQ(ConfigTextOf(*ddeBack.FirstChild()), "Meter1_U");
}

// A copy must keep name, settings and children, with the children copied rather than shared, and
// get a serial of its own.
TEST_F(ClientLists, ClonesAreRealCopies)
{
    // A copied DDE list keeps its service, topic, name and children (the copy used to come
    // back as an empty list with default settings).
    TClientDde dde;
    dde.SetName("Plant");
    dde.service = "Kalvero";
    dde.topic = "Dane";
    RemoteChild(dde, "U", "Meter1_U", 4);
    TDdeClientConv conv("Kalvero", "Dane");
    dde.conv = &conv;
    std::unique_ptr<TZmienna> ddeCopy(dde.Clone());
    auto* d = dynamic_cast<TClientDde*>(ddeCopy.get());
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->Name(), "Plant");
    EXPECT_EQ(d->service, "Kalvero");
    EXPECT_EQ(d->topic, "Dane");
    EXPECT_EQ(d->conv, nullptr); // the conversation belongs to the original
    EXPECT_NE(d->serial, dde.serial);
    ASSERT_NE(d->FirstChild(), nullptr);
    EXPECT_NE(d->FirstChild(), dde.FirstChild());
    EXPECT_EQ(d->FirstChild()->id, 4);
    EXPECT_EQ(ConfigTextOf(*d->FirstChild()), "Meter1_U");
    // conv is destroyed before dde, so the pointer is cleared first and dde never holds a dangling
    // one.
    dde.conv = nullptr;

    TClientTCP tcp;
    tcp.host = "plant-b";
    tcp.remotePort = 4002;
    RemoteChild(tcp, "V", "$D.V", 1);
    std::unique_ptr<TZmienna> tcpCopy(tcp.Clone());
    auto* t = dynamic_cast<TClientTCP*>(tcpCopy.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->host, "plant-b");
    EXPECT_EQ(t->remotePort, 4002);
    ASSERT_NE(t->FirstChild(), nullptr);
    EXPECT_EQ(ConfigTextOf(*t->FirstChild()), "$D.V");
}

TEST_F(ClientLists, SchedulerVisitsDoNothing)
{
    TClientTCP tcp;
    TClientDde dde;
    TZmiennaNum* a = RemoteChild(tcp, "A", "$D.V", 1);
    TZmiennaNum* b = RemoteChild(dde, "B", "D_V", 1);
    a->Update(3.0);
    b->Update(4.0);
    // The scheduler's Update on either list returns 0 and leaves the children's values alone.
    EXPECT_EQ(tcp.Update(45000.0), 0);
    EXPECT_EQ(dde.Update(45000.0), 0);
    EXPECT_EQ(a->Value(), 3.0);
    EXPECT_EQ(b->Value(), 4.0);
}

TEST_F(ClientLists, TcpRequestAndReplies)
{
    TClientTCP list;
    TZmiennaNum* a = RemoteChild(list, "A", "$D.V", 1);
    TZmiennaNum* b = RemoteChild(list, "B", "$D.W", 2);
    TZmiennaNum* c = RemoteChild(list, "C", "$E.X", 3);
    c->scale = 2.0f; // the child's own scaling applies to received values
    std::string request;
    list.BuildRequest(request);
    // The request is "#1" followed by each child's remote name in child order, separated by CR.
    EXPECT_EQ(request, "#1\r$D.V\r$D.W\r$E.X");

    struct Step {
        const char* reply;
        int stored;
        double a, b, c; // NoValue: invalid
    };
    // A reply must start with "%1"; each following line goes to the next child. "*" makes that
    // child invalid, a missing line leaves its value, a non-number makes it invalid but still
    // counts, and lines beyond the children are ignored. The return value counts the lines stored,
    // or -1 when the header is wrong; C's scale doubles what it receives, so 3 becomes 6 and -1e3
    // becomes -2000.
    const Step steps[] = {
        {"%1\r1\r2\r3", 3, 1.0, 2.0, 6.0},
        {"%1\r1\r*", 2, 1.0, NoValue, 6.0},      // the third child keeps its value
        {"%Err", -1, 1.0, NoValue, 6.0},         // ignored
        {"%2\r9\r9\r9", -1, 1.0, NoValue, 6.0},  // ignored
        {"%1\rabc\r7.5\r-1e3", 3, NoValue, 7.5, -2000.0}, // no number: no value
        {"%1\r4\r5\r6\r7", 3, 4.0, 5.0, 12.0},   // lines beyond the children are left over
    };
    double now = 46000.0;
    for (const Step& s : steps) {
        // Each reply comes one second later; A got a value in the last reply, so its time stamp is
        // the final time.
        now += kOneSecond;
        EXPECT_EQ(list.StoreReply(s.reply, now), s.stored) << s.reply;
        const std::pair<TZmiennaNum*, double> expect[] = {{a, s.a}, {b, s.b}, {c, s.c}};
        for (auto [v, want] : expect) {
            if (IsNoValue(want)) {
                EXPECT_FALSE(v->TestFlags(zfValid)) << s.reply << " " << v->Name();
            } else {
                EXPECT_TRUE(v->TestFlags(zfValid)) << s.reply << " " << v->Name();
                EXPECT_EQ(v->Value(), want) << s.reply << " " << v->Name();
            }
        }
    }
    // Stamped with the time of the reply that reached it.
    EXPECT_EQ(a->TimeStamp(), now);
}

TEST_F(ClientLists, TcpParameterInterface)
{
    TClientTCP list;
    list.SetName("Remote");
    list.SetDescription("Zdalne");
    TZmiennaNum* a = RemoteChild(list, "A", "$D.V", 1);
    a->SetDescription("Napiecie");
    a->Update(12.5);
    TZmiennaNum* b = RemoteChild(list, "B", "$D.W", 2);
    b->SetDescription("Prad");

    struct NameCase {
        int index;
        int kind;
        const char* text;
    };
    // Index 0 names the list itself (kind 1), indices 1 to n name the children by description
    // (kind 2), and anything else gives kind 0 with the text cleared.
    const NameCase names[] = {{0, 1, "Zdalne"}, {1, 2, "Napiecie"}, {2, 2, "Prad"}, {3, 0, ""}, {-1, 0, ""}};
    for (const NameCase& n : names) {
        std::string text = "x";
        EXPECT_EQ(list.ParamName(n.index, text), n.kind) << n.index;
        EXPECT_EQ(text, n.text) << n.index;
    }

    std::string expectedA;
    a->GetValue(&expectedA);
    struct ReadCase {
        int index;
        std::string text;
    };
    // A positive index counts children by position, a negative one picks the child with that id,
    // so 1 and -1 both reach A; B has no value and reads as "*****"; index 0 and unknown indices
    // give empty text, and the second list is always cleared.
    const ReadCase reads[] = {{1, expectedA}, {-1, expectedA}, {2, "*****"}, {0, ""}, {5, ""}};
    for (const ReadCase& r : reads) {
        std::string text = "x";
        std::string list2 = "y";
        list.ReadParam(r.index, text, &list2);
        EXPECT_EQ(text, r.text) << r.index;
        EXPECT_EQ(list2, "") << r.index;
    }

    std::string message;
    // The TCP list does not write: it returns 0 with message 50006, the list's name put in place
    // of "%s", and the child's value stays as it was.
    EXPECT_EQ(list.WriteParam(-1, "3", message), 0);
    std::string expected(LoadStr(50006));
    expected.replace(expected.find("%s"), 2, "Remote");
    EXPECT_EQ(message, expected);
    EXPECT_EQ(a->Value(), 12.5);
}

TEST_F(ClientLists, DdeWritesRefusedBeforeThePoke)
{
    // Everything that is decided before the item is poked; the pokes themselves are in the
    // DDE link tests.
    TClientDde list;
    TZmiennaNum* w = RemoteChild(list, "W", "Meter1_W", 5);
    w->SetFlags(zfWritable, 1);
    w->minimum = -10.0f;
    w->maximum = 100.0f;
    TZmiennaNum* ro = RemoteChild(list, "R", "Meter1_R", 6);
    ro->SetFlags(zfWritable, 0);
    TZmiennaNum* noItem = RemoteChild(list, "N", "", 7);
    noItem->SetFlags(zfWritable, 1);
    TZmiennaNum* zero = RemoteChild(list, "Z", "Meter1_Z", 8);
    zero->SetFlags(zfWritable, 1);
    zero->scale = 0.0f;
    TDdeClientConv conv("NoSuchService", "Dane"); // never opened

    struct Case {
        const char* what;
        int state;
        bool withConv;
        int index;
        const char* text;
        int status;
        int messageId; // 0: empty
    };
    // The checks run in a fixed order: communication state and conversation (status 0, 50007),
    // then the child (status 0, 50005), then writable flag and item name (16, 50004), then the
    // value, its range and a zero scale (33, 50002). With everything valid, the unopened
    // conversation ends the write with 16 and 50004.
    const Case cases[] = {
        {"not communicating", kCommNoLink, true, -5, "1", 0, 50007},
        {"no conversation", kCommOk, false, -5, "1", 0, 50007},
        {"no such child", kCommOk, true, -99, "1", 0, 50005},
        {"index 0", kCommOk, true, 0, "1", 0, 50005},
        {"read-only", kCommOk, true, -6, "1", 16, 50004},
        {"no item name", kCommOk, true, 3, "1", 16, 50004},
        {"not a number", kCommOk, true, -5, "abc", 33, 50002},
        {"number with rubbish", kCommOk, true, -5, "12x", 33, 50002},
        {"below the minimum", kCommOk, true, -5, "-10.5", 33, 50002},
        {"above the maximum", kCommOk, true, 1, "100.5", 33, 50002},
        {"scale 0", kCommOk, true, -8, "1", 33, 50002},
        {"link closed", kCommOk, true, -5, "50", 16, 50004},
    };
    for (const Case& c : cases) {
        list.SetCommState(c.state);
        list.conv = c.withConv ? &conv : nullptr;
        std::string message = "x";
        EXPECT_EQ(list.WriteParam(c.index, c.text, message), c.status) << c.what;
        EXPECT_EQ(message, c.messageId ? std::string(LoadStr(c.messageId)) : std::string()) << c.what;
    }
    // Cleared before conv is destroyed, as in the clone test.
    list.conv = nullptr;
    // None of the attempts may have given W a value.
    EXPECT_FALSE(w->TestFlags(zfValid)); // nothing was written
}

} // namespace
