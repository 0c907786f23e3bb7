/*
 * Maps the screen files' 32-bit colours to Qt colours and converts them to and from their
 * identifiers. kNames is the single table that both name lookups scan in order. ToQColor reads the
 * bytes directly and sends system colours (high byte FF) to SystemColor, which picks a role of the
 * current application palette.
 */
#include "kalvero/screens/ScreenColors.h"

#include <QApplication>
#include <QPalette>

namespace kalvero {

namespace {

struct NamedColor {
    const char* name;
    TColor value;
};

// Builds a system colour by putting the index in the low byte under a high byte of FF, so
// System(15) is 0xFF00000F, the header's clBtnFace.
constexpr TColor System(int index) { return static_cast<TColor>(0xFF000000u | unsigned(index)); }

constexpr NamedColor kNames[] = {
    {"clBlack", 0x000000},    {"clMaroon", 0x000080},   {"clGreen", 0x008000},
    {"clOlive", 0x008080},    {"clNavy", 0x800000},     {"clPurple", 0x800080},
    {"clTeal", 0x808000},     {"clGray", 0x808080},     {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},      {"clLime", 0x00FF00},     {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},     {"clFuchsia", 0xFF00FF},  {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},    {"clMedGray", 0xA4A0A0},
    {"clScrollBar", System(0)}, {"clBackground", System(1)}, {"clActiveCaption", System(2)},
    {"clInactiveCaption", System(3)}, {"clMenu", System(4)}, {"clWindow", System(5)},
    {"clWindowFrame", System(6)}, {"clMenuText", System(7)}, {"clWindowText", System(8)},
    {"clCaptionText", System(9)}, {"clActiveBorder", System(10)}, {"clInactiveBorder", System(11)},
    {"clAppWorkSpace", System(12)}, {"clHighlight", System(13)}, {"clHighlightText", System(14)},
    {"clBtnFace", System(15)}, {"clBtnShadow", System(16)}, {"clGrayText", System(17)},
    {"clBtnText", System(18)}, {"clInactiveCaptionText", System(19)}, {"clBtnHighlight", System(20)},
    {"cl3DDkShadow", System(21)}, {"cl3DLight", System(22)}, {"clInfoText", System(23)},
    {"clInfoBk", System(24)}, {"clNone", 0x1FFFFFFF}, {"clDefault", 0x20000000},
};

QColor SystemColor(int index)
{
    const QPalette pal = QApplication::palette();
    // Indices without a case of their own, such as 0 or 15 (clBtnFace), fall to the palette's
    // Button colour.
    switch (index) {
    case 5: case 24: return pal.color(QPalette::Base);
    case 7: case 8: case 9: case 18: case 23: return pal.color(QPalette::Text);
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 16: case 17: case 21: return pal.color(QPalette::Dark);
    case 20: case 22: return pal.color(QPalette::Light);
    default: return pal.color(QPalette::Button);
    }
}

} // namespace

QColor ToQColor(TColor c)
{
    const auto u = static_cast<uint32_t>(c);
    // Trace: System(13) has high byte FF, so the low byte 13 selects the Highlight role; the
    // middle two bytes are never read.
    if ((u >> 24) == 0xFF)
        return SystemColor(static_cast<int>(u & 0xFF));
    // Any other value is unpacked as red in bits 0–7, green in 8–15 and blue in 16–23, and the top
    // byte is dropped.
    return QColor(u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF);
}

std::optional<std::string> ColorName(TColor c)
{
    for (const NamedColor& n : kNames)
        if (n.value == c)
            return std::string(n.name);
    return std::nullopt;
}

std::optional<TColor> ColorFromName(std::string_view name)
{
    // Lengths are compared first so std::equal never reads past the end of n.name. Characters are
    // widened to unsigned before std::tolower, so the match ignores ASCII case ("CLRED" finds
    // clRed).
    for (const NamedColor& n : kNames)
        if (name.size() == std::char_traits<char>::length(n.name) &&
            std::equal(name.begin(), name.end(), n.name,
                       [](char a, char b) { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); }))
            return n.value;
    return std::nullopt;
}

} // namespace kalvero
