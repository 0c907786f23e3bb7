#pragma once
// TZmiennaNum: the numeric variable. Holds the value as a double with limits, scale and offset,
// unit and display format; Update turns a raw value into the stored value, GetValue a stored
// value into display text.
#include <atomic>
#include <cstdint>
#include <string>

#include "kalvero/model/KindCodes.h"
#include "kalvero/model/RegisterRow.h"
#include "kalvero/model/Zmienna.h"

namespace kalvero {

inline constexpr const char* kDefaultValueFormat = "###,##0.###";

class TZmiennaNum : public TZmienna {
public:
    // "An", the description of string 50069, kind 1; no value.
    TZmiennaNum();
    // A register variable: name, description, id, scale and offset from the row; kind as the
    // caller gives it (drivers pass the low byte of the type word). Kind 9 takes the row's text
    // as its formula, other kinds as their unit.
    TZmiennaNum(const TRegisterRow& row, int32_t kindCode);
    // Everything, value and count state included; starts without a valid value.
    TZmiennaNum(const TZmiennaNum& other);

    /* 0 */ ~TZmiennaNum() override;
    /* 13 */ void SaveToStream(platform::ByteWriter& out) override;
    /* 14 */ bool LoadFromStream(platform::ByteReader& in) override;
    /* 17 */ double GetValue(std::string* text) override;
    // Stores a new raw value (scaled unless kind 9; kind 9 re-evaluates its formula) and
    // recomputes zfValid, zfBelowMin, zfAboveMax and zfHeld (set only when the formula read a held
    // value). Leaves the time stamp alone. Returns 0.
    /* 18 */ int Update(double raw) override;
    /* 19 */ TZmienna* Clone() const override;

    double Value() const { return value_.load(std::memory_order_relaxed); }
    // Stores v as it stands (no scale, no formula, no flags but one): a value stored is a value
    // read now, so it ends a hold (zfHeld).
    void StoreValue(double v)
    {
        value_.store(v, std::memory_order_relaxed);
        ReplaceFlags(zfHeld, 0);
    }
    // The factor Update applies: the exact decimal for single-precision 0.1, 0.01 and 0.001.
    double ScaleFactor() const;

    float minimum = -novalue::kSingle;
    float maximum = novalue::kSingle;
    // Last argument of the formula function Count (averages: last counter value or running
    // mean). Starts at NoValue, so the first argument seen is never counted as a rise.
    float countState = novalue::kSingle;
    float scale = 1.0f;
    float offset = 0.0f;
    int16_t reservedA = 0; // stored; a read value above 0 becomes 1
    int16_t reservedB = 0;
    int16_t reservedC = 0;
    uint32_t reservedD = 0; // averages: samples of the current period; low half stored
    std::string unit;
    std::string format = kDefaultValueFormat;

private:
    std::atomic<double> value_{NoValue};
};

} // namespace kalvero
