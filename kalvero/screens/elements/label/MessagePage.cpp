/*
 * Builds the "TekstMsg" page for TPCLabel, holding the variable, bit field, bit number and count,
 * mode, lines, font and colour. FillFrom copies the label's values in. CheckFields rejects a bit
 * number or count that ParseWhole cannot read. WriteTo stores only the changed fields and
 * repaints. WriteTo dereferences the parsed numbers directly, which holds only after CheckFields
 * has passed.
 */
#include "kalvero/screens/elements/label/MessagePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>

#include "kalvero/screens/PageFields.h"

namespace kalvero {

void TMessagePage::Build(QWidget& page)
{
    QWidget* p = &page;
    QGridLayout& g = Grid(page);
    g.addWidget(NewCaption(p, "Zmienna"), 0, 0);
    g.addWidget(variable_ = NewVariableEdit(p, "Edit17"), 0, 1);
    g.addWidget(bitField_ = NewCheckBox(p, "CheckBox8", "Pole bitowe"), 1, 0);
    // Allows up to three digits. An empty field passes the validator, so it is left for
    // CheckFields.
    const QRegularExpression digits(QStringLiteral("[0-9]{0,3}"));
    g.addWidget(NewCaption(p, "Numer bitu"), 2, 0);
    bitNumber_ = NewEdit(p, "Edit18");
    bitNumber_->setValidator(new QRegularExpressionValidator(digits, bitNumber_));
    g.addWidget(bitNumber_, 2, 1);
    g.addWidget(NewCaption(p, "Liczba bitów"), 3, 0);
    bitsCount_ = NewEdit(p, "Edit19");
    bitsCount_->setValidator(new QRegularExpressionValidator(digits, bitsCount_));
    g.addWidget(bitsCount_, 3, 1);
    g.addWidget(NewCaption(p, "Typ"), 4, 0);
    g.addWidget(mode_ = NewCombo(p, "ComboBox1", kMsgModeNames), 4, 1);
    g.addWidget(NewCaption(p, "Lista"), 5, 0);
    lines_ = new QPlainTextEdit(p);
    lines_->setObjectName(QStringLiteral("Memo2"));
    g.addWidget(lines_, 5, 1);
    g.addWidget(sample_.Build(p, "Label31", "Aa", "Label32"), 6, 0);
    g.addWidget(sample_.FontName(), 6, 1);
    sample_.AddButtons(p, "Czcionka", "Kolor tła", "Kolor tekstu");
}

void TMessagePage::FillFrom(TPCLabel& w)
{
    variable_->setText(w.Hint);
    bitField_->setChecked(w.BitField);
    bitNumber_->setText(QString::number(w.BitNumber));
    bitsCount_->setText(QString::number(w.BitsCount));
    // The combo's index is the mode's enum value, so the order of kMsgModeNames must match it.
    mode_->setCurrentIndex(w.Mode);
    // Lines are joined by newlines here and split on them again in WriteTo.
    lines_->setPlainText(w.Lines.join(QLatin1Char('\n')));
    sample_.Show(w.Font, w.StoredColor());
}

std::optional<QString> TMessagePage::CheckFields(TPCLabel&) const
{
    // Only the first bad field is reported, and the bit number is checked first.
    for (const QLineEdit* e : {bitNumber_, bitsCount_})
        if (!ParseWhole(e->text()))
            return ConversionError(e->text());
    return std::nullopt;
}

void TMessagePage::WriteTo(TPCLabel& w)
{
    if (Changed(variable_)) {
        w.Hint = variable_->text();
        w.SetCaption(variable_->text());
    }
    if (Changed(bitField_))
        w.BitField = bitField_->isChecked();
    if (Changed(bitNumber_))
        w.BitNumber = *ParseWhole(bitNumber_->text());
    if (Changed(bitsCount_))
        w.BitsCount = *ParseWhole(bitsCount_->text());
    if (Changed(mode_))
        w.Mode = TMsgMode(mode_->currentIndex());
    if (Changed(lines_)) {
        const QString memo = lines_->toPlainText();
        // Empty text gives no lines rather than one empty line, and "a\n" gives ["a", ""].
        w.Lines = memo.isEmpty() ? QStringList() : memo.split(QLatin1Char('\n'));
    }
    if (sample_.FontChanged())
        w.Font = sample_.Font();
    if (sample_.BackChanged())
        w.SetColor(sample_.Back());
    w.update();
}

} // namespace kalvero
