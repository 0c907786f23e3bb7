#pragma once
// The layouts of the named reports, filled from the title record, the chart pictures and the
// work table of the last generation.
#include <QByteArray>
#include <filesystem>
#include <vector>

#include "platform/format/Format.h"
#include "platform/reportengine/Document.h"
#include "raport/core/Generation.h"
#include "raport/core/PeakZones.h"
#include "raport/output/ReportChoice.h"
#include "raport/output/ReportCharts.h"

namespace raport::output {

struct OutputInputs {
    const ReportTemplate* tpl = nullptr;
    TimeMs start = 0, end = 0;
    PeakSettings peaks;
    std::filesystem::path workDir, dataDir;
    // Row records of the generation (the chart report draws one series each).
    size_t rowRecords = 0;
    // The chart set-ups in force; null: the template's.
    const std::array<ChartSetup, 2>* chartSetups = nullptr;
    platform::FormatSettings fs = platform::defaultFormatSettings();
};

struct OutputRun {
    bool ran = false; // false: nothing to show (N-tabela, or a failure in `messages`)
    platform::reportengine::Document doc;
    std::vector<Message> messages;
};

// Lays out the chosen report. An events report whose tables cannot be opened, or a chart report
// whose scale fields are not numbers, shows the message and runs nothing.
OutputRun layoutReport(const ReportChoice& choice, const OutputInputs& in);

} // namespace raport::output
