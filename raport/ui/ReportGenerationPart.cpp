#include "raport/ui/ReportGenerationPart.h"
#include "raport/ui/QtText.h"

#include "platform/format/Format.h"
#include "raport/core/Generation.h"
#include "raport/core/ReportRun.h"
#include "raport/core/WorkTable.h"
#include "raport/ui/DataModule.h"
#include "raport/ui/DlgWykonuje.h"
#include "raport/ui/UiTexts.h"

#include <optional>
#include <stdexcept>

namespace raport::ui {

void ReportGenerationPart::generate()
{
    TDlgWykonuje* const progress = host_.progressWindow();
    TDM* const dm = host_.dataModule();
    if (!progress)
        throw std::logic_error("the progress window does not exist");
    GenerationResults& r = results_;
    // The range becomes the results' only when the run goes ahead: a refused one leaves
    // the results of the last run, and the range they were made for, to their views.
    TimeMs start = 0, end = 0;
    QString conversion;
    if (!window_.readTimeRange(start, end, &conversion)) {
        host_.message(conversion, u(text::AppTitle).trimmed(), MsgIcon::Error);
        return;
    }
    const char separator = platform::defaultFormatSettings().decimalSeparator;
    const ReportTemplate input = window_.generationInput();
    const ReportKind& kind = reportKind(input.head.reportType);
    const QString& workDir = host_.programFolder();

    // The closing steps run whatever the reader did, once the progress window was shown.
    struct Closing {
        GenerationWindow& w;
        TDlgWykonuje* progress;
        TDM* dm;
        Closing(GenerationWindow& window, TDlgWykonuje* dialog, TDM* module) : w(window), progress(dialog), dm(module) {}
        Closing(const Closing&) = delete;
        Closing& operator=(const Closing&) = delete;
        ~Closing()
        {
            progress->endGeneration();
            w.setBusy(false);
            w.generationEnded();
            if (dm)
                dm->CloseTables();
        }
    };
    std::optional<Closing> closing;
    bool generateBefore = false;

    GenerateRequest req;
    req.tpl = &input;
    req.DataDir = host_.dataFolder().toStdString();
    req.StartTime = start;
    req.EndTime = end;
    req.decimalSeparator = separator;
    req.control.cancel = progress->cancelFlag();
    req.control.progress = progress;
    req.control.progressEvery = progressEvery_;
    // Range and grid passed: the row records are the run's (zdarzenia keeps those of the previous
    // generation, and with them its interval and gap).
    req.accepted = [&](const GenerateResult& run) {
        if (kind.rowRecords) {
            r.Interval = run.Interval;
            r.Gap = run.Gap;
        }
        r.StartTime = start;
        r.EndTime = end;
        // From here on the work table and the row records are this run's.
        r.available = false;

        generateBefore = window_.generateReleased();
        progress->startGeneration(u(raport::text::ProgressCaption), host_.hostWindow());
        window_.setBusy(true);
        closing.emplace(window_, progress, dm);

        if (dm) {
            dm->CloseTables();
            dm->setWorkDir(workDir, r.Rows.Rows.size());
        }
    };
    SqliteWorkTable work(workDir.toStdString());
    const GenerateResult g = generateReport(req, r.Rows, work);
    work.close();

    // A refused range locks Generate; a refused grid leaves it and the results of the
    // report generated before.
    if (g.stage == GenerateResult::Stage::TimeRange || g.stage == GenerateResult::Stage::Rows) {
        for (const raport::Message& m : g.messages)
            host_.tell(m);
        if (g.stage == GenerateResult::Stage::TimeRange)
            window_.lockGenerate(true);
        return;
    }

    // The reader closes the progress window before it tells the user anything.
    progress->endGeneration();
    r.available = g.leftResults();
    for (const raport::Message& m : g.messages)
        host_.tell(m);
    if (g.stage == GenerateResult::Stage::NoReader) {
        window_.lockGenerate(!generateBefore);
        window_.showViews(g.tabela, g.wykres);
        return;
    }
    if (kind.peakPeriods)
        r.peaks = peakSettingsOf(input.periods);
    r.IntervalStart = g.reader.IntervalStart;
    r.NextBoundary = g.reader.NextBoundary;
    if (g.reader.generate == ReaderResult::Generate::Locked)
        window_.lockGenerate(true);
    else if (g.reader.generate == ReaderResult::Generate::Released)
        window_.lockGenerate(false);
    window_.showViews(g.tabela, g.wykres);
}

} // namespace raport::ui
