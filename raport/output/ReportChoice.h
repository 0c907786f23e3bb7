#pragma once
// Which report of the layouts runs for the last generated report, and the named parameters
// handed to it, as a pure function of the template.
#include <string>
#include <utility>
#include <vector>

#include "raport/core/Template.h"

namespace raport::output {

using ReportParams = std::vector<std::pair<std::string, std::string>>;

struct ReportChoice {
    std::string report; // empty: nothing runs (N-tabela, or no type chosen)
    OutputLayout layout = OutputLayout::None; // None with "Report1": the plain layout
    ReportParams params;

    // The value of a parameter, empty when it is not set.
    std::string param(std::string_view name) const;
};

// `generatedSelected`: the report tree's selected node is the generated report. Otherwise the
// plain layout "Report1" runs without parameters.
ReportChoice chooseReport(const ReportTemplate& t, bool generatedSelected);

// At most 8 variables reach the table and chart layouts.
inline constexpr int kMaxLayoutRows = 8;

} // namespace raport::output
