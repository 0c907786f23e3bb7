/*
 * Holds one constant ReportKind row per report type in a table indexed by the type number, plus a
 * fallback row for any other type. reportKinds hands out the whole table and reportKind picks one
 * row, so generation, the result views and the template editor all branch on these fields rather
 * than on the type itself. A compile-time check keeps each row at the index of its own type, which
 * reportKind relies on when it indexes the table directly.
 */
#include "raport/core/ReportKinds.h"

#include "raport/core/ArchiveWalk.h"

#include <array>

namespace raport {

namespace {

// The events reader starts from nothing: the row records of the run before stay as they were.
ReaderResult readEvents(ReportRows&, const WalkSettings& s, WorkTableWriter& out, const WalkControl& control)
{
    // Forwards to the event archive reader without touching the row records; the zdarzenia row
    // also sets rowRecords false, so generateReport does not rebuild them for it either.
    return ReadEventArchive(s, out, control);
}

// All three optional grid columns; the zdarzenia row and the fallback row use it.
constexpr uint8_t kEveryColumn = gsFormat | gsWykres | gsKolor;

// Entry i must have type i, because reportKind indexes this array by the type value. Adding a kind
// means raising kReportTypeCount and appending a row; a row left out would be value-initialised
// with type 0 and fail the check below.
constexpr std::array<ReportKind, kReportTypeCount> kKinds = {{
    {.type = rtTabela,
     .name = "tabela",
     .rowRecords = true,
     .maxRowRecords = 8,
     .maxGridRows = 0,
     .peakPeriods = false,
     .workTable = WorkTableId::TableB,
     .reader = ReadArchiveTable,
     .tableView = true,
     .chartView = false,
     .viewReadsDataModule = false,
     .output = OutputLayout::Table,
     .tabs = ttVariables,
     .fields = fePeriod,
     .gridColumns = gsFormat},
    {.type = rtZmienne,
     .name = "zmienne",
     .rowRecords = true,
     .maxRowRecords = 0,
     .maxGridRows = 0,
     .peakPeriods = false,
     .workTable = WorkTableId::TableC,
     .reader = ReadArchiveSummary,
     .tableView = true,
     .chartView = false,
     .viewReadsDataModule = true,
     .output = OutputLayout::Variables,
     .tabs = ttVariables,
     .fields = fePeriod | feFormat,
     .gridColumns = 0},
    {.type = rtWykres,
     .name = "wykres",
     .rowRecords = true,
     .maxRowRecords = 8,
     .maxGridRows = 0,
     .peakPeriods = false,
     .workTable = WorkTableId::TableB,
     .reader = ReadArchiveTable,
     .tableView = false,
     .chartView = true,
     .viewReadsDataModule = false,
     .output = OutputLayout::Chart,
     .tabs = ttVariables | ttChart,
     .fields = fePeriod | feChartAxes,
     .gridColumns = gsWykres | gsKolor},
    {.type = rtZdarzenia,
     .name = "zdarzenia",
     .rowRecords = false,
     .maxRowRecords = 0,
     .maxGridRows = 0,
     .peakPeriods = false,
     .workTable = WorkTableId::TableTempAlr,
     .reader = readEvents,
     .tableView = false,
     .chartView = false,
     .viewReadsDataModule = false,
     .output = OutputLayout::Events,
     .tabs = ttEvents,
     .fields = 0,
     .gridColumns = kEveryColumn},
    {.type = rtZestawienie,
     .name = "zestawienie",
     .rowRecords = true,
     .maxRowRecords = 0,
     .maxGridRows = 0,
     .peakPeriods = true,
     .workTable = WorkTableId::TableD,
     .reader = ReadArchiveStatement,
     .tableView = true,
     .chartView = false,
     .viewReadsDataModule = true,
     .output = OutputLayout::Statement,
     .tabs = ttVariables | ttPeriods,
     .fields = fePeriod | feFormat,
     .gridColumns = 0},
    // One value column per row; the original counted rows in a byte.
    {.type = rtNTabela,
     .name = "N-tabela",
     .rowRecords = true,
     .maxRowRecords = 0,
     .maxGridRows = 255,
     .peakPeriods = false,
     .workTable = WorkTableId::TableE,
     .reader = ReadArchiveNTable,
     .tableView = true,
     .chartView = false,
     .viewReadsDataModule = true,
     .output = OutputLayout::None,
     .tabs = ttVariables,
     .fields = fePeriod,
     .gridColumns = gsFormat},
}};

// A type no kind has still builds its row records (their faults are told) before the missing
// reader is.
constexpr ReportKind kNoKind{.type = -1,
                             .name = {},
                             .rowRecords = true,
                             .maxRowRecords = 0,
                             .maxGridRows = 0,
                             .peakPeriods = false,
                             .workTable = WorkTableId::TableB,
                             .reader = nullptr,
                             .tableView = false,
                             .chartView = false,
                             .viewReadsDataModule = false,
                             .output = OutputLayout::None,
                             .tabs = 0,
                             .fields = 0,
                             .gridColumns = kEveryColumn};

// The lambda is called at compile time, so a misordered table stops the build instead of letting
// reportKind hand out the wrong kind.
static_assert([] {
    for (int i = 0; i < kReportTypeCount; ++i)
        if (kKinds[size_t(i)].type != i)
            return false;
    return true;
}());

} // namespace

std::span<const ReportKind> reportKinds() { return kKinds; }

const ReportKind& reportKind(int type)
{
    // Negative and too-large types, for example -1 or 6, both get kNoKind; its null reader makes
    // generateReport stop at Stage::NoReader once the row records are built.
    return type >= 0 && type < kReportTypeCount ? kKinds[size_t(type)] : kNoKind;
}

} // namespace raport
