#pragma once
// Which of the report commands (Generate, the two views, the event viewer, and "Edytuj szablon"
// of configuration mode) the tree's selection allows, in one place: the selection handling, the
// mode switch, a changed time parameter, the choice of another configuration folder and the
// view commands themselves all ask here. The views a generated report has are its kind's.
//
// A tool button and its menu entry are one command: both are offered or neither. An entry left
// on while its button went off opened the results of the report generated before under the
// name, and with the grid, of the report selected now.
#include <cstdint>

namespace raport::ui {

struct ReportSelection {
    enum class Node : uint8_t { None, Group, Report };
    Node node = Node::None;
    bool reporting = true;       // reporting mode; configuration mode offers none of them
    bool templateLoaded = false; // a report whose template file was read into the editor
    bool generated = false;      // a report whose results the last generation left
    int reportType = 0;          // the loaded template's type (TReportType)
};

// Each command's tool button and menu entry (for "Edytuj szablon": the configuration tool bar's
// button and the tree menu's entry) are enabled exactly when its flag is set.
struct ReportCommandStates {
    bool generate = false, table = false, chart = false, events = false;
    bool editTemplate = false;
    // Podgląd/Drukuj is always offered: it prints the generated report's layout over the
    // results exactly when they are the selected report's, as the views show them; the plain
    // layout otherwise.
    bool printResults = false;
};

ReportCommandStates reportCommandStates(const ReportSelection& s);

} // namespace raport::ui
