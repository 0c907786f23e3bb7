#pragma once
// The report template file ".rap", without widgets: an 80-byte head, for report type
// zestawienie a 96-byte block of statement periods, then text lines ended by CR LF in
// Windows-1250 up to the end of the file:
//   lines 0-10  the fixed lines (TemplateLine)
//   then        the report header lines, any number
//   "==="       end of the header
//   per row     ";" and the 13 grid cells, an empty cell as " "
// Numbers are little-endian, f64 IEEE doubles, date-times days since 1899-12-30.
//
// Texts in ReportTemplate are Windows-1250 bytes, as in the file; the window converts them for
// its controls. A text part that starts with a byte-order mark is read as UTF-8 or UTF-16 and
// turned into Windows-1250. Saving always writes Windows-1250 without a mark, through a
// temporary file that replaces the template only when it is complete.
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "raport/core/ReportTypes.h"

namespace raport {

// Flag bits of the head (bit set = control checked).
enum TemplateFlag : uint32_t {
    tfRadioCzas = 1u << 0,  // "czas końcowy": end time given
    tfRadioOkres = 1u << 1, // "okres": period length given
    tfCheckAWysT = 1u << 2,
    tfCheckBWysT = 1u << 3,
    tfCheckAWysX = 1u << 4,
    tfCheckBWysX = 1u << 5,
    tfCheckAWysY = 1u << 6,
    tfCheckBWysY = 1u << 7,
    tfCheckALog = 1u << 8,
    tfCheckBLog = 1u << 9,
    tfCheckAAuto = 1u << 10,
    tfCheckBAuto = 1u << 11,
    tfCheckAAutoMax = 1u << 12,
    tfCheckBAutoMax = 1u << 13,
    tfCheckAAutoMin = 1u << 14,
    tfCheckBAutoMin = 1u << 15,
    tfCheckAMax = 1u << 16,
    tfCheckBMax = 1u << 17,
    tfCheckAMin = 1u << 18,
    tfCheckBMin = 1u << 19,
    tfRadioWszyA = 1u << 20,
    tfRadioWszyP = 1u << 21,
    tfRadioWszyG = 1u << 22,
    tfCheckZal = 1u << 23,
    tfCheckWyl = 1u << 24,
    tfCheckPot = 1u << 25,
    tfCheckN1 = 1u << 26,
    tfCheckN2 = 1u << 27,
    tfCheckN3 = 1u << 28,
    tfCheckSummary = 1u << 29,
};

inline constexpr size_t kTemplateHeaderSize = 80;
inline constexpr size_t kStatementPeriodsSize = 96;

struct TemplateHeader {
    uint32_t flags = 0;
    int32_t reportType = kNewReportType; // ComboTyp index; -1 when nothing is selected
    int32_t period = 0;            // ComboOkres index (TAggregationPeriod)
    int32_t aIncX = 10;            // ComboAIncX index
    int32_t bIncX = 10;            // ComboBIncX index
    double aMax = 0, aMin = 0, bMax = 0, bMin = 0, aInc = 0, bInc = 0;
    double periodTime = 1.0;  // DateTimeOkres: day 1 (1899-12-31) plus the time of day
    uint8_t periodDays = 0;   // MaskOkres, 0 to 99
    std::array<uint8_t, 3> reserved{}; // kept as read so that a load and save change nothing
};

// The pickers of "Okresy szczytów" in file order: DatePLato1, DatePLato2, TimeLato1..4,
// DatePZima1, DatePZima2, TimeZima1..4.
struct StatementPeriods {
    std::array<double, 12> values{};
};

enum TemplateLine : int {
    tlATitle = 0,    // EditATitle
    tlBTitle = 1,    // EditBTitle
    tlAFormatX = 2,  // EditAFormatX
    tlBFormatX = 3,  // EditBFormatX
    tlAFormat = 4,   // EditAFormat
    tlBFormat = 5,   // EditBFormat
    tlTitle = 6,     // EditTitle; the window puts the node name there instead on loading
    tlFormat = 7,    // EditFormat
    tlAlarms = 8,    // CheckListA as check-list text
    tlPriorities = 9,
    tlGroups = 10,
    kFixedLines = 11,
};

inline constexpr int kGridColumns = 13;
// Grid columns of a variable row.
enum GridColumn : int {
    gcNumber = 0, gcId = 1, gcNazwa = 2, gcJednostka = 3, gcOpis = 4, gcWartosc = 5, gcFormat = 6,
    gcWykres = 7, gcKolor = 8, gcMin = 9, gcMax = 10, gcA = 11, gcB = 12,
};
using TemplateRow = std::array<std::string, kGridColumns>;

struct ReportTemplate {
    TemplateHeader head;
    StatementPeriods periods; // stored only for type zestawienie
    std::array<std::string, kFixedLines> lines;
    std::vector<std::string> header; // Memo1
    std::vector<TemplateRow> rows;   // StringGridPkt rows 1..n

    bool has(TemplateFlag f) const { return (head.flags & f) != 0; }
    void set(TemplateFlag f, bool on) { head.flags = on ? head.flags | f : head.flags & ~uint32_t(f); }
    bool operator==(const ReportTemplate&) const;
};

// The editor state of a new template (ResetTemplate): type tabela, period "wszystkie", end time
// mode, header options checked, default charts, default peak periods, empty header and grid.
// The summary flag, the event filter and its lists and the report title keep their state.
void resetTemplate(ReportTemplate& t);
// The event filter of a fresh editor: every alarm, priority and group, every kind of event.
inline constexpr uint32_t kNewEventFilter =
    tfRadioWszyA | tfRadioWszyP | tfRadioWszyG | tfCheckZal | tfCheckWyl | tfCheckPot;
// A template as a fresh editor holds it: resetTemplate over the fresh event filter.
ReportTemplate newTemplate();
// SetDefaultPeakPeriods: summer 1 April - 30 September, 07-13 and 19-22; winter 1 October -
// 31 March, 07-13 and 16-21; dates in 2009, times on 1 January 2001.
StatementPeriods defaultPeakPeriods();

struct TemplateError {
    enum Code : uint8_t {
        None,
        // loading
        CannotOpen,
        NotAFile,         // the path names a folder (or another kind of non-file)
        // A damaged file (damaged()): cut short or with values no editor writes.
        TooShort,         // shorter than the head
        PeriodsTooShort,  // a zestawienie without its whole periods block
        BadDateTime,      // a time of the head or of the periods outside the years 1 to 9999
        MissingLines,     // fewer than 11 text lines before "==="
        MissingSeparator, // no "===" line
        ShortRow,         // the last row has fewer than its 13 cells; `column`: the cells it has
        CutLine,          // the text ends inside the last cell of the last row, before its line end
        // saving
        CannotCreate,     // the file (or its temporary) cannot be created or written
        LineBreak,        // a text holds CR or LF
        HeaderSeparator,  // a header line is "===", which would end the header early
        CellSeparator,    // a cell is ";", which would start a new row
    };
    Code code = None;
    int line = -1;   // fixed line or header line index; row index for cells
    int column = -1; // grid column of a cell
    std::string detail; // CannotOpen: why, in Polish (empty for a missing file); CannotCreate: the failure
    std::string file;   // the template file, when the error came from reading one

    bool ok() const { return code == None; }
    bool damaged() const { return code >= TooShort && code <= CutLine; }
    // A message for the user (UTF-8); the errors of reading a file name it.
    std::string message() const;
};

// Decodes a whole file. On failure `out` is left as it was. A file cut exactly after a whole row
// (or after "===") cannot be told from a template with fewer rows and is read as one; a cut
// anywhere else is refused.
TemplateError parseTemplate(std::span<const uint8_t> bytes, ReportTemplate& out);
TemplateError loadTemplateFile(const std::filesystem::path& path, ReportTemplate& out);

// Checks that every text can be written and read back; the first offending text.
TemplateError checkTemplateTexts(const ReportTemplate& t);
// Encodes a template; fails only on texts the file cannot hold.
TemplateError encodeTemplate(const ReportTemplate& t, std::vector<uint8_t>& out);
// Writes to a temporary file beside `path` and renames it over `path`; the old file stays as
// it was on any failure.
TemplateError saveTemplateFile(const std::filesystem::path& path, const ReportTemplate& t);

// The Save command: the modified mark is cleared only when the template was written.
TemplateError saveTemplateCommand(const std::filesystem::path& templatePath, const ReportTemplate& t,
                                  bool& templateModified);

// Check-list text: the index of every checked item followed by "," ("0,2," for items 0 and 2).
std::string checkListToText(const std::vector<bool>& checked);
// Checks item n for every entry that is a decimal integer 0 <= n < size; other entries and the
// text after the last "," are ignored; unchecked items are left as they are.
void checkListFromText(std::vector<bool>& checked, std::string_view text);

// Reads a date-time's parts of the head helpers: the period time-of-day in milliseconds.
TimeMs periodTimeOfDayMs(const TemplateHeader& h);

} // namespace raport
