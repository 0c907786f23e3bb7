#pragma once
// TDlgRapgrp, "Grupa raportów": the name of a report group, traded through the tree's node name.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace raport::ui {

class RaportHost;
class ReportNodes;

class TDlgRapgrp : public QDialog {
    Q_OBJECT
public:
    explicit TDlgRapgrp(RaportHost& host);
    void BtnOKClick();

    QLineEdit* LabeledEdit1;
    QPushButton *BtnOK, *BtnAnuluj;
    bool closeAllowed = true;

protected:
    void showEvent(QShowEvent* e) override;

private:
    RaportHost& host_;
    ReportNodes& nodes_;
};


} // namespace raport::ui
