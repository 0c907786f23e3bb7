/*
 * Builds the "Tekst" page for TPLabel and moves its fields between the page and the label.
 * FillFrom copies in the Hint, the flags, the font, the stored colour and the radio choices.
 * WriteTo writes back only what Changed or the font sample reports as changed, then repaints.
 */
#include "kalvero/screens/elements/label/LabelPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "kalvero/screens/PageFields.h"

namespace kalvero {

void TLabelPage::Build(QWidget& page)
{
    QWidget* p = &page;
    QGridLayout& g = Grid(page);
    g.addWidget(NewCaption(p, "Tekst"), 0, 0);
    g.addWidget(variable_ = NewVariableEdit(p, "Edit1"), 0, 1);
    g.addWidget(sample_.Build(p, "Label21", "AaBbCcDd", "Label4"), 1, 0);
    g.addWidget(sample_.FontName(), 1, 1);
    g.addWidget(alignment_ = NewRadios(p, "RadioGroup1", "Poziomo", kAlignmentNames), 2, 0);
    g.addWidget(layout_ = NewRadios(p, "RadioGroup2", "Pionowo", kTextLayoutNames), 2, 1);
    g.addWidget(transparent_ = NewCheckBox(p, "CheckBox4", "Przeźroczyste tło"), 3, 0);
    g.addWidget(wordWrap_ = NewCheckBox(p, "WordWrap1", "Zawijaj tekst"), 3, 1);
    sample_.AddButtons(p, "Czcionka..", "Kolor tła..", "Kolor tekstu..");
}

void TLabelPage::FillFrom(TPLabel& w)
{
    variable_->setText(w.Hint);
    transparent_->setChecked(w.Transparent);
    // The stored colour is shown, so a limit colour shown at run time is not taken as the design
    // colour.
    sample_.Show(w.Font, w.StoredColor());
    SetRadio(alignment_, w.Alignment);
    SetRadio(layout_, w.Layout);
    wordWrap_->setChecked(w.WordWrap);
}

void TLabelPage::WriteTo(TPLabel& w)
{
    if (Changed(transparent_))
        w.Transparent = transparent_->isChecked();
    if (Changed(variable_)) {
        // Hint and caption get the same text, so the label in edit mode shows its variable.
        w.Hint = variable_->text();
        w.SetCaption(variable_->text());
    }
    if (sample_.FontChanged())
        w.Font = sample_.Font();
    if (sample_.BackChanged())
        w.SetColor(sample_.Back());
    if (Changed(alignment_))
        w.Alignment = TAlignment(RadioIndex(alignment_));
    if (Changed(layout_))
        w.Layout = TTextLayout(RadioIndex(layout_));
    if (Changed(wordWrap_))
        w.WordWrap = wordWrap_->isChecked();
    w.update();
}

} // namespace kalvero
