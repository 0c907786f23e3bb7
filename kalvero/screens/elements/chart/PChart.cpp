/*
 * TPChart plots the values of up to eight variables against time, with each curve held as a hidden
 * child widget that carries its own sample buffer. Bind turns the param keys into axis ranges, a
 * period and fresh curve widgets. RefreshValues samples each curve's variable at most once per
 * sample step, adding a value or a gap, and scrolls the time axis. Painting and layout copy the
 * curves into the shared chart_ just for the call and clear it afterwards. Mouse drags zoom the
 * time axis or undo the zoom, using Layout to turn pixel columns into times.
 */
#include "kalvero/screens/elements/chart/PChart.h"

#include <cmath>
#include <stdexcept>

#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>

#include "kalvero/model/Flags.h"
#include "kalvero/model/System.h"
#include "kalvero/model/Zmienna.h"
#include "kalvero/screens/ParamKeys.h"
#include "kalvero/screens/ScreenServices.h"

namespace kalvero {

namespace {

// The chart's series colours, in the order new curves take them.
const QColor kSeriesColors[] = {QColor(QRgb(0xFF0000)), QColor(QRgb(0x008000)), QColor(QRgb(0xFFFF00)), QColor(QRgb(0x0000FF)),
                                QColor(QRgb(0xFFFFFF)), QColor(QRgb(0x808080)), QColor(QRgb(0xFF00FF)), QColor(QRgb(0x008080)),
                                QColor(QRgb(0x000080)), QColor(QRgb(0x800000)), QColor(QRgb(0x00FF00)), QColor(QRgb(0x808000)),
                                QColor(QRgb(0x800080)), QColor(QRgb(0xC0C0C0)), QColor(QRgb(0x00FFFF)), QColor(QRgb(0x000000))};

// Reads two comma-separated decimals from the start of text, ignoring anything after them: " 0,
// 100 x" gives a = 0 and b = 100. A number needs a digit after any dot, so "5.,3" fails. On
// failure a and b are left as they were.
bool ReadPair(const QString& text, double& a, double& b)
{
    static const QRegularExpression pair(QStringLiteral("^\\s*([-+]?[0-9]*\\.?[0-9]+(?:[eE][-+]?[0-9]+)?)\\s*,"
                                                        "\\s*([-+]?[0-9]*\\.?[0-9]+(?:[eE][-+]?[0-9]+)?)"));
    const auto m = pair.match(text);
    if (!m.hasMatch())
        return false;
    a = m.captured(1).toDouble();
    b = m.captured(2).toDouble();
    return true;
}

// Gives null when there is no system or the path is empty, so a curve with an unknown path simply
// gets no Tag.
TZmienna* FindPath(const QString& path)
{
    TSystem* system = ScreenServices().system;
    return system && !path.isEmpty() ? system->FindByPath(path.toStdString(), 0) : nullptr;
}

} // namespace

TChartSeries::TChartSeries(QWidget* parent) : QWidget(parent)
{
    // Starts hidden because the chart paints the curve's data itself through LoadSeries.
    hide();
}

// A point curve differs from a line curve only in the kind its data carries.
TPointSeries::TPointSeries(QWidget* parent) : TChartSeries(parent) { data.kind = platform::chart::SeriesKind::Point; }

TPChart::TPChart(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(400, 250);
    // Lists the keys Bind reads, each with an empty value, separated by carriage returns.
    param = QStringLiteral("zY=\rk0=\rk1=\rk2=\rk3=\rk4=\rk5=\rk6=\rk7=\rtitle=");
    chart_.bottom.dateTime = true;
    chart_.bottom.labelText = [](double v) {
        const double frac = v - std::floor(v);
        // Converts the fractional part of a day to seconds: v = 45000.5 gives 43200 s and
        // "12:00:00". The % 86400 turns a fraction that rounds up to a whole day into 00:00:00.
        const int s = static_cast<int>(std::lround(frac * 86400.0)) % 86400;
        return QStringLiteral("%1:%2:%3").arg(s / 3600, 2, 10, QLatin1Char('0')).arg(s / 60 % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
    };
    chart_.legendVisible = true;
}

void TPChart::SetPeriod(double days)
{
    period_ = days;
    // Each period is split into 600 steps: the default ten minutes (10/1440 day) gives a step of
    // one second.
    sampleStep_ = days / kSamplesPerPeriod;
    const double now = ScreenNow();
    chart_.bottom.automatic = false;
    chart_.bottom.min = now;
    chart_.bottom.max = now + days;
    update();
}

std::vector<TChartSeries*> TPChart::Series() const
{
    std::vector<TChartSeries*> out;
    // Collects the children in children() order, leaving out any that are not curves.
    for (QObject* o : children())
        if (auto* s = qobject_cast<TChartSeries*>(o))
            out.push_back(s);
    return out;
}

QColor TPChart::FreeColor() const
{
    const auto series = Series();
    // Picks the first palette colour that no curve has. When all sixteen are taken, it falls back
    // to cycling by count: a seventeenth curve gets index 1.
    for (const QColor& c : kSeriesColors) {
        bool used = false;
        for (const TChartSeries* s : series)
            used = used || s->data.color == c;
        if (!used)
            return c;
    }
    return kSeriesColors[series.size() % std::size(kSeriesColors)];
}

bool TPChart::Bind()
{
    const TParamKeys keys(param);
    auto series = Series();
    // Deleting a child QObject also removes it from children(), so a later Series() call no longer
    // sees it.
    for (auto it = series.rbegin(); it != series.rend(); ++it)
        delete *it;
    double a = 0, b = 0;
    // When zY is missing or unreadable, the left axis keeps whatever range it had before.
    if (ReadPair(keys.Value(QStringLiteral("zY")), a, b)) {
        chart_.left.automatic = false;
        chart_.left.min = a;
        chart_.left.max = b;
    }
    if (ReadPair(keys.Value(QStringLiteral("zYright")), a, b)) {
        chart_.right.automatic = false;
        chart_.right.min = a;
        chart_.right.max = b;
    }
    const QString zx = keys.Value(QStringLiteral("zX"));
    int hours = 0, minutes = 10;
    if (!zx.isEmpty()) {
        const qsizetype colon = zx.indexOf(QLatin1Char(':'));
        // "1:30" gives 90 minutes. Text without a colon is read as hours only, so "2" gives two
        // hours. Without zX the default is ten minutes.
        hours = LeadingInt(colon < 0 ? zx : zx.left(colon), 0);
        minutes = colon < 0 ? 0 : LeadingInt(zx.mid(colon + 1), 0);
    }
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) {
        // By this point the curves have already been deleted, so the chart is redrawn empty before
        // the error is shown.
        update();
        Prompts().Error(this, QString::fromUtf8("Nieprawidłowy zakres czasu wykresu \"zX=%1\": godziny od 0 do 23, "
                                                "minuty od 0 do 59").arg(zx));
        return false;
    }
    // Converts minutes to days: 90 minutes is 90/1440 = 0.0625.
    SetPeriod((hours * 60 + minutes) / 1440.0);
    if (const QString title = keys.Value(QStringLiteral("title")); !title.isEmpty())
        chart_.title = title;
    // Keys k0 to k7 each define at most one curve. "k<n>typ=point" makes a point curve and
    // anything else a line. A missing title falls back to the path. Any non-empty "k<n>right" puts
    // the curve on the right axis. A path that does not resolve leaves Tag null, and RefreshValues
    // skips that curve.
    for (int n = 0; n < 8; ++n) {
        const QString path = keys.Value(QStringLiteral("k%1").arg(n));
        if (path.isEmpty())
            continue;
        TChartSeries* s = keys.Value(QStringLiteral("k%1typ").arg(n)) == QLatin1String("point")
                              ? static_cast<TChartSeries*>(new TPointSeries(this))
                              : new TLineSeries(this);
        const QString title = keys.Value(QStringLiteral("k%1title").arg(n));
        s->data.title = title.isEmpty() ? path : title;
        s->YValuesName = path;
        s->Tag = FindPath(path);
        s->RightAxis = !keys.Value(QStringLiteral("k%1right").arg(n)).isEmpty();
        s->data.active = true;
        s->data.color = QColor(); // not counted as used while the free colour is chosen
        s->data.color = FreeColor();
    }
    update();
    return true;
}

void TPChart::Rebind()
{
    for (TChartSeries* s : Series()) {
        s->data.clear();
        // A curve whose YValuesName is still the default "Y" is looked up by its title instead.
        const QString path = s->YValuesName == QLatin1String("Y") ? s->data.title : s->YValuesName;
        s->Tag = FindPath(path);
    }
    update();
}

void TPChart::RefreshValues()
{
    const double t = ScreenNow();
    // Skips the refresh until a full sample step has passed since the last sample.
    if (LastSampleTime + sampleStep_ > t)
        return;
    LastSampleTime = t;
    for (TChartSeries* s : Series()) {
        // Trims before adding, so a curve holds at most 601 points after the add. Curves without a
        // Tag are trimmed as well.
        if (s->data.size() > static_cast<size_t>(kSamplesPerPeriod))
            s->data.removeFirst();
        if (!s->Tag)
            continue;
        if (s->Tag->TestFlags(zfValid)) {
            const double v = s->Tag->GetValue(nullptr);
            // Values of magnitude 1e16 or more are dropped without adding a gap, while an invalid
            // variable adds a gap.
            if (std::fabs(v) < 1e16)
                s->data.add(t, v);
        } else {
            s->data.addGap(t);
        }
    }
    if (t > chart_.bottom.max && !zoomed_) {
        chart_.bottom.automatic = false;
        // Once the present passes the axis end, the window is placed from three quarters of a
        // period back to a quarter ahead. For ten minutes, that is 7.5 minutes of history and 2.5
        // ahead.
        chart_.bottom.min = t + 0.25 * period_ - period_;
        chart_.bottom.max = t + 0.25 * period_;
    }
    update();
}

void TPChart::ZoomTo(double from, double to)
{
    // Only the first zoom saves the range, so after nested zooms UndoZoom returns straight to the
    // scrolling axis.
    if (!zoomed_) {
        unzoomedMin_ = chart_.bottom.min;
        unzoomedMax_ = chart_.bottom.max;
    }
    zoomed_ = true;
    chart_.bottom.min = from;
    chart_.bottom.max = to;
    update();
}

void TPChart::UndoZoom()
{
    if (!zoomed_)
        return;
    zoomed_ = false;
    chart_.bottom.min = unzoomedMin_;
    chart_.bottom.max = unzoomedMax_;
    update();
}

void TPChart::LoadSeries() const
{
    chart_.clearSeries();
    for (const TChartSeries* s : Series()) {
        // chart_ is mutable so that const painting can fill it. The right-axis choice comes from
        // the widget, not from the copied data.
        platform::chart::Series& copy = chart_.addSeries(s->data.kind) = s->data;
        copy.rightAxis = s->RightAxis;
    }
}

void TPChart::PaintOn(QPainter& p) const
{
    LoadSeries();
    chart_.view3D = View3D;
    platform::chart::Paint(p, QRectF(rect()), chart_);
    // Clearing afterwards keeps the curve copies out of chart_ between paints.
    chart_.clearSeries();
}

platform::chart::Frame TPChart::Layout() const
{
    // A 1×1 image gives a painter with the widget's font for measuring text, without painting the
    // widget.
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter p(&probe);
    p.setFont(font());
    LoadSeries(); // a curve on the right axis makes room for its labels
    const platform::chart::Frame f = platform::chart::Layout(chart_, p, QRectF(rect()));
    chart_.clearSeries();
    return f;
}

QImage TPChart::Render() const
{
    QImage img(size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    PaintOn(p);
    return img;
}

void TPChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The widget is marked as an opaque paint target, so the whole rectangle is filled first.
    p.fillRect(rect(), Qt::white);
    PaintOn(p);
}

// Drag to the right zooms the time axis to the dragged span; drag to the left undoes it.
void TPChart::mousePressEvent(QMouseEvent* e)
{
    // Only a left-button press arms the drag, and any other button disarms it.
    pressed_ = e->button() == Qt::LeftButton;
    pressAt_ = e->position().toPoint();
}

void TPChart::mouseReleaseEvent(QMouseEvent* e)
{
    if (!pressed_)
        return;
    pressed_ = false;
    const QPoint at = e->position().toPoint();
    // A move of more than 4 pixels left undoes the zoom, and anything within ±4 pixels is ignored.
    // Because a zoom is reached only by dragging right, from is always less than to.
    if (at.x() < pressAt_.x() - 4) {
        UndoZoom();
        return;
    }
    if (at.x() <= pressAt_.x() + 4)
        return;
    const platform::chart::Frame f = Layout();
    ZoomTo(f.toValueX(pressAt_.x()), f.toValueX(at.x()));
}

} // namespace kalvero
