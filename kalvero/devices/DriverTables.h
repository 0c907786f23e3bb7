#pragma once
// The tables that describe one register driver family: its models, measured-variable rows,
// parameter groups, pick lists, value formats, the few switches where families poll
// differently, and a handful of named hooks. The engine (DriverEngine.h) reads nothing else, so
// a new family is a table set plus, at most, a hook or two.
//
// Row and group texts in the tables are UTF-8 literals; the engine converts them to
// Windows-1250 once, before the first object of the family is built (PrepareFamily).
#include <cstdint>
#include <span>

#include "kalvero/devices/Device.h"
#include "kalvero/model/RegisterRow.h"

namespace kalvero {

class TDriver;
class TPort;
class TZmienna;

// Where a family keeps the number of items of a parameter group.
enum class TItemCount : uint8_t {
    LowByte,           // family A: the low byte of the group's model word
    Field,             // family B: the group's item count field
    FieldOrRegisters,  // the item count field, or the register count when that is 0
    Registers,         // the register count itself
};

// How a cached parameter value is shown.
enum class TValueFormat : uint8_t {
    Whole,        // "%0.0f"
    Unsigned,     // truncated to an unsigned 16-bit number, "%0.0f"
    Tenths,       // value x 0.1, "%0.1f"; written x 10
    Hundredths,   // value x 0.01, "%0.2f"; written x 100
    Tenths32,     // high word this row, low word the next row, x 0.1, "%0.1f"
    DecimalPoint, // value / 10^decimal point, 0 to 2 decimals, "????" at 3; written x 10^dp
    FourStep,     // |v| < 1 "%0.3f", < 10 "%0.2f", < 1000 "%0.1f", else "%0.0f"
    TwoStep,      // |v| >= 10 "%0.5g", else "%0.4f"
    Fixed2,       // "%0.2f"
    Fixed4,       // "%0.4f"
    DateTime,     // seconds; EST5EDT local time of (value - 3600 s), "yy/mm/dd hh:nn"
    PickList,     // entry of the type's pick list
};

struct TKindMask {
    int32_t kind;
    uint16_t mask;
};

struct TTypeFormat {
    uint8_t type;
    TValueFormat format;
};

// Named hooks; a null hook takes the engine's default.
struct TDriverHooks {
    // The value of register `reg` in the asynchronous reply, for the variable waiting to be
    // filled (null when none is left). Default: a 16-bit value, unsigned when the waiting
    // variable has data type 1, otherwise signed.
    double (*pollValue)(TDriver& d, TPort& port, int reg, const TZmienna* waiting) = nullptr;
    // The value of register `reg` in a blocking group read. Default: signed 16-bit.
    double (*groupValue)(TDriver& d, TPort& port, int reg) = nullptr;
    // Sees every register value taken from a reply (poll or group read), e.g. a status register
    // that sets the device's decimal point.
    void (*registerSeen)(TDriver& d, int reg, double value) = nullptr;
    // The raw value stored into a variable from the value read for it. Default: unchanged.
    double (*storedValue)(const TDriver& d, const TZmienna& v, double value) = nullptr;
    // Bytes one register number takes in a reply. Default: 2.
    int (*registerBytes)(const TDriver& d, int reg) = nullptr;
};

struct TDriverFamily {
    const char* className;
    std::span<const TKindMask> models;  // kind code -> model mask; other codes give mask 0
    std::span<TRegisterRow> rows;       // measured variables, ascending registers
    std::span<TParamGroup> groups;      // parameter tree
    TItemCount itemCount = TItemCount::LowByte;
    int stride = 100;                   // parameter index = group x stride + item

    // Constructor defaults.
    uint32_t firstRegister = 0;
    int32_t blockCount = 0;
    int32_t blockLimit = 25;
    int16_t decimalPoint = 1;

    // Pick lists: data types listFirst..listLast show list (listBase + type - 10).
    int listBase = 0;
    uint8_t listFirst = 10;
    uint8_t listLast = 26;
    bool listFromMinimum = true;        // entries numbered from the row's minimum, else from 0

    std::span<const TTypeFormat> formats; // display format by data type
    TValueFormat defaultFormat = TValueFormat::Whole;

    const char* dataTypeNames = nullptr;  // CR-separated; null: the dictionary default

    // Poll switches.
    TPollPolicy poll{};                 // disabled and test mode, retries and giving up
    bool stopBelowCursor = true;        // block planning stops at a register below the cursor's
    bool storeEveryVariable = false;    // every variable of a register gets its value

    uint8_t writeFunction = 6;          // Modbus function of parameter writes (6 or 16)

    TDriverHooks hooks{};
};

} // namespace kalvero
