#pragma once
// TAverage (kind 211): a device on the internal list whose children are numeric variables
// with formulas. Each poll step evaluates every child's formula on the device and publishes
// means over clock periods aligned to midnight (10 s to 60 min), or counts rises.
//
// While averaging, a child's own fields are the accumulator: countState the running mean
// (single precision), reservedD the samples of the current period, the time stamp the end of
// the current period. A counter child keeps its last formula value in countState and the time
// of its last counted rise in its time stamp.
//
// After a stop of polling (HeldValues.h) a formula that reads a held value gives no sample, a
// counter is held until its formula reads a value read again, and a mean whose period ended
// during the stop is held, as is the mean of that period published after it.
#include <cstdint>
#include <limits>
#include <string>

#include "kalvero/model/KindCodes.h"
#include "kalvero/model/Slownik.h"

namespace kalvero {

// Child kind codes 1 to 6 average over these periods; 7 counts rises.
inline constexpr int32_t kAverageCounter = 7;
// The period of an averaging kind in milliseconds; 0 for any other kind.
int64_t AveragePeriodMs(int32_t kind);

// The [Application] key "Test": devices simulate their values instead of communicating.
// Program-wide; set at start-up from Kalvero.ini.
bool TestModeEnabled();
void SetTestModeEnabled(bool on);

class TAverage : public TSlownik {
public:
    // "Average", the description of string 50000, kind 211; children cloned from the "An"
    // prototype (child kind 1), the internal list, block limit 10.
    explicit TAverage(uint32_t deviceAddress = 0);
    TAverage(const TAverage& other) = default;

    /* 0 */ ~TAverage() override;
    // The poll step; see Average.cpp. Returns 0.
    /* 18 */ int Update(double now) override;
    /* 19 */ TZmienna* Clone() const override;
    // 0: the device's description, result 1 (a group); i >= 1: the description of the i-th
    // child in chain order, result 2 (an item); no such child: 0 and an empty text.
    /* 25 */ int ParamName(int index, std::string& text) override;
    // The value text of the child at position |index| in chain order (index 0: nothing).
    /* 26 */ void ReadParam(int index, std::string& text, std::string* list) override;
    // Writes the number in text to the child whose id is |index|: 1 written; 0 refused (no
    // such child, a date-time, not writable) with "Operacja niedostępna" in message.
    /* 27 */ int WriteParam(int index, const char* text, std::string& message) override;
    // "10 s\r1 min\r10 min\r15 min\r30 min\r60 min\rCounter".
    /* 31 */ void DataTypeNames(std::string& text) override;
    void HoldValues(double now) override;

private:
    // When polling last resumed (ms of the date-time scale); never before the first resume.
    int64_t resumedAtMs_ = std::numeric_limits<int64_t>::min();
};

} // namespace kalvero
