// The popup menu's commands on the designer's selection: align, size, stacking, page order,
// delete and select all.
#include <QTabBar>

#include "kalvero/screens/Designer.h"
#include "kalvero/screens/Okno.h"
#include "kalvero/screens/PageControl.h"
#include "kalvero/screens/ScreenServices.h"

namespace kalvero {

void AlignControls(int mode, QList<QWidget*>& list, QWidget* reference)
{
    if (mode == 0 || list.isEmpty())
        return;
    if (mode == 13) {
        for (QWidget* w : list)
            w->raise();
        return;
    }
    if (mode == 14) {
        for (qsizetype i = list.size() - 1; i >= 0; --i)
            list[i]->lower();
        return;
    }
    std::vector<design::AlignItem> items;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QRect g = list[i]->geometry();
        items.push_back({{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()}, int(i)});
    }
    design::DRect ref;
    if (reference) {
        const QRect g = reference->geometry();
        ref = {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
    }
    design::AlignRects(mode, items, reference ? &ref : nullptr);
    const QList<QWidget*> before = list;
    list.clear();
    for (const design::AlignItem& it : items) {
        QWidget* w = before[it.id];
        w->setGeometry(it.bounds.left, it.bounds.top, it.bounds.Width(), it.bounds.Height());
        list << w;
    }
}

void TOkno::AlignModeClick(int mode)
{
    TDesigner& d = *designer_;
    if (mode == 0 || d.CollectSelection(d.ActivePage(), d.Selection) == 0)
        return;
    AlignControls(mode, d.Selection, nullptr);
    d.UpdateHandles();
}

namespace {

// Moves the active page by one place in the page order.
void MoveActivePage(TPageControl& pages, int by)
{
    const int from = pages.currentIndex();
    const int to = from + by;
    if (from < 0 || to < 0 || to >= pages.count())
        return;
    pages.tabBar()->moveTab(from, to);
}

} // namespace

void TOkno::GoraClick()
{
    if (designer_->AnchorControl)
        AlignModeClick(13);
    else
        MoveActivePage(*pages_, 1);
}

void TOkno::DolClick()
{
    if (designer_->AnchorControl)
        AlignModeClick(14);
    else
        MoveActivePage(*pages_, -1);
}

void TOkno::Usun1Click()
{
    if (!editMode_)
        return;
    TDesigner& d = *designer_;
    d.ControlUnderMouse = nullptr;
    d.AnchorControl = nullptr;
    d.HideHandles();
    if (d.CollectSelection(d.ActivePage(), d.Selection) > 0) {
        d.FreeListControls(d.Selection);
        return;
    }
    if (pages_->count() < 2 || !Prompts().Confirm(this, windowTitle(), ScreenStr(40028)))
        return;
    QWidget* doomed = pages_->currentWidget();
    const int from = pages_->currentIndex();
    // The next visible tab, wrapping around.
    for (int i = 1; i < pages_->count(); ++i) {
        const int next = (from + i) % pages_->count();
        if (pages_->isTabVisible(next)) {
            pages_->setCurrentIndex(next);
            break;
        }
    }
    if (pages_->currentWidget() != doomed)
        delete doomed;
}

void TOkno::SelectAllClick()
{
    designer_->HideHandles();
    designer_->SelectAllOnPage(designer_->ActivePage(), designer_->Selection, true);
}

} // namespace kalvero
