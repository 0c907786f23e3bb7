#pragma once
// The pages of the chart parameters dialog as plain values: read from a chart of the view and
// applied back to it in a fixed order, with the checks of the two groups of number fields.
#include <QColor>
#include <QString>

#include <vector>

#include "platform/chart/Chart.h"
#include "platform/format/Format.h"
#include "raport/core/Generation.h"
#include "raport/output/ReportCharts.h"

namespace raport::output {

inline constexpr std::string_view kShown = "tak";   // 50057
inline constexpr std::string_view kHidden = "nie";  // 50058
inline constexpr std::string_view kBadAxisY = "Nieprawidłowe dane - oś Y.";       // 50059
inline constexpr std::string_view kBadLevels = "Nieprawidłowe dane - Poziomice."; // 50060

struct ChartParams {
    // "Oś X"
    bool showX = true;
    int angle = 90;
    int stepIndex = 10;
    QString formatX;
    // "Oś Y"
    bool showY = true, logY = false, autoY = true, autoMax = true, autoMin = true;
    QString maxY = QStringLiteral("0"), minY = QStringLiteral("0"), incY = QStringLiteral("0");
    QString formatY = QStringLiteral("###0.###");
    // "Legenda": position 0 left, 1 right, 2 top, 3 bottom
    bool showLegend = true;
    int legendAlign = 1;
    // "Serie": one row per series of the chart, in its order
    struct SeriesRow {
        QString title;
        QString color; // decimal Windows colour value
        QString shown; // "tak" or "nie"
    };
    std::vector<SeriesRow> series;
    // "Poziomice"
    bool showLevel1 = false, showLevel2 = false;
    QString level1 = QStringLiteral("0"), level2 = QStringLiteral("0");
    bool whiteBackground = false;
};

// The pages as the chart and the view's state have them now. `buttonFace` is the background
// that is not white.
ChartParams readChartParams(const platform::chart::Chart& chart, const ChartState& state, const QColor& buttonFace,
                            const platform::FormatSettings& fs = platform::defaultFormatSettings());

// Applies every page in order. A value-axis number that does not convert ends that group with
// message 50059, a level with 50060; applying goes on after either. A colour cell that holds no
// integer ends applying at that series with the conversion error (the background is then not
// set). Returns the messages in the order shown.
std::vector<Message> applyChartParams(const ChartParams& p, platform::chart::Chart& chart, ChartState& state,
                                      const QColor& buttonFace,
                                      const platform::FormatSettings& fs = platform::defaultFormatSettings());

} // namespace raport::output
