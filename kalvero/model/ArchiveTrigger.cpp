#include "kalvero/model/ArchiveTrigger.h"

#include <cmath>

#include "kalvero/model/Alarm.h"
#include "kalvero/model/RecordIo.h"
#include "kalvero/strings/Strings.h"
#include "platform/binio/ByteStream.h"
#include "platform/datetime/DateTime.h"

namespace kalvero {

namespace {
// {f32 extreme, u32 reserved, f64 period}.
constexpr uint16_t kTriggerBlockSize = 16;
constexpr int64_t kMsPerSecond = 1000;
// No grid step is longer than the whole date-time scale; longer periods are clamped so the
// arithmetic below stays inside 64 bits.
constexpr int64_t kMaxPeriodMs = platform::kEndDateTimeMs - platform::kMinDateTimeMs;

int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
} // namespace

TZmiennaA::TZmiennaA()
    : TZmienna("Arch", std::string(LoadStr(50071)).c_str(), kKindArchiveTrigger),
      extreme_(novalue::kSingle), lastValue_(NoValue)
{
}

TZmiennaA::TZmiennaA(const TZmiennaA& o)
    : TZmienna(o), period(o.period), triggerReserved(o.triggerReserved), source(o.source), mode(o.mode),
      unit(o.unit), extreme_(o.Extreme()), lastValue_(o.LastValue()), nextDueMs_(o.nextDueMs_),
      extremeState_(o.extremeState_)
{
}

TZmiennaA::~TZmiennaA() = default;

TZmienna* TZmiennaA::Clone() const { return new TZmiennaA(*this); }

double TZmiennaA::NextDue() const { return platform::msToDateTime(nextDueMs_); }

void TZmiennaA::SaveToStream(platform::ByteWriter& out)
{
    TZmienna::SaveToStream(out);
    out.u16(kTriggerBlockSize);
    out.f32(Extreme());
    out.u32(triggerReserved);
    out.f64(period);
    record::WriteTabbedTextBlock(out, {source, mode, unit});
}

bool TZmiennaA::LoadFromStream(platform::ByteReader& in)
{
    if (!TZmienna::LoadFromStream(in))
        return false;
    std::span<const uint8_t> block;
    if (!record::ReadBlock(in, record::kMaxFixedBlock, block))
        return false;
    record::FieldTaker fields(block);
    float e = Extreme();
    fields.take(e);
    fields.take(triggerReserved);
    fields.take(period);
    extreme_.store(e, std::memory_order_relaxed);

    // Read whole even beyond the 500 bytes the editors allowed, to stay on the record boundary.
    std::string_view parts[3];
    if (!record::ReadTabbedTextBlock(in, parts))
        return false;
    source.assign(parts[0]);
    mode.assign(parts[1]);
    unit.assign(parts[2]);
    return true;
}

double TZmiennaA::GetValue(std::string*)
{
    if (TestFlags(zfAboveMax))
        return Extreme();
    return LastValue();
}

int TZmiennaA::Update(double now)
{
    // The grid is kept in whole milliseconds: a boundary such as 10:15:00 held as a fraction
    // of a day is not exact, and an update at that very instant must not pass it.
    if (!(period > 0.0) || !platform::isValidDateTime(now))
        return 0;
    const int64_t nowMs = platform::dateTimeToMs(now);
    if (nowMs <= nextDueMs_)
        return 0;
    const int64_t stampMs = platform::dateTimeToMs(TimeStamp());
    if (nowMs <= stampMs)
        return 0;
    // At most one evaluation per whole second.
    const int64_t secondMs = FloorDiv(nowMs, kMsPerSecond) * kMsPerSecond;
    if (secondMs <= stampMs)
        return 0;
    SetTimeStamp(platform::msToDateTime(secondMs));

    // The end of the grid step that now lies in, counted from midnight.
    const double p = period * static_cast<double>(platform::kMsPerDay);
    int64_t periodMs = p < static_cast<double>(kMaxPeriodMs) ? std::llround(p) : kMaxPeriodMs;
    if (periodMs < 1)
        periodMs = 1;
    const int64_t dayMs = FloorDiv(nowMs, platform::kMsPerDay) * platform::kMsPerDay;
    nextDueMs_ = dayMs + ((nowMs - dayMs) / periodMs + 1) * periodMs;

    const double previousIn = LastValue();
    double r = 0.0;
    double last = NoValue;
    TZmienna* src = FindByPath(source, 1);
    // A value held over a stop of polling counts as none: no sample until it is read again, and
    // then it counts as a change.
    if (src && src->TestFlags(zfValid | zfHeld) == zfValid)
        last = src->GetValue(nullptr);
    lastValue_.store(last, std::memory_order_relaxed);
    SetFlags(zfValid | zfAboveMax, 0);
    if (IsNoValue(last))
        return 0;

    double previous = previousIn;
    if (mode.empty()) {
        return 0;
    } else if (mode == "TRUE") {
        r = 1;
    } else if (mode == "FALSE") {
        r = 0;
    } else if (mode == "CHANGE") {
        // The first value after no value counts as a change.
        r = previous != last ? 1 : 0;
    } else if (mode == "MAXIMUM") {
        // After a gap the search starts again.
        if (IsNoValue(previous)) {
            previous = last;
            extremeState_ = kExtremeUnknown;
        }
        if (previous > last) {
            // Started to fall: the previous value was a peak.
            if (extremeState_ != kExtremeFalling)
                r = 1;
            extremeState_ = kExtremeFalling;
        } else if (previous < last) {
            extremeState_ = kExtremeRising;
        }
        extreme_.store(static_cast<float>(previous), std::memory_order_relaxed);
        SetFlags(zfAboveMax, 1);
    } else if (mode == "MINIMUM") {
        // After a gap the search goes on in the direction it had.
        if (IsNoValue(previous))
            previous = last;
        if (previous < last) {
            // Started to rise: the previous value was a trough.
            if (extremeState_ != kExtremeRising)
                r = 1;
            extremeState_ = kExtremeRising;
        } else if (previous > last) {
            extremeState_ = kExtremeFalling;
        }
        extreme_.store(static_cast<float>(previous), std::memory_order_relaxed);
        SetFlags(zfAboveMax, 1);
    } else {
        SetFlags(zfError, 0);
        SetFlags(zfValid, 1);
        const expr::Result res = compiledMode_.Evaluate(*this, mode);
        if (res.error != expr::Error::None) {
            SetFlags(zfError, 1);
            r = 0;
        } else {
            r = res.value;
        }
    }
    const int32_t result = TruncateResult(r);
    SetFlags(zfValid, result != 0);
    return result;
}

} // namespace kalvero
