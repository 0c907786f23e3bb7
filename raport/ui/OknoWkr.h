#pragma once
// TOknoWkr, the chart view of a chart report: charts A and B on the pages "Wykres A" and
// "Wykres B", each with its tool bar (the parameters dialog on one of its pages, copy, save) and
// the read-out of the values under the mouse. Modal; the main window builds, shows and frees it.
#include <QDialog>

#include <array>

#include "platform/chart/ChartWidget.h"
#include "raport/output/ReportCharts.h"
#include "raport/ui/UiServices.h"

class QAction;
class QLabel;
class QTabWidget;
class QToolBar;

namespace raport::ui {

class TOknoWkr : public QDialog {
    Q_OBJECT
public:
    TOknoWkr(const RaportServices& services, QWidget* owner);
    ~TOknoWkr() override;

    // Builds both charts from the editor's set-ups and the work table; false with the error
    // (the view is not shown then).
    bool Build(const QString& caption, const std::array<raport::output::ChartSetup, 2>& setup,
               const raport::output::ChartRows& rows, std::string& error);

    // The parameters dialog on page `page` (0 "Oś X" .. 4 "Poziomice") for the active chart.
    void OpenParams(int page);
    void ParamXExecute() { OpenParams(0); }
    void ParamYExecute() { OpenParams(1); }
    void ParamLExecute() { OpenParams(2); }
    void ParamSerieExecute() { OpenParams(3); }
    void PoziomExecute() { OpenParams(4); }
    // The active chart to the clipboard as SVG and as a picture.
    void WykrCopyExecute();
    // The active chart to an SVG file chosen in the program folder.
    void WykrSaveExecute();

    // The chart of the active page, its index (0 A, 1 B) and the view's state of a chart.
    int activeChart() const;
    platform::chart::ChartWidget* chartWidget(int i) const { return i == 0 ? DBChart1 : DBChart2; }
    raport::output::ChartState& state(int i) { return State[size_t(i)]; }
    double& LevelA1() { return State[0].level1; }
    double& LevelA2() { return State[0].level2; }
    double& LevelB1() { return State[1].level1; }
    double& LevelB2() { return State[1].level2; }
    int& StepIndexA() { return State[0].stepIndex; }
    int& StepIndexB() { return State[1].stepIndex; }
    // The background of a chart that is not white.
    static QColor buttonFace();

    QString WorkDir; // where the save dialog opens

    QTabWidget* PageControl1;
    QWidget *TabSheet1, *TabSheet2;
    QToolBar *ToolBar1, *ToolBar2;
    QLabel *LabelXa, *LabelYa, *LabelXb, *LabelYb;
    platform::chart::ChartWidget *DBChart1, *DBChart2;
    QAction *ParamX, *ParamY, *ParamL, *ParamSerie, *Poziom, *WykrCopy, *WykrSave;

private:
    void mouseMoved(int chart, double x, double y);
    QWidget* buildPage(int chart);

    RaportServices services_;
    std::array<raport::output::ChartState, 2> State;
};

// The program-wide reference, set while the chart view exists.

} // namespace raport::ui
