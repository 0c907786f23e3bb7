/*
 * Tests of packing values into a TPortFrame and unpacking them from one, by letter: 'c' one byte,
 * 'i' and 'l' big-endian integers, 'f', 'g' and 'w' floats in three byte orders, and 's'
 * zero-ended text. Packing appends at the cursor and counts dataLength; a null value resets both,
 * and size limits refuse a value whole. Unpacking reads from the cursor up to the reply's end,
 * refuses past-end reads, small destinations and unknown letters, and passes floats through
 * CheckFloat.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "kalvero/comm/PackUnpack.h"

using namespace kalvero;
using Bytes = std::vector<uint8_t>;

namespace {

// The bytes between start and cursor, which is what packing has written so far.
Bytes Packed(const TPortFrame& r) { return Bytes(r.bytes.begin() + r.start, r.bytes.begin() + r.cursor); }

// A reply whose data (after address and function) is `data`, read from its first data byte.
TPortFrame Reply(const Bytes& data)
{
    TPortFrame r;
    r.Data()[0] = 1;
    r.Data()[1] = 3;
    std::memcpy(r.Data() + 2, data.data(), data.size());
    // The cursor is set to the first data byte, past the address and function; end is the cursor
    // plus the data length, so reads stop after the last data byte.
    r.cursor = TPortFrame::HeaderRoom + 2;
    r.end = r.cursor + int(data.size());
    r.dataLength = int(data.size());
    return r;
}

// Builds a float from its bit pattern, so that a denormal can be written exactly.
float Bits(uint32_t u) { return std::bit_cast<float>(u); }

} // namespace

// For 1.0f (0x3F800000): 'f' is big-endian, 'g' little-endian, and 'w' puts the low word first
// with each word big-endian. 's' includes its terminating zero, and 'x' packs nothing yet still
// returns 0.
TEST(Pack, ValueLettersPutTheirBytes)
{
    const float one = 1.0f;
    const int16_t i16 = 0x1234;
    const int32_t i32 = 0x01020304;
    const uint8_t c = 0xA5;
    struct Case {
        char letter;
        const void* value;
        Bytes wire;
    } cases[] = {
        {'c', &c, {0xA5}},
        {'i', &i16, {0x12, 0x34}},
        {'l', &i32, {0x01, 0x02, 0x03, 0x04}},
        {'f', &one, {0x3F, 0x80, 0x00, 0x00}},
        {'g', &one, {0x00, 0x00, 0x80, 0x3F}},
        {'w', &one, {0x00, 0x00, 0x3F, 0x80}},
        {'s', "AB", {'A', 'B', 0}},
        {'s', "", {0}},
        {'x', &i32, {}},
    };
    for (const auto& cs : cases) {
        TPortFrame r;
        ASSERT_EQ(PackValue(r, cs.letter, cs.value), 0) << cs.letter;
        EXPECT_EQ(Packed(r), cs.wire) << cs.letter;
        EXPECT_EQ(r.dataLength, int(cs.wire.size())) << cs.letter;
    }
}

TEST(Pack, ValuesFollowEachOtherAndNullResets)
{
    TPortFrame r;
    const int16_t a = 1, b = -2;
    PackValue(r, 'i', &a);
    PackValue(r, 'i', &b);
    EXPECT_EQ(Packed(r), (Bytes{0x00, 0x01, 0xFF, 0xFE}));
    // A null value empties the packed data and resets dataLength, so the next value starts again
    // at the beginning.
    EXPECT_EQ(PackValue(r, 'i', nullptr), 0);
    EXPECT_EQ(r.PackedLength(), 0);
    EXPECT_EQ(r.dataLength, 0);
    PackValue(r, 'i', &a);
    EXPECT_EQ(Packed(r), (Bytes{0x00, 0x01}));
}

TEST(Pack, RefusesOnceMoreThan100BytesArePacked)
{
    TPortFrame r;
    const int32_t v = 7;
    int accepted = 0;
    // The limit is checked before each value is added: at 100 bytes the 26th four-byte value still
    // goes in, giving 104, and at 104 every further value is refused.
    while (PackValue(r, 'l', &v) == 0)
        ++accepted;
    // 25 values make 100 bytes, which is not "more than 100": the 26th goes in, the 27th not.
    EXPECT_EQ(accepted, 26);
    EXPECT_EQ(r.PackedLength(), 104);
    EXPECT_EQ(PackValue(r, 'c', &v), -1);
    EXPECT_EQ(r.PackedLength(), 104);
}

TEST(Pack, RefusesATextThatWouldOverrunTheDataArea)
{
    TPortFrame r;
    const int32_t v = 7;
    for (int i = 0; i < 25; ++i)
        PackValue(r, 'l', &v);
    // After 100 bytes, DataSize-101 characters plus their zero fill the data area exactly; one
    // character more is refused, and nothing of it is packed.
    const std::string fits(TPortFrame::DataSize - 100 - 1, 'x');
    const std::string tooLong(TPortFrame::DataSize - 100, 'x');
    TPortFrame r2 = r;
    EXPECT_EQ(PackValue(r, 's', tooLong.c_str()), -1);
    EXPECT_EQ(r.PackedLength(), 100);
    EXPECT_EQ(PackValue(r2, 's', fits.c_str()), 0);
    EXPECT_EQ(r2.PackedLength(), TPortFrame::DataSize);
}

TEST(Unpack, ValueLettersReadTheirBytes)
{
    struct Case {
        char letter;
        Bytes wire;
        Bytes memory; // what lands in the result (little-endian)
    } cases[] = {
        {'c', {0x7E}, {0x7E}},
        {'i', {0x12, 0x34}, {0x34, 0x12}},
        {'l', {0x60, 0xAD, 0x78, 0xEC}, {0xEC, 0x78, 0xAD, 0x60}}, // 1621981420, left as it is
        {'f', {0x3F, 0x80, 0x00, 0x00}, {0x00, 0x00, 0x80, 0x3F}},
        {'g', {0x00, 0x00, 0x80, 0x3F}, {0x00, 0x00, 0x80, 0x3F}},
        {'w', {0x00, 0x00, 0x3F, 0x80}, {0x00, 0x00, 0x80, 0x3F}},
    };
    for (const auto& c : cases) {
        TPortFrame r = Reply(c.wire);
        uint8_t out[8];
        // The 0xCC fill shows any byte written beyond the value's size.
        std::memset(out, 0xCC, sizeof out);
        ASSERT_EQ(UnpackValue(r, c.letter, out, sizeof out), 0) << c.letter;
        EXPECT_EQ(Bytes(out, out + c.memory.size()), c.memory) << c.letter;
        // The rest of the result is left alone.
        for (size_t k = c.memory.size(); k < sizeof out; ++k)
            EXPECT_EQ(out[k], 0xCC) << c.letter << k;
        // The first unpack moved the cursor to the reply's end, so a second read of the same
        // letter fails.
        EXPECT_EQ(UnpackValue(r, c.letter, out, sizeof out), -1) << "past the end";
    }
    int32_t l;
    TPortFrame r = Reply({0x60, 0xAD, 0x78, 0xEC});
    UnpackValue(r, 'l', &l, sizeof l);
    EXPECT_EQ(l, 1621981420);
}

// Non-finite values and values at the edge of the range come back as FloatNoValue; ordinary values
// and denormals pass unchanged.
TEST(Unpack, FloatsPassThroughCheckFloat)
{
    struct Case {
        Bytes wire; // 'f' order
        float expected;
    } cases[] = {
        {{0x7F, 0x80, 0x00, 0x00}, FloatNoValue},  // +inf
        {{0xFF, 0x80, 0x00, 0x00}, FloatNoValue},  // -inf
        {{0x7F, 0xC0, 0x00, 0x00}, FloatNoValue},  // NaN
        {{0x60, 0xAD, 0x78, 0xEC}, FloatNoValue},  // 1e20 itself
        {{0x60, 0xAD, 0x78, 0xED}, FloatNoValue},  // just above
        {{0xE0, 0xAD, 0x78, 0xED}, FloatNoValue},  // just below -1e20
        {{0xC1, 0x20, 0x00, 0x00}, -10.0f},
        {{0x00, 0x00, 0x00, 0x01}, Bits(1)},       // denormal stays
    };
    for (const auto& c : cases) {
        TPortFrame r = Reply(c.wire);
        float f = 0;
        ASSERT_EQ(UnpackValue(r, 'f', &f, sizeof f), 0);
        // Compares bit patterns rather than floats, so NaN and denormal results compare exactly.
        EXPECT_EQ(std::bit_cast<uint32_t>(f), std::bit_cast<uint32_t>(c.expected));
    }
}

TEST(Unpack, CheckFloat)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float in, out;
    } cases[] = {
        {inf, FloatNoValue}, {-inf, FloatNoValue}, {std::nanf(""), FloatNoValue}, {2e20f, FloatNoValue},
        {-2e20f, FloatNoValue}, {1e20f, 1e20f}, {-1e20f, -1e20f}, {0.5f, 0.5f}, {-3e19f, -3e19f},
    };
    for (const auto& c : cases) {
        float v = c.in;
        CheckFloat(&v);
        EXPECT_EQ(std::bit_cast<uint32_t>(v), std::bit_cast<uint32_t>(c.out)) << c.in;
    }
}

TEST(Unpack, PastTheEnd)
{
    // Two bytes left: "i" reads them, "l" reads past the end and reports it, a call at the
    // end reads nothing.
    TPortFrame r = Reply({0x00, 0x05});
    int32_t l = 0;
    // Four bytes asked for with two left: refused.
    EXPECT_EQ(UnpackValue(r, 'l', &l, sizeof l), -1);
    TPortFrame r2 = Reply({0x00, 0x05});
    int16_t i = 0;
    EXPECT_EQ(UnpackValue(r2, 'i', &i, sizeof i), 0);
    EXPECT_EQ(i, 5);
    i = 99;
    // A failing unpack leaves the destination as it was.
    EXPECT_EQ(UnpackValue(r2, 'i', &i, sizeof i), -1);
    EXPECT_EQ(i, 99);
}

TEST(Unpack, NeverReadsBeyondTheRecord)
{
    TPortFrame r;
    // Two bytes before the buffer's end, a four-byte read would leave the buffer, so it is refused
    // and l keeps 77.
    r.cursor = TPortFrame::BufferSize - 2;
    r.end = TPortFrame::BufferSize;
    int32_t l = 77;
    EXPECT_EQ(UnpackValue(r, 'l', &l, sizeof l), -1);
    EXPECT_EQ(l, 77);
    int16_t small = 0;
    TPortFrame r2 = Reply({1, 2, 3, 4});
    EXPECT_EQ(UnpackValue(r2, 'l', &small, sizeof small), -1) << "destination too small";
    EXPECT_EQ(UnpackValue(r2, '?', &l, sizeof l), -1);
}

// 's' copies until a zero byte, the reply's end or size-1 characters, and always ends the copy
// with a zero. The cursor moves past the text but not past its zero; text cut short is still
// consumed, as "HEL" with 5 bytes read shows.
TEST(Unpack, Text)
{
    struct Case {
        Bytes data;
        size_t size;
        std::string text;
        int nextCursor; // bytes consumed
    } cases[] = {
        {{'A', 'B', 0, 'C'}, 16, "AB", 2},           // the zero is left unread
        {{'A', 'B', 'C'}, 16, "ABC", 3},             // ends at the reply's end
        {{'H', 'E', 'L', 'L', 'O', 0}, 4, "HEL", 5}, // cut to the destination, text consumed
        {{0, 'X', 'Y', 0}, 16, std::string("\0XY", 3), 3}, // the first byte is taken whatever it is
        {{'Q'}, 1, "", 1},
    };
    for (const auto& c : cases) {
        TPortFrame r = Reply(c.data);
        const int start = r.cursor;
        std::vector<char> out(c.size, '#');
        ASSERT_EQ(UnpackValue(r, 's', out.data(), out.size()), 0);
        const size_t n = c.text.size();
        EXPECT_EQ(std::string(out.data(), n), c.text);
        EXPECT_EQ(out[n], 0);
        EXPECT_EQ(r.cursor - start, c.nextCursor);
    }
    TPortFrame r = Reply({'A'});
    char none[1];
    // A zero-sized destination cannot even hold the terminator, so the call is refused.
    EXPECT_EQ(UnpackValue(r, 's', none, 0), -1);
}
