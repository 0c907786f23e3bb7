#pragma once
// TDlgMode, "Co można zrobić w programie Raport": the start-up hint that explains the two
// working modes; its check box switches it off for later starts ("RAPORT.INI" [Raport] Dlgoff).
#include <QDialog>

class QCheckBox;
class QPushButton;

namespace raport::ui {

class TOknoGl;

class TDlgMode : public QDialog {
    Q_OBJECT
public:
    explicit TDlgMode(TOknoGl& main);
    void CheckPokazClick();
    void BtnOKClick();

    QCheckBox* CheckPokaz;
    QPushButton* BtnOK;
    bool changed = false;

private:
    TOknoGl& main_;
};

extern TDlgMode* DlgMode;

} // namespace raport::ui
