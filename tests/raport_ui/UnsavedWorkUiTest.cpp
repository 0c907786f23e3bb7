// Nothing the user has not saved is dropped: "Otwórz" over a changed template asks as the end of
// template editing asks; a template that cannot be saved ends no command, so the editor and the
// program stay with the edits; a report tree that cannot be written keeps the program open, with
// the tree as it is in the window, however the window is closed.
#include "UiTestSupport.h"
#include "raport/core/ReportTree.h"
#include "raport/ui/DlgRapgrp.h"
#include "tests/support/FileBlockers.h"

#include <QTest>

#include <unistd.h>

using namespace uitest;

namespace {

const QString kQuestion = QStringLiteral("Szablon R został zmieniony. Czy zapisać zmiany?");

// What stops a file from being written in its place.
struct Blocker {
    const char* what;
    std::function<void(const fs::path& file)> make;
    std::function<void(const fs::path& file)> undo;
};

std::vector<Blocker> blockers()
{
    std::vector<Blocker> list = {
        {"a folder in place of the file",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_directories(f / "x");
         },
         [](const fs::path& f) { fs::remove_all(f); }},
    };
    // Permissions do not hold the superuser back.
    if (::geteuid() != 0)
        list.push_back({"a read-only folder",
                        [](const fs::path& f) {
                            fs::permissions(f.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
                        },
                        [](const fs::path& f) { fs::permissions(f.parent_path(), fs::perms::owner_all); }});
    return list;
}

class UnsavedWorkUiTest : public RaportUiTest {
protected:
    // Report "R" of r.rap (its header line "Stary") in configuration mode with template editing
    // on, in the active main window; other.rap (header "Inny") beside it.
    void editReport()
    {
        writeTemplate("r.rap", withHeader("Stary"));
        writeTemplate("other.rap", withHeader("Inny"));
        writeTree("[WEZEL01]\r\nWName=G\r\nR01Name=R\r\nR01File=r.rap\r\nR01Data=" + data.string() + "/\r\n");
        start();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        uiOf(w).mTrybKonfig->trigger();
        uiOf(w).RapTree->setCurrentItem(uiOf(w).RapTree->topLevelItem(0)->child(0));
        uiOf(w).BtnEdit->click();
        ASSERT_TRUE(w->TemplateEditing);
        ASSERT_FALSE(w->TemplateModified);
        ASSERT_EQ(header(), QStringLiteral("Stary"));
    }
    static ReportTemplate withHeader(const char* line)
    {
        ReportTemplate t;
        resetTemplate(t);
        t.header = {line};
        return t;
    }
    void writeTree(const std::string& text) { std::ofstream(config / "raport.drz", std::ios::binary) << text; }
    QString header() const { return uiOf(w).Memo1->toPlainText(); }
    void edit() { uiOf(w).Memo1->setPlainText(QStringLiteral("Zmieniony")); }
    // The header line stored in a template file.
    static std::string storedHeader(const fs::path& file)
    {
        ReportTemplate t;
        return loadTemplateFile(file, t).ok() && !t.header.empty() ? t.header[0] : std::string();
    }
    std::vector<QString> questions() const
    {
        std::vector<QString> q;
        for (const Shown& s : messages.shown)
            if (s.buttons != MsgButtons::Ok)
                q.push_back(s.text);
        return q;
    }
    void restart()
    {
        windows = RaportWindows();
        group = nullptr;
        messages = FakeMessages();
    }
};

} // namespace

// "Otwórz" of another template over the template in the editor: with changes it asks the question
// of the end of editing, with its three buttons. Tak saves them into the report's own file first,
// Nie drops them, Anuluj keeps the editor as it was; without changes nothing is asked.
TEST_F(UnsavedWorkUiTest, OpeningAnotherTemplateOverChangesAsksFirst)
{
    const struct {
        const char* what;
        bool changed;
        MsgResult answer;
        const char* shown;      // the header in the editor afterwards
        const char* stored;     // the header in r.rap afterwards
        bool editsKept;         // the editor still marks its content changed and unsaved
    } cases[] = {
        {"unchanged, Tak", false, MsgResult::Yes, "Inny", "Stary", false},
        {"unchanged, Nie", false, MsgResult::No, "Inny", "Stary", false},
        {"unchanged, Anuluj", false, MsgResult::Cancel, "Inny", "Stary", false},
        {"changed, Tak", true, MsgResult::Yes, "Inny", "Zmieniony", false},
        {"changed, Nie", true, MsgResult::No, "Inny", "Stary", false},
        {"changed, Anuluj", true, MsgResult::Cancel, "Zmieniony", "Stary", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        editReport();
        const auto ownBefore = testsupport::readBytes(config / "r.rap");
        const auto otherBefore = testsupport::readBytes(config / "other.rap");
        if (c.changed)
            edit();
        messages.shown.clear();
        messages.answers = {c.answer};
        files.next = q(config / "other.rap");
        uiOf(w).BtnOtworz->click();

        EXPECT_EQ(questions(), c.changed ? std::vector<QString>{kQuestion} : std::vector<QString>{});
        if (c.changed) {
            EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNoCancel);
            EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Uwaga"));
        }
        EXPECT_TRUE(w->TemplateEditing);
        EXPECT_EQ(header(), QString::fromUtf8(c.shown));
        EXPECT_EQ(storedHeader(config / "r.rap"), c.stored);
        if (std::string(c.stored) == "Stary") {
            EXPECT_EQ(testsupport::readBytes(config / "r.rap"), ownBefore) << "nothing saved";
        }
        EXPECT_EQ(testsupport::readBytes(config / "other.rap"), otherBefore);
        // The opened content is not yet the report's own file's, so it counts as changed too.
        EXPECT_TRUE(w->TemplateModified);
        if (c.editsKept) {
            messages.answers = {MsgResult::Yes};
            uiOf(w).BtnZapisz->click();
            EXPECT_EQ(storedHeader(config / "r.rap"), "Zmieniony") << "the edits were kept to be saved";
        }
        restart();
    }
}

// A template save that fails ("Nie można utworzyć pliku.") ends no command that asked for it: the
// editor stays with the edits and the program stays open, so the user can save elsewhere.
TEST_F(UnsavedWorkUiTest, AFailedTemplateSaveKeepsTheEditorAndTheProgram)
{
    const struct {
        const char* what;
        std::function<void(TOknoGl*)> act;
    } commands[] = {
        {"Zapisz", [](TOknoGl* w) { uiOf(w).BtnZapisz->click(); }},
        {"ending Edytuj szablon", [](TOknoGl* w) { uiOf(w).BtnEdit->click(); }},
        {"Tryb raportowania", [](TOknoGl* w) { uiOf(w).mTrybRaport->trigger(); }},
        {"Otwórz", [](TOknoGl* w) { uiOf(w).BtnOtworz->click(); }},
        {"Koniec", [](TOknoGl* w) { uiOf(w).mKoniec->trigger(); }},
        {"the window's close box", [](TOknoGl* w) { EXPECT_FALSE(w->close()); }},
    };
    for (const Blocker& b : blockers()) {
        for (const auto& c : commands) {
            SCOPED_TRACE(std::string(b.what) + ", " + c.what);
            editReport();
            edit();
            const fs::path own = config / "r.rap";
            b.make(own);
            const test_support::EntrySnapshot before = test_support::Snapshot(own);
            messages.shown.clear();
            messages.answers = {MsgResult::Yes};
            files.next = q(config / "other.rap");
            c.act(w);

            ASSERT_FALSE(messages.shown.empty());
            const Shown& failed = messages.shown.back();
            EXPECT_TRUE(failed.text.startsWith(QStringLiteral("Nie można utworzyć pliku."))) << failed.text.toStdString();
            EXPECT_TRUE(failed.text.endsWith(QStringLiteral("Szablon pozostaje oznaczony jako zmieniony.")));
            EXPECT_EQ(failed.caption, QStringLiteral("Błąd"));
            EXPECT_TRUE(w->isVisible()) << "the program stays open";
            EXPECT_TRUE(w->TemplateEditing);
            EXPECT_TRUE(uiOf(w).BtnEdit->isChecked());
            EXPECT_EQ(w->ConfigMode, 1);
            EXPECT_TRUE(uiOf(w).mTrybKonfig->isChecked());
            EXPECT_EQ(header(), QStringLiteral("Zmieniony"));
            EXPECT_TRUE(w->TemplateModified);
            EXPECT_TRUE(test_support::Snapshot(own) == before) << "the entry in the file's place is left as it was";

            // Saved elsewhere, the edits are there.
            const fs::path elsewhere = dir.path() / "kopia.rap";
            files.next = q(elsewhere);
            uiOf(w).BtnZapiszJako->click();
            EXPECT_EQ(storedHeader(elsewhere), "Zmieniony");
            fs::remove(elsewhere);
            b.undo(own);
            restart();
        }
    }
}

// A report tree that cannot be written when the program ends keeps the program open with the
// tree as it is in the window, whichever way the window is closed; once it can be written, the
// program ends with it saved. "Ścieżka..." does not leave such a tree for another folder either.
TEST_F(UnsavedWorkUiTest, ATreeThatCannotBeWrittenKeepsTheProgramOpen)
{
    const struct {
        const char* what;
        std::function<bool(TOknoGl*)> close; // whether the window closed
    } ends[] = {
        {"Koniec",
         [](TOknoGl* w) {
             uiOf(w).mKoniec->trigger();
             return !w->isVisible();
         }},
        {"the window's close box", [](TOknoGl* w) { return w->close(); }},
    };
    const fs::path tree = config / "raport.drz";
    for (const Blocker& b : blockers()) {
        for (const auto& e : ends) {
            SCOPED_TRACE(std::string(b.what) + ", " + e.what);
            writeTree("[WEZEL01]\r\nWName=Stara\r\n");
            start();
            w->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            uiOf(w).mTrybKonfig->trigger();
            uiOf(w).RapTree->setCurrentItem(uiOf(w).RapTree->topLevelItem(0));
            onModal = [](QDialog& d) {
                auto* g = dynamic_cast<TDlgRapgrp*>(&d);
                g->LabeledEdit1->setText(QStringLiteral("Nowa"));
                g->BtnOK->click();
                return d.result();
            };
            uiOf(w).NodeEditm->trigger();
            onModal = nullptr;
            ASSERT_TRUE(w->TreeModified);
            b.make(tree);
            const test_support::EntrySnapshot before = test_support::Snapshot(tree);
            messages.shown.clear();

            EXPECT_FALSE(e.close(w));
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Nie można zapisać drzewka raportów:")));
            EXPECT_TRUE(w->isVisible());
            EXPECT_TRUE(w->TreeModified);
            EXPECT_EQ(uiOf(w).RapTree->topLevelItem(0)->text(0), QStringLiteral("Nowa"));
            EXPECT_TRUE(test_support::Snapshot(tree) == before);

            b.undo(tree);
            EXPECT_TRUE(e.close(w));
            EXPECT_EQ(readReportTree(config).groups.at(0).name, "Nowa");
            restart();
        }
    }

    // In reporting mode, with the tree changed in configuration mode and not written.
    writeTree("[WEZEL01]\r\nWName=Stara\r\n");
    start();
    uiOf(w).mTrybKonfig->trigger();
    uiOf(w).RapTree->setCurrentItem(uiOf(w).RapTree->topLevelItem(0));
    uiOf(w).RapTree->topLevelItem(0)->setText(0, QStringLiteral("Nowa"));
    w->TreeModified = true;
    fs::remove(tree);
    fs::create_directories(tree / "x");
    uiOf(w).mTrybRaport->trigger();
    ASSERT_TRUE(w->TreeModified);
    const fs::path other = dir.path() / "Inna";
    fs::create_directories(other);
    nextFolder = q(other);
    const QString configDir = w->ConfigDir;
    messages.shown.clear();
    uiOf(w).BtnCfgDir->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Nie można zapisać drzewka raportów:")));
    EXPECT_TRUE(folderAsks.empty()) << "no other folder is offered";
    EXPECT_EQ(w->ConfigDir, configDir);
    EXPECT_EQ(uiOf(w).RapTree->topLevelItem(0)->text(0), QStringLiteral("Nowa"));
    fs::remove_all(tree);
}
