#pragma once
// TDlgParam, "Parametry wykresu": the time axis, value axis, legend, series and level lines of
// the chart on the chart view's active page. It reads the chart when shown and writes into it on
// "Zastosuj" and "OK"; nothing is stored elsewhere.
#include <QDialog>

#include "raport/output/ChartParams.h"
#include "raport/ui/UiServices.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QButtonGroup;

namespace platform::chart {
class ChartWidget;
}

namespace raport::ui {

class TOknoWkr;

class TDlgParam : public QDialog {
    Q_OBJECT
public:
    TDlgParam(const RaportServices& services, TOknoWkr* view);
    ~TDlgParam() override;

    void FormShow();
    void BZastosujClick();
    void BOkClick();
    void BAnulujClick() { reject(); }
    // Enabling of the value-axis fields; `fromAuto`: the change came from "automatyczna skala".
    void CheckAutoYClick(bool fromAuto);
    void CheckWysP1Click();
    void CheckWysP2Click();
    // A cell of the series grid is about to be edited: its chooser goes over it.
    void StringGridPktGetEditText(int col, int row);
    // Another cell or a scroll: the choosers go away (a shown "tak"/"nie" chooser writes first).
    void StringGridPktSelectCell();
    void ComboColorChange();
    void ComboTakChange();

    platform::chart::ChartWidget* Chart = nullptr;
    raport::output::ChartState* State = nullptr; // level values, step index, formats
    int EditCol = -1, EditRow = -1;

    QTabWidget* PageControl;
    QWidget *TabSheet0, *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4;
    QCheckBox* CheckWysX;
    QSpinBox* CSpinVX;
    QComboBox* ComboIncX;
    QLineEdit* EditFormatX;
    QCheckBox *CheckWysY, *CheckLogY, *CheckAutoY, *CheckMaxY, *CheckMinY;
    QLineEdit *EditMaxY, *EditMinY, *EditIncY, *EditFormatY;
    QCheckBox* CheckWysLegend;
    QButtonGroup* RadioGLegend;
    QTableWidget* StringGridPkt;
    QComboBox *ComboColor, *ComboTak;
    QCheckBox *CheckWysP1, *CheckWysP2, *CheckBox1;
    QLineEdit *EditPoziom1, *EditPoziom2;
    QPushButton *BOk, *BAnuluj, *BZastosuj;

protected:
    void showEvent(QShowEvent* e) override;

private:
    raport::output::ChartParams params() const;
    int levelRow(std::string_view title) const;
    void levelClick(QCheckBox* box, QLineEdit* edit, std::string_view title);

    RaportServices services_;
    bool filled_ = false;
};

// The program-wide reference, set while the dialog exists.

} // namespace raport::ui
