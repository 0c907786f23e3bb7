#include "common/archive/Archive.h"
#include "platform/tables/Tables.h"
#include "tests/support/DamagedFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace platform::tables;
using archive::msOf;
using archive::TimeMs;

namespace {

struct TempFolder : test_support::TempDir {
    TempFolder() : TempDir("tables-test") {}
};

std::string shell(const std::string& cmd) { return test_support::CommandOutput(cmd); }

struct Sample {
    TimeMs time;
    int32_t id;
    double result;
};

void writeMonth(const fs::path& folder, archive::YearMonth m, const std::vector<Sample>& rows)
{
    archive::DataTableWriter w;
    ASSERT_TRUE(w.open(folder, m)) << w.error();
    ASSERT_TRUE(w.begin());
    for (const Sample& s : rows)
        ASSERT_TRUE(w.append(s.time, s.id, s.result)) << w.error();
    ASSERT_TRUE(w.commit()) << w.error();
}

std::vector<Sample> readFrom(Database& db, const std::string& table, TimeMs from)
{
    const std::vector<std::string> cols{"Time", "Id", "Result"};
    Cursor c;
    EXPECT_TRUE(c.open(db, archive::dataTableLayout(table), cols, 1)) << c.error();
    const Value seek[1] = {from};
    EXPECT_TRUE(c.start(seek));
    std::vector<Sample> out;
    while (c.next())
        out.push_back({c.int64At(0), static_cast<int32_t>(c.int64At(1)), c.realAt(2)});
    EXPECT_FALSE(c.failed()) << c.error();
    return out;
}

} // namespace

TEST(TablesTest, QuotesIdentifiers)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"D2026-12", "\"D2026-12\""}, {"Group", "\"Group\""}, {"a\"b", "\"a\"\"b\""}, {"", "\"\""}};
    for (const auto& c : cases)
        EXPECT_EQ(quoteIdentifier(c.in), c.out) << c.in;
}

TEST(TablesTest, FindsFilesWithoutRegardToCase)
{
    TempFolder dir;
    std::ofstream(dir.path() / "Variable.DB") << "x";
    std::ofstream(dir.path() / "d2026-01.db") << "x";
    fs::create_directory(dir.path() / "Alarm.DB"); // a folder is not a table file
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "Events.DB");

    const struct {
        const char* wanted;
        const char* file;  // what findFileNoCase finds; nullptr: nothing
        const char* entry; // what findEntryNoCase finds
    } cases[] = {
        {"Variable.DB", "Variable.DB", "Variable.DB"}, {"variable.db", "Variable.DB", "Variable.DB"},
        {"VARIABLE.db", "Variable.DB", "Variable.DB"}, {"D2026-01.DB", "d2026-01.db", "d2026-01.db"},
        {"D2026-02.DB", nullptr, nullptr},             {"Alarm.DB", nullptr, "Alarm.DB"},
        {"alarm.db", nullptr, "Alarm.DB"},             {"events.db", nullptr, "Events.DB"},
        {"Variable", nullptr, nullptr},
    };
    for (const auto& c : cases)
        for (const bool entry : {false, true}) {
            const auto f = entry ? findEntryNoCase(dir.path(), c.wanted) : findFileNoCase(dir.path(), c.wanted);
            const char* found = entry ? c.entry : c.file;
            if (found) {
                ASSERT_TRUE(f.has_value()) << c.wanted << " entry " << entry;
                EXPECT_EQ(f->filename().string(), found) << c.wanted << " entry " << entry;
            } else {
                EXPECT_FALSE(f.has_value()) << c.wanted << " entry " << entry;
            }
        }
    EXPECT_FALSE(findFileNoCase(dir.path() / "missing", "Variable.DB").has_value());
    EXPECT_FALSE(findEntryNoCase(dir.path() / "missing", "Variable.DB").has_value());
}

TEST(TablesTest, OpenModes)
{
    TempFolder dir;
    const fs::path file = dir.path() / "Variable.DB";
    const TableLayout layout = archive::variableLayout();
    Database db;

    EXPECT_FALSE(db.open(file, Database::Mode::ReadOnly));
    EXPECT_FALSE(db.error().empty());
    EXPECT_FALSE(db.open(file, Database::Mode::ReadWrite));
    EXPECT_FALSE(fs::exists(file)) << "opening an existing file must not create one";

    ASSERT_TRUE(openTableFile(db, file, Database::Mode::Create, &layout)) << db.error();
    Appender a;
    ASSERT_TRUE(a.open(db, layout)) << a.error();
    const Value row[4] = {int64_t{7}, std::string_view("P1"), std::string_view("kW"), std::string_view("moc")};
    ASSERT_TRUE(a.append(row)) << a.error();
    db.close();

    // Create keeps what is there and finds it under another case.
    ASSERT_TRUE(openTableFile(db, dir.path() / "variable.db", Database::Mode::Create, &layout)) << db.error();
    EXPECT_EQ(db.rowCount("Variable"), 1);
    db.close();
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path()))
        files += e.path().filename().string().starts_with("Variable.DB") ? 1 : 100;
    EXPECT_GE(files, 1u);
    EXPECT_LT(files, 100u) << "the file was found under another case, no second file made";

    // A read-only connection cannot write.
    ASSERT_TRUE(db.open(file, Database::Mode::ReadOnly)) << db.error();
    EXPECT_FALSE(db.exec("DELETE FROM \"Variable\""));
    EXPECT_EQ(db.rowCount("Variable"), 1);
    db.close();

    // CreateAnew replaces the file with an empty table.
    ASSERT_TRUE(openTableFile(db, file, Database::Mode::CreateAnew, &layout)) << db.error();
    EXPECT_EQ(db.rowCount("Variable"), 0);
    db.close();

    // A file that is no database is an error, not a crash.
    std::ofstream(dir.path() / "Alarm.DB") << "this is not a database file at all, just some text";
    EXPECT_FALSE(db.open(dir.path() / "Alarm.DB", Database::Mode::ReadOnly));
    EXPECT_FALSE(db.error().empty());
}

TEST(TablesTest, TextsAreBoundCutToWidthAndConvertedFromWindows1250)
{
    TempFolder dir;
    const TableLayout layout = archive::alarmLayout(); // "Group" is a keyword
    Database db;
    ASSERT_TRUE(openTableFile(db, dir.path() / "Alarm.DB", Database::Mode::Create, &layout)) << db.error();
    Appender a;
    ASSERT_TRUE(a.open(db, layout)) << a.error();
    const std::string quoteAttack = "x'); DROP TABLE \"Alarm\"; --";
    // "Łódź" in Windows-1250, and 25 Polish letters that must be cut to the width of 20.
    const std::string lodz = "\xA3\xF3" "d\x9F";
    const std::string longAnsi(25, '\xB9'); // ą
    const Value rows[][5] = {
        {int64_t{0}, int64_t{0}, std::string_view("System"), std::string_view("Reset"), std::string_view("")},
        {int64_t{1000}, int64_t{3}, Ansi{lodz}, Ansi{longAnsi}, std::string_view(quoteAttack)},
        {int64_t{1001}, int64_t{1}, std::string_view("ąąąąąąąąąąąąąąąąąąąąąąą"), std::monostate{},
         std::string_view("d")},
    };
    ASSERT_TRUE(a.begin());
    for (const auto& r : rows)
        ASSERT_TRUE(a.append(r)) << a.error();
    ASSERT_TRUE(a.commit());

    Statement st;
    ASSERT_TRUE(db.prepare("SELECT \"Group\", \"Name\", \"Descript\" FROM \"Alarm\" ORDER BY rowid", st));
    ASSERT_EQ(st.step(), Statement::Step::Row);
    EXPECT_EQ(st.textAt(0), "System");
    ASSERT_EQ(st.step(), Statement::Step::Row);
    EXPECT_EQ(st.textAt(0), "Łódź");
    EXPECT_EQ(st.ansiAt(0), lodz);
    EXPECT_EQ(st.ansiAt(1), std::string(20, '\xB9'));
    EXPECT_EQ(st.textAt(2), quoteAttack);
    ASSERT_EQ(st.step(), Statement::Step::Row);
    std::string twentyA;
    for (int i = 0; i < 20; ++i)
        twentyA += "ą";
    EXPECT_EQ(st.textAt(0), twentyA);
    EXPECT_TRUE(st.isNull(1));
    EXPECT_EQ(st.step(), Statement::Step::Done);
    EXPECT_TRUE(db.tableExists("Alarm"));

    // A wrong number of values is refused.
    const Value shortRow[2] = {int64_t{1}, int64_t{2}};
    EXPECT_FALSE(a.append(shortRow));
}

TEST(TablesTest, CutsUtf8AtCharacters)
{
    const struct {
        const char* in;
        size_t chars;
        const char* out;
    } cases[] = {{"abc", 2, "ab"}, {"abc", 5, "abc"}, {"żółw", 2, "żó"}, {"żółw", 0, ""}, {"", 3, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(cutUtf8(c.in, c.chars), c.out) << c.in << " " << c.chars;
}

TEST(TablesTest, WalksInKeyOrderFromTheNearestKey)
{
    TempFolder dir;
    const archive::YearMonth m{2026, 1};
    const TimeMs t0 = msOf(2026, 1, 5, 10);
    // Written out of order; the unique (Time, Id) index orders them.
    writeMonth(dir.path(), m,
               {{t0 + 2000, 2, 2.5}, {t0, 3, 1.0}, {t0 + 1000, 1, -4.0}, {t0, 1, 0.5}, {t0 + 2000, 1, 7.0}});

    Database db;
    ASSERT_TRUE(db.open(dir.path() / "d2026-01.db", Database::Mode::ReadOnly)) << db.error();
    struct Case {
        TimeMs from;
        std::vector<std::pair<TimeMs, int32_t>> keys;
    };
    const Case cases[] = {
        {t0 - 1, {{t0, 1}, {t0, 3}, {t0 + 1000, 1}, {t0 + 2000, 1}, {t0 + 2000, 2}}},
        {t0, {{t0, 1}, {t0, 3}, {t0 + 1000, 1}, {t0 + 2000, 1}, {t0 + 2000, 2}}},
        {t0 + 1, {{t0 + 1000, 1}, {t0 + 2000, 1}, {t0 + 2000, 2}}},
        {t0 + 2000, {{t0 + 2000, 1}, {t0 + 2000, 2}}},
        {t0 + 2001, {}},
    };
    for (const Case& c : cases) {
        const auto rows = readFrom(db, "D2026-01", c.from);
        ASSERT_EQ(rows.size(), c.keys.size()) << c.from - t0;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].time, c.keys[i].first);
            EXPECT_EQ(rows[i].id, c.keys[i].second);
        }
    }

    // A seek on (Time, Id) together.
    const std::vector<std::string> cols{"Time", "Id"};
    const std::vector<std::string> order{"Time", "Id"};
    Cursor c;
    ASSERT_TRUE(c.open(db, "D2026-01", cols, order, 2));
    const Value seek[2] = {t0, int64_t{2}};
    ASSERT_TRUE(c.start(seek));
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.int64At(0), t0);
    EXPECT_EQ(c.int64At(1), 3);
}

// A few damaged bytes can leave SQLite reading on without an error of its own. A row that cannot
// be the table's (a value of a kind its column never holds, a key before the previous one, the
// previous row's key again where keys are unique) is told as damage, neither handed out nor
// taken for the end of the table.
TEST(TablesTest, ACursorTellsRowsThatCannotBeTheTablesAsDamage)
{
    const archive::YearMonth m{2026, 1};
    const TimeMs t0 = msOf(2026, 1, 1);
    constexpr int kRows = 5000; // a page in the middle needs thousands
    auto insert = [](const std::string& values) {
        return [values](const fs::path& file) {
            Database db;
            ASSERT_TRUE(db.open(file, Database::Mode::ReadWrite)) << db.error();
            ASSERT_TRUE(db.exec("INSERT INTO \"D2026-01\" VALUES (" + values + ")")) << db.error();
        };
    };
    const std::string after = std::to_string(t0 + kRows * 60000);
    const struct {
        const char* what;
        std::function<void(const fs::path&)> damage;
        bool readsAll; // every sound row comes before the damaged one
        const char* fault;
    } cases[] = {
        {"text in an integer field", insert(after + ", 'x', 1.5"), true, "pole Id"},
        {"text in a real field", insert(after + ", 1, 'x'"), true, "pole Result"},
        {"a key garbled to zero in the middle",
         [](const fs::path& f) { ASSERT_TRUE(test_support::GarbleRecord(f, 5, 0, std::string(6, '\0'))); }, false,
         "według pola Time"},
        {"a key from another record in the middle",
         [](const fs::path& f) { ASSERT_TRUE(test_support::MoveCellPointer(f, 5, -1)); }, false, ""},
        {"a cell pointer equal to its neighbour: a key read twice",
         [](const fs::path& f) { ASSERT_TRUE(test_support::CopyCellPointer(f, 5, 4)); }, false,
         "dwa kolejne rekordy mają ten sam klucz (Time, Id)"},
        {"a cell pointer equal to the one before its neighbour: a key before the one before",
         [](const fs::path& f) { ASSERT_TRUE(test_support::CopyCellPointer(f, 5, 3)); }, false,
         "rekordy nie są ułożone według pola Time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        std::vector<Sample> rows;
        for (int i = 0; i < kRows; ++i)
            rows.push_back({t0 + i * 60000, 1, double(i)});
        writeMonth(dir.path(), m, rows);
        const fs::path file = dir.path() / "D2026-01.DB";
        c.damage(file);

        Database db;
        ASSERT_TRUE(db.open(file, Database::Mode::ReadOnly)) << db.error();
        const std::vector<std::string> cols{"Time", "Id", "Result"};
        Cursor cursor;
        ASSERT_TRUE(cursor.open(db, archive::dataTableLayout("D2026-01"), cols, 1)) << cursor.error();
        const Value seek[1] = {t0};
        ASSERT_TRUE(cursor.start(seek));
        int read = 0;
        TimeMs last = t0 - 1;
        while (cursor.next()) {
            EXPECT_GT(cursor.int64At(0), last); // no row twice
            last = cursor.int64At(0);
            ++read;
        }
        EXPECT_TRUE(cursor.failed());
        EXPECT_TRUE(cursor.damaged());
        EXPECT_TRUE(isDamageCode(cursor.errorCode()));
        EXPECT_NE(cursor.error().find(c.fault), std::string::npos) << cursor.error();
        if (c.readsAll)
            EXPECT_EQ(read, kRows);
        else
            EXPECT_LT(read, kRows);
        // Once failed, the cursor stays so: no row of the rest is taken for more data.
        EXPECT_FALSE(cursor.next());
        EXPECT_TRUE(cursor.failed());
    }
}

TEST(TablesTest, UniqueKeyRefusesADuplicateAndKeepsTheBatch)
{
    TempFolder dir;
    archive::DataTableWriter w;
    ASSERT_TRUE(w.open(dir.path(), {2026, 3}));
    ASSERT_TRUE(w.begin());
    EXPECT_TRUE(w.append(100, 1, 1.0));
    EXPECT_FALSE(w.append(100, 1, 2.0)) << "the unique (Time, Id) index refuses a repeat";
    EXPECT_TRUE(w.append(100, 2, 3.0));
    ASSERT_TRUE(w.commit());
    w.close();
    Database db;
    ASSERT_TRUE(db.open(dir.path() / "D2026-03.DB", Database::Mode::ReadOnly));
    const auto rows = readFrom(db, "D2026-03", 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].result, 1.0);
    EXPECT_EQ(rows[1].result, 3.0);
}

// Whether `needle` stands anywhere in the file's bytes.
bool fileHolds(const fs::path& file, std::string_view needle)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find(needle) != std::string::npos;
}

// A double as a record stores it (big-endian).
std::string storedReal(double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    std::string out(8, '\0');
    for (int i = 7; i >= 0; --i, bits >>= 8)
        out[size_t(i)] = char(bits & 0xFF);
    return out;
}

// Every connection opened while it lives leaves what it deletes in the file, as one of a
// library built without SQLITE_SECURE_DELETE does (Debian's is built with it).
class InsecureDeleteDefault {
public:
    InsecureDeleteDefault() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Entry)); }
    ~InsecureDeleteDefault() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Entry)); }

private:
    static int Entry(sqlite3* db, const char**, const sqlite3_api_routines*)
    {
        return sqlite3_exec(db, "PRAGMA secure_delete=OFF", nullptr, nullptr, nullptr);
    }
};

// Rows deleted through the layer leave none of their values in the table's file: not in its
// free pages, not in the free space of the pages that keep other rows, whatever SQLite was
// built with. So a table rewritten (the Variable and Alarm tables at every save) or rows deleted
// (the alarm list) cannot be read back from the file by anyone who gets it.
TEST(TablesTest, DeletedRowsLeaveNoValueInTheFile)
{
    const InsecureDeleteDefault insecure;
    {
        // The extension does what the test needs of it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA secure_delete", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    struct Case {
        const char* what;
        const char* remove;       // the SQL that deletes; %T the table
        bool (*deleted)(int row); // which rows it deletes
    };
    const Case cases[] = {
        {"every row, as a table is rewritten", "DELETE FROM %T", [](int) { return true; }},
        {"every other row, from pages that keep the rest", "DELETE FROM %T WHERE Id % 2 = 0",
         [](int row) { return row % 2 == 0; }},
        {"the rows of a stretch of pages", "DELETE FROM %T WHERE Id < 300", [](int row) { return row < 300; }},
    };
    constexpr int kRows = 600;
    for (const bool month : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(month ? "a month's table: " : "the Variable table: ") + c.what);
            TempFolder dir;
            const TableLayout layout = month ? archive::dataTableLayout("D2026-03") : archive::variableLayout();
            const fs::path file = dir.path() / (layout.name + ".DB");
            // The value of a row as it lies in the file: a name, a result.
            const auto stored = [&](int row) {
                char name[32];
                std::snprintf(name, sizeof name, "Tajne-%04d", row);
                return month ? storedReal(100000.125 + row) : std::string(name);
            };
            {
                Database db;
                Appender app;
                ASSERT_TRUE(openTableFile(db, file, Database::Mode::CreateAnew, &layout)) << db.error();
                ASSERT_TRUE(app.open(db, layout));
                ASSERT_TRUE(app.begin());
                for (int row = 0; row < kRows; ++row) {
                    char name[32];
                    std::snprintf(name, sizeof name, "Tajne-%04d", row);
                    const Value monthRow[] = {msOf(2026, 3, 1) + row * 1000, int64_t{row}, 100000.125 + row};
                    const Value variableRow[] = {int64_t{row}, std::string_view(name), std::string_view("kW"),
                                                 std::string_view("opis")};
                    ASSERT_TRUE(month ? app.append(monthRow) : app.append(variableRow)) << app.error();
                }
                ASSERT_TRUE(app.commit());
            }
            {
                Database db;
                ASSERT_TRUE(db.open(file, Database::Mode::ReadWrite)) << db.error();
                std::string sql = c.remove;
                sql.replace(sql.find("%T"), 2, quoteIdentifier(layout.name));
                ASSERT_TRUE(db.exec(sql)) << db.error();
            }
            ASSERT_FALSE(fs::exists(file.string() + "-wal")) << "all of it in the file";
            int left = 0, found = 0;
            for (int row = 0; row < kRows; ++row) {
                const bool holds = fileHolds(file, stored(row));
                if (c.deleted(row))
                    found += holds;
                else
                    left += holds;
            }
            EXPECT_EQ(found, 0) << "deleted rows whose value the file still holds";
            int kept = 0;
            for (int row = 0; row < kRows; ++row)
                kept += !c.deleted(row);
            EXPECT_EQ(left, kept) << "the rows kept are there to find";
        }
    }
}

TEST(TablesTest, ReaderSeesCommittedRowsWhileAWriterHoldsTheFile)
{
    TempFolder dir;
    archive::DataTableWriter w;
    ASSERT_TRUE(w.open(dir.path(), {2026, 4}));
    ASSERT_TRUE(w.begin());
    ASSERT_TRUE(w.append(1, 1, 1.0));
    ASSERT_TRUE(w.commit());

    Database reader;
    ASSERT_TRUE(reader.open(dir.path() / "D2026-04.DB", Database::Mode::ReadOnly)) << reader.error();
    ASSERT_TRUE(w.begin());
    ASSERT_TRUE(w.append(2, 1, 2.0));
    // WAL: the open write transaction does not block the reader, which sees the committed state.
    EXPECT_EQ(readFrom(reader, "D2026-04", 0).size(), 1u);
    ASSERT_TRUE(w.commit());
    EXPECT_EQ(readFrom(reader, "D2026-04", 0).size(), 2u);
}

namespace {

// The files SQLite keeps beside a table while it is open, in the folder.
std::vector<std::string> companions(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal"))
            found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

// A table nobody holds open stands alone in its folder, whoever read it last: a reader that
// closes after the writer removes the -wal and -shm as the writer would have, and a copy read
// as such makes none. Meanwhile the reader sees what the writer commits.
TEST(TablesTest, ReadersLeaveNothingBesideTheTable)
{
    using Steps = std::function<void(const fs::path& file)>;
    const auto read = [](const fs::path& file, Database::Mode mode) {
        Database reader;
        ASSERT_TRUE(reader.open(file, mode)) << reader.error();
        EXPECT_EQ(readFrom(reader, "D2026-04", 0).size(), 1u);
        if (mode == Database::Mode::ReadCopy) {
            EXPECT_EQ(companions(file.parent_path()), std::vector<std::string>{}) << "nothing made while it reads";
        }
    };
    const struct {
        const char* what;
        Steps steps;
    } cases[] = {
        {"read alone", [&](const fs::path& f) { read(f, Database::Mode::ReadOnly); }},
        {"read as a copy set aside", [&](const fs::path& f) { read(f, Database::Mode::ReadCopy); }},
        {"read while written, the writer closing first",
         [](const fs::path& f) {
             Database reader;
             {
                 archive::DataTableWriter w;
                 ASSERT_TRUE(w.open(f.parent_path(), {2026, 4}));
                 ASSERT_TRUE(reader.open(f, Database::Mode::ReadOnly)) << reader.error();
                 EXPECT_EQ(readFrom(reader, "D2026-04", 0).size(), 1u);
                 ASSERT_TRUE(w.begin());
                 ASSERT_TRUE(w.append(2, 1, 2.0));
                 ASSERT_TRUE(w.commit());
                 EXPECT_EQ(readFrom(reader, "D2026-04", 0).size(), 2u);
             }
             EXPECT_FALSE(companions(f.parent_path()).empty()) << "the reader's, while it reads";
             EXPECT_EQ(readFrom(reader, "D2026-04", 0).size(), 2u);
         }},
        {"read while written, the reader closing first",
         [](const fs::path& f) {
             archive::DataTableWriter w;
             ASSERT_TRUE(w.open(f.parent_path(), {2026, 4}));
             {
                 Database reader;
                 ASSERT_TRUE(reader.open(f, Database::Mode::ReadOnly)) << reader.error();
                 ASSERT_TRUE(w.begin());
                 ASSERT_TRUE(w.append(2, 1, 2.0));
                 ASSERT_TRUE(w.commit());
                 EXPECT_EQ(readFrom(reader, "D2026-04", 0).size(), 2u);
             }
             EXPECT_FALSE(companions(f.parent_path()).empty()) << "the writer's own, while it writes";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        writeMonth(dir.path(), {2026, 4}, {{1, 1, 1.0}});
        const fs::path file = dir.path() / "D2026-04.DB";
        ASSERT_EQ(companions(dir.path()), std::vector<std::string>{});
        c.steps(file);
        EXPECT_EQ(companions(dir.path()), std::vector<std::string>{});
    }
}

// A reader closed keeping the log (a table refused) leaves the table as it found it: the -wal its
// open made, holding nothing, goes with its -shm. While another program has the file open that
// -wal is the other program's log too and stays; that program's rows are kept.
TEST(TablesTest, AReaderClosedKeepingTheLogLeavesNoLogItMade)
{
    TempFolder dir;
    writeMonth(dir.path(), {2026, 4}, {{1, 1, 1.0}});
    const fs::path file = dir.path() / "D2026-04.DB";
    {
        Database reader;
        ASSERT_TRUE(reader.open(file, Database::Mode::ReadOnly)) << reader.error();
        EXPECT_EQ(readFrom(reader, "D2026-04", 0).size(), 1u);
        ASSERT_EQ(companions(dir.path()), (std::vector<std::string>{"D2026-04.DB-shm", "D2026-04.DB-wal"}));
        reader.keepLogAtClose();
    }
    EXPECT_EQ(companions(dir.path()), std::vector<std::string>{});

    // The other program, started before this one holds the file: it opens the file on a word
    // from here, reads, says so, and on the next word adds a row and ends.
    int toOther[2], fromOther[2];
    ASSERT_EQ(::pipe(toOther), 0);
    ASSERT_EQ(::pipe(fromOther), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        char word = 0;
        sqlite3* db = nullptr;
        bool ok = ::read(toOther[0], &word, 1) == 1 && sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                  sqlite3_exec(db, "SELECT count(*) FROM \"D2026-04\"", nullptr, nullptr, nullptr) == SQLITE_OK;
        ok = ::write(fromOther[1], "r", 1) == 1 && ok && ::read(toOther[0], &word, 1) == 1 &&
             sqlite3_exec(db, "INSERT INTO \"D2026-04\" VALUES (2, 1, 2.0)", nullptr, nullptr, nullptr) == SQLITE_OK;
        ok = sqlite3_close(db) == SQLITE_OK && ok;
        ::_exit(ok ? 0 : 1);
    }
    char word = 0;
    {
        Database reader;
        ASSERT_TRUE(reader.open(file, Database::Mode::ReadOnly)) << reader.error();
        EXPECT_EQ(readFrom(reader, "D2026-04", 0).size(), 1u);
        EXPECT_EQ(::write(toOther[1], "o", 1), 1);
        EXPECT_EQ(::read(fromOther[0], &word, 1), 1);
        reader.keepLogAtClose();
    }
    EXPECT_TRUE(fs::exists(file.string() + "-wal")) << "the other program's log";
    EXPECT_EQ(::write(toOther[1], "w", 1), 1);
    int status = -1;
    EXPECT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const int fd : {toOther[0], toOther[1], fromOther[0], fromOther[1]})
        ::close(fd);
    Database reader;
    ASSERT_TRUE(reader.open(file, Database::Mode::ReadOnly)) << reader.error();
    EXPECT_EQ(readFrom(reader, "D2026-04", 0).size(), 2u);
    reader.close();
    EXPECT_EQ(companions(dir.path()), std::vector<std::string>{});
}

// SQLite cannot checkpoint a log into a file whose header gives another page size: it leaves the
// -wal, which holds committed rows and stays as it was, and the -shm a reader made, which goes.
TEST(TablesTest, AReaderOfADamagedFileLeavesItsLogAsItWasAndNoIndexBesideIt)
{
    TempFolder from, dir;
    const fs::path source = from.path() / "D2026-04.DB", file = dir.path() / "D2026-04.DB";
    Database writer;
    const TableLayout layout = archive::dataTableLayout("D2026-04");
    ASSERT_TRUE(openTableFile(writer, source, Database::Mode::Create, &layout)) << writer.error();
    ASSERT_TRUE(writer.exec("PRAGMA wal_autocheckpoint=0"));
    Appender a;
    ASSERT_TRUE(a.open(writer, layout) && a.begin());
    for (int64_t i = 0; i < 2000; ++i) {
        const Value row[] = {i, int64_t{1}, 1.0};
        ASSERT_TRUE(a.append(row)) << a.error();
    }
    ASSERT_TRUE(a.commit());
    // The log then holds a commit of one leaf, and not page 1 with the page size.
    ASSERT_TRUE(writer.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    ASSERT_TRUE(writer.exec("UPDATE \"D2026-04\" SET \"Result\" = 2 WHERE \"Time\" < 10"));
    // A program that ended without closing the table: its file and log as they were.
    fs::copy_file(source, file);
    fs::copy_file(source.string() + "-wal", file.string() + "-wal");
    const auto bytesOf = [](const fs::path& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string log = bytesOf(file.string() + "-wal");
    ASSERT_FALSE(log.empty());
    ASSERT_TRUE(test_support::OverwriteAt(file, 16, std::string("\x20\x00", 2)));

    Database reader;
    if (reader.open(file, Database::Mode::ReadOnly))
        reader.rowCount("D2026-04");
    reader.close();
    EXPECT_EQ(bytesOf(file.string() + "-wal"), log);
    EXPECT_EQ(companions(dir.path()), std::vector<std::string>{"D2026-04.DB-wal"});
}

TEST(TablesTest, AlarmHistoryCountsItsRowsAndOrdersByTimeAndCount)
{
    TempFolder dir;
    const TableLayout layout = archive::alarmHistoryLayout("A2026-05");
    Database db;
    ASSERT_TRUE(openTableFile(db, dir.path() / "A2026-05.DB", Database::Mode::Create, &layout)) << db.error();
    Appender a;
    ASSERT_TRUE(a.open(db, layout)) << a.error();
    // Time, Id, Event: Count is filled by the table.
    const Value rows[][3] = {{int64_t{50}, int64_t{1000}, int64_t{1}},
                             {int64_t{10}, int64_t{10}, int64_t{1}},
                             {int64_t{50}, int64_t{1001}, int64_t{0}}};
    for (const auto& r : rows)
        ASSERT_TRUE(a.append(r)) << a.error();
    // Two events at one time differ by Count, their unique key with Time: both are read, also
    // when Count is not asked for (the cursor reads it for its check all the same).
    const int64_t expected[][3] = {{10, 2, 10}, {50, 1, 1000}, {50, 3, 1001}};
    const std::vector<std::string> withCount{"Time", "Count", "Id"}, withoutCount{"Time", "Id"};
    for (const auto* cols : {&withCount, &withoutCount}) {
        Cursor c;
        ASSERT_TRUE(c.open(db, layout, *cols, 1));
        const Value seek[1] = {int64_t{10}};
        c.start(seek);
        for (const auto& e : expected) {
            ASSERT_TRUE(c.next()) << c.error();
            EXPECT_EQ(c.int64At(0), e[0]);
            EXPECT_EQ(c.int64At(static_cast<int>(cols->size()) - 1), e[2]);
            if (cols->size() == 3) {
                EXPECT_EQ(c.int64At(1), e[1]);
            }
        }
        EXPECT_FALSE(c.next());
        EXPECT_FALSE(c.failed()) << c.error();
    }
}

TEST(TablesTest, Sqlite3ShellReadsOurFiles)
{
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sqlite3 shell not installed";
    TempFolder dir;
    const TimeMs t = msOf(2026, 12, 31, 23, 59, 59, 999);
    writeMonth(dir.path(), {2026, 12}, {{t, 5, 1.25}, {t - 100, archive::kMarkerId, 0.0}});
    {
        const TableLayout layout = archive::variableLayout();
        Database db;
        ASSERT_TRUE(openTableFile(db, dir.path() / "Variable.DB", Database::Mode::Create, &layout));
        Appender a;
        ASSERT_TRUE(a.open(db, layout));
        const std::string name = "Ci\xB9g"; // "Ciąg" in Windows-1250
        const Value row[4] = {int64_t{5}, Ansi{name}, std::string_view("m3"), std::string_view("przepływ")};
        ASSERT_TRUE(a.append(row));
    }
    const std::string data = shell("sqlite3 -readonly -separator ';' '" + (dir.path() / "D2026-12.DB").string() +
                                   "' 'SELECT \"Time\", \"Id\", \"Result\" FROM \"D2026-12\" ORDER BY \"Time\", \"Id\"'");
    EXPECT_EQ(data, std::to_string(t - 100) + ";-1;0.0\n" + std::to_string(t) + ";5;1.25\n");
    const std::string vars = shell("sqlite3 -readonly -separator ';' '" + (dir.path() / "Variable.DB").string() +
                                   "' 'SELECT * FROM \"Variable\"'");
    EXPECT_EQ(vars, "5;Ciąg;m3;przepływ\n");
    // The shell sees the layout: the key of the data table is (Time, Id).
    const std::string pk = shell("sqlite3 -readonly '" + (dir.path() / "D2026-12.DB").string() +
                                 "' \"SELECT name FROM pragma_table_info('D2026-12') WHERE pk > 0 ORDER BY pk\"");
    EXPECT_EQ(pk, "Time\nId\n");
}

// A log of another page size beside a table is no log of it, whatever its checksums say: SQLite
// would lay it over the table (and a writer's close would write it in). No connection opens the
// table beside it: each mode fails as on a damaged file, and the table and the log stay as they
// were.
TEST(TablesTest, NoConnectionOpensATableBesideALogOfAnotherPageSize)
{
    TempFolder other, dir;
    const TableLayout layout = archive::dataTableLayout("D2026-05");
    const fs::path file = dir.path() / "D2026-05.DB", foreign = other.path() / "D2026-05.DB";
    const auto fill = [&](const fs::path& f, int pageSize, bool leaveLog) {
        Database db;
        ASSERT_TRUE(db.open(f, Database::Mode::Create)) << db.error();
        ASSERT_TRUE(db.exec("PRAGMA journal_mode=DELETE") &&
                    db.exec("PRAGMA page_size=" + std::to_string(pageSize)) && db.exec("VACUUM") &&
                    db.exec("PRAGMA journal_mode=WAL") && db.createTable(layout));
        ASSERT_TRUE(db.exec("PRAGMA wal_autocheckpoint=0"));
        Appender a;
        ASSERT_TRUE(a.open(db, layout) && a.begin());
        for (int64_t i = 0; i < 500; ++i) {
            const Value row[] = {i, int64_t{pageSize}, 1.0};
            ASSERT_TRUE(a.append(row)) << a.error();
        }
        ASSERT_TRUE(a.commit());
        if (leaveLog) // copied while the writer holds it, as a program killed would leave it
            fs::copy_file(f.string() + "-wal", file.string() + "-wal");
    };
    fill(file, 4096, false);
    fill(foreign, 8192, true);
    const auto bytesOf = [](const fs::path& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string table = bytesOf(file), log = bytesOf(file.string() + "-wal");
    ASSERT_FALSE(log.empty());
    for (const Database::Mode mode : {Database::Mode::ReadOnly, Database::Mode::ReadWrite, Database::Mode::Create,
                                      Database::Mode::ReadCopy}) {
        SCOPED_TRACE(int(mode));
        Database db;
        EXPECT_FALSE(db.open(file, mode));
        EXPECT_TRUE(db.damaged());
        db.close();
        EXPECT_EQ(bytesOf(file), table);
        EXPECT_EQ(bytesOf(file.string() + "-wal"), log);
    }
    // Without it the table reads whole.
    fs::remove(file.string() + "-wal");
    Database db;
    ASSERT_TRUE(db.open(file, Database::Mode::ReadOnly)) << db.error();
    EXPECT_EQ(db.rowCount("D2026-05"), 500);
}
