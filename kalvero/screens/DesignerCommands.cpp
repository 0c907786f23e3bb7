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
#include "kalvero/screens/Okno.h"
#include "kalvero/screens/ScreenServices.h"
#include "kalvero/screens/elements/page/PageControl.h"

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

void TOkno::Kopiuj1Click()
{
    TDesigner& d = *designer_;
    if (d.CollectSelection(d.ActivePage(), d.Selection) == 0)
        return;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kComponentMimeType), CopyComponents(d.Selection));
    QGuiApplication::clipboard()->setMimeData(mime);
}

void TOkno::Wklej1Click()
{
    TDesigner& d = *designer_;
    d.Panel1Click(nullptr);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QWidget* page = d.ActivePage();
    if (page && mime && mime->hasFormat(QString::fromLatin1(kComponentMimeType))) {
        try {
            PasteComponents(mime->data(QString::fromLatin1(kComponentMimeType)), *page);
        } catch (const std::exception& e) {
            Prompts().Error(this, QString::fromUtf8("Nie można wkleić elementów ze schowka: %1").arg(QString::fromStdString(e.what())));
        }
        d.Repaint();
    }
    d.AnchorControl = nullptr;
}

void TOkno::Edycja1Click()
{
    TDesigner& d = *designer_;
    TDialogObiekt dlg(this);
    if (!d.AnchorControl)
        dlg.Element = d.PopupTarget;
    else if (d.Selection.size() < 2)
        dlg.Element = d.AnchorControl;
    else
        dlg.DialogMode = 12;
    if (Prompts().RunDialog(dlg) == QDialog::Accepted && dlg.DialogMode == 12) {
        AlignControls(dlg.AlignHorizontal, d.Selection, nullptr);
        AlignControls(dlg.AlignVertical, d.Selection, nullptr);
        d.UpdateHandles();
    }
}

void TOkno::Properties1Click()
{
    TDesigner& d = *designer_;
    TFormInspector inspector(this);
    if (d.AnchorControl) {
        inspector.Inspect(d.AnchorControl);
    } else {
        inspector.Inspect(d.ActivePage());
        inspector.AddComponent(pages_);
        inspector.AddComponent(this);
    }
    Prompts().RunDialog(inspector);
}

void TOkno::Zamien1Click()
{
    TDialogObiekt dlg(this);
    dlg.DialogMode = 14;
    if (Prompts().RunDialog(dlg) != QDialog::Accepted)
        return;
    if (QWidget* page = designer_->ActivePage(); page && qobject_cast<TPTabSheet*>(page))
        ReplaceInBindings(*page, dlg.FindText, dlg.ReplaceText);
}

QWidget* TOkno::AddElement(const char* className)
{
    QWidget* page = designer_->ActivePage();
    const ElementClass* cls = FindElementClass(className);
    if (!page || !cls || !cls->create)
        return nullptr;
    QWidget* w = cls->create(page);
    w->show();
    if (cls->added)
        cls->added(*w);
    designer_->Panel1Click(w);
    designer_->Repaint();
    return w;
}

namespace {

QString TextProperty(const QWidget& w, const char* name)
{
    const auto v = GetStoredProperty(w, name);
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
            const QString now = QString(old).replace(from, to);
            if (now == old)
                continue;
            SetTextProperty(*w, b.property, now);
            if (b.shown)
                SetTextProperty(*w, b.shown, now);
            changed = true;
        }
        if (changed && cls->rebound)
            cls->rebound(*w);
    }
}

} // namespace kalvero
