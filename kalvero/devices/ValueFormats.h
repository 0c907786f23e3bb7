#pragma once
// One descriptor per display format: how a cached raw value is shown and how a typed number
// becomes the raw value written. Both directions sit in one row, so a format cannot be shown
// with one scale and written with another.
#include <string>

#include "kalvero/devices/DriverTables.h"

namespace kalvero {

class TDriver;

// The item a format shows or writes: its row, its type's rule (null: none), and where its
// cache lives for formats that read the rows after it.
struct TFormatSubject {
    const TDriver& driver;
    const TRegisterRow& row;
    const TTypeFormat* rule;
    int group;
    int item;

    // The decimal point that shows this row: the family's hook, else the device's.
    int DecimalPoint() const;
    // The cached raw value k rows on (NoValue past the group's end).
    double Next(int k) const;
    int Type() const { return int(row.type & 0xFF); }
    int Minimum() const { return int(row.scaleOrMin); }
};

// What a meter's window shows for an item with its unit (ValueWithUnit).
enum class TWithUnit : uint8_t {
    Number,      // the raw value, "%0.0f", and the unit
    TextAndUnit, // the parameter text and the unit
    Text,        // the parameter text alone
};

struct TFormatDescriptor {
    TValueFormat format;
    // The text of raw value v (v is a value, never NoValue). List formats put their pick list
    // into `list` when it is not null. A value without an entry leaves the text as it was.
    void (*show)(const TFormatSubject& s, double v, std::string& text, std::string* list);
    // A typed number turned, in place, into the raw value written: wsWritten, or the status
    // that refuses the write (a decimal point the format cannot write).
    int (*toRaw)(const TFormatSubject& s, double& value);
    // A 32-bit value kept as its high word in this row's cache and its low word in the next
    // row's: a write over two registers stores each half in its own row.
    bool wordPair = false;
    TWithUnit withUnit = TWithUnit::Number;
};

const TFormatDescriptor& FormatDescriptor(TValueFormat format);

} // namespace kalvero
