#pragma once
// TPGauge: a screen element showing one number as a text field, a horizontal or vertical
// bar, a pie or a needle dial, optionally recolouring itself by four limits.
#include <iterator>
#include <optional>

#include "kalvero/screens/ElementStyle.h"
#include "kalvero/screens/EnumNames.h"
#include "kalvero/screens/ScreenColors.h"
#include "kalvero/screens/ScreenElement.h"

class QPainter;

namespace kalvero {

enum TGaugeKind { gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle };
inline constexpr TEnumName kGaugeKindNames[] = {{"gkText", "Cyfrowe"},
                                                {"gkHorizontalBar", "Słupek poziomy"},
                                                {"gkVerticalBar", "Słupek pionowy"},
                                                {"gkPie", "Wycinek koła"},
                                                {"gkNeedle", "Miernik"}};
static_assert(std::size(kGaugeKindNames) == gkNeedle + 1);

enum TBStyle { rsNone, rsSingle, rsDown, rsUp };
inline constexpr TEnumName kBorderStyleNames[] = {
    {"rsNone", "Brak"}, {"rsSingle", "Pojedyńcza"}, {"rsDown", "Wklęsła"}, {"rsUp", "Wypukła"}};
static_assert(std::size(kBorderStyleNames) == rsUp + 1);

enum TChangeColor { ccNone, ccBack, ccFore };
inline constexpr TEnumName kChangeColorNames[] = {{"ccNone"}, {"ccBack"}, {"ccFore"}};
static_assert(std::size(kChangeColorNames) == ccFore + 1);

// The text, the progress and the two colours are kept twice: as stored (what the screens file
// keeps, set by the designer and the file) and as shown, which the running screen changes with
// every value. Set* change both; Show* only what is shown; the getters without "Stored" give
// what is shown.
class TPGauge : public TScreenElement {
    Q_OBJECT
public:
    explicit TPGauge(QWidget* parent = nullptr);

    // Property writers; an unchanged value does nothing.
    void SetKind(TGaugeKind v);
    void SetShowText(bool v);
    void SetBorderStyle(TBStyle v);
    void SetForeColor(TColor v);
    void SetBackColor(TColor v);
    void SetTransparent(bool v);
    void SetGradient(bool v);
    void SetAlignment(TAlignment v);
    // Ignored above MaxValue; pulls Progress up to it.
    void SetMinValue(float v);
    // Not compared with MinValue; pulls Progress down to it.
    void SetMaxValue(float v);
    // Recolours by the limits (ChangeColor), clamps to the range and stores the value.
    void SetProgress(float v);
    // Repaints only the kinds that draw the text.
    void SetText(const QString& text);
    // A running value: its text, and its progress recoloured by the limits, shown only.
    void ShowValueText(const QString& text);
    void ShowProgress(float v);
    void ShowForeColor(TColor v);
    void ShowBackColor(TColor v);
    // Shows the stored progress and colours again (edit mode shows the design).
    void ShowStored();
    // The whole range at once, as a stored gauge had it (no order between the two ends), with
    // Progress clamped to it afterwards.
    void SetRange(float minValue, float maxValue, float progress);

    // Progress as a percentage of the range; 100 for an empty range.
    long double Percent() const;

    // Draws the gauge on p in its own coordinates.
    void Paint(QPainter& p);

    TGaugeKind Kind() const { return kind_; }
    bool ShowText() const { return showText_; }
    TBStyle BorderStyle() const { return borderStyle_; }
    TColor ForeColor() const { return foreColor_; }
    TColor BackColor() const { return backColor_; }
    bool Transparent() const { return transparent_; }
    bool Gradient() const { return gradient_; }
    TAlignment Alignment() const { return alignment_; }
    float MinValue() const { return minValue_; }
    float MaxValue() const { return maxValue_; }
    float Progress() const { return progress_; }
    const QString& Text() const { return text_; }
    TColor StoredForeColor() const { return storedFore_; }
    TColor StoredBackColor() const { return storedBack_; }
    float StoredProgress() const { return storedProgress_; }
    const QString& StoredText() const { return storedText_; }

    int ForeIndex = 0;
    int BackIndex = 15;
    TChangeColor ChangeColor = ccNone;
    TColor HiHiColor = 0, HiLoColor = 0, LoHiColor = 0, LoLoColor = 0, NormalColor = 0;
    double HiHiLimit = 0, HiLoLimit = 0, LoHiLimit = 0, LoLoLimit = 0;
    TFontSpec Font;
    TColor Color = clBtnFace; // stored only; painting does not use it

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // The shown progress after the limits; with `store` the stored progress and colours too.
    float ShowProgress(float v, bool store);

    TGaugeKind kind_ = gkText;
    bool showText_ = true;
    TBStyle borderStyle_ = rsSingle;
    TColor foreColor_ = clBlack;
    TColor backColor_ = clWhite;
    bool transparent_ = false;
    bool gradient_ = false;
    TAlignment alignment_ = taCenter;
    float minValue_ = 0, maxValue_ = 100, progress_ = 0;
    QString text_;
    TColor storedFore_ = clBlack;
    TColor storedBack_ = clWhite;
    float storedProgress_ = 0;
    QString storedText_;
};

} // namespace kalvero
