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

    // Shows an element's font and background, as the values to compare with; the sample text
    // in the font's colour.
    void Show(const TFontSpec& font, TColor back) { Show(font, back, font.color); }
    // The same for an element that draws its text in a colour of its own (a gauge's ForeColor),
    // which the text colour button starts from.
    void Show(const TFontSpec& font, TColor back, TColor text);

    // The chosen font; its colour is the picked text colour once one was picked.
    const TFontSpec& Font() const { return font_; }
    TColor Back() const { return back_; }
    bool FontChanged() const { return !(font_ == shownFont_); }
    bool ForeChanged() const { return text_ != shownText_; }
    bool BackChanged() const { return back_ != shownBack_; }

private:
    void Refresh();

    QLabel* label_ = nullptr;
    QLabel* fontName_ = nullptr;
    TFontSpec font_;
    TColor back_ = clBtnFace;
    TColor text_ = clBlack;
    TFontSpec shownFont_;
    TColor shownBack_ = clBtnFace;
    TColor shownText_ = clBlack;
};

} // namespace kalvero
