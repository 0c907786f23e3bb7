#pragma once
// The definitions the table, bar-graph and trend windows show: TTabela (kind 12), TTrend
// (kind 13) and TBars (kind 14). Their whole stored content is the configuration text (one
// "key=value" a line); the windows read it. A trend also keeps its parsed form and, per
// curve, the state the trend window samples with.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kalvero/model/KindCodes.h"
#include "kalvero/model/Zmienna.h"

namespace kalvero {

class TTabela : public TZmienna {
public:
    TTabela();
    TTabela(const char* name, const char* description);
    TTabela(const TTabela& other) = default;
    ~TTabela() override;
    TZmienna* Clone() const override;
};

class TBars : public TZmienna {
public:
    TBars();
    TBars(const char* name, const char* description);
    TBars(const TBars& other) = default;
    ~TBars() override;
    TZmienna* Clone() const override;
};

// One curve of a trend.
struct TKrzywa {
    TZmienna* variable = nullptr; // bound by the trend window; never saved
    int32_t p1 = 0;               // the two numbers of "k%dp", kept and copied only
    int32_t p2 = 0;
    int32_t ownerId = 0;          // id of the trend, set by the trend window
    int32_t on = 0;               // 1 when the path is not empty
    std::string path;
    double nextSample = 0.0;      // date-time
    double step = 0.0;            // days, a copy of the trend's step
};

inline constexpr int kCurveCount = 8;

// The time span of a "zX" text ("h:mm", hours 0-23, minutes 0-59) in days; nullopt when the
// hours or minutes are out of range. Hours without minutes mean whole hours.
std::optional<double> ParseTrendSpan(std::string_view text);

class TTrend : public TZmienna {
public:
    static constexpr float kAutoAxis = 1e20f;      // in yMin: the value axis is automatic
    static constexpr double kDefaultSpan = 30.0 / 1440.0;

    TTrend();
    TTrend(const char* name, const char* description);
    TTrend(const TTrend& other) = default;
    ~TTrend() override;
    TZmienna* Clone() const override;

    // get == 0 stores and parses a new text; the same text again is not parsed, so the
    // curves keep their sampling state. A "zX" out of range gives the default span here, so
    // a stored configuration always loads; the properties dialog refuses such a text first
    // (CheckText).
    int ConfigText(std::string& text, int get) override;

    // Empty when text may be applied; otherwise what is wrong with it.
    static std::string CheckText(std::string_view text);

    std::array<TKrzywa, kCurveCount> curves;
    float yMin = kAutoAxis;
    float yMax = kAutoAxis;
    double span = 0.0; // days
    double step = 0.0; // span * 0.005: 200 steps cover the span
};

} // namespace kalvero
