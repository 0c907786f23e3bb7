#pragma once
// The page of the picture strip elements in the element dialog ("Button"): the input and output
// variables, the frames and the strip's file. The button and the box differ in the name of
// their transparency property and in how a new strip reaches them.
#include "kalvero/screens/ElementPage.h"
#include "kalvero/screens/Picture.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace kalvero {

class TStripPage : public TElementPageOf<QWidget> {
public:
    void Build(QWidget& page) override;

protected:
    TStripPage(TDialogObiekt& dialog, QWidget& element, const char* transparentProperty)
        : TElementPageOf(dialog, "Button", 6, element), transparentProperty_(transparentProperty)
    {
    }
    void FillFrom(QWidget& el) override;
    void WriteTo(QWidget& el) override;
    // The strip the preview shows when the page is filled.
    virtual TPicture ShownStrip(QWidget& el) const = 0;
    // Hands a new strip file or picture to the element.
    virtual void WriteStrip(QWidget& el) = 0;

    QLineEdit* in_ = nullptr;
    QLineEdit* out_ = nullptr;
    QLineEdit* file_ = nullptr;
    QLineEdit* count_ = nullptr;
    QCheckBox* transparent_ = nullptr;
    QCheckBox* invert_ = nullptr;
    QLabel* preview_ = nullptr;
    // The strip picked with "...", as read from its file.
    TPicture strip_;
    bool stripChosen_ = false;

private:
    const char* transparentProperty_;
};

class TImgButtonPage : public TStripPage {
public:
    TImgButtonPage(TDialogObiekt& dialog, QWidget& element) : TStripPage(dialog, element, "Transparent") {}

protected:
    TPicture ShownStrip(QWidget&) const override { return TPicture{}; }
    void WriteStrip(QWidget& el) override;
};

class TImgBoxPage : public TStripPage {
public:
    TImgBoxPage(TDialogObiekt& dialog, QWidget& element) : TStripPage(dialog, element, "transparent") {}

protected:
    TPicture ShownStrip(QWidget& el) const override;
    void WriteStrip(QWidget& el) override;
};

} // namespace kalvero
