#pragma once
// Text styling that several element classes share: the alignment of a text and the font as
// the screen files describe it.
#include <iterator>

#include <QFont>
#include <QString>

#include "kalvero/screens/EnumNames.h"
#include "kalvero/screens/ScreenColors.h"

namespace kalvero {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
inline constexpr TEnumName kAlignmentNames[] = {
    {"taLeftJustify", "do lewej"}, {"taRightJustify", "do prawej"}, {"taCenter", "środek"}};
static_assert(std::size(kAlignmentNames) == taCenter + 1);

// A font as the screen files describe it: Height is in pixels, negative for the character
// height without internal leading (-16 is 12 points at 96 dpi).
struct TFontSpec {
    QString name = QStringLiteral("Arial");
    int height = -16;
    TColor color = clBlack;
    int charset = 1; // DEFAULT_CHARSET
    bool bold = false, italic = false, underline = false, strikeOut = false;

    QFont ToQFont() const;
    bool operator==(const TFontSpec&) const = default;
};

// Pixel height of a font of the given point size at 96 dpi, as the font's Height stores it.
int FontHeightOfSize(int points);

} // namespace kalvero
