/*
 * A widget that paints its chart with Paint and, when zoomScroll_ is on, turns mouse drags into a
 * changed value window. A press records the button in drag_, the press position and the layout at
 * that moment (pressFrame_). Moves then either grow the dotted rubber band (left button) or shift
 * the window (right button). The release applies the zoom or resets it, then clears drag_. Every
 * move also emits the value and the hit point under the cursor.
 */
#include "platform/chart/ChartWidget.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace platform::chart {

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(80, 60);
}

ChartWidget::~ChartWidget() = default;

Frame ChartWidget::frame()
{
    // Laying out on a 1x1 image with the widget's font gives the same measurements as a paint,
    // without painting the widget.
    QImage probe(1, 1, QImage::Format_ARGB32);
    QPainter p(&probe);
    p.setFont(font());
    return Layout(chart_, p, QRectF(rect()));
}

QImage ChartWidget::render(QSize size)
{
    // The default QSize{} is invalid, so render() with no argument uses the widget's own size.
    if (!size.isValid())
        size = this->size();
    QImage image(size, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setFont(font());
    Paint(p, QRectF(QPointF(0, 0), QSizeF(size)), chart_);
    return image;
}

void ChartWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Paint(p, QRectF(rect()), chart_);
    if (drag_ == Qt::LeftButton) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(QRect(pressPos_, dragPos_).normalized());
    }
}

void ChartWidget::mousePressEvent(QMouseEvent* event)
{
    if (zoomScroll_ && drag_ == Qt::NoButton &&
        (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)) {
        drag_ = event->button();
        pressPos_ = dragPos_ = event->position().toPoint();
        // Drags convert pixels with this saved layout, because the layout changes as the window
        // moves.
        pressFrame_ = frame();
    }
    QWidget::mousePressEvent(event);
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event)
{
    const Frame f = frame();
    const QPointF pos = event->position();
    if (drag_ == Qt::LeftButton) {
        dragPos_ = pos.toPoint();
        update();
    } else if (drag_ == Qt::RightButton) {
        // The values follow the mouse: what was under it at the press stays under it.
        setCursor(Qt::PointingHandCursor);
        const Frame& s = pressFrame_;
        // Moving 20 px right makes the new left bound the value that was 20 px left of the plot,
        // so the content follows the mouse.
        const double dx = pos.x() - pressPos_.x(), dy = pos.y() - pressPos_.y();
        chart_.window = ValueWindow{s.toValueX(s.plot.left() - dx), s.toValueX(s.plot.right() - dx),
                                    s.toValueY(s.plot.bottom() - dy), s.toValueY(s.plot.top() - dy)};
        update();
    }
    if (const auto v = ValueAt(f, pos))
        emit valueUnderMouse(v->x(), v->y());
    emit pointUnderMouse(HitTest(chart_, f, pos));
    QWidget::mouseMoveEvent(event);
}

void ChartWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != drag_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint end = event->position().toPoint();
    if (drag_ == Qt::LeftButton) {
        const QPoint d = end - pressPos_;
        const Frame& s = pressFrame_;
        // Only a drag of more than 4 px both right and down zooms. For example, d = (-10, 3)
        // resets the window, and d = (3, 3) leaves it unchanged.
        if (d.x() > 4 && d.y() > 4) {
            chart_.window = ValueWindow{s.toValueX(pressPos_.x()), s.toValueX(end.x()), s.toValueY(end.y()),
                                        s.toValueY(pressPos_.y())};
        } else if (d.x() < -4 || d.y() < -4) {
            chart_.window.reset();
        }
    } else {
        unsetCursor();
    }
    drag_ = Qt::NoButton;
    update();
    QWidget::mouseReleaseEvent(event);
}

} // namespace platform::chart
