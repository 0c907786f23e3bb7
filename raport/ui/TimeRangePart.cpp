/*
 * Builds the "Przedział czasu" and "Parametry czasu" group boxes, turns their controls into a
 * start and end time, and moves the time mode and period to and from a template. Both build
 * methods must run before any other method, since every other method uses the widget pointers they
 * fill. Picker and period edits are reported through changed_. A click on either mode radio goes
 * to modeClicked, which calls marked_ and then lets applyMode enable the end pickers or the period
 * fields. The radios' checked flags are the only mode state, and read, applyMode and readMode all
 * query them.
 */
#include "raport/ui/TimeRangePart.h"
#include "raport/ui/QtText.h"

#include "platform/datetime/DateTime.h"
#include "raport/core/Generation.h"
#include "raport/ui/DateTimePicker.h"
#include "raport/ui/UiTexts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <utility>

namespace raport::ui {

namespace {

// Sets two radio buttons of one group as the file says, one after the other: checking one
// unchecks the other, and both may end unchecked.
void setRadios(QRadioButton* first, bool firstOn, QRadioButton* second, bool secondOn)
{
    // Auto-exclusive buttons refuse to be unchecked while checked, so exclusivity is off while the
    // flags are set; without this, the state with both radios unchecked could not be reached.
    first->setAutoExclusive(false);
    second->setAutoExclusive(false);
    first->setChecked(firstOn);
    // When both flags are set the second wins: tfRadioCzas and tfRadioOkres both on leave
    // RadioOkres checked and RadioCzas clear.
    if (secondOn)
        first->setChecked(false);
    second->setChecked(secondOn);
    first->setAutoExclusive(true);
    second->setAutoExclusive(true);
}

} // namespace

TimeRangePart::TimeRangePart(RaportHost& host, std::function<void()> changed, std::function<void()> marked)
    : host_(host), changed_(std::move(changed)), marked_(std::move(marked))
{
}

TimeRangePart::~TimeRangePart() = default;

QGroupBox* TimeRangePart::buildRangeBox()
{
    // The layout places the labels and pickers in this box, which then owns them; the caller takes
    // the box.
    auto* times = new QGroupBox(QStringLiteral("Przedział czasu"));
    auto* tg = new QGridLayout(times);
    FDatePicker = new DateTimePicker(DateTimePicker::Kind::Date);
    FTimePicker = new DateTimePicker(DateTimePicker::Kind::Time);
    LDatePicker = new DateTimePicker(DateTimePicker::Kind::Date);
    LTimePicker = new DateTimePicker(DateTimePicker::Kind::Time);
    FDatePicker->setObjectName(QStringLiteral("FDatePicker"));
    FTimePicker->setObjectName(QStringLiteral("FTimePicker"));
    LDatePicker->setObjectName(QStringLiteral("LDatePicker"));
    LTimePicker->setObjectName(QStringLiteral("LTimePicker"));
    tg->addWidget(new QLabel(QStringLiteral("Czas początkowy:")), 0, 0);
    tg->addWidget(FDatePicker, 0, 1);
    tg->addWidget(FTimePicker, 0, 2);
    tg->addWidget(new QLabel(QStringLiteral("Czas końcowy:")), 1, 0);
    tg->addWidget(LDatePicker, 1, 1);
    tg->addWidget(LTimePicker, 1, 2);
    for (DateTimePicker* p : {FDatePicker, FTimePicker, LDatePicker, LTimePicker}) {
        // Each picker's edit is passed to changed_ inside host_.guarded.
        connect(p, &DateTimePicker::valueEdited, this, [this] { host_.guarded([this] { changed_(); }); });
        // F1 by the control under the focus.
        SetHelpContext(p, hcTimes);
    }
    return times;
}

QGroupBox* TimeRangePart::buildModeBox()
{
    auto* time = new QGroupBox(QStringLiteral("Parametry czasu"));
    auto* tl = new QGridLayout(time);
    RadioCzas = new QRadioButton(QStringLiteral("czas końcowy"));
    RadioOkres = new QRadioButton(QStringLiteral("okres"));
    RadioCzas->setObjectName(QStringLiteral("RadioCzas"));
    RadioOkres->setObjectName(QStringLiteral("RadioOkres"));
    // "czas końcowy" starts checked, so a new form reads its end from the end pickers.
    RadioCzas->setChecked(true);
    MaskOkres = new QLineEdit;
    MaskOkres->setObjectName(QStringLiteral("MaskOkres"));
    // Mask "99" takes at most two digits, both optional, so the text is a number from 0 to 99 that
    // may hold blanks; read and readTemplate trim them off.
    MaskOkres->setInputMask(QStringLiteral("99"));
    MaskOkres->setText(QStringLiteral("00"));
    MaskOkres->setMaximumWidth(40);
    DateTimeOkres = new DateTimePicker(DateTimePicker::Kind::Time);
    DateTimeOkres->setObjectName(QStringLiteral("DateTimeOkres"));
    tl->addWidget(RadioCzas, 0, 0);
    tl->addWidget(RadioOkres, 1, 0);
    tl->addWidget(MaskOkres, 1, 1);
    tl->addWidget(new QLabel(QStringLiteral("dni")), 1, 2);
    tl->addWidget(DateTimeOkres, 1, 3);
    tl->addWidget(new QLabel(QStringLiteral("godzin")), 1, 4);
    connect(MaskOkres, &QLineEdit::textEdited, this, [this] { host_.guarded([this] { changed_(); }); });
    connect(DateTimeOkres, &DateTimePicker::valueEdited, this, [this] { host_.guarded([this] { changed_(); }); });
    for (QRadioButton* r : {RadioCzas, RadioOkres})
        connect(r, &QRadioButton::clicked, this, [this] { host_.guarded([this] { modeClicked(); }); });
    return time;
}

void TimeRangePart::setDays(double day)
{
    FDatePicker->setValue(day);
    LDatePicker->setValue(day);
}

bool TimeRangePart::read(TimeMs& start, TimeMs& end, QString* error) const
{
    // Each picker gives only its own part: the date of FDatePicker plus the time of day of
    // FTimePicker make start, and the end pickers are combined the same way.
    auto dateMs = [](const DateTimePicker* p) { return platform::dateTimeToMs(platform::DateOf(p->value())); };
    auto timeMs = [](const DateTimePicker* p) { return platform::dateTimeToMs(platform::TimeOf(p->value())); };
    start = dateMs(FDatePicker) + timeMs(FTimePicker);
    if (RadioOkres->isChecked()) {
        const std::string days = MaskOkres->text().trimmed().toStdString();
        int32_t n = 0;
        // On a bad day count start is already written, but end is left as the caller passed it.
        if (!parseIntegerCell(days, n)) {
            if (error)
                *error = u(raport::text::NotAnInteger).arg(MaskOkres->text());
            return false;
        }
        // The hours of the period come from the time part of DateTimeOkres; its date part is
        // dropped.
        end = endFromPeriod(start, n, timeMs(DateTimeOkres));
    } else {
        end = dateMs(LDatePicker) + timeMs(LTimePicker);
    }
    return true;
}

void TimeRangePart::setBusy(bool busy)
{
    FDatePicker->setEnabled(!busy);
    FTimePicker->setEnabled(!busy);
    RadioCzas->setEnabled(!busy);
    RadioOkres->setEnabled(!busy);
    // The end and period fields are left to applyMode, so when not busy only the fields of the
    // checked mode are enabled again.
    applyMode(busy);
}

void TimeRangePart::applyMode(bool busy)
{
    const bool end = RadioCzas->isChecked();
    const bool period = RadioOkres->isChecked();
    // With "okres" checked and not busy, both end pickers are disabled and the period fields
    // enabled; with neither radio checked, which applyTemplate can cause, all four stay disabled.
    LDatePicker->setEnabled(!busy && end);
    LTimePicker->setEnabled(!busy && end);
    MaskOkres->setEnabled(!busy && period);
    DateTimeOkres->setEnabled(!busy && period);
}

void TimeRangePart::applyTemplate(const ReportTemplate& t)
{
    // applyTemplate itself does not call applyMode.
    setRadios(RadioCzas, t.has(tfRadioCzas), RadioOkres, t.has(tfRadioOkres));
    // Zero-padded to two digits to fit the mask: periodDays 5 becomes "05".
    MaskOkres->setText(QStringLiteral("%1").arg(t.head.periodDays, 2, 10, QChar('0')));
    DateTimeOkres->setValue(t.head.periodTime);
}

void TimeRangePart::readMode(ReportTemplate& t) const
{
    t.set(tfRadioCzas, RadioCzas->isChecked());
    t.set(tfRadioOkres, RadioOkres->isChecked());
}

bool TimeRangePart::readTemplate(ReportTemplate& t, bool strict) const
{
    TemplateHeader& h = t.head;
    // The time is stored before the days are checked, so a strict failure still leaves the new
    // periodTime in the header.
    h.periodTime = DateTimeOkres->value();
    int32_t days = 0;
    if (!parseIntegerCell(MaskOkres->text().trimmed().toStdString(), days)) {
        if (strict) {
            host_.message(u(raport::text::NotAnInteger).arg(MaskOkres->text()), u(text::AppTitle).trimmed(),
                          MsgIcon::Error);
            return false;
        }
        // Without strict, unreadable days are stored as 0 and true is returned.
        days = 0;
    }
    // The two-digit mask keeps the value within 0..99, so the narrowing to uint8_t keeps it whole.
    h.periodDays = static_cast<uint8_t>(days);
    return true;
}

void TimeRangePart::modeClicked()
{
    // marked_ runs before the fields follow the new mode.
    marked_();
    applyMode(false);
}

} // namespace raport::ui
