#include "kalvero/devices/Modbus.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>

#include "common/novalue/NoValue.h"
#include "kalvero/comm/Port.h"
#include "kalvero/model/Average.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"

namespace kalvero {

namespace {

// The bits of the float no-value read as a 32-bit integer: a device's "no value".
constexpr uint32_t kLongNoValue = novalue::kSingleBits;

double NotRead(TPort&, int) { return NoValue; }

template <class T, char Letter> double Plain(TPort& port, int which) { return UnpackedValue<T>(port, Letter, which); }

// A 32-bit integer; `deviceNoValue`: the float no-value's bits are the device's "no value".
template <bool deviceNoValue> double Long(TPort& port, int which)
{
    int32_t l = 0;
    if (port.Unpack('l', l, which) != 0)
        return NoValue;
    if (deviceNoValue && uint32_t(l) == kLongNoValue)
        return NoValue;
    return double(l);
}

// An energy of two floats: the first counts hundreds of thousands.
double FloatPair(TPort& port, int which)
{
    float hi = 0, lo = 0;
    if (port.Unpack('f', hi, which) != 0 || port.Unpack('f', lo, which) != 0)
        return NoValue;
    if (IsNoValue(hi) || IsNoValue(lo))
        return NoValue;
    return double(hi) * 100000.0 + double(lo);
}

// clang-format off
constexpr TModbusType kTypes[] = {
    // letter regs  wide   signed write decode
    {0,   1, false, false, 0, NotRead},                  // 0: no such type
    {'i', 1, false, false, 1, Plain<uint16_t, 'i'>},     // 1 unsigned int
    {'i', 1, false, true,  1, Plain<int16_t, 'i'>},      // 2 int
    {'l', 1, true,  true,  1, Long<true>},               // 3 long: one register number holds 32 bits
    {'f', 1, true,  false, 1, Plain<float, 'f'>},        // 4 float: one register number holds 32 bits
    {'f', 2, true,  false, 0, FloatPair},                // 5 Enfloat: two floats, first x 100000 + second
    {'f', 2, false, false, 2, Plain<float, 'f'>},        // 6 wfloat
    {'l', 2, false, true,  2, Long<false>},              // 7 wlong
    {'w', 2, false, false, 2, Plain<float, 'w'>},        // 8 wrfloat: low word first
    {0,   1, false, false, 0, NotRead},                  // 9 exp: computed from its formula, never read
};
// clang-format on
constexpr TModbusType kNoType = {0, 1, false, false, 0, NotRead};

// Disabled and test mode as every device; a step without a block is no failed request, and
// after giving up a request that timed out is tried again at the next turn, a refused one (an
// exception, a reply of a size no register width gives) a period later.
constexpr TPollPolicy kPollPolicy{.missingCursorIsError = false, .giveUpWaitsPeriod = false};

bool Polled(const TZmienna* v) { return v->TestFlags(zfPolled) != 0; }

int RegisterWidth(bool wide) { return wide ? 4 : 2; }

// A type-9 child: its formula evaluated and stored.
void Compute(TZmienna& v, double now, bool stamp)
{
    const double x = v.GetValue(nullptr);
    v.Update(x);
    if (stamp)
        v.SetTimeStamp(now);
}

// Reads and drops one register number of the reply.
void SkipRegister(TPort& port, bool wide, int which)
{
    uint32_t dropped = 0;
    port.Unpack(wide ? 'l' : 'i', dropped, which);
}

} // namespace

const TModbusType& ModbusType(int32_t type)
{
    if (type < 0 || type >= int32_t(std::size(kTypes)))
        return kNoType;
    return kTypes[type];
}

TModbus::TModbus(uint32_t deviceAddress) : TDevice("Modbus", LoadStr(51038).data(), kKindModbus)
{
    childKind = 1;
    blockLimit = 10;
    blockRegisters = 0;
    address = deviceAddress;
}

TModbus::TModbus(const TModbus& o) : TDevice(o) {}

TZmienna* TModbus::Clone() const { return new TModbus(*this); }

void TModbus::DataTypeNames(std::string& text)
{
    text.assign("unsigned int\rint\rlong\rfloat\rEnfloat\rwfloat\rwlong\rwrfloat\rexp");
}

// ---- Poll ------------------------------------------------------------------------------------

int TModbus::Update(double now)
{
    return BlockPollStep(
        kPollPolicy, true, now,
        [&](TPort& port) {
            pollCursor_ = StoreBlock(&port, pollCursor_, blockRegisters, 0, true, now, true);
            // Children that are not read are passed over (the type-9 ones computed on the way).
            while (pollCursor_ && (!Polled(pollCursor_) || pollCursor_->kind == kKindExpression)) {
                if (Polled(pollCursor_))
                    Compute(*pollCursor_, now, true);
                pollCursor_ = pollCursor_->Next();
            }
        },
        [&] { PlanBlock(now); });
}

TZmienna* TModbus::StoreBlock(TPort* port, TZmienna* q, int count, int which, bool have, double now, bool stamp)
{
    // Only the children of the block's register group that are read (in the poll step: with
    // zfPolled) take values. Any other register is read and dropped one register number at a
    // time, so a gap or a computed child never shifts the values of the children after it.
    const bool pollOnly = which == 0;
    const bool wide = ModbusType(q->kind).wide;
    int running = q->id;
    int remaining = count;
    TZmienna* v = q;
    while (v && remaining >= 1) {
        const TModbusType& t = ModbusType(v->kind);
        const bool ours = v->kind != kKindExpression && t.wide == wide && (!pollOnly || Polled(v));
        if (!ours && v->id <= running) {
            v = v->Next();
            continue;
        }
        if (ours && v->id == running) {
            const double value = have && port ? t.decode(*port, which) : NoValue;
            StoreValue(*v, value, now, stamp);
            v = v->Next();
            running += t.registers;
            remaining -= t.registers;
            continue;
        }
        if (ours && v->id < running)
            break; // a second child of a register already read waits for the next block
        if (have && port)
            SkipRegister(*port, wide, which);
        ++running;
        --remaining;
    }
    return v;
}

int TModbus::BlockCount(TZmienna* q, bool pollOnly, double now, bool stamp)
{
    const TModbusType& first = ModbusType(q->kind);
    const int width = RegisterWidth(first.wide);
    int count = 0;
    for (TZmienna* v = q; v; v = v->Next()) {
        if (pollOnly && !Polled(v))
            continue;
        if (v->kind == kKindExpression) {
            Compute(*v, now, stamp);
            continue;
        }
        const TModbusType& t = ModbusType(v->kind);
        const int span = v->id - q->id;
        if (t.wide != first.wide || span < 0 || span >= blockLimit)
            break;
        const int n = span + t.registers;
        // A block whose reply would overrun the reply record's data area is split here.
        if (n * width > kMaxReplyData)
            break;
        count = std::max(count, n);
    }
    return count;
}

void TModbus::PlanBlock(double now)
{
    blockRegisters = 0;
    while (pollCursor_ && (!Polled(pollCursor_) || pollCursor_->kind == kKindExpression)) {
        if (Polled(pollCursor_))
            Compute(*pollCursor_, now, true);
        pollCursor_ = pollCursor_->Next();
    }
    if (pollCursor_)
        blockRegisters = BlockCount(pollCursor_, true, now, true);
}

// ---- Parameter dialog and value writes ----------------------------------------------------

int TModbus::ParamName(int index, std::string& text) { return ChildParamName(index, text); }

void TModbus::ReadParam(int index, std::string& text, std::string* list)
{
    text.clear();
    if (list)
        list->clear();
    const int32_t state = CommState();
    if (state != kCommUnknown && state != kCommOk)
        return;
    if (ChildValueText(index, text))
        return;
    // Every child, block by block, with blocking reads; the time stamps stay.
    TZmienna* q = firstChild_;
    while (q) {
        while (q && q->kind == kKindExpression) {
            Compute(*q, 0.0, false);
            q = q->Next();
        }
        if (!q)
            break;
        const int count = std::max(BlockCount(q, false, 0.0, false), int(ModbusType(q->kind).registers));
        TPort* port = DevicePort();
        auto lock = LockPort(port);
        const int status = port ? port->ReadRegisters(int(address), q->id, count) : psNotFit;
        q = StoreBlock(port, q, count, 1, status == psRegisters, 0.0, false);
    }
}

int TModbus::WriteParam(int index, const char* text, std::string& message)
{
    const int32_t state = CommState();
    if (state != kCommUnknown && state != kCommOk)
        return NoLinkWrite(message);
    TZmienna* c = WriteTarget(index);
    auto* num = dynamic_cast<TZmiennaNum*>(c);
    const TModbusType& t = ModbusType(c ? c->kind : 0);
    double raw = 0.0;
    TWireValue wire;
    int status = wsWritten;
    if (!c || !num)
        status = wsImpossible;
    else if (!c->TestFlags(zfWritable) || c->kind == kKindExpression)
        status = wsReadOnly;
    else if ((status = ValueWriteRaw(*num, text, raw)) != wsWritten)
        ;
    else if (t.writeCount == 0)
        status = wsFailed;
    else if (!EncodeWire(t.letter, t.isSigned, raw, wire))
        status = wsLimits; // integers must fit the register; they are rounded, not truncated
    if (status == wsWritten) {
        const int r = SendValues({wire}, [&](TPort& port) { return port.WriteRegisters(int(address), c->id, t.writeCount); });
        if (r != psWriteMultiple)
            status = wsImpossible;
    }
    if (status == wsWritten)
        num->Update(WireRaw(wire));
    return FinishWrite(status, message);
}

} // namespace kalvero
