// The users dialog: its pages, logins, password changes and the accounts page.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

#include "kalvero/app/UsersDlg.h"
#include "platform/ansi/Cp1250.h"
#include "platform/fileio/AtomicFile.h"
#include "tests/shell/ShellTestSupport.h"

namespace kalvero::test {
namespace {

class UsersDlgTest : public ::testing::Test {
protected:
    // A users file with an operator of level 1 (password "op"), a programmer of level 3
    // (password "prog") and the protected administrator (password "adm"); default level 2.
    void WriteUsers()
    {
        TUsersList list;
        list.Clear();
        auto add = [&](const char* name, const char* pw, int level, int flags) {
            auto u = std::make_unique<TUser>();
            u->SetName(name);
            u->SetPassword(pw);
            u->level = level;
            u->flags = flags;
            list.AddUnique(std::move(u));
        };
        add("Operator", "op", 1, 0);
        add("Programista", "prog", 3, 0);
        add("ADMIN", "adm", 4, kUserProtected);
        list.SetDefaultLevel(2);
        ASSERT_TRUE(list.SaveToFile(folder / "secure.zzz"));
    }

    std::unique_ptr<TUsersDlg> Make()
    {
        auto dlg = std::make_unique<TUsersDlg>(folder.qpath(), DefaultScrambleKey(), messages);
        dlg->FormShow();
        return dlg;
    }

    void Login(TUsersDlg& d, const QString& name, const QString& pw)
    {
        d.editName->setText(name);
        d.editPassword->setText(pw);
        d.ZalogujClick();
    }

    std::vector<QString> ListNames(TUsersDlg& d)
    {
        std::vector<QString> names;
        for (int i = 0; i < d.listUsers->count(); ++i)
            names.push_back(d.listUsers->item(i)->text());
        return names;
    }

    TempFolder folder;
    FakeMessages messages;
};

TEST_F(UsersDlgTest, PagesFollowTheLoggedInUser)
{
    WriteUsers();
    auto d = Make();
    EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Użytkownicy"));
    struct Case {
        const char* name;
        const char* password;
        bool loggedIn;
        bool accounts;
    };
    const Case cases[] = {
        {"Operator", "op", true, false},   {"Programista", "prog", true, false}, {"ADMIN", "adm", true, true},
        {"ADMIN", "ADM", false, false},    {"admin", "adm", false, false},       {"Nikt", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d->WylogujClick();
        messages.shown.clear();
        Login(*d, QString::fromUtf8(c.name), QString::fromUtf8(c.password));
        EXPECT_EQ(d->Users().LoggedIn() != nullptr, c.loggedIn);
        EXPECT_EQ(d->PageVisible(TUsersDlg::PagePassword), c.loggedIn);
        EXPECT_EQ(d->PageVisible(TUsersDlg::PageAccounts), c.accounts);
        if (c.loggedIn) {
            EXPECT_EQ(d->labelUser->text(), QString::fromUtf8(c.name));
            EXPECT_TRUE(d->editPassword->text().isEmpty());
            EXPECT_TRUE(messages.shown.empty());
        } else {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, QString::fromUtf8("Nieprawidłowe dane!"));
        }
    }
    // Showing again keeps the user and the pages, and empties the password.
    Login(*d, QStringLiteral("ADMIN"), QStringLiteral("adm"));
    d->editPassword->setText(QStringLiteral("x"));
    d->FormShow();
    EXPECT_EQ(d->editName->text(), QStringLiteral("ADMIN"));
    EXPECT_TRUE(d->editPassword->text().isEmpty());
    EXPECT_TRUE(d->PageVisible(TUsersDlg::PageAccounts));
    EXPECT_EQ(d->pages->currentIndex(), int(TUsersDlg::PageLogin));
    EXPECT_EQ(d->comboDefaultLevel->currentIndex(), 2);

    d->WylogujClick();
    EXPECT_EQ(d->Users().LoggedIn(), nullptr);
    EXPECT_TRUE(d->labelUser->text().isEmpty());
    EXPECT_FALSE(d->PageVisible(TUsersDlg::PagePassword));
    EXPECT_FALSE(d->PageVisible(TUsersDlg::PageAccounts));
}

TEST_F(UsersDlgTest, WithoutAUsersFileAdminLogsInWithAnyPassword)
{
    auto d = Make();
    Login(*d, QStringLiteral("ADMIN"), QStringLiteral("zupełnie cokolwiek"));
    ASSERT_NE(d->Users().LoggedIn(), nullptr);
    EXPECT_TRUE(d->PageVisible(TUsersDlg::PageAccounts));
    EXPECT_FALSE(platform::fileExists(folder / "secure.zzz"));
}

TEST_F(UsersDlgTest, FallbackAdministratorOfAnEmptyFileCannotManageAccounts)
{
    // The right header promising no record: ADMIN of level 40. (A count that the file does not
    // hold is a damaged file, which gets the ADMIN of a missing file.)
    std::vector<uint8_t> header = {0x02, 0x50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Scramble(header, DefaultScrambleKey());
    ASSERT_TRUE(platform::writeFileAtomic(folder / "secure.zzz", header));
    auto d = Make();
    Login(*d, QStringLiteral("ADMIN"), QString());
    ASSERT_NE(d->Users().LoggedIn(), nullptr);
    EXPECT_EQ(d->Users().LoggedIn()->level, kLevelFallbackAdmin);
    EXPECT_FALSE(d->PageVisible(TUsersDlg::PageAccounts));
}

TEST_F(UsersDlgTest, PasswordChange)
{
    WriteUsers();
    auto d = Make();
    Login(*d, QStringLiteral("Operator"), QStringLiteral("op"));
    struct Case {
        const char* old;
        const char* fresh;
        const char* repeat;
        bool changes;
    };
    const Case cases[] = {
        {"zle", "nowe", "nowe", false},
        {"op", "nowe", "inne", false},
        {"OP", "nowe", "nowe", false},
        {"op", "nowe", "nowe", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.old) + " " + c.fresh + " " + c.repeat);
        messages.shown.clear();
        d->pages->setCurrentIndex(TUsersDlg::PagePassword);
        d->editOld->setText(QString::fromUtf8(c.old));
        d->editNew->setText(QString::fromUtf8(c.fresh));
        d->editRepeat->setText(QString::fromUtf8(c.repeat));
        d->ZmienHasloClick();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text,
                  QString::fromUtf8(c.changes ? "Hasło zostało zmienione" : "Nieprawidłowe dane!"));
        d->pages->setCurrentIndex(TUsersDlg::PageLogin);
    }
    EXPECT_TRUE(d->editOld->text().isEmpty());
    // Saved at once: a fresh list from the file accepts only the new password.
    TUsersList fromFile;
    fromFile.LoadFromFile(folder / "secure.zzz");
    EXPECT_EQ(fromFile.FindUser("Operator", "op"), nullptr);
    EXPECT_NE(fromFile.FindUser("Operator", "nowe"), nullptr);
    // Showing the page empties its fields.
    d->editNew->setText(QStringLiteral("x"));
    d->pages->setCurrentIndex(TUsersDlg::PagePassword);
    EXPECT_TRUE(d->editNew->text().isEmpty());
}

TEST_F(UsersDlgTest, AccountsPageAddsChangesRemovesAndSaves)
{
    WriteUsers();
    auto d = Make();
    Login(*d, QStringLiteral("ADMIN"), QStringLiteral("adm"));
    EXPECT_EQ(ListNames(*d), (std::vector<QString>{"Operator", "Programista", "ADMIN"}));
    EXPECT_EQ(d->comboLevel->currentIndex(), 4);

    // A click shows name and level, never the stored password.
    d->listUsers->setCurrentRow(1);
    EXPECT_EQ(d->editAccName->text(), QStringLiteral("Programista"));
    EXPECT_TRUE(d->editAccPassword->text().isEmpty());
    EXPECT_EQ(d->comboLevel->currentIndex(), 3);

    // Add: an empty name does nothing, a known one is refused.
    messages.shown.clear();
    d->editAccName->clear();
    d->DodajClick();
    d->editAccName->setText(QStringLiteral("Operator"));
    d->DodajClick();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QString::fromUtf8("Użytkownik już istnieje"));
    d->editAccName->setText(QString::fromUtf8("Łukasz"));
    d->editAccPassword->setText(QStringLiteral("zaq1"));
    d->comboLevel->setCurrentIndex(2);
    d->DodajClick();
    EXPECT_EQ(ListNames(*d).back(), QString::fromUtf8("Łukasz"));
    d->editAccName->setText(QString(40, QLatin1Char('x')));
    d->DodajClick();
    EXPECT_EQ(messages.shown.back().text, QString::fromUtf8("Nieprawidłowe dane!"));

    // Apply with an empty password keeps it; the level changes.
    d->listUsers->setCurrentRow(0);
    d->comboLevel->setCurrentIndex(2);
    d->editAccPassword->clear();
    d->ZastosujKontoClick();
    EXPECT_EQ(d->Users().At(0)->level, 2);
    EXPECT_NE(d->Users().FindUser("Operator", "op"), nullptr);
    // A new password replaces it.
    d->editAccPassword->setText(QStringLiteral("op2"));
    d->ZastosujKontoClick();
    EXPECT_EQ(d->Users().FindUser("Operator", "op"), nullptr);
    EXPECT_NE(d->Users().FindUser("Operator", "op2"), nullptr);
    // Nobody changes his own level.
    d->listUsers->setCurrentRow(2);
    d->comboLevel->setCurrentIndex(0);
    d->ZastosujKontoClick();
    EXPECT_EQ(d->Users().At(2)->level, 4);

    // Remove: not the logged-in (and protected) ADMIN; the others go.
    d->listUsers->setCurrentRow(2);
    d->UsunClick();
    EXPECT_EQ(ListNames(*d).size(), 4u);
    d->listUsers->setCurrentRow(1);
    d->UsunClick();
    EXPECT_EQ(ListNames(*d), (std::vector<QString>{"Operator", "ADMIN", QString::fromUtf8("Łukasz")}));

    // The default level and the changes reach the file only with "Zachowaj".
    d->DefaultLevelChange(3);
    TUsersList before;
    before.LoadFromFile(folder / "secure.zzz");
    EXPECT_EQ(before.Count(), 3u);
    EXPECT_EQ(before.DefaultLevel(), 2);
    d->ZachowajClick();
    TUsersList after;
    after.LoadFromFile(folder / "secure.zzz");
    EXPECT_EQ(after.DefaultLevel(), 3);
    ASSERT_EQ(after.Count(), 3u);
    EXPECT_EQ(after.At(2)->Name(), platform::utf8ToCp1250("Łukasz"));
    EXPECT_EQ(after.At(2)->level, 2);
    EXPECT_NE(after.FindUser(platform::utf8ToCp1250("Łukasz"), "zaq1"), nullptr);

    // "Odczytaj" reads the file again and keeps the login.
    d->Users().SetDefaultLevel(0);
    d->OdczytajClick();
    EXPECT_EQ(d->comboDefaultLevel->currentIndex(), 3);
    ASSERT_NE(d->Users().LoggedIn(), nullptr);
    EXPECT_EQ(d->Users().LoggedIn()->Name(), "ADMIN");
}

// The fields of "Konta" belong to the account a click filled them from, also when the click
// falls on the account already selected; "Zastosuj" changes that account only, and a name
// typed over it is a new account.
TEST_F(UsersDlgTest, AccountFieldsApplyToTheAccountTheyWereFilledFrom)
{
    struct Case {
        const char* what;
        // Between filling the fields from ADMIN by a click and "Zastosuj".
        std::function<void(TUsersDlg&, std::function<void(int)> click)> work;
        const char* adminPassword;
        const char* operatorPassword;
        bool nowyAdded;
    };
    auto typeNowy = [](TUsersDlg& d) {
        d.editAccName->setText(QStringLiteral("Nowy"));
        d.editAccPassword->setText(QStringLiteral("nowe"));
    };
    const Case cases[] = {
        {"new fields, then a click on the selected ADMIN",
         [&](TUsersDlg& d, auto click) {
             typeNowy(d);
             click(2);
         },
         "adm", "op", false},
        {"new fields, then a click on the selected ADMIN, then a password for him",
         [&](TUsersDlg& d, auto click) {
             typeNowy(d);
             click(2);
             d.editAccPassword->setText(QStringLiteral("adm2"));
         },
         "adm2", "op", false},
        {"new fields, no click: a new account", [&](TUsersDlg& d, auto) { typeNowy(d); }, "adm", "op", true},
        {"new fields, then a click on Operator and his new password",
         [&](TUsersDlg& d, auto click) {
             typeNowy(d);
             click(0);
             d.editAccPassword->setText(QStringLiteral("op2"));
         },
         "adm", "op2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteUsers();
        auto d = Make();
        Login(*d, QStringLiteral("ADMIN"), QStringLiteral("adm"));
        d->show();
        d->pages->setCurrentIndex(TUsersDlg::PageAccounts);
        auto click = [&](int row) {
            QListWidgetItem* item = d->listUsers->item(row);
            ASSERT_NE(item, nullptr);
            QTest::mouseClick(d->listUsers->viewport(), Qt::LeftButton, {},
                              d->listUsers->visualItemRect(item).center());
        };
        click(2);
        ASSERT_EQ(d->listUsers->currentRow(), 2);
        ASSERT_EQ(d->editAccName->text(), QStringLiteral("ADMIN"));
        c.work(*d, click);
        d->ZastosujKontoClick();
        EXPECT_NE(d->Users().FindUser("ADMIN", c.adminPassword), nullptr);
        EXPECT_NE(d->Users().FindUser("Operator", c.operatorPassword), nullptr);
        EXPECT_EQ(d->Users().FindUser("Nowy", "nowe") != nullptr, c.nowyAdded);
        EXPECT_EQ(d->Users().Count(), c.nowyAdded ? 4u : 3u);
        d->hide();
    }
}

// After "Dodaj" the fields show the new account, and so does the list: "Usuń" then removes
// the account the user sees, not the one selected before it was added.
TEST_F(UsersDlgTest, AddedAccountIsTheSelectedOne)
{
    WriteUsers();
    auto d = Make();
    Login(*d, QStringLiteral("ADMIN"), QStringLiteral("adm"));
    d->listUsers->setCurrentRow(0);
    ASSERT_EQ(d->editAccName->text(), QStringLiteral("Operator"));
    d->editAccName->setText(QStringLiteral("Nowy"));
    d->editAccPassword->setText(QStringLiteral("nowe"));
    d->DodajClick();
    EXPECT_EQ(d->listUsers->currentRow(), 3);
    EXPECT_EQ(d->editAccName->text(), QStringLiteral("Nowy"));
    d->UsunClick();
    EXPECT_EQ(ListNames(*d), (std::vector<QString>{"Operator", "Programista", "ADMIN"}));
    EXPECT_NE(d->Users().FindUser("Operator", "op"), nullptr);
}

// After "Usuń" the list and the fields agree: no account is highlighted and none is shown, so
// a second "Usuń" removes nothing until the next click, whose account it then removes.
TEST_F(UsersDlgTest, RemovalLeavesNoAccountSelected)
{
    WriteUsers();
    auto d = Make();
    Login(*d, QStringLiteral("ADMIN"), QStringLiteral("adm"));
    d->show();
    d->pages->setCurrentIndex(TUsersDlg::PageAccounts);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    QPushButton* usun = nullptr;
    for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8("Usuń"))
            usun = b;
    ASSERT_NE(usun, nullptr);
    auto click = [&](int row) {
        QListWidgetItem* item = d->listUsers->item(row);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(d->listUsers->viewport(), Qt::LeftButton, {}, d->listUsers->visualItemRect(item).center());
    };
    auto nothingSelected = [&] {
        EXPECT_TRUE(d->listUsers->selectedItems().isEmpty());
        EXPECT_EQ(d->listUsers->currentRow(), -1);
        EXPECT_TRUE(d->editAccName->text().isEmpty());
        EXPECT_TRUE(d->editAccPassword->text().isEmpty());
        EXPECT_EQ(d->comboLevel->currentIndex(), 4);
    };

    click(0);
    ASSERT_EQ(d->editAccName->text(), QStringLiteral("Operator"));
    QTest::mouseClick(usun, Qt::LeftButton);
    EXPECT_EQ(ListNames(*d), (std::vector<QString>{"Programista", "ADMIN"}));
    nothingSelected();
    QTest::mouseClick(usun, Qt::LeftButton);
    EXPECT_EQ(ListNames(*d), (std::vector<QString>{"Programista", "ADMIN"}));
    EXPECT_EQ(d->Users().Count(), 2u);
    nothingSelected();

    // The last row removed: the one above it is not taken up either.
    d->editAccName->setText(QStringLiteral("Nowy"));
    d->DodajClick();
    ASSERT_EQ(d->listUsers->currentRow(), 2);
    QTest::mouseClick(usun, Qt::LeftButton);
    EXPECT_EQ(ListNames(*d), (std::vector<QString>{"Programista", "ADMIN"}));
    nothingSelected();

    click(0);
    EXPECT_EQ(d->editAccName->text(), QStringLiteral("Programista"));
    QTest::mouseClick(usun, Qt::LeftButton);
    EXPECT_EQ(ListNames(*d), (std::vector<QString>{"ADMIN"}));
    nothingSelected();
    d->hide();
}

} // namespace
} // namespace kalvero::test
