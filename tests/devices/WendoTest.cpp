// The Wendo event-log download against a scripted concentrator on the simulated line, writing
// into a temporary configuration folder that the sqlite3 shell reads back.
#include <bit>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "common/archive/Archive.h"
#include "kalvero/archive/AlarmTables.h"
#include "kalvero/archive/DataModule.h"
#include "kalvero/archive/EventDispatch.h"
#include "kalvero/comm/Ports.h"
#include "kalvero/devices/DeviceArchive.h"
#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/Wendo.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "kalvero/strings/Strings.h"
#include "platform/ansi/Cp1250.h"
#include "platform/datetime/Clock.h"
#include "platform/datetime/DateTime.h"
#include "tests/devices/SimSlave.h"
#include "tests/devices/TcpSlave.h"
#include "tests/support/SocketSettings.h"
#include "tests/support/TempDir.h"

namespace kalvero {
namespace {

namespace fs = std::filesystem;
using devtest::Bytes;
using devtest::Fault;

std::string Ansi(const char* utf8) { return platform::utf8ToCp1250(utf8); }

// The device's seconds count of a wall-clock time: five hours ahead of UTC, all year.
int64_t DeviceSeconds(int y, int mo, int d, int h, int mi, int s = 0)
{
    const archive::TimeMs epoch = archive::msOf(1970, 1, 1);
    return (archive::msOf(y, mo, d, h, mi, s) - epoch) / 1000 + 5 * 3600;
}

struct Record {
    uint16_t id;
    int64_t seconds;
    uint32_t bits; // the value word: float bits, or a 32-bit count
};
Record Float(uint16_t id, int64_t seconds, float v) { return {id, seconds, std::bit_cast<uint32_t>(v)}; }

// Answers the identification, takes the commands at 4200 and serves one scripted reply block
// per read of 4204; with the script used up it answers "no records".
struct Concentrator {
    std::deque<std::vector<Record>> replies;
    std::deque<int> counts; // the record-register count to claim instead of the true one
    std::vector<std::pair<int, uint32_t>> commands;

    void Attach(devtest::SimSlave& s)
    {
        s.slaveId = 117;
        s.onRequest = [this](devtest::SimSlave& slave, const devtest::Request& r) {
            if (r.function == 3 && r.reg == 4204)
                Serve(slave);
            if (r.function == 16 && r.reg == 4200 && r.data.size() == 8)
                commands.emplace_back(r.data[0] << 8 | r.data[1],
                                      uint32_t(r.data[2]) << 24 | r.data[3] << 16 | r.data[4] << 8 | r.data[5]);
        };
    }
    void Serve(devtest::SimSlave& s)
    {
        for (int reg = 4204; reg < 4256; ++reg)
            s.holding[reg] = 0;
        if (replies.empty())
            return;
        const std::vector<Record> recs = replies.front();
        replies.pop_front();
        s.holding[4204] = 1;
        s.holding[4205] = uint16_t(5 * recs.size());
        if (!counts.empty()) {
            s.holding[4205] = uint16_t(counts.front());
            counts.pop_front();
        }
        int reg = 4206;
        for (const Record& r : recs) {
            s.holding[reg++] = r.id;
            s.holding[reg++] = uint16_t(uint64_t(r.seconds) >> 16);
            s.holding[reg++] = uint16_t(r.seconds);
            s.holding[reg++] = uint16_t(r.bits >> 16);
            s.holding[reg++] = uint16_t(r.bits);
        }
    }
};

// sqlite3 shell output of a query on a table file, one line per row.
std::string Query(const fs::path& file, const std::string& sql)
{
    return test_support::CommandOutput("sqlite3 -separator ' ' '" + file.string() + "' '" + sql + "' 2>&1");
}

std::string Rows(const fs::path& folder, int year, int month)
{
    const std::string name = archive::dataTableName({year, month});
    const fs::path file = folder / archive::tableFileName(name);
    if (!fs::exists(file))
        return "(none)";
    return Query(file, "SELECT Time, Id, Result FROM \"" + name + "\" ORDER BY Time, Id");
}

std::string Row(archive::TimeMs t, int id, const char* result)
{
    return std::to_string(t) + " " + std::to_string(id) + " " + result + "\n";
}

struct WendoRig {
    devtest::SimRig rig;
    devtest::SimSlave& slave;
    Concentrator device;
    fs::path root;
    std::unique_ptr<TWendo> dev;

    explicit WendoRig(const char* name = "Koncentrator") : slave(rig.AddSlave(0))
    {
        root = fs::temp_directory_path() / ("wendo-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        fs::remove_all(root);
        fs::create_directories(root);
        SetDeviceArchiveRoot(root);
        rig.clock.set(platform::EncodeDateTime(2026, 3, 20, 12, 0, 0, 0));
        device.Attach(slave);
        dev = std::make_unique<TWendo>(name, "Archiwum koncentratora Wendo");
        dev->port = 0;
        dev->SetPeriod(60);
        for (int id : {1, 2}) {
            TRegisterRow row{id, 1, "k", "", 1, 0, nullptr, 0, 0};
            dev->AddChild(new TZmiennaNum(row, 1));
        }
    }
    ~WendoRig()
    {
        SetDeviceArchiveRoot({});
        fs::remove_all(root);
    }
    fs::path Folder() const { return root / "Koncentrator"; }

    // Steps until one download has run to its end (back at idle); the states seen.
    std::vector<int> Download()
    {
        std::vector<int> states;
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(rig.Step(*dev), 0);
            states.push_back(dev->DownloadState());
            if (states.size() > 1 && dev->DownloadState() == TWendo::Idle)
                break;
        }
        return states;
    }
    std::string Read(int index)
    {
        std::string text, second;
        dev->ReadParam(index, text, &second);
        return text;
    }
    static inline int serial = 0;
};

// Writes rows into a month's table of the folder as an earlier download would have.
void Seed(const fs::path& folder, archive::YearMonth m, std::vector<std::pair<archive::TimeMs, int>> rows)
{
    fs::create_directories(folder);
    archive::DataTableWriter w;
    ASSERT_TRUE(w.open(folder, m));
    for (auto [t, id] : rows)
        ASSERT_TRUE(w.append(t, id, 1.5));
    w.close();
}

TEST(Wendo, NewDeviceSendsTheStartCommandsAndAppendsEveryRecord)
{
    WendoRig w;
    const int64_t t = DeviceSeconds(2026, 3, 20, 10, 0);
    w.device.replies = {{Float(1, t, 1.5f), Float(2, t, 2.5f), Float(1, t + 60, 3.25f)}};
    const std::vector<int> states = w.Download();
    // Idle to start, start to reading, one read with records, one whose status announces none,
    // finished, idle.
    EXPECT_EQ(states, (std::vector<int>{TWendo::Start, TWendo::Reading, TWendo::Reading, TWendo::Finished,
                                        TWendo::Idle}));
    EXPECT_EQ(w.device.commands, (std::vector<std::pair<int, uint32_t>>{{2, 0}, {5, 0}}));
    // The command block ends with 50.
    for (const devtest::Request& q : w.slave.log)
        if (q.function == 16 && q.reg == 4200) {
            EXPECT_EQ(q.count, 4);
            EXPECT_EQ(q.data[6], 0);
            EXPECT_EQ(q.data[7], 50);
        }
    const archive::TimeMs at = archive::msOf(2026, 3, 20, 10, 0);
    EXPECT_EQ(Rows(w.Folder(), 2026, 3), Row(at, 1, "1.5") + Row(at, 2, "2.5") + Row(at + 60000, 1, "3.25"));
    EXPECT_EQ(w.dev->CommState(), kCommOk);
    // The last row written, as the parameter tree shows it.
    EXPECT_EQ(w.Read(101), "3");
    EXPECT_EQ(w.Read(102), "2026-03-20 10:01:00");
    EXPECT_EQ(w.Read(103), "1");
    EXPECT_EQ(w.Read(104), "3.25");

    // The next download waits one period and then sends command 5 alone.
    w.device.commands.clear();
    EXPECT_EQ(w.rig.Step(*w.dev), 0);
    EXPECT_EQ(w.dev->DownloadState(), TWendo::Idle);
    w.rig.Wait(60);
    w.Download();
    EXPECT_EQ(w.device.commands, (std::vector<std::pair<int, uint32_t>>{{5, 0}}));
}

TEST(Wendo, RecordCases)
{
    const int64_t t = DeviceSeconds(2026, 3, 20, 10, 0);
    const archive::TimeMs at = archive::msOf(2026, 3, 20, 10, 0);
    // The spring change: 07:00 UTC on 2026-03-08; records at 01:30 and 02:30 of the fixed zone.
    const int64_t spring = DeviceSeconds(2026, 3, 8, 1, 30);
    struct Case {
        const char* name;
        std::deque<std::vector<Record>> replies;
        std::deque<int> counts;
        std::string rows; // of March 2026
        const char* count;
    };
    const std::vector<Case> cases = {
        {"t, t, t+60 on channels 1, 2, 1 make two groups",
         {{Float(1, t, 1), Float(2, t, 2), Float(1, t + 60, 3)}},
         {},
         Row(at, 1, "1.0") + Row(at, 2, "2.0") + Row(at + 60000, 1, "3.0"),
         "3"},
        {"an id that no channel has is counted and writes nothing",
         {{Float(7, t, 1), Float(1, t, 2)}},
         {},
         Row(at, 1, "2.0"),
         "1"},
        {"a value of 1e20 writes no row for its channel",
         {{Float(1, t, 1e20f), Float(2, t, 2)}},
         {},
         Row(at, 2, "2.0"),
         "1"},
        {"a time group split over two replies writes all its rows",
         {{Float(1, t, 1)}, {Float(2, t, 2), Float(1, t + 60, 3)}},
         {},
         Row(at, 1, "1.0") + Row(at, 2, "2.0") + Row(at + 60000, 1, "3.0"),
         "3"},
        {"the hour after the spring change follows the hour before it",
         {{Float(1, spring, 1)}, {Float(1, spring + 3600, 2)}},
         {},
         Row(archive::msOf(2026, 3, 8, 1, 30), 1, "1.0") + Row(archive::msOf(2026, 3, 8, 2, 30), 1, "2.0"),
         "2"},
        {"a count past the reply block is cut to the records it holds",
         {{Float(1, t, 1), Float(1, t + 60, 2)}},
         {200},
         Row(at, 1, "1.0") + Row(at + 60000, 1, "2.0"),
         "2"},
        {"a count of a record and a half reads one record",
         {{Float(1, t, 1), Float(1, t + 60, 2)}},
         {7},
         Row(at, 1, "1.0"),
         "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WendoRig w;
        w.device.replies = c.replies;
        w.device.counts = c.counts;
        w.Download();
        EXPECT_EQ(Rows(w.Folder(), 2026, 3), c.rows);
        EXPECT_EQ(w.Read(101), c.count);
        EXPECT_EQ(w.dev->TableError(), "");
    }
}

TEST(Wendo, NewestTableTwoMonthsOld)
{
    WendoRig w;
    const archive::TimeMs last = archive::msOf(2026, 1, 31, 23, 0);
    Seed(w.Folder(), {2026, 1}, {{last - 60000, 1}, {last, 1}, {last, 2}});
    // A table of an older month is not the newest.
    Seed(w.Folder(), {2025, 12}, {{archive::msOf(2025, 12, 1), 5}});
    const int64_t t = DeviceSeconds(2026, 1, 31, 23, 0);
    w.device.replies = {{Float(1, t - 60, 9), Float(1, t, 9), Float(2, t, 9), Float(1, t + 3600, 4)}};
    w.Download();
    // Only command 5: the tables already hold rows.
    EXPECT_EQ(w.device.commands, (std::vector<std::pair<int, uint32_t>>{{5, 0}}));
    // Older records are read but not appended; the same time meets the unique key and is
    // skipped; the newer one goes into its own month.
    EXPECT_EQ(Rows(w.Folder(), 2026, 1), Row(last - 60000, 1, "1.5") + Row(last, 1, "1.5") + Row(last, 2, "1.5"));
    EXPECT_EQ(Rows(w.Folder(), 2026, 2), Row(archive::msOf(2026, 2, 1, 0, 0), 1, "4.0"));
    EXPECT_EQ(w.Read(101), "4");
    EXPECT_EQ(w.Read(102), "2026-02-01 00:00:00");
    EXPECT_EQ(w.dev->TableError(), "");
    EXPECT_EQ(w.dev->CommState(), kCommOk);

    // A clone starts again without the facts and looks them up anew.
    std::unique_ptr<TZmienna> copy(w.dev->Clone());
    auto* c = dynamic_cast<TWendo*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Last().time, 0);
    EXPECT_EQ(c->Last().id, -2);
    EXPECT_NE(c->FindById(2), nullptr);
}

TEST(Wendo, FailuresAreReported)
{
    struct Case {
        const char* name;
        uint8_t id;
        std::deque<Fault> faults;
        size_t reads; // of the reply block
    };
    const std::vector<Case> cases = {
        {"identification 99", 99, {}, 0},
        {"no answer to the identification", 117, {Fault::Silent}, 0},
        // The identification and the commands 2 and 5 are answered.
        {"no answer to the reads", 117,
         {Fault::None, Fault::None, Fault::None, Fault::Silent, Fault::Silent, Fault::Silent}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WendoRig w;
        w.slave.slaveId = c.id;
        w.slave.faults = c.faults;
        w.dev->SetCommState(kCommOk);
        w.dev->SetFlags(zfChanged, 0);
        w.device.replies = {{Float(1, DeviceSeconds(2026, 3, 20, 10, 0), 1)}};
        const std::vector<int> states = w.Download();
        EXPECT_EQ(devtest::ReadBlocks(w.slave.log, {3}).size(), c.reads);
        EXPECT_EQ(states.back(), TWendo::Idle);
        EXPECT_EQ(w.dev->CommState(), kCommNoLink);
        EXPECT_TRUE(w.dev->TestFlags(zfChanged));
        // Retried one period later; an answering device is communicating again.
        w.slave.slaveId = 117;
        w.slave.faults.clear();
        w.dev->SetFlags(zfChanged, 0);
        w.rig.Wait(60);
        w.Download();
        EXPECT_EQ(w.dev->CommState(), kCommOk);
        EXPECT_TRUE(w.dev->TestFlags(zfChanged));
    }
}

// Events of the dispatcher go into the alarm history, as the alarm window writes them.
struct HistorySink : TAlarmEventSink {
    explicit HistorySink(TAlarmTables& t) : tables(t) {}
    void AlarmEvent(int32_t id, int32_t state, double t) override { tables.AlarmEvent(id, state, t); }
    TAlarmTables& tables;
};

// A concentrator on a TCP port, as at every program start: the port is closed, and the first
// request makes its connection. The download starts at the second visit (the identification
// answered, the start commands sent), reads the records, and the alarm history gets no
// "Brak odpowiedzi" of the device: the events are dispatched after every visit, as the main
// window's timer does.
TEST(Wendo, OnASocketPortTheFirstDownloadStartsAtTheSecondVisitWithoutAnAlarm)
{
    devtest::TcpSlave peer;
    ASSERT_GT(peer.port, 0);
    Concentrator device;
    const int64_t t = DeviceSeconds(2026, 3, 20, 10, 0);
    {
        auto lock = peer.Lock();
        device.Attach(peer.slave);
        device.replies = {{Float(1, t, 1.5f), Float(2, t, 2.5f)}};
    }
    test_support::TempDir config("wendo-tcp");
    SetDeviceArchiveRoot(config.path());
    ConstructPorts(); // the system's clock, waits and sockets
    struct Cleanup {
        ~Cleanup()
        {
            DestroyPorts();
            SetDeviceArchiveRoot({});
        }
    } cleanup;
    Ports[0].StoreSettings(test_support::LoopbackSocketSettings(ppModbusTcp, peer.port, 1000));

    TSystem sys;
    sys.NewProject();
    auto* dev = new TWendo("Koncentrator", "Archiwum koncentratora Wendo");
    dev->id = 20;
    dev->port = 0;
    dev->SetPeriod(60);
    for (int id : {1, 2}) {
        TRegisterRow row{id, 1, "k", "", 1, 0, nullptr, 0, 0};
        dev->AddChild(new TZmiennaNum(row, 1));
    }
    sys.InsertAfter(dev);
    dev->InvalidateValues(); // as loading the configuration leaves it: communicating

    const platform::Clock& clock = platform::systemClock();
    std::filesystem::create_directories(config.path() / "DANE"); // opening a configuration makes it
    TAlarmTables tables(clock);
    const std::vector<TAlarmRow> alarmRows = BuildAlarmRows(sys);
    ASSERT_TRUE(tables.OpenTables(config.path() / "DANE", &alarmRows)) << tables.error();
    HistorySink sink(tables);
    auto visit = [&] {
        EXPECT_EQ(dev->Update(clock.now()), 0);
        DispatchEvents(sys, clock.now(), &sink);
        return dev->DownloadState();
    };

    EXPECT_EQ(visit(), TWendo::Start);
    {
        auto lock = peer.Lock();
        EXPECT_TRUE(peer.slave.log.empty());
    }
    EXPECT_EQ(visit(), TWendo::Reading);
    {
        auto lock = peer.Lock();
        ASSERT_FALSE(peer.slave.log.empty());
        EXPECT_EQ(peer.slave.log[0].function, 17);
        EXPECT_EQ(device.commands, (std::vector<std::pair<int, uint32_t>>{{2, 0}, {5, 0}}));
        EXPECT_EQ(peer.Connections(), 1);
    }
    std::vector<int> states;
    for (int i = 0; i < 10 && dev->DownloadState() != TWendo::Idle; ++i)
        states.push_back(visit());
    EXPECT_EQ(states, (std::vector<int>{TWendo::Reading, TWendo::Finished, TWendo::Idle}));

    const archive::TimeMs at = archive::msOf(2026, 3, 20, 10, 0);
    EXPECT_EQ(Rows(config.path() / "Koncentrator", 2026, 3), Row(at, 1, "1.5") + Row(at, 2, "2.5"));
    EXPECT_EQ(dev->CommState(), kCommOk);
    // The history of this month holds the program start (10) alone.
    const std::string history = tables.HistoryName();
    EXPECT_EQ(Query(config.path() / "DANE" / archive::tableFileName(history),
                    "SELECT Id, Event FROM \"" + history + "\" ORDER BY Count"),
              "10 1\n");
}

TEST(Wendo, TableFailures)
{
    const int64_t t = DeviceSeconds(2026, 3, 20, 10, 0);
    {
        // A month's table that cannot be opened stops the download; the last time stays.
        WendoRig w;
        w.device.replies = {{Float(1, t, 1), Float(1, t + 60, 2)}, {Float(1, t + 120, 3)}};
        fs::create_directories(w.Folder() / "D2026-03.DB"); // a folder where the table's file belongs
        w.Download();
        EXPECT_NE(w.dev->TableError(), "");
        EXPECT_EQ(w.dev->Last().time, 0);
        EXPECT_EQ(w.Read(102), "-----");
        EXPECT_EQ(w.dev->CommState(), kCommNoLink);
        // The second reply block was never asked for.
        EXPECT_EQ(devtest::ReadBlocks(w.slave.log, {3}).size(), 1u);
    }

    // A device name that would leave the configuration folder gets no folder at all.
    WendoRig bad("..");
    bad.device.replies = {{Float(1, t, 1)}};
    bad.Download();
    EXPECT_NE(bad.dev->TableError(), "");
    EXPECT_FALSE(fs::exists(bad.root.parent_path() / "D2026-03.DB"));
    EXPECT_FALSE(fs::exists(bad.root / "D2026-03.DB"));
    for (const char* name : {"", "..", "a/b", "a\\b", "c:x", " . "})
        EXPECT_FALSE(DeviceArchiveFolder(name).has_value()) << name;
}

TEST(Wendo, ParameterTree)
{
    WendoRig w;
    struct Name {
        int index;
        int result;
        const char* text;
    };
    for (const Name& n : std::vector<Name>{{0, 1, "Parametry konfiguracyjne"},
                                           {1, 2, "Data i czas w Bramo"},
                                           {2, 2, "Kasowanie archiwum"},
                                           {3, 0, ""},
                                           {100, 1, "Ostatni odczytany rekord"},
                                           {104, 2, "Wartość"},
                                           {105, 0, ""},
                                           {200, 0, ""}}) {
        std::string text;
        EXPECT_EQ(w.dev->ParamName(n.index, text), n.result) << n.index;
        EXPECT_EQ(text, Ansi(n.text)) << n.index;
    }
    // The device clock, read with the group node.
    w.slave.holding[4510] = 0x1A03;
    w.slave.holding[4511] = 0x050E;
    w.slave.holding[4512] = 0x0709;
    w.dev->SetCommState(kCommNoLink); // not consulted
    EXPECT_EQ(w.Read(0), "");
    EXPECT_EQ(w.Read(1), "2026/03/05 14:07:09");
    std::string text, list;
    w.dev->ReadParam(-1, text, &list);
    EXPECT_EQ(list, "rrrr/mm/dd hh:mm:ss");
    w.dev->ReadParam(-2, text, &list);
    EXPECT_EQ(text, "Delete");
    EXPECT_EQ(list, "Kasuj");
    w.dev->ReadParam(2, text, &list);
    EXPECT_EQ(list, "");
    EXPECT_EQ(w.Read(101), "0");
    EXPECT_EQ(w.Read(102), "-----");
    EXPECT_EQ(w.Read(103), "-2");
    EXPECT_EQ(w.Read(104), "0");
    w.slave.log.clear();
    EXPECT_EQ(w.Read(100), "");
    EXPECT_TRUE(w.slave.log.empty());

    std::string names;
    w.dev->DataTypeNames(names);
    EXPECT_EQ(names, "float\rlong");
}

TEST(Wendo, ParameterWrites)
{
    struct Case {
        int index;
        const char* text;
        int status;
        int message; // string id; 0 empty, -1 untouched
        int reg;     // 0: nothing sent
        Bytes data;
    };
    const std::vector<Case> cases = {
        {1, "2026/3/5 14:07:09", 1, 0, 4510, {26, 3, 5, 14, 7, 9}},
        {1, "2026/3/5 14:07", 33, 50002, 0, {}},
        {2, "Kasuj", 33, 50002, 0, {}},
        {2, "Delete", 1, 0, 9001, {0, 1, 0, 1}},
        {102, "2026-01-01 00:00:00", 16, 50004, 0, {}},
        {0, "x", 9, 50003, 0, {}},
        {200, "1", 0, -1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WendoRig w;
        w.dev->SetCommState(kCommNoLink); // not consulted
        std::string message = "untouched";
        EXPECT_EQ(w.dev->WriteParam(c.index, c.text, message), c.status);
        if (c.message < 0) {
            EXPECT_EQ(message, "untouched");
        }
        else
            EXPECT_EQ(message, c.message ? LoadStr(c.message) : std::string());
        if (!c.reg) {
            EXPECT_TRUE(w.slave.log.empty());
            continue;
        }
        ASSERT_EQ(w.slave.log.size(), 1u);
        EXPECT_EQ(w.slave.log[0].function, 16);
        EXPECT_EQ(w.slave.log[0].reg, c.reg);
        EXPECT_EQ(w.slave.log[0].data, c.data);
    }
    // A device that does not echo the write.
    WendoRig w;
    w.slave.fault = Fault::Exception;
    std::string message;
    EXPECT_EQ(w.dev->WriteParam(2, "Delete", message), 9);
    EXPECT_EQ(w.dev->WriteParam(-1, "5", message), 0);
    EXPECT_EQ(message, Ansi("Opcja niedostępna dla Koncentrator"));
}

TEST(Wendo, RegisteredForBothModels)
{
    BuildPrototypeRegistry();
    RegisterDeviceClasses();
    for (const KindDescriptor& row : KindTable()) {
        if (row.kind != kKindWendo)
            continue;
        std::unique_ptr<TZmienna> obj(ConstructKind(row));
        auto* d = dynamic_cast<TWendo*>(obj.get());
        ASSERT_NE(d, nullptr) << row.name;
        EXPECT_STREQ(d->Name(), row.name);
        EXPECT_EQ(d->period, 0);
        EXPECT_EQ(d->periodDt, 60.0);
        EXPECT_EQ(d->blockRegisters, 34);
        EXPECT_EQ(d->FirstChild(), nullptr);
    }
}

} // namespace
} // namespace kalvero
