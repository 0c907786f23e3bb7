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
    QImage probe(1, 1, QImage::Format_ARGB32);
    QPainter p(&probe);
    p.setFont(font());
    return Layout(chart_, p, QRectF(rect()));
}

QImage ChartWidget::render(QSize size)
{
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
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event)
{
    const Frame f = frame();
    const QPointF pos = event->position();
    if (const auto v = ValueAt(f, pos))
        emit valueUnderMouse(v->x(), v->y());
    emit pointUnderMouse(HitTest(chart_, f, pos));
    QWidget::mouseMoveEvent(event);
}

} // namespace platform::chart
