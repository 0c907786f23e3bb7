/*
 * TDesigner installs itself as an application-wide event filter and turns mouse events on the
 * active page of its screen window into design actions: picking, toggling, band selection, and
 * moving or resizing through a drag frame that EndDrag applies with ScaleSelection. Selection
 * lives on each element as the DesignInfo bits kMarksPainted and kSelected, and CollectSelection
 * gathers it into Selection. A transparent overlay on the active page paints corner marks, the
 * drag frame and the band; four handle widgets sit around the selection bounds. The press stores
 * the window record so that MouseUp reports the change through TrackedSince.
 */
#include "kalvero/screens/Designer.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QMouseEvent>
#include <QMenu>
#include <QPainter>

#include "kalvero/screens/ScreenElement.h"
#include "kalvero/screens/ScreenServices.h"
#include "kalvero/screens/elements/page/PageControl.h"

namespace kalvero {

using design::DRect;

// A dynamic Qt property; a widget without it reads 0.
int DesignInfo(const QWidget& w) { return w.property("DesignInfo").toInt(); }

void SetDesignInfo(QWidget& w, int info) { w.setProperty("DesignInfo", info); }

// Client-aligned elements and those with bit 1 of Tag are anchored; scaling leaves them in place.
bool Anchored(const QWidget& w)
{
    if (const auto* e = qobject_cast<const TScreenElement*>(&w); e && e->Align() == alClient)
        return true;
    return (w.property("Tag").toInt() & 1) != 0;
}

namespace {
constexpr const char* kDesignAid = "kalveroDesignAid";
} // namespace

// The overlay and the handles carry this property, so their own moves never refresh the handles.
bool IsDesignAid(const QWidget& w) { return w.property(kDesignAid).toBool(); }

namespace {

DRect BoundsOf(const QWidget& w)
{
    const QRect g = w.geometry();
    // Right and bottom one past the last pixel, as DRect expects.
    return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

void SetBounds(QWidget& w, const DRect& r) { w.setGeometry(r.left, r.top, r.Width(), r.Height()); }

DRect Shifted(const DRect& r, QPoint by) { return {r.left + by.x(), r.top + by.y(), r.right + by.x(), r.bottom + by.y()}; }

void Marks(QWidget& w, bool on)
{
    const int info = DesignInfo(w);
    // Both bits are always set or cleared together here.
    SetDesignInfo(w, on ? info | kMarksPainted | kSelected : info & ~(kMarksPainted | kSelected));
}

} // namespace

// Paints over the page: corner marks of the marked elements, the drag frame and the band.
class TDesignOverlay : public QWidget {
public:
    // Transparent for mouse events, so presses reach the elements beneath it.
    TDesignOverlay(TDesigner& d, QWidget* page) : QWidget(page), d_(d)
    {
        setObjectName(QStringLiteral("DesignOverlay"));
        setProperty(kDesignAid, true);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
        // Elements that paint nothing show their bounds, so they can be found and taken.
        p.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        for (QWidget* w : d_.PageControls(parentWidget()))
            if (auto* e = qobject_cast<TScreenElement*>(w); e && e->isVisible() && e->DrawsNothing())
                p.drawRect(e->geometry().adjusted(0, 0, -1, -1));
        for (QWidget* w : d_.PageControls(parentWidget())) {
            if (!(DesignInfo(*w) & kMarksPainted) || !w->isVisible())
                continue;
            const QRect r = w->geometry();
            // QRect::right() and bottom() are the last pixels, so +1 puts each 5-pixel square
            // inside the corner.
            constexpr int s = 5;
            p.fillRect(r.left(), r.top(), s, s, grey);
            p.fillRect(r.right() - s + 1, r.top(), s, s, grey);
            p.fillRect(r.right() - s + 1, r.bottom() - s + 1, s, s, grey);
            p.fillRect(r.left(), r.bottom() - s + 1, s, s, grey);
        }
        // DragRect and BandRect are in surface coordinates while the overlay is a page child, so
        // the page offset is subtracted.
        const QPoint off = d_.PageOffset(parentWidget());
        QPen dotted(Qt::black, 1, Qt::DotLine);
        p.setPen(dotted);
        p.setBrush(Qt::NoBrush);
        auto frame = [&](const DRect& r) {
            if (!r.Empty())
                p.drawRect(r.left - off.x(), r.top - off.y(), r.Width() - 1, r.Height() - 1);
        };
        if (d_.DesignAction >= design::kTopLeft && d_.DesignAction <= design::kMove)
            frame(d_.DragRect);
        if (d_.DesignAction == design::kBand)
            frame(d_.BandRect);
    }

private:
    TDesigner& d_;
};

TDesigner::TDesigner(TDesignedWindow& window, const WindowCommands& commands)
    : QObject(&window.Surface()), window_(window), surface_(window.Surface())
{
    // Handle i serves action i+1 (kTopLeft to kBottomLeft); even indices, top-left and
    // bottom-right, take the falling diagonal cursor.
    for (int i = 0; i < 4; ++i) {
        auto* handle = new QWidget(&surface_);
        handle->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        handle->setProperty(kDesignAid, true);
        handle->setAutoFillBackground(true);
        QPalette pal = handle->palette();
        pal.setColor(QPalette::Window, Qt::black);
        handle->setPalette(pal);
        handle->resize(12, 12);
        handle->setCursor(i % 2 == 0 ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        handle->hide();
        panels_[i] = handle;
    }
    BuildPopupMenu(commands);
    // Filtering qApp sees events of every widget; the destructor removes the filter.
    qApp->installEventFilter(this);
}

TDesigner::~TDesigner()
{
    qApp->removeEventFilter(this);
}

QWidget* TDesigner::ActivePage() const { return window_.ActivePage(); }

QWidget* TDesigner::Overlay() const { return overlay_; }

QPoint TDesigner::PageOffset(const QWidget* page) const
{
    // The page's origin in surface coordinates; no page gives (0,0).
    return page ? page->mapTo(&surface_, QPoint(0, 0)) : QPoint();
}

void TDesigner::Repaint()
{
    QWidget* page = ActivePage();
    if (!page || !window_.EditMode()) {
        if (overlay_)
            overlay_->hide();
        return;
    }
    if (!overlay_)
        overlay_ = new TDesignOverlay(*this, page);
    else if (overlay_->parentWidget() != page)
        overlay_->setParent(page);
    overlay_->setGeometry(page->rect());
    overlay_->show();
    overlay_->raise();
    for (QWidget* h : panels_)
        if (h->parentWidget() == page)
            h->raise();
    overlay_->update();
}

QList<QWidget*> TDesigner::PageControls(QWidget* page) const
{
    QList<QWidget*> out;
    if (!page)
        return out;
    for (QObject* o : page->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // The overlay and handles are skipped, so they are never selected, scaled or aligned.
        if (!w || w == overlay_ || std::find(std::begin(panels_), std::end(panels_), w) != std::end(panels_))
            continue;
        out << w;
    }
    return out;
}

int TDesigner::SelectControl(QList<QWidget*>& list, QWidget* control)
{
    if (!control)
        return 0;
    Marks(*control, true);
    list << control;
    Repaint();
    return int(list.size());
}

void TDesigner::DeselectList(QList<QWidget*>& list)
{
    for (QWidget* w : list)
        Marks(*w, false);
    list.clear();
    Repaint();
}

int TDesigner::SelectAllOnPage(QWidget* page, QList<QWidget*>& list, bool select)
{
    if (!page)
        return 0;
    // With select false the marks are cleared and the list stays empty.
    list.clear();
    for (QWidget* w : PageControls(page)) {
        Marks(*w, select);
        if (select)
            list << w;
    }
    Repaint();
    return int(list.size());
}

int TDesigner::CollectSelection(QWidget* page, QList<QWidget*>& list)
{
    if (!page)
        return 0;
    list.clear();
    for (QWidget* w : PageControls(page))
        if (DesignInfo(*w) & kSelected)
            list << w;
    // Only reads the bits; nothing is repainted.
    return int(list.size());
}

int TDesigner::SelectInRect(QWidget* page, QList<QWidget*>& list, const DRect& r)
{
    if (!page)
        return 0;
    list.clear();
    for (QWidget* w : PageControls(page)) {
        // Uses Intersects, so a band dragged leftwards or upwards selects nothing.
        const bool hit = design::Intersects(BoundsOf(*w), r);
        Marks(*w, hit);
        if (hit)
            list << w;
    }
    Repaint();
    return int(list.size());
}

DRect TDesigner::SelectionBounds(const QList<QWidget*>& list)
{
    std::vector<DRect> rects;
    for (const QWidget* w : list)
        rects.push_back(BoundsOf(*w));
    return design::Bounds(rects);
}

void TDesigner::RepaintList(const QList<QWidget*>& list)
{
    for (QWidget* w : list)
        w->update();
}

void TDesigner::FreeListControls(QList<QWidget*>& list)
{
    // The list is emptied before deleting, so it holds no dangling pointers.
    const QList<QWidget*> doomed = list;
    list.clear();
    for (QWidget* w : doomed)
        delete w;
    Repaint();
}

void TDesigner::ClearAllMarks()
{
    TPageControl* pages = window_.PageControl1();
    for (int i = 0; pages && i < pages->count(); ++i)
        for (QWidget* w : PageControls(pages->widget(i)))
            if (DesignInfo(*w) & (kMarksPainted | kSelected)) {
                Marks(*w, false);
                w->update();
            }
    Selection.clear();
    AnchorControl = nullptr;
    Repaint();
}

void TDesigner::ScaleSelection(const QList<QWidget*>& list, const DRect& r)
{
    std::vector<design::ScaleItem> items;
    for (const QWidget* w : list)
        items.push_back({BoundsOf(*w), Anchored(*w)});
    design::ScaleSelection(items, r);
    // items follow list order, so the index matches; anchored widgets keep their bounds.
    for (qsizetype i = 0; i < list.size(); ++i)
        if (!items[size_t(i)].anchored)
            SetBounds(*list[i], items[size_t(i)].bounds);
}

void TDesigner::Panel1Click(QWidget* control)
{
    QWidget* page = ActivePage();
    // A control becomes the only selection with handles around it; null clears the selection and
    // hides the handles.
    if (control) {
        AnchorControl = control;
        DragRect = BoundsOf(*control);
        SelectAllOnPage(page, Selection, false);
        SelectControl(Selection, control);
        ShowHandles(DragRect);
    } else {
        AnchorControl = nullptr;
        SelectAllOnPage(page, Selection, false);
        HideHandles();
    }
}

void TDesigner::ShowHandles(const DRect& r)
{
    QWidget* page = ActivePage();
    // An empty rectangle or no page leaves the handles as they are.
    if (r.Empty() || !page)
        return;
    const std::vector<design::Point> at = design::HandlePositions(r, panels_[0]->width(), panels_[0]->height());
    for (int i = 0; i < 4; ++i) {
        // Handles are reparented to the page, so r, in page coordinates, places them.
        if (panels_[i]->parentWidget() != page)
            panels_[i]->setParent(page);
        panels_[i]->move(at[size_t(i)].x, at[size_t(i)].y);
        panels_[i]->show();
        panels_[i]->raise();
    }
}

void TDesigner::HideHandles()
{
    for (QWidget* h : panels_) {
        h->hide();
        // Parked on the surface, out of every page's children, so a page deleted later does not
        // take them with it.
        if (h->parentWidget() != &surface_)
            h->setParent(&surface_);
    }
}

void TDesigner::UpdateHandles()
{
    if (CollectSelection(ActivePage(), Selection) > 0)
        ShowHandles(SelectionBounds(Selection));
    else
        HideHandles();
}

void TDesigner::MouseDown(QWidget* under, Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos)
{
    ControlUnderMouse = under;
    QWidget* page = ActivePage();
    if (!window_.DesignState() || !ControlUnderMouse || !page)
        return;
    // Taken before the right-button return, so the popup's command is compared against it too.
    pressRecord_ = window_.Record();
    if (button == Qt::RightButton)
        return; // the popup opens on release
    DesignAction = design::kNone;
    UndoRect = {};
    HideHandles();
    if (mods & Qt::ShiftModifier) {
        DesignAction = design::kBand;
        BandRect = {};
        CaptureMouse(true);
        return;
    }
    // A press on the page background deselects everything and starts no drag.
    if (ControlUnderMouse == page) {
        CollectSelection(page, Selection);
        DeselectList(Selection);
        AnchorControl = nullptr;
        PopupTarget = page;
        return;
    }
    LastMouse = pos;
    if (SnapToGrid)
        LastMouse = {design::Snap(pos.x()), design::Snap(pos.y())};
    const auto handle = std::find(std::begin(panels_), std::end(panels_), ControlUnderMouse.data());
    if (handle != std::end(panels_)) {
        // The handle index gives actions 1 to 4.
        DesignAction = int(handle - std::begin(panels_)) + design::kTopLeft;
    } else {
        DesignAction = design::kMove;
        AnchorControl = ControlUnderMouse;
        QWidget& element = *AnchorControl;
        // Ctrl toggles the element's marks and starts no drag.
        if (mods & Qt::ControlModifier) {
            SetDesignInfo(element, DesignInfo(element) ^ (kMarksPainted | kSelected));
            DesignAction = design::kNone;
        } else if (!(DesignInfo(element) & kSelected)) {
            CollectSelection(page, Selection);
            DeselectList(Selection);
            Marks(element, true);
        }
        element.update();
        CollectSelection(page, Selection);
    }
    // A drag starts only with an action, an anchor and a non-empty selection; undoItems_ get their
    // after bounds in EndDrag.
    if (DesignAction != design::kNone && AnchorControl && CollectSelection(page, Selection) > 0) {
        DragRect = SelectionBounds(Selection);
        UndoRect = DragRect;
        undoItems_.clear();
        for (QWidget* w : Selection)
            undoItems_.push_back({w, BoundsOf(*w), BoundsOf(*w)});
        // From page to surface coordinates, the space the mouse positions use.
        DragRect = Shifted(DragRect, PageOffset(AnchorControl->parentWidget()));
        CaptureMouse(true);
    } else {
        DesignAction = design::kNone;
    }
    Repaint();
}

void TDesigner::MouseMove(Qt::MouseButtons buttons, QPoint pos)
{
    if (!window_.EditMode())
        return;
    if ((buttons & Qt::LeftButton) && DesignAction == design::kBand) {
        const QPoint p(std::clamp(pos.x(), 0, surface_.width()), std::clamp(pos.y(), 0, surface_.height()));
        // The band starts at the first move, not at the press, and is clamped into the surface.
        if (BandRect == DRect{})
            BandRect = {p.x(), p.y(), p.x(), p.y()};
        BandRect.right = p.x();
        BandRect.bottom = p.y();
        Repaint();
        return;
    }
    const bool onHandle = std::find(std::begin(panels_), std::end(panels_), ControlUnderMouse.data()) != std::end(panels_);
    if (onHandle)
        QApplication::changeOverrideCursor(ControlUnderMouse->cursor());
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (DesignAction == design::kNone || DesignAction == design::kBand || !(buttons & Qt::LeftButton))
        return;
    QWidget* page = ActivePage();
    if (!page)
        return;
    const QPoint off = PageOffset(page);
    // The page rectangle in surface coordinates, so DragMove clamps the mouse to it.
    const DRect pageRect{off.x(), off.y(), off.x() + page->width(), off.y() + page->height()};
    design::DragState s{DragRect, {LastMouse.x(), LastMouse.y()}};
    if (!design::DragMove(s, DesignAction, {pos.x(), pos.y()}, pageRect, SnapToGrid))
        return;
    DragRect = s.frame;
    LastMouse = {s.lastMouse.x, s.lastMouse.y};
    Repaint();
}

void TDesigner::MouseUp(Qt::MouseButton button, QPoint pos)
{
    // A move or a resize, applied while dragging or here, is a change of the configuration:
    // the window is compared with what it was when the button went down.
    std::optional<std::vector<uint8_t>> before = std::exchange(pressRecord_, std::nullopt);
    if (!before)
        before = window_.Record();
    window_.TrackedSince(std::move(before), [&] { EndDrag(button, pos); });
}

void TDesigner::EndDrag(Qt::MouseButton button, QPoint)
{
    if (!window_.EditMode())
        return;
    QWidget* page = ActivePage();
    if (button == Qt::LeftButton)
        CaptureMouse(false);
    if (DesignAction == design::kBand) {
        DesignAction = design::kNone;
        // The band, in surface coordinates, is moved into page coordinates for the hit test.
        const DRect band = Shifted(BandRect, -PageOffset(page));
        SelectInRect(page, Selection, band);
        BandRect = {};
        AnchorControl = Selection.isEmpty() ? nullptr : Selection.front();
        ShowHandles(SelectionBounds(Selection));
        Repaint();
        return;
    }
    if (button == Qt::RightButton) {
        PopupTarget = page;
        popup_->popup(QCursor::pos());
        return;
    }
    // A press that started no handle or move action ends here.
    if (DesignAction < design::kTopLeft || DesignAction > design::kMove)
        return;
    DesignAction = design::kNone;
    if (AnchorControl) {
        DragRect = Shifted(DragRect, -PageOffset(AnchorControl->parentWidget()));
        // A frame that ended where it started leaves nothing to undo.
        if (DragRect == UndoRect)
            UndoRect = {};
        if ((DesignInfo(*AnchorControl) & kSelected) && CollectSelection(AnchorControl->parentWidget(), Selection) > 0) {
            ScaleSelection(Selection, DragRect);
            RepaintList(Selection);
        }
        // after records where the drag left each element, so UndoExactly can tell whether anything
        // moved since.
        for (UndoItem& item : undoItems_)
            if (item.element)
                item.after = BoundsOf(*item.element);
    }
    DragRect = SelectionBounds(Selection);
    ShowHandles(DragRect);
    Repaint();
}

void TDesigner::CaptureMouse(bool on)
{
    // Grabbing only happens while the surface is visible.
    if (on && !surface_.isVisible())
        return;
    if (on)
        surface_.grabMouse();
    else if (QWidget::mouseGrabber() == &surface_)
        surface_.releaseMouse();
}

void TDesigner::CancelDrag()
{
    CaptureMouse(false);
    // The overlay is repainted only when a frame or band could be showing.
    const bool drawn = DesignAction != design::kNone;
    DesignAction = design::kNone;
    BandRect = {};
    if (drawn && overlay_)
        overlay_->update();
}

void TDesigner::FollowSelection(QWidget& moved)
{
    // Only selected children of the active page that are no design aid refresh the handles.
    if (moved.parentWidget() != ActivePage() || IsDesignAid(moved) || !(DesignInfo(moved) & kSelected))
        return;
    FollowSelection();
}

void TDesigner::FollowSelection()
{
    QWidget* page = ActivePage();
    if (!page)
        return;
    // Shown: not hidden by the designer (the window itself may be out of sight).
    if (!panels_[0]->isHidden()) {
        // A list of its own: an align command may be going through Selection right now.
        QList<QWidget*> marked;
        CollectSelection(page, marked);
        ShowHandles(SelectionBounds(marked));
    }
    if (overlay_)
        overlay_->update();
}

bool TDesigner::CanUndo() const
{
    return window_.EditMode() && !Selection.isEmpty() && !UndoRect.Empty();
}

void TDesigner::UndoMove1Click()
{
    if (!CanUndo())
        return;
    HideHandles();
    // When every element is still where the drag left it, each gets its own earlier bounds back;
    // otherwise the selection is scaled back onto UndoRect.
    if (UndoExactly()) {
        for (const UndoItem& item : undoItems_)
            SetBounds(*item.element, item.before);
    } else {
        ScaleSelection(Selection, UndoRect);
    }
    undoItems_.clear();
    RepaintList(Selection);
    ShowHandles(UndoRect);
    // One step only: the undo is spent after use.
    UndoRect = {};
    Repaint();
}

bool TDesigner::UndoExactly() const
{
    // Exact only with the same count, every element alive, in Selection and at its recorded after
    // bounds.
    if (undoItems_.size() != size_t(Selection.size()))
        return false;
    for (const UndoItem& item : undoItems_)
        if (!item.element || !Selection.contains(item.element.data()) || !(BoundsOf(*item.element) == item.after))
            return false;
    return true;
}

bool TDesigner::eventFilter(QObject* watched, QEvent* e)
{
    const QEvent::Type t = e->type();
    if (t == QEvent::Move || t == QEvent::Resize) {
        // Moves and resizes outside a drag keep the handles on the selection; returning false lets
        // the event through.
        if (window_.DesignState() && DesignAction == design::kNone && watched->isWidgetType())
            FollowSelection(*static_cast<QWidget*>(watched));
        return false;
    }
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseMove && t != QEvent::MouseButtonRelease
        && t != QEvent::MouseButtonDblClick)
        return false;
    if (!window_.DesignState())
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    QWidget* page = ActivePage();
    if (!w || !page)
        return false;
    // The element placed on the page that holds the widget, or the page itself.
    QWidget* under = nullptr;
    // Walks up to the ancestor that is a direct child of the page, or the page itself.
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (p == page) {
            under = p;
            break;
        }
        if (p->parentWidget() == page) {
            under = p;
            break;
        }
    }
    // A handle hides when its drag starts, and a drag goes on wherever the mouse is in the window.
    const bool handle = std::find(std::begin(panels_), std::end(panels_), w) != std::end(panels_);
    if (handle)
        under = w;
    else if (!under && !(DesignAction != design::kNone && surface_.isAncestorOf(w)))
        return false;
    auto* me = static_cast<QMouseEvent*>(e);
    if (me->button() == Qt::MiddleButton)
        return false;
    // Mapped from the global position, so pos is in surface coordinates whatever widget got the
    // event.
    const QPoint pos = surface_.mapFromGlobal(me->globalPosition().toPoint());
    Guarded(&surface_, [&] {
        switch (t) {
        case QEvent::MouseButtonPress:
            MouseDown(under, me->button(), me->modifiers(), pos);
            break;
        case QEvent::MouseMove:
            // During a left-button drag under keeps the control the drag started on.
            if (under && (!(me->buttons() & Qt::LeftButton) || DesignAction == design::kNone))
                ControlUnderMouse = under;
            MouseMove(me->buttons(), pos);
            break;
        case QEvent::MouseButtonRelease:
            MouseUp(me->button(), pos);
            break;
        default: // a double click opens the element dialog
            CancelDrag();
            // The drag is cancelled before and after the dialog, and its command is tracked like
            // any other.
            window_.Tracked([this] { Edycja1Click(); });
            CancelDrag();
            ControlUnderMouse = nullptr;
            break;
        }
    });
    // Every mouse event handled here is consumed, so elements do not react in design state.
    return true;
}

} // namespace kalvero
