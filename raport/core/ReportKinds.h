#pragma once
// The report kinds, one row each: everything that differs between a tabela and a zestawienie is
// read from its row, so a new kind is a row here and a reader.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace raport {

// The item index of ComboTyp, stored in templates.
enum TReportType : int32_t {
    rtTabela = 0,
    rtZmienne = 1,
    rtWykres = 2,
    rtZdarzenia = 3,
    rtZestawienie = 4,
    rtNTabela = 5,
};
inline constexpr int kReportTypeCount = 6;
// A new template, and the template editor when the program starts.
inline constexpr TReportType kNewReportType = rtTabela;

// The work tables of the data module, each with its layout (WorkTable.h).
enum class WorkTableId : uint8_t { TableB, TableC, TableTempAlr, TableD, TableE };

// The printed layout of a generated report (raport/output).
enum class OutputLayout : uint8_t { None, Table, Variables, Chart, Events, Statement };

// The template editor's pages a kind shows besides "Typ raportu".
enum TemplateTab : uint8_t {
    ttVariables = 1 << 0, // TabSheet3, the variable grid
    ttChart = 1 << 1,     // TabWykres
    ttEvents = 1 << 2,    // TabZdarzenia
    ttPeriods = 1 << 3,   // TabOkresy, the peak periods
};

// The template fields a kind enables.
enum TemplateField : uint8_t {
    fePeriod = 1 << 0,    // ComboOkres
    feFormat = 1 << 1,    // EditFormat, the data format
    feChartAxes = 1 << 2, // PageControl2, the axes of charts A and B
};

// The optional columns of the variable grid a kind shows.
enum GridColumnShown : uint8_t {
    gsFormat = 1 << 0,
    gsWykres = 1 << 1,
    gsKolor = 1 << 2,
};

class ReportRows;
class WorkTableWriter;
struct WalkSettings;
struct WalkControl;
struct ReaderResult;

// Reads the archive over the time range into the work table.
using ReportReader = ReaderResult (*)(ReportRows& rows, const WalkSettings& s, WorkTableWriter& out,
                                      const WalkControl& control);

struct ReportKind {
    int32_t type;          // TReportType; -1 for the row of a type no kind has
    std::string_view name; // UTF-8 text of ComboTyp
    // Generation.
    bool rowRecords;      // builds row records from the grid; false keeps those of the run before
    size_t maxRowRecords; // grid rows past this many are left out (0: none are)
    size_t maxGridRows;   // more grid rows than this refuse the generation (0: no limit)
    bool peakPeriods;     // split by peak periods: the template stores them, a row record's Minimum
                          // starts at -1 (no first value yet)
    WorkTableId workTable;
    ReportReader reader; // null: nothing can generate this type
    // Results.
    // The views a generated report has: Tabela and Wykres after a walk that wrote rows or found
    // none (ReportRun.h), and while its report stays selected.
    bool tableView, chartView;
    bool viewReadsDataModule;  // the table view reads the data module's table: a failure is told as
                               // its error, not as a work table to generate again
    OutputLayout output;
    // The template editor.
    uint8_t tabs;        // TemplateTab
    uint8_t fields;      // TemplateField
    uint8_t gridColumns; // GridColumnShown
};

// Every kind, in ComboTyp order.
std::span<const ReportKind> reportKinds();
// The row of a template's type; a type outside ComboTyp (none chosen, or a later program's)
// gets a row that generates nothing and shows no kind's pages.
const ReportKind& reportKind(int type);

} // namespace raport
