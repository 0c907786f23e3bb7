#pragma once
// The checks of the Generate command that need no window: the time range, and one row record per
// grid row with the error text that lists every faulty cell.
#include <string>
#include <vector>

#include "raport/core/Accumulators.h"
#include "raport/core/Template.h"

namespace raport {

// A message box the window shows: text and caption in UTF-8.
struct Message {
    enum class Icon : uint8_t { None, Information, Error };
    std::string text;
    std::string caption;
    Icon icon = Icon::None;
    bool empty() const { return text.empty(); }
};

// The end of a report given as a period: whole days plus the period's time of day.
TimeMs endFromPeriod(TimeMs startTime, int days, TimeMs timeOfDay);
// The end as the template's head gives it for a start (period mode), or nothing in end-time mode.
bool endFromTemplate(const TemplateHeader& h, TimeMs startTime, TimeMs& endTime);

// Empty when StartTime < EndTime, else message 50018.
Message checkTimeRange(TimeMs startTime, TimeMs endTime);

struct RowBuild {
    std::vector<rec_db> rows;
    TimeMs Interval = 0;
    TimeMs Gap = 0;
    int errors = 0;
    Message message; // set when the rows cannot be used
    bool ok() const { return message.empty(); }
};

// Builds the row records of a report from the grid rows (Windows-1250 cells). Tabela and wykres
// read at most the first 8 rows, N-tabela takes at most 255. `decimalSeparator` is the user's
// separator for Min, Max, A and B.
RowBuild buildRowRecords(const ReportTemplate& t, TimeMs startTime, char decimalSeparator);

// A decimal number as the user types it: blanks around it, an optional sign, digits with the
// given separator, an optional exponent. False for anything else.
bool parseUserNumber(std::string_view text, char decimalSeparator, double& value);
// An integer cell: leading blanks, an optional sign and digits, nothing after; 32-bit range.
bool parseIntegerCell(std::string_view text, int32_t& value);

// The position of a value-kind text (Windows-1250) in ComboWart, without regard to case; -1.
int valueKindOf(std::string_view ansiText);

} // namespace raport
