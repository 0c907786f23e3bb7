// The data module and alarm parts inside a real main window: what its 100 ms timer, its
// commands "Alarmy", "Zdarzenia", "Ekstrema..." and "Zapisz" do with them.
#include "kalvero/alarms/AlarmPart.h"
#include "kalvero/events/DataPart.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "common/archive/Archive.h"
#include "kalvero/alarms/AlarmBox.h"
#include "kalvero/alarms/WAlarms.h"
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
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

namespace kalvero {
namespace {

namespace fs = std::filesystem;

struct Folder : test_support::TempDir {
    Folder() : TempDir("alarm-parts") {}
};

class Messages final : public TMessageService {
public:
    int Show(QWidget*, const QString& title, const QString& text, MsgIcon, MsgButtons) override
    {
        titles.push_back(title);
        texts.push_back(text);
        return mrOk;
    }
    std::vector<QString> titles, texts;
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

    ProgramPartsTest()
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
        EXPECT_TRUE(SaveConfigFile(s, (program.path() / "Vavizoz.cfg").string(), DefaultPortRecords()));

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

    void Tick()
    {
        main->EvTimer();
        QApplication::processEvents();
        clock.advanceMs(100);
    }

    fs::path Data() const { return program.path() / "DANE"; }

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

TEST_F(ProgramPartsTest, DamagedMonthTableIsLoggedAndShownOnce)
{
    fs::create_directories(Data());
    std::ofstream(Data() / "D2024-03.DB") << std::string(8192, 'Z');
    SampleDue(clock.now());
    // The file that was there is checked on a thread of its own first; the sample waits.
    const std::string aside = "D2024-03.damaged-20240311-120000.DB";
    ASSERT_TRUE(test_support::WaitUntil(
        [&] {
            main->EvTimer(); // the clock stands: the moved file's name tells the time of the move
            QApplication::processEvents();
            return fs::exists(Data() / aside);
        },
        std::chrono::seconds(5)));
    clock.advanceMs(100);
    SampleDue(clock.now());
    Tick();
    EXPECT_EQ(Count(Data() / "D2024-03.DB", "D2024-03"), 3); // marker and both samples
    EXPECT_EQ(Count(program.path() / "Events.DB", "Events",
                    "WHERE Id = " + std::to_string(archive::kEventDamagedFile) + " AND Description = 'Uszkodzona tabela: " +
                        aside + "'"),
              1);
    EXPECT_EQ(main->HintText(), QString::fromStdString("Uszkodzona tabela D2024-03.DB przeniesiona do " + aside));
    EXPECT_TRUE(messages.texts.empty()); // not an outage: no box
    EXPECT_EQ(main->ArchiveStatus(), 3);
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
    // The history file that was there is checked on a thread of its own; the ticks take the
    // verdict (the clock stands, so the moved file's name tells the time of the move).
    ASSERT_TRUE(test_support::WaitUntil(
        [&] {
            main->EvTimer();
            QApplication::processEvents();
            return fs::exists(Data() / historyAside);
        },
        std::chrono::seconds(5)));
    QApplication::processEvents();
    EXPECT_TRUE(fs::exists(Data() / listAside));
    const QString listText = QString::fromStdString("Uszkodzona tabela alrtmp.DB przeniesiona do " + listAside);
    const QString historyText = QString::fromStdString("Uszkodzona tabela A2024-03.DB przeniesiona do " + historyAside);
    // One box or two, as the check's verdict comes within the same tick or later.
    EXPECT_EQ(QStringList(messages.texts.begin(), messages.texts.end()).join('\n'), listText + '\n' + historyText);
    EXPECT_EQ(main->HintText(), historyText);
    for (const std::string& aside : {historyAside, listAside})
        EXPECT_EQ(Count(program.path() / "Events.DB", "Events",
                        "WHERE Id = " + std::to_string(archive::kEventDamagedFile) +
                            " AND Description = 'Uszkodzona tabela: " + aside + "'"),
                  1)
            << aside;

    auto* alarm = static_cast<TAlarm*>(List(kKindAlarmList).FirstChild(0));
    alarm->SetState(1);
    alarm->SetFlags(zfChanged, 1);
    List(kKindAlarmList).SetFlags(zfChanged, 1);
    Tick();
    EXPECT_EQ(alarms.AlarmWindow()->CountLabel(), "1/1");
    EXPECT_EQ(Count(Data() / "alrtmp.DB", "alrtmp"), 1);
    EXPECT_EQ(Count(Data() / "A2024-03.DB", "A2024-03"), 2); // the program start, the alarm
    EXPECT_EQ(QStringList(messages.texts.begin(), messages.texts.end()).join('\n'), listText + '\n' + historyText);
}

TEST_F(ProgramPartsTest, AlarmEventsReachTheAlarmWindowAndItsHistory)
{
    auto* alarm = static_cast<TAlarm*>(List(kKindAlarmList).FirstChild(0));
    alarm->SetState(1);
    alarm->SetFlags(zfChanged, 1);
    List(kKindAlarmList).SetFlags(zfChanged, 1);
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

TEST_F(ProgramPartsTest, AlarmyWithoutAConfigurationMakesNoWindow)
{
    main->CloseConfig();
    ASSERT_EQ(alarms.AlarmWindow(), nullptr);
    const QStringList before = QDir::current().entryList(QDir::Files);
    for (int i = 0; i < 2; ++i)
        main->Action("OptionAlarm")->trigger();
    EXPECT_EQ(alarms.AlarmWindow(), nullptr);
    EXPECT_EQ(main->AlarmWindow(), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TWAlarms*>(w) && w->isVisible());
    // Nothing was opened in the working folder.
    EXPECT_EQ(QDir::current().entryList(QDir::Files), before);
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

    // "Tabela" and "Wykresy" bring a closed window back.
    table->parentWidget()->close();
    ASSERT_TRUE(table->parentWidget()->isHidden());
    main->Action("OptionTabela")->trigger();
    EXPECT_FALSE(table->parentWidget()->isHidden());
    trend->parentWidget()->close();
    main->Action("OptionChart")->trigger();
    EXPECT_FALSE(trend->parentWidget()->isHidden());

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
