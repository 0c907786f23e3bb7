#pragma once
// The one-row title record the layouts print: the header memo, the time range, the legends,
// names and units of grid rows 1 to 8, and the seasons and peak windows of the statement.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/format/Format.h"
#include "raport/core/PeakZones.h"
#include "raport/core/Template.h"

namespace raport::output {

struct TitleColumn {
    std::string_view name;
    int width;
    std::string fullName;
    std::string description;
};

inline constexpr int kTitleColumns = 33;

// The 33 string columns in record order.
const std::vector<TitleColumn>& titleColumns();

// The values of the record in column order, UTF-8. `peaks` are the seasons the last statement
// generation read (all zero before the first). Dates and times follow `fs`.
std::vector<std::string> titleRow(const ReportTemplate& t, TimeMs start, TimeMs end, const PeakSettings& peaks,
                                  const platform::FormatSettings& fs = platform::defaultFormatSettings());

// The value of the named column of a row made by titleRow.
std::string titleValue(const std::vector<std::string>& row, std::string_view name);

} // namespace raport::output
