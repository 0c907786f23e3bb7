/*
 * Reads a statement's seasons and peak hours into PeakSettings and classifies a sample's time as
 * zone 1, zone 2 or neither. For each row of a given Id it also accumulates how much the value
 * rises inside each zone window. AddStatementSample feeds samples one at a time.
 * CloseStatementWindows closes the windows still open at the end. statementTotals splits the whole
 * rise into the two zones and the rest.
 */
#include "raport/core/PeakZones.h"

#include "platform/datetime/DateTime.h"

namespace raport {

PeakSettings peakSettingsOf(const StatementPeriods& p)
{
    // The values are used as follows: 0–1 are the summer start and end dates, 2–5 the summer peak
    // times, 6–7 the winter dates and 8–11 the winter peak times. Dates are stored as (day,
    // month), times as (hour, minute).
    auto date = [&](size_t i) {
        int y = 0, m = 0, d = 0;
        platform::DecodeDate(p.values[i], y, m, d);
        return std::array<uint16_t, 2>{static_cast<uint16_t>(d), static_cast<uint16_t>(m)};
    };
    auto time = [&](size_t i) {
        int h = 0, mi = 0, s = 0, ms = 0;
        platform::DecodeTime(p.values[i], h, mi, s, ms);
        return std::array<uint16_t, 2>{static_cast<uint16_t>(h), static_cast<uint16_t>(mi)};
    };
    PeakSettings s;
    s.SummerStart = date(0);
    s.SummerEnd = date(1);
    for (size_t i = 0; i < 4; ++i)
        s.SummerPeaks[i] = time(2 + i);
    s.WinterStart = date(6);
    s.WinterEnd = date(7);
    for (size_t i = 0; i < 4; ++i)
        s.WinterPeaks[i] = time(8 + i);
    return s;
}

namespace {

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February 2024 has 29 days; February 1900 has 28, since a century year must divide by 400.
    return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

// 00:00 of (day, month) in a year; the day is kept within its month.
TimeMs dayOf(int year, const std::array<uint16_t, 2>& dm)
{
    // The month is clamped to 1..12 and the day to the month's length. (31, 4) becomes 30 April,
    // and (29, 2) in 2023 becomes 28 February.
    const int month = dm[1] < 1 ? 1 : dm[1] > 12 ? 12 : dm[1];
    int day = dm[0] < 1 ? 1 : dm[0];
    day = std::min(day, daysInMonth(year, month));
    return archive::msOf(year, month, day);
}

TimeMs at(TimeMs midnight, const std::array<uint16_t, 2>& hm)
{
    return midnight + hm[0] * archive::kMsPerHour + hm[1] * archive::kMsPerMinute;
}

} // namespace

int ClassifyPeak(const PeakSettings& s, TimeMs time)
{
    const archive::CivilTime c = archive::civilOf(time);
    const TimeMs start = dayOf(c.year, s.SummerStart);
    const TimeMs afterEnd = dayOf(c.year, s.SummerEnd) + archive::kMsPerDay;
    // Summer across the new year: from the start to the year's end and from its beginning on.
    const bool summer = start < afterEnd ? start <= time && time < afterEnd : start <= time || time < afterEnd;
    const auto& peaks = summer ? s.SummerPeaks : s.WinterPeaks;
    const TimeMs midnight = archive::msOf(c.year, c.month, c.day);
    // Both window bounds are inclusive. The first window is tested first, so a time in both
    // windows is zone 1.
    if (at(midnight, peaks[0]) <= time && time <= at(midnight, peaks[1]))
        return 1;
    if (at(midnight, peaks[2]) <= time && time <= at(midnight, peaks[3]))
        return 2;
    return 0;
}

namespace {

void closeWindow(rec_db& r)
{
    // RangeMin and RangeMax serve as the zone totals here. Closing a zone-1 window adds Sum to
    // RangeMin; closing a zone-2 window adds TickSum to RangeMax.
    if (r.Samples > 0) {
        if (r.TickSamples == 1)
            r.RangeMin += r.Sum;
        else if (r.TickSamples == 2)
            r.RangeMax += r.TickSum;
        r.TickSamples = 0;
    }
    r.Samples = 0;
}

} // namespace

bool AddStatementSample(ReportRows& rows, const PeakSettings& s, int32_t id, TimeMs time, double value)
{
    bool open = false;
    // The time is classified lazily, only when a row matches, and once for all such rows.
    int c = -1; // classified once per sample, for the first row that needs it
    for (rec_db& r : rows.Rows) {
        if (r.Id != id)
            continue;
        ++r.AllSamples;
        if (!r.HasFirst) {
            // A flag, not a sign: a counter may hold negative values.
            r.HasFirst = true;
            r.Minimum = value;
            r.RangeMin = 0;
            r.RangeMax = 0;
            r.Samples = 0;
        }
        // Maximum holds the latest value, not the largest, so Total in statementTotals is last
        // minus first.
        r.Maximum = value;
        if (c < 0)
            c = ClassifyPeak(s, time);
        if (c == 0) {
            closeWindow(r);
            continue;
        }
        // The first sample of a window records First. Later ones set the window's rise: zone-1
        // values 100, 104, 109 leave Sum = 9 for closeWindow to add.
        if (r.Samples == 0) {
            r.First = value;
            (c == 1 ? r.Sum : r.TickSum) = 0.0;
            r.Samples = 1;
        } else {
            ++r.Samples;
            (c == 1 ? r.Sum : r.TickSum) = value - r.First;
        }
        r.TickSamples = c;
        open = true;
    }
    return open;
}

void CloseStatementWindows(ReportRows& rows)
{
    for (rec_db& r : rows.Rows)
        if (r.AllSamples > 0)
            closeWindow(r);
}

StatementTotals statementTotals(const rec_db& r)
{
    StatementTotals t;
    t.Top1 = r.RangeMin;
    t.Top2 = r.RangeMax;
    // For Minimum 100, Maximum 160, Top1 9 and Top2 20, Total is 60 and Rest is 31.
    t.Total = r.Maximum - r.Minimum;
    t.Rest = t.Total - t.Top1 - t.Top2;
    return t;
}

} // namespace raport
