#pragma once
// The message label's page of the element dialog ("TekstMsg"): the variable, the bit field,
// the mode, the lines, the font and colours.
#include "kalvero/screens/ElementPage.h"
#include "kalvero/screens/FontSample.h"
#include "kalvero/screens/elements/label/PLabel.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace kalvero {

class TMessagePage : public TElementPageOf<TPCLabel> {
public:
    TMessagePage(TDialogObiekt& dialog, QWidget& element) : TElementPageOf(dialog, "TekstMsg", 12, element) {}
    void Build(QWidget& page) override;

protected:
    void FillFrom(TPCLabel& w) override;
    std::optional<QString> CheckFields(TPCLabel& w) const override;
    void WriteTo(TPCLabel& w) override;

private:
    QLineEdit* variable_ = nullptr;
    QCheckBox* bitField_ = nullptr;
    QLineEdit* bitNumber_ = nullptr;
    QLineEdit* bitsCount_ = nullptr;
    QComboBox* mode_ = nullptr;
    QPlainTextEdit* lines_ = nullptr;
    TFontSample sample_;
};

} // namespace kalvero
