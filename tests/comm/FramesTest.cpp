// Frames of every framing, both directions, as byte tables. Requests: encoders against frames
// known from the protocols. Replies: parsers against whole, damaged, stale and endless frames.
#include <gtest/gtest.h>

#include <string>

#include "kalvero/comm/ModbusAscii.h"
#include "kalvero/comm/ModbusRtu.h"
#include "kalvero/comm/ModbusTcp.h"
#include "kalvero/comm/PackUnpack.h"
#include "kalvero/comm/TamsorbusFrame.h"
#include "tests/comm/FakeLine.h"

using namespace kalvero;
using commtest::Bytes;

namespace {

// Copies the string's characters as bytes with no terminator, so frames and noise can be written
// as text.
Bytes Ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Takes `a` by value so that joining two frames leaves the callers' tables unchanged.
Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Leaves room for the PDU plus two check bytes, then trims to the length the encoder reports; a
// zero return would leave an empty frame.
Bytes Rtu(const Bytes& pdu)
{
    Bytes out(pdu.size() + 2);
    out.resize(EncodeModbusRtu(pdu, out));
    return out;
}

// Six bytes of room ahead of the PDU: as the TCP cases below show, the header holds the
// transaction id high byte first, two zero bytes and the PDU length.
Bytes Tcp(uint16_t tid, const Bytes& pdu)
{
    Bytes out(pdu.size() + 6);
    out.resize(EncodeModbusTcp(tid, pdu, out));
    return out;
}

// Sized by the largest frame the payload can make, since zero folding changes the real length;
// trimmed to what the encoder wrote.
Bytes Tams(uint16_t address, const Bytes& payload)
{
    Bytes out(TamsorbusMaxFrameSize(payload.size()));
    out.resize(EncodeTamsorbus(address, payload, out));
    return out;
}

// Modbus ASCII with the LRC worked out here, so cases can be written as their hex digits.
Bytes AsciiFrame(const std::string& hex)
{
    // Each pair of hex digits becomes one byte; the bound stops at the last whole pair.
    Bytes b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        b.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    // The LRC is the two's complement of the byte sum modulo 256: for "0103" the sum is 4, -4 is
    // 0xFC, and the frame is ":0103FC\r\n".
    uint8_t sum = 0;
    for (uint8_t x : b)
        sum = uint8_t(sum + x);
    // Two hex digits plus the null that snprintf writes.
    char lrc[3];
    std::snprintf(lrc, sizeof lrc, "%02X", uint8_t(-sum));
    return Ascii(":" + hex + lrc + "\r\n");
}

// Sends each framing to its own reply parser; only the TCP parser takes the expected transaction
// id, and any framing not listed falls to the ASCII parser.
int Parse(TFraming f, TReceiveRing& ring, TPortFrame& reply, uint16_t tid = 0)
{
    switch (f) {
    case TFraming::ModbusRtu: return ParseModbusRtuReply(ring, reply);
    case TFraming::ModbusTcp: return ParseModbusTcpReply(ring, reply, tid);
    case TFraming::Tamsorbus: return ParseTamsorbusReply(ring, reply);
    default: return ParseModbusAsciiReply(ring, reply);
    }
}

// Reads 16-bit values from the reply's cursor until UnpackValue returns non-zero, so a trailing
// odd byte ends the list; each is stored as uint16_t so that 0xFFFE compares as 65534, not -2.
std::vector<int> Words(TPortFrame& reply)
{
    std::vector<int> w;
    int16_t v;
    while (UnpackValue(reply, 'i', &v, sizeof v) == 0)
        w.push_back(uint16_t(v));
    return w;
}

// Labels for SCOPED_TRACE, so a failing case names its framing.
const char* Name(TFraming f)
{
    switch (f) {
    case TFraming::ModbusRtu: return "RTU";
    case TFraming::ModbusTcp: return "TCP";
    case TFraming::Tamsorbus: return "Tamsorbus";
    default: return "ASCII";
    }
}

} // namespace

// Each case compares an encoder's output with the frame expected for that request; the ASCII
// encoder is called inside a lambda because it writes into a buffer and returns a length.
TEST(RequestFrames, EncodersGiveTheKnownFrames)
{
    struct Case {
        const char* what;
        Bytes frame, expected;
    } cases[] = {
        {"ASCII read 8 at 4000", [] {
             // 64 bytes is room enough for these requests; resize trims to the reported length.
             Bytes o(64);
             o.resize(EncodeModbusAscii(Bytes{0x01, 0x03, 0x0F, 0xA0, 0x00, 0x08}, o));
             return o;
         }(), Ascii(":01030FA0000845\r\n")},
        {"ASCII write two registers", [] {
             Bytes o(64);
             o.resize(EncodeModbusAscii(Bytes{0x03, 0x10, 0x00, 0x0A, 0x00, 0x02, 0x04, 0x00, 0x01, 0x00, 0x02}, o));
             return o;
         }(), Ascii(":0310000A00020400010002DA\r\n")},
        {"RTU read 1 at 0", Rtu({0x01, 0x03, 0x00, 0x00, 0x00, 0x01}), {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}},
        {"RTU read 10 at 0", Rtu({0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}), {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}},
        {"RTU read 3 at 107 of slave 17", Rtu({0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}),
         {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03, 0x76, 0x87}},
        {"TCP read 10 at 0", Tcp(0x0001, {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}),
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}},
        {"TCP transaction id high byte first", Tcp(0xABCD, {0x07, 0x11}), {0xAB, 0xCD, 0x00, 0x00, 0x00, 0x02, 0x07, 0x11}},
        // address 1: 0x00 0x41 with parity; 04 00 05: 0x54, then three zero nibbles folded into 0x75
        {"Tamsorbus write at 5", Tams(1, {0x04, 0x00, 0x05}), {0x80, 0xC1, 0x54, 0x75, 0x26, 0xB0}},
        // address 0x123 takes four characters; four zero nibbles in a row go out as 0x70
        {"Tamsorbus read at 0x10, long address", Tams(0x123, {0x00, 0x00, 0x10}),
         {0x08, 0xC1, 0xC2, 0x43, 0x70, 0xC1, 0x40, 0xAB, 0xB9}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.frame, c.expected) << c.what;
}

// Each buffer is one byte short of what its encoder needs: the size functions for ASCII and
// Tamsorbus, PDU plus two for RTU and PDU plus six for TCP. Each encoder must return 0.
TEST(RequestFrames, EncodersRefuseABufferTooSmall)
{
    const Bytes pdu{0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
    uint8_t out[64];
    EXPECT_EQ(EncodeModbusAscii(pdu, std::span(out, ModbusAsciiFrameSize(pdu.size()) - 1)), 0u);
    EXPECT_EQ(EncodeModbusRtu(pdu, std::span(out, pdu.size() + 1)), 0u);
    EXPECT_EQ(EncodeModbusTcp(1, pdu, std::span(out, pdu.size() + 5)), 0u);
    EXPECT_EQ(EncodeTamsorbus(1, pdu, std::span(out, TamsorbusMaxFrameSize(pdu.size()) - 1)), 0u);
}

// Round trips through the test's own decoder, with addresses from 0 to 0x7FFF and payloads that
// hold runs of zero nibbles.
TEST(RequestFrames, TamsorbusFramesDecodeIndependently)
{
    // Every character odd parity, zero runs folded and unfolded, the check right.
    const std::vector<std::pair<uint16_t, Bytes>> cases = {
        {0, {}},
        {1, {0x00, 0x00, 0x00}},
        {63, {0x04, 0x12, 0x34, 0xFF}},
        {64, {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10}},
        {0x7FFF, {0x00, 0x00, 0x00, 0x00}},
        {300, {0xF0, 0x0F, 0x00, 0xF0, 0x00, 0x0F}},
    };
    for (const auto& [address, payload] : cases) {
        Bytes frame = Tams(address, payload);
        // Starting at 0xFFFF means a decoder that never writes the address cannot pass for any
        // address in the table.
        uint16_t a = 0xFFFF;
        Bytes p;
        ASSERT_TRUE(commtest::DecodeTamsorbus(frame, a, p)) << address;
        EXPECT_EQ(a, address);
        EXPECT_EQ(p, payload) << address;
    }
}

// Setting the shared counter to 65534 makes the next three ids 65534, 65535 and then 0, showing
// that the id wraps at 16 bits.
TEST(RequestFrames, ModbusTcpCounterIsSharedAndWraps)
{
    SetModbusTcpTransactionCounter(65534);
    EXPECT_EQ(NextModbusTcpTransactionId(), 65534);
    EXPECT_EQ(NextModbusTcpTransactionId(), 65535);
    EXPECT_EQ(NextModbusTcpTransactionId(), 0);
}

// result is what the parser returns: -1 when no reply is found, otherwise the function code.
// address and words are checked only when it is not negative, and tid is the transaction the TCP
// parser expects.
struct ReplyCase {
    const char* what;
    TFraming framing;
    Bytes ring;
    int result;
    int address = 0;
    std::vector<int> words = {};
    uint16_t tid = 0;
};

TEST(ReplyFrames, ParsersTable)
{
    // Address 1, function 3, byte count 4, then the words 0x002A and 0x1234.
    const Bytes rtuReply = Rtu({0x01, 0x03, 0x04, 0x00, 0x2A, 0x12, 0x34});
    // A byte count of 0xF8 gives 248 data bytes, plus 3 header bytes and 2 CRC bytes.
    const Bytes overlong = [] {
        Bytes p{0x01, 0x03, 0xF8};
        p.resize(3 + 0xF8, 0x11);
        return Rtu(p); // 253 bytes: more than the data area
    }();
    // One PDU byte and its CRC: the check is right, but the frame is too short to be a reply.
    const Bytes tinyRtu = Rtu({0x01}); // CRC checks over three bytes
    // A start character followed by 2*DataSize+40 hex digits, more than the data area can hold
    // once the digits are paired into bytes.
    const std::string endless = ":" + std::string(2 * TPortFrame::DataSize + 40, 'A');
    // Cases that expect a value check the function returned, exception codes such as 0x83
    // included. "count disagrees" cases carry a byte count that differs from the data actually
    // sent. The TCP cases all expect transaction 5, so a frame with id 4 counts as stale.
    const ReplyCase cases[] = {
        // Modbus ASCII
        {"ascii read", TFraming::ModbusAscii, AsciiFrame("0103040001FFFE"), 3, 1, {1, 0xFFFE}},
        {"ascii noise before", TFraming::ModbusAscii, Cat(Ascii("x\r\n?"), AsciiFrame("0503020007")), 3, 5, {7}},
        {"ascii exception", TFraming::ModbusAscii, AsciiFrame("018302"), 0x83, 1},
        {"ascii lower case", TFraming::ModbusAscii, Ascii(":0103040001fffefa\r\n"), -1},
        {"ascii bad lrc", TFraming::ModbusAscii, Ascii(":010302000700\r\n"), -1},
        {"ascii half byte", TFraming::ModbusAscii, Ascii(":0103020007F\r\n"), -1},
        {"ascii too short", TFraming::ModbusAscii, Ascii(":00\r\n:0000\r\n"), -1},
        {"ascii count disagrees", TFraming::ModbusAscii, AsciiFrame("0103030007"), -1},
        {"ascii restart on colon", TFraming::ModbusAscii, Cat(Ascii(":0103"), AsciiFrame("0203020009")), 3, 2, {9}},
        {"ascii endless then whole", TFraming::ModbusAscii, Cat(Ascii(endless + "\r\n"), AsciiFrame("0303020001")), 3, 3, {1}},
        {"ascii no end", TFraming::ModbusAscii, Ascii(endless), -1},
        // Modbus RTU
        {"rtu read", TFraming::ModbusRtu, rtuReply, 3, 1, {0x2A, 0x1234}},
        {"rtu trailing ff", TFraming::ModbusRtu, Cat(rtuReply, {0xFF}), 3, 1, {0x2A, 0x1234}},
        {"rtu trailing other", TFraming::ModbusRtu, Cat(rtuReply, {0x00}), -1},
        {"rtu noise before", TFraming::ModbusRtu, Cat({0x00}, rtuReply), 3, 1, {0x2A, 0x1234}},
        {"rtu stale reply before", TFraming::ModbusRtu, Cat(Rtu({0x01, 0x03, 0x02, 0x00, 0x05}), rtuReply), 3, 1,
         {0x2A, 0x1234}},
        {"rtu exception", TFraming::ModbusRtu, Rtu({0x09, 0x90, 0x02}), 0x90, 9},
        {"rtu write reply", TFraming::ModbusRtu, Rtu({0x01, 0x10, 0x00, 0x0A, 0x00, 0x02}), 16, 1},
        {"rtu incomplete", TFraming::ModbusRtu, Bytes(rtuReply.begin(), rtuReply.end() - 1), -1},
        {"rtu longer than data area", TFraming::ModbusRtu, overlong, -1},
        {"rtu too short", TFraming::ModbusRtu, tinyRtu, -1},
        {"rtu count disagrees", TFraming::ModbusRtu, Rtu({0x01, 0x03, 0x03, 0x00, 0x01}), -1},
        // Modbus TCP, reply to transaction 5
        {"tcp read", TFraming::ModbusTcp, Tcp(5, {0x01, 0x04, 0x02, 0xBE, 0xEF}), 4, 1, {0xBEEF}, 5},
        {"tcp stale first", TFraming::ModbusTcp, Cat(Tcp(4, {0x01, 0x03, 0x02, 0x00, 0x01}), Tcp(5, {0x01, 0x03, 0x02, 0x00, 0x02})),
         3, 1, {2}, 5},
        {"tcp only stale", TFraming::ModbusTcp, Tcp(4, {0x01, 0x03, 0x02, 0x00, 0x01}), -1, 0, {}, 5},
        {"tcp noise before", TFraming::ModbusTcp, Cat({0xEE}, Tcp(5, {0x02, 0x03, 0x02, 0x00, 0x03})), 3, 2, {3}, 5},
        {"tcp exception", TFraming::ModbusTcp, Tcp(5, {0x01, 0x83, 0x02}), 0x83, 1, {}, 5},
        {"tcp incomplete", TFraming::ModbusTcp, [] {
             Bytes f = Tcp(5, {0x01, 0x03, 0x02, 0x00, 0x03});
             f.pop_back();
             return f;
         }(), -1, 0, {}, 5},
        {"tcp length too short", TFraming::ModbusTcp, Bytes{0, 5, 0, 0, 0, 1, 0x01}, -1, 0, {}, 5},
        {"tcp length beyond data area", TFraming::ModbusTcp, [] {
             Bytes f{0, 5, 0, 0, 0x01, 0x2C, 0x01, 0x03};
             f.resize(6 + 300, 0);
             return f;
         }(), -1, 0, {}, 5},
        {"tcp count disagrees", TFraming::ModbusTcp, Tcp(5, {0x01, 0x03, 0x04, 0x00, 0x03}), -1, 0, {}, 5},
        // Tamsorbus: a reply has bit 0 of its function set; the code is the function without bit 7
        {"tamsorbus success", TFraming::Tamsorbus, Tams(12, {0x01, 0x12, 0x34, 0x00, 0x00}), 1, 12, {0x1234, 0}},
        {"tamsorbus busy", TFraming::Tamsorbus, Tams(12, {0x19}), 25, 12},
        {"tamsorbus long address", TFraming::Tamsorbus, Tams(0x1234, {0x81, 0x00, 0x07}), 1, 0x34, {7}},
        {"tamsorbus noise before", TFraming::Tamsorbus, Cat({0x55, 0xA6}, Tams(3, {0x01, 0x00, 0x09})), 1, 3, {9}},
        {"tamsorbus not a reply", TFraming::Tamsorbus, Tams(12, {0x04, 0x00, 0x01}), -1},
        {"tamsorbus bad check", TFraming::Tamsorbus, [&] {
             Bytes f = Tams(12, {0x01, 0x00, 0x01});
             f[f.size() - 1] ^= 0x01;
             return f;
         }(), -1},
        {"tamsorbus too short", TFraming::Tamsorbus, Tams(12, {}), -1},
        {"tamsorbus endless then whole", TFraming::Tamsorbus, Cat(Cat({0x80}, Bytes(3 * TPortFrame::DataSize, 0x4F)),
                                                                  Tams(4, {0x01, 0x00, 0x02})), 1, 4, {2}},
    };
    // A fresh ring for each case, so bytes left by one case never reach the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Name(c.framing)) + ": " + c.what);
        TReceiveRing ring;
        ring.Push(c.ring);
        TPortFrame reply;
        // ASSERT leaves the whole test on the first mismatch, so the cases after it go unchecked.
        ASSERT_EQ(Parse(c.framing, ring, reply, c.tid), c.result);
        if (c.result < 0)
            continue;
        EXPECT_EQ(reply.address, c.address);
        // On success each parser returns the function code it found, so the code and the stored
        // function must agree.
        EXPECT_EQ(reply.function, c.result);
        // Only register data is read back here (an ASCII reply's end lies after its LRC).
        if (c.result == 1 || c.result == 3 || c.result == 4) {
            EXPECT_EQ(Words(reply), c.words);
        }
    }
}

// Id 9 is passed for every framing; only the TCP parser uses it, and the TCP frame carries 9.
TEST(ReplyFrames, AFrameStillArrivingIsFoundOnALaterCall)
{
    const std::pair<TFraming, Bytes> cases[] = {
        {TFraming::ModbusAscii, Cat(Ascii("junk"), AsciiFrame("0103020102"))},
        {TFraming::ModbusRtu, Rtu({0x01, 0x03, 0x02, 0x01, 0x02})},
        {TFraming::ModbusTcp, Tcp(9, {0x01, 0x03, 0x02, 0x01, 0x02})},
        {TFraming::Tamsorbus, Cat({0x33}, Tams(1, {0x01, 0x01, 0x02}))},
    };
    for (const auto& [framing, bytes] : cases) {
        SCOPED_TRACE(Name(framing));
        TReceiveRing ring;
        TPortFrame reply;
        // The frame arrives a byte at a time; every call before the last finds nothing.
        for (size_t i = 0; i + 1 < bytes.size(); ++i) {
            ring.Push(bytes[i]);
            ASSERT_EQ(Parse(framing, ring, reply, 9), -1) << i;
        }
        // Only with the final byte in the ring is the frame whole.
        ring.Push(bytes.back());
        ASSERT_GT(Parse(framing, ring, reply, 9), 0);
        EXPECT_EQ(Words(reply), std::vector<int>{0x0102});
    }
}

TEST(ReplyFrames, ParsersFollowTheRingAcrossItsEnd)
{
    const std::pair<TFraming, Bytes> cases[] = {
        {TFraming::ModbusAscii, AsciiFrame("0103020304")},
        {TFraming::ModbusRtu, Rtu({0x01, 0x03, 0x02, 0x03, 0x04})},
        {TFraming::ModbusTcp, Tcp(0, {0x01, 0x03, 0x02, 0x03, 0x04})},
        {TFraming::Tamsorbus, Tams(1, {0x01, 0x03, 0x04})},
    };
    for (const auto& [framing, bytes] : cases) {
        SCOPED_TRACE(Name(framing));
        TReceiveRing ring;
        // Starting three bytes before the end makes every frame wrap, so each parser must join
        // bytes across the ring's end.
        ring.read = ring.write = TReceiveRing::Size - 3;
        ring.Push(bytes);
        // Checks that the wrap really happened; without it the test would prove nothing.
        ASSERT_LT(ring.write, ring.read);
        TPortFrame reply;
        // The default id 0 matches the TCP frame built with transaction 0.
        ASSERT_GT(Parse(framing, ring, reply), 0);
        EXPECT_EQ(Words(reply), std::vector<int>{0x0304});
    }
}

TEST(ReplyFrames, ConsumedBytes)
{
    // RTU and TCP empty the ring up to the end of the reply; a stale TCP frame is consumed on
    // its own; ASCII and Tamsorbus keep a frame still arriving from its start character.
    {
        TReceiveRing ring;
        ring.Push(Rtu({0x01, 0x06, 0x00, 0x01, 0x00, 0x02}));
        TPortFrame reply;
        // A write-single reply returns its function, 6, and nothing of the ring is left.
        ASSERT_EQ(ParseModbusRtuReply(ring, reply), 6);
        EXPECT_EQ(ring.Available(), 0);
    }
    {
        TReceiveRing ring;
        ring.Push(Tcp(1, {0x01, 0x06, 0x00, 0x01, 0x00, 0x02}));
        // The ring started at 0, so the write index now marks the end of the stale frame with id
        // 1.
        const int stale = ring.write;
        // The start of a frame with id 2 that is still arriving; the parser must stop in front of
        // it.
        ring.Push(Bytes{0x00, 0x02, 0x00});
        TPortFrame reply;
        ASSERT_EQ(ParseModbusTcpReply(ring, reply, 2), -1);
        EXPECT_EQ(ring.read, stale);
    }
    {
        TReceiveRing ring;
        ring.Push(Ascii("noise:0103"));
        TPortFrame reply;
        ASSERT_EQ(ParseModbusAsciiReply(ring, reply), -1);
        // "noise" is five bytes, so index 5 is the colon that starts the partial frame.
        EXPECT_EQ(ring.read, 5);
    }
    {
        TReceiveRing ring;
        Bytes t = Tams(1, {0x01, 0x00, 0x01});
        // Two noise bytes, then a frame missing its last two bytes; read at 2 means the noise was
        // dropped and the frame's start kept.
        ring.Push(Cat({0x55, 0x66}, Bytes(t.begin(), t.end() - 2)));
        TPortFrame reply;
        ASSERT_EQ(ParseTamsorbusReply(ring, reply), -1);
        EXPECT_EQ(ring.read, 2);
    }
}
