// The verdict on a table's file and the -wal beside it, on real files: logs SQLite writes for the
// table (its writer's later rows, rows deleted) and crafted ones (another file's page, a commit
// that cuts the file, a frame naming a page no file holds, pages of another size), beside a sound
// file and one with a leaf garbled, for a table whose rows are only added and one rewritten whole.
#include "common/archive/Archive.h"
#include "platform/tables/LogVerdict.h"
#include "platform/tables/TreeCheck.h"
#include "tests/support/DamagedFile.h"
#include "tests/support/TempDir.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using namespace platform::tables;
using Kind = LogVerdict::Kind;

namespace {

struct TempFolder : test_support::TempDir {
    TempFolder() : TempDir("log-verdict-test") {}
};

void writeBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

const TableLayout kMonth = archive::dataTableLayout("D2024-03");
const TableLayout kAlarm = archive::alarmLayout();

// A table of `rows` rows made as the programs make it, by SQL over a counter i.
void make(const fs::path& file, const TableLayout& layout, int rows)
{
    Database db;
    ASSERT_TRUE(openTableFile(db, file, Database::Mode::CreateAnew, &layout)) << db.error();
    const std::string n = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                          std::to_string(rows - 1) + ") ";
    ASSERT_TRUE(db.exec(layout.name == kMonth.name
                            ? n + "INSERT INTO \"D2024-03\" SELECT " + std::to_string(archive::msOf(2024, 3, 1)) +
                                  " + i * 60000, 1 + i % 7, i / 3.0 FROM n"
                            : n + "INSERT INTO Alarm SELECT 1000 + i, i % 4, 'Hala', 'A' || i, printf('%.40c', 'x') FROM n"))
        << db.error();
}

// The log SQLite writes for `sql` on a copy of the file, its commits left in it.
std::string logOf(const fs::path& file, const std::string& sql)
{
    TempFolder dir;
    const fs::path copy = dir.path() / file.filename();
    fs::copy_file(file, copy);
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(copy.c_str(), &db), SQLITE_OK);
    const std::string all = "PRAGMA wal_autocheckpoint=0; " + sql;
    EXPECT_EQ(sqlite3_exec(db, all.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
    return test_support::FileBytes(copy.string() + "-wal");
}

uint32_t rootOf(const fs::path& file, const std::string& table)
{
    Database db;
    Statement st;
    if (!db.open(file, Database::Mode::ReadCopy) ||
        !db.prepare("SELECT rootpage FROM sqlite_schema WHERE name = '" + table + "'", st) ||
        st.step() != Statement::Step::Row)
        return 0;
    return uint32_t(st.int64At(0));
}

// The pages holding the table's rows, by number.
std::vector<uint32_t> rowPages(const fs::path& file, const TableLayout& layout)
{
    std::vector<uint32_t> pages;
    for (const auto& p : test_support::LeafPages(file, layout.clustered() ? 10 : 13))
        pages.push_back(uint32_t(p.start / p.size) + 1);
    return pages;
}

bool holdsAlone(const fs::path& file, const TableLayout& layout)
{
    FileImage image;
    std::vector<TreeRoot> trees;
    std::string why;
    return image.load(file, nullptr, false) && schemaTreesOf(image, trees, why) && checkImage(image, trees, layout, why);
}

// The file with the pages of the frames of `log` that `pick` picks written into it, as a
// checkpoint that a crash cut short leaves it.
void checkpointPartly(const fs::path& file, const std::string& log, uint32_t pageSize, const std::function<bool(uint32_t)>& pick)
{
    const auto be32 = [&](size_t at) {
        return (uint32_t(uint8_t(log[at])) << 24) | (uint32_t(uint8_t(log[at + 1])) << 16) |
               (uint32_t(uint8_t(log[at + 2])) << 8) | uint8_t(log[at + 3]);
    };
    for (size_t at = 32; at + 24 + pageSize <= log.size(); at += 24 + pageSize)
        if (pick(be32(at))) {
            ASSERT_TRUE(test_support::WritePageOf(file, be32(at), log.substr(at + 24, pageSize)));
        }
}

struct Case {
    const char* what;
    const TableLayout* layout;
    bool garble;                                            // the file's first leaf garbled
    std::function<std::string(const fs::path& sound)> log; // of the sound file
    Kind kind;
    bool holds;
    const char* fault; // the start of the reason, of NotOwn
};

TEST(LogVerdictTest, EachLogBesideASoundAndADamagedFile)
{
    TempFolder dir;
    const fs::path month = dir.path() / "D2024-03.DB", alarm = dir.path() / "Alarm.DB",
                   other = dir.path() / "other" / "D2024-03.DB";
    fs::create_directories(other.parent_path());
    make(month, kMonth, 6000);
    make(alarm, kAlarm, 600);
    make(other, kMonth, 9000);
    // Rows of the same keys shifted by a day in the other month: its pages are not this table's.
    {
        Database db;
        ASSERT_TRUE(db.open(other, Database::Mode::ReadWrite));
        ASSERT_TRUE(db.exec("UPDATE \"D2024-03\" SET Result = Result + 1"));
    }
    const uint32_t size = tablePageSize(month);
    const auto later = [](const fs::path&) {
        return std::string("INSERT INTO \"D2024-03\" SELECT Time + 1000000001, Id, Result FROM \"D2024-03\" "
                           "ORDER BY Time DESC LIMIT 400");
    };
    const auto deleteOne = [](const fs::path& f) {
        return logOf(f, "DELETE FROM \"D2024-03\" WHERE Time = (SELECT Time FROM \"D2024-03\" LIMIT 1 OFFSET 4321)");
    };
    const auto cut = [](const fs::path& f) {
        const std::string table = f.stem().string();
        const uint32_t root = rootOf(f, table);
        return test_support::LogOfOneFrame(tablePageSize(f), root, 1, test_support::ReadPageOf(f, root));
    };
    const auto anotherFiles = [&](const fs::path& f) {
        const std::vector<uint32_t> ours = rowPages(f, kMonth), theirs = rowPages(other, kMonth);
        const uint32_t page = ours[ours.size() / 2];
        return test_support::LogOfOneFrame(size, page, uint32_t(fs::file_size(f) / size),
                                           test_support::ReadPageOf(other, theirs[theirs.size() / 2]));
    };
    const auto beyond = [&](const fs::path& f) {
        return test_support::LogOfOneFrame(size, 0x80000000u, uint32_t(fs::file_size(f) / size),
                                           test_support::ReadPageOf(f, 2));
    };
    const auto otherSize = [&](const fs::path&) {
        return test_support::LogOfOneFrame(2 * size, 2, 2, std::string(2 * size, '\0'));
    };
    const Case cases[] = {
        {"no log", &kMonth, false, [](const fs::path&) { return std::string(); }, Kind::NoLog, true, ""},
        {"no log", &kMonth, true, [](const fs::path&) { return std::string(); }, Kind::NoLog, false, ""},
        {"the writer's later rows", &kMonth, false, [&](const fs::path& f) { return logOf(f, later(f)); }, Kind::Own,
         true, ""},
        {"the writer's later rows", &kMonth, true, [&](const fs::path& f) { return logOf(f, later(f)); }, Kind::Own,
         false, ""},
        {"one row deleted", &kMonth, false, deleteOne, Kind::NotOwn, true, "odczytana z nim tabela straciłaby wiersze: 1"},
        {"one row deleted", &kMonth, true, deleteOne, Kind::NotOwn, false,
         "odczytana z nim tabela straciłaby wiersze: 1"},
        {"a row changed", &kMonth, true,
         [](const fs::path& f) {
             return logOf(f, "UPDATE \"D2024-03\" SET Result = -1 WHERE Time = (SELECT max(Time) FROM \"D2024-03\")");
         },
         Kind::NotOwn, false, "odczytana z nim tabela straciłaby wiersze: 1"},
        {"the root in a commit of one page", &kMonth, false, cut, Kind::NotOwn, true,
         "odczytana z nim tabela byłaby uszkodzona: strona 2 tabeli D2024-03 odsyła do strony 2 spoza pliku"},
        {"the root in a commit of one page", &kMonth, true, cut, Kind::NotOwn, false,
         "jego ostatni zapis skraca plik do stron: 1, a drzewa tabeli sięgają dalej"},
        {"another file's leaf", &kMonth, false, anotherFiles, Kind::NotOwn, true, "odczytana z nim tabela "},
        {"another file's leaf", &kMonth, true, anotherFiles, Kind::NotOwn, false, "odczytana z nim tabela "},
        {"a frame naming page 2^31", &kMonth, false, beyond, Kind::NotOwn, true, "jego ramka wskazuje stronę"},
        {"a frame naming page 2^31", &kMonth, true, beyond, Kind::NotOwn, false, "jego ramka wskazuje stronę"},
        {"pages of another size", &kMonth, false, otherSize, Kind::NotOwn, true, "strony po 8192 bajtów, tabeli po 4096"},
        {"pages of another size", &kMonth, true, otherSize, Kind::NotOwn, false, "strony po 8192 bajtów"},
        // The Alarm table is rewritten whole at each save: its own log may hold fewer rows.
        {"half the rows deleted", &kAlarm, false, [](const fs::path& f) { return logOf(f, "DELETE FROM Alarm WHERE Id % 2 = 0"); },
         Kind::Own, true, ""},
        {"the root in a commit of one page", &kAlarm, false, cut, Kind::NotOwn, true, "odczytana z nim tabela byłaby"},
        {"the root in a commit of one page", &kAlarm, true, cut, Kind::NotOwn, false, "jego ostatni zapis skraca plik"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout->name) + ", " + c.what + (c.garble ? ", a leaf garbled" : ""));
        const fs::path sound = c.layout == &kMonth ? month : alarm;
        const std::string log = c.log(sound);
        TempFolder laid;
        const fs::path file = laid.path() / sound.filename();
        fs::copy_file(sound, file);
        if (c.garble) {
            const uint32_t leaf = rowPages(file, *c.layout).front();
            ASSERT_TRUE(test_support::WritePageOf(file, leaf, std::string(size / 2, '\x5a') + std::string(size / 2, '\x17')));
            ASSERT_FALSE(holdsAlone(file, *c.layout));
        }
        if (!log.empty())
            writeBytes(file.string() + "-wal", log);
        const std::string before = test_support::FileBytes(file);
        const LogVerdict v = judgeLog(file, *c.layout, {c.layout == &kMonth, {}});
        EXPECT_EQ(int(v.kind), int(c.kind)) << v.fault;
        EXPECT_EQ(v.holds, c.holds) << v.damage;
        EXPECT_EQ(v.holds, v.damage.empty()) << v.damage;
        EXPECT_EQ(v.fault.rfind(c.fault, 0), 0u) << v.fault;
        EXPECT_EQ(v.fault.empty(), c.kind != Kind::NotOwn);
        EXPECT_TRUE(test_support::FileBytes(file) == before) << "judging changes nothing";
        EXPECT_TRUE(test_support::FileBytes(file.string() + "-wal") == log) << "nor the log";
    }
}

// A checkpoint that a crash cut short leaves a file that may not hold together by itself (its
// tree's interior pages copied, not yet the leaves they lead to), its rows all in the file read
// with its log: the log is the table's own, whichever frames were copied.
TEST(LogVerdictTest, AFileACrashLeftHalfCheckpointedKeepsItsOwnLog)
{
    TempFolder dir;
    const fs::path file = dir.path() / "D2024-03.DB";
    make(file, kMonth, 6000);
    const uint32_t size = tablePageSize(file), pages = uint32_t(fs::file_size(file) / size);
    const std::string log = logOf(
        file, "INSERT INTO \"D2024-03\" SELECT Time + 1000000001, Id, Result FROM \"D2024-03\" ORDER BY Time LIMIT 3000");
    const uint32_t root = rootOf(file, "D2024-03");
    const struct {
        const char* what;
        std::function<bool(uint32_t)> copied;
        bool aloneHolds;
    } crashes[] = {
        {"the root only, its new leaves not", [&](uint32_t n) { return n == root; }, false},
        {"the pages past the file's end only", [&](uint32_t n) { return n > pages; }, true},
        {"every other page", [](uint32_t n) { return n % 2 == 0; }, false},
    };
    for (const auto& crash : crashes) {
        SCOPED_TRACE(crash.what);
        TempFolder laid;
        const fs::path copy = laid.path() / file.filename();
        fs::copy_file(file, copy);
        checkpointPartly(copy, log, size, crash.copied);
        writeBytes(copy.string() + "-wal", log);
        EXPECT_EQ(holdsAlone(copy, kMonth), crash.aloneHolds);
        const LogVerdict v = judgeLog(copy, kMonth, {true, {}});
        EXPECT_EQ(int(v.kind), int(Kind::Own)) << v.fault;
        EXPECT_TRUE(v.holds) << v.damage;
    }
}

} // namespace
