// The LinkTCP texts without sockets: line splitting, the server's replies, value lines, and
// the collection of requests from a connection's bytes.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "kalvero/links/ClientTcp.h"
#include "kalvero/links/LinkText.h"
#include "kalvero/model/NoValue.h"
#include "kalvero/model/System.h"
#include "tests/links/LinkTestSupport.h"

using namespace kalvero;

namespace {

std::vector<std::string> Lines(std::string_view text)
{
    std::vector<std::string> out;
    ForEachLine(text, [&](std::string_view l) {
        out.emplace_back(l);
        return true;
    });
    return out;
}

TEST(LinkLines, SplitLikeStringLists)
{
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"#1", {"#1"}},
        {"\r", {""}},
        {"#1\r$D.V", {"#1", "$D.V"}},
        {"#1\r\n$D.V\n$D.W\r", {"#1", "$D.V", "$D.W"}},
        {"#1\r\r$D.V", {"#1", "", "$D.V"}},
        {"#1\n\r$D.V", {"#1", "", "$D.V"}}, // LF CR is two breaks
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lines(c.text), c.lines) << c.text;
}

class LinkAnswer : public ::testing::Test {
protected:
    void SetUp() override
    {
        TSlownik* d = linktest::AddDictionary(tree, "D", 100, 10);
        d->AddChild(linktest::NewVariable("V", 12.5, 1));
        d->AddChild(linktest::NewVariable("W", NoValue, 2)); // no valid value
        d->AddChild(linktest::NewVariable("Big", 123456789.25, 3));
        TSlownik* e = linktest::AddDictionary(tree, "E", 100, 11);
        e->AddChild(linktest::NewVariable("Neg", -0.000125, 1));
    }

    TSystem tree;
};

TEST_F(LinkAnswer, RepliesByteForByte)
{
    struct Case {
        std::string request;
        bool answered;
        std::string reply;
    };
    // Any number of paths is answered (an earlier release refused more than 1024, and clients
    // of the protocol send every path of a list at once) while the reply stays within the bound
    // every client takes; past it, "%Err" alone.
    std::string many = "#1", manyReply = "%1";
    for (size_t i = 0; i < 2000; ++i) {
        many += "\r$D.V";
        manyReply += "\r12.5";
    }
    std::string floodReply = "%1";
    for (size_t i = 3; i < TLinkRequestCollector::kMaxRequest; ++i) // "#1" and its break end the first line
        floodReply += "\r****";
    const size_t pastTheBound = LinkReplyLimit / 5 + 2; // empty lines of five reply bytes each
    const Case cases[] = {
        {many, true, manyReply},
        {"#1" + std::string(TLinkRequestCollector::kMaxRequest - 2, '\n'), true, floodReply},
        {"#1" + std::string(pastTheBound, '\r'), true, "%Err"},
        {std::string("#1\r$D.V"), true, "%1\r12.5"},
        {std::string("#1\r$D.X"), true, "%1\r****"},        // names nothing
        {std::string("#1\r$D.W"), true, "%1\r****"},        // not valid
        {std::string("#1\r$Nope.V"), true, "%1\r****"},     // no such dictionary
        {std::string("#1\r$D.V\r$D.X\r$E.Neg"), true, "%1\r12.5\r****\r-0.000125"},
        {std::string("#1\r$D.Big"), true, "%1\r123456789"}, // nine significant digits
        {std::string("#1\r\n$D.V\n$E.Neg"), true, "%1\r12.5\r-0.000125"},
        {std::string("#1\r\r$D.V"), true, "%1\r****\r12.5"}, // an empty line names nothing
        {std::string("#1"), true, "%1"},
        {std::string("#1\r$D.V\0$D.X", 12), true, "%1\r12.5"}, // the text ends at a zero byte
        {std::string("#2\r$D.V"), true, "%Err"},
        {std::string(" #1\r$D.V"), true, "%Err"},
        {std::string("\r$D.V"), true, "%Err"},
        {std::string(""), false, ""},
        {std::string("\0#1", 3), false, ""},
    };
    for (const Case& c : cases) {
        std::string reply = "left over";
        EXPECT_EQ(AnswerLinkRequest(tree, c.request, reply), c.answered) << c.request.substr(0, 40);
        EXPECT_EQ(reply, c.reply) << c.request.substr(0, 40);
    }
}

TEST(LinkNumbers, PrintAsPercentNineG)
{
    const double values[] = {0.0, 12.5, -3.0, 1.0 / 3.0, 123456789.25, 1e-7, 2.5e15, 99.99f, -0.0, 1e20};
    for (double v : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%0.9g", v);
        std::string got;
        AppendLinkNumber(got, v);
        EXPECT_EQ(got, expected);
    }
}

TEST(LinkNumbers, ValueLines)
{
    struct Case {
        const char* line;
        double value; // NoValue: no value
    };
    const Case cases[] = {
        {"12.5", 12.5},
        {"-0.25", -0.25},
        {"1e3", 1000.0},
        {"  7", 7.0},
        {"42 V", 42.0}, // text after the number is ignored
        {"*", NoValue},
        {"****", NoValue},
        {"*12", NoValue},
        {"", NoValue},
        {"abc", NoValue}, // no number is no value, not a valid 0
        {"V 42", NoValue},
        {"1e400", NoValue}, // overflows
        {"nan", NoValue},
        {"12,5", 12.0}, // a comma is no decimal separator here
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseLinkValue(c.line), c.value) << c.line;
}

TEST_F(LinkAnswer, CLocaleWhateverTheUserLocale)
{
    // Under a locale with a decimal comma the texts on the wire keep their point.
    if (!linktest::UseDecimalCommaLocale())
        GTEST_SKIP() << "no locale with a decimal comma can be had here";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 12.5);
    std::string reply;
    AnswerLinkRequest(tree, "#1\r$D.V\r$E.Neg", reply);
    std::string printed;
    AppendLinkNumber(printed, 0.5);
    const double read = ParseLinkValue("12.5");
    TClientTCP list;
    TZmiennaNum* child = linktest::NewVariable("C", NoValue, 1, 8);
    list.AddChild(child);
    list.StoreReply("%1\r7.25", 46000.0);
    std::setlocale(LC_ALL, "C");

    EXPECT_STREQ(probe, "12,5"); // the locale is really in force
    EXPECT_EQ(reply, "%1\r12.5\r-0.000125");
    EXPECT_EQ(printed, "0.5");
    EXPECT_EQ(read, 12.5);
    EXPECT_EQ(child->Value(), 7.25);
}

TEST(LinkRequests, CollectedUntilZeroByte)
{
    TLinkRequestCollector c;
    std::string_view bytes("#1\r$D.");
    EXPECT_EQ(c.Take(bytes), bytes.size());
    EXPECT_FALSE(c.Complete());
    EXPECT_FALSE(c.Empty());

    const std::string second("V\0#1\r$E.Neg", 11);
    const size_t taken = c.Take(second);
    EXPECT_EQ(taken, 2u); // up to and including the zero
    ASSERT_TRUE(c.Complete());
    EXPECT_EQ(c.Request(), "#1\r$D.V");
    EXPECT_EQ(c.Take("more"), 0u); // nothing more until the request was taken

    c.Reset();
    EXPECT_TRUE(c.Empty());
    EXPECT_EQ(c.Take(std::string_view(second).substr(taken)), second.size() - taken);
    EXPECT_FALSE(c.Complete());
    EXPECT_EQ(c.Request(), "#1\r$E.Neg");
}

TEST(LinkRequests, OversizedRequestIsRefused)
{
    TLinkRequestCollector c;
    const std::string chunk(4096, 'x');
    size_t fed = 0;
    while (!c.Overflowed() && fed <= TLinkRequestCollector::kMaxRequest + chunk.size()) {
        c.Take(chunk);
        fed += chunk.size();
    }
    EXPECT_TRUE(c.Overflowed());
    EXPECT_LE(c.Request().size(), TLinkRequestCollector::kMaxRequest);
    EXPECT_GT(fed, TLinkRequestCollector::kMaxRequest);

    // A request exactly at the limit is still taken.
    TLinkRequestCollector d;
    d.Take(std::string(TLinkRequestCollector::kMaxRequest, 'y'));
    d.Take(std::string_view("\0", 1));
    EXPECT_FALSE(d.Overflowed());
    EXPECT_TRUE(d.Complete());
}

} // namespace
