#pragma once
// TDlgMode, "Co można zrobić w programie Raport": the start-up hint that explains the two
// working modes; its check box switches it off for later starts ("RAPORT.INI" [Raport] Dlgoff).
#include <QDialog>

class QCheckBox;
class QPushButton;

namespace raport::ui {

class RaportHost;
class StartupHint;

class TDlgMode : public QDialog {
    Q_OBJECT
public:
    explicit TDlgMode(RaportHost& host);
    void CheckPokazClick();
    void BtnOKClick();

    QCheckBox* CheckPokaz;
    QPushButton* BtnOK;
    bool changed = false;

private:
    RaportHost& host_;
    StartupHint& hint_;
};


} // namespace raport::ui
