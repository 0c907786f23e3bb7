#pragma once
// Navigation and slider elements: TPSpeedButton brings the screen window (and page) named in
// its Hint to the front; TPTrackBar sets a variable in memory, or a property of an element on
// its own page, to its position.
#include <QSlider>
#include <QString>

#include "kalvero/screens/ElementStyle.h"
#include "kalvero/screens/KeptProperties.h"
#include "kalvero/screens/ScreenElement.h"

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

// A window by its name: a screen window, another MDI child or a top-level window.
QWidget* FindForm(const QString& name);

} // namespace kalvero
