#pragma once
// TDialogDev: "Modyfikacja", the properties dialog of any object of the tree. The page shown
// follows the object's kind; the texts go back into the object only when every field reads
// (kalvero/editor/PropertyPages.h holds the rules).
#include <functional>

#include <QDialog>

#include "kalvero/editor/PropertyPages.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace kalvero {

class TZmienna;

class TDialogDev : public QDialog {
    Q_OBJECT
public:
    explicit TDialogDev(QWidget* owner = nullptr);
    ~TDialogDev() override;

    // What TZmienna::EditDialog runs: the dialog for obj, modally; 1 after an accepted "OK",
    // 2 otherwise.
    static int Run(TZmienna& obj, QWidget* owner);

    void SetObject(TZmienna* obj) { object_ = obj; }
    TZmienna* Object() const { return object_; }

    // Handlers, public so that tests drive the dialog as a user would.
    void FormShow();
    // Writes the controls back; false (the message line says why) when the input is refused.
    bool EvZastosuj();
    void EvDialogZm(QLineEdit* edit);
    void EvMemoWstaw();
    void PomocClick();

    // The controls, named as in the form.
    QLineEdit *Edit1, *Edit2, *Edit23;
    QLabel* Komunikat;
    QPushButton *OKBtn, *CancelBtn, *Button1, *Button2;
    QStackedWidget* Notebook1;
    // Device page.
    QLineEdit *Edit3, *Edit4, *Edit25;
    QComboBox* ComboBox6;
    QCheckBox* CheckBox3;
    QLabel *Label34, *LabelAdres, *LabelPort, *LabelBlock;
    // Variable page.
    QLineEdit *Edit5, *Edit6, *Edit7, *Edit28;
    QComboBox *ComboBox3, *ComboBox4, *ComboBox5;
    QCheckBox *CheckBox1, *CheckBox2, *CheckBoxZ_DEF, *CheckBoxTime;
    QLabel *LabelFormat, *LabelMin, *LabelMax, *LabelTyp, *Label30;
    // Alarm, trigger, definition, DDE, archive, TCP and link pages.
    QLineEdit *Edit20, *Edit21, *Edit22, *Edit24, *Edit26, *Edit27, *Edit29, *Edit30, *Edit31, *Edit32;
    QComboBox *ComboBox1, *ComboBox2, *ComboBox7;
    QPlainTextEdit* Memo1;
    QCheckBox* ArchOff;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PropertyForm ReadControls() const;
    void ShowForm(const PropertyForm& f);

    TZmienna* object_ = nullptr; // not owned
    PropertyForm shown_;
};

} // namespace kalvero
