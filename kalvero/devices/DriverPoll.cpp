// The poll step of the driver engine: the shared block poll step of the devices, with the
// decoding of a block reply by the family's tables and the planning of the next block.
#include <algorithm>
#include <string>

#include "kalvero/comm/PackUnpack.h"
#include "kalvero/comm/Port.h"
#include "kalvero/devices/DriverEngine.h"
#include "kalvero/model/ZmiennaNum.h"

namespace kalvero {

namespace {

const TRegisterArea* AreaOf(const TDriverFamily& f, int reg) { return AreaFor(f.areas, reg, aPoll); }

const TPollType* PollTypeOf(const TDriverFamily& f, int32_t type)
{
    for (const TPollType& t : f.pollTypes)
        if (t.type == type)
            return &t;
    return nullptr;
}

// One value by letter: 'i' 16-bit (signed unless isUnsigned), 'l' 32-bit, 'f' and 'w' floats.
double Unpack(TPort& port, char letter, bool isUnsigned, int which)
{
    switch (letter) {
    case 'i':
        return isUnsigned ? UnpackedValue<uint16_t>(port, 'i', which) : UnpackedValue<int16_t>(port, 'i', which);
    case 'l':
        return isUnsigned ? UnpackedValue<uint32_t>(port, 'l', which) : UnpackedValue<int32_t>(port, 'l', which);
    case 'f':
    case 'w':
    case 'g': return UnpackedValue<float>(port, letter, which);
    default: return NoValue;
    }
}

bool IsBitField(const TDriverFamily& f, const TZmienna& v)
{
    return f.valueWrites == TValueWrites::BitField && v.kind == kBitFieldType;
}

} // namespace

int TDriver::Update(double now)
{
    const TDriverFamily& f = *family_;
    return BlockPollStep(
        f.poll, f.linkTcpPoll, now,
        [&](TPort& port) {
            StoreBlock(port, now);
            if (f.formulasInPoll)
                StoreFormulas(now);
        },
        [&] { PlanBlock(now); });
}

void TDriver::StoreFormulas(double now)
{
    // A formula variable passed its own value evaluates its formula again.
    for (TZmienna* c = firstChild_; c; c = c->Next())
        if (c->kind == kKindExpression)
            StoreValue(*c, c->GetValue(nullptr), now, true);
}

void TDriver::StoreBlock(TPort& port, double now)
{
    const TDriverFamily& f = *family_;
    TZmienna* v = pollCursor_;
    int reg = pollCursor_->id;
    for (int k = 0; k < blockRegisters && v;) {
        // A formula variable inside the block is never read: the register is decoded for the
        // variable after it, so a 16-bit formula type does not shift a reply of wider values.
        if (f.formulasInPoll && v->kind == kKindExpression) {
            v = v->Next();
            continue;
        }
        int span = 1;
        double value;
        const TPollType* own = PollTypeOf(f, v->kind);
        const TPollType* pt = v->id == reg ? own : nullptr;
        const TRegisterArea* area = AreaOf(f, reg);
        if (f.hooks.pollValue) {
            value = f.hooks.pollValue(*this, port, reg, v);
        } else if (pt) {
            span = std::max<int>(1, pt->registers);
            value = Unpack(port, pt->letter, pt->isUnsigned, 0);
            if (pt->combine == TCombine::FloatPair) {
                const double second = Unpack(port, 'f', false, 0);
                value = IsNoValue(value) || IsNoValue(second) ? NoValue : value * pt->multiplier + second;
            } else if (!IsNoValue(value)) {
                value *= pt->multiplier;
            }
        } else if (f.pollByWaitingType && own && own->registers <= 1) {
            value = Unpack(port, own->letter, own->isUnsigned, 0);
        } else if (area && !f.pollByWaitingType) {
            span = std::max<int>(1, area->registers);
            value = Unpack(port, area->letter, area->isUnsigned || v->kind == 1, 0);
        } else {
            // 16-bit, unsigned for an unsigned or bit-field variable.
            value = Unpack(port, 'i', v->kind == 1 || IsBitField(f, *v), 0);
        }
        if (f.hooks.registerSeen && !IsNoValue(value))
            f.hooks.registerSeen(*this, reg, value);
        if (f.hooks.suppressed && f.hooks.suppressed(*this, reg))
            value = NoValue;
        // One variable per register; a second one of the same register waits for the next
        // block unless the family fills every variable of the register.
        while (v && v->id == reg) {
            if (IsBitField(f, *v)) {
                // ($X >> A) & B, with A and B in the scale and offset fields: stored as it is.
                auto* num = dynamic_cast<TZmiennaNum*>(v);
                if (num && !IsNoValue(value)) {
                    num->StoreValue(double((int64_t(value) >> int(num->scale)) & int64_t(num->offset)));
                    num->SetFlags(zfValid, 1);
                    num->SetTimeStamp(now);
                } else {
                    StoreValue(*v, NoValue, now, true);
                }
            } else {
                const double stored =
                    f.hooks.storedValue && !IsNoValue(value) ? f.hooks.storedValue(*this, *v, value) : value;
                StoreValue(*v, stored, now, true);
            }
            v = v->Next();
            if (!f.storeEveryVariable)
                break;
        }
        reg += span;
        k += span;
    }
    // Formula variables are computed, never read: the cursor moves past them.
    while (f.formulasInPoll && v && v->kind == kKindExpression)
        v = v->Next();
    pollCursor_ = v;
}

void TDriver::PlanBlock(double now)
{
    const TDriverFamily& f = *family_;
    blockRegisters = 0;
    // Formula variables are computed, never read: the cursor moves past them, computing each,
    // so that formulas with no read variable before them get their values too.
    while (f.formulasInPoll && pollCursor_ && pollCursor_->kind == kKindExpression) {
        StoreValue(*pollCursor_, pollCursor_->GetValue(nullptr), now, true);
        pollCursor_ = pollCursor_->Next();
    }
    if (!pollCursor_)
        return;
    const int base = pollCursor_->id;
    int bytes = 0;
    int counted = base - 1; // last register whose reply bytes are in `bytes`
    for (TZmienna* v = pollCursor_; v; v = v->Next()) {
        if (f.formulasInPoll && v->kind == kKindExpression)
            continue;
        const int span = v->id - base;
        if (span < 0) {
            if (f.stopBelowCursor)
                break;
            continue;
        }
        if (span >= blockLimit)
            break;
        const TPollType* pt = PollTypeOf(f, v->kind);
        const int last = v->id + (pt ? std::max<int>(1, pt->registers) : 1) - 1;
        // A block whose reply would not fit the data area of the reply record ends here.
        for (int r = counted + 1; r <= last && bytes <= kMaxReplyData; ++r) {
            if (f.pollByWaitingType) {
                bytes += pt ? ValueWidth(pt->letter) / std::max<int>(1, pt->registers) : 2;
            } else if (f.hooks.registerBytes) {
                bytes += f.hooks.registerBytes(*this, r);
            } else if (const TRegisterArea* a = AreaOf(f, r)) {
                bytes += ValueWidth(a->letter) / std::max<int>(1, a->registers);
            } else {
                bytes += 2;
            }
        }
        counted = std::max(counted, last);
        if (bytes > kMaxReplyData)
            break;
        blockRegisters = std::max(blockRegisters, last - base + 1);
    }
}

} // namespace kalvero
