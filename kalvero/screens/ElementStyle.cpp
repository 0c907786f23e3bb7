/*
 * Turns the stored font description into a QFont, and converts between point sizes and stored
 * Height values at a fixed 96 pixels per inch with MulDiv rounding.
 */
#include "kalvero/screens/ElementStyle.h"

#include <algorithm>

namespace kalvero {

QFont TFontSpec::ToQFont() const
{
    QFont f(name);
    // The sign of Height is dropped, so -16 and 16 both give a 16-pixel font, and 0 becomes 1
    // pixel.
    f.setPixelSize(std::max(1, height < 0 ? -height : height));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikeOut);
    if (pitch == fpFixed)
        f.setFixedPitch(true);
    return f;
}

namespace {

// a * b / c rounded half away from zero, as the platform's MulDiv.
int MulDiv(int a, int b, int c)
{
    const long long n = static_cast<long long>(a) * b;
    // Example: FontHeightOfSize(12) gives (1152 + 36) / 72 = 16, so -16. FontSizeOfHeight(-16)
    // gives (-1152 - 48) / 96 = -12, so 12.
    const long long r = (n < 0 ? n - c / 2 : n + c / 2) / c;
    return static_cast<int>(r);
}

} // namespace

int CharsetOfName(std::string_view name)
{
    // Every other name gives 1.
    return name == "ANSI_CHARSET" ? 0 : name == "EASTEUROPE_CHARSET" ? 238 : 1;
}

int FontHeightOfSize(int points) { return -MulDiv(points, kFontPixelsPerInch, 72); }

int FontSizeOfHeight(int height) { return -MulDiv(height, 72, kFontPixelsPerInch); }

} // namespace kalvero
