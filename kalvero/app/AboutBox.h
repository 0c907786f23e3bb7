#pragma once
// TAboutBox: "O programie".
#include <QDialog>

class QLabel;

namespace kalvero {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kVersionText = "Program Kalvero wersja 1.2";
    static constexpr const char* kWebAddress = "https://www.tamsor.example/";

    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* webLabel = nullptr;

protected:
    // A click on the web address opens it in the desktop's browser.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace kalvero
