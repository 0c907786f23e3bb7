#pragma once
// One generation without the window: the time range check, the row records from the template's
// grid, and the reader of the report type writing the work table. The Generate command and the
// raport-walk tool both run this.
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "raport/core/ArchiveWalk.h"

namespace raport {

struct GenerateResult {
    enum class Stage : uint8_t {
        TimeRange, // start not before end: nothing read, Generate locked
        Rows,      // no variable rows or faulty cells: nothing read, Generate unchanged
        NoReader,  // no reader here for this report type
        Walked,    // the reader ran; see `reader`
    };
    Stage stage = Stage::Walked;
    TimeMs Interval = 0;
    TimeMs Gap = 0;
    ReaderResult reader;
    // Tabela and Wykres as the run leaves them: the views of the report kind after a walk that
    // wrote rows or found none, both off after a run stopped by an error; untouched when the run
    // did not go ahead.
    std::optional<bool> tabela, wykres;
    std::vector<Message> messages; // in the order the user sees them

    // Rows written to the work table.
    bool hasRows() const { return stage == Stage::Walked && reader.status == ReaderResult::Status::Rows; }
    // The walk ended with the report's results (rows, or the finding that there are none), also
    // when Esc stopped it early. A run that went ahead and ended otherwise left nothing to view or
    // print: the work table holds no results of it, and the row records no longer match those of
    // the run before.
    bool leftResults() const
    {
        return stage == Stage::Walked &&
               (reader.status == ReaderResult::Status::Rows || reader.status == ReaderResult::Status::NoData);
    }
};

struct GenerateRequest {
    const ReportTemplate* tpl = nullptr;
    std::filesystem::path DataDir;
    TimeMs StartTime = 0;
    TimeMs EndTime = 0;
    char decimalSeparator = ','; // the user's separator for Min, Max, A and B
    WalkControl control;
    // Called once the range and the row records are accepted, before anything is read (also when
    // there is no reader for the type): the window shows its progress window here. `run` holds the
    // interval and the gap of the new row records.
    std::function<void(const GenerateResult& run)> accepted;
};

// `rows` are the row records the last generation left: rebuilt from the grid (except for
// zdarzenia, which keeps them), then accumulated by the walk. A refused range or grid leaves them
// as they were. No exception leaves this function but those of `accepted`.
GenerateResult generateReport(const GenerateRequest& req, ReportRows& rows, WorkTableWriter& out);

} // namespace raport
