#pragma once
// THarmoniczne: the modal window "Harmoniczne" with the total distortion and the harmonics 1 to
// 25 of one quantity of a network meter, as a list and as bars of the harmonics 2 to 25. The
// values are read from the meter when the window opens, when another meter or quantity is
// chosen and on "Odśwież"; nothing is polled in the background.
#include <QDialog>

class QComboBox;
class QListWidget;
class QTabBar;

namespace platform::chart {
class ChartWidget;
}

namespace kalvero {

class TZmienna;
class TSlownik;

class THarmoniczne : public QDialog {
    Q_OBJECT
public:
    explicit THarmoniczne(QWidget* owner = nullptr);

    // The current meter before the window is shown: the configuration's first object.
    void SetMeter(TZmienna* first) { first_ = first; }

    void FormShow();
    void ComboBox1Change();
    void TabControl2Change();

    QComboBox* ComboBox1 = nullptr;
    QTabBar* TabControl2 = nullptr;
    QListWidget* ListBox1 = nullptr;
    platform::chart::ChartWidget* Chart1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TZmienna* first_ = nullptr;
    TZmienna* meter_ = nullptr;
    bool shown_ = false;
};

} // namespace kalvero
