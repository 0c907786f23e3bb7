/*
 * Lays out the slider's dialog page as a grid of three captioned edits and moves the variable path
 * (kept as Hint) and the Min and Max bounds between the edits and the element's stored properties.
 * FillFrom shows 0 and 10 for bounds that are not stored; WriteTo writes back only the edits that
 * Changed reports.
 */
#include "kalvero/screens/elements/navigation/SliderPage.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/PageFields.h"

namespace kalvero {

using screens::StreamValue;

void TSliderPage::Build(QWidget& page)
{
    QWidget* p = &page;
    QGridLayout& g = Grid(page);
    g.addWidget(NewCaption(p, "Zmienna"), 0, 0);
    g.addWidget(variable_ = NewVariableEdit(p, "Edit12"), 0, 1);
    g.addWidget(NewCaption(p, "Min"), 1, 0);
    g.addWidget(min_ = NewEdit(p, "Edit13"), 1, 1);
    g.addWidget(NewCaption(p, "Max"), 2, 0);
    g.addWidget(max_ = NewEdit(p, "Edit14"), 2, 1);
    // The stretch below the rows keeps them at the top of the page.
    g.setRowStretch(3, 1);
}

void TSliderPage::FillFrom(QWidget& el)
{
    variable_->setText(StoredText(el, "Hint"));
    min_->setText(QString::number(StoredInt(el, "Min", 0)));
    max_->setText(QString::number(StoredInt(el, "Max", 10)));
}

void TSliderPage::WriteTo(QWidget& el)
{
    // Bounds that are no whole numbers become 0 and 100.
    if (Changed(variable_))
        SetStoredText(el, "Hint", variable_->text());
    if (Changed(min_))
        SetStoredProperty(el, "Min", StreamValue::Int(ParseWhole(min_->text()).value_or(0)));
    if (Changed(max_))
        SetStoredProperty(el, "Max", StreamValue::Int(ParseWhole(max_->text()).value_or(100)));
}

} // namespace kalvero
