// The demo of the README: the tool lays out a program folder, the program starts on it,
// opens the configuration and keeps polling: the remembered expression moves between two
// saves of the values file, the LinkTCP server answers with the meter's moving value, and the
// archive triggers fill the month's data table.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/FreePort.h"
#include "tests/support/Wait.h"
#include "platform/fileio/AtomicFile.h"
#include "platform/ini/IniFile.h"
#include "tests/shell/ShellTestSupport.h"
#include "kalvero/screens/ScreenStream.h"

namespace kalvero::test {
namespace {

struct Remembered {
    int32_t valid = 0;
    double value = 0;
};

// id -> record of an Exp.dat; empty when the file is missing or has the wrong tag.
std::map<int32_t, Remembered> ReadValues(const std::string& path)
{
    std::map<int32_t, Remembered> out;
    const auto bytes = platform::readFile(path);
    if (!bytes || bytes->size() < 2 || (*bytes)[0] != 0x01 || (*bytes)[1] != 0x04)
        return out;
    for (size_t at = 2; at + 16 <= bytes->size(); at += 16) {
        int32_t id;
        Remembered r;
        std::memcpy(&id, bytes->data() + at, 4);
        std::memcpy(&r.valid, bytes->data() + at + 4, 4);
        std::memcpy(&r.value, bytes->data() + at + 8, 8);
        out[id] = r;
    }
    return out;
}

int Spawn(const std::vector<std::string>& args, bool wait, pid_t* pidOut = nullptr)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pidOut)
        *pidOut = pid;
    if (!wait)
        return 0;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using Clock = std::chrono::steady_clock;
using screens::ReadScreensFile;
using screens::ScreenRecord;
using screens::ScreensFile;
using screens::StreamComponent;
using screens::StreamValue;

template <class F> bool WaitFor(F condition, int seconds)
{
    return test_support::WaitUntil(condition, std::chrono::seconds(seconds));
}

// One LinkTCP connection to the program on the loopback interface.
class LinkTcpClient {
public:
    ~LinkTcpClient() { Close(); }
    bool Connect(int port)
    {
        Close();
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            return true;
        Close();
        return false;
    }
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    // Sends a request (no terminator, as the client lists send it) and collects the reply
    // until it has `lines` lines and no byte came for 300 ms, or 5 s are over.
    std::optional<std::string> Ask(const std::string& request, size_t lines)
    {
        if (fd_ < 0 || ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            return std::nullopt;
        std::string reply;
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, 300);
            if (ready == 0) {
                if (LineCount(reply) >= lines)
                    return reply;
                continue;
            }
            char buf[512];
            const ssize_t n = ready > 0 ? ::recv(fd_, buf, sizeof buf, 0) : -1;
            if (n <= 0)
                return std::nullopt;
            reply.append(buf, static_cast<size_t>(n));
        }
        return std::nullopt;
    }

private:
    static size_t LineCount(const std::string& text)
    {
        return text.empty() ? 0 : 1 + static_cast<size_t>(std::count(text.begin(), text.end(), '\r'));
    }
    int fd_ = -1;
};

std::vector<std::string> SplitCr(const std::string& text)
{
    std::vector<std::string> out;
    size_t pos = 0;
    for (;;) {
        const size_t end = text.find('\r', pos);
        out.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos)
            return out;
        pos = end + 1;
    }
}

// The whole text as a number, or nothing.
std::optional<double> Number(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The sqlite3 shell's output for one query, or nothing when it failed.
std::optional<std::string> Sqlite(const std::string& file, const std::string& sql)
{
    const std::string cmd = "sqlite3 -batch '" + file + "' '" + sql + "' 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return std::nullopt;
    std::string out;
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    if (::pclose(p) != 0)
        return std::nullopt;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// Samples per id that the program wrote (after its start marker; the demo's history lies
// before it) over every monthly data table of a data folder: "D<yyyy>-<mm>.DB" holding the
// table "D<yyyy>-<mm>".
std::map<int, std::pair<int, int>> ArchiveSamples(const std::string& dataFolder)
{
    std::map<int, std::pair<int, int>> out; // id -> {rows, distinct values}
    static const std::regex monthly(R"(D\d{4}-\d{2}\.DB)", std::regex::icase);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!std::regex_match(name, monthly))
            continue;
        const std::string table = entry.path().stem().string();
        const std::string quoted = "\"" + table + "\"";
        const auto text = Sqlite(entry.path().string(),
                                 "select Id, count(*), count(distinct Result) from " + quoted +
                                     " where Time > (select coalesce(max(Time), 0) from " + quoted +
                                     " where Id = -1) group by Id order by Id;");
        if (!text)
            continue;
        std::istringstream lines(*text);
        std::string line;
        while (std::getline(lines, line)) {
            int id = 0, rows = 0, distinct = 0;
            if (std::sscanf(line.c_str(), "%d|%d|%d", &id, &rows, &distinct) == 3) {
                out[id].first += rows;
                out[id].second += distinct;
            }
        }
    }
    return out;
}

// Ends the program however the test ends.
struct ChildGuard {
    pid_t pid = 0;
    ~ChildGuard()
    {
        if (pid > 0) {
            int status = 0;
            ::kill(pid, SIGTERM);
            ::waitpid(pid, &status, 0);
        }
    }
};

TEST(Demo, ProgramStartsOnTheDemoFolderAndKeepsPolling)
{
    TempFolder folder;
    const std::string root = folder / "demo";
    ASSERT_EQ(Spawn({KALVERO_DEMO_TOOL, root}, true), 0);
    for (const char* f : {"Kalvero.ini", "secure.zzz", "Demo/Vavizoz.cfg", "Demo/Exp.dat", "Demo/Obrazy.gfc"})
        ASSERT_TRUE(platform::fileExists(root + "/" + f)) << f;
    const std::string exp = root + "/Demo/Exp.dat";
    // The tool remembers the writable values (the doubled wave, id 2, and the set-point, id 3);
    // the expression has never been evaluated.
    ASSERT_EQ(ReadValues(exp).at(2).valid, 0);

    // The demo's LinkTCP server is on 4001 and its web server on 8080; this run takes free ports
    // in their place.
    const std::string iniPath = root + "/Kalvero.ini";
    platform::IniFile ini;
    ASSERT_TRUE(ini.loadFile(iniPath));
    EXPECT_EQ(ini.readInteger("TcpServer", "Active", 0), 1);
    EXPECT_EQ(ini.readInteger("TcpServer", "Port", 0), 4001);
    const int port = test_support::FreeServerPort();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(ini.writeInteger("TcpServer", "Port", port) &&
                ini.writeInteger("WebSvr", "Port", test_support::FreeServerPort()) && ini.save(iniPath));

    ChildGuard child;
    Spawn({KALVERO_PROGRAM, "--program-folder", root}, false, &child.pid);
    const pid_t pid = child.pid;
    auto waitFor = [](auto condition, int seconds) { return WaitFor(condition, seconds); };
    // The first timer tick saves the values, the expression evaluated by then.
    ASSERT_TRUE(waitFor([&] {
        const auto now = ReadValues(exp);
        return now.count(2) && now.at(2).valid == 1;
    }, 15));
    const auto first = ReadValues(exp);
    EXPECT_TRUE(platform::fileExists(root + "/Demo/DANE/Variable.DB"));
    EXPECT_TRUE(platform::fileExists(root + "/Events.DB"));
    EXPECT_EQ(first.at(3).value, 50.0); // the set-point
    // Ten seconds later the wave has moved.
    ASSERT_TRUE(waitFor([&] {
        const auto now = ReadValues(exp);
        return now.count(2) && now.at(2).valid == 1 && now.at(2).value != first.at(2).value;
    }, 20));

    // LinkTCP: the meter's value is a number that moves; the expression is a number too, and a
    // path that names nothing has no value.
    LinkTcpClient link;
    ASSERT_TRUE(waitFor([&] { return link.Connect(port); }, 10)) << "no LinkTCP server on " << port;
    const std::string request = "#1\r$Licznik.Curr\r$Exp.Podwojona\r$Licznik.Brak";
    auto ask = [&]() -> std::optional<std::vector<std::string>> {
        const auto reply = link.Ask(request, 4);
        if (!reply)
            return std::nullopt;
        return SplitCr(*reply);
    };
    std::vector<std::string> lines;
    ASSERT_TRUE(waitFor([&] {
        const auto r = ask();
        if (r)
            lines = *r;
        return r && r->size() == 4 && Number((*r)[1]) && Number((*r)[2]);
    }, 10)) << (lines.empty() ? std::string("no reply") : lines[0]);
    EXPECT_EQ(lines[0], "%1");
    EXPECT_EQ(lines[3], "****");
    const double firstValue = *Number(lines[1]);
    const auto firstAsked = Clock::now();
    std::string later;
    ASSERT_TRUE(waitFor([&] {
        if (Clock::now() - firstAsked < std::chrono::seconds(2))
            return false;
        const auto r = ask();
        if (!r || r->size() != 4 || (*r)[0] != "%1")
            return false;
        later = (*r)[1];
        const auto v = Number(later);
        return v && *v != firstValue;
    }, 10)) << "the meter's value stayed " << firstValue << " (last reply line: " << later << ")";
    link.Close();

    // The archive: every trigger of the demo (ids 1 to 5) has samples in the month's table, and
    // the meter's samples differ.
    const std::string data = root + "/Demo/DANE";
    std::map<int, std::pair<int, int>> samples;
    ASSERT_TRUE(waitFor([&] {
        samples = ArchiveSamples(data);
        for (int id : {1, 2, 3, 4, 5})
            if (!samples.count(id) || samples.at(id).first < 2)
                return false;
        return samples.at(1).second >= 2;
    }, 30)) << "triggers sampled: " << samples.size();
    for (const auto& [id, counts] : samples)
        EXPECT_TRUE(id >= 1 && id <= 5) << "unexpected id " << id;

    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the program ended by itself";
}

// Events of one id in the alarm history tables of a data folder ("A<yyyy>-<mm>.DB"), oldest
// first.
std::vector<int> AlarmEvents(const std::string& dataFolder, int id)
{
    static const std::regex monthly(R"(A\d{4}-\d{2}\.DB)", std::regex::icase);
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder, ec))
        if (std::regex_match(entry.path().filename().string(), monthly))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<int> events;
    for (const auto& file : files) {
        const auto text = Sqlite(file.string(), "select Event from \"" + file.stem().string() + "\" where Id = " +
                                                    std::to_string(id) + " order by Time, Count;");
        std::istringstream lines(text.value_or(""));
        std::string line;
        while (std::getline(lines, line))
            events.push_back(std::atoi(line.c_str()));
    }
    return events;
}

// A gauge of the demo's screens: the path it shows and its range.
struct Gauge {
    std::string path;
    double min = 0, max = 100;
    double seenMin = HUGE_VAL, seenMax = -HUGE_VAL;
};

std::vector<Gauge> DemoGauges(const std::string& screensFile)
{
    std::vector<Gauge> gauges;
    const auto bytes = platform::readFile(screensFile);
    if (!bytes)
        return gauges;
    const ScreensFile screens = ReadScreensFile(*bytes);
    for (const ScreenRecord& r : screens.records)
        for (const StreamComponent& page : r.pages)
            for (const StreamComponent& c : page.children) {
                if (c.className != "TPGauge")
                    continue;
                Gauge g;
                g.path = c.TextOf("Hint");
                // A bound left at the gauge's default is not stored.
                if (const StreamValue* v = c.Find("MinValue"))
                    g.min = v->Number().value_or(g.min);
                if (const StreamValue* v = c.Find("MaxValue"))
                    g.max = v->Number().value_or(g.max);
                gauges.push_back(g);
            }
    return gauges;
}

// What a newcomer sees in the demo: every gauge's range holds the values its path takes over a
// whole wave without wasting most of the scale, the alarm is set and cleared again within two
// minutes, and the doubled wave is twice the wave in every archived row.
TEST(Demo, EveryPartOfTheDemoDoesItsJob)
{
    TempFolder folder;
    const std::string root = folder / "demo";
    ASSERT_EQ(Spawn({KALVERO_DEMO_TOOL, root}, true), 0);
    std::vector<Gauge> gauges = DemoGauges(root + "/Demo/Obrazy.gfc");
    ASSERT_GE(gauges.size(), 3u);

    const std::string iniPath = root + "/Kalvero.ini";
    platform::IniFile ini;
    ASSERT_TRUE(ini.loadFile(iniPath));
    const int port = test_support::FreeServerPort();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(ini.writeInteger("TcpServer", "Port", port) && ini.writeInteger("WebSvr", "Active", 0) &&
                ini.save(iniPath));
    ChildGuard child;
    Spawn({KALVERO_PROGRAM, "--program-folder", root}, false, &child.pid);

    LinkTcpClient link;
    ASSERT_TRUE(WaitFor([&] { return link.Connect(port); }, 10)) << "no LinkTCP server on " << port;
    std::string request = "#1";
    for (const Gauge& g : gauges)
        request += "\r" + g.path;
    const std::string data = root + "/Demo/DANE";
    const int alarmEvent = 1000 + 1;
    const auto start = Clock::now();
    bool setAndCleared = false;
    // A whole minute of the wave, and the alarm's set and clear, within two minutes.
    while (Clock::now() - start < std::chrono::seconds(120)) {
        if (const auto reply = link.Ask(request, gauges.size() + 1)) {
            const std::vector<std::string> lines = SplitCr(*reply);
            for (size_t i = 0; i < gauges.size() && i + 1 < lines.size(); ++i)
                if (const auto v = Number(lines[i + 1])) {
                    gauges[i].seenMin = std::min(gauges[i].seenMin, *v);
                    gauges[i].seenMax = std::max(gauges[i].seenMax, *v);
                }
        }
        const std::vector<int> events = AlarmEvents(data, alarmEvent);
        const auto set = std::find(events.begin(), events.end(), 1);
        setAndCleared = set != events.end() && std::find(set, events.end(), 0) != events.end();
        if (setAndCleared && Clock::now() - start > std::chrono::seconds(65))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    EXPECT_TRUE(setAndCleared) << "alarm events: " << AlarmEvents(data, alarmEvent).size();

    for (const Gauge& g : gauges) {
        SCOPED_TRACE(g.path);
        ASSERT_LE(g.seenMin, g.seenMax) << "no value seen";
        EXPECT_GE(g.seenMin, g.min);
        EXPECT_LE(g.seenMax, g.max);
        // A moving value sweeps a good part of its scale.
        if (g.seenMax > g.seenMin) {
            EXPECT_GE(g.seenMax - g.seenMin, 0.4 * (g.max - g.min));
        }
    }

    // Podwojona (id 3) and Fala (id 4) are sampled together: twice at every moment.
    int checked = 0;
    static const std::regex monthly(R"(D\d{4}-\d{2}\.DB)", std::regex::icase);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(data, ec)) {
        if (!std::regex_match(entry.path().filename().string(), monthly))
            continue;
        const std::string t = "\"" + entry.path().stem().string() + "\"";
        const auto text = Sqlite(entry.path().string(),
                                 "select count(*), sum(a.Result <> 2 * b.Result) from " + t + " a join " + t +
                                     " b on a.Time = b.Time and a.Id = 3 and b.Id = 4;");
        ASSERT_TRUE(text);
        int rows = 0, wrong = 0;
        std::sscanf(text->c_str(), "%d|%d", &rows, &wrong);
        EXPECT_EQ(wrong, 0) << entry.path();
        checked += rows;
    }
    // The demo's day of history and the program's own samples.
    EXPECT_GT(checked, 24 * 360);
}

} // namespace
} // namespace kalvero::test
