#include "kalvero/archive/TableFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ArchiveWorld.h"

namespace kalvero::test {
namespace {

std::string Bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What is set aside of a table's entry never leads to the table made in its place afterwards:
// a link that would (it comes back to its own name, in any case) has nothing to read and is set
// aside as a link to itself, what it said kept in the record and told to the user; a link
// elsewhere and a file are moved as they are, still leading where they did.
TEST(TableSetAside, WhatIsSetAsideNeverLeadsToTheNewTable)
{
    struct Case {
        const char* what;
        const char* entry;  // the entry found for the table
        const char* target; // what the entry links to ("%F" the folder); nullptr: a file of garbage
        const char* second; // a second link the first one goes through, back to `entry`; or nullptr
        const char* live;   // where the new table is made
        bool repointed;     // set aside as a link to itself
        const char* reason;
    };
    const char* loop = "pętla dowiązań symbolicznych";
    const char* dangling = "dowiązanie symboliczne do nieistniejącego pliku";
    const Case cases[] = {
        {"a link to itself", "Events.DB", "Events.DB", nullptr, "Events.DB", true, loop},
        {"a link to itself by the full path", "Alarm.DB", "%F/Alarm.DB", nullptr, "Alarm.DB", true, loop},
        {"a loop through another link", "D2024-03.DB", "other.DB", "other.DB", "D2024-03.DB", true, loop},
        // Found without regard to case; the new table then takes the name the link gives.
        {"a link to its own name in another case", "d2024-03.db", "D2024-03.DB", nullptr, "D2024-03.DB", true,
         dangling},
        {"a link to nothing elsewhere", "Events.DB", "gone/Events.DB", nullptr, "Events.DB", false, dangling},
        {"a link to a damaged file elsewhere", "A2024-03.DB", "%F/../elsewhere/A2024-03.DB", nullptr, "A2024-03.DB",
         false, ""},
        {"a file", "A2024-03.DB", nullptr, nullptr, "A2024-03.DB", false, ""},
    };
    const double now = At(2024, 3, 11, 12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder top;
        const fs::path folder = top.path() / "DANE";
        fs::create_directories(folder);
        fs::create_directories(top.path() / "elsewhere");
        std::ofstream(top.path() / "elsewhere" / "A2024-03.DB", std::ios::binary) << std::string(4096, 'Z');
        const fs::path entry = folder / c.entry;
        std::string target;
        if (c.target) {
            target = c.target;
            if (target.starts_with("%F"))
                target = folder.string() + target.substr(2);
            fs::create_symlink(target, entry);
            if (c.second)
                fs::create_symlink(c.entry, folder / c.second);
        } else {
            std::ofstream(entry, std::ios::binary) << std::string(4096, 'Z');
        }
        const std::string bytes = Bytes(entry);

        std::string why;
        const TTableSetAside moved = setTableAside(entry, now, why);
        const fs::path aside = folder / (entry.stem().string() + ".damaged-20240311-120000" + entry.extension().string());
        ASSERT_EQ(moved.movedTo, aside) << why;
        EXPECT_EQ(moved.reason, c.reason);
        EXPECT_EQ(fs::symlink_status(entry).type(), fs::file_type::not_found);
        if (c.second) {
            EXPECT_EQ(fs::read_symlink(folder / c.second), c.entry) << "the other link is left as it was";
        }

        // The new table in its place.
        const fs::path live = folder / c.live;
        std::ofstream(live) << "live";
        std::error_code ec;
        EXPECT_FALSE(fs::equivalent(aside, live, ec));
        EXPECT_NE(Bytes(aside), "live");
        const std::string told = setAsideText(moved, "");
        if (c.repointed) {
            EXPECT_EQ(fs::read_symlink(aside), aside.filename());
            EXPECT_EQ(moved.linkTarget, target);
            EXPECT_EQ(told, "Nie można otworzyć pliku " + std::string(c.entry) + " (" + c.reason + "; wskazywało na " +
                                target + "); przeniesiony do " + aside.filename().string());
        } else {
            EXPECT_EQ(moved.linkTarget, "");
            if (c.target) {
                EXPECT_EQ(fs::read_symlink(aside), target);
            }
            EXPECT_EQ(Bytes(aside), bytes) << "still the same bytes";
            EXPECT_EQ(told.find("wskazywało"), std::string::npos) << told;
        }
    }
}

// The files SQLite keeps beside a table: a write-ahead log holding pages and a rollback journal
// hold rows or what restores them, and go along with the table; an empty log and the -shm (an
// index SQLite makes again from the log) hold nothing and are removed, so nothing is left beside
// either file.
TEST(TableSetAside, CompanionsThatHoldRowsGoAlongTheRestIsRemoved)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::string>> companions; // suffix, bytes
        std::vector<const char*> along;                               // suffixes found beside the moved file
    };
    const std::string page(4096, 'W');
    const Case cases[] = {
        {"a log with pages, its index and a journal", {{"-wal", page}, {"-shm", page}, {"-journal", page}},
         {"-journal", "-wal"}},
        {"an empty log and its index", {{"-wal", ""}, {"-shm", page}}, {}},
        {"nothing beside the table", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const fs::path file = folder.path() / "D2024-03.DB";
        std::ofstream(file, std::ios::binary) << std::string(4096, 'Z');
        for (const auto& [suffix, bytes] : c.companions)
            std::ofstream(file.string() + suffix, std::ios::binary) << bytes;
        std::string why;
        const auto moved = moveTableAside(file, At(2024, 3, 11, 12), why);
        ASSERT_TRUE(moved) << why;
        std::vector<std::string> left, expected;
        for (const auto& e : fs::directory_iterator(folder.path()))
            left.push_back(e.path().filename().string());
        expected.push_back(moved->filename().string());
        for (const char* suffix : c.along)
            expected.push_back(moved->filename().string() + suffix);
        std::sort(left.begin(), left.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
        for (const char* suffix : c.along)
            EXPECT_EQ(Bytes(moved->string() + suffix), page) << suffix;
    }
}

// A -wal whose header gives a page size no table can have is no log of the table either: it is
// set aside and told as what it is, never as pages of 1 or of 4294967295 bytes.
TEST(TableSetAside, ALogWhosePagesHaveNoSizeIsToldAsSuch)
{
    for (const uint32_t size : {1u, 100u, 4294967295u}) {
        SCOPED_TRACE(size);
        TempFolder folder;
        const fs::path file = folder.path() / "D2024-03.DB";
        const platform::tables::TableLayout layout = archive::dataTableLayout("D2024-03");
        {
            platform::tables::Database db;
            ASSERT_TRUE(platform::tables::openTableFile(db, file, platform::tables::Database::Mode::Create, &layout));
        }
        // A log's magic number and version, then the size; the rest of a frame's bytes.
        std::string wal(32 + 24 + 4096, '\x11');
        const uint32_t head[] = {0x377f0682u, 3007000u, size};
        for (size_t i = 0; i < 12; ++i)
            wal[i] = char(head[i / 4] >> (24 - 8 * (i % 4)));
        std::ofstream(file.string() + "-wal", std::ios::binary) << wal;

        const auto moved = setForeignLogAside(file, At(2024, 3, 11, 12));
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->movedTo, folder.path() / "D2024-03.foreign-20240311-120000.wal");
        EXPECT_EQ(Bytes(moved->movedTo), wal);
        EXPECT_EQ(setAsideText(*moved, ""), "Dziennik zapisu D2024-03.DB-wal nie należy do tabeli D2024-03.DB (jego "
                                            "strony nie mają rozmiaru, jaki może mieć tabela): przeniesiony do "
                                            "D2024-03.foreign-20240311-120000.wal, tabelę otwarto bez niego");
    }
}

} // namespace
} // namespace kalvero::test
