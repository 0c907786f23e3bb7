#include "platform/ansi/Cp1250.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace platform {
namespace {

// Code points of the bytes 0x80 to 0xFF. The undefined bytes carry their own number.
constexpr std::array<uint16_t, 128> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 0x98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // 0xA0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // 0xA8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // 0xB8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // 0xC0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // 0xC8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // 0xD0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // 0xD8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // 0xE0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // 0xE8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // 0xF0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // 0xF8
};

// UTF-8 form of every byte, so decoding copies at most three bytes per character.
struct Utf8Form {
    uint8_t len;
    char bytes[3];
};

constexpr std::array<Utf8Form, 256> makeUtf8Forms()
{
    std::array<Utf8Form, 256> t{};
    for (int b = 0; b < 256; ++b) {
        const unsigned cp = b < 0x80 ? unsigned(b) : kHigh[b - 0x80];
        if (cp < 0x80)
            t[b] = {1, {char(cp), 0, 0}};
        else if (cp < 0x800)
            t[b] = {2, {char(0xC0 | (cp >> 6)), char(0x80 | (cp & 0x3F)), 0}};
        else
            t[b] = {3, {char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))}};
    }
    return t;
}
constexpr auto kUtf8Forms = makeUtf8Forms();

// Encoding: a direct table for U+0080..U+017F (Latin-1 and Latin Extended-A, where the
// Central European letters live); the few punctuation marks above go through a sorted list.
constexpr unsigned kDirectEnd = 0x180;

constexpr std::array<uint8_t, kDirectEnd - 0x80> makeDirect()
{
    std::array<uint8_t, kDirectEnd - 0x80> t{};
    for (int i = 0; i < 128; ++i)
        if (kHigh[i] >= 0x80 && kHigh[i] < kDirectEnd)
            t[kHigh[i] - 0x80] = uint8_t(0x80 + i);
    return t;
}
constexpr auto kDirect = makeDirect();

struct CodeByte {
    uint16_t cp;
    uint8_t byte;
};

constexpr size_t countAbove()
{
    size_t n = 0;
    for (auto cp : kHigh)
        n += cp >= kDirectEnd;
    return n;
}

constexpr std::array<CodeByte, countAbove()> makeAbove()
{
    std::array<CodeByte, countAbove()> t{};
    size_t n = 0;
    for (int i = 0; i < 128; ++i)
        if (kHigh[i] >= kDirectEnd)
            t[n++] = {kHigh[i], uint8_t(0x80 + i)};
    std::sort(t.begin(), t.end(), [](CodeByte a, CodeByte b) { return a.cp < b.cp; });
    return t;
}
constexpr auto kAbove = makeAbove();

// Returns the byte of a code point, or -1 when Windows-1250 has none.
int encode(uint32_t cp)
{
    if (cp < 0x80)
        return int(cp);
    if (cp < kDirectEnd)
        return kDirect[cp - 0x80] ? kDirect[cp - 0x80] : -1;
    auto it = std::lower_bound(kAbove.begin(), kAbove.end(), cp, [](CodeByte e, uint32_t v) { return e.cp < v; });
    return it != kAbove.end() && it->cp == cp ? it->byte : -1;
}

constexpr std::array<char, 256> makeCase(bool upper)
{
    std::array<char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = char(i);
    auto pair = [&](int lowerByte, int upperByte) {
        if (upper)
            t[lowerByte] = char(upperByte);
        else
            t[upperByte] = char(lowerByte);
    };
    for (int c = 'a'; c <= 'z'; ++c)
        pair(c, c - 32);
    // š ś ť ž ź ł ą ş ľ ż, then à..þ against À..Þ except ÷ and × (0xF7, 0xD7).
    constexpr std::array<std::array<int, 2>, 10> extra = {{{0x9A, 0x8A}, {0x9C, 0x8C}, {0x9D, 0x8D}, {0x9E, 0x8E},
                                                           {0x9F, 0x8F}, {0xB3, 0xA3}, {0xB9, 0xA5}, {0xBA, 0xAA},
                                                           {0xBE, 0xBC}, {0xBF, 0xAF}}};
    for (auto& e : extra)
        pair(e[0], e[1]);
    for (int c = 0xE0; c <= 0xFE; ++c)
        if (c != 0xF7)
            pair(c, c - 0x20);
    return t;
}
constexpr auto kUpper = makeCase(true);
constexpr auto kLower = makeCase(false);

inline bool isCont(unsigned char b) { return (b & 0xC0) == 0x80; }

} // namespace

std::string cp1250ToUtf8(std::string_view in)
{
    size_t n = 0;
    for (unsigned char b : in)
        n += kUtf8Forms[b].len;
    std::string out(n, '\0');
    char* o = out.data();
    for (unsigned char b : in) {
        const Utf8Form& f = kUtf8Forms[b];
        o[0] = f.bytes[0];
        if (f.len > 1) {
            o[1] = f.bytes[1];
            if (f.len > 2)
                o[2] = f.bytes[2];
        }
        o += f.len;
    }
    return out;
}

namespace {

// Decodes the character at p. True with its code point and p past it; false for a maximal
// malformed subsequence, with p past it (the offending byte starts the next character).
bool decodeUtf8(const unsigned char*& p, const unsigned char* end, uint32_t& cp)
{
    const unsigned char b = *p++;
    if (b < 0x80) {
        cp = b;
        return true;
    }
    // Length and the range of the second byte for each lead byte; the narrowed ranges after
    // E0, ED, F0 and F4 exclude overlong forms, surrogates and code points above U+10FFFF.
    int len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    cp = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        cp = b & 0x0F;
        if (b == 0xE0)
            lo = 0xA0;
        else if (b == 0xED)
            hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        cp = b & 0x07;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F;
    }
    if (len == 0) // stray continuation byte or a lead byte that never starts a valid sequence
        return false;
    for (int i = 1; i < len; ++i) {
        if (p == end || (i == 1 ? (*p < lo || *p > hi) : !isCont(*p)))
            return false;
        cp = (cp << 6) | (*p++ & 0x3F);
    }
    return true;
}

} // namespace

std::string utf8ToCp1250(std::string_view in, char replacement)
{
    std::string out;
    out.reserve(in.size());
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* end = p + in.size();
    while (p < end) {
        uint32_t cp = 0;
        const int byte = decodeUtf8(p, end, cp) ? encode(cp) : -1;
        out.push_back(byte < 0 ? replacement : char(byte));
    }
    return out;
}

size_t utf8ToCp1250Exact(std::string_view in, std::string& out)
{
    out.clear();
    out.reserve(in.size());
    const auto* begin = reinterpret_cast<const unsigned char*>(in.data());
    const auto* p = begin;
    const auto* end = p + in.size();
    while (p < end) {
        const auto* at = p;
        uint32_t cp = 0;
        const int byte = decodeUtf8(p, end, cp) ? encode(cp) : -1;
        if (byte < 0)
            return size_t(at - begin);
        out.push_back(char(byte));
    }
    return std::string_view::npos;
}

bool isValidUtf8(std::string_view in)
{
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* end = p + in.size();
    uint32_t cp = 0;
    while (p < end)
        if (!decodeUtf8(p, end, cp))
            return false;
    return true;
}

char ansiUpperChar(char c) { return kUpper[static_cast<unsigned char>(c)]; }
char ansiLowerChar(char c) { return kLower[static_cast<unsigned char>(c)]; }

std::string ansiUpperCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = ansiUpperChar(c);
    return out;
}

std::string ansiLowerCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = ansiLowerChar(c);
    return out;
}

int ansiCompareText(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(ansiUpperChar(a[i]));
        const auto y = static_cast<unsigned char>(ansiUpperChar(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace platform
