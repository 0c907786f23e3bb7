#pragma once
// TDialogObiekt ("Edycja"): the designer's dialog for one element, page or screen window. It is
// a host for one page: the element's class names the page that edits it (ElementClass::
// dialogPage) and the mode the dialog reports; the page is filled from the element when shown
// and written back on "OK". Without an element the caller's mode picks one of the dialog's own
// pages: the alignment of a multi-selection (12), the texts of "Zamień" (14) and the
// configuration folder chooser of the main window (5).
//
// "OK" has the page check every field before it writes anything, so a number that does not
// convert leaves the element as it was and the dialog open. A page writes a property back only
// when its field was changed: "OK" on an untouched page leaves the element (and the saved
// screens) as they were. The one exception is a picture's anchor flag: its Tag is stored as the
// hidden "Zakotwicz" box shows it, 1 or 0, so a Tag of 5 becomes 1.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <QDialog>
#include <QPointer>

#include "kalvero/screens/ElementPage.h"
#include "kalvero/frame/ShellServices.h"

class QHBoxLayout;
class QStackedWidget;

namespace kalvero {

class TDialogObiekt : public QDialog {
    Q_OBJECT
public:
    explicit TDialogObiekt(QWidget* owner = nullptr);
    ~TDialogObiekt() override;

    QString PictureFolder;
    QString ConfigFolder;
    QPointer<QWidget> Element;
    int DialogMode = 0;
    // What "OK" gives back in mode 12 (alignment codes) and mode 14 (the texts to replace).
    int AlignHorizontal = 0;
    int AlignVertical = 0;
    QString FindText;
    QString ReplaceText;

    // Picks the mode and the page and fills it; called when the dialog is shown.
    void FormShow();
    // Has the page write back; accepts the dialog unless a field was refused.
    void OKBtnClick();
    // The page shown, numbered as the form's notebook had them (0-12).
    int PageIndex() const;
    // The help topic of "Pomoc" for the current mode.
    int HelpTopic() const;
    // The page shown as its own class; null when another one (or none yet) is shown.
    template <class P> P* Page() const { return dynamic_cast<P*>(page_.get()); }

    void setVisible(bool visible) override;

private:
    // Makes the page unless the one shown is already that of the same element or mode.
    void UsePage(const std::string& kind, const std::function<std::unique_ptr<TDialogPage>()>& make);
    void AddButtons();

    QStackedWidget* notebook_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    std::unique_ptr<TDialogPage> page_;
    QWidget* pageWidget_ = nullptr;
    // What the page shown was made for: the element's class or the mode, and the element.
    std::pair<std::string, const QWidget*> pageFor_;
    bool shown_ = false;
};

// The main window's folder chooser as the dialog's mode 5.
class TObjectDialogFolders : public TFolderChooser {
public:
    std::optional<QString> Choose(QWidget* parent, const QString& caption, const QString& start) override;
};

} // namespace kalvero
