#pragma once
// The two text elements of a screen page: TPLabel shows a variable's value text and can
// colour its background by four limits; TPCLabel turns the value (or a bit field of it) into
// one of its lines and lets the operator write a line's index by picking it.
#include <optional>

#include <QStringList>

#include "kalvero/screens/ElementStyle.h"
#include "kalvero/screens/ScreenElement.h"

namespace kalvero {

enum TTextLayout { tlTop, tlCenter, tlBottom };
inline constexpr TEnumName kTextLayoutNames[] = {{"tlTop", "do góry"}, {"tlCenter", "środek"}, {"tlBottom", "do dołu"}};
static_assert(std::size(kTextLayoutNames) == tlBottom + 1);

enum TMsgMode { mmIndex, mmKey, mmCondition, mmStatus, mmText };
inline constexpr TEnumName kMsgModeNames[] = {
    {"mmIndex", "Indeks"}, {"mmKey", "Klucz"}, {"mmCondition", "Warunek"}, {"mmStatus", "Status"}, {"mmText", "Tekst"}};
static_assert(std::size(kMsgModeNames) == mmText + 1);

// What both labels share: a framed, opaque caption. Caption and colour are kept twice: as
// stored (what the screens file keeps, set by the designer and the file) and as shown, which
// the running screen changes with every value. Set* change both, Show* only what is shown;
// Caption() and Color() give what is shown.
class TLabelBase : public TScreenElement {
    Q_OBJECT
public:
    explicit TLabelBase(QWidget* parent = nullptr);

    void SetCaption(const QString& text);
    const QString& Caption() const { return caption_; }
    void SetColor(TColor c);
    TColor Color() const { return color_; }
    void ShowCaption(const QString& text);
    void ShowColor(TColor c);
    const QString& StoredCaption() const { return storedCaption_; }
    TColor StoredColor() const { return storedColor_; }

    TAlignment Alignment = taLeftJustify;
    TTextLayout Layout = tlTop;
    bool Transparent = false;
    bool WordWrap = false;
    bool AutoSize = false;
    TFontSpec Font;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString caption_;
    TColor color_ = clBtnFace;
    QString storedCaption_;
    TColor storedColor_ = clBtnFace;
};

class TPLabel : public TLabelBase {
    Q_OBJECT
public:
    explicit TPLabel(QWidget* parent = nullptr);

    // Colours the background by the limits when ChangeColor is on and v is new (shown only).
    void UpdateColor(double v);
    // Shows the stored colour again and forgets the last value (edit mode shows the design).
    void ShowStoredColor();

    bool ChangeColor = false;
    TColor HiHiColor = 0, HiLoColor = 0, LoHiColor = 0, LoLoColor = 0, NormalColor = 0;
    double HiHiLimit = 0, HiLoLimit = 0, LoHiLimit = 0, LoLoLimit = 0;
    // The value last coloured by; none until the first one, so a first 0 colours too.
    std::optional<double> LastValue;
};

class TPCLabel : public TLabelBase {
    Q_OBJECT
public:
    explicit TPCLabel(QWidget* parent = nullptr);

    // Shows the line that v (or its bit field) chooses; "***" for no value.
    void ShowValue(double v);
    // In index mode, on a writable bound variable: the operator picks a line and its index is
    // written to the variable's dictionary.
    void ListClick();

    TMsgMode Mode = mmIndex;
    bool BitField = false;
    int BitNumber = 0;
    int BitsCount = 1;
    QStringList Lines;
    double LastValue = 0;
};

// The value of the first "name=value" line whose name equals key without regard to case;
// empty when none.
QString LineValue(const QStringList& lines, const QString& key);

} // namespace kalvero
