// The popup menu's commands on the designer's selection: align, size, stacking, page order,
// delete, copy and paste, select all and replacing text in the bindings.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTabBar>

#include "kalvero/screens/ComponentClipboard.h"
#include "kalvero/screens/DialogObiekt.h"
#include "kalvero/screens/FormInspector.h"
#include "kalvero/screens/ElementClasses.h"

#include "kalvero/screens/Designer.h"
#include "kalvero/screens/ScreenServices.h"
#include "kalvero/screens/elements/page/PageControl.h"

namespace kalvero {

// Builds one AlignItem per control from its geometry, with its list index as id, and lets
// design::AlignRects move the rectangles. It then applies the new bounds and rebuilds the list in
// the order AlignRects left the items, which is how the sorting modes reorder the caller's list.
void AlignControls(int mode, QList<QWidget*>& list, QWidget* reference)
{
    if (mode == design::kAlignNone || list.isEmpty())
        return;
    // Raising in list order leaves the last control on top while keeping the list's relative
    // order: for [A, B], A is raised and then B, so B ends above A.
    if (mode == design::kBringToFront) {
        for (QWidget* w : list)
            w->raise();
        return;
    }
    if (mode == design::kSendToBack) {
        // Lowering from the end keeps the list's relative order at the bottom: for [A, B], B is
        // lowered first and then A, so A ends lowest with B just above it.
        for (qsizetype i = list.size() - 1; i >= 0; --i)
            list[i]->lower();
        return;
    }
    std::vector<design::AlignItem> items;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QRect g = list[i]->geometry();
        // The right and bottom edges are x + width and y + height, so x 10 with width 30 gives
        // right 40; setGeometry takes Width() and Height() back from them.
        items.push_back({{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()}, int(i)});
    }
    design::DRect ref;
    if (reference) {
        const QRect g = reference->geometry();
        ref = {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
    }
    design::AlignRects(mode, items, reference ? &ref : nullptr);
    // The items' ids index the original order, so a copy is kept while the list is cleared and
    // refilled.
    const QList<QWidget*> before = list;
    list.clear();
    for (const design::AlignItem& it : items) {
        QWidget* w = before[it.id];
        w->setGeometry(it.bounds.left, it.bounds.top, it.bounds.Width(), it.bounds.Height());
        list << w;
    }
}

void TDesigner::AlignModeClick(int mode)
{
    // CollectSelection refills Selection from the marks on the active page; with nothing marked,
    // no command runs.
    if (mode == design::kAlignNone || CollectSelection(ActivePage(), Selection) == 0)
        return;
    AlignControls(mode, Selection, nullptr);
    UpdateHandles();
}

namespace {

// Moves the active page by one place in the page order.
void MoveActivePage(TPageControl& pages, int by)
{
    const int from = pages.currentIndex();
    const int to = from + by;
    // A negative from means no current page. A target outside the range stops the move, so the
    // first page cannot go lower and the last cannot go higher.
    if (from < 0 || to < 0 || to >= pages.count())
        return;
    pages.tabBar()->moveTab(from, to);
}

} // namespace

void TDesigner::GoraClick()
{
    // Without an anchored element, "Na górę" moves the active page one index later in the tab
    // order.
    if (AnchorControl)
        AlignModeClick(design::kBringToFront);
    else if (TPageControl* pages = window_.PageControl1())
        MoveActivePage(*pages, 1);
}

void TDesigner::DolClick()
{
    if (AnchorControl)
        AlignModeClick(design::kSendToBack);
    else if (TPageControl* pages = window_.PageControl1())
        MoveActivePage(*pages, -1);
}

void TDesigner::Usun1Click()
{
    if (!window_.EditMode())
        return;
    // The anchor and hover references are dropped and the handles hidden before anything is
    // deleted, so nothing keeps framing an element that is gone.
    ControlUnderMouse = nullptr;
    AnchorControl = nullptr;
    HideHandles();
    // A selection is deleted first; only an empty selection goes on to delete the page.
    if (CollectSelection(ActivePage(), Selection) > 0) {
        FreeListControls(Selection);
        return;
    }
    TPageControl* pages = window_.PageControl1();
    // The last remaining page is never deleted, and a declined question also stops the deletion.
    if (!pages || pages->count() < 2 || !Prompts().Confirm(&surface_, surface_.windowTitle(), ScreenStr(40028)))
        return;
    QWidget* doomed = pages->currentWidget();
    const int from = pages->currentIndex();
    // The next visible tab, wrapping around.
    for (int i = 1; i < pages->count(); ++i) {
        // With 3 pages and from 2, this tries index 0 and then index 1.
        const int next = (from + i) % pages->count();
        if (pages->isTabVisible(next)) {
            pages->setCurrentIndex(next);
            break;
        }
    }
    // When no other tab is visible, the current page stays the doomed one and is kept.
    if (pages->currentWidget() != doomed)
        delete doomed;
}

void TDesigner::SelectAllClick()
{
    HideHandles();
    SelectAllOnPage(ActivePage(), Selection, true);
}

void TDesigner::Kopiuj1Click()
{
    if (CollectSelection(ActivePage(), Selection) == 0)
        return;
    // QClipboard::setMimeData takes ownership of mime.
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kComponentMimeType), CopyComponents(Selection));
    QGuiApplication::clipboard()->setMimeData(mime);
}

void TDesigner::Wklej1Click()
{
    // A paste starts with nothing selected.
    Panel1Click(nullptr);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QWidget* page = ActivePage();
    if (page && mime && mime->hasFormat(QString::fromLatin1(kComponentMimeType))) {
        // A clipboard payload that fails to paste is reported in a message; the page is still
        // repainted.
        try {
            PasteComponents(mime->data(QString::fromLatin1(kComponentMimeType)), *page);
        } catch (const std::exception& e) {
            Prompts().Error(&surface_, QString::fromUtf8("Nie można wkleić elementów ze schowka: %1").arg(QString::fromStdString(e.what())));
        }
        Repaint();
    }
    AnchorControl = nullptr;
}

void TDesigner::Edycja1Click()
{
    TDialogObiekt dlg(&surface_);
    // Without an anchor, the dialog edits the popup target, which is the window itself after
    // PopupOnWindow. One selected element edits the anchor, and two or more open the dialog's
    // alignment mode.
    if (!AnchorControl)
        dlg.Element = PopupTarget;
    else if (Selection.size() < 2)
        dlg.Element = AnchorControl;
    else
        dlg.DialogMode = 12;
    if (Prompts().RunDialog(dlg) == QDialog::Accepted && dlg.DialogMode == 12) {
        // The horizontal mode is applied before the vertical one; a kAlignNone from the dialog
        // leaves that axis alone.
        AlignControls(dlg.AlignHorizontal, Selection, nullptr);
        AlignControls(dlg.AlignVertical, Selection, nullptr);
        UpdateHandles();
    }
}

void TDesigner::Properties1Click()
{
    TFormInspector inspector(&surface_);
    if (AnchorControl) {
        inspector.Inspect(AnchorControl);
    } else {
        inspector.Inspect(ActivePage());
        inspector.AddComponent(window_.PageControl1());
        inspector.AddComponent(&surface_);
    }
    Prompts().RunDialog(inspector);
}

void TDesigner::Zamien1Click()
{
    TDialogObiekt dlg(&surface_);
    dlg.DialogMode = 14;
    if (Prompts().RunDialog(dlg) != QDialog::Accepted)
        return;
    // Bindings are only replaced on a page that is a TPTabSheet.
    if (QWidget* page = ActivePage(); page && qobject_cast<TPTabSheet*>(page))
        ReplaceInBindings(*page, dlg.FindText, dlg.ReplaceText);
}

QWidget* TDesigner::AddElement(const char* className)
{
    QWidget* page = ActivePage();
    const ElementClass* cls = FindElementClass(className);
    // Null is returned for no active page, an unknown class name, or a class without a creator.
    if (!page || !cls || !cls->create)
        return nullptr;
    QWidget* w = cls->create(page);
    w->show();
    if (cls->added)
        cls->added(*w);
    // The new element ends up selected alone, with its handles.
    Panel1Click(w);
    Repaint();
    return w;
}

namespace {

QString TextProperty(const QWidget& w, const char* name)
{
    const auto v = GetStoredProperty(w, name);
    // A missing property or a value without text both read as an empty string.
    return v ? QString::fromStdString(v->Text().value_or(std::string())) : QString();
}

void SetTextProperty(QWidget& w, const char* name, const QString& text)
{
    SetStoredProperty(w, name, screens::StreamValue::Str(text.toStdString()));
}

} // namespace

void ReplaceInBindings(QWidget& page, const QString& from, const QString& to)
{
    if (from.isEmpty())
        return;
    // Only the direct children of the page that carry the selected mark are visited, so elements
    // nested deeper are left as they are.
    for (QObject* o : page.children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !(DesignInfo(*w) & kSelected))
            continue;
        const ElementClass* cls = FindElementClass(StoredClassName(*w));
        if (!cls)
            continue;
        bool changed = false;
        for (const ElementClass::Binding& b : cls->bindings) {
            const QString old = TextProperty(*w, b.property);
            // The replacement works on a copy, so old stays for the comparison; for example, from
            // "A" and to "B" turn "A.x" into "B.x".
            const QString now = QString(old).replace(from, to);
            if (now == old)
                continue;
            SetTextProperty(*w, b.property, now);
            // The displayed copy of the binding gets the same new text.
            if (b.shown)
                SetTextProperty(*w, b.shown, now);
            changed = true;
        }
        // The class's rebound hook runs once per element, after all of its bindings have changed.
        if (changed && cls->rebound)
            cls->rebound(*w);
    }
}

} // namespace kalvero
