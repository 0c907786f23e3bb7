// How long carrying the readable rows of a damaged month takes. A month's data table of `rows`
// samples (six ids every ten seconds, as the archive writer writes them) is made, 256 bytes of
// one of its middle leaf pages are overwritten with garbage (as a failing disk does), and the
// file is salvaged into a new table as the program does after moving it aside. Prints the time
// and the rows carried, beside the time and the rows of the reference, a SELECT of every row by
// its key through SQLite on the damaged file. Fails only when fewer rows are carried than
// SQLite reads, never on time.
//
// usage: archive_salvage_bench [--folder DIR] [--rows N]
#include "common/archive/Archive.h"
#include "kalvero/archive/TableSalvage.h"
#include "platform/tables/Tables.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>
#include <string>
#include <string_view>

namespace fs = std::filesystem;
namespace tables = platform::tables;
using SteadyClock = std::chrono::steady_clock;

namespace {

double ms(SteadyClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

} // namespace

int main(int argc, char** argv)
{
    fs::path folder = fs::temp_directory_path() / "archive_salvage_bench";
    int64_t rows = 100'000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view arg = argv[i];
        if (arg == "--folder")
            folder = argv[i + 1];
        else if (arg == "--rows")
            rows = std::atoll(argv[i + 1]);
    }
    const archive::YearMonth month{2026, 1};
    const std::string table = archive::dataTableName(month);
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    const fs::path file = folder / archive::tableFileName(table);
    const fs::path aside = folder / (table + ".damaged-20260115-120000.DB");
    {
        archive::DataTableWriter writer;
        if (!writer.open(folder, month) || !writer.begin()) {
            std::fprintf(stderr, "cannot write %s: %s\n", file.c_str(), writer.error().c_str());
            return 1;
        }
        for (int64_t i = 0; i < rows; ++i)
            writer.append(month.firstDay() + (i / 6) * 10'000, int32_t(1 + i % 6), double(i) / 3);
        writer.commit();
    }
    fs::rename(file, aside);

    // A middle leaf of the table, as SQLite's dbstat names it; 256 bytes in the middle of it.
    int64_t page = 0, pageSize = 0;
    {
        tables::Database db;
        tables::Statement st;
        if (db.open(aside, tables::Database::Mode::ReadOnly) &&
            db.prepare("SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = 'leaf' ORDER BY path", st)) {
            st.bind(1, tables::Value(std::string_view(table)));
            std::vector<int64_t> leaves;
            while (st.step() == tables::Statement::Step::Row)
                leaves.push_back(st.int64At(0));
            page = leaves.empty() ? 0 : leaves[leaves.size() / 2];
        }
        if (db.prepare("PRAGMA page_size", st) && st.step() == tables::Statement::Step::Row)
            pageSize = st.int64At(0);
    }
    if (page == 0 || pageSize == 0) {
        std::fprintf(stderr, "no leaf page found in %s\n", aside.c_str());
        return 1;
    }
    {
        std::fstream f(aside, std::ios::in | std::ios::out | std::ios::binary);
        std::mt19937 random(1);
        std::string garbage(256, '\0');
        for (char& c : garbage)
            c = char(random());
        f.seekp(std::streamoff((page - 1) * pageSize + pageSize / 2));
        f.write(garbage.data(), std::streamsize(garbage.size()));
    }

    const auto t0 = SteadyClock::now();
    const kalvero::TSalvageResult r = kalvero::salvageTable(aside, file, archive::dataTableLayout(table));
    const auto t1 = SteadyClock::now();

    // The reference: every row sought by its key through SQLite.
    int64_t byKey = 0;
    {
        tables::Database db;
        tables::Statement st;
        if (db.open(aside, tables::Database::Mode::ReadCopy) &&
            db.prepare("SELECT Result FROM \"" + table + "\" WHERE Time = ?1 AND Id = ?2", st)) {
            for (int64_t i = 0; i < rows; ++i) {
                st.reset();
                st.bindInt(1, month.firstDay() + (i / 6) * 10'000);
                st.bindInt(2, 1 + i % 6);
                byKey += st.step() == tables::Statement::Step::Row;
            }
        }
    }
    const auto t2 = SteadyClock::now();

    std::printf("month of %lld rows, 256 bytes of leaf page %lld overwritten\n", static_cast<long long>(rows),
                static_cast<long long>(page));
    std::printf("salvage:            %9.1f ms, rows carried %lld, unreadable cells %lld, pages %lld%s\n", ms(t1 - t0),
                static_cast<long long>(r.rows), static_cast<long long>(r.unreadable),
                static_cast<long long>(r.lostPages), r.complete ? "" : " (stopped)");
    std::printf("SQLite, row by key: %9.1f ms, rows read %lld\n", ms(t2 - t1), static_cast<long long>(byKey));
    fs::remove_all(folder, ec);
    if (!r.complete || r.rows < byKey) {
        std::fprintf(stderr, "fewer rows carried than SQLite reads: %s\n", r.why.c_str());
        return 1;
    }
    return 0;
}
