#pragma once
// The binary component streams that screen records are made of ("TPF0", then one component:
// class name, component name, property list, child list) and the screens file, a plain
// sequence of screen records.
//
// This layer knows no element class: it reads a stream into a tree of components whose
// property values keep their stored type and bytes, and writes such a tree back byte for
// byte. The element classes (ElementClasses.h) turn trees into widgets and back. No widgets
// here, so the tools and the fuzz targets use it alone.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class ByteReader;
class ByteWriter;
} // namespace platform

namespace kalvero::screens {

enum ValueType : uint8_t {
    vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaExtended = 5, vaString = 6,
    vaIdent = 7, vaFalse = 8, vaTrue = 9, vaBinary = 10, vaSet = 11, vaLString = 12, vaNil = 13,
    vaCollection = 14, vaSingle = 15, vaCurrency = 16, vaDate = 17, vaWString = 18, vaInt64 = 19,
    vaUTF8String = 20, vaDouble = 21,
};

// A damaged, truncated or too deeply nested stream.
class ScreenStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CollectionItem;

// One stored value: its type byte and its contents as stored, so writing it gives the same
// bytes again.
struct StreamValue {
    uint8_t type = vaNull;
    int64_t integer = 0;                // vaInt8/16/32/64, vaCurrency (raw, 1/10000 units)
    std::array<uint8_t, 10> extended{}; // vaExtended, as stored
    double number = 0;                  // vaExtended (converted), vaSingle, vaDate, vaDouble
    // vaString/vaLString: ANSI bytes; vaUTF8String: UTF-8; vaWString: UTF-16LE bytes;
    // vaIdent: the identifier; vaBinary: the data; vaSingle, vaDate, vaDouble: as stored.
    std::string bytes;
    std::vector<std::string> set;       // vaSet: member names
    std::vector<StreamValue> list;      // vaList
    std::vector<CollectionItem> items;  // vaCollection

    bool IsInteger() const;
    bool IsFloat() const;
    bool IsText() const;
    bool IsBool() const { return type == vaFalse || type == vaTrue; }
    // An integer value, or nothing for other types.
    std::optional<int64_t> Integer() const;
    // A number of any numeric type (integers included), or nothing.
    std::optional<double> Number() const;
    // A text of any text type as UTF-8 (ANSI texts decoded from Windows-1250), or nothing.
    std::optional<std::string> Text() const;

    // The value that the writer stores for these: the shortest integer type that holds n;
    // every floating-point number as a 10-byte extended; texts by the string-type rule.
    static StreamValue Int(int64_t n);
    static StreamValue Float(double v);
    static StreamValue Str(std::string_view utf8);
    static StreamValue Ident(std::string_view name);
    static StreamValue Bool(bool on);
    static StreamValue Set(std::vector<std::string> members);
    static StreamValue List(std::vector<StreamValue> values);
    static StreamValue Binary(std::string data);
};

struct StreamProperty {
    std::string name; // nested properties carry their path: "Font.Name"
    StreamValue value;
};

struct CollectionItem {
    std::optional<StreamValue> order; // an integer before the item's list, when stored
    std::vector<StreamProperty> properties;
};

struct StreamComponent {
    // The prefix byte (0xF0 plus flags) of inherited or inline components; 0 when absent.
    uint8_t prefix = 0;
    std::optional<StreamValue> childPosition; // stored when the prefix flags hold 2
    std::string className;
    std::string name;
    std::vector<StreamProperty> properties;
    std::vector<StreamComponent> children;

    const StreamValue* Find(std::string_view property) const;
    // A text property as UTF-8; empty when absent or not a text.
    std::string TextOf(std::string_view property) const;
};

// Reads one component stream at the reader's position; throws ScreenStreamError.
StreamComponent ReadComponentStream(platform::ByteReader& in);
// Writes "TPF0" and the component.
void WriteComponentStream(platform::ByteWriter& out, const StreamComponent& root);

// One screen window: the page control with its pages as children, then one stream per page
// holding the page's elements.
struct ScreenRecord {
    StreamComponent pageControl;
    std::vector<StreamComponent> pages;
};

// Reads one screen record: the page control's stream, then one stream per page it created.
// Throws ScreenStreamError; the reader's position is then undefined.
ScreenRecord ReadScreenRecord(platform::ByteReader& in);
void WriteScreenRecord(platform::ByteWriter& out, const ScreenRecord& record);

// A whole screens file: the records read until the end, and where reading stopped when a
// record is damaged (the records before it stay).
struct ScreensFile {
    std::vector<ScreenRecord> records;
    struct Damage {
        size_t record = 0; // index of the damaged record, from 0
        size_t offset = 0; // where that record starts in the file
        std::string what;
    };
    std::optional<Damage> damage;
};
ScreensFile ReadScreensFile(std::span<const uint8_t> bytes);

// The 10-byte extended-precision number as a double, rounded to nearest even; out-of-range
// magnitudes become infinities or zeros, NaNs stay NaNs.
double ExtendedToDouble(const std::array<uint8_t, 10>& x);
// The exact extended form of a double.
std::array<uint8_t, 10> DoubleToExtended(double v);

// Texts in UTF-8 of a text value's stored bytes.
std::string Utf16LeToUtf8(std::string_view bytes);

} // namespace kalvero::screens
