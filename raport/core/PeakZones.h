#pragma once
// The statement report (zestawienie): each variable's increase over the period split into the
// morning peak windows (Top1), the afternoon peak windows (Top2) and the rest. A season is
// summer between two dates of the year and winter on every other day; each season has two daily
// peak windows. A window's increase is the last sample inside it minus the first sample inside
// it; a window closes at the first sample outside both windows.
//
// The row records carry the statement in fields of other meanings: Minimum first value, Maximum
// last value, First value at the start of the open window, Sum / TickSum the increase of an open
// window of class 1 / 2, Samples samples in the open window (0: none open), TickSamples the
// class of the open window, RangeMin Top1, RangeMax Top2.
#include <array>
#include <cstdint>

#include "raport/core/Accumulators.h"
#include "raport/core/Template.h"

namespace raport {

struct PeakSettings {
    // (day, month)
    std::array<uint16_t, 2> SummerStart{}, SummerEnd{}, WinterStart{}, WinterEnd{};
    // (hour, minute) of peak 1 start, peak 1 end, peak 2 start, peak 2 end.
    std::array<std::array<uint16_t, 2>, 4> SummerPeaks{}, WinterPeaks{};
};

// The day and month of the date pickers and the hour and minute of the time pickers.
PeakSettings peakSettingsOf(const StatementPeriods& p);

// 0 outside both windows of the season of `time`, 1 inside peak 1, 2 inside peak 2. Both ends
// of a window belong to it; peak 1 wins where they overlap. Summer dates whose start lies later
// in the year than their end run across the new year. A 29 February stands for the 28th in a
// common year.
int ClassifyPeak(const PeakSettings& s, TimeMs time);

// Adds one sample to every row of that Id; true when a row has an open window.
bool AddStatementSample(ReportRows& rows, const PeakSettings& s, int32_t id, TimeMs time, double value);
// Adds the windows still open at the end of the walk to their zones.
void CloseStatementWindows(ReportRows& rows);

// The output of a row: Total = last - first, Rest = Total - Top1 - Top2.
struct StatementTotals {
    double Top1 = 0, Top2 = 0, Rest = 0, Total = 0;
};
StatementTotals statementTotals(const rec_db& r);

} // namespace raport
