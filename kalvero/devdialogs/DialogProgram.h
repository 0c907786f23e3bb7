#pragma once
// "Parametry": a device's configuration parameters, group by group, read, set, saved to a file
// and written back from one. What it shows comes from TProgramPresenter.
#include <QDialog>
#include <functional>

#include "kalvero/devdialogs/ProgramPresenter.h"

class QComboBox;
class QLabel;
class QListWidget;

namespace kalvero {

// Where the value of a parameter line starts in a list `width` pixels wide: after the name
// column (`nameColumn`, the widest name and a gap) when the widest "value  unit" still fits
// after it; else as far left as that text needs to show whole, but not left of two fifths of
// the width, where the names would become unreadable.
int ParamTabStop(int width, int nameColumn, int widestValue);

class TDialogProgram : public QDialog {
    Q_OBJECT
public:
    // The help topic of "Pomoc" and F1.
    static constexpr int kHelpTopic = 132;
    explicit TDialogProgram(QWidget* owner = nullptr);

    // The list of top-level objects, before the dialog is shown.
    void SetObjects(TZmienna* first) { presenter_.SetObjects(first); }

    void FormShow();
    void ComboBox2Change();
    // A group chosen, or "Odśwież" (which keeps the list's scroll position).
    void ComboBox3Click(bool refresh = false);
    void ListBox2Click();
    // "Zastosuj".
    void Button1Click();

    // The file names the file commands ask for; empty when cancelled. Tests replace them.
    std::function<QString()> askSaveName;
    std::function<QString()> askOpenName;
    // The summary of an import; a message box unless replaced.
    std::function<void(const QString&)> showMessage;

    QComboBox* deviceBox = nullptr;
    QComboBox* groupBox = nullptr;
    QListWidget* paramList = nullptr;
    QComboBox* valueBox = nullptr;
    QLabel* statusLine = nullptr;
    const TProgramPresenter& Presenter() const { return presenter_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FileCommand();
    void ShowLines();
    void ShowValue();

    TProgramPresenter presenter_;
};

} // namespace kalvero
