#pragma once
// The template editor's fields besides the time mode, the variable grid and the event lists: the
// name, report type and header, the aggregation period and data format, the two chart set-ups
// (page "Wykres" and the report page's limits), the print and event kind flags and the peak
// periods (page "Okresy szczytów"). It builds their controls, puts a template's fields into them
// and reads them back; the frame places the pieces on its pages and shows the pages of the type.
#include <QObject>

#include <array>
#include <functional>

#include "raport/core/Template.h"
#include "raport/ui/RaportParts.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QPlainTextEdit;
class QHBoxLayout;
class QLineEdit;
class QTabWidget;
class QWidget;

namespace raport::ui {

class DateTimePicker;

// The controls of one chart set-up (A or B); their object names carry the letter
// (CheckAWysT, EditATitle, ...).
struct ChartControls {
    QCheckBox* WysT = nullptr;    // title "wyświetl"
    QLineEdit* Title = nullptr;   // EditATitle
    QCheckBox* WysX = nullptr;    // x axis "wyświetl"
    QComboBox* IncX = nullptr;    // ComboAIncX
    QLineEdit* FormatX = nullptr; // EditAFormatX
    QCheckBox* WysY = nullptr;
    QCheckBox* Log = nullptr;
    QCheckBox* Auto = nullptr;
    QCheckBox* AutoMax = nullptr;
    QCheckBox* AutoMin = nullptr;
    QLineEdit* Max = nullptr; // EditAMax
    QLineEdit* Min = nullptr; // EditAMin
    QCheckBox* CMin = nullptr; // CheckAMin "dostępne min"
    QCheckBox* CMax = nullptr; // CheckAMax "dostępne maks"
    QLineEdit* Inc = nullptr;    // EditAInc
    QLineEdit* Format = nullptr; // EditAFormat
    QLineEdit* DMax = nullptr;   // EditADMax on the page "RAPORT"
    QLineEdit* DMin = nullptr;   // EditADMin
};

class TemplateEditorPart : public QObject {
public:
    struct Events {
        // A field was edited (the frame knows whether a template is being put in).
        std::function<void()> edited;
        // The template is changed, as the axis options and the peak times mark it.
        std::function<void()> marked;
        // The user chose a report type, or an aggregation period.
        std::function<void()> typeChosen, periodChosen;
    };
    TemplateEditorPart(RaportHost& host, Events events);
    ~TemplateEditorPart() override;

    // The pieces of the form, each built once.
    void buildTypeFields(QGridLayout* g); // name, type and header on "Typ raportu", rows 0 to 2
    QGroupBox* buildDataBox();            // "Parametry danych" under the variable grid
    QHBoxLayout* buildChartLimits(); // "Wykres A" and "Wykres B" on the page "RAPORT"
    QGroupBox* buildPrintBox();      // "Wydruk" on the page "Typ raportu"
    QWidget* buildChartPage();       // "Wykres"
    QGroupBox* buildEventKindsBox(); // "Zdarzenia" beside the event filters
    QWidget* buildPeaksPage();       // "Okresy szczytów"

    // The type, the period, the data format, the header, the flags, the chart set-ups and their
    // lines of a template into the controls; the Y-axis options are then applied as a click would.
    void applyFields(const raport::ReportTemplate& t);
    // The same back into `t`; with `strict` a chart number that does not convert is told and
    // false returned, without it the number is left 0.
    bool readFields(raport::ReportTemplate& t, bool strict) const;
    raport::StatementPeriods peakPeriods() const;
    void setPeakPeriods(const raport::StatementPeriods& p);
    // The report page's limits: the template's (offered ones enabled), or reset to 0.
    void takeLimits();
    void resetLimits();
    // A template written: the limits that are offered follow it.
    void limitsSaved();
    // The chart set-ups as the views and the printed report take them: the report page's limits
    // where "dostępne maks" / "dostępne min" offer them.
    std::array<raport::output::ChartSetup, 2> chartSetups() const;
    // The fields a report type uses (its feXxx bits) enabled, the others not.
    void setLayoutFields(uint8_t fields);
    int reportType() const;
    void setReportType(int type);
    int period() const;
    void setPeriod(int period);
    void setTypeEnabled(bool on);
    // The name shown is the report node's; the file's title line is not used.
    void setTitle(const QString& title);
    QString title() const;
    QString dataFormat() const;
    QString headerText() const;
    void clearHeader();
    // The x axis step of a new window.
    void setStartSteps();

    // "automatyczna skala", "auto maks", "auto min" clicked on chart 0 (A) or 1 (B).
    void autoClicked(int chart, QObject* sender);
    // "dostępne min" / "dostępne maks" clicked.
    void limitOfferClicked(int chart);
    // A summer date moves the winter dates.
    void summerDateChanged();

private:
    struct FlagBox;
    std::vector<FlagBox> flagBoxes() const;
    // The Y-axis options of a chart follow "automatyczna skala", "auto maks" and "auto min": after
    // a click on one of them (`sender`), and with no sender after a template was put in.
    static void applyAxisOptions(ChartControls& c, const QObject* sender);
    void connectEdits();

    RaportHost& host_;
    Events events_;
    QLineEdit* EditTitle = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QComboBox* ComboTyp = nullptr;
    QComboBox* ComboOkres = nullptr;
    QLineEdit* EditFormat = nullptr;
    ChartControls ChartA, ChartB;
    QTabWidget* PageControl2 = nullptr;
    QCheckBox *CheckN1 = nullptr, *CheckN2 = nullptr, *CheckN3 = nullptr, *CheckSummary = nullptr;
    QCheckBox *CheckZal = nullptr, *CheckWyl = nullptr, *CheckPot = nullptr;
    // DatePLato1, DatePLato2, TimeLato1..4, DatePZima1, DatePZima2, TimeZima1..4.
    std::array<DateTimePicker*, 12> PeakPickers{};
};

} // namespace raport::ui
