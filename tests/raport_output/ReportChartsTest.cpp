// The charts of a chart report: series by the rows' kind and colour cells, the work table loaded
// with its no-value gaps, the view's level lines and axes, and the print charts as SVG.
#include "raport/output/NamedReports.h"
#include "raport/output/ReportCharts.h"
#include "platform/reportengine/Render.h"

#include "TestSupport.h"
#include "platform/ansi/Cp1250.h"
#include "raport/core/WorkTable.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace raport;
using namespace raport::output;
using namespace testsupport;
namespace chart = platform::chart;

namespace {

constexpr double kDay = 46357; // 2026-12-01
constexpr double kMinute = 1.0 / 1440;

TemplateRow chartRow(const char* name, const char* kind, const char* colour)
{
    TemplateRow r;
    for (auto& c : r)
        c = " ";
    r[gcNazwa] = name;
    r[gcWykres] = platform::utf8ToCp1250(kind);
    r[gcKolor] = colour;
    return r;
}

// TableB with one value column per row; nullopt is the no-value marker.
void writeTableB(const fs::path& dir, const std::vector<std::vector<std::optional<double>>>& rows)
{
    SqliteWorkTable w(dir);
    ASSERT_TRUE(w.create(workTableB())) << w.error();
    for (size_t i = 0; i < rows.size(); ++i) {
        std::vector<platform::tables::Value> v(9);
        v[0] = archive::daysToMs(kDay + double(i) * kMinute);
        for (size_t c = 0; c < rows[i].size(); ++c)
            v[c + 1] = rows[i][c] ? *rows[i][c] : 1e20;
        ASSERT_TRUE(w.append(v)) << w.error();
    }
    ASSERT_TRUE(w.close()) << w.error();
}

TEST(ReportCharts, KindColourAndStepCells)
{
    const struct {
        const char* cell;
        int kind;
    } kinds[] = {{"A-liniowy", 0}, {"A-słupkowy", 2}, {"B-liniowy", 5}, {"B-punktowy", 9}, {"C-liniowy", -1}, {" ", -1}};
    for (const auto& k : kinds)
        EXPECT_EQ(chartKindOf(platform::utf8ToCp1250(k.cell)), k.kind) << k.cell;
    const struct {
        const char* cell;
        QColor colour;
    } colours[] = {{"0", Qt::black},  {"9", QColor(255, 0, 0)}, {"12", QColor(0, 0, 255)},
                   {" ", Qt::black},  {"x", Qt::black},         {"16", Qt::black}};
    for (const auto& c : colours)
        EXPECT_EQ(seriesColorOf(c.cell), c.colour) << c.cell;
    EXPECT_EQ(windowsColorValue(windowsColor(8421376)), 8421376u);
    EXPECT_DOUBLE_EQ(xAxisStepDays(0), 1.0 / 86400);
    EXPECT_DOUBLE_EQ(xAxisStepDays(10), 1.0 / 24);
    EXPECT_DOUBLE_EQ(xAxisStepDays(17), 7.0);
}

TEST(ReportCharts, RowsGoToTheirChartWithNoValueGaps)
{
    TempFolder dir;
    // Row 0 starts with no values; row 1 has one in the middle.
    writeTableB(dir.path(), {{std::nullopt, 1}, {std::nullopt, 2}, {5, std::nullopt}, {6, 4}, {7, 5}});
    const std::vector<TemplateRow> grid = {chartRow("Moc", "A-schodkowy", "9"), chartRow("Prad", "B-słupkowy", "12"),
                                           chartRow("Napiecie", "A-powierzchniowy", "x")};
    chart::Chart a, b;
    std::string error;
    // Two row records: the third grid row is not part of the report.
    ASSERT_TRUE(addReportSeries(a, b, {&grid, 2, dir.path()}, error)) << error;
    ASSERT_EQ(a.seriesCount(), 1u);
    ASSERT_EQ(b.seriesCount(), 1u);
    const chart::Series& moc = a.series(0);
    EXPECT_EQ(moc.title, QStringLiteral("Moc"));
    EXPECT_TRUE(moc.stairs);
    EXPECT_EQ(moc.color, QColor(255, 0, 0));
    EXPECT_EQ(moc.ys(), (std::vector<double>{5, 6, 7}));
    EXPECT_NEAR(moc.x(0), kDay + 2 * kMinute, 1e-9);
    const chart::Series& prad = b.series(0);
    EXPECT_EQ(prad.kind, chart::SeriesKind::Bar);
    EXPECT_TRUE(prad.barsFromAxisMin);
    ASSERT_EQ(prad.size(), 5u);
    EXPECT_TRUE(chart::isGap(prad.y(2)));
    EXPECT_NEAR(prad.x(2), kDay + 2 * kMinute, 1e-9);
    EXPECT_EQ(prad.y(3), 4.0);

    EXPECT_FALSE(addReportSeries(a, b, {&grid, 2, dir.path() / "missing"}, error));
}

TEST(ReportCharts, TheViewTakesTheEditorsAxesAndAddsHiddenLevelLines)
{
    TempFolder dir;
    writeTableB(dir.path(), {{1, 10}, {2, 20}, {3, 30}});
    const std::vector<TemplateRow> grid = {chartRow("Moc", "A-liniowy", "1"), chartRow("Prad", "A-punktowy", "2")};
    std::array<ChartSetup, 2> setup;
    setup[0].showTitle = true;
    setup[0].title = QStringLiteral("Kocioł 1");
    setup[0].stepIndex = 0;
    setup[0].log = true;
    setup[0].autoScale = false; // the view ignores the template's scale
    setup[0].inc = QStringLiteral("2,5");
    setup[1].showY = false;
    platform::FormatSettings fs;
    fs.decimalSeparator = ',';
    chart::Chart a, b;
    std::array<ChartState, 2> state;
    state[0].level1 = 7;
    std::string error;
    ASSERT_TRUE(buildViewCharts(a, b, state, setup, {&grid, 2, dir.path()}, error, fs)) << error;
    EXPECT_EQ(a.title, QStringLiteral("Kocioł 1"));
    EXPECT_TRUE(b.title.isEmpty());
    EXPECT_DOUBLE_EQ(a.bottom.step, 1.0 / 86400);
    EXPECT_EQ(state[0].stepIndex, 0);
    EXPECT_TRUE(a.left.logarithmic && a.left.automatic);
    EXPECT_DOUBLE_EQ(a.left.step, 2.5);
    EXPECT_EQ(a.left.labelText(1234.5), QStringLiteral("1234,5"));
    EXPECT_EQ(a.bottom.labelText(kDay + 0.5), QStringLiteral("26-12-01 12:00:00"));
    // Two data series, then Poziom1 and Poziom2 over the data's time span, hidden, at 0.
    ASSERT_EQ(a.seriesCount(), 4u);
    EXPECT_EQ(a.series(1).kind, chart::SeriesKind::Point);
    for (size_t i : {2u, 3u}) {
        const chart::Series& l = a.series(i);
        EXPECT_EQ(l.title, i == 2 ? QStringLiteral("Poziom1") : QStringLiteral("Poziom2"));
        EXPECT_FALSE(l.active);
        EXPECT_EQ(l.xs(), (std::vector<double>{kDay, kDay + 2 * kMinute}));
        EXPECT_EQ(l.ys(), (std::vector<double>{0, 0}));
    }
    EXPECT_EQ(state[0].level1, 0.0);
    EXPECT_EQ(b.seriesCount(), 0u); // no level lines on an unused chart

    // A period without data: the level lines run from 0 to 0.
    writeTableB(dir.path(), {});
    ASSERT_TRUE(buildViewCharts(a, b, state, setup, {&grid, 2, dir.path()}, error, fs)) << error;
    ASSERT_EQ(a.seriesCount(), 4u);
    EXPECT_EQ(a.series(2).xs(), (std::vector<double>{0, 0}));

    setup[1].inc = QStringLiteral("abc");
    EXPECT_FALSE(buildViewCharts(a, b, state, setup, {&grid, 2, dir.path()}, error, fs));
    EXPECT_EQ(error, "'abc' nie jest poprawną liczbą");
}

int countColour(const QImage& image, QColor c)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == c;
    return n;
}

QImage rasterise(const QByteArray& svg, QSizeF size)
{
    QSvgRenderer r(svg);
    QImage image(size.toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    r.render(&p);
    return image;
}

// The template's time format on the axis; "c" (and a cleared field, which means "c") prints the
// time at midnight too, so that one label does not lose it among the others.
TEST(ReportCharts, TimeLabelsKeepOneFormAtMidnight)
{
    const struct {
        const char* format;
        double at;
        const char* label;
    } cases[] = {
        {"yy-MM-dd hh:mm:ss", kDay, "26-12-01 00:00:00"},
        {"c", kDay, "2026-12-01 00:00:00"},
        {"c", kDay + 0.25, "2026-12-01 06:00:00"},
        {"", kDay, "2026-12-01 00:00:00"},
        {"'c' hh", kDay, "c 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        chart::Axis axis;
        setTimeLabels(axis, QString::fromUtf8(c.format), platform::FormatSettings());
        EXPECT_TRUE(axis.dateTime);
        EXPECT_EQ(axis.labelText(c.at), QString::fromUtf8(c.label));
    }
}

TEST(ReportCharts, PrintChartsAsSvgPictures)
{
    TempFolder dir;
    writeTableB(dir.path(), {{1, 10}, {2, 20}, {3, 30}});
    std::vector<TemplateRow> grid = {chartRow("Moc", "A-liniowy", "9"), chartRow("Prad", "B-liniowy", "12")};
    std::array<ChartSetup, 2> setup;
    ChartPictures pics;
    std::vector<Message> messages;
    ASSERT_TRUE(preparePrintCharts(setup, {&grid, 2, dir.path()}, pics, messages)) << messages.size();
    EXPECT_EQ(pics.sizeA, QSizeF(500, 280));
    EXPECT_EQ(pics.sizeB, QSizeF(500, 280));
    for (const QByteArray* svg : {&pics.chartA, &pics.chartB}) {
        QXmlStreamReader xml(*svg);
        while (!xml.atEnd())
            xml.readNext();
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    }
    // Each series is drawn on its own chart only.
    const QImage a = rasterise(pics.chartA, pics.sizeA), b = rasterise(pics.chartB, pics.sizeB);
    EXPECT_GT(countColour(a, QColor(255, 0, 0)), 20);
    EXPECT_EQ(countColour(a, QColor(0, 0, 255)), 0);
    EXPECT_GT(countColour(b, QColor(0, 0, 255)), 20);

    // Every row on chart A: A takes B's room too and B is the null picture.
    grid[1] = chartRow("Prad", "A-liniowy", "12");
    ASSERT_TRUE(preparePrintCharts(setup, {&grid, 2, dir.path()}, pics, messages));
    EXPECT_EQ(pics.sizeA, QSizeF(500, 420));
    EXPECT_TRUE(pics.chartB.isEmpty());

    // A scale field that is not a number stops the report with the chart's message.
    const struct {
        size_t chart;
        QString ChartSetup::*field;
        const char* message;
    } bad[] = {{0, &ChartSetup::max, "Niewłaściwy format danych w polach edycyjnych - wykres A."},
               {1, &ChartSetup::inc, "Niewłaściwy format danych w polach edycyjnych - wykres B."}};
    for (const auto& c : bad) {
        std::array<ChartSetup, 2> s;
        s[c.chart].*c.field = QStringLiteral("12x");
        messages.clear();
        EXPECT_FALSE(preparePrintCharts(s, {&grid, 2, dir.path()}, pics, messages));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, c.message);
        EXPECT_EQ(messages[0].caption, "Błąd");
    }
}

TEST(ReportCharts, AChartReportWithBadScaleFieldsRunsNothing)
{
    TempFolder dir;
    writeTableB(dir.path(), {{1}});
    ReportTemplate t = newTemplate();
    t.head.reportType = rtWykres;
    t.rows = {chartRow("Moc", "A-liniowy", "9")};
    std::array<ChartSetup, 2> setups = chartSetupsOf(t);
    setups[0].min = QStringLiteral("?");
    OutputInputs in;
    in.tpl = &t;
    in.workDir = dir.path();
    in.rowRecords = 1;
    in.chartSetups = &setups;
    const OutputRun run = layoutReport(chooseReport(t, true), in);
    EXPECT_FALSE(run.ran);
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_TRUE(run.doc.body.empty());

    in.chartSetups = nullptr; // the template's own numbers
    const OutputRun ok = layoutReport(chooseReport(t, true), in);
    EXPECT_TRUE(ok.ran);
    ASSERT_FALSE(ok.doc.body.empty());
    EXPECT_EQ(ok.doc.body.back().kind, platform::reportengine::Block::Kind::Picture);
    EXPECT_EQ(ok.doc.body.back().size, QSizeF(500, 420));
}

// What chartSvg lays out on a picture of `size`: the plot, the time labels and the legend.
struct PrintLayout {
    QRectF plot, legend;
    std::vector<chart::AxisLabel> labels;
};
PrintLayout svgLayout(const chart::Chart& c, QSize size)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator gen;
    gen.setOutputDevice(&buffer);
    gen.setSize(size);
    gen.setViewBox(QRect(QPoint(0, 0), size));
    QPainter p(&gen);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 6));
    const QRectF area(QPointF(0, 0), QSizeF(size));
    return {chart::Layout(c, p, area).plot, chart::LegendRect(c, p, area), chart::BottomLabels(c, p, area)};
}

// The plot rectangle of a chart as chartSvg lays it out on a picture of `size`.
QRectF svgPlot(const chart::Chart& c, QSize size) { return svgLayout(c, size).plot; }

// The legend of a printed chart stands right below its chart's time labels, whatever their
// format, on a chart alone and on two charts.
TEST(ReportCharts, ThePrintedLegendStandsRightBelowItsChart)
{
    TempFolder dir;
    std::vector<std::vector<std::optional<double>>> wave;
    for (int m = 0; m < 180; ++m)
        wave.push_back({50 + 40 * std::sin(m / 10.0), 100 + 80 * std::sin(m / 10.0)});
    writeTableB(dir.path(), wave);
    const struct {
        const char* what;
        const char* formatX;
        const char* secondKind;
    } cases[] = {{"short times, one chart", "hh:mm", "A-liniowy"},
                 {"short times, two charts", "hh:mm", "B-liniowy"},
                 {"full date-times, one chart", "yy-MM-dd hh:mm:ss", "A-liniowy"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TemplateRow> grid = {chartRow("Fala", "A-liniowy", "9"),
                                               chartRow("Podwojona", c.secondKind, "12")};
        std::array<ChartSetup, 2> setup;
        for (ChartSetup& s : setup) {
            s.formatX = QString::fromLatin1(c.formatX);
            s.stepIndex = 9; // 30 min
        }
        chart::Chart a, b;
        std::vector<Message> messages;
        ASSERT_TRUE(buildPrintCharts(a, b, setup, {&grid, 2, dir.path()}, messages));
        const QSize size = b.seriesCount() > 0 ? QSize(500, 280) : QSize(500, 420);
        const PrintLayout l = svgLayout(a, size);
        ASSERT_FALSE(l.legend.isNull());
        ASSERT_FALSE(l.labels.empty());
        double labelsBottom = l.plot.bottom();
        for (const chart::AxisLabel& label : l.labels)
            labelsBottom = std::max(labelsBottom, label.rect.bottom());
        EXPECT_GE(l.legend.top(), labelsBottom) << "the legend covers the labels";
        EXPECT_LE(l.legend.top() - labelsBottom, 12.0) << "the legend stands apart from its chart";
        EXPECT_LE(l.legend.bottom(), size.height());
    }
}

struct RedPixels {
    int inside = 0, outside = 0;
    QPoint firstOutside;
};

// Pixels of the red series (antialiased edges blend towards white and do not count), inside
// and outside `plot` widened by `slack` pixels for the pen's half width and the edge.
RedPixels redPixels(const QImage& image, const QRectF& plot, double slack)
{
    RedPixels n;
    const QRectF allowed = plot.adjusted(-slack, -slack, slack, slack);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (!(c.red() > 180 && c.green() < 90 && c.blue() < 90))
                continue;
            if (allowed.contains(QPointF(x + 0.5, y + 0.5))) {
                ++n.inside;
            } else if (n.outside++ == 0) {
                n.firstOutside = QPoint(x, y);
            }
        }
    return n;
}

// A fixed value scale narrower than the data, below and above it: every kind of series stays
// inside the plot on the SVG picture and on the PDF page the report engine makes of it, clear
// of the title, the value and time labels.
TEST(ReportCharts, AFixedScaleKeepsTheSeriesInsideThePlotOnSvgAndPdf)
{
    TempFolder dir;
    std::vector<std::vector<std::optional<double>>> wave;
    for (int m = 0; m < 180; ++m)
        wave.push_back({110 + 100 * std::sin(m / 12.0)}); // 10 to 210 against a scale of 20 to 120
    writeTableB(dir.path(), wave);
    ReportTemplate t = newTemplate();
    t.head.reportType = rtWykres;
    std::array<ChartSetup, 2> setups = chartSetupsOf(t);
    ChartSetup& a = setups[0];
    a.showTitle = true;
    a.title = QStringLiteral("Wykres fali");
    a.autoScale = a.autoMax = a.autoMin = false;
    a.max = QStringLiteral("120");
    a.min = QStringLiteral("20");
    namespace re = platform::reportengine;
    for (const char* kind : {"A-liniowy", "A-schodkowy", "A-słupkowy", "A-powierzchniowy", "A-punktowy"}) {
        SCOPED_TRACE(kind);
        t.rows = {chartRow("Fala", kind, "9")};
        // The legend's colour boxes are the series colour outside the plot by design.
        chart::Chart chartA, chartB;
        std::vector<Message> messages;
        ASSERT_TRUE(buildPrintCharts(chartA, chartB, setups, {&t.rows, 1, dir.path()}, messages));
        chartA.legendVisible = false;
        const QSize size(500, 420);
        const QByteArray svg = chartSvg(chartA, size);
        const QRectF plot = svgPlot(chartA, size);
        ASSERT_GT(plot.height(), 100);

        const RedPixels onSvg = redPixels(rasterise(svg, size), plot, 2);
        EXPECT_GT(onSvg.inside, 50);
        EXPECT_EQ(onSvg.outside, 0) << "first at " << onSvg.firstOutside.x() << "," << onSvg.firstOutside.y();

        // The same picture through the report engine onto a PDF page, rendered at 144 dpi.
        re::Document doc;
        doc.body.push_back(re::Block::paragraph(QStringLiteral("Od: 2026-12-01 10:00:00  Do: 2026-12-01 13:00:00")));
        doc.body.push_back(re::Block::picture(svg, QSizeF(size)));
        const re::PagedDocument paged = re::paginate(doc);
        ASSERT_FALSE(paged.pages.empty());
        QRectF picture;
        for (const re::DrawOp& op : paged.pages[0].ops)
            if (op.kind == re::DrawOp::Kind::Picture)
                picture = op.rect;
        ASSERT_FALSE(picture.isEmpty());
        const fs::path pdf = dir.path() / "fala.pdf";
        QString error;
        ASSERT_TRUE(re::writePdf(paged, QString::fromStdString(pdf.string()), &error)) << error.toStdString();
        const fs::path png = dir.path() / "fala";
        ASSERT_EQ(run("pdftoppm -r 144 -f 1 -l 1 -singlefile -png " + quote(pdf) + " " + quote(png)).status, 0);
        const QImage page(QString::fromStdString(png.string() + ".png"));
        ASSERT_FALSE(page.isNull());
        const double scale = 2.0 * picture.width() / size.width(); // pixels per chart pixel
        const QRectF plotOnPage(picture.left() * 2 + plot.left() * scale, picture.top() * 2 + plot.top() * scale,
                                plot.width() * scale, plot.height() * scale);
        const RedPixels onPdf = redPixels(page, plotOnPage, 2 * scale);
        EXPECT_GT(onPdf.inside, 100);
        EXPECT_EQ(onPdf.outside, 0) << "first at " << onPdf.firstOutside.x() << "," << onPdf.firstOutside.y();
    }
}

} // namespace
