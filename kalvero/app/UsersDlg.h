#pragma once
// TUsersDlg: "Użytkownicy", the users dialog. Made once at program start, it owns the
// program-wide users list (loaded from secure.zzz in the program folder) and logs users in and
// out, changes the logged-in user's password and, for a user of level 4, manages the accounts
// and the default level.
//
// Stored passwords are hashes: no field ever shows one. On the accounts page an empty
// password field keeps the user's stored password.
#include <memory>
#include <string>

#include <QDialog>

#include "kalvero/users/Users.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace kalvero {

class TMessageService;

class TUsersDlg : public QDialog {
    Q_OBJECT
public:
    enum Page { PageLogin = 0, PagePassword = 1, PageAccounts = 2 };

    TUsersDlg(const QString& programFolder, const ScrambleKey& key, TMessageService& messages,
              QWidget* parent = nullptr);
    ~TUsersDlg() override;

    TUsersList& Users() { return *users_; }
    // What the last reading of secure.zzz found; after a save by an administrator, Read.
    UsersFileResult LoadResult() const { return loadResult_; }
    // programFolder/secure.zzz
    std::string UsersFilePath() const;

    // Handlers, public so that tests drive the dialog as a user would.
    void FormShow();
    void ZalogujClick();
    void WylogujClick();
    void PasswordPageShow();
    void ZmienHasloClick();
    // A click on an account, the selected one included: the fields show its name and level
    // (never its stored password).
    void ListUsersClick(int row);
    void DodajClick();
    // Changes the account the fields were filled from while they carry its name; a name of
    // its own is added as a new account, as "Dodaj" does.
    void ZastosujKontoClick();
    void UsunClick();
    void ZachowajClick();
    void OdczytajClick();
    void DefaultLevelChange(int index);

    bool PageVisible(Page page) const;

    // The controls, named as in the form.
    QTabWidget* pages = nullptr;
    QLineEdit* editName = nullptr;
    QLineEdit* editPassword = nullptr;
    QLabel* labelUser = nullptr;
    QLineEdit* editOld = nullptr;
    QLineEdit* editNew = nullptr;
    QLineEdit* editRepeat = nullptr;
    QListWidget* listUsers = nullptr;
    QLineEdit* editAccName = nullptr;
    QLineEdit* editAccPassword = nullptr;
    QComboBox* comboLevel = nullptr;
    QComboBox* comboDefaultLevel = nullptr;
    QPushButton* buttonOdczytaj = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowLoggedIn();
    void FillAccounts();
    // The fields of "Konta" belong to no account: empty, the level preset to 4.
    void ClearAccountFields();
    void Message(int stringId);

    QString programFolder_;
    TMessageService& messages_;
    std::unique_ptr<TUsersList> users_;
    // The account whose name, password and level the fields of "Konta" were filled from by a
    // click; none after the list was filled again.
    TUser* filledFrom_ = nullptr;
    UsersFileResult loadResult_ = UsersFileResult::Missing;
};

// Windows-1250 bytes of an entry field's text.
std::string FieldBytes(const QString& text);

} // namespace kalvero
