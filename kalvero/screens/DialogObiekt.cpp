/*
 * Hosts one editing page in a stacked widget and picks it the first time the dialog is shown. With
 * an element, the element's registered class gives the mode and the page maker; without one,
 * DialogMode is looked up in kModePages, and anything unmatched gets the empty page. UsePage makes
 * a new page only when the class or mode, or the element, differs from what the current page was
 * made for, and adds the OK, Anuluj and Pomoc buttons after the first page. OKBtnClick has the
 * page check its fields, then write back, then accepts.
 */
#include "kalvero/screens/DialogObiekt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "kalvero/screens/DialogPages.h"
#include "kalvero/screens/ElementClasses.h"
#include "kalvero/screens/ScreenServices.h"
#include "kalvero/frame/HelpTopic.h"

namespace kalvero {

namespace {

using TModePageMaker = std::unique_ptr<TDialogPage> (*)(TDialogObiekt&);

// One instance per page type, so that kModePages can hold plain function pointers instead of
// capturing lambdas.
template <class P> std::unique_ptr<TDialogPage> MakeModePage(TDialogObiekt& dialog)
{
    return std::make_unique<P>(dialog);
}

// The dialog's own modes, used without an element.
struct ModePage {
    int mode;
    TModePageMaker make;
};
// FormShow searches this table only when there is no element; a mode missing from it, such as 0,
// gets the empty page.
constexpr ModePage kModePages[] = {
    {5, MakeModePage<TFolderPage>},
    {12, MakeModePage<TAlignPage>},
    {14, MakeModePage<TReplacePage>},
};

} // namespace

TDialogObiekt::TDialogObiekt(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Edycja"));
    setObjectName(QStringLiteral("DialogObiekt"));
    // The qualified name calls the free function, since the member of the same name would
    // otherwise hide it.
    PictureFolder = kalvero::PictureFolder();
    notebook_ = new QStackedWidget(this);
    notebook_->setObjectName(QStringLiteral("Notebook1"));
    // The layout starts with only the stretch, so a count of 1 tells UsePage that the buttons have
    // not been added yet.
    buttons_ = new QHBoxLayout;
    buttons_->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(notebook_);
    layout->addLayout(buttons_);
    resize(480, 400);
}

// The page goes before its widgets: a signal they give while going still finds it.
TDialogObiekt::~TDialogObiekt() { delete pageWidget_; }

void TDialogObiekt::AddButtons()
{
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Anuluj"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    auto* help = new QPushButton(QStringLiteral("Pomoc"), this);
    help->setObjectName(QStringLiteral("HelpBtn"));
    help->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { Guarded(this, [this] { OKBtnClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    buttons_->addWidget(ok);
    buttons_->addWidget(cancel);
    buttons_->addWidget(help);
}

// 0 until the first page is made, that is, before the dialog is first shown.
int TDialogObiekt::PageIndex() const { return page_ ? page_->FormIndex() : 0; }

// Modes 1 to 4 have their own topics; every other mode, including 0 and the dialog's own modes 5,
// 12 and 14, gets 112.
int TDialogObiekt::HelpTopic() const
{
    switch (DialogMode) {
    case 1: return 114;
    case 2: return 115;
    case 3: return 116;
    case 4: return 113;
    default: return 112;
    }
}

void TDialogObiekt::UsePage(const std::string& kind, const std::function<std::unique_ptr<TDialogPage>()>& make)
{
    // The element pointer is part of the key, so two elements of the same class get separate
    // pages. Mode 12 with no element gives {"mode 12", null}, and showing in mode 12 again keeps
    // that page.
    const std::pair<std::string, const QWidget*> wanted{kind, Element.data()};
    if (page_ && pageFor_ == wanted)
        return;
    // The old page's widget goes before the old page object is replaced on the next line, the same
    // order the destructor keeps.
    delete pageWidget_;
    page_ = make();
    pageFor_ = wanted;
    pageWidget_ = new QWidget;
    pageWidget_->setObjectName(QString::fromLatin1(page_->Name()));
    // The grid is put on the widget before Build runs, so Build places its fields into an existing
    // layout.
    new QGridLayout(pageWidget_);
    notebook_->addWidget(pageWidget_);
    page_->Build(*pageWidget_);
    // Made after the first page, so that the page's fields come first in the tab order.
    if (buttons_->count() == 1)
        AddButtons();
}

void TDialogObiekt::FormShow()
{
    // Element is a QPointer, so an element that has been deleted reads as null and takes the
    // branch without an element.
    if (QWidget* el = Element) {
        const ElementClass* cls = FindElementClass(StoredClassName(*el));
        DialogMode = cls ? cls->dialogMode : 0;
        if (cls && cls->dialogPage)
            UsePage(cls->name, [&] { return cls->dialogPage(*this, *el); });
        else
            UsePage(std::string(), [this] { return std::make_unique<TEmptyPage>(*this); });
    } else {
        const ModePage* own = nullptr;
        for (const ModePage& m : kModePages)
            if (m.mode == DialogMode)
                own = &m;
        if (own)
            UsePage("mode " + std::to_string(DialogMode), [&] { return own->make(*this); });
        else
            UsePage(std::string(), [this] { return std::make_unique<TEmptyPage>(*this); });
    }
    // Called even when UsePage kept the existing page, so the page shows again on every FormShow.
    page_->Show(*pageWidget_);
    notebook_->setCurrentWidget(pageWidget_);
}

void TDialogObiekt::setVisible(bool visible)
{
    // Filled before the dialog is laid out and shown, as the form did on its show.
    if (visible && !shown_) {
        // Set before FormShow, so the page is chosen once per dialog object; hiding the dialog and
        // showing it again does not choose it again.
        shown_ = true;
        FormShow();
        // The mode is known now.
        SetWindowHelp(this, HelpTopic());
        EnableHelp(findChild<QPushButton*>(QStringLiteral("HelpBtn")));
    }
    QDialog::setVisible(visible);
}

void TDialogObiekt::OKBtnClick()
{
    // OK clicked before the dialog was ever shown makes the page first, so Check and WriteBack
    // always have one.
    if (!page_)
        FormShow();
    // A value means refused, and nothing at all is written back; no value lets WriteBack run.
    if (const auto refused = page_->Check()) {
        // An empty window name keeps the dialog open without a message.
        if (!refused->isEmpty())
            Prompts().Error(this, *refused);
        return;
    }
    page_->WriteBack();
    accept();
}

std::optional<QString> TObjectDialogFolders::Choose(QWidget* parent, const QString& caption, const QString& start)
{
    TDialogObiekt dlg(parent);
    dlg.setWindowTitle(caption);
    // Mode 5 selects TFolderPage from kModePages; ConfigFolder carries the starting folder in and
    // the chosen one out.
    dlg.DialogMode = 5;
    dlg.ConfigFolder = start;
    // Cancel or closing the window gives nothing; OK gives the edit's text as written back, even
    // when it is empty.
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.ConfigFolder;
}

} // namespace kalvero
