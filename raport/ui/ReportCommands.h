#pragma once
// Which of the report commands (Generate, the two views, the event viewer, and "Edytuj szablon"
// of configuration mode) the tree's selection allows, in one place: the selection handling, a
// changed time parameter and the choice of another configuration folder all ask here. The views a
// generated report has are its kind's.
#include <cstdint>
#include <optional>

namespace raport::ui {

struct ReportSelection {
    enum class Node : uint8_t { None, Group, Report };
    Node node = Node::None;
    bool reporting = true;       // reporting mode; configuration mode offers none of them
    bool templateLoaded = false; // a report whose template file was read into the editor
    bool generated = false;      // a report whose results the last generation left
    int reportType = 0;          // the loaded template's type (TReportType)
};

// A tool button and its menu entry. The views' menu entries are not always set with their
// buttons: an empty `menu` keeps the entry's state.
struct CommandState {
    bool button = false;
    std::optional<bool> menu;
};

struct ReportCommandStates {
    CommandState generate, table, chart, events;
    // The configuration tool bar's button and the tree menu's entry.
    CommandState editTemplate;
};

ReportCommandStates reportCommandStates(const ReportSelection& s);

} // namespace raport::ui
