// Parameter writes and value writes of the driver engine. WriteParam is a shared preamble
// (variables, link, the item, read-only checks) followed by two steps: the encoding of the text
// into the value sent (EncodeParam) and the request that sends it (SendParam).
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

#include "kalvero/comm/Port.h"
#include "kalvero/devices/DriverEngine.h"
#include "kalvero/devices/ValueFormats.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/cnum/CNumber.h"
#include "kalvero/strings/Strings.h"

namespace kalvero {

namespace {

// A single-precision limit as the shortest decimal that names it.
double LimitText(float limit)
{
    double v = limit;
    return platform::parseWholeDouble(platform::cformat("%.7g", double(limit)), v) ? v : double(limit);
}

std::string_view TrimmedText(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

int SendWrite(TPort& port, int address, int reg, uint8_t function, int registers)
{
    return function == 16 ? port.WriteRegisters(address, reg, registers) : port.WriteRegister(address, reg);
}

} // namespace

int TDriver::WriteParam(int index, const char* text, std::string& message)
{
    const TDriverFamily& f = *family_;
    if (f.writesUnavailable)
        return UnavailableWrite(Name(), message);
    if (index < 0)
        return WriteVariable(ParamNumber(index), text, message);
    if (CommState() != kCommOk)
        return NoLinkWrite(message);
    int group = 0, n = 0;
    const TParamGroup* g = Locate(index, group, n);
    if (!g)
        return wsFailed; // the message stays as it was
    if (g->modelWord & gfVariables) {
        // The variables are written as variables, never through the tree.
        message.assign(LoadStr(50003));
        return wsFailed;
    }
    const TRegisterRow* row = ItemRow(*g, n);
    message.clear();
    if (!row)
        return FinishWrite(wsImpossible, message);

    const TTypeFormat* rule = TypeRule(int(row->type & 0xFF));
    const int reg = DeviceRegister(*g, *row);
    bool readOnly = (row->type & rfReadOnly) || (g->modelWord & gfReadOnly)
                    || (rule && rule->write == TWriteEncoding::ReadOnly);
    for (const TRegisterSpan& span : f.readOnlyRegisters)
        readOnly = readOnly || (reg >= span.first && reg <= span.last);
    if (readOnly)
        return FinishWrite(wsReadOnly, message);

    TWireValue wire;
    uint8_t function = rule && rule->function ? rule->function : f.writeFunction;
    int registers = rule ? std::max<int>(1, rule->registers) : 1;
    int status = rule && rule->write == TWriteEncoding::BitRmw ? WriteBit(*g, *row, text, wire)
                                                                : EncodeParam(*g, *row, text, wire, function, registers);
    if (status == wsWritten && !(rule && rule->write == TWriteEncoding::BitRmw))
        status = SendParam(*g, *row, wire, function, registers);
    if (status == wsWritten) {
        if (registers == 2 && n < ItemCount(*g) && FormatDescriptor(RowFormat(*row)).wordPair) {
            // A value over this row and the next: each keeps its own half.
            const auto word = uint32_t(int64_t(WireRaw(wire)));
            CacheSlot(group, n) = double(word >> 16);
            CacheSlot(group, n + 1) = double(word & 0xFFFF);
        } else {
            CacheSlot(group, n) = WireRaw(wire);
        }
        // A bit's new register word is also the value of the group's other items of that register
        // (the register itself and its other bits).
        if (rule && rule->write == TWriteEncoding::BitRmw)
            for (int k = 1; k <= ItemCount(*g); ++k)
                if (DeviceRegister(*g, g->items[k - 1]) == reg)
                    CacheSlot(group, k) = WireRaw(wire);
    }
    return FinishWrite(status, message);
}

int TDriver::EncodeParam(const TParamGroup& g, const TRegisterRow& row, const char* text, TWireValue& wire,
                         uint8_t&, int&)
{
    const TDriverFamily& f = *family_;
    const int type = int(row.type & 0xFF);
    const TTypeFormat* rule = TypeRule(type);
    const TWriteEncoding encoding =
        rule ? rule->write : IsListType(type) ? TWriteEncoding::PickList : TWriteEncoding::Number;
    const std::string_view given = text ? std::string_view(text) : std::string_view();
    const int minimum = int(row.scaleOrMin);
    // A type without a letter of its own is written as the register holds it.
    char letter = rule ? rule->letter : 'i';
    bool areaUnsigned = false;
    if (letter == 'i' && !(rule && rule->registers > 1)) {
        if (const TRegisterArea* a = AreaFor(f.areas, DeviceRegister(g, row), aWrite)) {
            letter = a->letter;
            areaUnsigned = a->isUnsigned;
        }
    }
    // Type 1 is unsigned unless the family gives it a rule of its own.
    const bool isUnsigned = (type == 1 && !rule) || areaUnsigned || (rule && rule->isUnsigned)
                            || (row.scaleOrMin >= 0.0f && row.offsetOrMax > 32767.0f);

    double value = 0.0;
    switch (encoding) {
    case TWriteEncoding::MaskBit: {
        // The mask of the bit in the high byte, the bit itself in the low byte.
        // Mask and bit share the bit position, so only bits 0 to 7 can be written this way.
        const int p = PickListNumber(ListText(0), 0, given);
        const int b = minimum;
        if (b < 0 || b > 7 || p < 0 || ((p << b) & ~(1 << b)))
            return wsLimits;
        wire = TWireValue{'i', ((1 << b) << 8) | (p << b), 0.0f};
        return wsWritten;
    }
    case TWriteEncoding::MaskField: {
        const int e = PickListNumber(ListText(int(row.offsetOrMax)), 0, given);
        if (e < 0 || minimum <= 0 || minimum > 0xFF)
            return wsLimits;
        const unsigned m = unsigned(minimum);
        const unsigned shifted = unsigned(e) << std::countr_zero(m);
        if (shifted & ~m)
            return wsLimits;
        wire = TWireValue{'i', int64_t(m << 8 | shifted), 0.0f};
        return wsWritten;
    }
    case TWriteEncoding::ListAfterNone: {
        const int p = PickListNumber(ListText(type - f.listFirst), 0, given);
        // "None" is always taken; the others must lie in the item's range.
        if (p == 0) {
            wire = TWireValue{'i', 0, 0.0f};
            return wsWritten;
        }
        value = p > 0 ? p + minimum - 1 : -1;
        break;
    }
    case TWriteEncoding::PickList: {
        const TValueFormat fmt = FormatOf(type);
        const int first = f.listFromMinimum ? minimum : 0;
        const int list = fmt == TValueFormat::PickList ? ListOf(type) : 0;
        value = PickListNumber(ListText(list), first, given);
        break;
    }
    case TWriteEncoding::HhMm: value = ParseHhMm(text); break;
    case TWriteEncoding::Binary: {
        // Binary digits only; at most 32 of them.
        const std::string_view digits = TrimmedText(given);
        if (digits.empty() || digits.size() > 32 || digits.find_first_not_of("01") != std::string_view::npos)
            return wsLimits;
        uint64_t bits = 0;
        for (char c : digits)
            bits = bits << 1 | uint64_t(c - '0');
        value = double(bits);
        break;
    }
    case TWriteEncoding::Number: {
        // Decimal texts are read whole as a double and rounded after scaling; anything else in
        // the text refuses the write.
        if (!ParseWriteNumber(text, value))
            return wsLimits;
        const TFormatSubject subject{*this, row, rule, int(&g - f.groups.data()), 0};
        if (const int s = FormatDescriptor(RowFormat(row)).toRaw(subject, value); s != wsWritten)
            return s;
        break;
    }
    case TWriteEncoding::BitRmw:
    case TWriteEncoding::ReadOnly: return wsReadOnly;
    }
    // The raw value must fit both the parameter's range and what the register holds.
    if (letter == 'f' || letter == 'w' || letter == 'g') {
        // Limits are single-precision numbers: compared as the decimals they were written
        // with, so a limit's own text (23.5959) is inside it.
        if (!(value >= LimitText(row.scaleOrMin)) || value > LimitText(row.offsetOrMax))
            return wsLimits;
        return EncodeWire(letter, true, value, wire) ? wsWritten : wsLimits;
    }
    int64_t raw = 0;
    if (!RoundToRange(value, row.scaleOrMin, row.offsetOrMax, raw))
        return wsLimits;
    return EncodeWire(letter, !isUnsigned, double(raw), wire) ? wsWritten : wsLimits;
}

int TDriver::SendParam(const TParamGroup& g, const TRegisterRow& row, const TWireValue& wire, uint8_t function,
                       int registers)
{
    const int reg = DeviceRegister(g, row);
    const int r = SendValues({wire}, [&](TPort& port) { return SendWrite(port, int(address), reg, function, registers); });
    return r == function ? wsWritten : wsImpossible;
}

int TDriver::WriteBit(const TParamGroup& g, const TRegisterRow& row, const char* text, TWireValue& wire)
{
    // One bit of a register shared with other items: the register is read, the bit changed and
    // the word written back, all under one hold of the port's lock.
    const std::string_view given = text ? std::string_view(text) : std::string_view();
    int bit = PickListNumber(ListText(0), 0, given);
    double number = 0.0;
    if (bit < 0 && ParseWriteNumber(text, number) && (number == 0.0 || number == 1.0))
        bit = int(number);
    if (bit < 0)
        return wsLimits;
    const int b = std::clamp(int(row.scaleOrMin), 0, 15);
    const int reg = DeviceRegister(g, row);
    const uint8_t function = family_->writeFunction;
    TPort* port = DevicePort();
    if (!port)
        return wsImpossible;
    auto lock = LockPort(port);
    if (port->ReadRegisters(int(address), reg, 1) != psRegisters)
        return wsImpossible;
    uint16_t word = 0;
    if (port->Unpack('i', word, 1) != 0)
        return wsImpossible;
    word = uint16_t(bit ? word | (1u << b) : word & ~(1u << b));
    wire = TWireValue{'i', word, 0.0f};
    const int r = SendValues({wire}, [&](TPort& p) { return SendWrite(p, int(address), reg, function, 1); });
    return r == function ? wsWritten : wsImpossible;
}

int TDriver::WriteVariable(int id, const char* text, std::string& message)
{
    const TDriverFamily& f = *family_;
    if (f.valueWrites == TValueWrites::Refused)
        return UnavailableWrite(Name(), message);
    const int32_t state = CommState();
    if (state != kCommUnknown && state != kCommOk)
        return NoLinkWrite(message);
    TZmienna* c = ChildWithRegister(id);
    auto* num = dynamic_cast<TZmiennaNum*>(c);
    if (!c || !num)
        return FinishWrite(wsImpossible, message);
    if (!c->TestFlags(zfWritable) || c->kind == kKindExpression)
        return FinishWrite(wsReadOnly, message);

    // Without a row of its own a type is written as the poll reads it: 16-bit, unsigned for
    // "unsigned int".
    TVariableWrite how{uint8_t(c->kind)};
    how.isUnsigned = c->kind == 1;
    const TRegisterArea* a = f.valueWritesByArea ? AreaFor(f.areas, c->id, aWrite) : nullptr;
    if (a) {
        how.letter = a->letter;
        how.isUnsigned = a->isUnsigned;
    }
    bool listed = false;
    for (const TVariableWrite& w : f.variableTypes)
        if (w.type == c->kind) {
            how = w;
            listed = true;
        }
    if (!listed && f.variableTypesOnly)
        return FinishWrite(wsFailed, message);

    TWireValue wire;
    double stored = 0.0;
    const bool bitField = f.valueWrites == TValueWrites::BitField && c->kind == kBitFieldType;
    if (bitField) {
        double value = 0.0;
        if (!ParseWriteNumber(text, value) || !(value >= num->minimum) || value > num->maximum)
            return FinishWrite(wsLimits, message);
        const int a = int(num->scale);
        const int64_t b = int64_t(num->offset);
        int64_t whole = 0;
        if (!RoundToRange(value, 0, 65535, whole) || a < 0 || a > 8 || b <= 0 || (whole & ~b) || (b << a) > 0xFF)
            return FinishWrite(wsLimits, message);
        // The field's mask in the high byte and its value in the low byte, both at the field's
        // own bit positions.
        wire = TWireValue{'i', (b << a) << 8 | ((whole & b) << a), 0.0f};
        stored = double(whole & b);
    } else {
        double raw = 0.0;
        if (const int s = ValueWriteRaw(*num, text, raw); s != wsWritten)
            return FinishWrite(s, message);
        // The device's form of the raw value: shifted by its decimal point or multiplied, then
        // by its offset; the variable keeps the raw value of its own scale.
        const double factor =
            (how.byDecimalPoint ? Pow10(std::clamp(DecimalPoint(), 0, 9)) : 1.0) * (how.multiplier != 0.0 ? how.multiplier : 1.0);
        if (!EncodeWire(how.letter, !how.isUnsigned, raw * factor + how.offset, wire))
            return FinishWrite(wsLimits, message);
        stored = (WireRaw(wire) - how.offset) / factor;
    }
    const int r = SendValues(
        {wire}, [&](TPort& port) { return SendWrite(port, int(address), c->id, how.function, std::max<int>(1, how.registers)); });
    if (r != how.function) {
        if (f.writeFailureCounts && errorCount < f.poll.retryLimit)
            ++errorCount;
        return FinishWrite(wsImpossible, message);
    }
    if (bitField) {
        // A bit field takes the value itself, as the poll stores it.
        num->StoreValue(stored);
        num->SetFlags(zfValid, 1);
    } else {
        num->Update(stored);
    }
    return FinishWrite(wsWritten, message);
}

} // namespace kalvero
