// The event viewer: one month's alarm history with the Alarm table's texts, narrowed by kind
// and by alarms chosen by name, priority and group.
#include "raport/core/EventHistory.h"
#include "raport/ui/DlgAlarm.h"
#include "raport/ui/DlgFiltr.h"
#include "tests/raport_core/TreePages.h"
#include "tests/raport_ui/UiTestSupport.h"
#include "tests/support/DamagedFile.h"

namespace uitest {

namespace {

using archive::TimeMs;

TimeMs at(int day, int hour, int minute = 0) { return archive::daysToMs(platform::EncodeDateTime(2026, 3, day, hour, minute, 0, 0)); }

// Alarm history rows (Time, Id, Event) of a month, March 2026 unless said, in a folder.
void writeHistory(const fs::path& folder, const std::vector<std::array<int64_t, 3>>& rows,
                  archive::YearMonth month = {2026, 3})
{
    using namespace platform::tables;
    const std::string name = archive::alarmTableName(month);
    const TableLayout l = archive::alarmHistoryLayout(name);
    Database db;
    ASSERT_TRUE(openTableFile(db, folder / archive::tableFileName(name), Database::Mode::CreateAnew, &l)) << db.error();
    Appender a;
    ASSERT_TRUE(a.open(db, l)) << a.error();
    for (const auto& h : rows) {
        const Value v[] = {h[0], h[1], h[2]};
        ASSERT_TRUE(a.append(v)) << a.error();
    }
}

const std::vector<AlarmRow> kAlarms = {
    {0, 0, "System", "Reset", ""},        {1, 0, "System", "Set", ""},
    {2, 0, "System", "Ack", ""},          {10, 1, "Kotłownia", "Pompa", "Awaria pompy"},
    {11, 2, "Kotłownia", "Palnik", "Brak płomienia"}, {12, 2, "Hala", "O'Brien", "Drzwi pana O'Briena"},
    {13, 3, "Hala's", "Okno", ""},
};

class EventViewerTest : public RaportUiTest {
protected:
    void SetUp() override
    {
        RaportUiTest::SetUp();
        writeAlarmRows(data, kAlarms);
        writeHistory(data, {{at(1, 8), 10, 1}, {at(1, 9), 10, 2}, {at(2, 10), 11, 1}, {at(2, 11), 12, 1},
                            {at(3, 12), 13, 1}, {at(3, 13), 10, 0}, {at(4, 7), 12, 0}});
        std::ofstream(config / "raport.drz") << "[WEZEL01]\r\nWName=G\r\nR01Name=R\r\nR01File=r.rap\r\nR01Data="
                                             << data.string() << "/\r\n";
        ReportTemplate t;
        resetTemplate(t);
        writeTemplate("r.rap", t);
        start();
        select(uiOf(w).RapTree->topLevelItem(0)->child(0));
        uiOf(w).BtnAlarm->click();
        viewer = liveWindow<TDlgAlarm>("DlgAlarm");
        ASSERT_NE(viewer, nullptr);
    }
    std::vector<int64_t> shownIds() const
    {
        std::vector<int64_t> ids;
        for (const EventViewRow& r : viewer->rows())
            ids.push_back(r.Id);
        return ids;
    }
    void find(int day, int hour)
    {
        viewer->DatePicker->setValue(platform::EncodeDateTime(2026, 3, day, 0, 0, 0, 0));
        viewer->TimePicker->setValue(1.0 + hour / 24.0);
        viewer->ButtonOtworz->click();
    }
    TDlgAlarm* viewer = nullptr;
};

} // namespace

TEST_F(EventViewerTest, FilterChoicesSelectTheirRows)
{
    struct Case {
        const char* what;
        std::optional<std::vector<std::string>> names;
        std::optional<std::vector<int64_t>> priorities;
        std::optional<std::vector<std::string>> groups;
        std::vector<int64_t> ids;
        const char* text;
    };
    const Case cases[] = {
        {"two names", std::vector<std::string>{"Pompa", "Palnik"}, {}, {}, {10, 11}, "(Id=10 OR Id=11)"},
        {"a name with an apostrophe", std::vector<std::string>{"O'Brien"}, {}, {}, {12}, "(Id=12)"},
        {"a group with an apostrophe", {}, {}, std::vector<std::string>{"Hala's"}, {13}, "(Id=13)"},
        {"priority and group together", {}, std::vector<int64_t>{2}, std::vector<std::string>{"Hala"}, {12}, "(Id=12)"},
        {"priorities 1 and 2", {}, std::vector<int64_t>{1, 2}, {}, {10, 11, 12}, "(Id=10 OR Id=11 OR Id=12)"},
        {"nothing matches", std::vector<std::string>{"Pompa"}, std::vector<int64_t>{3}, {}, {}, "(Id=-1)"},
        {"names compare whole texts", std::vector<std::string>{"Pomp"}, {}, {}, {}, "(Id=-1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AlarmSelection s{c.names, c.priorities, c.groups};
        std::vector<int64_t> ids;
        std::string error;
        ASSERT_TRUE(matchingAlarmIds(data, s, ids, &error)) << error;
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(alarmFilterText(ids), c.text);
    }
    const std::pair<EventKinds, const char*> kinds[] = {
        {{true, true, true}, "(Event=0 OR Event=1 OR Event=2)"},
        {{false, false, true}, "(Event=-1 OR Event=-1 OR Event=2)"},
        {{false, false, false}, "(Event=-1 OR Event=-1 OR Event=-1)"},
    };
    for (const auto& [k, text] : kinds)
        EXPECT_EQ(kindFilterText(k), text);
    EXPECT_EQ(alarmMonthFileName({2009, 3}), "a2009-03.db");
}

// The filter's lists show every name whole, the longest the Alarm table holds included.
TEST_F(EventViewerTest, TheFilterShowsWholeNames)
{
    std::vector<AlarmRow> rows = kAlarms;
    rows.push_back({20, 1, "Węzeł cieplny główny", "Temperatura zasilani", "Za wysoka temperatura"});
    fs::remove(data / "Alarm.DB");
    writeAlarmRows(data, rows);
    ASSERT_TRUE(w->FillEventLists());
    int lists = 0;
    onModal = [&](QDialog& d) {
        for (const QListWidget* list : d.findChildren<QListWidget*>()) {
            ++lists;
            EXPECT_GT(list->count(), 0);
            EXPECT_GE(list->viewport()->width(), static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(0))
                << list->item(0)->text().toStdString();
        }
        return QDialog::Rejected;
    };
    viewer->ButtonFiltr->click();
    EXPECT_EQ(lists, 3);
}

TEST_F(EventViewerTest, FindLandsOnTheFirstEventAtOrAfterTheStartWithItsTexts)
{
    EXPECT_EQ(viewer->DBGrid1->rowCount(), 0); // empty until the first Znajdź
    find(2, 10);
    ASSERT_EQ(viewer->DBGrid1->rowCount(), 7);
    EXPECT_EQ(viewer->DBGrid1->currentRow(), 2);
    const EventViewRow& r = viewer->rows()[3];
    EXPECT_EQ(r.Eve, "Set");
    EXPECT_EQ(r.Group, "Hala");
    EXPECT_EQ(r.Name, "O'Brien");
    EXPECT_EQ(r.Descript, "Drzwi pana O'Briena");
    EXPECT_EQ(r.Pr, 2);
    EXPECT_EQ(viewer->DBGrid1->item(3, 0)->text(), QStringLiteral("Set"));
    EXPECT_EQ(viewer->DBGrid1->item(3, 1)->text(), QStringLiteral("2026-03-02 11:00:00"));
    expectColumnsFit(viewer->DBGrid1);
    savePicture(viewer, dir.path(), "raport-event-viewer.png", 400);
    find(2, 10); // the same minute as an event: that event
    EXPECT_EQ(viewer->DBGrid1->currentRow(), 2);
    find(4, 8); // after the last event: the last
    EXPECT_EQ(viewer->DBGrid1->currentRow(), 6);
    EXPECT_EQ(viewer->TableFilter, QStringLiteral("(Event=0 OR Event=1 OR Event=2)"));
    // The kind boxes shown are applied by Znajdź as well.
    viewer->CheckZal->setChecked(false);
    find(1, 0);
    EXPECT_EQ(shownIds(), (std::vector<int64_t>{10, 10, 12}));
    EXPECT_EQ(viewer->TableFilter, QStringLiteral("(Event=0 OR Event=-1 OR Event=2)"));
}

TEST_F(EventViewerTest, KindBoxesAndTheAlarmFilterNarrowTheMonth)
{
    find(1, 0);
    viewer->CheckWyl->click();
    viewer->CheckPot->click();
    EXPECT_EQ(shownIds(), (std::vector<int64_t>{10, 11, 12, 13}));
    // The filter dialog takes the main window's lists; "wybrane" starts from no item.
    TDlgFiltr* f = viewer->DlgFiltr;
    onModal = [&](QDialog& d) {
        EXPECT_EQ(&d, f);
        EXPECT_EQ(f->A.List->count(), 4);
        f->A.Wyb->click();
        EXPECT_TRUE(f->A.List->isEnabled());
        for (int i = 0; i < f->A.List->count(); ++i)
            if (f->A.List->item(i)->text() == QStringLiteral("O'Brien") ||
                f->A.List->item(i)->text() == QStringLiteral("Pompa"))
                f->A.List->item(i)->setCheckState(Qt::Checked);
        f->ButtonZastosuj->click();
        EXPECT_TRUE(viewer->CheckFiltr->isChecked());
        return int(QDialog::Accepted);
    };
    viewer->ButtonFiltr->click();
    EXPECT_EQ(viewer->AlarmFilter, QStringLiteral("(Id=10 OR Id=12)"));
    EXPECT_EQ(viewer->TableFilter, QStringLiteral("(Event=-1 OR Event=1 OR Event=-1)AND(Id=10 OR Id=12)"));
    EXPECT_EQ(shownIds(), (std::vector<int64_t>{10, 12}));
    viewer->CheckFiltr->click(); // off: the kinds alone
    EXPECT_EQ(shownIds(), (std::vector<int64_t>{10, 11, 12, 13}));

    // A selection that matches nothing: "(Id=-1)" and, applied, no row.
    onModal = [&](QDialog&) {
        f->P.Wyb->click();
        f->P.List->item(f->P.List->count() - 1)->setCheckState(Qt::Checked); // priority 3
        f->A.Wyb->click();
        f->A.List->item(0)->setCheckState(Qt::Checked); // O'Brien, priority 2
        f->ButtonOk->click();
        return int(QDialog::Accepted);
    };
    viewer->ButtonFiltr->click();
    EXPECT_EQ(viewer->AlarmFilter, QStringLiteral("(Id=-1)"));
    EXPECT_TRUE(viewer->rows().empty());
    EXPECT_FALSE(viewer->CheckFiltr->isChecked()); // OK leaves the box as it was

    // "wybrane" with nothing checked anywhere leaves the filter as it was (each showing checks
    // every item again, so the chosen lists are emptied first).
    onModal = [&](QDialog&) {
        EXPECT_TRUE(f->P.Wyb->isChecked()); // the choice persists
        EXPECT_EQ(f->P.List->item(0)->checkState(), Qt::Checked);
        f->A.Wyb->click();
        f->P.Wyb->click();
        f->ButtonOk->click();
        return int(QDialog::Accepted);
    };
    viewer->ButtonFiltr->click();
    EXPECT_EQ(viewer->AlarmFilter, QStringLiteral("(Id=-1)"));
}

TEST_F(EventViewerTest, MissingFilesAreNamedAndAnotherFolderBringsItsTexts)
{
    find(1, 0);
    ASSERT_EQ(viewer->rows().size(), 7u);
    messages.shown.clear();
    viewer->DatePicker->setValue(platform::EncodeDateTime(2026, 4, 1, 0, 0, 0, 0));
    viewer->ButtonOtworz->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Brak pliku alarmów.\n") + q(data) + "/a2026-04.db");
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Błąd"));
    EXPECT_EQ(viewer->rows().size(), 7u); // the previous month stays on view

    // Another report's folder: its own Alarm texts, not the first folder's.
    const fs::path other = dir.path() / "Inne";
    fs::create_directories(other);
    writeAlarmRows(other, {{10, 9, "Woda", "Zawór", "Zawór zamknięty"}});
    writeHistory(other, {{at(5, 5), 10, 1}});
    w->DataDir = q(other) + "/";
    find(5, 0);
    ASSERT_EQ(viewer->rows().size(), 1u);
    EXPECT_EQ(viewer->rows()[0].Name, "Zawór");
    EXPECT_EQ(viewer->rows()[0].Pr, 9);

    // A folder without an Alarm table.
    const fs::path bare = dir.path() / "Bez";
    fs::create_directories(bare);
    writeHistory(bare, {{at(5, 5), 10, 1}});
    w->DataDir = q(bare) + "/";
    messages.shown.clear();
    find(5, 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Nie można otworzyć pliku opisu zdarzeń.\n") + q(bare) + "/alarm.db");
}

// A month whose table is damaged where SQLite reads on without an error of its own (an entry of
// its (Time, Count) index read twice or one after a later one, its keys then out of order; one a
// millisecond off in a file spelled in lower case, the index then disagreeing with the rows) is
// named with why, by the file's name as it is on the disk alone, and nothing of it
// is shown: not the events read before the damage, not the month on view before. The boxes then
// act on nothing, and another month is found as before.
TEST_F(EventViewerTest, ADamagedMonthIsNamedAndNothingOfItIsShown)
{
    const fs::path april = data / "A2026-04.DB";
    const TimeMs aprilFirst = archive::YearMonth{2026, 4}.firstDay();
    std::vector<std::array<int64_t, 3>> history; // thousands: the index has leaves in the middle
    for (int i = 0; i < 5000; ++i)
        history.push_back({aprilFirst + i * archive::kMsPerMinute, 10 + i % 4, i % 3});
    // Cell 5 of the middle leaf of the index given the pointer of another cell; an entry of a
    // leaf in the middle of the index a millisecond off.
    const auto copyPointer = [](uint16_t from) {
        return [from](const fs::path& f) { return test_support::CopyCellPointer(f, 5, from); };
    };
    const struct {
        const char* what;
        const char* name; // the month's file as it lies on the disk
        std::function<bool(const fs::path&)> damage;
        const char* reason;
    } cases[] = {
        {"an index entry read twice", "A2026-04.DB", copyPointer(4),
         "tabeli A2026-04_key: klucze nie są uporządkowane"},
        {"an index entry after a later one", "A2026-04.DB", copyPointer(3),
         "tabeli A2026-04_key: klucze nie są uporządkowane"},
        {"an index entry's time a millisecond off, the file spelled in lower case", "a2026-04.db",
         [](const fs::path& f) {
             return testsupport::flipIndexField(f, testsupport::pageAt(f, "A2026-04_key", 1, true, 5), 20, 0, 1);
         },
         "indeks A2026-04_key nie zgadza się z wierszami tabeli A2026-04"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        find(1, 0);
        ASSERT_EQ(viewer->rows().size(), 7u);
        writeHistory(data, history, {2026, 4});
        const fs::path file = data / c.name;
        if (file != april)
            fs::rename(april, file);
        ASSERT_TRUE(c.damage(file));
        messages.shown.clear();
        viewer->DatePicker->setValue(platform::EncodeDateTime(2026, 4, 2, 0, 0, 0, 0));
        viewer->ButtonOtworz->click();
        ASSERT_EQ(messages.shown.size(), 1u);
        const QString text = messages.shown[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Nie można otworzyć pliku alarmów.\n") + q(file) +
                                    "\nUszkodzona tabela " + q(file) + " ("))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.reason))) << text.toStdString();
        const char* otherSpelling = file == april ? "a2026-04.db" : "A2026-04.DB";
        EXPECT_FALSE(text.contains(QString::fromUtf8(otherSpelling))) << text.toStdString();
        EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Błąd"));
        EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
        EXPECT_TRUE(viewer->rows().empty());
        EXPECT_EQ(viewer->DBGrid1->rowCount(), 0);
        viewer->CheckWyl->click();
        viewer->CheckWyl->click();
        EXPECT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(viewer->DBGrid1->rowCount(), 0);
        fs::remove(file);
    }
    // Equal times with their own Counts are a sound month, read whole.
    writeHistory(data, {{aprilFirst, 10, 1}, {aprilFirst, 11, 1}, {aprilFirst, 10, 2}}, {2026, 4});
    messages.shown.clear();
    viewer->ButtonOtworz->click();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(shownIds(), (std::vector<int64_t>{10, 11, 10}));
}

TEST_F(EventViewerTest, TheButtonOpensAndClosesTheViewer)
{
    EXPECT_TRUE(uiOf(w).BtnAlarm->isChecked());
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(viewer->isModal());
    uiOf(w).mZdarzenia->trigger(); // shown again, not a second one
    EXPECT_EQ(liveWindow<TDlgAlarm>("DlgAlarm"), viewer);
    viewer->ButtonZmk->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(uiOf(w).BtnAlarm->isChecked());
    EXPECT_EQ(liveWindow<TDlgAlarm>("DlgAlarm"), nullptr);
    uiOf(w).mZdarzenia->trigger();
    EXPECT_TRUE(uiOf(w).BtnAlarm->isChecked());
    ASSERT_NE(liveWindow<TDlgAlarm>("DlgAlarm"), nullptr);
    uiOf(w).BtnAlarm->click(); // released: the viewer goes
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(liveWindow<TDlgAlarm>("DlgAlarm"), nullptr);
}

} // namespace uitest
