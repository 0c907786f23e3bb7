// The event filter lists of the template page "Zdarzenia": filled from the Alarm table of the
// report's data folder, and the "wszystkie" / "wybrane" pairs.
#include "UiTestSupport.h"

#include <QListWidget>
#include <QRadioButton>

using namespace uitest;

namespace {

// Collects the item texts of a list in display order; with checkedOnly it keeps only items whose
// state is Qt::Checked, so an empty result means no item is checked or the list is empty.
QStringList items(const QListWidget* l, bool checkedOnly = false)
{
    QStringList s;
    for (int i = 0; i < l->count(); ++i)
        if (!checkedOnly || l->item(i)->checkState() == Qt::Checked)
            s << l->item(i)->text();
    return s;
}

} // namespace

TEST_F(RaportUiTest, EventListsComeFromTheAlarmTableAndFollowTheirRadioButtons)
{
    {
        // Writes a fresh Alarm table into the data folder inside its own block, so the Database
        // and Appender are destroyed before the window opens the same file.
        const platform::tables::TableLayout l = archive::alarmLayout();
        platform::tables::Database db;
        ASSERT_TRUE(platform::tables::openTableFile(db, data / "Alarm.DB", platform::tables::Database::Mode::CreateAnew, &l));
        platform::tables::Appender a;
        ASSERT_TRUE(a.open(db, l));
        // Rows are (Id, priority, group, name). The lists expected below leave out the row of
        // priority 0 in group "System", so "Set", "0" and "System" are never listed.
        const std::tuple<int64_t, int64_t, const char*, const char*> rows[] = {
            {1, 0, "System", "Set"}, {10, 3, "Kotłownia", "Pompa"}, {11, 10, "Hala", "Drzwi"}, {12, 2, "Hala", "Brama"}};
        for (const auto& [id, pr, g, n] : rows) {
            const platform::tables::Value v[] = {id, pr, std::string_view(g), std::string_view(n), std::string_view("")};
            ASSERT_TRUE(a.append(v));
        }
    }
    start();
    w->DataDir = q(data);
    ASSERT_TRUE(w->FillEventLists());
    EXPECT_EQ(items(uiOf(w).FilterA.List, true), (QStringList{"Brama", "Drzwi", "Pompa"}));
    // Priorities are compared as strings, so "10" sorts before "2" and "3", not after them.
    EXPECT_EQ(items(uiOf(w).FilterP.List, true), (QStringList{"10", "2", "3"})) << "sorted as texts";
    EXPECT_EQ(items(uiOf(w).FilterG.List, true), (QStringList{"Hala", "Kotłownia"}));

    // Cleared first so that the radio click alone is shown to mark the template as changed.
    w->TemplateModified = false;
    uiOf(w).FilterP.Wyb->click();
    EXPECT_TRUE(uiOf(w).FilterP.List->isEnabled());
    EXPECT_TRUE(items(uiOf(w).FilterP.List, true).isEmpty()) << "wybrane starts from no item";
    EXPECT_TRUE(w->TemplateModified);
    // One item checked by hand under "wybrane", then "wszystkie" must check every item again and
    // disable the list.
    uiOf(w).FilterP.List->item(0)->setCheckState(Qt::Checked);
    uiOf(w).FilterP.Wszy->click();
    EXPECT_FALSE(uiOf(w).FilterP.List->isEnabled());
    EXPECT_EQ(items(uiOf(w).FilterP.List, true), (QStringList{"10", "2", "3"}));

    // A folder without the Alarm table: the message names it, the lists stay empty.
    const fs::path other = dir.path() / "Inne";
    // An existing but empty folder, so the failure comes from the missing Alarm table and not from
    // a missing folder.
    fs::create_directories(other);
    w->DataDir = q(other);
    // Emptied so that the count of one below belongs to this FillEventLists call only.
    messages.shown.clear();
    EXPECT_FALSE(w->FillEventLists());
    ASSERT_EQ(messages.shown.size(), 1u);
    // The message names the file in lower case as "alarm.db", even though the file written above
    // is spelled "Alarm.DB".
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Nie można otworzyć pliku opisu alarmów.\n") + q(other) +
                                          QStringLiteral("/alarm.db\nUstaw ścieżkę dostępu i ponownie uruchom aplikację."));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Błąd"));
    // All three lists are emptied, including those filled from the first folder.
    EXPECT_EQ(uiOf(w).FilterA.List->count() + uiOf(w).FilterP.List->count() + uiOf(w).FilterG.List->count(), 0);
}
