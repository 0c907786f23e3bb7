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

namespace raport::output {

// The two print charts as SVG; an empty chart B is the null picture of a report with one chart.
struct ChartPictures {
    QByteArray chartA, chartB;
    QSizeF sizeA{500, 280}, sizeB{500, 280};
};

struct OutputInputs {
    const ReportTemplate* tpl = nullptr;
    TimeMs start = 0, end = 0;
    PeakSettings peaks;
    std::filesystem::path workDir, dataDir;
    ChartPictures charts;
    platform::FormatSettings fs = platform::defaultFormatSettings();
};

struct OutputRun {
    bool ran = false; // false: nothing to show (N-tabela, or a failure in `messages`)
    platform::reportengine::Document doc;
    std::vector<Message> messages;
};

// Lays out the chosen report. An events report whose tables cannot be opened shows the message
// and runs nothing.
OutputRun layoutReport(const ReportChoice& choice, const OutputInputs& in);

} // namespace raport::output
