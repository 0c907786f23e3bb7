// The fixed EST5EDT zone against date(1) run under TZ=EST5EDT (the C library's reading of
// the zone), on a grid of instants through years on both sides of every rule change.
#include "platform/datetime/DateTime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <map>
#include <string>
#include <vector>

using namespace platform;

namespace {

struct Reading {
    int y, mo, d, h, mi, s;
    bool dst;
};

// Seconds of the reading as if it were UTC: the local clock value on a linear scale.
int64_t clockSeconds(const Reading& r)
{
    struct tm tm {};
    tm.tm_year = r.y - 1900;
    tm.tm_mon = r.mo - 1;
    tm.tm_mday = r.d;
    tm.tm_hour = r.h;
    tm.tm_min = r.mi;
    tm.tm_sec = r.s;
    return static_cast<int64_t>(timegm(&tm));
}

bool haveDate() { return std::system("date +%s >/dev/null 2>&1") == 0; }

// date -f reads one "@seconds" per line, so the whole table costs one process.
std::vector<Reading> readUnderEst5edt(const std::vector<int64_t>& instants)
{
    const std::string file = ::testing::TempDir() + "est5edt_instants_" + std::to_string(::getpid()) + ".txt";
    FILE* f = std::fopen(file.c_str(), "w");
    if (!f)
        return {};
    for (int64_t t : instants)
        std::fprintf(f, "@%lld\n", static_cast<long long>(t));
    std::fclose(f);
    const std::string cmd = "TZ=EST5EDT date -f " + file + " '+%Y %m %d %H %M %S %Z'";
    FILE* p = popen(cmd.c_str(), "r");
    std::vector<Reading> out;
    if (p) {
        char line[128];
        char zone[16];
        while (std::fgets(line, sizeof line, p)) {
            Reading r{};
            if (std::sscanf(line, "%d %d %d %d %d %d %15s", &r.y, &r.mo, &r.d, &r.h, &r.mi, &r.s, zone) != 7)
                break;
            r.dst = std::strcmp(zone, "EDT") == 0;
            out.push_back(r);
        }
        pclose(p);
    }
    std::remove(file.c_str());
    return out;
}

class Est5edt : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveDate())
            GTEST_SKIP() << "date(1) is not available";
    }

    // Every 15 minutes through the years, and with `edges` two seconds either side of each
    // point where the offset changes.
    void buildTable(std::initializer_list<int> years, bool edges)
    {
        for (int y : years) {
            struct tm tm {};
            tm.tm_year = y - 1900;
            tm.tm_mday = 1;
            const int64_t from = timegm(&tm);
            tm.tm_year = y + 1 - 1900;
            const int64_t to = timegm(&tm);
            for (int64_t t = from; t < to; t += 900)
                instants.push_back(t);
        }
        readings = readUnderEst5edt(instants);
        ASSERT_EQ(readings.size(), instants.size()) << "date(1) gave no usable output";
        if (!edges)
            return;
        std::vector<int64_t> around;
        for (size_t i = 1; i < readings.size(); ++i)
            if (readings[i].dst != readings[i - 1].dst)
                for (int64_t t = instants[i] - 2; t <= instants[i] + 1; ++t)
                    around.push_back(t);
        ASSERT_FALSE(around.empty()) << "no daylight-time change in the table";
        const std::vector<Reading> edgeReadings = readUnderEst5edt(around);
        ASSERT_EQ(edgeReadings.size(), around.size());
        instants.insert(instants.end(), around.begin(), around.end());
        readings.insert(readings.end(), edgeReadings.begin(), edgeReadings.end());
    }

    std::vector<int64_t> instants;
    std::vector<Reading> readings;
};

// The years around the changes of rule (1967, 1974-1976, 1987, 2007) and later ones, where
// every edition of the zone database agrees.
TEST_F(Est5edt, UnixToLocalMatchesTheCLibrary)
{
    buildTable({1967, 1973, 1974, 1975, 1976, 1986, 1987, 1988, 2005, 2006, 2007, 2008, 2024, 2038, 2040}, true);
    if (HasFatalFailure())
        return;
    for (size_t i = 0; i < instants.size(); ++i) {
        const Reading& want = readings[i];
        const double v = unixToEst5edt(instants[i]);
        int y, mo, d, h, mi, s, ms;
        DecodeDateTime(v, y, mo, d, h, mi, s, ms);
        ASSERT_TRUE(y == want.y && mo == want.mo && d == want.d && h == want.h && mi == want.mi && s == want.s && ms == 0)
            << "unix " << instants[i] << ": got " << y << '-' << mo << '-' << d << ' ' << h << ':' << mi << ':' << s
            << ", date says " << want.y << '-' << want.mo << '-' << want.d << ' ' << want.h << ':' << want.mi << ':'
            << want.s;
        ASSERT_EQ(est5edtIsDst(instants[i]), want.dst) << "unix " << instants[i];
    }
}

// Back from the local reading: a reading that occurs once gives its instant; one that occurs
// twice (the hour repeated in autumn) gives the later, standard-time instant; one that the
// spring change skips is read as standard time.
TEST_F(Est5edt, LocalToUnixResolvesRepeatedAndSkippedHours)
{
    // The grid alone: each repeated reading on it is there in both occurrences.
    buildTable({1986, 1987, 2006, 2007, 2024}, false);
    if (HasFatalFailure())
        return;
    std::map<int64_t, std::vector<int64_t>> byReading;
    for (size_t i = 0; i < instants.size(); ++i)
        byReading[clockSeconds(readings[i])].push_back(instants[i]);

    int repeated = 0;
    for (const auto& [local, list] : byReading) {
        int64_t latest = list.front();
        for (int64_t t : list)
            latest = std::max(latest, t);
        repeated += list.size() > 1 && list.front() != list.back();
        const double v = msToDateTime((local + kUnixEpochDays * 86400) * 1000);
        ASSERT_EQ(est5edtToUnix(v), latest) << "local " << local;
        // Milliseconds are cut, not rounded.
        ASSERT_EQ(est5edtToUnix(msToDateTime((local + kUnixEpochDays * 86400) * 1000 + 999)), latest);
    }
    EXPECT_GT(repeated, 0) << "the table has no repeated hour";

    // The skipped hour: a clock reading inside a forward jump of the 15-minute grid.
    int skipped = 0;
    for (size_t i = 1; i < instants.size(); ++i) {
        if (instants[i] - instants[i - 1] != 900)
            continue;
        const int64_t before = clockSeconds(readings[i - 1]);
        if (clockSeconds(readings[i]) - before != 900 + 3600)
            continue;
        for (int64_t into : {900, 1800, 3600}) {
            const double v = msToDateTime((before + into + kUnixEpochDays * 86400) * 1000);
            EXPECT_EQ(est5edtToUnix(v), instants[i - 1] + into) << "skipped local " << before + into;
        }
        ++skipped;
    }
    EXPECT_GT(skipped, 0) << "the table has no skipped hour";
}

TEST(Est5edtRules, NeverTouchesTheProcessZone)
{
    setenv("TZ", "UTC", 1);
    tzset();
    const double v = unixToEst5edt(1'200'000'000);
    EXPECT_STREQ(std::getenv("TZ"), "UTC");
    time_t t = 1'200'000'000;
    struct tm tm {};
    localtime_r(&t, &tm);
    EXPECT_EQ(tm.tm_gmtoff, 0);
    // 2008-01-10 21:20 UTC is 16:20 EST.
    EXPECT_EQ(v, EncodeDateTime(2008, 1, 10, 16, 20, 0, 0));
}

} // namespace
