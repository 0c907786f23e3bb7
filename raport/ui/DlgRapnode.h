#pragma once
// TDlgRapnode, "Właściwości raportu": a report's name, template file and data folder, and the
// import of a template file into the report configuration folder. It trades its values with
// the main window through NodeName, TemplatePath (the bare file name) and NodeDataDir.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace raport::ui {

class TOknoGl;

class TDlgRapnode : public QDialog {
    Q_OBJECT
public:
    explicit TDlgRapnode(TOknoGl& main);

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
    TOknoGl& main_;
};

extern TDlgRapnode* DlgRapnode;

} // namespace raport::ui
