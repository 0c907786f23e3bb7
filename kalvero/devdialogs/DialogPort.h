#pragma once
// "Ustawienia portów": the settings of the 100 ports, port by port, applied at once.
#include <QDialog>

class QComboBox;
class QLineEdit;

namespace kalvero {

class TDialogPort : public QDialog {
    Q_OBJECT
public:
    // The help topic of "Pomoc" and F1.
    static constexpr int kHelpTopic = 104;
    explicit TDialogPort(QWidget* owner = nullptr);

    // The port list filled with COM1 to COM100, the first one shown.
    void FormShow();
    // The settings of the chosen port.
    void ComboBox1Change();
    // "Zastosuj": the shown settings to the chosen port; the dialog stays open.
    void OKBtnClick();

    QComboBox* portList = nullptr;
    QComboBox* speedList = nullptr;
    QComboBox* settingsList = nullptr;
    QComboBox* lineTypeList = nullptr;
    QLineEdit* timeoutEdit = nullptr;
    QLineEdit* hostEdit = nullptr;
    QLineEdit* socketPortEdit = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};

} // namespace kalvero
