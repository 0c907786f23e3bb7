#pragma once
// TDlgAbout, "O programie...": the program name with the product version of the build, the
// maker's data and a logo that shows the build date while it is pressed.
#include <QDialog>

class QLabel;
class QPushButton;

namespace raport::ui {

class RaportHost;

// The product version the program was built with; empty when the build gave none.
QString productVersion();

class TDlgAbout : public QDialog {
    Q_OBJECT
public:
    explicit TDlgAbout(RaportHost& host, const QString& version = productVersion());

    QLabel* Version;
    QLabel* Image1; // the small logo
    QLabel* Label5; // the build date, at the logo's place
    QPushButton* BtnOK;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    RaportHost& host_;
};


} // namespace raport::ui
