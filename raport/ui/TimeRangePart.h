#pragma once
// The time range of the Generate command: the start and end pickers of the page "RAPORT" and the
// time mode of the page "Typ raportu" (an end time, or a period of days and hours after the
// start), which the template keeps.
#include <QObject>
#include <QString>

#include <functional>

#include "raport/core/Template.h"
#include "raport/ui/RaportParts.h"

class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace raport::ui {

class DateTimePicker;

class TimeRangePart : public QObject {
public:
    // `changed`: a time parameter was edited; `marked`: the time mode was clicked, which changes
    // the template.
    TimeRangePart(RaportHost& host, std::function<void()> changed, std::function<void()> marked);
    ~TimeRangePart() override;

    // The pieces of the form, each built once.
    QGroupBox* buildRangeBox(); // "Przedział czasu"
    QGroupBox* buildModeBox();  // "Parametry czasu"

    // A day (its midnight) in both date pickers.
    void setDays(double day);
    // The start time and the end time (from the end pickers or the period); false with the
    // conversion message when the period's days are not a number.
    bool read(raport::TimeMs& start, raport::TimeMs& end, QString* error) const;
    // The inputs held while the reader runs.
    void setBusy(bool busy);
    // The end pickers and the period fields follow the time mode chosen.
    void applyMode(bool busy);
    // The time mode and the period of a template, in and out; with `strict` days that are not a
    // number are told and false returned, without it they are 0.
    void applyTemplate(const raport::ReportTemplate& t);
    bool readTemplate(raport::ReportTemplate& t, bool strict) const;
    // The radio flags alone, the first fields a template is read into.
    void readMode(raport::ReportTemplate& t) const;
    // "czas końcowy" or "okres" clicked.
    void modeClicked();

private:
    RaportHost& host_;
    std::function<void()> changed_, marked_;
    DateTimePicker *FDatePicker = nullptr, *FTimePicker = nullptr, *LDatePicker = nullptr, *LTimePicker = nullptr;
    QRadioButton *RadioCzas = nullptr, *RadioOkres = nullptr;
    QLineEdit* MaskOkres = nullptr;
    DateTimePicker* DateTimeOkres = nullptr;
};

} // namespace raport::ui
