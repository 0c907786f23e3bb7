#include "kalvero/screens/ScreenStream.h"

#include <algorithm>
#include <cstring>

#include "platform/ansi/Cp1250.h"
#include "platform/binio/ByteStream.h"

namespace kalvero::screens {

namespace {

// Screens nest panels and charts a few levels deep; a file that nests far deeper is damaged.
constexpr int kMaxDepth = 64;

enum ValueType : uint8_t {
    vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaExtended = 5, vaString = 6,
    vaIdent = 7, vaFalse = 8, vaTrue = 9, vaBinary = 10, vaSet = 11, vaLString = 12, vaNil = 13,
    vaCollection = 14, vaSingle = 15, vaCurrency = 16, vaDate = 17, vaWString = 18, vaInt64 = 19,
    vaUTF8String = 20, vaDouble = 21,
};

[[noreturn]] void Damaged(const char* what) { throw ScreenStreamError(what); }

uint8_t Byte(platform::ByteReader& in)
{
    uint8_t b = 0;
    if (!in.u8(b))
        Damaged("screen record ends early");
    return b;
}

uint8_t Peek(platform::ByteReader& in)
{
    if (in.atEnd())
        Damaged("screen record ends early");
    uint8_t b = 0;
    platform::ByteReader copy = in;
    copy.u8(b);
    return b;
}

void Skip(platform::ByteReader& in, size_t n)
{
    if (!in.skip(n))
        Damaged("screen record ends early");
}

std::string Bytes(platform::ByteReader& in, size_t n)
{
    if (n > in.remaining())
        Damaged("screen record ends early");
    std::string s(n, '\0');
    in.bytes(s.data(), n);
    return s;
}

uint32_t Length(platform::ByteReader& in)
{
    uint32_t n = 0;
    if (!in.u32(n))
        Damaged("screen record ends early");
    return n;
}

std::string ShortText(platform::ByteReader& in) { return Bytes(in, Byte(in)); }

// Reads a value; returns its text as UTF-8 when it is a text, else empty.
std::string Value(platform::ByteReader& in, int depth)
{
    if (depth > kMaxDepth)
        Damaged("screen record nests too deeply");
    const uint8_t type = Byte(in);
    switch (type) {
    case vaNull: Damaged("unexpected end of list in a screen record");
    case vaList:
        while (Peek(in) != vaNull)
            Value(in, depth + 1);
        Skip(in, 1);
        return {};
    case vaInt8: Skip(in, 1); return {};
    case vaInt16: Skip(in, 2); return {};
    case vaInt32: case vaSingle: Skip(in, 4); return {};
    case vaExtended: Skip(in, 10); return {};
    case vaCurrency: case vaDate: case vaInt64: case vaDouble: Skip(in, 8); return {};
    case vaString: return platform::cp1250ToUtf8(ShortText(in));
    case vaLString: return platform::cp1250ToUtf8(Bytes(in, Length(in)));
    case vaUTF8String: return Bytes(in, Length(in));
    case vaWString: {
        const uint32_t units = Length(in);
        if (units > in.remaining() / 2)
            Damaged("screen record ends early");
        std::u16string w(units, u'\0');
        for (auto& c : w) {
            uint16_t u = 0;
            in.u16(u);
            c = static_cast<char16_t>(u);
        }
        std::string out;
        for (size_t i = 0; i < w.size(); ++i) {
            uint32_t cp = w[i];
            if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000)
                cp = 0x10000 + ((cp - 0xD800) << 10) + (w[++i] - 0xDC00);
            if (cp < 0x80) {
                out.push_back(static_cast<char>(cp));
            } else if (cp < 0x800) {
                out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
                out.push_back(static_cast<char>(0x80 | (cp & 63)));
            } else if (cp < 0x10000) {
                out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
                out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 63)));
                out.push_back(static_cast<char>(0x80 | (cp & 63)));
            } else {
                out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
                out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 63)));
                out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 63)));
                out.push_back(static_cast<char>(0x80 | (cp & 63)));
            }
        }
        return out;
    }
    case vaIdent: ShortText(in); return {};
    case vaFalse: case vaTrue: case vaNil: return {};
    case vaBinary: Skip(in, Length(in)); return {};
    case vaSet:
        while (!ShortText(in).empty()) {
        }
        return {};
    case vaCollection:
        while (Peek(in) != vaNull) {
            // An item may carry its order as an integer before its list.
            const uint8_t next = Peek(in);
            if (next == vaInt8 || next == vaInt16 || next == vaInt32)
                Value(in, depth + 1);
            if (Byte(in) != vaList)
                Damaged("bad collection item in a screen record");
            while (Peek(in) != vaNull) {
                ShortText(in);
                Value(in, depth + 1);
            }
            Skip(in, 1);
        }
        Skip(in, 1);
        return {};
    default: Damaged("unknown value type in a screen record");
    }
}

StreamComponent Component(platform::ByteReader& in, int depth)
{
    if (depth > kMaxDepth)
        Damaged("screen record nests too deeply");
    StreamComponent c;
    const uint8_t first = Peek(in);
    if ((first & 0xF0) == 0xF0) {
        Skip(in, 1);
        if (first & 2)
            Value(in, depth + 1); // child position
    }
    c.className = ShortText(in);
    c.name = ShortText(in);
    while (Peek(in) != vaNull) {
        const std::string prop = ShortText(in);
        std::string text = Value(in, depth + 1);
        if (prop == "Hint")
            c.hint = std::move(text);
        else if (prop == "Caption")
            c.caption = std::move(text);
    }
    Skip(in, 1);
    while (Peek(in) != vaNull)
        c.children.push_back(Component(in, depth + 1));
    Skip(in, 1);
    return c;
}

void PutShort(platform::ByteWriter& out, std::string_view s)
{
    out.u8(static_cast<uint8_t>(s.size()));
    out.bytes(s.data(), s.size());
}

// Plain ASCII as an ANSI text, anything else as UTF-8.
void PutText(platform::ByteWriter& out, std::string_view utf8)
{
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii && utf8.size() < 256) {
        out.u8(vaString);
        PutShort(out, utf8);
    } else if (ascii) {
        out.u8(vaLString);
        out.u32(static_cast<uint32_t>(utf8.size()));
        out.bytes(utf8.data(), utf8.size());
    } else {
        out.u8(vaUTF8String);
        out.u32(static_cast<uint32_t>(utf8.size()));
        out.bytes(utf8.data(), utf8.size());
    }
}

void PutPage(platform::ByteWriter& out, size_t index, const std::string& caption)
{
    PutShort(out, "TPTabSheet");
    PutShort(out, "TabSheet" + std::to_string(index + 1));
    PutShort(out, "Caption");
    PutText(out, caption);
    out.u8(vaNull); // properties
    out.u8(vaNull); // children
}

} // namespace

StreamComponent ReadComponentStream(platform::ByteReader& in)
{
    char sig[4];
    if (!in.bytes(sig, 4) || std::memcmp(sig, "TPF0", 4) != 0)
        Damaged("no component stream signature");
    return Component(in, 0);
}

ScreenRecordInfo ReadScreenRecord(platform::ByteReader& in)
{
    ScreenRecordInfo info;
    info.pageControl = ReadComponentStream(in);
    for (size_t i = 0; i < info.pageControl.children.size(); ++i)
        info.pages.push_back(ReadComponentStream(in));
    return info;
}

void WriteEmptyScreenRecord(platform::ByteWriter& out, const std::string& hint,
                            const std::vector<std::string>& pageCaptions)
{
    out.bytes("TPF0", 4);
    PutShort(out, "TPageControl");
    PutShort(out, "PageControl1");
    PutShort(out, "Hint");
    PutText(out, hint);
    out.u8(vaNull);
    for (size_t i = 0; i < pageCaptions.size(); ++i)
        PutPage(out, i, pageCaptions[i]);
    out.u8(vaNull);
    for (size_t i = 0; i < pageCaptions.size(); ++i) {
        out.bytes("TPF0", 4);
        PutPage(out, i, pageCaptions[i]);
    }
}

} // namespace kalvero::screens
