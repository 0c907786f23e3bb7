#pragma once
// Colours as the screen files store them: the class library's 32-bit colour (blue in the high
// byte, red in the low byte; a high byte of FF names a system colour), written as an
// identifier when the colour has a name.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QColor>

namespace kalvero {

using TColor = int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);

// The 16 colours that the gauge and label constructors pick by index.
inline constexpr std::array<TColor, 16> ElementPalette = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// The colour to paint with; system colours map to the application palette.
QColor ToQColor(TColor c);

// "clRed" and the like, or nothing for a colour without a name.
std::optional<std::string> ColorName(TColor c);
// The colour of a name ("clRed", "clBtnFace"), or nothing.
std::optional<TColor> ColorFromName(std::string_view name);

} // namespace kalvero
