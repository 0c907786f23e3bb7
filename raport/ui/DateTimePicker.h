#pragma once
// A date or time picker that holds a whole date-time value (days since 1899-12-30), as the
// class library's picker did: a date picker shows and edits the date and keeps the time of day
// it was given, a time picker the other way round. What is not edited comes back unchanged, so
// values read from a file go back into it bit for bit.
#include <QDateTimeEdit>

namespace raport::ui {

class DateTimePicker : public QDateTimeEdit {
    Q_OBJECT
public:
    enum class Kind { Date, Time };
    DateTimePicker(Kind kind, QWidget* parent = nullptr);

    double value() const { return value_; }
    // Shows the value; sends no valueEdited().
    void setValue(double dateTime);
    Kind kind() const { return kind_; }

signals:
    // The user changed the shown part.
    void valueEdited();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void onEdited(const QDateTime& shown);

    Kind kind_;
    double value_ = 0.0;
    bool setting_ = false;
    bool advanced_ = false; // the last digit filled its section and moved to the next one
};

} // namespace raport::ui
