/*
 * Gives screen elements a hint tooltip, a left-click callback and class-library-style alignment
 * inside their parent. Every change to an aligned element's alignment, position or size calls
 * AlignChildren on its parent, which re-places all aligned siblings. That placement moves and
 * resizes elements in turn, so a static list of parents being aligned stops the nested calls.
 * ClassNameOf strips namespaces from the Qt class name.
 */
#include "kalvero/screens/ScreenElement.h"

#include <algorithm>
#include <vector>

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace kalvero {

TScreenElement::TScreenElement(QWidget* parent) : QWidget(parent) {}

QString TScreenElement::ClassName() const { return ClassNameOf(*this); }

bool TScreenElement::event(QEvent* e)
{
    // Only tooltip events are handled here, and returning true marks them consumed. An empty or
    // disabled Hint hides any tip still showing.
    if (e->type() != QEvent::ToolTip)
        return QWidget::event(e);
    if (ShowHint && !Hint.isEmpty())
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), Hint, this);
    else
        QToolTip::hideText();
    return true;
}

void TScreenElement::mousePressEvent(QMouseEvent* e)
{
    // Remembered so that a release counts as a click only after a left press on this element.
    pressed_ = e->button() == Qt::LeftButton;
    QWidget::mousePressEvent(e);
}

void TScreenElement::mouseReleaseEvent(QMouseEvent* e)
{
    // A click needs the left button both down and up, with the release point inside the element;
    // dragging out before releasing cancels it.
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (click && OnClick)
        OnClick(this);
    else
        QWidget::mouseReleaseEvent(e);
}

void TScreenElement::SetAlign(TAlign v)
{
    // Without a change the siblings are not re-placed.
    if (v == align_)
        return;
    align_ = v;
    // Given up, it keeps its bounds; its aligned siblings take the room it leaves.
    if (QWidget* parent = parentWidget())
        AlignChildren(*parent, this);
}

void TScreenElement::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    // Moves made by AlignChildren itself arrive here too; the busy-parent check turns those calls
    // into no-ops.
    if (Aligned() && parentWidget())
        AlignChildren(*parentWidget(), this);
}

void TScreenElement::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (Aligned() && parentWidget())
        AlignChildren(*parentWidget(), this);
}

namespace {

// The parents being aligned: placing one element moves it, and that must not start again.
std::vector<const QWidget*>& Aligning()
{
    static std::vector<const QWidget*> parents;
    return parents;
}

// How near an element is to its side: the stacking order within one Align.
int Nearness(const QRect& g, TAlign a)
{
    switch (a) {
    case alTop: return g.y();
    // Bottom and right edges are negated so that an ascending sort puts the element nearest that
    // edge first: bottoms at 90 and 60 give -90 and -60.
    case alBottom: return -(g.y() + g.height());
    case alLeft: return g.x();
    case alRight: return -(g.x() + g.width());
    default: return 0;
    }
}

} // namespace

void AlignChildren(QWidget& parent, const QWidget* changed)
{
    auto& busy = Aligning();
    // This parent is already being aligned, so this is a nested call from a setGeometry below.
    if (std::find(busy.begin(), busy.end(), &parent) != busy.end())
        return;
    std::vector<TScreenElement*> aligned;
    for (QObject* o : parent.children())
        if (auto* e = qobject_cast<TScreenElement*>(o); e && e->Aligned())
            aligned.push_back(e);
    if (aligned.empty())
        return;
    // Putting changed first lets the stable sort below keep it ahead of siblings with equal
    // nearness.
    std::stable_partition(aligned.begin(), aligned.end(), [changed](const QWidget* e) { return e == changed; });
    busy.push_back(&parent);
    const QRect client = parent.contentsRect();
    // The free rectangle shrinks as each side is filled. For example, a 200x100 client with an
    // alTop of height 20, then an alLeft of width 30, gives (0,0,200,20) and (0,20,30,80), and an
    // alClient then gets (30,20,170,80).
    int left = client.x(), top = client.y(), right = left + client.width(), bottom = top + client.height();
    for (const TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<TScreenElement*> side;
        for (TScreenElement* e : aligned)
            if (e->Align() == a)
                side.push_back(e);
        std::stable_sort(side.begin(), side.end(), [a](const QWidget* x, const QWidget* y) {
            return Nearness(x->geometry(), a) < Nearness(y->geometry(), a);
        });
        for (TScreenElement* e : side) {
            // The dimension the side gives; less room than nothing leaves the element its own.
            const int w = a == alLeft || a == alRight || right - left < 0 ? e->width() : right - left;
            const int h = a == alTop || a == alBottom || bottom - top < 0 ? e->height() : bottom - top;
            switch (a) {
            case alTop: e->setGeometry(left, top, w, h); top += h; break;
            case alBottom: e->setGeometry(left, bottom - h, w, h); bottom -= h; break;
            case alLeft: e->setGeometry(left, top, w, h); left += w; break;
            case alRight: e->setGeometry(right - w, top, w, h); right -= w; break;
            // alClient does not shrink the rectangle, so several alClient elements all get the
            // same remaining area.
            default: e->setGeometry(left, top, w, h); break;
            }
        }
    }
    busy.pop_back();
}

QString ClassNameOf(const QObject& o)
{
    const QString full = QString::fromLatin1(o.metaObject()->className());
    // "kalvero::TPLabel" has its last ':' at 8, giving "TPLabel"; a name without ':' is returned
    // whole.
    const qsizetype colon = full.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? full : full.mid(colon + 1);
}

} // namespace kalvero
