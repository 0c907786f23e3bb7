// Two real programs talking LinkTCP: one serves a list of 2000 values (more than one request of
// the mirror asks for), the other mirrors it with a generic Modbus device on a LinkTCP port, and
// its own LinkTCP server then shows every value.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kalvero/comm/LinkText.h"
#include "kalvero/comm/PortSettings.h"
#include "kalvero/devices/DeviceClasses.h"
#include "kalvero/devices/Modbus.h"
#include "kalvero/model/ConfigFile.h"
#include "kalvero/model/FixedLists.h"
#include "kalvero/model/PortRecord.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"
#include "platform/ini/IniFile.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

using namespace kalvero;
namespace fs = std::filesystem;

namespace {

constexpr int kValues = 2000;
constexpr const char* kList = "Zrodlo";

double ValueOf(int n) { return n + 0.25; }
std::string Name(int n) { return "V" + std::to_string(n); }

// A program folder whose configuration folder "Cfg" the program opens, with the LinkTCP server
// on `serverPort`, no web server and no simulated devices.
bool WriteProgramFolder(const fs::path& root, int serverPort)
{
    std::error_code ec;
    fs::create_directories(root / "Cfg" / "DANE", ec);
    platform::IniFile ini;
    return !ec && ini.writeInteger("Application", "Test", 0) && ini.writeInteger("Application", "ExitDlg", 0)
           && ini.writeString("Application", "AppDir", "Cfg") && ini.writeInteger("TcpServer", "Active", 1)
           && ini.writeInteger("TcpServer", "Port", serverPort) && ini.writeInteger("WebSvr", "Active", 0)
           && ini.save(root / "Kalvero.ini");
}

// The serving program: its values list, renamed, holds the values (remembered in Exp.dat).
bool WriteServer(const fs::path& root, int serverPort)
{
    if (!WriteProgramFolder(root, serverPort))
        return false;
    TSystem s;
    s.Init();
    s.NewProject();
    auto* list = static_cast<TSlownik*>(s.FindList(kKindValuesList));
    if (!list)
        return false;
    list->SetName(kList);
    for (int n = 1; n <= kValues; ++n) {
        auto* v = static_cast<TZmiennaNum*>(list->FindByType(0)->Clone());
        v->SetName(Name(n).c_str());
        v->id = n;
        v->SetFlags(zfWritable, 1);
        list->AddChild(v);
        v->Update(ValueOf(n));
    }
    const std::string cfg = (root / "Cfg").string();
    return SaveConfigFile(s, cfg + "/Vavizoz.cfg", DefaultPortRecords()) && s.SaveValues(cfg + "/Exp.dat");
}

// The mirroring program: a generic Modbus device of the same name and variables on port 5, a
// LinkTCP port to the serving program.
bool WriteMirror(const fs::path& root, int serverPort, int remotePort)
{
    if (!WriteProgramFolder(root, serverPort))
        return false;
    TSystem s;
    s.Init();
    s.NewProject();
    auto* dev = new TModbus(1);
    dev->SetName(kList);
    dev->SetFlags(zfUser, 1);
    dev->id = 20;
    dev->port = 5;
    dev->SetPeriod(1);
    for (int n = 1; n <= kValues; ++n) {
        const std::string name = Name(n);
        TRegisterRow row{n, 2, name.c_str(), "", 1, 0, nullptr, 0, 0};
        dev->AddChild(new TZmiennaNum(row, 2));
    }
    s.InsertAfter(dev);
    PortRecords ports = DefaultPortRecords();
    TPortSettings& p = ports[5];
    p.protocol = ppLinkTcp;
    p.lineMode = lmSocket;
    p.timeout = 2000;
    p.socketPort = remotePort;
    p.SetHost("127.0.0.1");
    return SaveConfigFile(s, (root / "Cfg" / "Vavizoz.cfg").string(), ports);
}

// The program running on a folder, ended with the test.
class Program {
public:
    explicit Program(const fs::path& root)
    {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            const std::string folder = root.string();
            ::execl(KALVERO_PROGRAM, KALVERO_PROGRAM, "--program-folder", folder.c_str(), nullptr);
            ::_exit(127);
        }
    }
    ~Program()
    {
        if (pid_ > 0) {
            int status = 0;
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, &status, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

private:
    pid_t pid_ = -1;
};

// One LinkTCP request on a fresh connection: the reply once it has `lines` lines and no byte
// came for 200 ms; nothing when the program does not answer within 3 s.
std::optional<std::string> Ask(int port, const std::string& request, size_t lines)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    std::string reply;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 200);
        if (ready == 0) {
            if (size_t(std::count(reply.begin(), reply.end(), '\r')) + 1 >= lines)
                break;
            continue;
        }
        char buf[4096];
        const ssize_t n = ready > 0 ? ::recv(fd, buf, sizeof buf, 0) : -1;
        if (n <= 0)
            break;
        reply.append(buf, size_t(n));
    }
    ::close(fd);
    if (reply.empty())
        return std::nullopt;
    return reply;
}

// The lines of a reply that differ from the values, at most a few of them.
std::vector<std::string> Differences(const std::string& reply)
{
    std::vector<std::string> lines;
    for (size_t pos = 0;;) {
        const size_t end = reply.find('\r', pos);
        lines.push_back(reply.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    std::vector<std::string> wrong;
    if (lines.size() != kValues + 1 || lines[0] != "%1")
        wrong.push_back(std::to_string(lines.size()) + " lines, the first \"" + lines[0].substr(0, 20) + "\"");
    for (int n = 1; n < int(lines.size()) && n <= kValues && wrong.size() < 5; ++n) {
        char want[40];
        std::snprintf(want, sizeof want, "%.9g", ValueOf(n));
        if (lines[size_t(n)] != want)
            wrong.push_back(Name(n) + " is \"" + lines[size_t(n)] + "\", not " + want);
    }
    return wrong;
}

TEST(LinkTcpPrograms, ADictionaryOf2000ValuesIsMirroredWhole)
{
    RegisterDeviceClasses();
    test_support::TempDir folder("programs", fs::path(KALVERO_BINARY_DIR) / "tests" / "links");
    const int servingPort = test_support::FreeServerPort();
    const int mirrorPort = test_support::FreeServerPort();
    ASSERT_GT(servingPort, 0);
    ASSERT_GT(mirrorPort, 0);
    ASSERT_NE(servingPort, mirrorPort);
    ASSERT_TRUE(WriteServer(folder.path() / "serving", servingPort));
    ASSERT_TRUE(WriteMirror(folder.path() / "mirror", mirrorPort, servingPort));

    std::string request = "#1";
    for (int n = 1; n <= kValues; ++n)
        request += std::string("\r$") + kList + "." + Name(n);
    // Longer than one request of the mirror asks for, and its reply far longer than a port's
    // receive ring.
    ASSERT_GT(size_t(kValues), kLinkPathsPerRequest);

    Program serving(folder.path() / "serving");
    std::vector<std::string> wrong{"no reply"};
    EXPECT_TRUE(test_support::WaitUntil(
        [&] {
            const auto reply = Ask(servingPort, request, kValues + 1);
            wrong = reply ? Differences(*reply) : std::vector<std::string>{"no reply"};
            return wrong.empty();
        },
        std::chrono::seconds(30), [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }))
        << "the serving program: " << wrong.front();
    ASSERT_TRUE(wrong.empty());

    Program mirror(folder.path() / "mirror");
    EXPECT_TRUE(test_support::WaitUntil(
        [&] {
            const auto reply = Ask(mirrorPort, request, kValues + 1);
            wrong = reply ? Differences(*reply) : std::vector<std::string>{"no reply"};
            return wrong.empty();
        },
        std::chrono::seconds(30), [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }))
        << "the mirroring program: " << wrong.front();
}

} // namespace
