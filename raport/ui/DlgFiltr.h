#pragma once
// TDlgFiltr, "Filtr": the alarms of the event viewer chosen by name, priority and group, each
// "wszystkie" or the checked items of its list.
#include <QDialog>

class QListWidget;
class QPushButton;
class QRadioButton;

namespace raport::ui {

class RaportHost;
class TDlgAlarm;
class TemplateEventLists;

class TDlgFiltr : public QDialog {
    Q_OBJECT
public:
    TDlgFiltr(TDlgAlarm& viewer, RaportHost& host);

    struct Group {
        QRadioButton *Wszy, *Wyb;
        QListWidget* List;
    };
    void FormShow();
    void radioClick(Group& g);
    // Sets the viewer's alarm filter from the chosen lists; false when it was left as it was.
    bool BuildAlarmFilter();
    void ButtonOkClick();
    void ButtonZastosujClick();

    Group A, P, G;
    QPushButton *ButtonOk, *ButtonAnuluj, *ButtonZastosuj, *ButtonPomoc;

protected:
    void showEvent(QShowEvent* e) override;

private:
    TDlgAlarm& viewer_;
    RaportHost& host_;
    TemplateEventLists& lists_;
};

} // namespace raport::ui
