// The table view on a large result: builds a tabela work table of `rows` rows (default one
// million) and prints how long the view's model takes to open and to show its first and last
// rows, and how long the CSV and workbook exports take, each with the process's peak memory so
// far. It fails only when an export does not write; it never fails on time.
//
// usage: raport_table_view_bench [--folder DIR] [--rows N]
#include "raport/core/TableExport.h"
#include "raport/core/WorkTable.h"
#include "raport/ui/WorkTableModel.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace fs = std::filesystem;
using namespace raport;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void report(const char* what, double millis) { std::printf("%-34s %10.1f ms   peak %8ld KiB\n", what, millis, peakKiB()); }

} // namespace

int main(int argc, char** argv)
{
    fs::path folder = fs::temp_directory_path() / "raport-table-view-bench";
    int64_t rows = 1'000'000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view a = argv[i];
        if (a == "--folder")
            folder = argv[i + 1];
        else if (a == "--rows")
            rows = std::atoll(argv[i + 1]);
    }
    fs::create_directories(folder);

    auto t0 = Clock::now();
    {
        SqliteWorkTable w(folder);
        if (!w.create(workTableB())) {
            std::fprintf(stderr, "%s\n", w.error().c_str());
            return 1;
        }
        const TimeMs start = archive::msOf(2026, 1, 1);
        for (int64_t i = 0; i < rows; ++i) {
            const platform::tables::Value v[] = {start + i * 1000, i * 0.5, i % 7 == 0 ? 1e20 : i * 0.25, {}, {}, {}, {}, {}, {}};
            w.append(v);
        }
        w.close();
    }
    report(("work table of " + std::to_string(rows) + " rows").c_str(), ms(t0, Clock::now()));

    platform::tables::Database db;
    if (!db.open(folder / kWorkTableFile, platform::tables::Database::Mode::ReadOnly)) {
        std::fprintf(stderr, "%s\n", db.error().c_str());
        return 1;
    }
    TemplateRow a, b;
    a[gcNazwa] = "A";
    a[gcFormat] = "0.00";
    b[gcNazwa] = "B";
    b[gcFormat] = "0.00";
    const ViewSpec spec = tableViewSpec(rtTabela, {a, b}, 2, "");

    t0 = Clock::now();
    std::string error;
    const int64_t n = workTableRows(db, error);
    ui::WorkTableModel model(db, spec, n);
    model.data(model.index(0, 1), Qt::DisplayRole);
    report("view: count and first page", ms(t0, Clock::now()));
    t0 = Clock::now();
    const QString last = model.data(model.index(model.rowCount() - 1, 1), Qt::DisplayRole).toString();
    report("view: jump to the last row", ms(t0, Clock::now()));
    if (last.isEmpty())
        return 1;

    t0 = Clock::now();
    if (!WriteCsvFile(folder / "bench.csv", db, spec, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    report("CSV export", ms(t0, Clock::now()));
    t0 = Clock::now();
    if (!WriteXlsxFile(folder / "bench.xlsx", db, spec, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    report("workbook export", ms(t0, Clock::now()));
    return 0;
}
