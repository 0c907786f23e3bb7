/*
 * Paints and updates the two labels. TLabelBase keeps the stored caption and colour apart from the
 * shown ones, so run-time text and limit colours never overwrite the design. The Set methods
 * change both, while the Show methods change only what is shown and repaint only on a change.
 * TPLabel picks its colour from its limits. TPCLabel turns a value into text through its Lines in
 * one of five modes. In index mode a click lets the user pick a line, whose index is then written
 * to the variable.
 */
#include "kalvero/screens/elements/label/PLabel.h"

#include <cmath>

#include <QPainter>

#include "kalvero/model/Flags.h"
#include "kalvero/model/NoValue.h"
#include "kalvero/model/Zmienna.h"
#include "kalvero/screens/ScreenServices.h"
#include "platform/format/Format.h"

namespace kalvero {

namespace {

// Values at or above NoValue are treated as markers rather than readings.
bool IsMarker(double v) { return v >= NoValue; }

// The name of a "name=value" line; a line without "=" has none.
std::optional<QString> LineName(const QString& line)
{
    // The first "=" splits the line, so "a=b=c" has the name "a" and the value "b=c".
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    return line.left(eq);
}

// A number written with the user's decimal separator, or nothing.
std::optional<double> ToFloat(const QString& text)
{
    QString t = text.trimmed();
    // With ',' as separator, "1,5" gives 1.5 and "1.5" is rejected. With '.', "1.5" is read as is.
    const QChar sep = QLatin1Char(platform::defaultFormatSettings().decimalSeparator);
    if (t.isEmpty() || (sep != QLatin1Char('.') && t.contains(QLatin1Char('.'))))
        return std::nullopt;
    t.replace(sep, QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace

QString LineValue(const QStringList& lines, const QString& key)
{
    // The first matching line wins, ignoring case, and no match gives an empty string. For
    // example, lines ["1=On"] with key "1" give "On".
    for (const QString& line : lines) {
        const auto name = LineName(line);
        if (name && name->compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(name->size() + 1);
    }
    return {};
}

TLabelBase::TLabelBase(QWidget* parent) : TScreenElement(parent) {}

void TLabelBase::SetCaption(const QString& text)
{
    storedCaption_ = text;
    ShowCaption(text);
}

void TLabelBase::ShowCaption(const QString& text)
{
    if (text != caption_) {
        caption_ = text;
        update();
    }
}

void TLabelBase::SetColor(TColor c)
{
    storedColor_ = c;
    ShowColor(c);
}

void TLabelBase::ShowColor(TColor c)
{
    if (c != color_) {
        color_ = c;
        update();
    }
}

void TLabelBase::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A transparent label skips the background, leaving what lies beneath.
    if (!Transparent)
        p.fillRect(rect(), ToQColor(color_));
    p.setFont(Font.ToQFont());
    p.setPen(ToQColor(Font.color));
    // Any alignment other than left or right centres the text horizontally.
    int flags = Alignment == taLeftJustify ? Qt::AlignLeft : Alignment == taRightJustify ? Qt::AlignRight
                                                                                         : Qt::AlignHCenter;
    flags |= Layout == tlTop ? Qt::AlignTop : Layout == tlBottom ? Qt::AlignBottom : Qt::AlignVCenter;
    flags |= WordWrap ? Qt::TextWordWrap : 0;
    p.drawText(rect(), flags, caption_);
}

TPLabel::TPLabel(QWidget* parent) : TLabelBase(parent)
{
    SetCaption(QStringLiteral("Tekst"));
    Hint = Caption();
    Alignment = taCenter;
    Layout = tlCenter;
    setGeometry(0, 0, 50, 20);
    Font.height = FontHeightOfSize(12);
    Font.color = ElementPalette[0];
    SetColor(ElementPalette[8]);
}

void TPLabel::UpdateColor(double v)
{
    if (!ChangeColor)
        return;
    // A repeated value skips recolouring. ShowStoredColor resets LastValue so the next value
    // recolours.
    if (LastValue && *LastValue == v)
        return;
    LastValue = v;
    TColor c;
    // Upper limits are tested first. With HiHi 90, HiLo 80, LoLo 10 and LoHi 20, the value 95
    // gives HiHi, 85 HiLo, 5 LoLo, 15 LoHi and 50 Normal.
    if (IsMarker(v))
        c = NormalColor;
    else if (v > HiHiLimit)
        c = HiHiColor;
    else if (v > HiLoLimit)
        c = HiLoColor;
    else if (v < LoLoLimit)
        c = LoLoColor;
    else if (v < LoHiLimit)
        c = LoHiColor;
    else
        c = NormalColor;
    ShowColor(c);
}

void TPLabel::ShowStoredColor()
{
    LastValue.reset();
    ShowColor(StoredColor());
}

TPCLabel::TPCLabel(QWidget* parent) : TLabelBase(parent)
{
    SetCaption(QStringLiteral("<Tekst>"));
    setGeometry(10, 10, 50, 20);
    Font.name = QStringLiteral("MS Sans Serif");
    Font.height = -11;
    OnClick = [this](TScreenElement*) { ListClick(); };
}

void TPCLabel::ShowValue(double v)
{
    const QString failed = QStringLiteral("***");
    if (IsMarker(v)) {
        ShowCaption(failed);
        LastValue = v;
        return;
    }
    // Beyond 64 bits no truncation holds the value: the class library raised there.
    const bool truncatable = std::isfinite(v) && std::fabs(v) < 9.2e18;
    if (BitField && truncatable) {
        const auto n = static_cast<int32_t>(static_cast<int64_t>(v));
        // The field width wraps into 1 to 32, so BitsCount 0 or 32 gives 32 and 33 gives 1. For
        // example, 13 with BitNumber 2 and BitsCount 2 gives 13>>2 = 3, masked to 3.
        const int k = ((BitsCount - 1) & 31) + 1;
        const uint32_t mask = k == 32 ? 0xFFFFFFFFu : (1u << k) - 1;
        v = static_cast<int32_t>(static_cast<uint32_t>(n >> (BitNumber & 31)) & mask);
    }
    // The comparison uses the value after bit extraction, so an unchanged field skips the redraw.
    if (v == LastValue)
        return;
    LastValue = v;
    // A value too large to truncate shows "***" but is still recorded.
    if (!truncatable) {
        ShowCaption(failed);
        return;
    }
    const int64_t n = static_cast<int64_t>(v);
    switch (Mode) {
    case mmIndex:
        // With lines ["Off", "On"], 1 shows "On" and 2 shows "***".
        ShowCaption(n >= 0 && n < Lines.size() ? Lines[static_cast<qsizetype>(n)] : failed);
        break;
    case mmKey: ShowCaption(LineValue(Lines, QString::number(n))); break;
    case mmCondition: {
        // The first line whose name reads as a number at or above v gives the text. With "10=low",
        // "50=mid" and "100=high", 30 shows "mid".
        QString key;
        for (const QString& line : Lines) {
            const QString name = LineName(line).value_or(QString());
            const auto limit = ToFloat(name);
            if (limit && *limit >= v) {
                key = name;
                break;
            }
        }
        ShowCaption(LineValue(Lines, key));
        break;
    }
    case mmStatus: {
        QStringList parts;
        // Bits 0 to 15 each look up "b.1" or "b.0". For n=5 with lines "0.1=Run" and "2.1=Alarm",
        // the result is "Run, Alarm".
        for (int b = 0; b < 16; ++b) {
            const QString key = QString::number(b) + ((n >> b) & 1 ? QStringLiteral(".1") : QStringLiteral(".0"));
            const QString text = LineValue(Lines, key);
            if (!text.isEmpty())
                parts << text;
        }
        ShowCaption(parts.join(QStringLiteral(", ")));
        break;
    }
    case mmText: {
        QString all;
        // Any nonzero value shows every line, each ending in a newline, and zero shows nothing.
        if (v != 0)
            for (const QString& line : Lines)
                all += line + QLatin1Char('\n');
        ShowCaption(all);
        break;
    }
    }
}

void TPCLabel::ListClick()
{
    if (!Tag || !Tag->TestFlags(zfWritable) || Mode != mmIndex)
        return;
    // The last shown value preselects its line, and a value out of range preselects none (-1).
    const double last = std::trunc(LastValue);
    const int selected = last >= 0 && last < Lines.size() ? static_cast<int>(last) : -1;
    const auto picked = Prompts().PickIndex(this, ScreenStr(40030), ScreenStr(40031), Lines, selected);
    if (!picked)
        return;
    // The picked line's index is written to the variable as decimal text.
    WriteToParent(this, *Tag, std::to_string(*picked));
}

} // namespace kalvero
