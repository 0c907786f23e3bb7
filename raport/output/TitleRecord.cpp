/*
 * Builds the one-row title record the report layouts print. A fixed table of 33 columns (name,
 * width, display name, description) is made once, and titleRow produces the matching values as
 * UTF-8 strings in the same order, from the template's header and grid rows, a time range and the
 * season and peak settings. titleValue pairs the two by index to look a value up by column name,
 * so makeColumns and titleRow must push their entries in the same order.
 */
#include "raport/output/TitleRecord.h"

#include "platform/ansi/Cp1250.h"

#include <cstdio>

namespace raport::output {

namespace {

// Appends the decimal index to the base: n("Legend", 3) gives "Legend3".
std::string n(const char* base, int i)
{
    return base + std::to_string(i);
}

std::string dayMonth(const std::array<uint16_t, 2>& a, const std::array<uint16_t, 2>& b)
{
    char buf[32];
    // Each field is zero-padded to two digits and printed in array order: {1, 4} and {30, 9} give
    // "01.04 - 30.09". The widest possible text, with every value at 65535, is 25 characters, so
    // it fits in 32.
    std::snprintf(buf, sizeof buf, "%02u.%02u - %02u.%02u", unsigned(a[0]), unsigned(a[1]), unsigned(b[0]), unsigned(b[1]));
    return buf;
}

std::string window(const std::array<uint16_t, 2>& from, const std::array<uint16_t, 2>& to)
{
    char buf[32];
    // Prints a from-to window in the same padded way: {6, 0} and {8, 30} give "06:00 - 08:30".
    std::snprintf(buf, sizeof buf, "%02u:%02u - %02u:%02u", unsigned(from[0]), unsigned(from[1]), unsigned(to[0]),
                  unsigned(to[1]));
    return buf;
}

std::string dateTimeText(TimeMs t, const platform::FormatSettings& fs)
{
    const double d = archive::msToDays(t);
    try {
        // The date part and a space-led time part are formatted separately and joined, then
        // converted from CP1250. A FormatError leaves this one cell empty and does not stop the
        // whole row.
        return platform::cp1250ToUtf8(platform::FormatDateTime("ddddd", d, fs) + platform::FormatDateTime(" tt", d, fs));
    } catch (const platform::FormatError&) {
        return {};
    }
}

std::vector<TitleColumn> makeColumns()
{
    // Names a report's designer reads; they stay as the layouts know them.
    std::vector<TitleColumn> c = {
        {"Title", 100, "Title Field", "This field is the title of Report."},
        {"From", 20, "Report from", "This is the start time of Report."},
        {"To", 20, "Report to", "This is the stop time of Report."},
    };
    // TitleColumn::name is a string_view, so it has to point at storage that outlives every call.
    // String literals and these static arrays do, while the n() results go only into the
    // std::string fields.
    static const char* const L[] = {"L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8"};
    static const char* const N[] = {"N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8"};
    static const char* const U[] = {"U1", "U2", "U3", "U4", "U5", "U6", "U7", "U8"};
    for (int i = 1; i <= 8; ++i)
        c.push_back({L[i - 1], 40, n("Legend", i), n("Description of the par", i)});
    for (int i = 1; i <= 8; ++i)
        c.push_back({N[i - 1], 12, n("Name", i), n("Name of the par", i)});
    for (int i = 1; i <= 8; ++i)
        c.push_back({U[i - 1], 12, n("Unit", i), n("Unit of the par", i)});
    c.push_back({"Lato", 14, "Summer", "Season of the summer"});
    c.push_back({"Zima", 14, "Winter", "Season of the winter"});
    c.push_back({"LS1", 14, "SummTop1", "Top1 - summer"});
    c.push_back({"LS2", 14, "SummTop2", "Top2 - summer"});
    c.push_back({"ZS1", 14, "SummTop1", "Top1 - winter"});
    c.push_back({"ZS2", 14, "SummTop2", "Top2 - winter"});
    // 3 fixed columns, 3 × 8 per-row columns and 6 season columns give 33, the value of
    // kTitleColumns.
    return c;
}

} // namespace

const std::vector<TitleColumn>& titleColumns()
{
    // Built on the first call and shared from then on; a function-local static is initialised only
    // once, even across threads.
    static const std::vector<TitleColumn> columns = makeColumns();
    return columns;
}

std::vector<std::string> titleRow(const ReportTemplate& t, TimeMs start, TimeMs end, const PeakSettings& peaks,
                                  const platform::FormatSettings& fs)
{
    std::vector<std::string> row;
    row.reserve(kTitleColumns);
    std::string title;
    // Header lines are joined with CRLF between them and none after the last, so {"A", "B"}
    // becomes "A\r\nB".
    for (size_t i = 0; i < t.header.size(); ++i) {
        if (i)
            title += "\r\n";
        title += t.header[i];
    }
    // An empty title becomes a single space, while every other cell may stay empty.
    row.push_back(title.empty() ? std::string(" ") : platform::cp1250ToUtf8(title));
    row.push_back(dateTimeText(start, fs));
    row.push_back(dateTimeText(end, fs));
    // Grid rows past the end of the template give empty strings. A template with 3 rows still
    // yields 8 legends, and rows 4 to 8 read " [] - ". A row with name "T1", unit "kW" and
    // description "Load" gives "T1 [kW] - Load".
    auto cell = [&](size_t r, int col) { return r < t.rows.size() ? platform::cp1250ToUtf8(t.rows[r][col]) : std::string(); };
    for (size_t r = 0; r < 8; ++r)
        row.push_back(cell(r, gcNazwa) + " [" + cell(r, gcJednostka) + "] - " + cell(r, gcOpis));
    for (size_t r = 0; r < 8; ++r)
        row.push_back(cell(r, gcNazwa));
    for (size_t r = 0; r < 8; ++r)
        row.push_back(cell(r, gcJednostka));
    row.push_back(dayMonth(peaks.SummerStart, peaks.SummerEnd));
    row.push_back(dayMonth(peaks.WinterStart, peaks.WinterEnd));
    // Peak entries 0 and 1 bound the first window of a season, entries 2 and 3 the second.
    row.push_back(window(peaks.SummerPeaks[0], peaks.SummerPeaks[1]));
    row.push_back(window(peaks.SummerPeaks[2], peaks.SummerPeaks[3]));
    row.push_back(window(peaks.WinterPeaks[0], peaks.WinterPeaks[1]));
    row.push_back(window(peaks.WinterPeaks[2], peaks.WinterPeaks[3]));
    return row;
}

std::string titleValue(const std::vector<std::string>& row, std::string_view name)
{
    const auto& cols = titleColumns();
    // Stops at whichever of the two runs out first. An unknown name, or a row shorter than the
    // column's index, gives an empty string.
    for (size_t i = 0; i < cols.size() && i < row.size(); ++i)
        if (cols[i].name == name)
            return row[i];
    return {};
}

} // namespace raport::output
