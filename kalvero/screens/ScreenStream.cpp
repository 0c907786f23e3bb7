/*
 * Reads and writes the binary component streams that screen records are made of. Reading is a
 * recursive descent over a ByteReader: Component reads an optional prefix, two short names, a
 * property list and its child components, and each list ends at a vaNull byte. Value decodes one
 * typed value and recurses for lists and collections, with depth checked against kMaxDepth. Every
 * short read or unknown type leaves through Damaged as ScreenStreamError, which ReadScreensFile
 * catches so the records before the damage are kept. Writing mirrors the reader byte for byte, and
 * StreamValue's factories choose the stored type for values made in code.
 */
#include "kalvero/screens/ScreenStream.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/ansi/Cp1250.h"
#include "platform/binio/ByteStream.h"

namespace kalvero::screens {

namespace {

// Screens nest panels and charts a few levels deep; a file that nests far deeper is damaged.
constexpr int kMaxDepth = 64;

// Marked noreturn so the switch cases below that call it need no break; every read failure in this
// file leaves through it as ScreenStreamError.
[[noreturn]] void Damaged(const std::string& what) { throw ScreenStreamError(what); }

// Reads one byte or fails, so callers never see a value the stream did not hold.
uint8_t Byte(platform::ByteReader& in)
{
    uint8_t b = 0;
    if (!in.u8(b))
        Damaged("rekord kończy się przedwcześnie");
    return b;
}

uint8_t Peek(platform::ByteReader& in)
{
    // Reads through a copy, leaving this reader's position where it was; the loops below use it to
    // find the vaNull that ends a list without consuming it.
    platform::ByteReader copy = in;
    return Byte(copy);
}

std::string Bytes(platform::ByteReader& in, size_t n)
{
    // Checked before the string is allocated, so a damaged length field such as 0xFFFFFFFF fails
    // here instead of reserving gigabytes.
    if (n > in.remaining())
        Damaged("rekord kończy się przedwcześnie");
    std::string s(n, '\0');
    in.bytes(s.data(), n);
    return s;
}

uint32_t Length(platform::ByteReader& in)
{
    uint32_t n = 0;
    if (!in.u32(n))
        Damaged("rekord kończy się przedwcześnie");
    return n;
}

// Copies sizeof(T) stored bytes into T as they lie, so the value is taken in the host's byte
// order.
template <typename T> T Fixed(platform::ByteReader& in)
{
    T v{};
    const std::string b = Bytes(in, sizeof(T));
    std::memcpy(&v, b.data(), sizeof(T));
    return v;
}

// A length byte and then that many bytes, so a short text holds at most 255 bytes.
std::string ShortText(platform::ByteReader& in) { return Bytes(in, Byte(in)); }

StreamValue Value(platform::ByteReader& in, int depth);

std::vector<StreamProperty> PropertyList(platform::ByteReader& in, int depth)
{
    std::vector<StreamProperty> props;
    // A property name starts with its length byte, so a zero length reads as vaNull and ends the
    // list; a stored property can never have an empty name.
    while (Peek(in) != vaNull) {
        StreamProperty p;
        p.name = ShortText(in);
        p.value = Value(in, depth + 1);
        props.push_back(std::move(p));
    }
    // Consumes the vaNull terminator that Peek only looked at.
    Byte(in);
    return props;
}

StreamValue Value(platform::ByteReader& in, int depth)
{
    // Checked on entry, so a stream that nests lists or collections past kMaxDepth fails before
    // the recursion can exhaust the stack.
    if (depth > kMaxDepth)
        Damaged("wartości są zagnieżdżone zbyt głęboko");
    StreamValue v;
    v.type = Byte(in);
    switch (v.type) {
    // vaNull only ever ends a list; as a value's own type it means the stream is damaged.
    case vaNull: Damaged("brak wartości");
    case vaList:
        while (Peek(in) != vaNull)
            v.list.push_back(Value(in, depth + 1));
        Byte(in);
        break;
    case vaInt8: v.integer = Fixed<int8_t>(in); break;
    case vaInt16: v.integer = Fixed<int16_t>(in); break;
    case vaInt32: v.integer = Fixed<int32_t>(in); break;
    case vaInt64: v.integer = Fixed<int64_t>(in); break;
    // Currency keeps its raw scaled integer here; Number divides it by 10000.
    case vaCurrency: v.integer = Fixed<int64_t>(in); break;
    case vaExtended: {
        // The ten bytes are kept as read so writing gives them back unchanged, while number holds
        // the converted double for reading code.
        const std::string b = Bytes(in, 10);
        std::memcpy(v.extended.data(), b.data(), 10);
        v.number = ExtendedToDouble(v.extended);
        break;
    }
    // The stored bytes are kept as well: a signalling NaN would not survive a conversion.
    case vaSingle: {
        v.bytes = Bytes(in, 4);
        float f = 0;
        std::memcpy(&f, v.bytes.data(), 4);
        v.number = f;
        break;
    }
    case vaDate: case vaDouble:
        // Date and double share the 8-byte layout, and their bytes are kept for the same reason as
        // for vaSingle.
        v.bytes = Bytes(in, 8);
        std::memcpy(&v.number, v.bytes.data(), 8);
        break;
    case vaString: v.bytes = ShortText(in); break;
    case vaIdent: v.bytes = ShortText(in); break;
    // A 32-bit length and then the bytes; Bytes rejects lengths that run past the end of the
    // record.
    case vaLString: case vaUTF8String: case vaBinary: v.bytes = Bytes(in, Length(in)); break;
    case vaWString: {
        // This length counts UTF-16 units of two bytes each.
        const uint32_t units = Length(in);
        // Compared against half of what remains, so a bad count is rejected before it is doubled.
        if (units > in.remaining() / 2)
            Damaged("rekord kończy się przedwcześnie");
        v.bytes = Bytes(in, size_t(units) * 2);
        break;
    }
    // These types carry nothing beyond the type byte.
    case vaFalse: case vaTrue: case vaNil: break;
    case vaSet:
        // Members are short texts ending at an empty one, so a zero length byte ends the set.
        for (std::string m = ShortText(in); !m.empty(); m = ShortText(in))
            v.set.push_back(std::move(m));
        break;
    case vaCollection:
        while (Peek(in) != vaNull) {
            CollectionItem item;
            const uint8_t next = Peek(in);
            // An item may be preceded by an integer giving its order; only the three small integer
            // types are recognised here, and anything else must be the item's vaList.
            if (next == vaInt8 || next == vaInt16 || next == vaInt32)
                item.order = Value(in, depth + 1);
            if (Byte(in) != vaList)
                Damaged("element kolekcji nie zaczyna się od listy");
            item.properties = PropertyList(in, depth + 1);
            v.items.push_back(std::move(item));
        }
        Byte(in);
        break;
    // The type byte goes into the message, so a damaged record's report names the byte that was
    // not understood.
    default: Damaged("nieznany typ wartości " + std::to_string(v.type));
    }
    return v;
}

StreamComponent Component(platform::ByteReader& in, int depth)
{
    if (depth > kMaxDepth)
        Damaged("komponenty są zagnieżdżone zbyt głęboko");
    StreamComponent c;
    const uint8_t first = Peek(in);
    // A first byte in 0xF0..0xFF is taken as a prefix byte, not as the length of the class name.
    if ((first & 0xF0) == 0xF0) {
        c.prefix = Byte(in);
        // Flag 2 means a child position value follows the prefix.
        if (c.prefix & 2)
            c.childPosition = Value(in, depth + 1);
    }
    c.className = ShortText(in);
    c.name = ShortText(in);
    // Passed depth, not depth + 1, because PropertyList adds one for each value it reads.
    c.properties = PropertyList(in, depth);
    // Children are whole components, read until the vaNull that closes this component.
    while (Peek(in) != vaNull)
        c.children.push_back(Component(in, depth + 1));
    Byte(in);
    return c;
}

// --- Writing ---------------------------------------------------------------------------------

void PutShort(platform::ByteWriter& out, std::string_view s)
{
    // The length must fit the single length byte, so longer names are refused.
    if (s.size() > 255)
        throw ScreenStreamError("nazwa jest dłuższa niż 255 bajtów");
    out.u8(static_cast<uint8_t>(s.size()));
    out.bytes(s.data(), s.size());
}

void PutValue(platform::ByteWriter& out, const StreamValue& v);

void PutProperties(platform::ByteWriter& out, const std::vector<StreamProperty>& props)
{
    for (const StreamProperty& p : props) {
        PutShort(out, p.name);
        PutValue(out, p.value);
    }
    // The vaNull that PropertyList reads as the end of the list.
    out.u8(vaNull);
}

void PutValue(platform::ByteWriter& out, const StreamValue& v)
{
    // The type byte comes first for every type, including those with no contents.
    out.u8(v.type);
    switch (v.type) {
    case vaList:
        for (const StreamValue& x : v.list)
            PutValue(out, x);
        out.u8(vaNull);
        break;
    // The narrowing casts keep only the low bits, so an integer outside the type's range is stored
    // wrapped; StreamValue::Int picks a type wide enough.
    case vaInt8: out.u8(static_cast<uint8_t>(static_cast<int8_t>(v.integer))); break;
    case vaInt16: out.i16(static_cast<int16_t>(v.integer)); break;
    case vaInt32: out.i32(static_cast<int32_t>(v.integer)); break;
    // Two 32-bit halves, the low half first.
    case vaInt64: case vaCurrency: {
        const uint64_t u = static_cast<uint64_t>(v.integer);
        out.u32(static_cast<uint32_t>(u));
        out.u32(static_cast<uint32_t>(u >> 32));
        break;
    }
    case vaExtended: out.bytes(v.extended.data(), 10); break;
    case vaSingle:
        // Values read from a stream keep their stored bytes and write them back exactly, NaN
        // payloads included; values made in code have empty bytes and are converted from number.
        if (v.bytes.size() == 4)
            out.bytes(v.bytes.data(), 4);
        else
            out.f32(static_cast<float>(v.number));
        break;
    case vaDate: case vaDouble:
        if (v.bytes.size() == 8)
            out.bytes(v.bytes.data(), 8);
        else
            out.f64(v.number);
        break;
    case vaString: case vaIdent: PutShort(out, v.bytes); break;
    case vaLString: case vaUTF8String: case vaBinary:
        out.u32(static_cast<uint32_t>(v.bytes.size()));
        out.bytes(v.bytes.data(), v.bytes.size());
        break;
    case vaWString:
        // The count is in UTF-16 units, and an odd trailing byte, which makes no whole unit, is
        // left out so the count and the bytes agree.
        out.u32(static_cast<uint32_t>(v.bytes.size() / 2));
        out.bytes(v.bytes.data(), v.bytes.size() & ~size_t(1));
        break;
    case vaSet:
        for (const std::string& m : v.set)
            PutShort(out, m);
        // An empty member name ends the set, as the reader expects.
        out.u8(0);
        break;
    case vaCollection:
        for (const CollectionItem& item : v.items) {
            // The order value is written only when present; the reader recognises it only as one
            // of the three small integer types.
            if (item.order)
                PutValue(out, *item.order);
            out.u8(vaList);
            PutProperties(out, item.properties);
        }
        out.u8(vaNull);
        break;
    case vaNull: throw ScreenStreamError("nie można zapisać pustej wartości");
    default: break; // vaFalse, vaTrue, vaNil: the type byte alone
    }
}

void PutComponent(platform::ByteWriter& out, const StreamComponent& c)
{
    // A prefix of 0 means none; the reader only takes a first byte of 0xF0 and above as a prefix.
    if (c.prefix) {
        out.u8(c.prefix);
        // The position follows the prefix only when flag 2 is set and a value is present.
        if ((c.prefix & 2) && c.childPosition)
            PutValue(out, *c.childPosition);
    }
    PutShort(out, c.className);
    PutShort(out, c.name);
    PutProperties(out, c.properties);
    for (const StreamComponent& child : c.children)
        PutComponent(out, child);
    out.u8(vaNull);
}

// Encodes one code point as one to four bytes chosen by its range; for example 0xE9 is below 0x800
// and becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, uint32_t cp)
{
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

// UTF-16 code units of a UTF-8 text; malformed bytes count as one unit each.
std::u16string Utf8ToUtf16(std::string_view s)
{
    std::u16string w;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<uint8_t>(s[i]);
        uint32_t cp = b;
        size_t n = 1;
        // The lead byte's range picks the sequence length without checking the continuation bytes;
        // a lead byte too near the end falls to a shorter form that still fits, or is taken as its
        // own value.
        if (b >= 0xF0 && i + 3 < s.size()) {
            cp = ((b & 7u) << 18) | ((s[i + 1] & 63u) << 12) | ((s[i + 2] & 63u) << 6) | (s[i + 3] & 63u);
            n = 4;
        } else if (b >= 0xE0 && i + 2 < s.size()) {
            cp = ((b & 15u) << 12) | ((s[i + 1] & 63u) << 6) | (s[i + 2] & 63u);
            n = 3;
        } else if (b >= 0xC0 && i + 1 < s.size()) {
            cp = ((b & 31u) << 6) | (s[i + 1] & 63u);
            n = 2;
        }
        // Code points above 0xFFFF become a surrogate pair: 0x1F600 minus 0x10000 is 0xF600,
        // giving 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            w.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            w.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            w.push_back(static_cast<char16_t>(cp));
        }
        i += n;
    }
    return w;
}

} // namespace

// --- StreamValue ---------------------------------------------------------------------------------

bool StreamValue::IsInteger() const
{
    return type == vaInt8 || type == vaInt16 || type == vaInt32 || type == vaInt64;
}

bool StreamValue::IsFloat() const
{
    // vaCurrency counts as floating-point here but not in IsInteger, so Integer() gives nothing
    // for it.
    return type == vaExtended || type == vaSingle || type == vaDouble || type == vaDate || type == vaCurrency;
}

bool StreamValue::IsText() const
{
    return type == vaString || type == vaLString || type == vaUTF8String || type == vaWString;
}

std::optional<int64_t> StreamValue::Integer() const
{
    if (IsInteger())
        return integer;
    return std::nullopt;
}

std::optional<double> StreamValue::Number() const
{
    if (IsInteger())
        return static_cast<double>(integer);
    // Tested before IsFloat, which also accepts vaCurrency, so a currency's raw integer is scaled:
    // 12345 gives 1.2345.
    if (type == vaCurrency)
        return static_cast<double>(integer) / 10000.0;
    if (IsFloat())
        return number;
    return std::nullopt;
}

std::optional<std::string> StreamValue::Text() const
{
    switch (type) {
    // vaIdent is not a text here, so identifiers give nothing.
    case vaString: case vaLString: return platform::cp1250ToUtf8(bytes);
    case vaUTF8String: return bytes;
    case vaWString: return Utf16LeToUtf8(bytes);
    default: return std::nullopt;
    }
}

StreamValue StreamValue::Int(int64_t n)
{
    StreamValue v;
    v.integer = n;
    // The narrowest type that holds n: 100 is vaInt8, 200 exceeds 127 and becomes vaInt16, 70000
    // becomes vaInt32.
    if (n >= INT8_MIN && n <= INT8_MAX)
        v.type = vaInt8;
    else if (n >= INT16_MIN && n <= INT16_MAX)
        v.type = vaInt16;
    else if (n >= INT32_MIN && n <= INT32_MAX)
        v.type = vaInt32;
    else
        v.type = vaInt64;
    return v;
}

StreamValue StreamValue::Float(double d)
{
    StreamValue v;
    // Every double is stored as a 10-byte extended, and number is kept as well so reading the
    // value back needs no conversion.
    v.type = vaExtended;
    v.extended = DoubleToExtended(d);
    v.number = d;
    return v;
}

StreamValue StreamValue::Str(std::string_view utf8)
{
    StreamValue v;
    const std::u16string units = Utf8ToUtf16(utf8);
    // Picks the shorter stored form: the UTF-8 bytes when they are fewer than the UTF-16 bytes.
    // "abc" has 3 bytes against 6 and stays a byte string; a two-character CJK text has 6 bytes
    // against 4 and becomes vaWString.
    if (utf8.size() < units.size() * 2) {
        const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; });
        // Pure ASCII is stored as an ANSI string, short or long by the 255-byte limit of a short
        // text; any byte at or above 0x80 makes it vaUTF8String.
        v.type = !ascii ? vaUTF8String : utf8.size() < 256 ? vaString : vaLString;
        v.bytes = std::string(utf8);
    } else {
        v.type = vaWString;
        for (char16_t u : units) {
            // Each UTF-16 unit is stored little-endian, low byte first.
            v.bytes.push_back(static_cast<char>(u & 0xFF));
            v.bytes.push_back(static_cast<char>(u >> 8));
        }
    }
    return v;
}

StreamValue StreamValue::Ident(std::string_view name)
{
    StreamValue v;
    v.type = vaIdent;
    v.bytes = std::string(name);
    return v;
}

StreamValue StreamValue::Bool(bool on)
{
    StreamValue v;
    v.type = on ? vaTrue : vaFalse;
    return v;
}

StreamValue StreamValue::Set(std::vector<std::string> members)
{
    StreamValue v;
    v.type = vaSet;
    v.set = std::move(members);
    return v;
}

StreamValue StreamValue::List(std::vector<StreamValue> values)
{
    StreamValue v;
    v.type = vaList;
    v.list = std::move(values);
    return v;
}

StreamValue StreamValue::Binary(std::string data)
{
    StreamValue v;
    v.type = vaBinary;
    v.bytes = std::move(data);
    return v;
}

const StreamValue* StreamComponent::Find(std::string_view property) const
{
    // A linear search in which, with duplicate names, the first one wins; the pointer stays valid
    // only while properties is not changed.
    for (const StreamProperty& p : properties)
        if (p.name == property)
            return &p.value;
    return nullptr;
}

std::string StreamComponent::TextOf(std::string_view property) const
{
    const StreamValue* v = Find(property);
    if (!v)
        return {};
    // Non-text values also give an empty string, so an empty result does not tell an absent
    // property from an empty one.
    return v->Text().value_or(std::string());
}

// --- Streams and records ---------------------------------------------------------------------------

StreamComponent ReadComponentStream(platform::ByteReader& in)
{
    char sig[4];
    // Fails when the four bytes cannot be read or are not the signature.
    if (!in.bytes(sig, 4) || std::memcmp(sig, "TPF0", 4) != 0)
        Damaged("brak sygnatury strumienia komponentu");
    return Component(in, 0);
}

void WriteComponentStream(platform::ByteWriter& out, const StreamComponent& root)
{
    out.bytes("TPF0", 4);
    PutComponent(out, root);
}

ScreenRecord ReadScreenRecord(platform::ByteReader& in)
{
    ScreenRecord record;
    record.pageControl = ReadComponentStream(in);
    // Reads as many page streams as the page control's stream has children, so the first stream
    // fixes the count.
    for (size_t i = 0; i < record.pageControl.children.size(); ++i)
        record.pages.push_back(ReadComponentStream(in));
    return record;
}

void WriteScreenRecord(platform::ByteWriter& out, const ScreenRecord& record)
{
    WriteComponentStream(out, record.pageControl);
    // Writes every entry of pages; for the record to read back, pages must hold as many streams as
    // pageControl has children.
    for (const StreamComponent& page : record.pages)
        WriteComponentStream(out, page);
}

ScreensFile ReadScreensFile(std::span<const uint8_t> bytes)
{
    ScreensFile file;
    platform::ByteReader in(bytes);
    // Reads records back to back until every byte is used.
    while (in.pos() < in.size()) {
        const size_t start = in.pos();
        try {
            file.records.push_back(ReadScreenRecord(in));
        } catch (const ScreenStreamError& e) {
            file.damage = ScreensFile::Damage{file.records.size(), start, e.what()};
            break;
        }
    }
    return file;
}

// --- Extended precision ------------------------------------------------------------------------------

double ExtendedToDouble(const std::array<uint8_t, 10>& x)
{
    uint64_t mant = 0;
    // Bytes 0 to 7 are the 64-bit mantissa, little-endian, with an explicit integer bit at bit 63;
    // bytes 8 and 9 hold the sign and a 15-bit exponent biased by 16383.
    for (int i = 7; i >= 0; --i)
        mant = (mant << 8) | x[i];
    const unsigned se = x[8] | (unsigned(x[9]) << 8);
    const bool negative = se & 0x8000;
    const int exp = static_cast<int>(se & 0x7FFF);
    const uint64_t sign = negative ? (uint64_t(1) << 63) : 0;
    if (exp == 0x7FFF) {
        // The shift drops the integer bit, so an all-zero fraction is infinity whether or not that
        // bit is set.
        if ((mant << 1) == 0)
            return std::bit_cast<double>(sign | 0x7FF0000000000000ull);
        // NaN: keep the top payload bits and make sure it stays a NaN.
        const uint64_t payload = (mant << 1) >> 12;
        // The payload is forced nonzero because an all-ones exponent with a zero fraction would be
        // infinity.
        return std::bit_cast<double>(sign | 0x7FF0000000000000ull | (payload ? payload : 1));
    }
    // A zero mantissa is a zero of the stored sign, whatever the exponent.
    if (mant == 0)
        return std::bit_cast<double>(sign);
    // Normalise, so the integer bit is set (pseudo-denormals and unnormals).
    int e = (exp == 0 ? 1 : exp) - 16383;
    const int lead = std::countl_zero(mant);
    mant <<= lead;
    e -= lead;
    // The value is mant * 2^(e - 63) with bit 63 of mant set.
    int shift; // bits of mant dropped
    uint64_t biased;
    if (e > 1023)
        return std::bit_cast<double>(sign | 0x7FF0000000000000ull);
    // In the normal range the 11 low bits that a 52-bit fraction cannot hold are dropped; 1.0
    // gives kept = 2^52, rest 0, biased 1023.
    if (e >= -1022) {
        shift = 11;
        biased = static_cast<uint64_t>(e + 1023);
    } else {
        // Below the normal range the extra shift moves the value into subnormal position; past 64
        // bits the value is below half the smallest subnormal and rounds to zero.
        shift = 11 + (-1022 - e);
        biased = 0;
        if (shift > 64)
            return std::bit_cast<double>(sign);
    }
    uint64_t kept = shift >= 64 ? 0 : (mant >> shift);
    const uint64_t rest = shift >= 64 ? mant : (mant & ((uint64_t(1) << shift) - 1));
    const uint64_t halfway = uint64_t(1) << (shift - 1);
    // Rounds to nearest, ties to even: a rest above half rounds up, and exactly half rounds up
    // only when kept is odd.
    if (rest > halfway || (rest == halfway && (kept & 1)))
        ++kept;
    uint64_t bits;
    if (biased) {
        if (kept >> 53) { // the rounding carried into a new bit
            kept >>= 1;
            ++biased;
            if (biased >= 0x7FF)
                return std::bit_cast<double>(sign | 0x7FF0000000000000ull);
        }
        // The mask drops bit 52, the implicit leading bit of a normal double.
        bits = (biased << 52) | (kept & ((uint64_t(1) << 52) - 1));
    } else {
        bits = kept; // subnormal; a carry into bit 52 makes it the smallest normal, as it should
    }
    return std::bit_cast<double>(sign | bits);
}

std::array<uint8_t, 10> DoubleToExtended(double v)
{
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    const bool negative = bits >> 63;
    const int exp = static_cast<int>((bits >> 52) & 0x7FF);
    uint64_t frac = bits & ((uint64_t(1) << 52) - 1);
    unsigned se = 0;
    uint64_t mant = 0;
    // Infinities and NaNs get the all-ones exponent, the integer bit and the fraction moved to the
    // top, so a NaN keeps its payload.
    if (exp == 0x7FF) {
        se = 0x7FFF;
        mant = (uint64_t(1) << 63) | (frac << 11);
    } else if (exp == 0) {
        if (frac != 0) {
            // A subnormal double is normalised: the smallest, frac 1, has 63 leading zeros, so
            // lead is 52 and the exponent field is 16383 - 1074 = 15309.
            const int lead = std::countl_zero(frac) - 11; // shift that puts the top bit at 52
            frac <<= lead;
            se = static_cast<unsigned>(-1022 - lead + 16383);
            mant = frac << 11;
        }
    } else {
        // Rebiases the exponent from 1023 to 16383 and makes the implicit bit explicit; all 52
        // fraction bits fit, so nothing is rounded.
        se = static_cast<unsigned>(exp - 1023 + 16383);
        mant = (uint64_t(1) << 63) | (frac << 11);
    }
    // Applies to zero too, so -0.0 keeps its sign.
    if (negative)
        se |= 0x8000;
    std::array<uint8_t, 10> x{};
    for (int i = 0; i < 8; ++i)
        x[i] = static_cast<uint8_t>(mant >> (8 * i));
    x[8] = static_cast<uint8_t>(se);
    x[9] = static_cast<uint8_t>(se >> 8);
    return x;
}

std::string Utf16LeToUtf8(std::string_view bytes)
{
    std::string out;
    // An odd trailing byte is ignored.
    const size_t units = bytes.size() / 2;
    auto unit = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[2 * i])) |
               (static_cast<uint32_t>(static_cast<uint8_t>(bytes[2 * i + 1])) << 8);
    };
    for (size_t i = 0; i < units; ++i) {
        uint32_t cp = unit(i);
        // A high surrogate combines with a following low one: 0xD83D 0xDE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600. An unpaired surrogate is encoded on its own as three bytes.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(++i) - 0xDC00);
        AppendUtf8(out, cp);
    }
    return out;
}

} // namespace kalvero::screens
