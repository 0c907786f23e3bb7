#pragma once
// The gauge's page of the element dialog ("Pole"): the variable, the kind, the border, the
// range and the colours.
#include "kalvero/screens/ElementPage.h"
#include "kalvero/screens/FontSample.h"
#include "kalvero/screens/elements/gauge/PGauge.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace kalvero {

class TGaugePage : public TElementPageOf<TPGauge> {
public:
    TGaugePage(TDialogObiekt& dialog, QWidget& element) : TElementPageOf(dialog, "Pole", 4, element) {}
    void Build(QWidget& page) override;

protected:
    void FillFrom(TPGauge& w) override;
    std::optional<QString> CheckFields(TPGauge& w) const override;
    void WriteTo(TPGauge& w) override;

private:
    QLineEdit* variable_ = nullptr;
    QComboBox* kind_ = nullptr;
    QComboBox* border_ = nullptr;
    QLineEdit* min_ = nullptr;
    QLineEdit* max_ = nullptr;
    QCheckBox* transparent_ = nullptr;
    QCheckBox* gradient_ = nullptr;
    TFontSample sample_;
};

} // namespace kalvero
