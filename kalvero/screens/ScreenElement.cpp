#include "kalvero/screens/ScreenElement.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace kalvero {

TScreenElement::TScreenElement(QWidget* parent) : QWidget(parent) {}

QString TScreenElement::ClassName() const { return ClassNameOf(*this); }

bool TScreenElement::event(QEvent* e)
{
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
    pressed_ = e->button() == Qt::LeftButton;
    QWidget::mousePressEvent(e);
}

void TScreenElement::mouseReleaseEvent(QMouseEvent* e)
{
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (click && OnClick)
        OnClick(this);
    else
        QWidget::mouseReleaseEvent(e);
}

QString ClassNameOf(const QObject& o)
{
    const QString full = QString::fromLatin1(o.metaObject()->className());
    const qsizetype colon = full.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? full : full.mid(colon + 1);
}

} // namespace kalvero
