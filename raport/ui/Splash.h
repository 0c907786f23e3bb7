#pragma once
// TDlgCzolowka, the splash window shown from the program's start until the main window has
// been visible for two seconds or is clicked.
#include <QWidget>

#include "raport/ui/UiServices.h"

namespace raport::ui {

class TDlgCzolowka : public QWidget {
    Q_OBJECT
public:
    TDlgCzolowka();

protected:
    void paintEvent(QPaintEvent* e) override;
};

// Creates the splash window, shows it and paints it at once.
void ShowSplash();
// Frees the splash window; later calls do nothing.
void CloseSplash();

// The splash window as the main window sees it.
class QtSplash : public SplashWindow {
public:
    bool exists() const override;
    void close() override { CloseSplash(); }
};

} // namespace raport::ui
