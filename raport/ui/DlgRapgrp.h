#pragma once
// TDlgRapgrp, "Grupa raportów": the name of a report group, traded through NodeName.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace raport::ui {

class TOknoGl;

class TDlgRapgrp : public QDialog {
    Q_OBJECT
public:
    explicit TDlgRapgrp(TOknoGl& main);
    void BtnOKClick();

    QLineEdit* LabeledEdit1;
    QPushButton *BtnOK, *BtnAnuluj;
    bool closeAllowed = true;

protected:
    void showEvent(QShowEvent* e) override;

private:
    TOknoGl& main_;
};

extern TDlgRapgrp* DlgRapgrp;

} // namespace raport::ui
