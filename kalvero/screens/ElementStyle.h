#pragma once
// Styling that several element classes share: the alignment of a text, the class library's
// Align of a control and the font as the screen files describe it.
#include <iterator>
#include <string_view>

#include <QFont>
#include <QString>

#include "kalvero/screens/EnumNames.h"
#include "kalvero/screens/ScreenColors.h"

namespace kalvero {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
inline constexpr TEnumName kAlignmentNames[] = {
    {"taLeftJustify", "do lewej"}, {"taRightJustify", "do prawej"}, {"taCenter", "środek"}};
static_assert(std::size(kAlignmentNames) == taCenter + 1);

// Where the class library places a control in its parent (see AlignChildren in ScreenElement.h).
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
inline constexpr TEnumName kAlignNames[] = {{"alNone"},  {"alTop"},    {"alBottom"}, {"alLeft"},
                                            {"alRight"}, {"alClient"}, {"alCustom"}};
static_assert(std::size(kAlignNames) == alCustom + 1);

enum TFontPitch { fpDefault, fpVariable, fpFixed };
inline constexpr TEnumName kFontPitchNames[] = {{"fpDefault"}, {"fpVariable"}, {"fpFixed"}};
static_assert(std::size(kFontPitchNames) == fpFixed + 1);

// A font as the screen files describe it: Height is in pixels, negative for the character
// height without internal leading (-16 is 12 points at 96 dpi); the size in points is not kept
// apart, it is worked out from Height. Orientation is in tenths of a degree.
struct TFontSpec {
    QString name = QStringLiteral("Arial");
    int height = -16;
    TColor color = clBlack;
    int charset = 1; // DEFAULT_CHARSET
    bool bold = false, italic = false, underline = false, strikeOut = false;
    int orientation = 0;
    TFontPitch pitch = fpDefault;

    QFont ToQFont() const;
    bool operator==(const TFontSpec&) const = default;
};

// The charset a stored name stands for (DEFAULT_CHARSET, 1, for a name not known here).
int CharsetOfName(std::string_view name);

// The screens' fonts are measured at 96 pixels per inch, whatever the display's own density.
inline constexpr int kFontPixelsPerInch = 96;
// Pixel height of a font of the given point size, as the font's Height stores it (the class
// library's Height := -MulDiv(Size, PixelsPerInch, 72)).
int FontHeightOfSize(int points);
// The point size of a font of that Height (Size = -MulDiv(Height, 72, PixelsPerInch)); a
// positive Height, which counts the internal leading, gives a negative size.
int FontSizeOfHeight(int height);

} // namespace kalvero
