#include "kalvero/model/Alarm.h"

#include <cmath>
#include <cstdio>

#include "kalvero/model/RecordIo.h"
#include "kalvero/model/Slownik.h"
#include "kalvero/strings/Strings.h"
#include "platform/binio/ByteStream.h"

namespace kalvero {

namespace {
// {i16 state, i16 priority}.
constexpr uint16_t kAlarmBlockSize = 4;
} // namespace

int32_t TruncateResult(double r)
{
    // The range check runs on the truncated value, so -2147483648.9 still fits.
    double t = std::trunc(r);
    if (!(t >= -2147483648.0 && t <= 2147483647.0))
        return INT32_MIN;
    return static_cast<int32_t>(t);
}

TAlarm::TAlarm() : TZmienna("Alr", std::string(LoadStr(50070)).c_str(), kKindAlarm) {}

TAlarm::TAlarm(const TAlarm& o)
    : TZmienna(o), alarmReserved(o.alarmReserved), priority(o.priority), condition(o.condition),
      message(o.message), state_(o.State()), readState_(o.readState_)
{
}

TAlarm::~TAlarm() = default;

TZmienna* TAlarm::Clone() const { return new TAlarm(*this); }

void TAlarm::SaveToStream(platform::ByteWriter& out)
{
    TZmienna::SaveToStream(out);
    out.u16(kAlarmBlockSize);
    out.i16(readState_);
    out.i16(priority);
    record::WriteTabbedTextBlock(out, {condition, message});
}

bool TAlarm::LoadFromStream(platform::ByteReader& in)
{
    if (!TZmienna::LoadFromStream(in))
        return false;
    std::span<const uint8_t> block;
    if (!record::ReadBlock(in, record::kMaxFixedBlock, block))
        return false;
    record::FieldTaker fields(block);
    int16_t s = State();
    fields.take(s);
    fields.take(priority);
    SetState(s);
    readState_ = s;

    // The texts were limited to 500 bytes when they were typed; a longer block is read whole
    // so the stream stays on the record boundary.
    std::string_view parts[2];
    if (!record::ReadTabbedTextBlock(in, parts))
        return false;
    condition.assign(parts[0]);
    message.assign(parts[1]);
    return true;
}

double TAlarm::GetValue(std::string* text)
{
    int16_t s = State();
    if (text) {
        char buf[8];
        int n = std::snprintf(buf, sizeof buf, "%d", static_cast<int>(s));
        text->assign(buf, static_cast<size_t>(n));
    }
    return s;
}

int TAlarm::Update(double now)
{
    // The first update after a start or a reload begins from state 0, so a condition that
    // holds raises its change again.
    if (!TestFlags(zfValid)) {
        SetFlags(zfValid, 1);
        SetState(0);
    }
    double r = 0.0;
    if (!condition.empty()) {
        SetFlags(zfError, 0);
        const FormulaResult res = compiledCondition_.Evaluate(*this, condition);
        // A failing condition raises no event: state and flags stay as they were.
        if (res.error != expr::Error::None) {
            SetFlags(zfError, 1);
            return 0;
        }
        // Nor does one that read a value held over a stop of polling: that value is as old as
        // the state it would change.
        if (res.held)
            return 0;
        r = res.value;
    }
    // Truncated toward zero and taken as a 16-bit signed number.
    auto s = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(TruncateResult(r)) & 0xFFFFu));
    if (s != State()) {
        SetState(s);
        SetTimeStamp(now);
        SetFlags(zfChanged, 1);
        if (TSlownik* list = Parent())
            list->SetFlags(zfChanged, 1);
    }
    return 0;
}

} // namespace kalvero
