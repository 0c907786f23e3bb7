#pragma once
// The sample on the text, gauge and message pages of the element dialog: a label in the chosen
// font and colours with the font's name beside it, and the buttons that choose them. What it
// shows is what "OK" writes; each part is written only when it was changed.
#include "kalvero/screens/ElementStyle.h"

class QGroupBox;
class QLabel;
class QWidget;

namespace kalvero {

class TFontSample {
public:
    // The "Przykład" box holding the sample label; the font's name label is made beside it on
    // page for the caller to place (FontName()).
    QGroupBox* Build(QWidget* page, const char* labelName, const char* text, const char* fontName);
    QLabel* FontName() const { return fontName_; }
    // The font, background and text colour buttons, in two rows below the page's last row.
    void AddButtons(QWidget* page, const char* fontCaption, const char* backCaption, const char* foreCaption);

    // Shows an element's font and background, as the values to compare with.
    void Show(const TFontSpec& font, TColor back);

    const TFontSpec& Font() const { return font_; }
    TColor Back() const { return back_; }
    bool FontChanged() const { return !(font_ == shownFont_); }
    bool ForeChanged() const { return font_.color != shownFont_.color; }
    bool BackChanged() const { return back_ != shownBack_; }

private:
    void Refresh();

    QLabel* label_ = nullptr;
    QLabel* fontName_ = nullptr;
    TFontSpec font_;
    TColor back_ = clBtnFace;
    TFontSpec shownFont_;
    TColor shownBack_ = clBtnFace;
};

} // namespace kalvero
