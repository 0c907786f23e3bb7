#include "raport/ui/DateTimePicker.h"

#include "platform/datetime/DateTime.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace raport::ui {

DateTimePicker::DateTimePicker(Kind kind, QWidget* parent) : QDateTimeEdit(parent), kind_(kind)
{
    // Wall-clock values: no zone, so no hour of a daylight-saving change is moved.
    setTimeSpec(Qt::UTC);
    setMinimumDateTime(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
    setMaximumDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC));
    setDisplayFormat(kind == Kind::Date ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("HH:mm:ss"));
    if (kind == Kind::Date)
        setCalendarPopup(true);
    connect(this, &QDateTimeEdit::dateTimeChanged, this, &DateTimePicker::onEdited);
    setValue(kind == Kind::Date ? 0.0 : 1.0);
}

void DateTimePicker::setValue(double dateTime)
{
    value_ = dateTime;
    QDateTime shown(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    if (platform::isValidDateTime(dateTime)) {
        int y, m, d, h, n, s, ms;
        platform::DecodeDateTime(dateTime, y, m, d, h, n, s, ms);
        shown = QDateTime(QDate(y, m, d), QTime(h, n, s, ms), Qt::UTC);
    }
    setting_ = true;
    setDateTime(shown);
    setting_ = false;
}

void DateTimePicker::keyPressEvent(QKeyEvent* e)
{
    // Shift pressed for the ":" is no key of its own between the digits and the separator.
    switch (e->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        QDateTimeEdit::keyPressEvent(e);
        return;
    default:
        break;
    }
    const QLineEdit* edit = lineEdit();
    const QString typed = e->text();
    const bool digit = !typed.isEmpty() && typed.front().isDigit();
    const bool separator = !typed.isEmpty() && !digit && typed.front().isPrint() && !typed.front().isSpace();
    // A digit that fills its section moves on to the next one by itself; the separator the user
    // types after it would move once more and skip a section.
    if (separator && advanced_) {
        advanced_ = false;
        e->accept();
        return;
    }
    // Digits typed over the whole selection (Ctrl+A) start in the first section, so that a whole
    // value typed out replaces the one shown.
    if (digit && edit && edit->hasSelectedText() && edit->selectedText() == edit->text() && sectionCount() > 0) {
        setCurrentSectionIndex(0);
        setSelectedSection(sectionAt(0));
    }
    const int before = currentSectionIndex();
    QDateTimeEdit::keyPressEvent(e);
    advanced_ = digit && currentSectionIndex() > before;
}

void DateTimePicker::onEdited(const QDateTime& shown)
{
    if (setting_)
        return;
    const QDate d = shown.date();
    const QTime t = shown.time();
    if (kind_ == Kind::Date) {
        double date = 0;
        if (!platform::tryEncodeDate(d.year(), d.month(), d.day(), date))
            return;
        value_ = platform::ComposeDateTime(date, platform::TimeOf(value_));
    } else {
        const double time = platform::EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
        value_ = platform::ComposeDateTime(platform::DateOf(value_), time);
    }
    emit valueEdited();
}

} // namespace raport::ui
