/*
 * Fills and writes the title-and-name page for tab sheets, screen windows and navigation buttons.
 * Build lays out a title edit and an editable name combo that the subclasses share. Each subclass
 * reads the element in FillFrom and, in WriteTo, writes back only the fields that Changed reports,
 * so untouched fields leave the element as it was. The navigation page reuses the combo as a list
 * of target windows and pages, keeping the title in the stored Caption and the target in the
 * stored Hint.
 */
#include "kalvero/screens/elements/TitlePage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "kalvero/screens/ComponentNames.h"
#include "kalvero/screens/DesignedWindow.h"
#include "kalvero/screens/PageFields.h"
#include "kalvero/screens/ScreenServices.h"
#include "kalvero/screens/elements/page/PageControl.h"

namespace kalvero {

void TTitlePage::Build(QWidget& page)
{
    QWidget* p = &page;
    QGridLayout& g = Grid(page);
    g.addWidget(NewCaption(p, "Tytuł"), 0, 0);
    g.addWidget(title_ = NewEdit(p, "Edit2"), 0, 1);
    nameCaption_ = NewCaption(p, "Nazwa");
    nameCaption_->setObjectName(QStringLiteral("Label17"));
    g.addWidget(nameCaption_, 1, 0);
    names_ = NewCombo(p, "ComboBox5");
    names_->setEditable(true);
    g.addWidget(names_, 1, 1);
    g.setRowStretch(2, 1);
}

// An unchanged name passes. An empty name gives an empty message, which keeps the dialog open with
// no text, only when emptyKeepsOpen is set. Any other name gets whatever RefusedComponentName
// returns for el.
std::optional<QString> TTitlePage::CheckName(QWidget& el, bool emptyKeepsOpen) const
{
    // A name left as it was is not checked again.
    if (!Changed(names_))
        return std::nullopt;
    const QString name = names_->currentText();
    if (name.isEmpty())
        return emptyKeepsOpen ? std::optional<QString>(QString()) : std::nullopt;
    return RefusedComponentName(el, name);
}

void TTabSheetPage::FillFrom(QWidget& el)
{
    auto& w = static_cast<TPTabSheet&>(el);
    title_->setText(w.Caption());
    names_->setEditText(w.objectName());
}

void TTabSheetPage::WriteTo(QWidget& el)
{
    auto& w = static_cast<TPTabSheet&>(el);
    if (Changed(title_))
        w.SetCaption(title_->text());
    if (Changed(names_))
        w.setObjectName(names_->currentText());
}

void TWindowPage::FillFrom(QWidget& el)
{
    title_->setText(el.windowTitle());
    names_->setEditText(el.objectName());
}

void TWindowPage::WriteTo(QWidget& el)
{
    if (Changed(title_))
        el.setWindowTitle(title_->text());
    if (Changed(names_))
        el.setObjectName(names_->currentText());
}

void TNavigationPage::FillFrom(QWidget& el)
{
    title_->setText(StoredText(el, "Caption"));
    names_->clear();
    // On this page the name row holds the target, not a component name, so its caption text is
    // replaced.
    nameCaption_->setText(ScreenStr(40022));
    // Every MDI child by name, and the named pages of the screen windows.
    QWidget* top = &el;
    // Walks up the parents to the MDI subwindow that holds the element; if there is none, the list
    // stays empty.
    while (top && !qobject_cast<QMdiSubWindow*>(top))
        top = top->parentWidget();
    if (QMdiArea* area = top ? static_cast<QMdiSubWindow*>(top)->mdiArea() : nullptr)
        for (QMdiSubWindow* frame : area->subWindowList(QMdiArea::CreationOrder)) {
            QWidget* child = frame->widget();
            if (!child)
                continue;
            names_->addItem(child->objectName());
            TDesignedWindow* window = DesignedWindowOf(child);
            if (TPageControl* pages = window ? window->PageControl1() : nullptr)
                for (int i = 0; i < pages->PageCount(); ++i)
                    if (!pages->Page(i)->objectName().isEmpty())
                        names_->addItem(child->objectName() + QLatin1Char('.') + pages->Page(i)->objectName());
        }
    // Set after the items are added, because adding the first item to an empty combo makes that
    // item current and would show it in place of the stored target.
    names_->setEditText(StoredText(el, "Hint"));
}

void TNavigationPage::WriteTo(QWidget& el)
{
    if (Changed(title_))
        SetStoredText(el, "Caption", title_->text());
    if (Changed(names_))
        SetStoredText(el, "Hint", names_->currentText());
    // Called whether or not anything changed.
    el.update();
}

} // namespace kalvero
