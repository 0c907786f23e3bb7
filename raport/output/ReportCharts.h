#pragma once
// The two charts of a chart report (A and B), built from the template's chart set-ups and the
// report rows over the work table: as the chart view shows them and as the printed report draws
// them. Every report row becomes one series of chart A or B by its "Wykres" cell.
#include <QByteArray>
#include <QColor>
#include <QSizeF>
#include <QString>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chart/Chart.h"
#include "platform/format/Format.h"
#include "raport/core/Generation.h"
#include "raport/core/Template.h"

namespace raport::output {

inline constexpr int kChartKinds = 10;
inline constexpr int kXAxisSteps = 18;

// The position of a "Wykres" cell (Windows-1250) among the ten chart items, -1 for another text.
int chartKindOf(std::string_view ansiText);
// A Windows colour value (0x00BBGGRR) and back.
QColor windowsColor(unsigned bgr);
unsigned windowsColorValue(const QColor& c);
// SeriesColors by the integer of a "Kolor" cell; black for a text that holds no integer or an
// index outside 0 to 15.
QColor seriesColorOf(std::string_view cell);
// XAxisSteps[index] in days; an index outside the list gives one hour.
double xAxisStepDays(int index);

// One chart's settings as the template editor holds them (texts as the user typed them).
struct ChartSetup {
    bool showTitle = false;
    QString title;
    bool showX = true;
    int stepIndex = 10;
    QString formatX = QStringLiteral("yy-MM-dd hh:mm:ss");
    bool showY = true, log = false, autoScale = true, autoMax = true, autoMin = true;
    // The printed chart's limits in force (report page or template) and increment.
    QString max = QStringLiteral("0"), min = QStringLiteral("0"), inc = QStringLiteral("0");
    QString format = QStringLiteral("###0.###");
};

// The set-ups of a template: limits as loading the template puts them on the report page.
std::array<ChartSetup, 2> chartSetupsOf(const ReportTemplate& t,
                                        const platform::FormatSettings& fs = platform::defaultFormatSettings());

// What the view keeps beside each chart: the label formats, the time step item and the values
// of the level lines "Poziom1" and "Poziom2".
struct ChartState {
    QString formatX, formatY;
    int stepIndex = 10;
    double level1 = 0, level2 = 0;
};

inline constexpr std::string_view kLevel1 = "Poziom1"; // 50034
inline constexpr std::string_view kLevel2 = "Poziom2"; // 50035

// Time-axis labels by a date-time format, value-axis labels by a number format.
void setTimeLabels(platform::chart::Axis& axis, const QString& format,
                   const platform::FormatSettings& fs = platform::defaultFormatSettings());
void setValueLabels(platform::chart::Axis& axis, const QString& format,
                    const platform::FormatSettings& fs = platform::defaultFormatSettings());

// The rows of a chart report: the template grid and how many row records the generation made.
struct ChartRows {
    const std::vector<TemplateRow>* grid = nullptr;
    size_t records = 0;
    std::filesystem::path workDir;
};

// Adds one series per report row (at most 8) to chart A or B with its kind, colour and name,
// then loads the work table's Time and fields A.. into them. No-value samples leave no point
// before a series' first valid one and break the line afterwards. False with `error` when the
// work table cannot be read (the series stay, empty or part-filled).
bool addReportSeries(platform::chart::Chart& a, platform::chart::Chart& b, const ChartRows& rows, std::string& error);

// The chart view's two charts (`state` A and B take their formats, steps and zero levels).
// False with `error` when an increment is not a number or the work table cannot be read.
bool buildViewCharts(platform::chart::Chart& a, platform::chart::Chart& b, std::array<ChartState, 2>& state,
                     const std::array<ChartSetup, 2>& setup, const ChartRows& rows, std::string& error,
                     const platform::FormatSettings& fs = platform::defaultFormatSettings());

// The two print charts as SVG; an empty chart B is the null picture of a report with one chart.
struct ChartPictures {
    QByteArray chartA, chartB;
    QSizeF sizeA{500, 280}, sizeB{500, 280};
};

// The two print charts as the template sets them up, with their series loaded. False after the
// message for a chart whose maximum, minimum or increment is not a number, or a work table that
// cannot be read.
bool buildPrintCharts(platform::chart::Chart& a, platform::chart::Chart& b, const std::array<ChartSetup, 2>& setup,
                      const ChartRows& rows, std::vector<Message>& messages,
                      const platform::FormatSettings& fs = platform::defaultFormatSettings());

// Builds the print charts and draws them. False after the message for a chart whose maximum,
// minimum or increment is not a number: the report is not run.
bool preparePrintCharts(const std::array<ChartSetup, 2>& setup, const ChartRows& rows, ChartPictures& out,
                        std::vector<Message>& messages,
                        const platform::FormatSettings& fs = platform::defaultFormatSettings());

// A chart drawn as SVG of `size` pixels.
QByteArray chartSvg(const platform::chart::Chart& chart, QSize size);

} // namespace raport::output
