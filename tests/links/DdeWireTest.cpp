// The lines of our DDE stand-in's protocol, without sockets.
#include <gtest/gtest.h>

#include <string>

#include "platform/dde/DdeWire.h"

using namespace platform::dde;

namespace {

// Each case is written by AppendLine and read back by ParseLine, so both directions are checked at
// once: the line must match byte for byte, and the parsed verb, name and text must equal the
// inputs.
TEST(DdeWire, MessagesRoundTrip)
{
    struct Case {
        Verb verb;
        std::string name;
        std::string text;
        std::string line;
    };
    // In the text, TAB, newline, CR, a zero byte and the backslash itself are escaped, so a line
    // never carries a raw TAB or line end inside it. Bytes above 127 pass unchanged.
    const Case cases[] = {
        {Verb::Connect, "Dane", "", "CONNECT Dane\n"},
        {Verb::Request, "Meter1_U", "", "REQUEST Meter1_U\n"},
        {Verb::Poke, "Meter1_I", "5", "POKE Meter1_I\t5\n"},
        {Verb::Data, "Meter1_U", "230.5 V", "DATA Meter1_U\t230.5 V\n"},
        {Verb::Data, "Meter1_U", "", "DATA Meter1_U\t\n"},
        {Verb::Notify, "A b", "x\ty\nz\r\\0", "NOTIFY A b\tx\\ty\\nz\\r\\\\0\n"},
        {Verb::Data, "Z", std::string("a\0b", 3), "DATA Z\ta\\0b\n"},
        {Verb::Ack, "Dane", "", "ACK Dane\n"},
        {Verb::Nack, "Missing", "", "NACK Missing\n"},
        {Verb::Err, "unknown verb", "", "ERR unknown verb\n"},
        {Verb::Advise, "\xB9\xE6", "", "ADVISE \xB9\xE6\n"}, // Windows-1250 bytes as they are
        {Verb::Unadvise, "X", "", "UNADVISE X\n"},
    };
    for (const Case& c : cases) {
        std::string line;
        AppendLine(line, c.verb, c.name, c.text);
        EXPECT_EQ(line, c.line);
        Message m;
        std::string why;
        // The newline is cut first because ParseLine takes a line without its end, as LineReader
        // hands it out.
        ASSERT_TRUE(ParseLine(std::string_view(line).substr(0, line.size() - 1), m, &why)) << c.line << why;
        EXPECT_EQ(m.verb, c.verb);
        EXPECT_EQ(m.name, c.name);
        EXPECT_EQ(m.text, c.text);
    }
}

// A lone CR at the very end is dropped, so CRLF line ends from plain socket clients still parse. A
// CR anywhere else in the line is refused.
TEST(DdeWire, TerminalLineEndAccepted)
{
    Message m;
    ASSERT_TRUE(ParseLine("REQUEST Meter1_U\r", m));
    EXPECT_EQ(m.name, "Meter1_U");
}

TEST(DdeWire, BadLinesAreRefused)
{
    const char* lines[] = {
        "",
        "REQUEST",            // no name
        "REQUEST ",           // empty name
        "request Meter1_U",   // verbs are capitals
        "FETCH Meter1_U",
        "POKE Meter1_U",      // no text
        "REQUEST A\tB",       // a text where none belongs
        "DATA A\tB\tC",       // a raw TAB inside the text
        "REQUEST A\\q",       // unknown escape
        "REQUEST A\\",        // escape cut off
        "REQUEST A\rB",       // a raw CR inside
        "POKE \t5",           // empty name
    };
    for (const char* l : lines) {
        Message m;
        // The name is preset so each case also shows that a failed parse leaves the message as it
        // was.
        m.name = "kept";
        std::string why;
        EXPECT_FALSE(ParseLine(l, m, &why)) << l;
        EXPECT_FALSE(why.empty()) << l;
        EXPECT_EQ(m.name, "kept") << l;
    }
}

TEST(DdeWire, LineReaderSplitsAndLimits)
{
    LineReader r;
    std::string line;
    // Bytes may arrive in any pieces. A line comes out only once its newline has been fed, and a
    // partial tail waits for the next Feed.
    r.Feed("ACK Da", 6);
    EXPECT_FALSE(r.Next(line));
    r.Feed("ne\nDATA X\t1\nDATA", 16);
    ASSERT_TRUE(r.Next(line));
    EXPECT_EQ(line, "ACK Dane");
    ASSERT_TRUE(r.Next(line));
    EXPECT_EQ(line, "DATA X\t1");
    EXPECT_FALSE(r.Next(line));
    r.Feed(" Y\t2\n", 5);
    ASSERT_TRUE(r.Next(line));
    EXPECT_EQ(line, "DATA Y\t2");

    // A line may be kMaxLine long; one byte more breaks the conversation.
    LineReader ok;
    // Exactly kMaxLine bytes before the newline is still accepted as one line.
    const std::string longest(kMaxLine, 'a');
    ok.Feed(longest.data(), longest.size());
    ok.Feed("\n", 1);
    ASSERT_TRUE(ok.Next(line));
    EXPECT_EQ(line.size(), kMaxLine);

    LineReader over;
    const std::string chunk(4096, 'b');
    // With 4096-byte chunks and no newline, the loop feeds past kMaxLine + 1 bytes, which sets the
    // overflow state. No line comes out along the way.
    for (size_t fed = 0; fed <= kMaxLine + 1; fed += chunk.size()) {
        over.Feed(chunk.data(), chunk.size());
        EXPECT_FALSE(over.Next(line));
    }
    EXPECT_TRUE(over.Overflowed());
    // After an overflow even a newline yields nothing: the reader stays broken for the rest of the
    // conversation.
    over.Feed("\n", 1);
    EXPECT_FALSE(over.Next(line));
}

} // namespace
