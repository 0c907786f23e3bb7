/*
 * Builds the two charts A and B of a chart report, either for the interactive view or as SVG
 * pictures for print. Template grid rows become series by their "Wykres" cell, and addReportSeries
 * fills them from the work table with a single SELECT. buildViewCharts and buildPrintCharts both
 * call it but set up the axes differently. The view always autoscales its value axis and adds two
 * zero level lines. Print takes limits from the set-up texts and shows axes and frame only on
 * charts that got a series. preparePrintCharts renders the print pair through chartSvg and sizes
 * the pictures.
 */
#include "raport/output/ReportCharts.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <limits>

#include "platform/ansi/Cp1250.h"
#include "platform/tables/Tables.h"
#include "raport/core/WorkTable.h"

namespace raport::output {

namespace chart = platform::chart;

namespace {

// A kind is its index in this list, and addKind takes kind modulo 5 for the series style. Entries
// 0..4 start with 'A' and 5..9 with 'B', which is how addReportSeries picks the chart.
constexpr std::array<std::string_view, kChartKinds> kKinds = {
    "A-liniowy", "A-schodkowy", "A-słupkowy", "A-powierzchniowy", "A-punktowy",
    "B-liniowy", "B-schodkowy", "B-słupkowy", "B-powierzchniowy", "B-punktowy"};

// Indexed by the integer of a "Kolor" cell, in the Windows form that windowsColor reads.
constexpr std::array<unsigned, 16> kSeriesColors = {0,        128,      32768,    32896,   8388608,  8388736,
                                                    8421376,  8421504,  12632256, 255,     65280,    65535,
                                                    16711680, 16711935, 16776960, 16777215};

// One second as a fraction of a day, the X unit of the charts.
constexpr double kSecond = 1.0 / 86400;
// Indexed by the template's step item, in seconds. xAxisStepDays multiplies by kSecond, so index
// 10 (3600) gives 3600/86400 ≈ 0.0417 days.
constexpr std::array<double, kXAxisSteps> kStepSeconds = {1,    5,     10,    15,    30,     60,
                                                          300,  600,   900,   1800,  3600,   7200,
                                                          21600, 43200, 86400, 172800, 259200, 604800};

constexpr std::string_view kNotAFloat = "'%1' nie jest poprawną liczbą";
constexpr std::string_view kBadPrintA = "Niewłaściwy format danych w polach edycyjnych - wykres A."; // 50039
constexpr std::string_view kBadPrintB = "Niewłaściwy format danych w polach edycyjnych - wykres B."; // 50040

QString qs(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
QString fromAnsi(const std::string& s) { return QString::fromStdString(platform::cp1250ToUtf8(s)); }
std::string toAnsi(const QString& s) { return platform::utf8ToCp1250(s.toStdString()); }

bool number(const QString& text, const platform::FormatSettings& fs, double& v)
{
    return parseUserNumber(text.toStdString(), fs.decimalSeparator, v);
}

QString numberText(double v, const platform::FormatSettings& fs)
{
    // The empty pattern goes to FormatFloat. A format error gives "0", so a limit text is always
    // present.
    try {
        return fromAnsi(platform::FormatFloat("", v, fs));
    } catch (const platform::FormatError&) {
        return QStringLiteral("0");
    }
}

// Series set-up by kind modulo 5: line, stairs, bars from the axis minimum, area, points.
chart::Series& addKind(chart::Chart& c, int kind, const QColor& color)
{
    // Kinds 0 and 1 are both lines, and the stairs flag tells them apart. Kind 6 ("B-schodkowy")
    // gives 6 % 5 = 1, a stair line.
    static const chart::SeriesKind kinds[] = {chart::SeriesKind::Line, chart::SeriesKind::Line, chart::SeriesKind::Bar,
                                              chart::SeriesKind::Area, chart::SeriesKind::Point};
    chart::Series& s = c.addSeries(kinds[kind % 5]);
    s.color = color;
    s.stairs = kind % 5 == 1;
    s.barsFromAxisMin = kind % 5 == 2;
    if (kind % 5 == 4)
        s.pointSize = 2;
    return s;
}

// Smallest and largest X of the chart's series, 0 and 0 when there is no point.
void xExtent(const chart::Chart& c, double& lo, double& hi)
{
    // Starting at +inf and -inf lets the first x set both ends. With no points lo stays above hi,
    // and both become 0.
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    for (size_t i = 0; i < c.seriesCount(); ++i)
        for (double x : c.series(i).xs()) {
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
    if (lo > hi)
        lo = hi = 0;
}

void addLevel(chart::Chart& c, std::string_view title, double value, const QColor& color, double x1, double x2)
{
    // A level line is a two-point, inactive, horizontal series at `value` spanning x1..x2.
    chart::Series& s = c.addSeries(chart::SeriesKind::Line);
    s.title = qs(title);
    s.color = color;
    s.active = false;
    s.add(x1, value);
    s.add(x2, value);
}

} // namespace

int chartKindOf(std::string_view ansiText)
{
    // The cell is Windows-1250 and the list is UTF-8, so the cell is converted first. The match is
    // exact, so "a-liniowy" gives -1.
    const std::string utf8 = platform::cp1250ToUtf8(ansiText);
    for (int i = 0; i < kChartKinds; ++i)
        if (kKinds[size_t(i)] == utf8)
            return i;
    return -1;
}

// The low byte is red: 0x0000FF gives QColor(255, 0, 0), and windowsColorValue packs it back the
// same way.
QColor windowsColor(unsigned bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

unsigned windowsColorValue(const QColor& c)
{
    return unsigned(c.red()) | (unsigned(c.green()) << 8) | (unsigned(c.blue()) << 16);
}

QColor seriesColorOf(std::string_view cell)
{
    int32_t i = 0;
    // A non-integer or out-of-range cell falls back to entry 0.
    if (!parseIntegerCell(cell, i) || i < 0 || i >= int32_t(kSeriesColors.size()))
        i = 0;
    return windowsColor(kSeriesColors[size_t(i)]);
}

double xAxisStepDays(int index)
{
    // Any index outside the list, including -1, gives 3600 seconds, i.e. one hour.
    return index >= 0 && index < kXAxisSteps ? kStepSeconds[size_t(index)] * kSecond : 3600 * kSecond;
}

std::array<ChartSetup, 2> chartSetupsOf(const ReportTemplate& t, const platform::FormatSettings& fs)
{
    std::array<ChartSetup, 2> s;
    const TemplateHeader& h = t.head;
    // The flag and line tags of charts A and B sit side by side, so one loop fills both set-ups.
    struct From {
        TemplateFlag wysT, wysX, wysY, log, autoScale, autoMax, autoMin;
        TemplateLine title, formatX, format;
        int incX;
        double max, min, inc;
    };
    const From from[2] = {
        {tfCheckAWysT, tfCheckAWysX, tfCheckAWysY, tfCheckALog, tfCheckAAuto, tfCheckAAutoMax, tfCheckAAutoMin,
         tlATitle, tlAFormatX, tlAFormat, h.aIncX, h.aMax, h.aMin, h.aInc},
        {tfCheckBWysT, tfCheckBWysX, tfCheckBWysY, tfCheckBLog, tfCheckBAuto, tfCheckBAutoMax, tfCheckBAutoMin,
         tlBTitle, tlBFormatX, tlBFormat, h.bIncX, h.bMax, h.bMin, h.bInc},
    };
    for (size_t i = 0; i < 2; ++i) {
        const From& f = from[i];
        ChartSetup& c = s[i];
        c.showTitle = t.has(f.wysT);
        c.title = fromAnsi(t.lines[size_t(f.title)]);
        c.showX = t.has(f.wysX);
        c.stepIndex = f.incX;
        c.formatX = fromAnsi(t.lines[size_t(f.formatX)]);
        c.showY = t.has(f.wysY);
        c.log = t.has(f.log);
        c.autoScale = t.has(f.autoScale);
        c.autoMax = t.has(f.autoMax);
        c.autoMin = t.has(f.autoMin);
        // Loading a template puts its limits on the report page too, so either source gives them.
        c.max = numberText(f.max, fs);
        c.min = numberText(f.min, fs);
        c.inc = numberText(f.inc, fs);
        c.format = fromAnsi(t.lines[size_t(f.format)]);
    }
    return s;
}

void setTimeLabels(chart::Axis& axis, const QString& format, const platform::FormatSettings& fs)
{
    axis.dateTime = true;
    const std::string pattern = toAnsi(format);
    // The pattern and settings are captured by value, so the label function stays valid after this
    // call returns.
    axis.labelText = [pattern, fs](double v) {
        try {
            // "c" keeps the time at midnight: one form along the axis.
            return fromAnsi(platform::FormatDateTimeKeepTime(pattern, v, fs));
        } catch (const platform::FormatError&) {
            return QStringLiteral("????");
        }
    };
}

void setValueLabels(chart::Axis& axis, const QString& format, const platform::FormatSettings& fs)
{
    const std::string pattern = toAnsi(format);
    axis.labelText = [pattern, fs](double v) {
        try {
            return fromAnsi(platform::FormatFloat(pattern, v, fs));
        } catch (const platform::FormatError&) {
            return QStringLiteral("????");
        }
    };
}

bool addReportSeries(chart::Chart& a, chart::Chart& b, const ChartRows& rows, std::string& error)
{
    static const char* const fields[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
    struct Bound {
        chart::Series* series;
        int field;
    };
    std::vector<Bound> bound;
    // The series count is the smallest of the record count, the grid size (0 without a grid) and
    // the eight field letters. With 10 grid rows and 6 records, 6 rows are scanned.
    const size_t n = std::min<size_t>({rows.records, rows.grid ? rows.grid->size() : 0, std::size(fields)});
    for (size_t i = 0; i < n; ++i) {
        const TemplateRow& r = (*rows.grid)[i];
        const int kind = chartKindOf(r[gcWykres]);
        if (kind < 0)
            continue; // not a chart item: the editor never writes one, so it draws nothing
        chart::Chart& c = r[gcWykres].starts_with('A') ? a : b;
        chart::Series& s = addKind(c, kind, seriesColorOf(r[gcKolor]));
        s.title = fromAnsi(r[gcNazwa]);
        // Row index i is also the work-table field index, so a skipped row leaves its letter
        // unused rather than shifting later rows.
        bound.push_back({&s, int(i)});
    }
    // With no series the work table is never opened, so a missing file is no error then.
    if (bound.empty())
        return true;

    namespace tb = platform::tables;
    // What could not be read, then the engine's own words.
    const auto failed = [&rows](const std::string& why) {
        return "Nie można odczytać tabeli roboczej " + (rows.workDir / kWorkTableFile).string() + ": " + why;
    };
    tb::Database db;
    if (!db.open(rows.workDir / kWorkTableFile, tb::Database::Mode::ReadOnly)) {
        error = failed(db.error());
        return false;
    }
    // Time is result column 0 and bound series k reads column k + 1 below, so the SELECT order
    // must follow `bound`. ORDER BY rowid keeps samples in stored order.
    std::string sql = "SELECT " + tb::quoteIdentifier("Time");
    for (const Bound& x : bound)
        sql += ", " + tb::quoteIdentifier(fields[x.field]);
    sql += " FROM " + tb::quoteIdentifier(kWorkTableName) + " ORDER BY rowid";
    tb::Statement st;
    if (!db.prepare(sql, st)) {
        error = failed(db.error());
        return false;
    }
    tb::Statement::Step step;
    while ((step = st.step()) == tb::Statement::Step::Row) {
        // Stored times are milliseconds and are converted to days, the unit of the step list.
        const double x = archive::msToDays(st.int64At(0));
        for (size_t k = 0; k < bound.size(); ++k) {
            chart::Series& s = *bound[k].series;
            const int col = int(k) + 1;
            const double y = st.isNull(col) ? chart::kNoValue : st.realAt(col);
            // A gap before a series' first point is dropped. Later gaps break the line at x.
            if (!chart::isGap(y))
                s.add(x, y);
            else if (!s.empty()) // no point before the first valid sample
                s.addGap(x);
        }
    }
    // The loop ends on Done or Error. Only Error is reported, and the series keep the points
    // already added.
    if (step == tb::Statement::Step::Error) {
        error = failed(st.error());
        return false;
    }
    return true;
}

bool buildViewCharts(chart::Chart& a, chart::Chart& b, std::array<ChartState, 2>& state,
                     const std::array<ChartSetup, 2>& setup, const ChartRows& rows, std::string& error,
                     const platform::FormatSettings& fs)
{
    // Series and window are reset first, so each call rebuilds both charts from scratch.
    chart::Chart* charts[2] = {&a, &b};
    for (size_t i = 0; i < 2; ++i) {
        charts[i]->title = setup[i].showTitle ? setup[i].title : QString();
        charts[i]->clearSeries();
        charts[i]->window.reset();
    }
    // An unreadable work table stops before any axis is configured.
    if (!addReportSeries(a, b, rows, error))
        return false;
    for (size_t i = 0; i < 2; ++i) {
        chart::Chart& c = *charts[i];
        const ChartSetup& s = setup[i];
        ChartState& st = state[i];
        st.formatX = s.formatX;
        st.stepIndex = s.stepIndex;
        c.bottom.automatic = true;
        c.bottom.step = xAxisStepDays(s.stepIndex);
        c.bottom.visible = s.showX;
        c.bottom.labelAngle = 90;
        setTimeLabels(c.bottom, s.formatX, fs);
        // The view always starts on an automatic value scale.
        c.left.visible = s.showY;
        c.left.logarithmic = s.log;
        c.left.automatic = true;
        c.left.autoMin = c.left.autoMax = true;
        st.formatY = s.format;
        setValueLabels(c.left, s.format, fs);
        // Only the increment is parsed here, because the view scale is automatic. A bad text, e.g.
        // "abc", fails with "'abc' nie jest poprawną liczbą", and if it is on chart A, chart B is
        // left unconfigured.
        double inc = 0;
        if (!number(s.inc, fs, inc)) {
            error = qs(kNotAFloat).arg(s.inc).toStdString();
            return false;
        }
        c.left.step = inc;
        c.legendStyle = chart::LegendStyle::Series;
    }
    for (size_t i = 0; i < 2; ++i) {
        chart::Chart& c = *charts[i];
        // Only charts with series get level lines. Their span is the data's x range from xExtent,
        // and the stored levels are reset to match the lines' value 0.
        if (c.seriesCount() == 0)
            continue;
        state[i].level1 = state[i].level2 = 0;
        double x1 = 0, x2 = 0;
        xExtent(c, x1, x2);
        addLevel(c, kLevel1, 0, QColor(255, 0, 0), x1, x2);
        addLevel(c, kLevel2, 0, QColor(0, 0, 255), x1, x2);
    }
    return true;
}

QByteArray chartSvg(const chart::Chart& c, QSize size)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator gen;
    gen.setOutputDevice(&buffer);
    gen.setSize(size);
    gen.setViewBox(QRect(QPoint(0, 0), size));
    {
        QPainter p(&gen);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 6));
        chart::Paint(p, QRectF(QPointF(0, 0), QSizeF(size)), c);
    }
    return buffer.data();
}

bool buildPrintCharts(chart::Chart& a, chart::Chart& b, const std::array<ChartSetup, 2>& setup, const ChartRows& rows,
                      std::vector<Message>& messages, const platform::FormatSettings& fs)
{
    chart::Chart* charts[2] = {&a, &b};
    for (size_t i = 0; i < 2; ++i) {
        chart::Chart& c = *charts[i];
        c.clearSeries();
        c.background = c.wall = Qt::white;
        c.title = setup[i].showTitle ? setup[i].title : QString();
        // Axes and frame appear only on a chart that gets a series.
        c.left.visible = c.bottom.visible = c.frameVisible = false;
        c.legendAlign = chart::LegendAlign::Bottom;
        c.bottom.labelAngle = 90;
    }
    const std::string_view bad[2] = {kBadPrintA, kBadPrintB};
    bool showY[2] = {false, false};
    for (size_t i = 0; i < 2; ++i) {
        chart::Axis& y = charts[i]->left;
        const ChartSetup& s = setup[i];
        showY[i] = s.showY;
        y.logarithmic = s.log;
        // Print uses the set-up's scale flags and parsed limits. All three texts are parsed even
        // under autoscale, so a bad one fails anyway.
        y.automatic = s.autoScale;
        y.autoMin = s.autoMin;
        y.autoMax = s.autoMax;
        setValueLabels(y, s.format, fs);
        // A bad text on chart A stops before chart B is checked and before the work table is read.
        if (!number(s.max, fs, y.max) || !number(s.min, fs, y.min) || !number(s.inc, fs, y.step)) {
            // A chart report without its charts' scale is no report: nothing is run.
            messages.push_back({std::string(bad[i]), std::string(text::Blad), Message::Icon::Error});
            return false;
        }
    }
    std::string error;
    // The engine's error text is dropped, and the message names only the work-table file.
    if (!addReportSeries(a, b, rows, error)) {
        messages.push_back({std::string(text::TempFileFailed) + (rows.workDir / kWorkTableFile).string(),
                            std::string(text::Blad), Message::Icon::Error});
        return false;
    }
    for (size_t i = 0; i < 2; ++i) {
        chart::Chart& c = *charts[i];
        const ChartSetup& s = setup[i];
        // Frame and axes are shown only now, once it is known which charts received series.
        if (c.seriesCount() > 0) {
            c.frameVisible = true;
            c.left.visible = showY[i];
            c.bottom.visible = s.showX;
        }
        c.bottom.automatic = true;
        c.bottom.step = xAxisStepDays(s.stepIndex);
        setTimeLabels(c.bottom, s.formatX, fs);
    }
    return true;
}

bool preparePrintCharts(const std::array<ChartSetup, 2>& setup, const ChartRows& rows, ChartPictures& out,
                        std::vector<Message>& messages, const platform::FormatSettings& fs)
{
    chart::Chart a, b;
    if (!buildPrintCharts(a, b, setup, rows, messages, fs))
        return false;
    // Each picture defaults to 500×280. Without chart B, chart A becomes 280 * 3 / 2 = 420 high.
    QSize sizes[2] = {{500, 280}, {500, 280}};
    // One chart only: it takes chart B's room as well.
    const bool withB = b.seriesCount() > 0;
    if (!withB)
        sizes[0].setHeight(sizes[1].height() * 3 / 2);
    // Resetting clears any earlier chart B picture, so an absent B leaves chartB empty.
    out = ChartPictures{};
    out.chartA = chartSvg(a, sizes[0]);
    out.sizeA = QSizeF(sizes[0]);
    if (withB) {
        out.chartB = chartSvg(b, sizes[1]);
        out.sizeB = QSizeF(sizes[1]);
    }
    return true;
}

} // namespace raport::output
