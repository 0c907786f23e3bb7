#pragma once
// The label's page of the element dialog ("Tekst"): the variable, the alignment, the font and
// colours.
#include "kalvero/screens/ElementPage.h"
#include "kalvero/screens/FontSample.h"
#include "kalvero/screens/elements/label/PLabel.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;

namespace kalvero {

class TLabelPage : public TElementPageOf<TPLabel> {
public:
    TLabelPage(TDialogObiekt& dialog, QWidget& element) : TElementPageOf(dialog, "Tekst", 2, element) {}
    void Build(QWidget& page) override;

protected:
    void FillFrom(TPLabel& w) override;
    void WriteTo(TPLabel& w) override;

private:
    QLineEdit* variable_ = nullptr;
    QGroupBox* alignment_ = nullptr;
    QGroupBox* layout_ = nullptr;
    QCheckBox* transparent_ = nullptr;
    QCheckBox* wordWrap_ = nullptr;
    TFontSample sample_;
};

} // namespace kalvero
