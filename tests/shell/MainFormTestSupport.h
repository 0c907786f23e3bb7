#pragma once
// A main window on a temporary program folder, with every desktop service answered by the
// test, and helpers that write and read configurations and tables.
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QApplication>

#include <gtest/gtest.h>

#include "common/archive/Archive.h"
#include "kalvero/app/MainForm.h"
#include "kalvero/app/UsersDlg.h"
#include "kalvero/comm/Ports.h"
#include "kalvero/comm/Zadanie.h"
#include "kalvero/model/Average.h"
#include "kalvero/model/ConfigFile.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/datetime/Clock.h"
#include "platform/tables/Tables.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/Wait.h"

namespace kalvero::test {

inline void WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

inline std::vector<std::string> TopNames(TSystem& s)
{
    std::vector<std::string> names;
    for (TZmienna* o = s.FirstChild(0); o; o = o->Next())
        names.emplace_back(o->Name());
    return names;
}

// A configuration of the six fixed lists, a writable set-point in the values list with its
// values file, and an averages device on the internal list. Returns the names of
// its top-level objects.
inline std::vector<std::string> WriteTestConfig(const std::string& folder, const char* averageName = "Srednie")
{
    std::filesystem::create_directories(folder);
    TSystem s;
    s.Init();
    auto* values = static_cast<TSlownik*>(s.FindList(kKindValuesList));
    auto* setPoint = static_cast<TZmiennaNum*>(values->FindByType(0)->Clone());
    setPoint->SetName("Zadana");
    setPoint->id = 1;
    setPoint->SetFlags(zfWritable, 1);
    values->AddChild(setPoint);
    setPoint->Update(21.5);
    auto* average = new TAverage(0);
    average->SetName(averageName);
    average->id = 6;
    s.InsertAfter(average);
    EXPECT_TRUE(SaveConfigFile(s, folder + "/Vavizoz.cfg", DefaultPortRecords()));
    EXPECT_TRUE(s.SaveValues(folder + "/Exp.dat"));
    return TopNames(s);
}

inline std::vector<std::string> LoadedNames(const std::string& cfgPath, int* code = nullptr)
{
    TSystem s;
    s.Init();
    s.Clear();
    PortRecords ports = DefaultPortRecords();
    const int c = LoadConfigFile(s, cfgPath, ports);
    if (code)
        *code = c;
    return TopNames(s);
}

// (Id, User) of every row of an Events table, in order.
inline std::vector<std::pair<int, std::string>> EventRows(const std::string& programFolder)
{
    namespace tables = platform::tables;
    std::vector<std::pair<int, std::string>> rows;
    tables::Database db;
    if (!db.open(std::filesystem::path(programFolder) / "Events.DB", tables::Database::Mode::ReadOnly))
        return rows;
    tables::Statement st;
    if (!db.prepare("SELECT \"Id\", \"User\" FROM \"Events\" ORDER BY rowid", st))
        return rows;
    while (st.step() == tables::Statement::Step::Row)
        rows.emplace_back(static_cast<int>(st.int64At(0)), std::string(st.textAt(1)));
    return rows;
}

// The descriptions (UTF-8) of the events of that number, in order.
inline std::vector<std::string> EventTexts(const std::filesystem::path& programFolder, int id)
{
    namespace tables = platform::tables;
    std::vector<std::string> texts;
    tables::Database db;
    tables::Statement st;
    if (!db.open(programFolder / "Events.DB", tables::Database::Mode::ReadOnly) ||
        !db.prepare("SELECT \"Description\" FROM \"Events\" WHERE \"Id\" = ? ORDER BY rowid", st))
        return texts;
    st.bind(1, int64_t(id));
    while (st.step() == tables::Statement::Step::Row)
        texts.emplace_back(st.textAt(0));
    return texts;
}

// Waits up to two seconds for a condition of the polling thread.
template <class F> bool WaitFor(F condition)
{
    return test_support::WaitUntil(condition, std::chrono::seconds(2));
}

class MainFormFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!Ports.Constructed())
            ConstructPorts();
    }

    TShellEnvironment Env()
    {
        TShellEnvironment env;
        env.messages = &messages;
        env.dialogs = &dialogs;
        env.folders = &folders;
        env.processes = &processes;
        env.clock = &clock;
        env.programFolder = program.qpath();
        env.executableFolder = executables.qpath();
        return env;
    }

    // Builds the main window and the users dialog in the program's order; `ini` becomes
    // Kalvero.ini unless empty.
    void Build(const std::string& ini = {})
    {
        if (!ini.empty())
            WriteText(program / "Kalvero.ini", ini);
        main = std::make_unique<TMainForm>(system, shellParts.value_or(parts.Parts()), Env());
        parts.Attach(*main);
        users = new TUsersDlg(program.qpath(), main->Settings().usersKey, messages, main.get());
        main->SetUsersDialog(users);
    }

    // Build, then the first show; returns once the event log found there is checked and open,
    // as a program that has settled after its start.
    void Start(const std::string& ini = {})
    {
        Build(ini);
        main->FormShow();
        test_support::WaitUntil([&] { return !parts.dm.EventsChecking(); }, std::chrono::seconds(10));
    }

    // The tree's top-level names.
    std::vector<std::string> Tree() { return TopNames(system); }

    std::vector<QString> MessageTexts() const
    {
        std::vector<QString> texts;
        for (const auto& m : messages.shown)
            texts.push_back(m.text);
        return texts;
    }

    TempFolder program;
    // Stands in for the folder of the running executable (the programs that come with Kalvero).
    TempFolder executables;
    FakeMessages messages;
    FakeDialogs dialogs;
    FakeFolders folders;
    FakeProcesses processes;
    platform::ManualClock clock{46000.5};
    RecordingParts parts{clock};
    // The parts the main window is built with; every part of `parts` when not set.
    std::optional<TShellParts> shellParts;
    TSystem system;
    std::unique_ptr<TMainForm> main;
    TUsersDlg* users = nullptr; // owned by main
};

} // namespace kalvero::test
