#include "kalvero/screens/ElementStyle.h"

#include <algorithm>

namespace kalvero {

QFont TFontSpec::ToQFont() const
{
    QFont f(name);
    f.setPixelSize(std::max(1, height < 0 ? -height : height));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikeOut);
    return f;
}

int FontHeightOfSize(int points) { return -((points * 96 + 36) / 72); }

} // namespace kalvero
