/*
 * Builds the three-page users dialog and wires its buttons to handlers that act on the users list
 * it owns. The list is read from secure.zzz when the dialog is made and again by Odczytaj, and
 * every showing resets the pages through FormShow. Which pages are visible follows the logged-in
 * user: the password page needs someone logged in, and the accounts page needs a level
 * MayManageAccounts allows. The Konta fields remember the account they were filled from in
 * filledFrom_, so Zastosuj changes only that account, and any refill of the list forgets it.
 */
#include "kalvero/app/UsersDlg.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "kalvero/frame/HelpTopic.h"
#include "kalvero/frame/ShellServices.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"

namespace kalvero {

namespace {

// Lengths in characters, set as the maximum length of both name fields and of every password
// field.
constexpr int kNameEntry = 40;
constexpr int kPasswordEntry = 20;

QString Utf8(const char* s) { return QString::fromUtf8(s); }

// Converts text held as Windows-1250 bytes to a QString for display.
QString Text(std::string_view cp1250) { return QString::fromStdString(platform::cp1250ToUtf8(cp1250)); }

QLineEdit* PasswordEdit(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setMaxLength(kPasswordEntry);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

// Converts a field's UTF-8 text to Windows-1250 bytes, the form in which names and passwords are
// passed to the users list.
std::string FieldBytes(const QString& text) { return platform::utf8ToCp1250(text.toStdString()); }

TUsersDlg::TUsersDlg(const QString& programFolder, const ScrambleKey& key, TMessageService& messages,
                     QWidget* parent)
    : QDialog(parent), programFolder_(programFolder), messages_(messages),
      users_(std::make_unique<TUsersList>(key))
{
    setObjectName(QStringLiteral("UsersDlg"));
    setWindowTitle(Utf8("Użytkownicy"));
    SetWindowHelp(this, kHelpUsersDialog);
    auto* top = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    top->addWidget(pages);

    // "Logowanie"
    auto* login = new QWidget;
    auto* lf = new QFormLayout(login);
    editName = new QLineEdit(login);
    editName->setMaxLength(kNameEntry);
    editPassword = PasswordEdit(login);
    lf->addRow(Utf8("Użytkownik"), editName);
    lf->addRow(Utf8("Hasło"), editPassword);
    auto* lb = new QHBoxLayout;
    auto* zaloguj = new QPushButton(Utf8("Zaloguj"), login);
    auto* wyloguj = new QPushButton(Utf8("Wyloguj"), login);
    auto* zamknij = new QPushButton(Utf8("Zamknij"), login);
    lb->addWidget(zaloguj);
    lb->addWidget(wyloguj);
    lb->addWidget(zamknij);
    lf->addRow(lb);
    labelUser = new QLabel(login);
    lf->addRow(Utf8("Użytkownik:"), labelUser);
    pages->addTab(login, Utf8("Logowanie"));

    // "Zmiana hasła"
    auto* change = new QWidget;
    auto* cf = new QFormLayout(change);
    editOld = PasswordEdit(change);
    editNew = PasswordEdit(change);
    editRepeat = PasswordEdit(change);
    cf->addRow(Utf8("Stare hasło"), editOld);
    cf->addRow(Utf8("Nowe hasło"), editNew);
    cf->addRow(Utf8("Powtórzenie hasła"), editRepeat);
    auto* zmien = new QPushButton(Utf8("Zastosuj"), change);
    cf->addRow(zmien);
    pages->addTab(change, Utf8("Zmiana hasła"));

    // "Konta"
    auto* accounts = new QWidget;
    auto* ah = new QHBoxLayout(accounts);
    listUsers = new QListWidget(accounts);
    ah->addWidget(listUsers);
    auto* af = new QFormLayout;
    editAccName = new QLineEdit(accounts);
    editAccName->setMaxLength(kNameEntry);
    editAccPassword = PasswordEdit(accounts);
    comboLevel = new QComboBox(accounts);
    // Levels 0 to 4 sit at matching indices, so currentIndex is the level; 4 is preset.
    for (int i = 0; i <= 4; ++i)
        comboLevel->addItem(QString::number(i));
    comboLevel->setCurrentIndex(4);
    af->addRow(Utf8("Użytkownik"), editAccName);
    af->addRow(Utf8("Hasło"), editAccPassword);
    af->addRow(Utf8("Priorytet"), comboLevel);
    auto* ab = new QHBoxLayout;
    auto* dodaj = new QPushButton(Utf8("Dodaj"), accounts);
    auto* zastosuj = new QPushButton(Utf8("Zastosuj"), accounts);
    auto* usun = new QPushButton(Utf8("Usuń"), accounts);
    auto* zachowaj = new QPushButton(Utf8("Zachowaj"), accounts);
    buttonOdczytaj = new QPushButton(Utf8("Odczytaj"), accounts);
    // Odczytaj starts hidden; its handler reloads the file and refreshes the form.
    buttonOdczytaj->setVisible(false);
    ab->addWidget(dodaj);
    ab->addWidget(zastosuj);
    ab->addWidget(usun);
    ab->addWidget(zachowaj);
    ab->addWidget(buttonOdczytaj);
    af->addRow(ab);
    comboDefaultLevel = new QComboBox(accounts);
    // Index i of this combo is default level i, so DefaultLevelChange passes the index straight
    // through.
    for (const char* t : {"0 -podgląd, bez wyjścia", "1 -podgląd, bez wyjścia", "2 -podgląd + wyjście",
                          "3 -tak jak 2 + programowanie", "4 -pełny dostęp"})
        comboDefaultLevel->addItem(Utf8(t));
    af->addRow(Utf8("Priorytet Programu"), comboDefaultLevel);
    ah->addLayout(af);
    pages->addTab(accounts, Utf8("Konta"));

    connect(zaloguj, &QPushButton::clicked, this, &TUsersDlg::ZalogujClick);
    connect(wyloguj, &QPushButton::clicked, this, &TUsersDlg::WylogujClick);
    connect(zamknij, &QPushButton::clicked, this, &QDialog::accept);
    connect(zmien, &QPushButton::clicked, this, &TUsersDlg::ZmienHasloClick);
    // Opening the password page clears its three fields each time.
    connect(pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == PagePassword)
            PasswordPageShow();
    });
    // A click fills the fields also when it falls on the account already selected; the keys
    // move the selection.
    connect(listUsers, &QListWidget::currentRowChanged, this, &TUsersDlg::ListUsersClick);
    connect(listUsers, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ListUsersClick(listUsers->row(item)); });
    connect(dodaj, &QPushButton::clicked, this, &TUsersDlg::DodajClick);
    connect(zastosuj, &QPushButton::clicked, this, &TUsersDlg::ZastosujKontoClick);
    connect(usun, &QPushButton::clicked, this, &TUsersDlg::UsunClick);
    connect(zachowaj, &QPushButton::clicked, this, &TUsersDlg::ZachowajClick);
    connect(buttonOdczytaj, &QPushButton::clicked, this, &TUsersDlg::OdczytajClick);
    // activated fires only on a user's choice, so setting the combo in FillAccounts never writes
    // the default level.
    connect(comboDefaultLevel, &QComboBox::activated, this, &TUsersDlg::DefaultLevelChange);

    // The result is kept so that the password change knows whether the file was damaged.
    loadResult_ = users_->LoadFromFile(UsersFilePath());
}

TUsersDlg::~TUsersDlg() = default;

std::string TUsersDlg::UsersFilePath() const
{
    return QDir(programFolder_).filePath(QStringLiteral("secure.zzz")).toStdString();
}

void TUsersDlg::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

bool TUsersDlg::PageVisible(Page page) const { return pages->isTabVisible(page); }

void TUsersDlg::Message(int stringId)
{
    // The stringId text comes from the string table and is shown with the program title and one OK
    // button.
    messages_.Show(this, Utf8(kAppTitle), QString::fromStdString(LoadStrUtf8(stringId)), MsgIcon::None,
                   MsgButtons::Ok);
}

void TUsersDlg::ShowLoggedIn()
{
    TUser* u = users_->LoggedIn();
    pages->setTabVisible(PagePassword, u != nullptr);
    // With no one logged in, only the login page shows.
    pages->setTabVisible(PageAccounts, u && MayManageAccounts(u->level));
    labelUser->setText(u ? Text(u->Name()) : QString());
}

void TUsersDlg::ClearAccountFields()
{
    filledFrom_ = nullptr;
    editAccName->clear();
    editAccPassword->clear();
    comboLevel->setCurrentIndex(4);
}

void TUsersDlg::FillAccounts()
{
    // Blocks currentRowChanged so that clearing and refilling the list does not fill the fields
    // from a row.
    QSignalBlocker block(listUsers);
    listUsers->clear();
    // The list is new: the fields belong to no account until one is clicked.
    ClearAccountFields();
    for (size_t i = 0; i < users_->Count(); ++i)
        listUsers->addItem(Text(users_->At(i)->Name()));
    const int level = users_->DefaultLevel();
    // A stored level outside 0..4 leaves the combo with no selection rather than a wrong one.
    comboDefaultLevel->setCurrentIndex(level >= 0 && level <= 4 ? level : -1);
}

void TUsersDlg::FormShow()
{
    pages->setCurrentIndex(PageLogin);
    ShowLoggedIn();
    editName->setText(users_->LoggedIn() ? Text(users_->LoggedIn()->Name()) : QString());
    editPassword->clear();
    FillAccounts();
}

void TUsersDlg::ZalogujClick()
{
    // Name and password are compared as Windows-1250 bytes; a miss shows message 40037 and changes
    // nothing.
    TUser* u = users_->FindUser(FieldBytes(editName->text()), FieldBytes(editPassword->text()));
    if (!u) {
        Message(40037);
        return;
    }
    users_->SetLoggedIn(u);
    editPassword->clear();
    ShowLoggedIn();
}

void TUsersDlg::WylogujClick()
{
    // Logging out clears both login fields and hides the pages that need a user.
    users_->SetLoggedIn(nullptr);
    editName->clear();
    editPassword->clear();
    ShowLoggedIn();
}

void TUsersDlg::PasswordPageShow()
{
    editOld->clear();
    editNew->clear();
    editRepeat->clear();
}

void TUsersDlg::ZmienHasloClick()
{
    TUser* u = users_->LoggedIn();
    if (!u)
        return;
    const std::string oldPw = FieldBytes(editOld->text());
    // A user with no stored password passes only with an empty old password; otherwise the hash of
    // the name and the typed password must equal the stored one.
    const bool oldMatches = u->Password().empty() ? oldPw.empty() : PasswordHash(u->Name(), oldPw) == u->Password();
    // New and repeat are compared as typed; either mismatch gets the same message 40037.
    if (editNew->text() != editRepeat->text() || !oldMatches) {
        Message(40037);
        return;
    }
    users_->SetPassword(*u, FieldBytes(editNew->text()));
    Message(40036);
    // A damaged file stays as it is for recovery until an administrator saves the accounts.
    if (!IsDamaged(loadResult_) || MayManageAccounts(u->level))
        ZachowajClick();
    editOld->clear();
}

void TUsersDlg::ListUsersClick(int row)
{
    // A row of -1, sent when the selection is cleared, fills nothing.
    TUser* u = row >= 0 ? users_->At(static_cast<size_t>(row)) : nullptr;
    if (!u)
        return;
    editAccName->setText(Text(u->Name()));
    editAccPassword->clear(); // a stored password is never shown
    // A level outside 0..4 shows no level, so Zastosuj then leaves the level unchanged.
    comboLevel->setCurrentIndex(u->level >= 0 && u->level <= 4 ? u->level : -1);
    filledFrom_ = u;
}

void TUsersDlg::DodajClick()
{
    // An empty name adds nothing and gives no message.
    if (editAccName->text().isEmpty())
        return;
    auto record = std::make_unique<TUser>();
    // The name is set as bytes first, so an overlong name is refused before anything is added.
    if (!record->SetName(FieldBytes(editAccName->text()))) {
        Message(40037); // longer than the record holds
        return;
    }
    record->SetPassword(FieldBytes(editAccPassword->text()));
    // With no level selected, currentIndex -1 becomes level 0.
    record->level = std::max(0, comboLevel->currentIndex());
    record->flags = 0;
    const QString name = Text(record->Name());
    // The raw pointer is taken before ownership moves to the list.
    TUser* added = record.get();
    // A true result from AddUnique shows message 40035 and leaves the list and the fields as they
    // were.
    if (users_->AddUnique(std::move(record))) {
        Message(40035);
        return;
    }
    // The fields now show the new account, and so does the list: "Usuń" acts on the one seen.
    filledFrom_ = added;
    // Blocked so that selecting the new row does not refill the fields through currentRowChanged.
    QSignalBlocker block(listUsers);
    listUsers->addItem(name);
    listUsers->setCurrentRow(listUsers->count() - 1);
}

void TUsersDlg::ZastosujKontoClick()
{
    // Only the account the fields were filled from is changed, and only while they still
    // carry its name: a name typed over it is a new account, never another one's password.
    TUser* u = filledFrom_;
    // For example, fields filled from account A whose name is then typed over as B add B as a new
    // account.
    if (!u || FieldBytes(editAccName->text()) != u->Name()) {
        DodajClick();
        return;
    }
    if (!editAccPassword->text().isEmpty())
        users_->SetPassword(*u, FieldBytes(editAccPassword->text()));
    // The logged-in user's own level is never changed here.
    if (u != users_->LoggedIn() && comboLevel->currentIndex() >= 0)
        users_->SetLevel(*u, comboLevel->currentIndex());
}

void TUsersDlg::UsunClick()
{
    const int row = listUsers->currentRow();
    // Row numbers are used as list indices, matching the order in which FillAccounts adds the
    // accounts.
    TUser* u = row >= 0 ? users_->At(static_cast<size_t>(row)) : nullptr;
    if (!u || !users_->Remove(u))
        return;
    // The list would move on to the next account while the fields were blank, and a second
    // "Usuń" would remove an account nobody looked at: nothing stays selected, the fields are
    // empty, until the next click.
    QSignalBlocker block(listUsers);
    // takeItem hands back ownership of the item, so it is deleted here.
    delete listUsers->takeItem(row);
    listUsers->setCurrentRow(-1);
    ClearAccountFields();
}

void TUsersDlg::ZachowajClick()
{
    std::string error;
    // On failure the message names the path and the error and loadResult_ stays as it was; on
    // success the file counts as read, so later password changes save again.
    if (!users_->SaveToFile(UsersFilePath(), &error))
        messages_.Show(this, Utf8(kAppTitle),
                       QString::fromUtf8("Nie można zapisać pliku użytkowników %1: %2")
                           .arg(QString::fromStdString(UsersFilePath()), QString::fromStdString(error)),
                       MsgIcon::Error, MsgButtons::Ok);
    else
        loadResult_ = UsersFileResult::Read;
}

void TUsersDlg::OdczytajClick()
{
    // Reloading replaces the list in memory and refreshes every page through FormShow.
    loadResult_ = users_->LoadFromFile(UsersFilePath());
    FormShow();
}

void TUsersDlg::DefaultLevelChange(int index)
{
    // -1 means no choice and leaves the default level unchanged.
    if (index >= 0)
        users_->SetDefaultLevel(index);
}

} // namespace kalvero
