#include "kalvero/model/ZmiennaNum.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#if defined(__x86_64__) && defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "kalvero/model/Formula.h"
#include "kalvero/model/RecordIo.h"
#include "kalvero/strings/Strings.h"
#include "platform/binio/ByteStream.h"
#include "platform/datetime/DateTime.h"
#include "platform/format/Format.h"

namespace kalvero {

namespace {
// The numeric block: f32 minimum, maximum, count state, scale, offset; i16 reserved A, B, C;
// 2 gap bytes; the low half of reserved D.
constexpr uint16_t kNumBlockSize = 30;

// zfHeld too: every update stores a value read or computed now, held only when its formula read
// a held value.
constexpr uint32_t kValueFlags = zfValid | zfError | zfBelowMin | zfAboveMax | zfHeld;

// Faults of an update that leave its result undefined. Inexact results are normal.
constexpr int kUpdateFaults = FE_INVALID | FE_OVERFLOW | FE_UNDERFLOW;

// The status check of every update, inline on x86-64 (the x87 and the SSE status words, as
// fetestexcept reads them, without its call); clearing is rare and goes through the library.
#if defined(__x86_64__) && defined(__SSE2__)
constexpr unsigned kFaultBits = 0x01 | 0x08 | 0x10; // invalid, overflow, underflow in both words
inline bool UpdateFaults()
{
    unsigned short x87;
    asm volatile("fnstsw %0" : "=am"(x87));
    return ((x87 | _mm_getcsr()) & kFaultBits) != 0;
}
#else
inline bool UpdateFaults() { return std::fetestexcept(kUpdateFaults) != 0; }
#endif
void ClearUpdateFaults() { std::feclearexcept(kUpdateFaults); }

// Date-times from 1 January 9000 on cannot be shown.
double FirstUnshownDate()
{
    static const double d = platform::EncodeDate(9000, 1, 1);
    return d;
}
} // namespace

TZmiennaNum::TZmiennaNum() : TZmienna("An", std::string(LoadStr(50069)).c_str(), 1)
{
    SetFlags(kValueFlags, 0);
}

TZmiennaNum::TZmiennaNum(const TRegisterRow& row, int32_t kindCode)
    : TZmienna(row.name, RegisterRowDescription(row), kindCode)
{
    id = row.reg;
    scale = row.scaleOrMin;
    offset = row.offsetOrMax;
    if (row.unitOrFormula) {
        if (kindCode == kKindExpression)
            AssignFormula(row.unitOrFormula);
        else
            unit = row.unitOrFormula;
    }
    SetFlags(kValueFlags, 0);
}

TZmiennaNum::TZmiennaNum(const TZmiennaNum& o)
    : TZmienna(o), minimum(o.minimum), maximum(o.maximum), countState(o.countState), scale(o.scale),
      offset(o.offset), reservedA(o.reservedA), reservedB(o.reservedB), reservedC(o.reservedC),
      reservedD(o.reservedD), unit(o.unit), format(o.format), value_(o.Value())
{
    SetFlags(kValueFlags, 0);
}

TZmiennaNum::~TZmiennaNum() = default;

TZmienna* TZmiennaNum::Clone() const { return new TZmiennaNum(*this); }

void TZmiennaNum::SaveToStream(platform::ByteWriter& out)
{
    TZmienna::SaveToStream(out);
    out.u16(kNumBlockSize);
    out.f32(minimum);
    out.f32(maximum);
    out.f32(countState);
    out.f32(scale);
    out.f32(offset);
    out.i16(reservedA);
    out.i16(reservedB);
    out.i16(reservedC);
    out.u16(0); // gap, carries nothing
    out.u16(static_cast<uint16_t>(reservedD & 0xFFFF));

    const char* f = GetFormula();
    record::WriteTabbedTextBlock(out, {unit, format, f ? std::string_view(f) : std::string_view()});
}

bool TZmiennaNum::LoadFromStream(platform::ByteReader& in)
{
    if (!TZmienna::LoadFromStream(in))
        return false;
    std::span<const uint8_t> block;
    if (!record::ReadBlock(in, record::kMaxFixedBlock, block))
        return false;
    record::FieldTaker fields(block);
    fields.take(minimum);
    fields.take(maximum);
    fields.take(countState);
    fields.take(scale);
    fields.take(offset);
    fields.take(reservedA);
    fields.take(reservedB);
    fields.take(reservedC);
    fields.skip(2);
    uint16_t low = static_cast<uint16_t>(reservedD & 0xFFFF);
    fields.take(low);
    reservedD = (reservedD & 0xFFFF0000u) | low;
    if (reservedA > 0)
        reservedA = 1;

    // unit TAB format TAB formula; without a TAB the whole text is the unit.
    std::string_view parts[3];
    if (!record::ReadTabbedTextBlock(in, parts))
        return false;
    unit.assign(parts[0]);
    format.assign(parts[1]);
    AssignFormula(std::string(parts[2]).c_str());
    return true;
}

double TZmiennaNum::ScaleFactor() const
{
    // The single-precision scales 0.1, 0.01, 0.001 are not those decimals; use the exact
    // decimals so that 1234 * 0.1 is the double nearest to 123.4.
    if (scale == 0.1f)
        return 0.1;
    if (scale == 0.01f)
        return 0.01;
    if (scale == 0.001f)
        return 0.001;
    return scale;
}

int TZmiennaNum::Update(double raw)
{
    // The status word is read once, after the work. A fault found there may have been raised
    // before this update by unrelated code of the thread, which must not count: then the status
    // is cleared and the work done once more from the same state (Count's included), and only a
    // fault of that second run is the update's own. Faults are rare; reading the status is not.
    const float countBefore = countState;
    for (bool again = false;; again = true) {
        double v = IsNoValue(raw) ? NoValue : raw;
        uint32_t errorBit = 0;
        uint32_t heldBit = 0;
        // A formula run that has shown it raised no fault spares the status read, which waits
        // for all arithmetic in flight; a NaN given in has already raised one in the test above.
        bool quiet = false;
        if (kind == kKindExpression) {
            if (hasFormula_) {
                // The formula may read the variable itself ($X, Count): it sees the value just
                // given, valid unless it is the marker, without the flags being written first.
                bool held = false;
                const expr::Result res = EvaluateOwnFormula(*this, v, !IsNoValue(v), &held);
                double r = res.value;
                quiet = res.quiet && !std::isnan(raw);
                if (res.error != expr::Error::None)
                    errorBit = zfError;
                else if (held)
                    heldBit = zfHeld; // computed now, but from a value read before the stop
                if (errorBit || std::isnan(r) || std::fabs(r) > novalue::kBound)
                    r = NoValue;
                v = r;
            }
        } else if (!IsNoValue(v)) {
            v = ScaleFactor() * v + offset;
            if (IsNoValue(v))
                v = NoValue; // scaled beyond the marker: no value, stored as the marker
        }

        uint32_t bits = errorBit;
        if (!IsNoValue(v)) {
            bits |= zfValid | heldBit;
            if (v < minimum)
                bits |= zfBelowMin;
            else if (v > maximum)
                bits |= zfAboveMax;
        }
        if (!quiet && UpdateFaults()) {
            ClearUpdateFaults();
            if (!again) {
                countState = countBefore;
                continue;
            }
            v = NoValue;
            bits = 0;
        }
        // The scaled value is stored once and the value flags change in one step, so a reader
        // in another thread never sees the raw value or a passing "no value".
        value_.store(v, std::memory_order_relaxed);
        ReplaceFlags(kValueFlags, bits);
        return 0;
    }
}

double TZmiennaNum::GetValue(std::string* text)
{
    double v = Value();
    if (!text)
        return v;
    if (!TestFlags(zfValid)) {
        text->assign("*****");
        return v;
    }
    try {
        if (TestFlags(zfDateTime)) {
            if (v < FirstUnshownDate())
                *text = platform::FormatDateTime(format, v);
            else
                text->assign("???");
        } else {
            *text = platform::FormatFloat(format, v);
        }
    } catch (...) {
        text->assign("????");
    }
    text->push_back(' ');
    text->append(unit);
    return v;
}

bool UseStringTableTexts = true;

const char* RegisterRowDescription(const TRegisterRow& row)
{
    if (UseStringTableTexts && row.descriptionId)
        return LoadStr(row.descriptionId).data();
    return row.description ? row.description : "";
}

const char* ParamGroupName(const TParamGroup& group)
{
    if (UseStringTableTexts && group.nameId)
        return LoadStr(group.nameId).data();
    return group.name ? group.name : "";
}

} // namespace kalvero
