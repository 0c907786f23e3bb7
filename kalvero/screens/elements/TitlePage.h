#pragma once
// The page with a title and a name in the element dialog ("Obraz"): a screen page's caption and
// component name, a screen window's title and name, and a navigation button's caption and the
// window (or window.page) it brings to the front.
#include "kalvero/screens/ElementPage.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace kalvero {

class TTitlePage : public TElementPageOf<QWidget> {
public:
    void Build(QWidget& page) override;

protected:
    TTitlePage(TDialogObiekt& dialog, QWidget& element) : TElementPageOf(dialog, "Obraz", 3, element) {}
    // A changed component name refused for el: its message (empty: kept open without one when
    // emptyKeepsOpen), or nothing.
    std::optional<QString> CheckName(QWidget& el, bool emptyKeepsOpen) const;

    QLineEdit* title_ = nullptr;
    QLabel* nameCaption_ = nullptr;
    QComboBox* names_ = nullptr;
};

class TTabSheetPage : public TTitlePage {
public:
    TTabSheetPage(TDialogObiekt& dialog, QWidget& element) : TTitlePage(dialog, element) {}

protected:
    void FillFrom(QWidget& el) override;
    std::optional<QString> CheckFields(QWidget& el) const override { return CheckName(el, false); }
    void WriteTo(QWidget& el) override;
};

class TWindowPage : public TTitlePage {
public:
    TWindowPage(TDialogObiekt& dialog, QWidget& element) : TTitlePage(dialog, element) {}

protected:
    void FillFrom(QWidget& el) override;
    std::optional<QString> CheckFields(QWidget& el) const override { return CheckName(el, true); }
    void WriteTo(QWidget& el) override;
};

class TNavigationPage : public TTitlePage {
public:
    TNavigationPage(TDialogObiekt& dialog, QWidget& element) : TTitlePage(dialog, element) {}

protected:
    void FillFrom(QWidget& el) override;
    void WriteTo(QWidget& el) override;
};

} // namespace kalvero
