// Archive write speed in the GUI thread's 100 ms tick. A month table is filled once (then
// reused) with `prefill` rows; each run then writes `ticks` ticks of `triggers` due archive
// triggers through the archive writer, one transaction per tick, while a second process, the
// sqlite3 shell, counts the table's rows in a loop. Beside every tick of the writer the same
// number of rows goes into the same table through a bare loop of the SQLite C API (one
// connection set up as the table layer sets it up, one prepared INSERT, BEGIN IMMEDIATE and
// COMMIT), so both see the same machine, table size and reader. Prints rows written per second
// of both and their ratio, the first and the longest tick, the reader's queries, and the rows
// the shell reads back afterwards, which must equal the rows written. Fails only on that count,
// never on time.
//
// usage: archive_write_bench [--folder DIR] [--prefill N] [--ticks N] [--triggers N]
#include "common/archive/Archive.h"
#include "kalvero/archive/ArchiveWriter.h"
#include "kalvero/model/ArchiveTrigger.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/System.h"
#include "platform/datetime/Clock.h"
#include "platform/datetime/DateTime.h"
#include "platform/tables/Tables.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sqlite3.h>

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

const archive::YearMonth kMonth{2026, 1};
constexpr int kPrefillIds = 100;

class BenchTrigger : public kalvero::TZmiennaA {
public:
    double GetValue(std::string*) override { return value; }
    double value = 0.0;
};

double ms(SteadyClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string grouped(int64_t n)
{
    const std::string digits = std::to_string(n);
    std::string s;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            s += ',';
        s += digits[i];
    }
    return s;
}

std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

std::string run(const std::string& cmd)
{
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[256];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// The prefill: kPrefillIds ids at even steps over the first 19 days of the month, so the
// benchmark's own rows (from the 20th on) follow them in key order, as live samples do.
bool prefill(const fs::path& folder, int64_t rows)
{
    const fs::path stamp = folder / ("complete-" + std::to_string(rows));
    if (fs::exists(stamp)) {
        std::printf("month table: %s (reused, %s rows)\n", folder.string().c_str(), grouped(rows).c_str());
        return true;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    const int64_t stamps = std::max<int64_t>(1, rows / kPrefillIds);
    const archive::TimeMs first = kMonth.firstDay();
    const archive::TimeMs step = std::max<archive::TimeMs>(1, 19 * archive::kMsPerDay / stamps);
    const auto t0 = SteadyClock::now();
    archive::DataTableWriter w;
    if (!w.open(folder, kMonth) || !w.begin()) {
        std::fprintf(stderr, "cannot write %s: %s\n", folder.string().c_str(), w.error().c_str());
        return false;
    }
    int64_t n = 0;
    for (int64_t k = 0; k < stamps && n < rows; ++k)
        for (int id = 1000; id < 1000 + kPrefillIds && n < rows; ++id, ++n)
            if (!w.append(first + k * step, id, (id * 7 + k % 97) * 0.5)) {
                std::fprintf(stderr, "prefill failed: %s\n", w.error().c_str());
                return false;
            }
    if (!w.commit())
        return false;
    w.close();
    std::ofstream(stamp) << "built\n";
    std::printf("month table: %s (built, %s rows in %.1f s)\n", folder.string().c_str(), grouped(n).c_str(),
                std::chrono::duration<double>(SteadyClock::now() - t0).count());
    return true;
}

// The reference: rows appended with nothing between the program and SQLite.
class BareInserts {
public:
    bool open(const fs::path& file, const std::string& table)
    {
        if (sqlite3_open_v2(file.string().c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            return false;
        sqlite3_busy_timeout(db_, 5000);
        const std::string insert = "INSERT INTO \"" + table + "\" (\"Time\",\"Id\",\"Result\") VALUES (?,?,?)";
        return exec("PRAGMA journal_mode=WAL") && exec("PRAGMA synchronous=NORMAL") &&
               exec("PRAGMA secure_delete=ON") &&
               sqlite3_prepare_v3(db_, insert.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &insert_, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v3(db_, "BEGIN IMMEDIATE", -1, SQLITE_PREPARE_PERSISTENT, &begin_, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v3(db_, "COMMIT", -1, SQLITE_PREPARE_PERSISTENT, &commit_, nullptr) == SQLITE_OK;
    }
    ~BareInserts()
    {
        sqlite3_finalize(insert_);
        sqlite3_finalize(begin_);
        sqlite3_finalize(commit_);
        sqlite3_close_v2(db_);
    }

    // One transaction of rows at time, ids first..first+n-1.
    bool tick(archive::TimeMs time, int first, int n, int k)
    {
        if (!run(begin_))
            return false;
        for (int id = first; id < first + n; ++id) {
            sqlite3_bind_int64(insert_, 1, time);
            sqlite3_bind_int64(insert_, 2, id);
            sqlite3_bind_double(insert_, 3, k + id * 0.001);
            if (!run(insert_))
                return false;
            ++written;
        }
        return run(commit_);
    }

    int64_t written = 0;

private:
    bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    static bool run(sqlite3_stmt* st)
    {
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc == SQLITE_DONE;
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    fs::path folder = KALVERO_BENCH_DATA;
    int64_t prefillRows = 10'000'000;
    int ticks = 600;
    int triggers = 500;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view a = argv[i];
        if (a == "--folder")
            folder = argv[i + 1];
        else if (a == "--prefill")
            prefillRows = std::atoll(argv[i + 1]);
        else if (a == "--ticks")
            ticks = std::atoi(argv[i + 1]);
        else if (a == "--triggers")
            triggers = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (prefillRows < 0 || ticks < 1 || triggers < 1)
        return 2;
    if (!prefill(folder, prefillRows))
        return 1;

    const std::string table = archive::dataTableName(kMonth);
    const fs::path file = folder / archive::tableFileName(table);
    const double start = platform::EncodeDateTime(2026, 1, 20, 8, 0, 0, 0);
    const archive::TimeMs benchFrom = archive::daysToMs(start) - 1000;
    // Rows of an earlier run go, so every run writes the same rows.
    const std::string where = " WHERE Time >= " + std::to_string(benchFrom);
    run("sqlite3 " + quote(file) + " 'DELETE FROM \"" + table + "\"" + where + "'");
    const int64_t before = std::atoll(run("sqlite3 -readonly " + quote(file) + " 'SELECT count(*) FROM \"" + table + "\"'").c_str());

    kalvero::TSystem sys;
    sys.NewProject();
    auto* list = static_cast<kalvero::TSlownik*>(sys.FindList(kalvero::kKindArchiveList));
    std::vector<BenchTrigger*> all;
    for (int id = 1; id <= triggers; ++id) {
        auto* t = new BenchTrigger();
        t->id = id;
        list->AddChild(t);
        all.push_back(t);
    }
    platform::ManualClock clock(start);
    kalvero::TArchiveWriter writer(clock);
    writer.SetDataFolder(folder);
    writer.SetStartMarker();

    // The second process: the sqlite3 shell counting the whole table until told to stop.
    const fs::path stop = folder / "reader.stop";
    const fs::path reads = folder / "reader.out";
    fs::remove(stop);
    // The shell waits for a lock as Raport does (the writer's close of the table checkpoints under
    // one); without a timeout a query that meets it fails at once.
    const std::string loop = "while [ ! -e " + quote(stop) + " ]; do sqlite3 -readonly -cmd '.timeout " +
                             std::to_string(platform::tables::kBusyTimeoutMs) + "' " + quote(file) +
                             " 'SELECT count(*) FROM \"" + table + "\"' 2>&1; done > " + quote(reads);
    FILE* reader = ::popen(loop.c_str(), "w");
    if (!reader) {
        std::fprintf(stderr, "cannot start the sqlite3 reader\n");
        return 1;
    }

    // The bare loop's rows: 50 ms after the writer's, with ids of their own.
    BareInserts bare;
    if (!bare.open(file, table)) {
        std::fprintf(stderr, "cannot open %s for the bare inserts\n", file.string().c_str());
        return 1;
    }
    constexpr int kBareIds = 100000;

    SteadyClock::duration total{}, longest{}, firstTick{}, bareTotal{}, bareFirst{}, checkWait{};
    // Per tick, for medians: a checkpoint of the write-ahead log lands in whichever side's
    // commit crosses its threshold, which the totals of a short run feel by chance.
    std::vector<double> tickMs, bareTickMs;
    for (int k = 0; k < ticks; ++k) {
        const double now = clock.now();
        for (auto* t : all) {
            t->SetTimeStamp(now);
            t->value = k + t->id * 0.001;
            t->SetFlags(kalvero::zfValid, 1);
        }
        list->SetFlags(kalvero::zfValid, 1);
        const auto t0 = SteadyClock::now();
        const std::string error = writer.WriteArchive(sys, now);
        auto d = SteadyClock::now() - t0;
        if (!error.empty())
            std::fprintf(stderr, "tick %d: %s\n", k, error.c_str());
        if (k == 0) {
            // A month table that was there is checked on a thread of its own before the first
            // row goes in; the program's ticks go on meanwhile (every 100 ms), and only their
            // own time counts as the first tick's.
            const auto checkFrom = SteadyClock::now();
            while (writer.Pending() > 0 && SteadyClock::now() - checkFrom < std::chrono::minutes(5)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                const auto w0 = SteadyClock::now();
                writer.WriteArchive(sys, now);
                d += SteadyClock::now() - w0;
            }
            checkWait = SteadyClock::now() - checkFrom;
        }
        total += d;
        tickMs.push_back(ms(d));
        if (k == 0)
            firstTick = d;
        else
            longest = std::max(longest, d);

        const auto b0 = SteadyClock::now();
        if (!bare.tick(archive::daysToMs(now) + 50, kBareIds, triggers, k))
            std::fprintf(stderr, "tick %d: the bare inserts failed\n", k);
        const auto bd = SteadyClock::now() - b0;
        bareTotal += bd;
        bareTickMs.push_back(ms(bd));
        if (k == 0)
            bareFirst = bd;
        clock.advanceMs(100);
    }
    writer.Close();
    std::ofstream(stop) << "stop\n";
    ::pclose(reader);

    int64_t queries = 0, readErrors = 0, lastSeen = 0;
    bool ordered = true;
    std::ifstream in(reads);
    for (std::string line; std::getline(in, line);) {
        ++queries;
        if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos) {
            ++readErrors;
            continue;
        }
        const int64_t n = std::atoll(line.c_str());
        ordered = ordered && n >= lastSeen;
        lastSeen = n;
    }
    fs::remove(stop);

    const int64_t written = static_cast<int64_t>(writer.Written());
    const int64_t readBack =
        std::atoll(run("sqlite3 -readonly " + quote(file) + " 'SELECT count(*) FROM \"" + table + "\"" + where +
                       " AND Id < " + std::to_string(kBareIds) + "'").c_str());
    const double seconds = std::chrono::duration<double>(total).count();
    const double bareSeconds = std::chrono::duration<double>(bareTotal).count();
    const double rate = written / std::max(seconds, 1e-9);
    const double bareRate = bare.written / std::max(bareSeconds, 1e-9);
    // Without the first tick, which opens the month's table (the bare loop opened it before).
    const double laterRate = (written - triggers - 1) / std::max(seconds - std::chrono::duration<double>(firstTick).count(), 1e-9);
    const double bareLaterRate = (bare.written - triggers) / std::max(bareSeconds - std::chrono::duration<double>(bareFirst).count(), 1e-9);
    std::printf("table before the run:    %s rows\n", grouped(before).c_str());
    std::printf("ticks x due triggers:    %d x %d\n", ticks, triggers);
    std::printf("rows written:            %s (start marker included)\n", grouped(written).c_str());
    std::printf("rows per second:         %s\n", grouped(static_cast<int64_t>(rate)).c_str());
    std::printf("bare inserts per second: %s\n", grouped(static_cast<int64_t>(bareRate)).c_str());
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double medianTick = median(tickMs), medianBare = median(bareTickMs);
    std::printf("writer / bare:           %.2f (goal 0.9); without the first tick %.2f\n", rate / bareRate,
                laterRate / bareLaterRate);
    std::printf("median tick:             %.3f ms, bare %.3f ms (bare / writer %.2f)\n", medianTick, medianBare,
                medianBare / medianTick);
    std::printf("first tick:              %.2f ms (opens the table; the ticks while it is checked)\n", ms(firstTick));
    std::printf("check before the first row: %.0f ms (on a thread of its own; rows wait in memory)\n", ms(checkWait));
    std::printf("longest later tick:      %.2f ms\n", ms(longest));
    std::printf("mean tick:               %.2f ms\n", ms(total) / ticks);
    std::printf("reader queries:          %s (%s failed, counts %s)\n", grouped(queries).c_str(),
                grouped(readErrors).c_str(), ordered ? "never went back" : "WENT BACK");
    std::printf("rows read back by shell: %s\n", grouped(readBack).c_str());
    if (readBack != written || readErrors > 0 || !ordered) {
        std::fprintf(stderr, "MISMATCH: written %lld, read back %lld\n", static_cast<long long>(written),
                     static_cast<long long>(readBack));
        return 1;
    }
    return 0;
}
