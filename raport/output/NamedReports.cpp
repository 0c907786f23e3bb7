/*
 * Builds the report-engine document for a chosen named report. layoutReport is the entry point. An
 * empty choice or a missing template gives an empty run, and "Report1" gets a fixed one-paragraph
 * body. Every other report gets the header and footer bands from the title record, then one body
 * chosen by the layout. Table layouts pair a ViewSpec (which work-table fields to read and how to
 * format them) with engine columns (captions, widths, alignment) in a TableSpec, and readRows
 * turns the pair into a table block. The chart layout places SVG pictures instead, and any failure
 * leaves `ran` false with an error in `messages`.
 */
#include "raport/output/NamedReports.h"

#include "platform/ansi/Cp1250.h"
#include "raport/core/AlarmTable.h"
#include "raport/core/TableView.h"
#include "raport/core/WorkTable.h"
#include "raport/output/TitleRecord.h"

namespace raport::output {

namespace re = platform::reportengine;

namespace {

QString q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// The common bands: the title on the first page (Nag1), a short title on the following pages
// (NagNext), the page footer (Stopka).
void commonBands(re::Document& d, const ReportChoice& c, const std::vector<std::string>& title)
{
    // The title record may hold Windows line ends. Normalising them lets the first line become the
    // document title and the whole text the first-page header.
    const QString text = q(titleValue(title, "Title")).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QString range = QStringLiteral("Od: %1   Do: %2").arg(q(titleValue(title, "From")), q(titleValue(title, "To")));
    // Only the first line of a multi-line title names the document, so "Zużycie\r\nHala 2" gives
    // "Zużycie". An empty first line falls back to the report's name.
    d.title = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (d.title.isEmpty())
        d.title = q(c.report);
    // A band is switched on only by a parameter equal to exactly "1". A missing parameter reads as
    // an empty string and leaves the band out.
    if (c.param("Nag1") == "1") {
        d.firstHeader.push_back(re::Block::paragraph(text, {12, true}));
        d.firstHeader.push_back(re::Block::paragraph(range));
        d.firstHeader.push_back(re::Block::paragraph(QString()));
    }
    if (c.param("NagNext") == "1") {
        d.pageHeader.push_back(re::Block::paragraph(d.title + QStringLiteral("   ") + range, {9, true}));
        d.pageHeader.push_back(re::Block::paragraph(QString()));
    }
    if (c.param("Stopka") == "1")
        d.footer = QStringLiteral("Strona %p z %n");
}

// view.columns and columns must match in count and order. readRows makes one cell per view column,
// and the table block captions those cells by position.
struct TableSpec {
    ViewSpec view;
    std::vector<re::TableColumn> columns;
};

re::TableColumn col(const std::string& title, double width, re::Align a = re::Align::Left)
{
    return {q(title), width, a};
}

// A time stamp is one value: its date and time stay on one line.
re::TableColumn timeCol()
{
    re::TableColumn c = col("Czas", 110);
    c.wrap = false;
    return c;
}

// Reads the work table through `spec` into the rows of a table block.
bool readRows(const OutputInputs& in, const TableSpec& spec, re::Block& out, std::vector<Message>& messages)
{
    // The work table is opened read-only. If the file or the view cannot be opened, one message
    // naming the work-table path is pushed and `out` is left untouched.
    platform::tables::Database db;
    ViewRows rows;
    if (!db.open(in.workDir / kWorkTableFile, platform::tables::Database::Mode::ReadOnly) || !rows.open(db, spec.view)) {
        messages.push_back({std::string(text::TempFileFailed) + (in.workDir / kWorkTableFile).string(), std::string(text::Blad),
                            Message::Icon::Error});
        return false;
    }
    std::vector<QStringList> body;
    while (rows.next()) {
        QStringList cells;
        for (size_t i = 0; i < spec.view.columns.size(); ++i)
            cells << q(platform::cp1250ToUtf8(displayText(spec.view.columns[i], rows.row(), int(i), in.fs)));
        body.push_back(std::move(cells));
    }
    // A read error after some rows discards the rows read so far, because `out` is assigned only
    // after the whole view has been read.
    if (rows.failed()) {
        messages.push_back({rows.error(), std::string(text::Blad), Message::Icon::Error});
        return false;
    }
    out = re::Block::table(spec.columns, std::move(body));
    return true;
}

// `format` is the mask text taken from the report parameters, and is empty when none is given.
ViewColumn viewCol(const char* field, platform::tables::ColumnType type, std::string format = {})
{
    ViewColumn c;
    c.field = field;
    c.type = type;
    c.format = std::move(format);
    return c;
}

using CT = platform::tables::ColumnType;

// A missing "Ilezm" gives 0, and any value is clamped to 0..kMaxLayoutRows, so "-3" gives 0.
int ilezm(const ReportChoice& c)
{
    const std::string s = c.param("Ilezm");
    return s.empty() ? 0 : std::clamp(std::stoi(s), 0, kMaxLayoutRows);
}

// Writes one legend line per value, lettered from A. A count of 2 gives "A: <L1>\nB: <L2>" with
// the trailing newline chopped, and a count of 0 adds no paragraph.
void legends(re::Document& d, int count, const std::vector<std::string>& title)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("%1: %2\n").arg(QChar(u'A' + i - 1)).arg(q(titleValue(title, "L" + std::to_string(i))));
    if (!text.isEmpty())
        d.body.push_back(re::Block::paragraph(text.chopped(1)));
}

// Lays out the time column, then one right-aligned column per value i. Each reads field letter i
// with mask "Mask<i+1>" and is captioned by name N<i+1> over unit U<i+1>, e.g. "Moc\n[kW]".
TableSpec tabelaSpec(const ReportChoice& c, const std::vector<std::string>& title)
{
    TableSpec s;
    s.view.columns.push_back(viewCol("Time", CT::DateTime));
    s.columns.push_back(timeCol());
    // These field letters match the legend letters, so column i and legend line i name the same
    // value.
    static const char* const fields[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
    for (int i = 0; i < ilezm(c); ++i) {
        const std::string n = std::to_string(i + 1);
        s.view.columns.push_back(viewCol(fields[i], CT::Real, c.param("Mask" + n)));
        s.columns.push_back(col(titleValue(title, "N" + n) + "\n[" + titleValue(title, "U" + n) + "]", 55, re::Align::Right));
    }
    return s;
}

TableSpec variableSpec(const ReportChoice& c)
{
    TableSpec s;
    s.view.columns = {viewCol("Name", CT::Text), viewCol("Result", CT::Real, c.param("MaskZM")), viewCol("Unit", CT::Text),
                      viewCol("Descript", CT::Text)};
    s.columns = {col("Nazwa", 110), col("Wartość", 80, re::Align::Right), col("Jednostka", 60), col("Opis", 250)};
    return s;
}

// All four numeric columns share the one "MaskZM" mask.
TableSpec statementSpec(const ReportChoice& c)
{
    TableSpec s;
    const std::string m = c.param("MaskZM");
    s.view.columns = {viewCol("Name", CT::Text), viewCol("Unit", CT::Text), viewCol("Top1", CT::Real, m),
                      viewCol("Top2", CT::Real, m), viewCol("Rest", CT::Real, m), viewCol("Total", CT::Real, m)};
    s.columns = {col("Nazwa", 110), col("Jednostka", 60), col("Szczyt 1", 75, re::Align::Right),
                 col("Szczyt 2", 75, re::Align::Right), col("Poza szczytem", 75, re::Align::Right),
                 col("Razem", 75, re::Align::Right)};
    return s;
}

TableSpec alarmSpec()
{
    TableSpec s;
    s.view.columns = {viewCol("Time", CT::DateTime), viewCol("Eve", CT::Text), viewCol("Group", CT::Text),
                      viewCol("Name", CT::Text), viewCol("Descript", CT::Text), viewCol("Pr", CT::Text)};
    s.columns = {timeCol(), col("Zdarzenie", 70), col("Grupa", 90), col("Nazwa", 90), col("Opis", 260),
                 col("Pr", 25, re::Align::Right)};
    return s;
}

} // namespace

OutputRun layoutReport(const ReportChoice& choice, const OutputInputs& in)
{
    OutputRun run;
    // Without a report name or a template nothing is laid out, and `ran` stays false with no
    // message.
    if (choice.report.empty() || !in.tpl)
        return run;
    re::Document& d = run.doc;
    // "Report1" needs neither the title record nor the work table, so it returns before either is
    // read.
    if (choice.report == "Report1") {
        d.title = QStringLiteral("Raport");
        d.body.push_back(re::Block::paragraph(QStringLiteral("Raport"), {14, true}));
        run.ran = true;
        return run;
    }
    // The title record is computed once and shared by the bands, the legends and the statement
    // paragraph.
    const std::vector<std::string> title = titleRow(*in.tpl, in.start, in.end, in.peaks, in.fs);
    commonBands(d, choice, title);
    re::Block table;
    switch (choice.layout) {
    case OutputLayout::Table:
        // Pushing the legends first makes them print above the table.
        legends(d, ilezm(choice), title);
        if (!readRows(in, tabelaSpec(choice, title), table, run.messages))
            return run;
        d.body.push_back(std::move(table));
        break;
    case OutputLayout::Variables:
        if (!readRows(in, variableSpec(choice), table, run.messages))
            return run;
        d.body.push_back(std::move(table));
        break;
    case OutputLayout::Chart: {
        // Set-ups passed in by the caller take precedence over the ones stored in the template.
        const std::array<ChartSetup, 2> setups = in.chartSetups ? *in.chartSetups : chartSetupsOf(*in.tpl, in.fs);
        ChartPictures charts;
        // A failure here has already pushed its own message. The legends are added only after the
        // charts succeed, so a failed report has no partial body.
        if (!preparePrintCharts(setups, {&in.tpl->rows, in.rowRecords, in.workDir}, charts, run.messages, in.fs))
            return run;
        legends(d, ilezm(choice), title);
        d.body.push_back(re::Block::picture(charts.chartA, charts.sizeA));
        // chartB is empty when chart B got no series, and then only chart A is placed.
        if (!charts.chartB.isEmpty())
            d.body.push_back(re::Block::picture(charts.chartB, charts.sizeB));
        break;
    }
    case OutputLayout::Events: {
        AlarmTable alarms;
        // `alarms` is not used further here. A failed load stops the report with a message naming
        // alarm.db under dataDir, while the rows shown come from the work table.
        if (!alarms.load(in.dataDir)) {
            run.messages.push_back({std::string(text::AlarmFileFailed) + (in.dataDir / "alarm.db").string(),
                                    std::string(text::Blad), Message::Icon::Error});
            return run;
        }
        if (!readRows(in, alarmSpec(), table, run.messages))
            return run;
        // Group, name and a description of up to 50 characters side by side need the width.
        d.orientation = QPageLayout::Landscape;
        d.body.push_back(std::move(table));
        break;
    }
    case OutputLayout::Statement:
        // The statement begins with the summer and winter entries and their two peak values each
        // from the title record, followed by the table.
        d.body.push_back(re::Block::paragraph(
            QStringLiteral("Lato: %1   szczyty: %2, %3\nZima: %4   szczyty: %5, %6")
                .arg(q(titleValue(title, "Lato")), q(titleValue(title, "LS1")), q(titleValue(title, "LS2")),
                     q(titleValue(title, "Zima")), q(titleValue(title, "ZS1")), q(titleValue(title, "ZS2")))));
        if (!readRows(in, statementSpec(choice), table, run.messages))
            return run;
        d.body.push_back(std::move(table));
        break;
    // The None layout returns with `ran` false and no message.
    case OutputLayout::None:
        return run;
    }
    // Reached only when the chosen layout's body was built completely.
    run.ran = true;
    return run;
}

} // namespace raport::output
