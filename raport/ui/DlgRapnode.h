#pragma once
// TDlgRapnode, "Właściwości raportu": a report's name, template file and data folder, and the
// import of a template file into the report configuration folder. It trades its values with
// the report tree through its node fields (the template file as a bare file name).
#include <QDialog>

class QComboBox;
class QCompleter;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace raport::ui {

class RaportHost;
class ReportNodes;

class TDlgRapnode : public QDialog {
    Q_OBJECT
public:
    explicit TDlgRapnode(RaportHost& host);

    void FormShow();
    void ListTemplates();
    void MatchTemplateItem();
    void SwitchBtn();
    void BtnOKClick();
    void ImportBtnClick();
    void SpeedButton2Click();

    QLineEdit* EditName;
    QComboBox* ComboFile;
    QToolButton* ImportBtn;
    QLineEdit* EditPath;
    QToolButton* SpeedButton2;
    QPushButton *BtnOK, *BtnAnuluj;
    bool closeAllowed = true;
    bool newNode = false;

protected:
    void showEvent(QShowEvent* e) override;

private:
    RaportHost& host_;
    ReportNodes& nodes_;
    QCompleter* completer_; // offers the listed names in a popup; never replaces the typed text
};


} // namespace raport::ui
