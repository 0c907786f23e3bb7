// Month walk speed of the report readers. Builds (once, then reuses) a data folder of three
// monthly tables, January to March 2026, each with `rows-per-month` samples of 100 variables at
// even steps, and prints rows read per second for:
//   - a bare "SELECT Time, Id, Result ... ORDER BY Time, Id" over the same files through the
//     sqlite3 C API: the figure the readers are measured against;
//   - a tabela of 8 rows (średnia, 1 h period);
//   - an N-tabela of 100 rows (mixed kinds, 15 min period).
// Each walk goes through the same code as the Generate command, work table included. The program
// fails only when a walk does not read every row; it never fails on time.
//
// usage: raport_walk_bench [--folder DIR] [--rows-per-month N]
#include "common/archive/Archive.h"
#include "platform/ansi/Cp1250.h"
#include "raport/core/ReportRun.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fs = std::filesystem;
using namespace raport;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kVariables = 100;
const archive::YearMonth kMonths[3] = {{2026, 1}, {2026, 2}, {2026, 3}};

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

std::string grouped(int64_t n)
{
    const std::string digits = std::to_string(n);
    std::string s;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-')
            s += ',';
        s += digits[i];
    }
    return s;
}

bool buildFolder(const fs::path& folder, int64_t rowsPerMonth)
{
    const fs::path stamp = folder / ("complete-" + std::to_string(rowsPerMonth));
    if (fs::exists(stamp)) {
        std::printf("data folder: %s (reused)\n", folder.string().c_str());
        return true;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    const int64_t stamps = rowsPerMonth / kVariables;
    const auto t0 = Clock::now();
    for (const auto& m : kMonths) {
        const archive::TimeMs first = m.firstDay();
        const archive::TimeMs step = (m.next().firstDay() - first) / stamps;
        archive::DataTableWriter w;
        if (!w.open(folder, m) || !w.begin()) {
            std::fprintf(stderr, "cannot write %s: %s\n", folder.string().c_str(), w.error().c_str());
            return false;
        }
        for (int64_t k = 0; k < stamps; ++k)
            for (int id = 0; id < kVariables; ++id)
                if (!w.append(first + k * step, id, (id * 7 + k % 97) * 0.5)) {
                    std::fprintf(stderr, "append failed: %s\n", w.error().c_str());
                    return false;
                }
        if (!w.commit())
            return false;
    }
    const double s = seconds(t0, Clock::now());
    std::ofstream(stamp) << "built\n";
    std::printf("data folder: %s (built: %s rows in %.1f s, %s rows/s written)\n", folder.string().c_str(),
                grouped(3 * stamps * kVariables).c_str(), s,
                grouped(static_cast<int64_t>(3 * stamps * kVariables / s)).c_str());
    return true;
}

int64_t bareSelect(const fs::path& folder)
{
    int64_t rows = 0;
    double guard = 0;
    for (const auto& m : kMonths) {
        const std::string name = archive::dataTableName(m);
        const std::string file = (folder / archive::tableFileName(name)).string();
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return -1;
        }
        const std::string sql = "SELECT \"Time\", \"Id\", \"Result\" FROM \"" + name + "\" ORDER BY \"Time\", \"Id\"";
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            guard += static_cast<double>(sqlite3_column_int64(st, 0) + sqlite3_column_int64(st, 1)) +
                     sqlite3_column_double(st, 2);
            ++rows;
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    return guard == -1 ? -1 : rows;
}

TemplateRow rowOf(int id, int kind)
{
    TemplateRow r;
    r[gcId] = std::to_string(id);
    r[gcWartosc] = platform::utf8ToCp1250(kValueKindNames[kind]);
    return r;
}

bool walk(const char* what, const ReportTemplate& t, const fs::path& folder, int64_t expected)
{
    const fs::path work = folder / "work";
    fs::create_directories(work);
    GenerateRequest req;
    req.tpl = &t;
    req.DataDir = folder;
    req.StartTime = kMonths[0].firstDay();
    req.EndTime = kMonths[2].next().firstDay() - 1;
    GenerateResult r;
    double s = 1e300;
    for (int run = 0; run < 2; ++run) {
        ReportRows rows;
        SqliteWorkTable table(work);
        const auto t0 = Clock::now();
        r = generateReport(req, rows, table);
        s = std::min(s, seconds(t0, Clock::now()));
    }
    if (!r.hasRows() || r.reader.recordsRead != expected) {
        std::fprintf(stderr, "%s: read %lld of %lld rows\n", what, static_cast<long long>(r.reader.recordsRead),
                     static_cast<long long>(expected));
        for (const auto& m : r.messages)
            std::fprintf(stderr, "  %s\n", m.text.c_str());
        return false;
    }
    std::printf("%-44s %12s rows/s  (%s rows in %.2f s, %s work rows)\n", what,
                grouped(static_cast<int64_t>(expected / s)).c_str(), grouped(expected).c_str(), s,
                grouped(r.reader.rowsWritten).c_str());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    fs::path folder = KALVERO_BENCH_DATA;
    int64_t rowsPerMonth = 1'500'000;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--folder" && i + 1 < argc) {
            folder = argv[++i];
        } else if (a == "--rows-per-month" && i + 1 < argc) {
            rowsPerMonth = std::atoll(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: raport_walk_bench [--folder DIR] [--rows-per-month N]\n");
            return 2;
        }
    }
    if (rowsPerMonth < kVariables || !buildFolder(folder, rowsPerMonth))
        return 1;
    const int64_t total = 3 * (rowsPerMonth / kVariables) * kVariables;

    // Every figure is the best of two runs, so the first does not pay for a cold file cache alone.
    int64_t bare = 0;
    double s = 1e300;
    for (int run = 0; run < 2; ++run) {
        const auto t0 = Clock::now();
        bare = bareSelect(folder);
        s = std::min(s, seconds(t0, Clock::now()));
    }
    if (bare != total) {
        std::fprintf(stderr, "bare select read %lld of %lld rows\n", static_cast<long long>(bare),
                     static_cast<long long>(total));
        return 1;
    }
    std::printf("%-44s %12s rows/s  (%s rows in %.2f s)\n", "bare SELECT ... ORDER BY Time, Id (sqlite3)",
                grouped(static_cast<int64_t>(total / s)).c_str(), grouped(total).c_str(), s);

    ReportTemplate tabela = newTemplate();
    tabela.head.reportType = rtTabela;
    tabela.head.period = 8; // 1 h
    for (int i = 0; i < 8; ++i)
        tabela.rows.push_back(rowOf(i * 11, vkSrednia));

    ReportTemplate ntabela = newTemplate();
    ntabela.head.reportType = rtNTabela;
    ntabela.head.period = 6; // 15 min
    const int kinds[] = {vkSrednia, vkOstatnia, vkMaksimum, vkSuma, vkPrzyrost};
    for (int i = 0; i < kVariables; ++i)
        ntabela.rows.push_back(rowOf(i, kinds[i % 5]));

    if (!walk("tabela, 8 rows, 1 h", tabela, folder, total) ||
        !walk("N-tabela, 100 rows, 15 min", ntabela, folder, total))
        return 1;
    return 0;
}
