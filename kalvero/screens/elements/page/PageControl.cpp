/*
 * Implements the page control, its tab pages and the panel. A page sends changes of caption or
 * image to the page control two parents up, because a QTabWidget keeps its pages in an inner stack
 * widget, and the control then refreshes that page's tab. FitHiddenPages keeps every page at the
 * size of the shown one, so that the aligned elements on hidden pages are placed before those
 * pages are ever shown.
 */
#include "kalvero/screens/elements/page/PageControl.h"

#include <QPainter>
#include <QPixmap>
#include <QTabBar>

#include "kalvero/screens/ScreenElement.h"

namespace kalvero {

namespace {

// Tab pictures: 0 an inactive page, 1 the active page.
QIcon TabImage(int index)
{
    QPixmap pm(10, 10);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    // Index 1 draws a green dot; any other index draws a grey one.
    p.setBrush(index == 1 ? QColor(0, 160, 0) : QColor(160, 160, 160));
    p.drawEllipse(1, 1, 7, 7);
    return QIcon(pm);
}

} // namespace

TPTabSheet::TPTabSheet(QWidget* parent) : QWidget(parent)
{
    // The background is filled from the palette, so the page is opaque behind its elements.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(true);
}

void TPTabSheet::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    AlignChildren(*this);
    auto* pc = qobject_cast<TPageControl*>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
    // Only a resize of the shown page is passed on to the hidden ones.
    if (pc && pc->currentWidget() == this)
        pc->FitHiddenPages();
}

void TPTabSheet::SetCaption(const QString& text)
{
    caption_ = text;
    if (auto* pc = qobject_cast<TPageControl*>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
        pc->RefreshTab(this);
}

void TPTabSheet::SetImageIndex(int index)
{
    imageIndex_ = index;
    if (auto* pc = qobject_cast<TPageControl*>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
        pc->RefreshTab(this);
}

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("PageControl1"));
}

QRect TPageControl::StoredBounds() const
{
    // The first read takes the live geometry, so a control whose file gave no bounds stores where
    // it first stood.
    if (!storedBounds_)
        storedBounds_ = geometry();
    return *storedBounds_;
}

void TPageControl::AddPage(TPTabSheet* page)
{
    const int current = currentIndex();
    addTab(page, TabImage(page->ImageIndex()), page->Caption());
    // current is -1 only while the control is empty, and then the new page becomes current;
    // otherwise the page that was current stays current.
    if (current >= 0)
        setCurrentIndex(current);
    FitHiddenPages();
}

void TPageControl::FitHiddenPages()
{
    const QWidget* shown = currentWidget();
    if (!shown)
        return;
    for (int i = 0; i < count(); ++i) {
        // None while a tab is being moved: its page is out of the stack for a moment.
        QWidget* page = widget(i);
        // Skips the shown page and any page already at its geometry, so a resize that changes
        // nothing does no work.
        if (!page || page == shown || page->geometry() == shown->geometry())
            continue;
        page->setGeometry(shown->geometry());
        // Its resize event waits until it is shown.
        if (!page->isVisible())
            AlignChildren(*page);
    }
}

void TPageControl::SetOwnerDraw(bool on)
{
    ownerDraw_ = on;
    // On sets this style sheet on the tab bar; off clears it and the style's own tabs return.
    tabBar()->setStyleSheet(on ? QStringLiteral("QTabBar::tab { padding: 2px; text-align: left; }"
                                                "QTabBar::tab:selected { background: #FF8080; }")
                               : QString());
}

TPTabSheet* TPageControl::Page(int index) const { return qobject_cast<TPTabSheet*>(widget(index)); }

TPTabSheet* TPageControl::ActivePage() const { return qobject_cast<TPTabSheet*>(currentWidget()); }

void TPageControl::RefreshTab(TPTabSheet* page)
{
    const int i = indexOf(page);
    if (i < 0)
        return;
    setTabText(i, page->Caption());
    setTabIcon(i, TabImage(page->ImageIndex()));
}

TPanel::TPanel(QWidget* parent) : QWidget(parent)
{
    resize(185, 41);
    // The bevel: aligned elements are placed inside it.
    setContentsMargins(1, 1, 1, 1);
}

void TPanel::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Aligned children are placed again after every resize of the panel.
    AlignChildren(*this);
}

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ToQColor(Color));
    p.setPen(Qt::gray);
    // A grey one-pixel frame on the panel's border, with the caption centred inside.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(Qt::black);
    p.drawText(rect(), Qt::AlignCenter, Caption);
}

} // namespace kalvero
