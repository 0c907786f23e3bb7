#pragma once
// The tables that describe one register driver family: its models, measured-variable rows,
// parameter groups, pick lists, value formats, the few switches where families poll
// differently, and a handful of named hooks. The engine (DriverEngine.h) reads nothing else, so
// a new family is a table set plus, at most, a hook or two.
//
// The tables are constant. Row, group and list texts are UTF-8; the engine converts them to
// Windows-1250 where it hands them out.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kalvero/devices/Device.h"
#include "kalvero/model/KindClasses.h"
#include "kalvero/model/RegisterRow.h"

namespace kalvero {

class TDriver;
class TPort;
class TZmienna;

// Flags in the type word of a row, above the model bits (model masks are 16-bit, so these bits
// never take part in a model test).
inline constexpr uint32_t rfReadOnly = 0x01000000u; // item: writes refused with 16
inline constexpr uint32_t rfSecret = 0x02000000u;   // item: a password or security code: shown
                                                     // masked, left out of parameter files, writable
inline constexpr uint32_t rfBit = 0x04000000u;      // item: one bit of its register, the bit number
                                                     // in the row's minimum
inline constexpr uint32_t rfFormatDescription = 0x08000000u; // item: the string-table text is a
                                                     // format whose "%s" takes the literal
// Flags in a group's model word.
inline constexpr uint32_t gfReadOnly = 0x01000000u; // every item of the group is read-only
inline constexpr uint32_t gfVariables = 0x02000000u; // no item rows: item n is the dictionary's n-th
                                                      // variable, shown with its value, never written
inline constexpr uint32_t gfInOrder = 0x04000000u;   // the reply's values go to the rows in order,
                                                      // whatever their registers (bit rows take the
                                                      // value before them)
inline constexpr uint32_t gfNumbered = 0x08000000u;  // item n is described by the first row's text
                                                      // with "%d" = n x its minimum + its maximum

// Where a family keeps the number of items of a parameter group.
enum class TItemCount : uint8_t {
    LowByte,           // family A: the low byte of the group's model word
    Field,             // family B: the group's third field
    FieldOrRegisters,  // the third field, or the register count when that is 0
    Registers,         // the register count itself
};

// What the third 16-bit field of a group means when it is not the item count.
enum class TGroupField : uint8_t {
    ItemCount,     // the item count (see TItemCount); no offset
    ReadOffset,    // added to the first register where the group's read starts; items are
                   // matched and written at their own registers
    ItemOffset,    // added to every item row's register: an item lives at row register + offset;
                   // the read starts at the group's first register as it is
    DeviceOffset,  // added to every device register of the group: the read start and the writes;
                   // items keep their logical registers
    FirstItemOffset, // the item count (see TItemCount); groups share item rows, and an item lives
                     // at row register + (the group's first register - its first row's register)
};

// How a group read spreads the reply over the item rows.
enum class TGroupRead : uint8_t {
    ItemsInOrder,  // register by register, each successive row of that register takes its value
    ByRegister,    // the value at read start + k goes to every row whose register is first + k
    FromFirstItem, // the read starts at the first item row's register; rows take values in order,
                   // each as wide as its type; bit rows take no register of their own and are fed
                   // the current one, or skipped (see TDriverFamily::feedBitItems)
    Placeholders,  // rows take values in order, each as wide as its type; rows hidden by their
                   // model take no register, and a row whose register lies further on skips the
                   // registers before it
    UntilFilled,   // repeated transfers of the register count, each from the first row still
                   // without a value, until every row has one
    FromItemBase,  // the read starts at the group's first register and every value takes the
                   // letter and width of the register area there; the value at offset k goes to
                   // the rows (in order) whose register is the first item's register + k; bit rows
                   // take the value of the row their negative register points back to
    ByRegisterThenEach, // as ByRegister; then every row still without a value is read alone,
                        // one register
};

// How a cached parameter value is shown.
enum class TValueFormat : uint8_t {
    Whole,        // "%0.0f"
    Unsigned,     // truncated to an unsigned 16-bit number, "%0.0f"
    Tenths,       // value x 0.1, "%0.1f"; written x 10
    Hundredths,   // value x 0.01, "%0.2f"; written x 100
    Power,        // value / 10^power with power decimals; written x 10^power
    Tenths32,     // high word this row, low word the next row, x 0.1, "%0.1f"
    Hundredths32, // high word this row, low word the next row, x 0.01, "%0.1f"
    Long32,       // high word this row, low word the next row, "%d"
    Unsigned32,   // high word this row, low word the next row, unsigned, "%u"
    DecimalPoint, // value / 10^decimal point, 0 to 2 decimals, "????" at 3; written x 10^dp
    PointPlaces,  // value / 10^decimal point with as many decimals (0 to 3); written x 10^dp
    OffsetPoint,  // (value - offset) / 10^decimal point, 0 to 2 decimals; written x 10^dp + offset
    FourStep,     // |v| < 1 "%0.3f", < 10 "%0.2f", < 1000 "%0.1f", else "%0.0f"
    TwoStep,      // |v| >= 10 "%0.5g", else "%0.4f"
    Fixed2,       // "%0.2f"
    Fixed4,       // "%0.4f"
    Binary,       // the truncated value in binary digits, no leading zeros
    Bit,          // bit (row minimum) of the value, "%d"
    Field,        // (value >> row minimum) & (2^(row maximum + 1) - 1), "%d"
    BitList,      // bit (row minimum) of the value as the text of the type's list
    FieldList,    // the field of the mask in the row's minimum, as the text of list (row maximum)
    Hex4,         // the value as a 16-bit integer, "0x%.4hx"
    Zero8,        // "%08d"
    Statistics,   // "%0.1f%%  %0.0f/%0.0f": this value, then the values `far` and `near` rows on
    DateTime,     // seconds; EST5EDT local time of (value - 3600 s), "yy/mm/dd hh:nn"
    Date3,        // year, month*100+day, hour*100+minute over this row and the next two
    Hms32,        // seconds: low word this row, high word the next, "%d:%02d:%02d"
    HhMm,         // two bytes, high then low, "%02d:%02d"
    DateDigits,   // yyyymmddhhnn as one number: "yyyy-mm-dd hh:nn"
    PickList,     // entry of the type's pick list
    ListAfterNone, // entry 0 of the type's list is 0 ("none"), entry k the number minimum + k - 1
    UnsignedTenths, // truncated to an unsigned 16-bit number, x 0.1, "%0.1f"; written x 10
    FloatPair,    // this value x 100000 plus the next row's, "%0.1f" (a counter of two floats)
};

// How a parameter text becomes the value written.
enum class TWriteEncoding : uint8_t {
    Number,     // the text as a number, scaled as the format shows it (tenths x 10, power,
                // decimal point, offset), rounded
    PickList,   // the position of the exact text in the type's list
    HhMm,       // "hh:mm": hh x 256 + mm
    MaskBit,    // the position p of the text in the list; (1 << b) << 8 | p << b, b = row minimum
                // (bits 0 to 7)
    MaskField,  // the position e of the text in list (row maximum); mask m = row minimum (within
                // the low byte); (m << 8) | e shifted to m's lowest bit
    BitRmw,     // 0 or 1 (or the list text) into bit (row minimum): read, change, write back
    Binary,     // the text as binary digits
    ReadOnly,   // refused with 16
    ListAfterNone, // the position p of the text in the type's list: 0 as it is, else minimum + p - 1
};

struct TKindMask {
    int32_t kind;
    uint16_t mask;
};

// Everything a data type of the parameter rows varies in. Types without a row take the family's
// default format and write a 16-bit integer with the family's function.
struct TTypeFormat {
    uint8_t type;
    TValueFormat format;
    TWriteEncoding write = TWriteEncoding::Number;
    char letter = 'i';       // value letter written: 'i' 16-bit, 'l' 32-bit, 'f' float, 'w' ...;
                             // read only: 'd' `registers` 16-bit words as groups of four decimal
                             // digits (2012, 315, 1430 is 201203151430)
    uint8_t registers = 1;   // register numbers the value takes (writes and group reads)
    uint8_t function = 0;    // 6 or 16; 0 the family's writeFunction
    int8_t power = 0;        // Power: the decimals
    int16_t offset = 0;      // OffsetPoint: the raw offset (9999 for 0.0)
    int8_t far = 0;          // Statistics: rows on to the first count shown
    int8_t near = 0;         // Statistics: rows on to the second count shown
    bool isUnsigned = false; // read and checked as an unsigned number
};

// Where a register area applies: some devices answer the same register range differently in
// the poll, in parameter group reads and in parameter writes.
enum : uint8_t { aPoll = 1, aGroup = 2, aWrite = 4, aAll = aPoll | aGroup | aWrite };

// A range of registers with one value letter: what one value there takes in replies.
struct TRegisterArea {
    int32_t first;
    int32_t last;
    char letter;           // 'i' 16-bit (signed unless isUnsigned), 'l', 'f', 'w'
    uint8_t registers = 1; // register numbers one value spans: 'f' over two 16-bit registers is 2,
                           // 'f' in one 32-bit register number is 1
    bool isUnsigned = false;
    uint8_t use = aAll;    // aPoll, aGroup, aWrite: parameter writes of types without a letter
                           // of their own take the area's letter
};

// The area of `reg` for one use (the last one listed wins), or null.
inline const TRegisterArea* AreaFor(std::span<const TRegisterArea> areas, int reg, uint8_t use)
{
    const TRegisterArea* found = nullptr;
    for (const TRegisterArea& a : areas)
        if ((a.use & use) && reg >= a.first && reg <= a.last)
            found = &a;
    return found;
}

// How two floats make one value: first x multiplier + second (counters of two floats, energies
// over four registers).
enum class TCombine : uint8_t { None, FloatPair };

// How the poll decodes a variable of a data type.
struct TPollType {
    uint8_t type;
    char letter;             // 'i', 'l', 'f', 'w'
    uint8_t registers = 1;   // register numbers the value takes: the block grows by as many
    bool isUnsigned = false;
    TCombine combine = TCombine::None;
    double multiplier = 1.0; // FloatPair: the first float's factor; otherwise the value's
};

// How value writes to the measured variables (negative parameter index) are taken.
enum class TValueWrites : uint8_t {
    Refused,  // "Opcja niedostępna dla %s"
    ByType,   // (value - offset) / scale packed as the variable's type says (variableTypes)
    BitField, // as ByType, and type 8 bit fields ($X >> A) & B: mask B << A in the high byte, the
              // value bits shifted by A in the low byte; a field beyond the low byte is refused
};
// The data type of a bit-field row in the families whose value writes are BitField.
inline constexpr int32_t kBitFieldType = 8;

// One data type of a value write: letter, registers and function. Types without a row are
// written 16-bit with function 16, or as the register's write area says (valueWritesByArea).
struct TVariableWrite {
    uint8_t type;
    char letter = 'i';
    uint8_t registers = 1;
    uint8_t function = 16;
    bool isUnsigned = false;
    int16_t offset = 0;          // added to the raw value (values sent with an offset of 9999)
    bool byDecimalPoint = false; // raw value x 10^(the device's decimal point)
    double multiplier = 1.0; // the raw value is sent times this (tenths kept as integers)
};

struct TRegisterSpan {
    int32_t first;
    int32_t last;
};

// Named hooks; a null hook takes the engine's default.
struct TDriverHooks {
    // The value of register `reg` in the asynchronous reply, for the variable waiting to be
    // filled (null when none is left). Default: the type table, the register areas, else a
    // 16-bit value, unsigned when the waiting variable has data type 1, otherwise signed.
    double (*pollValue)(TDriver& d, TPort& port, int reg, const TZmienna* waiting) = nullptr;
    // The value of register `reg` in a blocking group read of group `g` (its first register,
    // register count and third field at hand). Default: the item's type, the register areas,
    // else signed 16-bit (unsigned for a row whose range needs it).
    double (*groupValue)(TDriver& d, TPort& port, const TParamGroup& g, int reg) = nullptr;
    // Sees every register value taken from a reply (poll or group read), e.g. a status register
    // that sets the device's decimal point or status words in its state.
    void (*registerSeen)(TDriver& d, int reg, double value) = nullptr;
    // The raw value stored into a variable from the value read for it. Default: unchanged.
    double (*storedValue)(const TDriver& d, const TZmienna& v, double value) = nullptr;
    // True when the device's state says the value of `reg` is not valid now (a sensor out of
    // range): the variable gets no value.
    bool (*suppressed)(const TDriver& d, int reg) = nullptr;
    // Bytes one register number takes in a reply. Default: from the register areas, else 2.
    int (*registerBytes)(const TDriver& d, int reg) = nullptr;
    // The decimal point that shows a row (formats DecimalPoint and OffsetPoint). Default: the
    // device's decimal point.
    int (*decimalPointOf)(const TDriver& d, const TRegisterRow& row) = nullptr;
    // The pick list of a list type, where it depends on the model. Default: type - listFirst.
    int (*listOf)(const TDriver& d, int type) = nullptr;
    // The format of a row whose format depends on more than its type (its register). Default:
    // by the type.
    TValueFormat (*formatOf)(const TDriver& d, const TRegisterRow& row) = nullptr;
};

// The number of item rows of a group, as the family counts them.
constexpr int GroupItemCount(TItemCount how, const TParamGroup& g)
{
    switch (how) {
    case TItemCount::LowByte: return int(g.modelWord & 0xFF);
    case TItemCount::Field: return g.itemCount;
    case TItemCount::FieldOrRegisters: return g.itemCount ? g.itemCount : g.registerCount;
    case TItemCount::Registers: return g.registerCount;
    }
    return 0;
}

// Where a declared group finds its item rows.
enum class TRowsFrom : uint8_t {
    Next,      // the next rows of the item table, as many as the group counts
    Previous,  // the rows of the group declared before it (a repeated block at another offset)
    Group,     // the rows of an earlier group, by its position
    Variables, // the measured-variable rows from the first
    Given,     // the rows the declaration points at (a block outside the item table)
    None,      // no rows (gfVariables)
};

// A group as a family declares it: everything but where its rows start.
struct TGroupDecl {
    uint32_t modelWord;
    const char* name;
    uint16_t firstRegister;
    uint16_t registerCount;
    uint16_t field = 0; // the third field (item count or offset, see TGroupField)
    uint16_t nameId = 0;
    TRowsFrom from = TRowsFrom::Next;
    uint8_t group = 0;  // TRowsFrom::Group: the earlier group
    const TRegisterRow* rows = nullptr; // TRowsFrom::Given: the group's first row
};

// The group table of declared groups: each group's rows are found from the item counts, so no
// index into the item table is counted by hand. Every item row must belong to a group; the table
// is meant for constant initialisation (constexpr), where a count that does not add up to the
// item table stops the build.
template <size_t N>
constexpr std::array<TParamGroup, N> GroupTable(TItemCount how, std::span<const TRegisterRow> items,
                                               std::span<const TRegisterRow> variables, const TGroupDecl (&decls)[N])
{
    std::array<TParamGroup, N> out{};
    size_t next = 0;
    for (size_t i = 0; i < N; ++i) {
        const TGroupDecl& d = decls[i];
        TParamGroup& g = out[i];
        g = TParamGroup{d.modelWord, nullptr, d.name, d.firstRegister, d.registerCount, d.field, d.nameId};
        switch (d.from) {
        case TRowsFrom::Next:
            g.items = items.data() + next;
            next += size_t(GroupItemCount(how, g));
            if (next > items.size())
                throw "the groups count more item rows than the table holds";
            break;
        case TRowsFrom::Previous:
            if (i == 0)
                throw "the first group has no group before it";
            g.items = out[i - 1].items;
            break;
        case TRowsFrom::Group:
            if (d.group >= i)
                throw "a group can show the rows of an earlier group only";
            g.items = out[d.group].items;
            break;
        case TRowsFrom::Variables: g.items = variables.data(); break;
        case TRowsFrom::Given:
            if (!d.rows)
                throw "a group of given rows needs its rows";
            g.items = d.rows;
            break;
        case TRowsFrom::None: break;
        }
    }
    if (next != items.size())
        throw "item rows left over no group";
    return out;
}

// A family declares itself as one constant TDriverFamily at namespace scope: its class name, the
// kind codes of its models, its measured-variable rows (made by the row makers of RegisterRow.h)
// and parameter groups (a GroupTable; item rows of a group follow each other), and only the
// fields below where it differs from the defaults. Data types
// are described once in `formats` (display and write), `pollTypes` (poll decoding) and
// `variableTypes` (value writes); register ranges with 32-bit or float values in `areas`. What
// tables cannot say goes into a named hook. See the synthetic families of the engine tests.
struct TDriverFamily {
    const char* className;
    std::span<const TKindMask> models{};  // kind code -> model mask; other codes give defaultMask
    uint16_t defaultMask = 0;
    std::span<const TRegisterRow> rows{}; // measured variables, ascending registers
    std::span<const TParamGroup> groups{}; // parameter tree
    TItemCount itemCount = TItemCount::LowByte;
    int stride = 100;                   // parameter index = group x stride + item
    TGroupField groupField = TGroupField::ItemCount;
    TGroupRead groupRead = TGroupRead::ItemsInOrder;
    int groupChunk = 0;                 // most registers one group transfer asks for; 0: all
    int statusRegister = 0;             // read alone before a group starting above it; 0: none
    bool feedBitItems = true;           // FromFirstItem: bit rows get the current register's value

    // Constructor defaults.
    uint32_t firstRegister = 0;
    int32_t blockCount = 0;
    int32_t blockLimit = 25;
    int16_t decimalPoint = 1;

    // Pick lists: data types listFirst..listLast show list (type - listFirst). The lists are
    // the string-table texts from listBase (list n is string listBase + n + listFirst - 10),
    // or, when listTexts is given, the driver's own CR-separated texts (list n is listTexts[n]).
    int listBase = 0;
    uint8_t listFirst = 10;
    uint8_t listLast = 26;
    bool listFromMinimum = true;        // entries numbered from the row's minimum, else from 0
    std::span<const char* const> listTexts{};

    std::span<const TTypeFormat> formats{}; // display and write by data type
    TValueFormat defaultFormat = TValueFormat::Whole;
    std::span<const TRegisterArea> areas{}; // value letters by register range (poll, groups and
                                            // parameter writes of types without a letter)
    // Group reads: value letters by the register where a read of the group starts, for every
    // value it brings, whatever the item's type; empty: by each register (types, then areas).
    std::span<const TRegisterArea> groupAreas{};
    std::span<const TPollType> pollTypes{}; // poll decoding by the waiting variable's type

    const char* dataTypeNames = nullptr;  // CR-separated; null: the dictionary default

    // Poll switches.
    TPollPolicy poll{};                 // disabled and test mode, retries and giving up
    bool stopBelowCursor = true;        // block planning stops at a register below the cursor's
    bool storeEveryVariable = false;    // every variable of a register gets its value
    bool formulasInPoll = false;        // type-9 variables are recomputed after every stored block
    // Every register of a block is decoded by the poll type of the variable waiting to be
    // filled (16-bit without one), never by the register areas: its own register as the type
    // says, each register before it as wide as one register of that type (a float in one
    // register number 4 bytes, a value over two 16-bit registers 2 bytes a register). Blocks
    // are counted in reply bytes the same way.
    bool pollByWaitingType = false;

    // Parameter reads.
    bool readsWithoutLink = false;      // group reads and values shown whatever the link state
    bool listWithoutValue = false;      // a list request gets the pick list (at most 100
                                        // characters) even when the value shows "????"

    // On a LinkTCP port the whole dictionary is asked for at once with a value request
    // instead of the register reads.
    bool linkTcpPoll = false;

    uint8_t writeFunction = 6;          // Modbus function of parameter writes (6 or 16)
    std::span<const TRegisterSpan> readOnlyRegisters{}; // parameter writes refused with 16
    TValueWrites valueWrites = TValueWrites::Refused;
    std::span<const TVariableWrite> variableTypes{};
    // A value write the device does not confirm counts as a failed request of the poll (up to
    // the retry limit), so a device that stopped answering is given up at its next failed poll.
    bool writeFailureCounts = false;
    bool variableTypesOnly = false;     // value writes of types not in variableTypes fail (0)
    // ValueWithUnit answers with the cached item values and their units (meters whose
    // parameter groups other windows read); otherwise the dictionary's empty answer.
    bool valueWithUnit = false;
    // Every write, of parameters and of variables, is refused with "Opcja niedostępna dla %s".
    bool writesUnavailable = false;
    // Value writes of types without a row in variableTypes take the letter of the register's
    // write area (floats where the device keeps floats).
    bool valueWritesByArea = false;

    TDriverHooks hooks{};
};

} // namespace kalvero
