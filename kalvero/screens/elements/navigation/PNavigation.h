#pragma once
// Navigation and slider elements: TPSpeedButton brings the screen window (and page) named in
// its Hint to the front; TPTrackBar sets a variable in memory, or a property of an element on
// its own page, to its position. PaintTabSheet draws a page's elements on any painter.
#include <QSlider>
#include <QString>

#include "kalvero/screens/ScreenElement.h"
#include "kalvero/screens/elements/gauge/PGauge.h"

class QPainter;
#include "kalvero/screens/KeptProperties.h"

namespace kalvero {

class TPTabSheet;

class TPSpeedButton : public TScreenElement, public TKeptProperties {
    Q_OBJECT
public:
    explicit TPSpeedButton(QWidget* parent = nullptr);

    QString Caption;
    bool Flat = false;
    TFontSpec Font;

    void BnClick();

protected:
    void paintEvent(QPaintEvent*) override;
};

class TPTrackBar : public QSlider, public TKeptProperties {
    Q_OBJECT
public:
    explicit TPTrackBar(QWidget* parent = nullptr);

    QString Hint;
    // The stored position, set without running the handler (reading a screen file).
    void SetPositionQuietly(int position);

    void BnClick();
};

class TOkno;

// A screen window by its name; null when none.
TOkno* FindScreenWindow(const QString& name, Qt::CaseSensitivity cs);
// A window by its name: a screen window, another MDI child or a top-level window.
QWidget* FindForm(const QString& name);

// The page's visible elements: first those without a window of their own (labels, gauges,
// pictures, buttons) in z-order, then the windowed ones (grids, charts, sliders), each at its
// place and clipped to it. The page's background is left to the caller.
void PaintTabSheet(const TPTabSheet& page, QPainter& painter);

} // namespace kalvero
