/*
 * Converts between a chart of the view, with its ChartState, and the plain ChartParams values of
 * the dialog. readChartParams copies the axis, legend and series settings out, turning numbers
 * into text with the user's format settings. applyChartParams writes them back in a fixed order,
 * parsing the texts and collecting messages instead of stopping. The one exception is a bad series
 * colour, which returns at once. Level values live in ChartState and are redrawn into the series
 * titled kLevel1 and kLevel2.
 */
#include "raport/output/ChartParams.h"

#include <algorithm>
#include <cmath>

#include "platform/ansi/Cp1250.h"

namespace raport::output {

namespace chart = platform::chart;

namespace {

QString qs(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// General notation, up to 15 significant digits, the user's decimal separator.
QString general(double v, const platform::FormatSettings& fs)
{
    // A number that FormatFloat refuses is shown as "0", so the exception does not leave the
    // dialog.
    try {
        return QString::fromStdString(platform::cp1250ToUtf8(platform::FormatFloat("", v, fs)));
    } catch (const platform::FormatError&) {
        return QStringLiteral("0");
    }
}

QString whole(double v)
{
    // Truncates toward zero: 12.9 gives "12" and -12.9 gives "-12". Below 9e15 the value fits a
    // long long; larger magnitudes are printed in fixed notation with no decimals.
    const double t = std::trunc(v);
    return std::fabs(t) < 9e15 ? QString::number(static_cast<long long>(t)) : QString::number(t, 'f', 0);
}

bool number(const QString& text, const platform::FormatSettings& fs, double& v)
{
    // The text goes to the parser as UTF-8 bytes, and only the user's decimal separator is
    // accepted.
    return parseUserNumber(text.toStdString(), fs.decimalSeparator, v);
}

Message error(std::string_view text) { return {std::string(text), "Błąd", Message::Icon::Error}; }

} // namespace

ChartParams readChartParams(const chart::Chart& c, const ChartState& state, const QColor& buttonFace,
                            const platform::FormatSettings& fs)
{
    ChartParams p;
    p.showY = c.left.visible;
    p.logY = c.left.logarithmic;
    p.autoY = c.left.automatic;
    p.autoMax = c.left.autoMax;
    p.autoMin = c.left.autoMin;
    // The range in force, also when the scale is automatic or the user zoomed.
    double lo = 0, hi = 0;
    // A zoom window takes precedence; without one, AxisRange gives the range the axis shows now.
    if (c.window) {
        lo = c.window->yMin;
        hi = c.window->yMax;
    } else {
        AxisRange(c, chart::AxisId::Left, lo, hi);
    }
    p.maxY = whole(hi);
    p.minY = whole(lo);
    p.incY = general(c.left.step, fs);
    p.formatY = state.formatY;

    p.showX = c.bottom.visible;
    p.angle = c.bottom.labelAngle;
    p.stepIndex = state.stepIndex;
    p.formatX = state.formatX;

    p.showLegend = c.legendVisible;
    p.legendAlign = static_cast<int>(c.legendAlign);

    for (size_t i = 0; i < c.seriesCount(); ++i) {
        const chart::Series& s = c.series(i);
        // The colour is written as the decimal Windows colour value, the same text that
        // applyChartParams parses back with parseIntegerCell.
        p.series.push_back({s.title, QString::number(windowsColorValue(s.color)), qs(s.active ? kShown : kHidden)});
        // The level check boxes follow the active state of the series titled with the level names;
        // a chart without such series leaves both false.
        if (s.title == qs(kLevel1))
            p.showLevel1 = s.active;
        else if (s.title == qs(kLevel2))
            p.showLevel2 = s.active;
    }
    p.level1 = general(state.level1, fs);
    p.level2 = general(state.level2, fs);
    // Any background other than buttonFace counts as white.
    p.whiteBackground = c.background != buttonFace;
    return p;
}

std::vector<Message> applyChartParams(const ChartParams& p, chart::Chart& c, ChartState& state,
                                      const QColor& buttonFace, const platform::FormatSettings& fs)
{
    std::vector<Message> messages;
    // 1. Value axis switches.
    c.left.visible = p.showY;
    c.left.logarithmic = p.logY;
    c.left.automatic = p.autoY;
    c.left.autoMax = p.autoMax;
    c.left.autoMin = p.autoMin;
    // 2. Its numbers, as one group that the first bad entry ends.
    [&] {
        double v = 0;
        if (!p.autoMin) {
            if (!number(p.minY, fs, v))
                return messages.push_back(error(kBadAxisY));
            c.left.min = v;
        }
        if (!p.autoMax) {
            if (!number(p.maxY, fs, v))
                return messages.push_back(error(kBadAxisY));
            c.left.max = v;
        }
        // The step is parsed even when the scale is automatic.
        if (!number(p.incY, fs, v))
            return messages.push_back(error(kBadAxisY));
        c.left.step = v;
    }();
    // 3.
    state.formatY = p.formatY;
    setValueLabels(c.left, p.formatY, fs);
    // 4. Time axis: no scale settings here, it keeps its automatic range.
    c.bottom.visible = p.showX;
    c.bottom.labelAngle = p.angle;
    c.bottom.step = xAxisStepDays(p.stepIndex);
    state.stepIndex = p.stepIndex;
    state.formatX = p.formatX;
    setTimeLabels(c.bottom, p.formatX, fs);
    // 5.
    c.legendVisible = p.showLegend;
    // An alignment out of range is clamped, so 7 becomes 3 (bottom) and -1 becomes 0 (left).
    c.legendAlign = static_cast<chart::LegendAlign>(std::clamp(p.legendAlign, 0, 3));
    // 6. Levels, one group; an unchecked level keeps its value.
    [&] {
        double v = 0;
        if (p.showLevel1) {
            if (!number(p.level1, fs, v))
                return messages.push_back(error(kBadLevels));
            state.level1 = v;
        }
        if (p.showLevel2) {
            if (!number(p.level2, fs, v))
                return messages.push_back(error(kBadLevels));
            state.level2 = v;
        }
    }();
    // 7. Series: colour, level values, shown; titles stay.
    for (size_t i = 0; i < c.seriesCount() && i < p.series.size(); ++i) {
        chart::Series& s = c.series(i);
        const ChartParams::SeriesRow& row = p.series[i];
        int32_t colour = 0;
        if (!parseIntegerCell(row.color.toStdString(), colour)) {
            messages.push_back(error(QString::fromUtf8(text::NotAnInteger.data(), qsizetype(text::NotAnInteger.size()))
                                         .arg(row.color)
                                         .toStdString()));
            // Series applied before this one keep their changes, while later series and the
            // background are not touched.
            return messages;
        }
        s.color = windowsColor(static_cast<unsigned>(colour));
        // A level series is rebuilt on its own x positions with the value from state, so a level
        // changed above moves its line: xs {1, 2} with level1 5 gives points (1,5) and (2,5).
        const bool level1 = s.title == qs(kLevel1), level2 = s.title == qs(kLevel2);
        if (level1 || level2) {
            const double y = level1 ? state.level1 : state.level2;
            const std::vector<double> xs = s.xs();
            s.clear();
            for (double x : xs)
                s.add(x, y);
        }
        // Any text other than kShown hides the series.
        s.active = row.shown == qs(kShown);
    }
    // 8.
    c.background = p.whiteBackground ? QColor(Qt::white) : buttonFace;
    return messages;
}

} // namespace raport::output
