/*
 * Edits one report node: its name, its template file (chosen from the *.rap files in the
 * configuration folder) and its data folder. FormShow fills the fields from the node on every show
 * and lists the templates. Each change of the combo text runs MatchTemplateItem, which selects an
 * item only on an exact, case-sensitive match, and then SwitchBtn, which enables Import only while
 * no item is selected. Import copies a chosen file into the configuration folder under the typed
 * name. OK requires all fields, stores them in the node, and refuses a name that is too long for
 * the tree or not unique.
 */
#include "raport/ui/DlgRapnode.h"
#include "raport/ui/QtText.h"

#include "raport/core/ReportTree.h"
#include "raport/ui/FolderBrowser.h"
#include "raport/ui/RaportParts.h"
#include "raport/ui/UiTexts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace raport::ui {

TDlgRapnode::TDlgRapnode(RaportHost& host)
    : QDialog(host.hostWindow()), host_(host), nodes_(host.reportNodes())
{
    setObjectName(QStringLiteral("DlgRapnode"));
    SetHelpContext(this, hcTemplate);
    setWindowTitle(QStringLiteral("Właściwości raportu"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* g = new QGridLayout(this);
    EditName = new QLineEdit;
    EditName->setObjectName(QStringLiteral("EditName"));
    ComboFile = new QComboBox;
    ComboFile->setObjectName(QStringLiteral("ComboFile"));
    ComboFile->setEditable(true);
    ComboFile->setInsertPolicy(QComboBox::NoInsert);
    // Names differ by case here: the combo's own completer, bound to the line edit, would turn
    // a typed "TABELA.RAP" into the listed "tabela.rap" when the box is left. This one is not
    // bound to the line edit: it offers the listed names in a popup, without regard to case,
    // and the text changes only when the user picks one.
    ComboFile->setCompleter(nullptr); // the combo deletes the one it made
    completer_ = new QCompleter(ComboFile->model(), this);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setWidget(ComboFile);
    ImportBtn = new QToolButton;
    ImportBtn->setObjectName(QStringLiteral("ImportBtn"));
    ImportBtn->setText(QStringLiteral("Import"));
    EditPath = new QLineEdit;
    EditPath->setObjectName(QStringLiteral("EditPath"));
    EditPath->setReadOnly(true);
    EditPath->setStyleSheet(QStringLiteral("background: #d4d0c8"));
    SpeedButton2 = new QToolButton;
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("Wybierz"));
    // The tree file gives back at most this much of a value: longer input is refused here.
    const int max = static_cast<int>(kTreeValueMax);
    EditName->setMaxLength(max);
    ComboFile->lineEdit()->setMaxLength(max);

    g->addWidget(new QLabel(QStringLiteral("Nazwa raportu:")), 0, 0);
    g->addWidget(EditName, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Nazwa pliku raportu:")), 1, 0);
    g->addWidget(ComboFile, 1, 1);
    g->addWidget(ImportBtn, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Katalog danych raportu:")), 2, 0);
    g->addWidget(EditPath, 2, 1);
    g->addWidget(SpeedButton2, 2, 2);
    auto* box = new QDialogButtonBox;
    BtnOK = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    BtnAnuluj = box->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    BtnOK->setDefault(true);
    g->addWidget(box, 3, 0, 1, 3);
    resize(480, sizeHint().height());

    connect(BtnOK, &QPushButton::clicked, this, &TDlgRapnode::BtnOKClick);
    // Cancel resets closeAllowed so that a refusal from an earlier OK cannot keep the dialog from
    // closing.
    connect(BtnAnuluj, &QPushButton::clicked, this, [this] {
        closeAllowed = true;
        reject();
    });
    connect(ImportBtn, &QToolButton::clicked, this, &TDlgRapnode::ImportBtnClick);
    connect(SpeedButton2, &QToolButton::clicked, this, &TDlgRapnode::SpeedButton2Click);
    connect(ComboFile, &QComboBox::editTextChanged, this, [this] {
        MatchTemplateItem();
        SwitchBtn();
    });
    // Offered while the user types; nothing is offered for an empty box.
    connect(ComboFile->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& typed) {
        if (typed.isEmpty()) {
            completer_->popup()->hide();
            return;
        }
        completer_->setCompletionPrefix(typed);
        completer_->complete();
    });
    // Picking a popup entry sets the combo text, which then passes through editTextChanged just as
    // typing does.
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& picked) { ComboFile->setEditText(picked); });
}

void TDlgRapnode::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TDlgRapnode::FormShow()
{
    closeAllowed = true;
    EditName->setText(nodes_.nodeName());
    EditPath->setText(nodes_.nodeDataFolder());
    ListTemplates();
    // Only the file-name part of the node's template file is shown, and it is set after the list
    // is filled so that MatchTemplateItem can find it.
    ComboFile->setEditText(QString::fromStdString(fileNamePart(nodes_.nodeTemplateFile().toStdString())));
    MatchTemplateItem();
    SwitchBtn();
    // An empty node name marks a new node, and isTemplateFileUnique is told of this on OK.
    newNode = nodes_.nodeName().isEmpty();
}

void TDlgRapnode::ListTemplates()
{
    // The typed text is kept across clear(), which would otherwise empty the edit. Signals are
    // blocked so that the rebuild does not run MatchTemplateItem and SwitchBtn on intermediate
    // states.
    const QString typed = ComboFile->currentText();
    const QSignalBlocker block(ComboFile);
    ComboFile->clear();
    // "*.rap" matched without regard to case, as the original's file system did.
    QDir dir(host_.configFolder());
    dir.setNameFilters({QStringLiteral("*.rap")});
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    dir.setSorting(QDir::Unsorted);
    ComboFile->addItems(dir.entryList());
    // No item is left selected after listing; whether anything matches is decided later from the
    // text that is put back.
    ComboFile->setCurrentIndex(-1);
    ComboFile->setEditText(typed);
}

void TDlgRapnode::MatchTemplateItem()
{
    const QString typed = ComboFile->currentText();
    // The match is exact and case-sensitive: with "Tabela.rap" listed, typing "tabela.rap" gives
    // index -1, so Import stays enabled.
    const int i = ComboFile->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive);
    const QSignalBlocker block(ComboFile);
    // setCurrentIndex can replace the edit text with the item's text, or empty it for -1, so the
    // typed text is put back. Signals are blocked so that this method is not re-entered.
    ComboFile->setCurrentIndex(i);
    ComboFile->setEditText(typed);
}

void TDlgRapnode::SwitchBtn() { ImportBtn->setEnabled(ComboFile->currentIndex() < 0); }

void TDlgRapnode::BtnOKClick()
{
    closeAllowed = true;
    // All three fields are required, and the check is made on the raw texts before the template
    // name is reduced to its file name.
    if (EditName->text().isEmpty() || ComboFile->currentText().isEmpty() || EditPath->text().isEmpty()) {
        closeAllowed = false;
        host_.message(u(text::FieldsMissing), u(text::Uwaga), MsgIcon::Information);
        return;
    }
    nodes_.setNodeName(EditName->text());
    nodes_.setNodeDataFolder(EditPath->text());
    // A typed folder would be dropped when the tree is read back: only the file name is kept.
    nodes_.setNodeTemplateFile(QString::fromStdString(
        NormalizeTemplateName(fileNamePart(ComboFile->currentText().toStdString()))));
    // The length test applies to the normalized name as it is stored, which can differ from the
    // typed text.
    if (!treeValueFits(nodes_.nodeTemplateFile().toStdString())) {
        closeAllowed = false;
        host_.message(u(text::ValueTooLong), u(text::Uwaga), MsgIcon::Information);
        return;
    }
    // A clash leaves closeAllowed false and the dialog open.
    closeAllowed = nodes_.isTemplateFileUnique(newNode);
    if (!closeAllowed) {
        host_.message(u(text::FileNotUnique), u(text::Uwaga), MsgIcon::Information);
        return;
    }
    accept();
}

void TDlgRapnode::ImportBtnClick()
{
    // Import applies only to a name that is not in the list; a listed name returns without any
    // message.
    if (ComboFile->currentIndex() >= 0)
        return;
    if (ComboFile->currentText().isEmpty()) {
        host_.message(u(text::ImportNameMissing), u(text::Uwaga), MsgIcon::Information);
        return;
    }
    // The target is the typed text reduced to its normalized file name, joined to configFolder
    // without adding a separator.
    const QString target =
        QString::fromStdString(NormalizeTemplateName(fileNamePart(ComboFile->currentText().toStdString())));
    const QString targetPath = host_.configFolder() + target;
    const QString source = host_.services().files->openFile(this, host_.configFolder(), u(text::TemplateFilter),
                                                            QStringLiteral("rap"), u(text::ImportTitle));
    // With an empty source nothing is copied, but the combo text is still set to the target
    // further down.
    if (!source.isEmpty()) {
        if (!QFileInfo::exists(source)) {
            host_.message(u(text::ImportSourceMissing), u(text::Uwaga), MsgIcon::Information);
        } else {
            // Never over an existing file; a name that differs only in case counts as existing.
            QDir dir(host_.configFolder());
            dir.setNameFilters({target});
            const bool exists = !dir.entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty();
            QFile in(source);
            // The copy is attempted only when no such file exists. When the copy itself fails,
            // QFile's error text is added to the message; an existing file adds none.
            if (!exists && in.copy(targetPath)) {
                const QSignalBlocker block(ComboFile);
                // The item is added with signals blocked. The setEditText below then runs the
                // match, which finds the new item and disables Import.
                ComboFile->addItem(target);
            } else {
                host_.message(u(text::ImportFailed) + '\n' + source + '\n' + targetPath +
                                  (exists ? QString() : '\n' + in.errorString()),
                              u(text::Uwaga), MsgIcon::Information);
            }
        }
    }
    // The combo text becomes the normalized target name even when the import failed or nothing was
    // chosen.
    ComboFile->setEditText(target);
    MatchTemplateItem();
    SwitchBtn();
}

void TDlgRapnode::SpeedButton2Click()
{
    const QString chosen = host_.selectFolder(this, host_.configFolder(), QStringLiteral("Variable.DB"),
                                              u(text::ChooseDataDir));
    if (chosen.isEmpty())
        return;
    QString path = chosen;
    // The stored path always ends with '/', so "C:/dane" becomes "C:/dane/". The length is checked
    // after the slash is added.
    if (!path.endsWith('/'))
        path += '/';
    // A folder path too long for the tree leaves EditPath unchanged.
    if (!treeValueFits(path.toStdString())) {
        host_.message(u(text::ValueTooLong), u(text::Uwaga), MsgIcon::Information);
        return;
    }
    EditPath->setText(path);
}

} // namespace raport::ui
