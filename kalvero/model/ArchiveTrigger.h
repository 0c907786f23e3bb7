#pragma once
// TZmiennaA (kind 11), the archive trigger: on a time grid that starts again at every
// midnight it reads its source variable and decides whether a sample is due, by one of the
// modes "TRUE", "FALSE", "CHANGE", "MAXIMUM", "MINIMUM" or by a formula. zfValid tells the
// archive writer that a sample is due; GetValue gives the value to write. A source held over a
// stop of polling (HeldValues.h) counts as one without a value.
#include <atomic>
#include <cstdint>
#include <string>

#include "kalvero/model/FixedLists.h"
#include "kalvero/model/Formula.h"
#include "kalvero/model/KindCodes.h"
#include "kalvero/model/Zmienna.h"

namespace kalvero {

// States of the peak and trough search.
inline constexpr uint32_t kExtremeUnknown = 0;
inline constexpr uint32_t kExtremeRising = 1;
inline constexpr uint32_t kExtremeFalling = 2;

class TZmiennaA : public TZmienna, public ArchiveTriggerDue {
public:
    // "Arch", the description of string 50071, kind 11; period 0 (never samples).
    TZmiennaA();
    TZmiennaA(const TZmiennaA& other);

    /* 0 */ ~TZmiennaA() override;
    // The record head, then {f32 extreme, u32 reserved, f64 period in days} and
    // "source TAB mode TAB unit".
    /* 13 */ void SaveToStream(platform::ByteWriter& out) override;
    /* 14 */ bool LoadFromStream(platform::ByteReader& in) override;
    // The stored extreme while zfAboveMax is set (peak and trough modes), else the source's
    // last value. Writes no text.
    /* 17 */ double GetValue(std::string* text) override;
    // One step with the current time: the truncated trigger result, 0 when no sample is due.
    // Evaluates at most once per whole second and only after the end of the grid step.
    /* 18 */ int Update(double now) override;
    /* 19 */ TZmienna* Clone() const override;

    // The archive list makes its triggers sample together at its own boundaries.
    void ClearNextDue() override { nextDueMs_ = 0; }

    // End of the current grid step (date-time); 0 before the first evaluation.
    double NextDue() const;
    double LastValue() const { return lastValue_.load(std::memory_order_relaxed); }
    float Extreme() const { return extreme_.load(std::memory_order_relaxed); }
    uint32_t ExtremeState() const { return extremeState_; }

    double period = 0.0;          // grid step in days; not above 0: never samples
    uint32_t triggerReserved = 0; // stored, used by nothing
    std::string source;           // path of the source variable
    std::string mode;             // one of the five words, or a formula
    std::string unit;             // the source's unit, copied by the properties dialog

private:
    std::atomic<float> extreme_;
    std::atomic<double> lastValue_;
    int64_t nextDueMs_ = 0; // end of the grid step, linear ms of the date-time scale
    uint32_t extremeState_ = kExtremeUnknown;
    TCompiledText compiledMode_;
};

} // namespace kalvero
