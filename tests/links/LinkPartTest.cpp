// The main window's link part: the idle limit of [TcpServer] reaches both servers, also the DDE
// server made later, and a DDE service that cannot be published is said in the link window's
// list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QString>

#include "kalvero/links/LinkClasses.h"
#include "kalvero/app/LinkPart.h"
#include "kalvero/links/OknoTcp.h"
#include "kalvero/links/SvrDde.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/System.h"
#include "platform/datetime/Clock.h"
#include "tests/links/LinkTestSupport.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"

using namespace kalvero;
namespace fs = std::filesystem;

TEST(LinkPart, IdleLimitAndUnpublishedServiceReachTheirPlaces)
{
    linktest::QtApp();
    BuildPrototypeRegistry();
    RegisterLinkClasses();
    const struct {
        const char* what;
        bool socketFolderIsAFile;
    } cases[] = {{"a usable socket folder", false}, {"a file where the socket folder goes", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir run("link-part");
        ::setenv("XDG_RUNTIME_DIR", run.path().c_str(), 1);
        const fs::path sockets = run.path() / "kalvero-dde";
        if (c.socketFolderIsAFile)
            std::ofstream(sockets) << "x";

        TSystem tree;
        TLinkWindowPart part(tree, platform::systemClock());
        part.SetIdleLimitMs(90'000);
        part.CreateDdeServer();
        ASSERT_NE(part.DdeServer(), nullptr);
        EXPECT_EQ(part.TcpWindow().IdleLimitMs(), 90'000);
        EXPECT_EQ(part.DdeServer()->Server().IdleLimitMs(), 90'000);
        EXPECT_EQ(part.DdeServer()->Published(), !c.socketFolderIsAFile);
        const auto& list = part.TcpWindow().Messages();
        if (c.socketFolderIsAFile) {
            ASSERT_EQ(list.size(), 1u);
            EXPECT_NE(list[0].find(sockets.string()), std::string::npos) << list[0];
        } else {
            EXPECT_TRUE(list.empty());
        }
    }
    ::unsetenv("XDG_RUNTIME_DIR");
}

// The port of [TcpServer] as written: a text that is no port a client can be told leaves the
// server closed and is named in the problem (which the main window puts on the status line and
// in the event log); a port in use is named as before; a port read as the settings' integers
// are read opens.
TEST(LinkPart, ServerPortSettingThatIsNoPortIsNamed)
{
    linktest::QtApp();
    const std::string badPort = "Serwer LinkTCP nie działa: błędny numer portu „";
    const struct {
        std::string text;
        std::string problem; // empty: the server listens
    } cases[] = {
        {"abc", badPort + "abc”"},
        {"", badPort + "”"},
        {"-1", badPort + "-1”"},
        {"0", badPort + "0”"},
        {"99999", badPort + "99999”"},
        {"4001x", badPort + "4001x”"},
        {"\xB3\xF3" "d\x9F", badPort + "łódź”"},
        {std::string(60, '7'), badPort + std::string(40, '7') + "…”"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TSystem tree;
        TLinkWindowPart part(tree, platform::systemClock());
        EXPECT_EQ(part.StartTcpServer(c.text), c.problem);
        EXPECT_FALSE(part.TcpWindow().ServerActive());
        ASSERT_EQ(part.TcpWindow().Messages().size(), 1u);
        EXPECT_EQ(part.TcpWindow().Messages()[0], c.problem);
    }

    TSystem tree;
    TLinkWindowPart first(tree, platform::systemClock());
    int port = 0;
    std::string problem = "not tried";
    // Another test's server may take a free port first: a few tries.
    for (int attempt = 0; attempt < 20 && !problem.empty(); ++attempt) {
        port = test_support::FreeServerPort();
        // Blanks around it and the hexadecimal form read as they do for every integer setting.
        problem = first.StartTcpServer(attempt % 2 ? " " + std::to_string(port) + " "
                                                   : "0x" + QString::number(port, 16).toStdString());
    }
    ASSERT_EQ(problem, "");
    ASSERT_TRUE(first.TcpWindow().ServerActive());
    EXPECT_EQ(first.TcpWindow().ServerPort(), port);
    TLinkWindowPart second(tree, platform::systemClock());
    EXPECT_EQ(second.StartTcpServer(std::to_string(port)),
              "Serwer LinkTCP nie działa: nie można otworzyć portu " + std::to_string(port));
    EXPECT_FALSE(second.TcpWindow().ServerActive());
}
