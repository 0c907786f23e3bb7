// The LinkTCP text framing without a socket: how lines are counted, which texts can still
// become a value reply, and when a reply that stopped growing is whole or must be cut.
#include <gtest/gtest.h>

#include <string>

#include "kalvero/comm/LinkText.h"

using namespace kalvero;

TEST(LinkText, LinesAsTheServerSplitsThem)
{
    const struct {
        const char* text;
        int lines;
    } cases[] = {
        {"", 0},
        {"a", 1},
        {"a\r", 1},       // a break at the very end adds no line
        {"a\r\n", 1},
        {"a\rb", 2},
        {"a\nb", 2},
        {"a\r\nb", 2},    // CR LF is one break
        {"a\n\rb", 3},    // LF CR is two
        {"a\r\rb", 3},
        {"\r\n", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkLines(c.text), c.lines) << '"' << c.text << '"';
}

TEST(LinkText, WhatMayStillBecomeAValueReply)
{
    const struct {
        const char* text;
        bool may;
    } cases[] = {
        {"", true}, {"%", true}, {"%1", true}, {"%1\r1.5", true}, {"%1\n", true},
        {"%2", false}, {"%10\r", false}, {"x", false}, {"1\r%1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MayBeLinkReply(c.text), c.may) << '"' << c.text << '"';
}

TEST(LinkText, ReplyThatStoppedGrowingIsCompleteOrCut)
{
    const struct {
        const char* text;
        int requestLines;
        bool complete;
        size_t whole; // of the lines that came whole
    } cases[] = {
        {"", 1, false, std::string::npos},
        {"%1\r1.5\r2.5", 3, true, 6},
        {"%1\r1.5\r2", 3, true, 6},
        {"%1\r1.5", 3, false, 2},                // a line missing: only a timeout takes it
        {"%1\r1.5\r", 3, false, 6},
        {"%1", 2, false, std::string::npos},
        {"ERROR", 3, true, std::string::npos},   // no value reply at all: nothing more to wait for
        {"%1\r\n1\r\n2", 3, true, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LinkReplyComplete(c.text, c.requestLines), c.complete);
        EXPECT_EQ(LinkWholeLines(c.text), c.whole);
    }
}
