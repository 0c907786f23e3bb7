// The main window's link part: the idle limit of [TcpServer] reaches both servers, also the DDE
// server made later, and a DDE service that cannot be published is said in the link window's
// list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kalvero/links/LinkClasses.h"
#include "kalvero/app/LinkPart.h"
#include "kalvero/links/OknoTcp.h"
#include "kalvero/links/SvrDde.h"
#include "kalvero/model/PrototypeRegistry.h"
#include "kalvero/model/System.h"
#include "platform/datetime/Clock.h"
#include "tests/links/LinkTestSupport.h"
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
