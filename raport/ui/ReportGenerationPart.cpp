#include "raport/ui/ReportGenerationPart.h"

#include "platform/format/Format.h"
#include "raport/core/Generation.h"
#include "raport/core/ReportRun.h"
#include "raport/core/WorkTable.h"
#include "raport/ui/DataModule.h"
#include "raport/ui/DlgWykonuje.h"
#include "raport/ui/UiTexts.h"

#include <stdexcept>

namespace raport::ui {

namespace {

QString u(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace

void ReportGenerationPart::generate()
{
    TDlgWykonuje* const progress = host_.progressWindow();
    TDM* const dm = host_.dataModule();
    if (!progress)
        throw std::logic_error("the progress window does not exist");
    GenerationResults& r = results_;
    // 1.-2. The range becomes the results' only when the run goes ahead: a refused one leaves
    // the results of the last run, and the range they were made for, to their views.
    TimeMs start = 0, end = 0;
    QString conversion;
    if (!window_.readTimeRange(start, end, &conversion)) {
        host_.message(conversion, u(text::AppTitle).trimmed(), MsgIcon::Error);
        return;
    }
    // 3.
    if (const raport::Message m = checkTimeRange(start, end); !m.empty()) {
        host_.tell(m);
        window_.lockGenerate(true);
        return;
    }
    const char separator = platform::defaultFormatSettings().decimalSeparator;
    const ReportTemplate input = window_.generationInput();
    // 4.-6. Zdarzenia keeps the row records of the previous generation. A refused grid keeps
    // them too: the views of the report generated before still read them.
    const ReportKind& kind = reportKind(input.head.reportType);
    if (kind.rowRecords) {
        RowBuild b = buildRowRecords(input, start, separator);
        if (!b.ok()) {
            host_.tell(b.message);
            return;
        }
        r.Rows.assign(std::move(b.rows));
        r.Rows.Gap = b.Gap;
        r.Rows.EvalError = false;
        r.Interval = b.Interval;
        r.Gap = b.Gap;
    }

    r.StartTime = start;
    r.EndTime = end;

    // 8.
    const bool generateBefore = window_.generateReleased();
    progress->startGeneration(u(raport::text::ProgressCaption), host_.hostWindow());
    window_.setBusy(true);

    // 9. The closing steps run whatever the reader did.
    struct Closing {
        GenerationWindow& w;
        TDlgWykonuje* progress;
        TDM* dm;
        ~Closing()
        {
            progress->endGeneration();
            w.setBusy(false);
            w.generationEnded();
            if (dm)
                dm->CloseTables();
        }
    } closing{window_, progress, dm};

    const QString& workDir = host_.programFolder();
    if (dm) {
        dm->CloseTables();
        dm->setWorkDir(workDir, r.Rows.Rows.size());
    }
    GenerateRequest req;
    req.tpl = &input;
    req.DataDir = host_.dataFolder().toStdString();
    req.StartTime = r.StartTime;
    req.EndTime = r.EndTime;
    req.decimalSeparator = separator;
    req.control.cancel = progress->cancelFlag();
    req.control.progress = progress;
    req.control.progressEvery = progressEvery_;
    SqliteWorkTable work(workDir.toStdString());
    const GenerateResult g = generateReport(req, r.Rows, work);
    work.close();

    // The reader closes the progress window before it tells the user anything.
    progress->endGeneration();
    for (const raport::Message& m : g.messages)
        host_.tell(m);
    // An events run has no interval: the previous run's interval and gap stay for its views.
    if (kind.rowRecords) {
        r.Interval = g.Interval;
        r.Gap = g.Gap;
    }
    if (g.stage == GenerateResult::Stage::NoReader) {
        window_.lockGenerate(!generateBefore);
        return;
    }
    if (g.stage != GenerateResult::Stage::Walked)
        return;
    if (kind.peakPeriods)
        r.peaks = peakSettingsOf(input.periods);
    r.IntervalStart = g.reader.IntervalStart;
    r.NextBoundary = g.reader.NextBoundary;
    if (g.reader.generate == ReaderResult::Generate::Locked)
        window_.lockGenerate(true);
    else if (g.reader.generate == ReaderResult::Generate::Released)
        window_.lockGenerate(false);
    window_.showViews(g.reader.tabela, g.reader.wykres);
}

} // namespace raport::ui
