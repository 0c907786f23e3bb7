// The data module and alarm parts inside a real main window: what its 100 ms timer, its
// commands "Alarmy", "Zdarzenia", "Ekstrema..." and "Zapisz" do with them.
#include "kalvero/alarms/AlarmPart.h"
#include "kalvero/events/DataPart.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "common/archive/Archive.h"
#include "kalvero/alarms/AlarmBox.h"
#include "kalvero/alarms/WAlarms.h"
#include "kalvero/archive/TableFiles.h"
#include "kalvero/app/MainForm.h"
#include "kalvero/comm/Ports.h"
#include "kalvero/comm/Zadanie.h"
#include "kalvero/events/FormEvents.h"
#include "kalvero/frame/TickMessage.h"
#include "kalvero/model/Alarm.h"
#include "kalvero/model/ArchiveTrigger.h"
#include "kalvero/model/ConfigFile.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/PortRecord.h"
#include "kalvero/model/System.h"
#include "kalvero/screens/ScreenPart.h"
#include "kalvero/views/ReloadFlags.h"
#include "kalvero/views/Tabele.h"
#include "kalvero/views/ViewPart.h"
#include "kalvero/views/Wykresy.h"
#include "platform/datetime/Clock.h"
#include "platform/datetime/DateTime.h"
#include "platform/tables/Tables.h"
#include "tests/support/DamagedFile.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"
#include "tests/alarm_ui/ModalDeadline.h"

namespace kalvero {
namespace {

namespace fs = std::filesystem;

struct Folder : test_support::TempDir {
    Folder() : TempDir("alarm-parts") {}
};

class Messages final : public TMessageService {
public:
    int Show(QWidget* parent, const QString& title, const QString& text, MsgIcon, MsgButtons) override
    {
        titles.push_back(title);
        texts.push_back(text);
        return modal ? modal(parent, text) : mrOk;
    }
    std::vector<QString> titles, texts;
    // Set: the box is a real modal one, run by this.
    std::function<int(QWidget*, const QString&)> modal;
};

class Dialogs final : public TDialogRunner {
public:
    int Exec(QDialog& dialog) override
    {
        if (onExec)
            onExec(dialog);
        return QDialog::Accepted;
    }
    std::function<void(QDialog&)> onExec;
};

// These tests need no links: no server sockets, no DDE service name.
class NoLinks final : public TLinkPart {
public:
    void CreateDdeServer() override {}
    bool HasDdeServer() const override { return false; }
    void DdeStart() override {}
    void DdeStop() override {}
    void DdeFreeItems() override {}
    void FreeDdeServer() override {}
    void OpenDdeClientLinks() override {}
    void CloseDdeClientLinks() override {}
    void PollDdeClientLinks(double) override {}
    std::string StartTcpServer(std::string_view) override { return {}; }
    void OpenTcpClients() override {}
    void CloseTcpClients() override {}
};

int64_t Count(const fs::path& file, const std::string& table, const std::string& where = "")
{
    platform::tables::Database db;
    if (!db.open(file, platform::tables::Database::Mode::ReadOnly))
        return -1;
    platform::tables::Statement st;
    if (!db.prepare("SELECT count(*) FROM \"" + table + "\" " + where, st) ||
        st.step() != platform::tables::Statement::Step::Row)
        return -1;
    return st.int64At(0);
}

class ProgramPartsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!Ports.Constructed())
            ConstructPorts();
    }

    // withConfig false: the program starts without a configuration.
    explicit ProgramPartsTest(bool withConfig = true)
        : clock(platform::EncodeDateTime(2024, 3, 11, 12, 0, 0, 0)), data(clock, tickMessage), alarms(clock, tickMessage),
          views(clock)
    {
        // A configuration with one archive trigger (id 4) and one alarm (id 0) in the program
        // folder.
        TSystem s;
        s.Init();
        auto* trigger = new TZmiennaA();
        trigger->id = 4;
        trigger->SetName("Moc");
        trigger->unit = "kW";
        static_cast<TSlownik*>(s.FindList(kKindArchiveList))->AddChild(trigger);
        auto* alarm = new TAlarm();
        alarm->id = 0;
        alarm->SetName("Awaria");
        alarm->priority = 2;
        static_cast<TSlownik*>(s.FindList(kKindAlarmList))->AddChild(alarm);
        std::string table = "LRow=2\r\nLCol=2\r\nw0k0=Moc\r\nw0k1=$Archive.Moc";
        s.FindList(kKindTableList)->FirstChild(0)->ConfigText(table, 0);
        std::string trend = "zX=0:10\r\nk0=$Archive.Moc";
        s.FindList(kKindTrendList)->FirstChild(0)->ConfigText(trend, 0);
        if (withConfig) {
            EXPECT_TRUE(SaveConfigFile(s, (program.path() / "Vavizoz.cfg").string(), DefaultPortRecords()));
        }

        TShellEnvironment env;
        env.messages = &messages;
        env.dialogs = &dialogs;
        env.clock = &clock;
        env.programFolder = QString::fromStdString(program.path().string());
        TShellParts parts;
        parts.data = &data;
        parts.alarms = &alarms;
        parts.links = &links;
        parts.screens = &screens;
        parts.views = &views;
        main = std::make_unique<TMainForm>(system, parts, env);
        tickMessage.Attach(*main);
        data.Attach(*main);
        alarms.Attach(*main);
        views.Attach(*main);
        main->FormShow();
        // The test plays the polling thread.
        main->Zadanie()->Stop();
    }

    ~ProgramPartsTest() override
    {
        main.reset();
    }

    TSlownik& List(int32_t kind) { return *static_cast<TSlownik*>(system.FindList(kind)); }

    void SampleDue(double value_time)
    {
        TZmienna* t = List(kKindArchiveList).FirstChild(0);
        t->SetTimeStamp(value_time);
        t->SetFlags(zfValid, 1);
        List(kKindArchiveList).SetFlags(zfValid, 1);
    }

    // The first alarm of the list set, as a pass over its conditions leaves it.
    TAlarm* RaiseFirstAlarm()
    {
        auto* alarm = static_cast<TAlarm*>(List(kKindAlarmList).FirstChild(0));
        alarm->SetState(1);
        alarm->SetFlags(zfChanged, 1);
        List(kKindAlarmList).SetFlags(zfChanged, 1);
        return alarm;
    }

    void Tick()
    {
        main->EvTimer();
        QApplication::processEvents();
        clock.advanceMs(100);
    }

    fs::path Data() const { return program.path() / "DANE"; }

    // Opens the configuration again with its table `file` of the data folder damaged, what
    // earlier cases set aside of that table gone and no message yet.
    void ReopenWithDamagedTable(const char* file, void (*damage)(const fs::path&))
    {
        main->CloseConfig();
        messages.texts.clear();
        const std::string aside = fs::path(file).stem().string() + ".damaged";
        for (const auto& entry : fs::directory_iterator(Data()))
            if (entry.path().filename().string().starts_with(aside))
                fs::remove_all(entry.path());
        damage(Data() / file);
        main->OpenConfig(QString::fromStdString((program.path() / "Vavizoz.cfg").string()));
        main->Zadanie()->Stop(); // the test plays the polling thread
    }

    Folder program;
    platform::ManualClock clock;
    Messages messages;
    Dialogs dialogs;
    TTickMessage tickMessage;
    TDataModulePart data;
    TAlarmWindowPart alarms;
    NoLinks links;
    TScreenWindowsPart screens;
    TViewWindowsPart views;
    TSystem system;
    std::unique_ptr<TMainForm> main;
};

TEST_F(ProgramPartsTest, TimerWritesTheArchiveAndTheStatusFollows)
{
    EXPECT_EQ(main->ArchiveStatus(), kArchiveNone);
    SampleDue(clock.now());
    Tick();
    EXPECT_EQ(Count(Data() / "D2024-03.DB", "D2024-03"), 2); // marker and sample
    EXPECT_EQ(Count(Data() / "D2024-03.DB", "D2024-03", "WHERE Id = -1"), 1);
    EXPECT_EQ(main->ArchiveStatus(), 2);
    EXPECT_EQ(main->StartMarker(), 0);
    // The start event was logged when the window was first shown.
    EXPECT_EQ(Count(program.path() / "Events.DB", "Events", "WHERE Id = 1"), 1);

    List(kKindArchiveList).SetFlags(zfDisabled, 1);
    Tick();
    EXPECT_EQ(main->ArchiveStatus(), kArchiveDisabled);
}

TEST_F(ProgramPartsTest, ArchiveOutageIsShownOnceAfterTheTick)
{
    fs::remove_all(Data());
    std::ofstream(Data()) << "not a folder";
    for (int i = 0; i < 5; ++i) {
        SampleDue(clock.now());
        Tick();
        clock.advanceMs(2000); // past each retry delay
    }
    EXPECT_EQ(main->ArchiveStatus(), kArchiveError);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.titles[0], "Tamsor Kalvero");
    // The list's state change became the archive list's event (id 2 + 100, set).
    auto* w = alarms.AlarmWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Tables().Rows().size(), 1u);
    EXPECT_EQ(w->Tables().Rows()[0].id, 102);
    EXPECT_EQ(w->Tables().Rows()[0].event, kEventSet);
}

// A message posted at start (a table's salvage) while the alarm window, shown by the first
// alarm, counts its list and asks whether Esc is held: the box opens once the tick is over,
// timers run while it is open and Enter closes it.
TEST_F(ProgramPartsTest, BoxPostedWhileTheAlarmWindowCountsOpensAfterTheCountAndCloses)
{
    test_support::ModalDeadline deadline(std::chrono::seconds(10));
    bool inTick = false;
    bool openedInTick = false;
    int ticksWhileOpen = 0;
    int answer = -1;
    messages.modal = [&](QWidget* parent, const QString& text) {
        openedInTick = inTick;
        QMessageBox box(parent);
        box.setText(text);
        box.setStandardButtons(QMessageBox::Ok);
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (++ticksWhileOpen == 3)
                QTest::keyClick(&box, Qt::Key_Return);
        });
        timer.start(1);
        answer = box.exec();
        return mrOk;
    };

    tickMessage.Show(QStringLiteral("przeniesione do nowej tabeli"));
    RaiseFirstAlarm();
    inTick = true;
    main->EvTimer();
    inTick = false;
    ASSERT_TRUE(alarms.AlarmWindow() && alarms.AlarmWindow()->isVisible());

    EXPECT_TRUE(test_support::WaitUntil([&] { return answer != -1; }, std::chrono::seconds(20),
                                        [] { QApplication::processEvents(QEventLoop::AllEvents, 20); }));
    EXPECT_FALSE(deadline.Passed()) << "the box could not be closed";
    EXPECT_EQ(answer, QMessageBox::Ok);
    EXPECT_FALSE(openedInTick) << "not in the middle of the count";
    EXPECT_GE(ticksWhileOpen, 3);
    EXPECT_EQ(messages.texts, (std::vector<QString>{"przeniesione do nowej tabeli"}));
    EXPECT_EQ(alarms.AlarmWindow()->CountLabel(), "1/1");
}

// The failures told within one tick share one box, each on its line and once; a failure told
// after the box is a box of its own.
TEST_F(ProgramPartsTest, FailuresOfOneTickShareOneBox)
{
    tickMessage.Show("pierwszy");
    tickMessage.Show("drugi");
    tickMessage.Show("pierwszy");
    EXPECT_TRUE(messages.texts.empty()) << "not from inside the tick";
    QApplication::processEvents();
    tickMessage.Show("trzeci");
    QApplication::processEvents();
    EXPECT_EQ(messages.texts, (std::vector<QString>{"pierwszy\ndrugi", "trzeci"}));
}

// A month's table damaged in one page, of the data or of the alarm history: the rows that can
// still be read go into the new table (the history's with their Count values), and the move is
// told with their count in a box, on the status bar and in the event log.
TEST_F(ProgramPartsTest, DamagedMonthTableKeepsItsReadableRowsAndIsTold)
{
    constexpr int kOldRows = 20000;
    const archive::TimeMs first = archive::msOf(2024, 3, 1);
    constexpr int64_t kStep = 10'000; // ms between the old rows
    struct Case {
        const char* table;
        bool (*damage)(const fs::path&); // one page of rows, not of the history's index
        const char* oldRows;             // the old rows as they were written (a condition on the table)
        int64_t newRows;                 // rows of this run
    };
    const std::string sameAsWritten = "Time = " + std::to_string(first) + " + (Count - 1) * " + std::to_string(kStep);
    const Case cases[] = {
        // The start marker and the sample.
        {"D2024-03", test_support::DamageMiddlePage, "Id = 4", 2},
        // The program start; the old rows keep their Count, so their times still follow it.
        {"A2024-03", test_support::DamageMiddleRowPage, sameAsWritten.c_str(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const bool history = c.table[0] == 'A';
        const fs::path file = Data() / (std::string(c.table) + ".DB");
        if (history)
            main->CloseConfig();
        messages.texts.clear();
        messages.titles.clear();
        fs::create_directories(Data());
        for (const char* companion : {"", "-wal", "-shm"})
            fs::remove(file.string() + companion);
        {
            const platform::tables::TableLayout layout =
                history ? archive::alarmHistoryLayout(c.table) : archive::dataTableLayout(c.table);
            platform::tables::Database db;
            ASSERT_TRUE(platform::tables::openTableFile(db, file, platform::tables::Database::Mode::Create, &layout));
            const std::string fields = history ? "Time, Id, Event" : "Time, Id, Result";
            ASSERT_TRUE(db.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                std::to_string(kOldRows - 1) + ") INSERT INTO \"" + c.table + "\" (" + fields +
                                ") SELECT " + std::to_string(first) + " + i * " + std::to_string(kStep) + ", " +
                                (history ? "1000 + i % 7, i % 3" : "4, i") + " FROM n"))
                << db.error();
        }
        ASSERT_TRUE(c.damage(file));
        test_support::LogCapture log("kalvero.archive");
        if (history) {
            main->OpenConfig(QString::fromStdString((program.path() / "Vavizoz.cfg").string()));
            main->Zadanie()->Stop(); // the test plays the polling thread
        } else {
            SampleDue(clock.now());
        }
        // The file that was there is checked on a thread of its own first, then its rows are
        // carried on another; this run's rows wait for neither in the data, for both in the
        // history (whose Count goes on after the rows carried).
        const std::string aside = std::string(c.table) + ".damaged-20240311-120000.DB";
        ASSERT_TRUE(test_support::WaitUntil(
            [&] {
                main->EvTimer(); // the clock stands: the moved file's name tells the time of the move
                QApplication::processEvents();
                return !messages.texts.empty();
            },
            std::chrono::seconds(20)));
        const std::string old = "WHERE Time < " + std::to_string(archive::msOf(2024, 3, 11));
        const int64_t carried = Count(file, c.table, old);
        EXPECT_GT(carried, kOldRows - 400) << "one page holds about two hundred rows";
        EXPECT_LT(carried, kOldRows);
        EXPECT_EQ(Count(file, c.table, old + " AND " + c.oldRows), carried) << "the rows as they were";
        EXPECT_TRUE(test_support::WaitUntil(
            [&] {
                main->EvTimer();
                return Count(file, c.table) == carried + c.newRows;
            },
            std::chrono::seconds(20)))
            << Count(file, c.table) << " rows, " << carried << " carried";
        if (history) {
            EXPECT_EQ(Count(file, c.table, "WHERE Id = 10 AND Count > " + std::to_string(kOldRows)), 1);
        }
        // The page of rows lost is told too.
        const QString text = QString::fromStdString("Uszkodzona tabela " + std::string(c.table) +
                                                    ".DB przeniesiona do " + aside +
                                                    "; odczytane wiersze przeniesione do nowej tabeli: " +
                                                    std::to_string(carried) + ", nieodczytanych stron: 1");
        EXPECT_EQ(log.warnings, 1) << "the log says it once";
        EXPECT_EQ(QString::fromStdString(log.last), '"' + text + '"');
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0], text);
        EXPECT_EQ(messages.titles[0], "Tamsor Kalvero");
        EXPECT_EQ(main->HintText(), text);
        EXPECT_EQ(Count(program.path() / "Events.DB", "Events",
                        "WHERE Id = " + std::to_string(archive::kEventDamagedFile) +
                            " AND Description = 'Uszkodzona tabela: " + aside + "'"),
                  1);
        EXPECT_TRUE(fs::is_regular_file(Data() / aside)); // kept for recovery
        Tick();
        EXPECT_EQ(messages.texts.size(), 1u) << "told once";
    }
}

// A damaged, unreadable or foreign Alarm table found at start is moved aside and built again
// from the loaded configuration; one that only lacks rows of the configuration is rebuilt in
// place. Either way the user is told, and the alarm window opens with the alarm's texts when the
// alarm comes.
TEST_F(ProgramPartsTest, DamagedAlarmTableIsBuiltAgainFromTheConfiguration)
{
    struct Case {
        const char* what;
        void (*damage)(const fs::path& file);
        const char* told; // the box's text; %1 the moved file's name
    };
    const Case cases[] = {
        {"text", [](const fs::path& f) { std::ofstream(f, std::ios::trunc) << "not a database\n"; },
         "Uszkodzona tabela Alarm.DB przeniesiona do %1; tabelę zbudowano od nowa z konfiguracji"},
        {"other columns",
         [](const fs::path& f) {
             fs::remove(f);
             platform::tables::Database db;
             ASSERT_TRUE(db.open(f, platform::tables::Database::Mode::Create));
             ASSERT_TRUE(db.exec("CREATE TABLE \"Alarm\" (Nr INTEGER, Tekst TEXT)"));
         },
         "Uszkodzona tabela Alarm.DB przeniesiona do %1; tabelę zbudowano od nowa z konfiguracji"},
        {"a folder",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_directories(f);
         },
         "Nie można otworzyć pliku Alarm.DB (w miejscu pliku jest folder); przeniesiony do %1; tabelę "
         "zbudowano od nowa z konfiguracji"},
        {"a symlink loop",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_symlink("Alarm.DB", f);
         },
         "Nie można otworzyć pliku Alarm.DB (pętla dowiązań symbolicznych; wskazywało na Alarm.DB); przeniesiony do "
         "%1; tabelę zbudowano od nowa z konfiguracji"},
        {"only the fixed rows, as a data folder of another configuration",
         [](const fs::path& f) {
             platform::tables::Database db;
             ASSERT_TRUE(db.open(f, platform::tables::Database::Mode::ReadWrite));
             ASSERT_TRUE(db.exec("DELETE FROM \"Alarm\" WHERE Id >= 100"));
         },
         "Tabela Alarm.DB nie zawierała wszystkich wierszy konfiguracji: zbudowano ją od nowa"}};
    int64_t logged[2] = {}; // the event log's rows so far of a rebuild in place, of a move
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::LogCapture log("kalvero.alarms");
        ReopenWithDamagedTable("Alarm.DB", c.damage);
        QApplication::processEvents();
        const std::string aside = "Alarm.damaged-20240311-120000.DB";
        const bool moved = !QString(c.told).startsWith("Tabela");
        EXPECT_EQ(entryExists(Data() / aside), moved);
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0], QString::fromUtf8(c.told).replace("%1", QString::fromStdString(aside)));
        EXPECT_EQ(QString::fromStdString(log.last), messages.texts[0]) << "the log says what was done";
        EXPECT_EQ(main->HintText(), messages.texts[0]);
        // Every row of the configuration: 0, 1, 2, 10, the hundred ports, the archive list, the alarm.
        EXPECT_TRUE(fs::is_regular_file(Data() / "Alarm.DB"));
        EXPECT_EQ(Count(Data() / "Alarm.DB", "Alarm"), 4 + 100 + 1 + 1);
        EXPECT_EQ(Count(program.path() / "Events.DB", "Events",
                        "WHERE Id = " + std::to_string(archive::kEventDamagedFile) + " AND Description = '" +
                            (moved ? "Uszkodzona tabela: " + aside : std::string("Tabela Alarm.DB zbudowana od nowa")) +
                            "'"),
                  ++logged[moved]);

        TWAlarms* w = alarms.AlarmWindow();
        ASSERT_NE(w, nullptr);
        w->hide();
        TAlarm* alarm = RaiseFirstAlarm();
        main->EvTimer();
        QApplication::processEvents();
        EXPECT_TRUE(w->isVisible());
        ASSERT_EQ(w->Tables().Rows().size(), 1u);
        EXPECT_EQ(w->Tables().Rows()[0].name, "Awaria");
        EXPECT_EQ(w->Tables().Rows()[0].pr, 2);
        alarm->SetState(0);
    }
}

// A damaged Variable table (garbage, a bad header, a table of other fields) is moved aside and
// built again from the archive list, and the user is told; so is one of no bytes, which holds no
// table (and nothing to keep: it is removed).
TEST_F(ProgramPartsTest, DamagedVariableTableIsBuiltAgain)
{
    const std::string aside = "Variable.damaged-20240311-120000.DB";
    struct Case {
        const char* what;
        void (*damage)(const fs::path& file);
        std::string told, logged; // the box's text and the event log's
    };
    const std::string moved = "Uszkodzona tabela Variable.DB przeniesiona do " + aside +
                              "; tabelę zbudowano od nowa z konfiguracji";
    const Case cases[] = {
        {"garbage", [](const fs::path& f) { test_support::OverwriteWithGarbage(f); }, moved,
         "Uszkodzona tabela: " + aside},
        {"a bad header",
         [](const fs::path& f) {
             std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
             io.seekp(0);
             io << "SQLite format 9";
         },
         moved, "Uszkodzona tabela: " + aside},
        {"other columns",
         [](const fs::path& f) {
             fs::remove(f);
             platform::tables::Database db;
             ASSERT_TRUE(db.open(f, platform::tables::Database::Mode::Create));
             ASSERT_TRUE(db.exec("CREATE TABLE \"Variable\" (Nazwa TEXT)"));
         },
         moved, "Uszkodzona tabela: " + aside},
        {"no bytes", [](const fs::path& f) { std::ofstream(f, std::ios::trunc); },
         "Pusty plik Variable.DB (0 bajtów) usunięto; tabelę zbudowano od nowa z konfiguracji",
         "Pusty plik tabeli usunięty: Variable.DB"}};
    std::map<std::string, int64_t> logged; // the event log's rows so far of each text (the clock stands)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReopenWithDamagedTable("Variable.DB", c.damage);
        main->EvTimer();
        QApplication::processEvents();
        EXPECT_EQ(fs::exists(Data() / aside), c.told == moved);
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0], QString::fromStdString(c.told));
        EXPECT_EQ(Count(Data() / "Variable.DB", "Variable"), 1);
        EXPECT_EQ(Count(Data() / "Variable.DB", "Variable", "WHERE Id = 4 AND Name = 'Moc' AND Unit = 'kW'"), 1);
        EXPECT_EQ(Count(program.path() / "Events.DB", "Events",
                        "WHERE Id = " + std::to_string(archive::kEventDamagedFile) + " AND Description = '" +
                            c.logged + "'"),
                  ++logged[c.logged]);
    }
}

// A symlink loop or a link to nothing in place of any table Kalvero writes is not taken for a
// missing file: the link is moved aside, the file named in Polish with the reason and where the
// link went, and a new table is made. A link that comes back to its own name would lead to that
// new table once moved: it is set aside as a link to itself and what it said is told.
TEST_F(ProgramPartsTest, LinkLoopsAndDanglingLinksInPlaceOfTablesAreTold)
{
    enum class When { EventsOpen, ConfigOpen, Archive };
    struct Table {
        const char* file;
        When when; // the Events table is in the program folder, the others in the data folder
    };
    const Table tables[] = {{"Events.DB", When::EventsOpen}, {"A2024-03.DB", When::ConfigOpen},
                            {"alrtmp.DB", When::ConfigOpen}, {"Alarm.DB", When::ConfigOpen},
                            {"Variable.DB", When::ConfigOpen}, {"D2024-03.DB", When::Archive}};
    const char* loop = "pętla dowiązań symbolicznych";
    struct Link {
        const char* what;
        const char* target; // "%F" the table's file name, "%P" its full path
        const char* ring;   // a second link the first goes through, back to the table's name
        const char* reason;
        bool toOwnName;
    };
    const Link links[] = {{"a link to itself", "%F", nullptr, loop, true},
                          {"a link to its own full path", "%P", nullptr, loop, true},
                          {"a loop through another link", "ring.DB", "ring.DB", loop, true},
                          {"a link to nothing", "nowhere/x.DB", nullptr,
                           "dowiązanie symboliczne do nieistniejącego pliku", false}};
    for (const Table& table : tables) {
        for (const Link& link : links) {
            SCOPED_TRACE(std::string(table.file) + ": " + link.what);
            const fs::path folder = table.when == When::EventsOpen ? program.path() : Data();
            const fs::path file = folder / table.file;
            const std::string stem = fs::path(table.file).stem().string();
            const std::string aside = stem + ".damaged-20240311-120000.DB";
            if (table.when == When::ConfigOpen)
                main->CloseConfig();
            fs::remove_all(folder / aside);
            for (const char* companion : {"", "-wal", "-shm"})
                fs::remove(file.string() + companion);
            std::string target = link.target;
            if (target == "%F")
                target = table.file;
            else if (target == "%P")
                target = file.string();
            fs::create_symlink(target, file);
            if (link.ring)
                fs::create_symlink(table.file, folder / link.ring);
            messages.texts.clear();
            if (table.when == When::EventsOpen) {
                data.OpenEvents(program.path());
            } else if (table.when == When::ConfigOpen) {
                main->OpenConfig(QString::fromStdString((program.path() / "Vavizoz.cfg").string()));
                main->Zadanie()->Stop();
            } else {
                SampleDue(clock.now());
            }
            const QString told = QString::fromStdString(
                "Nie można otworzyć pliku " + std::string(table.file) + " (" + link.reason +
                (link.toOwnName ? "; wskazywało na " + target : std::string()) + "); przeniesiony do " + aside);
            EXPECT_TRUE(test_support::WaitUntil(
                [&] {
                    main->EvTimer(); // the clock stands: the moved file's name tells the time
                    QApplication::processEvents();
                    for (const QString& text : messages.texts)
                        if (text.split('\n').filter(told).size() == 1)
                            return true;
                    return false;
                },
                std::chrono::seconds(5)))
                << QStringList(messages.texts.begin(), messages.texts.end()).join('|').toStdString();
            EXPECT_TRUE(fs::is_symlink(folder / aside));
            EXPECT_EQ(fs::read_symlink(folder / aside), link.toOwnName ? fs::path(aside) : fs::path(target));
            EXPECT_TRUE(fs::is_regular_file(file)) << "a new table in its place";
            std::error_code ec;
            EXPECT_FALSE(fs::equivalent(folder / aside, file, ec)) << "what is set aside never leads to it";
            EXPECT_GE(Count(file, stem), 0) << "the new table is there to read";
            EXPECT_FALSE(fs::exists(folder / "nowhere"));
            if (link.ring)
                fs::remove(folder / link.ring);
        }
    }
    // The event log made anew after its link still logs.
    data.LogEvent(3, "Jan", "Zalogowany");
    data.CloseTables();
    EXPECT_EQ(Count(program.path() / "Events.DB", "Events", "WHERE Id = 3"), 1);
}

// A table that has become a file of no bytes holds nothing to keep: it is removed and a new
// table takes the rows. A month's archive or alarm history or the event log suddenly empty is
// news to the user: told once, with the file's name, in the log and in the event log; the Alarm
// table, built again from the configuration as the Variable table is, in a box and on the status
// bar too. (The alarm list is made anew at each opening: see the next test.)
TEST_F(ProgramPartsTest, EmptyTableFilesAreToldOnce)
{
    enum class When { Archive, ConfigOpen, EventsOpen };
    struct Case {
        const char* file;
        When when;
        bool rebuilt; // from the configuration
    };
    // The month's table first: no sample has opened it yet.
    const Case cases[] = {{"D2024-03.DB", When::Archive, false},
                          {"A2024-03.DB", When::ConfigOpen, false},
                          {"Events.DB", When::EventsOpen, false},
                          {"Alarm.DB", When::ConfigOpen, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path folder = c.when == When::EventsOpen ? program.path() : Data();
        const fs::path file = folder / c.file;
        if (c.when == When::ConfigOpen)
            main->CloseConfig();
        fs::create_directories(Data());
        for (const char* companion : {"", "-wal", "-shm"})
            fs::remove(file.string() + companion);
        std::ofstream(file, std::ios::trunc).close();
        ASSERT_EQ(fs::file_size(file), 0u);
        messages.texts.clear();
        test_support::LogCapture log("kalvero.archive");
        if (c.when == When::EventsOpen) {
            data.OpenEvents(program.path());
        } else if (c.when == When::ConfigOpen) {
            main->OpenConfig(QString::fromStdString((program.path() / "Vavizoz.cfg").string()));
            main->Zadanie()->Stop(); // the test plays the polling thread
        }
        for (int tick = 0; tick < 5; ++tick) {
            if (c.when == When::Archive)
                SampleDue(clock.now());
            Tick();
        }
        const QString text = QString::fromStdString(std::string("Pusty plik ") + c.file + " (0 bajtów) usunięto" +
                                                    (c.rebuilt ? "; tabelę zbudowano od nowa z konfiguracji" : ""));
        EXPECT_EQ(log.warnings, 1) << "told once: " << log.last;
        EXPECT_EQ(QString::fromStdString(log.last).remove('"').toStdString(), text.toStdString());
        EXPECT_EQ(QStringList(messages.texts.begin(), messages.texts.end()).join('\n').toStdString(),
                  c.rebuilt ? text.toStdString() : "");
        EXPECT_EQ(main->HintText() == text, c.rebuilt);
        EXPECT_EQ(Count(program.path() / "Events.DB", "Events",
                        "WHERE Id = " + std::to_string(archive::kEventDamagedFile) +
                            " AND Description = 'Pusty plik tabeli usunięty: " + c.file + "'"),
                  1);
        EXPECT_GT(fs::file_size(file), 0u) << "a new table in its place";
        EXPECT_GE(Count(file, fs::path(c.file).stem().string()), c.when == When::Archive ? 5 : 0);
        EXPECT_FALSE(entryExists(folder / (fs::path(c.file).stem().string() + ".damaged-20240311-120000.DB")));
    }
}

// The current alarm list is made anew whenever a configuration opens: what a kill left of it (a
// file of no bytes, or the list cut short as it was made, beside the journal of its making) held
// nothing of any run and is replaced without a word: no box, no log line, no event log row.
TEST_F(ProgramPartsTest, ALeftOverAlarmListIsReplacedWithoutAWord)
{
    const struct {
        const char* what;
        std::string bytes; // of alrtmp.DB
        bool journal;      // an alrtmp.DB-journal beside it
    } cases[] = {{"a file of no bytes", "", false},
                 {"a file of no bytes beside its journal", "", true},
                 {"a list cut short beside its journal", std::string(4096, 'Z'), true}};
    const fs::path list = Data() / "alrtmp.DB";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        main->CloseConfig();
        for (const char* companion : {"", "-wal", "-shm", "-journal"})
            fs::remove(list.string() + companion);
        std::ofstream(list, std::ios::binary | std::ios::trunc) << c.bytes;
        if (c.journal)
            std::ofstream(list.string() + "-journal", std::ios::binary | std::ios::trunc) << std::string(512, '\0');
        const int64_t logged = Count(program.path() / "Events.DB", "Events",
                                     "WHERE Id = " + std::to_string(archive::kEventDamagedFile));
        messages.texts.clear();
        test_support::LogCapture log("kalvero.archive");
        main->OpenConfig(QString::fromStdString((program.path() / "Vavizoz.cfg").string()));
        main->Zadanie()->Stop(); // the test plays the polling thread
        for (int tick = 0; tick < 5; ++tick)
            Tick();
        EXPECT_EQ(log.warnings, 0) << log.last;
        EXPECT_TRUE(messages.texts.empty()) << messages.texts.front().toStdString();
        EXPECT_NE(main->HintText().left(10), QStringLiteral("Pusty plik"));
        EXPECT_EQ(Count(program.path() / "Events.DB", "Events",
                        "WHERE Id = " + std::to_string(archive::kEventDamagedFile)),
                  logged);
        EXPECT_EQ(Count(list, "alrtmp"), 0) << "a fresh, empty list";
        EXPECT_FALSE(fs::exists(list.string() + "-journal"));
        for (const auto& entry : fs::directory_iterator(Data()))
            EXPECT_EQ(entry.path().filename().string().find(".damaged-"), std::string::npos) << entry.path();
        EXPECT_EQ(alarms.AlarmWindow()->CountLabel(), "0/0");

        RaiseFirstAlarm();
        Tick();
        EXPECT_EQ(alarms.AlarmWindow()->CountLabel(), "1/1");
        EXPECT_EQ(Count(list, "alrtmp"), 1);
    }
}

// Damaged alarm tables found when a configuration opens are moved aside and a new history and
// list take the events; the user is told in Polish in a box, the status bar and the event log.
TEST_F(ProgramPartsTest, DamagedAlarmTablesAreMovedAsideAndTold)
{
    main->CloseConfig();
    for (const char* file : {"A2024-03.DB", "alrtmp.DB"})
        std::ofstream(Data() / file, std::ios::trunc) << std::string(8192, 'Z');
    main->OpenConfig(QString::fromStdString((program.path() / "Vavizoz.cfg").string()));
    const std::string historyAside = "A2024-03.damaged-20240311-120000.DB";
    const std::string listAside = "alrtmp.damaged-20240311-120000.DB";
    // The history file that was there is checked on a thread of its own, and what can be read
    // of it carried on another; the ticks take the verdict and the end of the carrying, which
    // tells the move (the clock stands, so the moved file's name tells the time of the move).
    ASSERT_TRUE(test_support::WaitUntil(
        [&] {
            main->EvTimer();
            QApplication::processEvents();
            return QStringList(messages.texts.begin(), messages.texts.end())
                .join('\n')
                .contains(QString::fromStdString(historyAside));
        },
        std::chrono::seconds(5)));
    EXPECT_TRUE(fs::exists(Data() / historyAside));
    QApplication::processEvents();
    EXPECT_TRUE(fs::exists(Data() / listAside));
    const QString listText = QString::fromStdString("Uszkodzona tabela alrtmp.DB przeniesiona do " + listAside);
    // A file of garbage has no rows to carry.
    const QString historyText = QString::fromStdString("Uszkodzona tabela A2024-03.DB przeniesiona do " + historyAside +
                                                       "; odczytane wiersze przeniesione do nowej tabeli: 0");
    // One box or two, as the check's verdict comes within the same tick or later.
    EXPECT_EQ(QStringList(messages.texts.begin(), messages.texts.end()).join('\n'), listText + '\n' + historyText);
    EXPECT_EQ(main->HintText(), historyText);
    for (const std::string& aside : {historyAside, listAside})
        EXPECT_EQ(Count(program.path() / "Events.DB", "Events",
                        "WHERE Id = " + std::to_string(archive::kEventDamagedFile) +
                            " AND Description = 'Uszkodzona tabela: " + aside + "'"),
                  1)
            << aside;

    RaiseFirstAlarm();
    Tick();
    EXPECT_EQ(alarms.AlarmWindow()->CountLabel(), "1/1");
    EXPECT_EQ(Count(Data() / "alrtmp.DB", "alrtmp"), 1);
    EXPECT_EQ(Count(Data() / "A2024-03.DB", "A2024-03"), 2); // the program start, the alarm
    EXPECT_EQ(QStringList(messages.texts.begin(), messages.texts.end()).join('\n'), listText + '\n' + historyText);
}

TEST_F(ProgramPartsTest, AlarmEventsReachTheAlarmWindowAndItsHistory)
{
    RaiseFirstAlarm();
    Tick();
    TWAlarms* w = alarms.AlarmWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(main->AlarmWindow(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->CountLabel(), "1/1");
    EXPECT_EQ(Count(Data() / "A2024-03.DB", "A2024-03", "WHERE Id = 1000 AND Event = 1"), 1);
    EXPECT_EQ(Count(Data() / "A2024-03.DB", "A2024-03", "WHERE Id = 10"), 1);

    // A mode switch closes the pop-up (shown only when [Alarms] asks for it).
    alarms.AlarmBox().ShowAlarm("x", {}, false);
    main->SetEditMode(1);
    EXPECT_FALSE(alarms.AlarmBox().isVisible());
}

TEST_F(ProgramPartsTest, CommandsOfTheOptionsMenu)
{
    alarms.AlarmWindow()->hide();
    main->Action("OptionAlarm")->trigger();
    EXPECT_TRUE(alarms.AlarmWindow()->isVisible());

    int rows = -1;
    QString title;
    dialogs.onExec = [&](QDialog& d) {
        auto* form = qobject_cast<TFormEvents1*>(&d);
        ASSERT_NE(form, nullptr);
        title = form->windowTitle();
        rows = form->Grid()->model()->rowCount();
    };
    main->Action("OptionEvent")->trigger();
    EXPECT_EQ(title, "Zdarzenia");
    EXPECT_EQ(rows, 1); // the program start

    SampleDue(clock.now());
    Tick();
    main->Action("OptionExt")->trigger();
    ASSERT_FALSE(messages.texts.empty());
    EXPECT_TRUE(messages.texts.back().startsWith("Data File: ")) << messages.texts.back().toStdString();
    EXPECT_TRUE(messages.texts.back().contains(QString::fromUtf8("Record count: 2 ,"))) << messages.texts.back().toStdString();
}

TEST_F(ProgramPartsTest, SavingRebuildsTheVariableAndAlarmTables)
{
    main->Zapisz1Click();
    EXPECT_EQ(Count(Data() / "Variable.DB", "Variable", "WHERE Id = 4 AND Unit = 'kW'"), 1);
    // 0, 1, 2, 10, the hundred ports, the archive list and the alarm.
    EXPECT_EQ(Count(Data() / "Alarm.DB", "Alarm"), 4 + 100 + 1 + 1);
    EXPECT_EQ(Count(Data() / "Alarm.DB", "Alarm", "WHERE Id = 1000 AND Pr = 2 AND Name = 'Awaria'"), 1);
}

class WithoutConfigurationTest : public ProgramPartsTest {
protected:
    WithoutConfigurationTest() : ProgramPartsTest(false) {}
};

// "Alarmy" with no configuration open shows the alarm window, empty, and writes no table
// anywhere: the data folder is not made before the configuration is saved. Events wait for it.
TEST_F(WithoutConfigurationTest, AlarmyShowsAnEmptyAlarmWindow)
{
    ASSERT_FALSE(main->DataFolderReady());
    ASSERT_EQ(alarms.AlarmWindow(), nullptr);
    // Tables and folders of tables, in the working folder and the program folder.
    auto tables = [](const QDir& dir) {
        return dir.entryList({QStringLiteral("*.DB"), QStringLiteral("*.db"), QStringLiteral("DANE")}, QDir::AllEntries)
            .join(QLatin1Char(' '))
            .toStdString();
    };
    const QDir programDir(QString::fromStdString(program.path().string()));
    const std::string workingBefore = tables(QDir::current());
    const std::string programBefore = tables(programDir);
    auto alarmWindows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<TWAlarms*>(w) ? 1 : 0;
        return n;
    };

    main->Action("OptionAlarm")->trigger();
    TWAlarms* w = alarms.AlarmWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(main->AlarmWindow(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Lista alarmów"));
    EXPECT_EQ(w->Grid()->model()->rowCount(), 0);
    EXPECT_EQ(w->CountLabel(), "0/0");

    // A list's state changed: nothing is written, the window stays empty.
    List(kKindArchiveList).SetFlags(zfChanged, 1);
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_EQ(w->Grid()->model()->rowCount(), 0);
    EXPECT_EQ(w->CountLabel(), "0/0");

    // Closed, it is only hidden; "Alarmy" shows the same window again.
    w->close();
    EXPECT_FALSE(w->isVisible());
    main->Action("OptionAlarm")->trigger();
    EXPECT_EQ(alarms.AlarmWindow(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(alarmWindows(), 1);

    EXPECT_EQ(tables(QDir::current()), workingBefore);
    EXPECT_EQ(tables(programDir), programBefore);
}

TEST_F(ProgramPartsTest, TableAndTrendWindowsFollowTheMainWindowsCommands)
{
    auto* table = qobject_cast<TTabele*>(main->TableWindow());
    auto* trend = qobject_cast<TWykresy*>(main->TrendWindow());
    ASSERT_NE(table, nullptr);
    ASSERT_NE(trend, nullptr);
    EXPECT_TRUE(main->Action("OptionTabela")->isEnabled());
    EXPECT_EQ(table->TabControl2()->count(), 1);
    ASSERT_NE(table->CellObject(0, 1), nullptr);
    EXPECT_EQ(trend->Sampler().Histories().size(), 1u);

    // Closing only minimises; "Tabela" and "Wykresy" bring the window back, its content shown.
    auto shown = [](QWidget* w) {
        return !w->isHidden() && !w->parentWidget()->isHidden() && !w->parentWidget()->isMinimized();
    };
    table->parentWidget()->close();
    ASSERT_FALSE(shown(table));
    main->Action("OptionTabela")->trigger();
    EXPECT_TRUE(shown(table));
    trend->parentWidget()->close();
    ASSERT_FALSE(shown(trend));
    main->Action("OptionChart")->trigger();
    EXPECT_TRUE(shown(trend));

    // Edit mode: the grid shows the definition; "Zapisz Tabelę" stores what was typed.
    main->SetEditMode(1);
    ASSERT_EQ(table->StringGrid1()->item(0, 1)->text(), "$Archive.Moc");
    table->StringGrid1()->item(1, 0)->setText(QStringLiteral("Nowy"));
    main->Action("EditSaveTab")->trigger();
    std::string text;
    system.FindList(kKindTableList)->FirstChild(0)->ConfigText(text, 1);
    EXPECT_NE(text.find("w1k0=Nowy\r\n"), std::string::npos);

    // "Uaktualnij" rebuilds both windows from the tree; a definition rewritten by a dialog
    // (which asks the window to reload it) wins over the designer's grid.
    std::string other = "LRow=1\r\nLCol=1\r\nw0k0=Inna";
    system.FindList(kKindTableList)->FirstChild(0)->ConfigText(other, 0);
    DefinitionReloadFlags |= kReloadTableDefinition;
    main->Action("EditUpdate")->trigger();
    DefinitionReloadFlags = 0;
    EXPECT_EQ(table->StringGrid1()->rowCount(), 1);
    EXPECT_EQ(table->StringGrid1()->item(0, 0)->text(), "Inna");
}

} // namespace
} // namespace kalvero
