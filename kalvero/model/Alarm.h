#pragma once
// TAlarm (kind 10): evaluates its condition on every pass of the alarm list and keeps the
// truncated result as its state. A change of state stamps the alarm with the time and marks
// the alarm and its list with zfChanged; the main window turns that into an alarm event.
// A condition that fails, or that read a value held over a stop of polling (HeldValues.h),
// changes nothing.
#include <atomic>
#include <cstdint>
#include <string>

#include "kalvero/model/Formula.h"
#include "kalvero/model/KindCodes.h"
#include "kalvero/model/Zmienna.h"

namespace kalvero {

// A formula result as an integer, truncated toward zero. Results outside the 32-bit range
// (and NaN) give INT32_MIN, the "integer indefinite" of the conversion the stored
// configurations were made with, so such results keep their old meaning.
int32_t TruncateResult(double r);

class TAlarm : public TZmienna {
public:
    // "Alr", the description of string 50070, kind 10; state 0, empty condition and message.
    TAlarm();
    TAlarm(const TAlarm& other);

    /* 0 */ ~TAlarm() override;
    // The record head, then {i16 state, i16 priority} and "condition TAB message".
    /* 13 */ void SaveToStream(platform::ByteWriter& out) override;
    // Without a TAB the whole text is the condition. The state comes back from the record.
    /* 14 */ bool LoadFromStream(platform::ByteReader& in) override;
    // The state; the text gets it as "%d".
    /* 17 */ double GetValue(std::string* text) override;
    // Evaluates the condition (time as the argument); see Alarm.cpp. Returns 0.
    /* 18 */ int Update(double now) override;
    /* 19 */ TZmienna* Clone() const override;

    int16_t State() const { return state_.load(std::memory_order_relaxed); }
    void SetState(int16_t s) { state_.store(s, std::memory_order_relaxed); }

    int16_t alarmReserved = 0; // stored nowhere, used by nothing
    int16_t priority = 0;      // set in the properties dialog, used by the alarm window
    std::string condition;     // formula
    std::string message;       // text of the alarm

private:
    std::atomic<int16_t> state_{0};
    // The state of the record this alarm was read from, written back instead of the running
    // one: the first update after a load starts from 0 anyway, and saving what nobody changed
    // gives the same bytes.
    int16_t readState_ = 0;
    TCompiledText compiledCondition_;
};

} // namespace kalvero
