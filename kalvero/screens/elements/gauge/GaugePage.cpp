#include "kalvero/screens/elements/gauge/GaugePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "kalvero/screens/PageFields.h"

namespace kalvero {

void TGaugePage::Build(QWidget& page)
{
    QWidget* p = &page;
    QGridLayout& g = Grid(page);
    g.addWidget(NewCaption(p, "Zmienna"), 0, 0);
    g.addWidget(variable_ = NewVariableEdit(p, "Edit3"), 0, 1);
    g.addWidget(NewCaption(p, "Typ pola"), 1, 0);
    g.addWidget(kind_ = NewCombo(p, "ComboBox2", kGaugeKindNames), 1, 1);
    g.addWidget(NewCaption(p, "Ramka"), 2, 0);
    g.addWidget(border_ = NewCombo(p, "ComboBox3", kBorderStyleNames), 2, 1);
    g.addWidget(NewCaption(p, "Min"), 3, 0);
    g.addWidget(min_ = NewEdit(p, "Edit4"), 3, 1);
    g.addWidget(NewCaption(p, "Max"), 4, 0);
    g.addWidget(max_ = NewEdit(p, "Edit5"), 4, 1);
    g.addWidget(sample_.Build(p, "Label5", "12345", "Label9"), 5, 0);
    g.addWidget(sample_.FontName(), 5, 1);
    g.addWidget(transparent_ = NewCheckBox(p, "CheckBox2", "Przeźroczyste tło"), 6, 0);
    g.addWidget(gradient_ = NewCheckBox(p, "CheckBox7", "Gradient"), 6, 1);
    sample_.AddButtons(p, "Czcionka..", "Kolor tła..", "Kolor tekstu/słupka..");
}

void TGaugePage::FillFrom(TPGauge& w)
{
    variable_->setText(w.Hint);
    min_->setText(FormatDecimal(w.MinValue()));
    max_->setText(FormatDecimal(w.MaxValue()));
    kind_->setCurrentIndex(w.Kind());
    transparent_->setChecked(w.Transparent());
    gradient_->setChecked(w.Gradient());
    border_->setCurrentIndex(w.BorderStyle());
    // The gauge draws its text, bar and needle in ForeColor, whatever its font's colour.
    sample_.Show(w.Font, w.StoredBackColor(), w.StoredForeColor());
}

std::optional<QString> TGaugePage::CheckFields(TPGauge&) const
{
    for (const QLineEdit* e : {min_, max_})
        if (!ParseDecimal(e->text()))
            return ConversionError(e->text());
    return std::nullopt;
}

void TGaugePage::WriteTo(TPGauge& w)
{
    if (Changed(variable_)) {
        w.SetText(variable_->text());
        w.Hint = variable_->text();
    }
    if (Changed(kind_))
        w.SetKind(TGaugeKind(kind_->currentIndex()));
    if (Changed(transparent_))
        w.SetTransparent(transparent_->isChecked());
    if (Changed(gradient_))
        w.SetGradient(gradient_->isChecked());
    if (Changed(border_))
        w.SetBorderStyle(TBStyle(border_->currentIndex()));
    // The bar and needle colour changes only when the user picked a text colour.
    if (sample_.ForeChanged())
        w.SetForeColor(sample_.Font().color);
    if (sample_.BackChanged())
        w.SetBackColor(sample_.Back());
    if (sample_.FontChanged())
        w.Font = sample_.Font();
    // Both ends at once: one at a time, a new minimum above the old maximum is refused.
    // A field left alone keeps the stored number, which "0.###" may have rounded.
    if (Changed(min_) || Changed(max_)) {
        const float lo = Changed(min_) ? float(*ParseDecimal(min_->text())) : w.MinValue();
        const float hi = Changed(max_) ? float(*ParseDecimal(max_->text())) : w.MaxValue();
        w.SetRange(lo, hi, w.StoredProgress());
    }
    w.update();
}

} // namespace kalvero
