// Month walk speed of the report readers. Builds (once, then reuses) a data folder of three
// monthly tables, January to March 2026, each with `rows-per-month` samples of 100 variables at
// even steps, and prints rows read per second for:
//   - a bare "SELECT Time, Id, Result ... ORDER BY Time, Id" over the same files through the
//     sqlite3 C API: the figure the readers are measured against;
//   - the check of the tables' structure that every reader makes before it trusts a table, alone;
//   - a tabela of 8 rows (średnia, 1 h period);
//   - an N-tabela of 100 rows (mixed kinds, 15 min period).
// Each walk goes through the same code as the Generate command, work table included, and is shown
// twice: a run over months it has not checked (their change time moved, as a write does), and the
// better of two runs over months checked before; a run before them warms all but the check. Beside each, its speed as a share of the
// bare SELECT's. The program fails only when a walk does not read every row; it never fails on
// time.
//
// usage: raport_walk_bench [--folder DIR] [--rows-per-month N]
#include "common/archive/Archive.h"
#include "platform/ansi/Cp1250.h"
#include "platform/tables/TreeCheck.h"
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

fs::path monthFile(const fs::path& folder, const archive::YearMonth& m)
{
    return folder / archive::tableFileName(archive::dataTableName(m));
}

// Moves the months' change time on, as a write does: the readers check them again.
void touchMonths(const fs::path& folder)
{
    for (const auto& m : kMonths) {
        std::error_code ec;
        const fs::path file = monthFile(folder, m);
        fs::last_write_time(file, fs::last_write_time(file, ec) + std::chrono::seconds(1), ec);
    }
}

// The structure check of the three months alone, as the readers open them; seconds, or < 0.
double checkMonths(const fs::path& folder)
{
    const auto t0 = Clock::now();
    for (const auto& m : kMonths) {
        platform::tables::Database db;
        std::string why;
        int code = 0;
        if (!db.open(monthFile(folder, m), platform::tables::Database::Mode::ReadOnly) || !db.beginRead() ||
            !platform::tables::checkTableFile(db, archive::dataTableLayout(archive::dataTableName(m)), why, code)) {
            std::fprintf(stderr, "check of %s failed: %s %s\n", archive::dataTableName(m).c_str(), db.error().c_str(),
                         why.c_str());
            return -1;
        }
    }
    return seconds(t0, Clock::now());
}

void printFigure(const char* what, int64_t rows, double s, double bareRate, const std::string& extra = "")
{
    const double rate = rows / s;
    std::printf("%-52s %12s rows/s  %5.2f of bare  (%s rows in %.2f s%s)\n", what,
                grouped(static_cast<int64_t>(rate)).c_str(), rate / bareRate, grouped(rows).c_str(), s,
                extra.c_str());
}

bool walk(const char* what, const ReportTemplate& t, const fs::path& folder, int64_t expected, double bareRate)
{
    const fs::path work = folder / "work";
    fs::create_directories(work);
    GenerateRequest req;
    req.tpl = &t;
    req.DataDir = folder;
    req.StartTime = kMonths[0].firstDay();
    req.EndTime = kMonths[2].next().firstDay() - 1;
    GenerateResult r;
    double first = 0, s = 1e300;
    // A run to warm what is not the check (the work table's file, the file cache), then one over
    // months not checked yet, then two over months checked before.
    for (int run = 0; run < 4; ++run) {
        if (run == 1)
            touchMonths(folder);
        ReportRows rows;
        SqliteWorkTable table(work);
        const auto t0 = Clock::now();
        r = generateReport(req, rows, table);
        const double took = seconds(t0, Clock::now());
        if (run == 1)
            first = took;
        else if (run > 1)
            s = std::min(s, took);
        if (!r.hasRows() || r.reader.recordsRead != expected) {
            std::fprintf(stderr, "%s: read %lld of %lld rows\n", what, static_cast<long long>(r.reader.recordsRead),
                         static_cast<long long>(expected));
            for (const auto& m : r.messages)
                std::fprintf(stderr, "  %s\n", m.text.c_str());
            return false;
        }
    }
    const std::string work_rows = ", " + grouped(r.reader.rowsWritten) + " work rows";
    printFigure((std::string(what) + ", months not checked").c_str(), expected, first, bareRate, work_rows);
    printFigure((std::string(what) + ", checked before").c_str(), expected, s, bareRate, work_rows);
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
    const double bareRate = total / s;
    printFigure("bare SELECT ... ORDER BY Time, Id (sqlite3)", total, s, bareRate);
    double check = 1e300;
    for (int run = 0; run < 2; ++run) {
        const double c = checkMonths(folder);
        if (c < 0)
            return 1;
        check = std::min(check, c);
    }
    std::printf("%-52s %12.3f s      %5.1f %% of the bare SELECT's time\n", "check of the three months' structure",
                check, 100 * check / s);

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

    if (!walk("tabela, 8 rows, 1 h", tabela, folder, total, bareRate) ||
        !walk("N-tabela, 100 rows, 15 min", ntabela, folder, total, bareRate))
        return 1;
    return 0;
}
