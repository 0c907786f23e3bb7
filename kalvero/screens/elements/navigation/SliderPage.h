#pragma once
// The slider's page of the element dialog ("Suwak"): the variable and the range.
#include "kalvero/screens/ElementPage.h"

class QLineEdit;

namespace kalvero {

class TSliderPage : public TElementPageOf<QWidget> {
public:
    TSliderPage(TDialogObiekt& dialog, QWidget& element) : TElementPageOf(dialog, "Suwak", 10, element) {}
    void Build(QWidget& page) override;

protected:
    void FillFrom(QWidget& el) override;
    void WriteTo(QWidget& el) override;

private:
    QLineEdit* variable_ = nullptr;
    QLineEdit* min_ = nullptr;
    QLineEdit* max_ = nullptr;
};

} // namespace kalvero
