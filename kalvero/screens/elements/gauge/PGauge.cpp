/*
 * TPGauge shows one value in one of several forms: text, a horizontal or vertical bar, a pie, or a
 * half-circle needle dial, all inside an optional bevelled border. It keeps two sets of state. The
 * stored set (colours, text and progress) is written by the Set methods. The shown set is changed
 * by the Show methods at run time, and ShowStored copies the stored colours and progress back.
 * ShowProgress clamps a value to the range and, when ChangeColor is set, recolours the foreground
 * or background by the limits. Paint draws with antialiasing off, using helpers that fill exact
 * pixel runs.
 */
#include "kalvero/screens/elements/gauge/PGauge.h"

#include <cmath>
#include <numbers>

#include <QLinearGradient>
#include <QPainter>

#include "kalvero/model/NoValue.h"
#include "platform/format/Format.h"

namespace kalvero {

namespace {

// Edges in the drawing's own terms: right and bottom are the last pixel column and row.
struct Edges {
    int left, top, right, bottom;
};

// The ends are inclusive and may come in either order: x1 = 5, x2 = 2 fills four pixels starting
// at 2.
void HLine(QPainter& p, int x1, int x2, int y, const QColor& c)
{
    if (x2 < x1)
        std::swap(x1, x2);
    p.fillRect(QRect(x1, y, x2 - x1 + 1, 1), c);
}

void VLine(QPainter& p, int x, int y1, int y2, const QColor& c)
{
    if (y2 < y1)
        std::swap(y1, y2);
    p.fillRect(QRect(x, y1, 1, y2 - y1 + 1), c);
}

// One border pass: bottom and right in the first colour, top and left in the second, each
// corner in the colour of the edge that starts there; then the area shrinks by one pixel.
void BorderPass(QPainter& p, Edges& r, TColor first, TColor second)
{
    // The right edge runs from top + 1 to bottom, and the left edge from top to bottom − 1. Each
    // vertical edge is skipped when the area is too short for it: two rows or fewer for the right
    // edge, one row for the left.
    const QColor a = ToQColor(first), b = ToQColor(second);
    HLine(p, r.left, r.right, r.bottom, a);
    if (r.bottom - 1 >= r.top + 1)
        VLine(p, r.right, r.top + 1, r.bottom, a);
    HLine(p, r.left, r.right, r.top, b);
    if (r.bottom - 1 >= r.top)
        VLine(p, r.left, r.top, r.bottom - 1, b);
    ++r.left;
    ++r.top;
    --r.right;
    --r.bottom;
}

void DrawBorder(QPainter& p, Edges& r, TBStyle style)
{
    // rsSingle uses one pass and takes one pixel from each side. rsDown and rsUp use two passes
    // each, taking two pixels, with their colour pairs swapped between the edges. Any other style
    // draws nothing.
    switch (style) {
    case rsSingle: BorderPass(p, r, 0x000000, 0x000000); break;
    case rsDown:
        BorderPass(p, r, 0xFFFFFF, 0x808080);
        BorderPass(p, r, 0xC0C0C0, 0x000000);
        break;
    case rsUp:
        BorderPass(p, r, 0x000000, 0xFFFFFF);
        BorderPass(p, r, 0x808080, 0xC0C0C0);
        break;
    default: break;
    }
}

int AlignFlags(TAlignment a)
{
    // Any alignment other than left or right, including taCenter, is centred.
    switch (a) {
    case taLeftJustify: return Qt::AlignLeft;
    case taRightJustify: return Qt::AlignRight;
    default: return Qt::AlignHCenter;
    }
}

// The rectangle whose right and bottom edges lie outside it, as texts are laid out in.
QRect Outer(const Edges& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

// A line drawn the way the platform drew it: every pixel from the start up to, not including,
// the end.
void GdiLine(QPainter& p, QPoint a, QPoint b)
{
    const int dx = b.x() - a.x(), dy = b.y() - a.y();
    // Steps along the longer axis and rounds the other. From (0,0) to (3,1) this gives three
    // points: (0,0), (1,0) and (2,1). The end point is left out, but a pen wider than 1 draws the
    // full line.
    const int steps = std::max(std::abs(dx), std::abs(dy));
    if (steps == 0)
        return;
    if (p.pen().width() <= 1) {
        QPolygon pts;
        for (int i = 0; i < steps; ++i)
            pts << QPoint(a.x() + static_cast<int>(std::lround(double(dx) * i / steps)),
                          a.y() + static_cast<int>(std::lround(double(dy) * i / steps)));
        p.drawPoints(pts);
    } else {
        p.drawLine(a, b);
    }
}

} // namespace

TPGauge::TPGauge(QWidget* parent) : TScreenElement(parent)
{
    // The stored and shown colours start out equal, and the font takes the foreground colour.
    foreColor_ = storedFore_ = ElementPalette[ForeIndex];
    backColor_ = storedBack_ = ElementPalette[BackIndex];
    Font.color = foreColor_;
    Font.height = FontHeightOfSize(12);
    text_ = storedText_ = QStringLiteral("Pole");
    Hint = text_;
    resize(100, 40);
}

void TPGauge::SetKind(TGaugeKind v)
{
    if (v != kind_) {
        kind_ = v;
        update();
    }
}

void TPGauge::SetShowText(bool v)
{
    if (v != showText_) {
        showText_ = v;
        update();
    }
}

void TPGauge::SetBorderStyle(TBStyle v)
{
    if (v != borderStyle_) {
        borderStyle_ = v;
        update();
    }
}

void TPGauge::SetForeColor(TColor v)
{
    // The Set colour methods change both the stored and the shown colour, while the Show methods
    // change only the shown one.
    storedFore_ = v;
    ShowForeColor(v);
}

void TPGauge::SetBackColor(TColor v)
{
    storedBack_ = v;
    ShowBackColor(v);
}

void TPGauge::ShowForeColor(TColor v)
{
    if (v != foreColor_) {
        foreColor_ = v;
        update();
    }
}

void TPGauge::ShowBackColor(TColor v)
{
    if (v != backColor_) {
        backColor_ = v;
        update();
    }
}

void TPGauge::ShowStored()
{
    ShowForeColor(storedFore_);
    ShowBackColor(storedBack_);
    // Also puts back the stored progress. The text is left as it is currently shown.
    if (progress_ != storedProgress_) {
        progress_ = storedProgress_;
        update();
    }
}

void TPGauge::SetTransparent(bool v)
{
    if (v != transparent_) {
        transparent_ = v;
        update();
    }
}

void TPGauge::SetGradient(bool v)
{
    if (v != gradient_) {
        gradient_ = v;
        // Repaints at once, where most setters schedule an update.
        repaint();
    }
}

void TPGauge::SetAlignment(TAlignment v)
{
    if (v != alignment_) {
        alignment_ = v;
        repaint();
    }
}

void TPGauge::SetMinValue(float v)
{
    // A minimum above the current maximum is ignored. Both progress values are raised to fit a new
    // minimum.
    if (v == minValue_ || v > maxValue_)
        return;
    minValue_ = v;
    if (progress_ < v)
        progress_ = v;
    if (storedProgress_ < v)
        storedProgress_ = v;
    repaint();
}

void TPGauge::SetMaxValue(float v)
{
    // Any maximum is accepted, and both progress values are lowered to fit it.
    if (v == maxValue_)
        return;
    maxValue_ = v;
    if (progress_ > v)
        progress_ = v;
    if (storedProgress_ > v)
        storedProgress_ = v;
    repaint();
}

void TPGauge::SetRange(float minValue, float maxValue, float progress)
{
    minValue_ = minValue;
    maxValue_ = maxValue;
    // Sets both bounds without checks and clamps progress into them: (0, 100, 150) stores 100 as
    // both shown and stored progress.
    progress_ = storedProgress_ = progress < minValue ? minValue : progress > maxValue ? maxValue : progress;
    update();
}

void TPGauge::SetText(const QString& text)
{
    storedText_ = text;
    ShowValueText(text);
}

void TPGauge::ShowValueText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    // Only the text and needle kinds draw the text, so other kinds skip the redraw.
    if (kind_ == gkText || kind_ == gkNeedle)
        update();
}

void TPGauge::SetProgress(float v) { storedProgress_ = ShowProgress(v, true); }

void TPGauge::ShowProgress(float v) { ShowProgress(v, false); }

float TPGauge::ShowProgress(float v, bool store)
{
    if (ChangeColor != ccNone) {
        TColor c;
        // NoValue or above picks the normal colour and moves the progress to the minimum. The high
        // limits are tested before the low ones, each outer one first. With limits 10, 20, 80 and
        // 90: 95 picks HiHi, 85 HiLo, 5 LoLo, 15 LoHi and 50 Normal.
        if (v >= static_cast<float>(NoValue)) {
            c = NormalColor;
            v = minValue_;
        } else if (v > HiHiLimit) {
            c = HiHiColor;
        } else if (v > HiLoLimit) {
            c = HiLoColor;
        } else if (v < LoLoLimit) {
            c = LoLoColor;
        } else if (v < LoHiLimit) {
            c = LoHiColor;
        } else {
            c = NormalColor;
        }
        if (ChangeColor == ccBack) {
            ShowBackColor(c);
            // Only SetProgress passes store, so only it keeps the limit colour as the stored
            // colour.
            if (store)
                storedBack_ = c;
        } else {
            ShowForeColor(c);
            if (store)
                storedFore_ = c;
        }
    }
    if (v < minValue_)
        v = minValue_;
    else if (v > maxValue_)
        v = maxValue_;
    if (v != progress_) {
        progress_ = v;
        // The text kind does not show progress, so it skips the redraw.
        if (kind_ != gkText)
            update();
    }
    // Returns the clamped value, which SetProgress keeps as the stored progress.
    return v;
}

long double TPGauge::Percent() const
{
    // Equal bounds give 100 rather than dividing by zero. Otherwise, min 0, max 200 and progress
    // 50 give 25.
    if (maxValue_ == minValue_)
        return 100;
    return (static_cast<long double>(progress_) - minValue_) * 100 /
           (static_cast<long double>(maxValue_) - minValue_);
}

void TPGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Paint(p);
}

void TPGauge::Paint(QPainter& p)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    const int W = width(), H = height();
    const QColor fore = ToQColor(foreColor_);
    // The brush colour a filled shape takes when nothing set it since the background.
    QColor canvasBrush = Qt::white;
    if (!transparent_) {
        if (gradient_) {
            // The gradient runs from white at the top to the background colour at the bottom.
            QLinearGradient g(0, 0, 0, H);
            g.setColorAt(0, Qt::white);
            g.setColorAt(1, ToQColor(backColor_));
            p.fillRect(QRect(0, 0, W, H), g);
        } else {
            canvasBrush = ToQColor(backColor_);
            p.fillRect(QRect(0, 0, W + 1, H + 1), canvasBrush);
        }
    }
    Edges r{0, 0, W - 1, H - 1};
    // The border moves r inward, so every kind draws only inside it.
    DrawBorder(p, r, borderStyle_);

    auto drawText = [&] {
        QFont f = Font.ToQFont();
        p.setFont(f);
        p.setPen(fore);
        p.drawText(Outer(r), AlignFlags(alignment_) | Qt::AlignVCenter | Qt::TextSingleLine, text_);
    };

    switch (kind_) {
    case gkText: drawText(); break;
    case gkHorizontalBar:
    case gkVerticalBar: {
        // Turns the inclusive edges into exclusive ones. A bar is round(pct × size / 100) pixels,
        // capped at the size: 25 % of 98 pixels gives 24.5 + 0.5, which is 25. A vertical bar
        // grows up from the bottom.
        const int left = r.left, top = r.top, right = r.right + 1, bottom = r.bottom + 1;
        const int w = right - left, h = bottom - top;
        const long double pct = Percent();
        if (kind_ == gkHorizontalBar) {
            const int n = std::min(w, static_cast<int>(pct * w * 0.01L + 0.5L));
            if (n > 0)
                p.fillRect(QRect(left, top, n, h), fore);
        } else {
            const int n = std::min(h, static_cast<int>(pct * h * 0.01L + 0.5L));
            if (n > 0)
                p.fillRect(QRect(left, bottom - n, w, n), fore);
        }
        break;
    }
    case gkPie: {
        const QRect box = Outer(r);
        p.setPen(QPen(fore, 1));
        p.setBrush(Qt::white);
        p.drawEllipse(box.adjusted(0, 0, -1, -1));
        const long double pct = Percent();
        if (pct > 0) {
            p.setBrush(fore);
            // Angles are in sixteenths of a degree. The sector starts at the top (90 × 16) and
            // runs clockwise because the span is negative, so 25 % gives 1440, a quarter circle.
            // 100 % or more fills the whole circle.
            const int span = pct >= 100 ? 360 * 16 : static_cast<int>(std::lround(static_cast<double>(pct) * 3.6 * 16));
            p.drawPie(box.adjusted(0, 0, -1, -1), 90 * 16, -span);
        }
        break;
    }
    case gkNeedle: {
        const int L = r.left, T = r.top, w = r.right - r.left, h = r.bottom - r.top, half = w / 2;
        p.setPen(QPen(fore, 1));
        p.setBrush(canvasBrush);
        // A pie over a rectangle twice the inner height, from 0 to 180 degrees, draws the upper
        // half-disc.
        p.drawPie(QRect(L, T, w, 2 * h).adjusted(0, 0, -1, -1), 0, 180 * 16);
        GdiLine(p, QPoint(L, r.bottom - 1), QPoint(r.right, r.bottom - 1));
        // Ten ticks, at i × π/10 from the left end, each run from the dial edge 5 pixels outward.
        // The right end (π) gets no tick.
        for (int i = 0; i < 10; ++i) {
            const double th = i * std::numbers::pi / 10;
            const QPoint a(L + static_cast<int>(std::floor((1 - std::cos(th)) * half)),
                           T + static_cast<int>(std::floor((1 - std::sin(th)) * h)));
            const QPoint b(L - 5 + static_cast<int>(std::floor((1 - std::cos(th)) * (half + 5))),
                           T - 5 + static_cast<int>(std::floor((1 - std::sin(th)) * (h + 5))));
            GdiLine(p, a, b);
        }
        drawText();
        QFont small = Font.ToQFont();
        small.setPixelSize(-FontHeightOfSize(10));
        p.setFont(small);
        p.setPen(fore);
        const QFontMetrics fm(small);
        // The minimum and maximum are written near the left and right ends, 16 pixels above the
        // bottom edge, in the smaller font.
        p.drawText(QPoint(L + 5, r.bottom - 16 + fm.ascent()),
                   QString::fromStdString(platform::FormatFloat("#0.#", minValue_)));
        p.drawText(QPoint(r.right - 25, r.bottom - 16 + fm.ascent()),
                   QString::fromStdString(platform::FormatFloat("#0.#", maxValue_)));
        const long double pct = Percent();
        if (pct > 0) {
            // 0 % points the needle left along the base and 100 % points it right. Nothing is
            // drawn at 0 % or below. The needle inverts the pixels beneath it, and the mode is
            // reset afterwards.
            const double a = static_cast<double>(pct) * 0.01 * std::numbers::pi;
            p.setPen(QPen(fore, 2));
            p.setCompositionMode(QPainter::RasterOp_NotDestination);
            p.drawLine(QPoint(L + half, r.bottom - 1),
                       QPoint(L + static_cast<int>(std::floor((1 - std::cos(a)) * half)),
                              T + static_cast<int>(std::floor((1 - std::sin(a)) * h))));
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        break;
    }
    }
    // Undoes the save at the start, so the caller's painter state is left as it was.
    p.restore();
}

} // namespace kalvero
