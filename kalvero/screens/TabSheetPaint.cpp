/*
 * Draws a tab sheet's visible child widgets onto a caller's painter in two passes: first the
 * widgets without a window of their own, in child order, then the kinds that Windowed recognises,
 * so those always end up on top.
 */
#include "kalvero/screens/TabSheetPaint.h"

#include <QPainter>
#include <QSlider>

#include "kalvero/screens/Designer.h"
#include "kalvero/screens/elements/chart/PChart.h"
#include "kalvero/screens/elements/grid/PGrid.h"
#include "kalvero/screens/elements/page/PageControl.h"

namespace kalvero {

namespace {

bool Windowed(const QWidget& w)
{
    return qobject_cast<const TPStringGrid*>(&w) || qobject_cast<const TPChart*>(&w) ||
           qobject_cast<const QSlider*>(&w) || qobject_cast<const TPanel*>(&w);
}

} // namespace

void PaintTabSheet(const TPTabSheet& page, QPainter& painter)
{
    QList<QWidget*> windowed;
    auto draw = [&](QWidget* w) {
        painter.save();
        painter.translate(w->pos());
        painter.setClipRect(QRect(QPoint(0, 0), w->size()), Qt::IntersectClip);
        // Only DrawChildren is passed, so the widget's own background is not filled; save and
        // restore keep each widget's translation and clip from reaching the next.
        w->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.restore();
    };
    for (QObject* o : page.children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Hidden widgets and design aids are not drawn.
        if (!w || w->isHidden() || IsDesignAid(*w))
            continue;
        if (Windowed(*w))
            windowed << w;
        else
            draw(w);
    }
    for (QWidget* w : windowed)
        draw(w);
}

} // namespace kalvero
