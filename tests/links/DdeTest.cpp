// Our DDE stand-in over real Unix domain sockets: the server and client classes, a plain
// socket client (socat), the socket's place and permissions, stale sockets, and late replies.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <functional>
#include <vector>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dde/DdeClient.h"
#include "platform/dde/DdeServer.h"
#include "platform/dde/DdeSocket.h"
#include "tests/links/LinkTestSupport.h"
#include "tests/support/TempDir.h"

using namespace platform::dde;
namespace fs = std::filesystem;

namespace {

// Every test gets its own runtime folder.
class Dde : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtimeDir.emplace("kalvero-dde-test");
        runtime = runtimeDir->path();
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    void TearDown() override
    {
        runtimeDir.reset();
    }

    // A server publishing "Kalvero" with topic "Dane" and two items.
    void Publish(DdeServer& s)
    {
        std::string why;
        ASSERT_TRUE(s.Open("Kalvero", &why)) << why;
        u = s.AddItem("Dane", "Meter1_U");
        i = s.AddItem("Dane", "Meter1_I");
        ASSERT_GE(u, 0);
        ASSERT_GE(i, 0);
        s.SetItemText(u, "230.5 V");
        s.SetItemText(i, "1.25 A");
    }

    std::optional<test_support::TempDir> runtimeDir;
    fs::path runtime;
    DdeServer::ItemId u = -1, i = -1;
};

TEST_F(Dde, SocketLivesInThePrivateRuntimeFolder)
{
    DdeServer s;
    Publish(s);
    EXPECT_EQ(s.SocketPath(), runtime / "kalvero-dde" / "kalvero.dde");
    struct stat st{};
    ASSERT_EQ(::stat((runtime / "kalvero-dde").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::lstat(s.SocketPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    s.Close();
    EXPECT_FALSE(fs::exists(runtime / "kalvero-dde" / "kalvero.dde"));
}

TEST_F(Dde, FolderWithoutRuntimeDirIsPerUserUnderTmp)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(DefaultSocketFolder(), fs::path("/tmp") / ("kalvero-dde-" + std::to_string(::getuid())));
    ::setenv("XDG_RUNTIME_DIR", "relative/dir", 1); // not absolute: not used
    EXPECT_EQ(DefaultSocketFolder().parent_path(), fs::path("/tmp"));
}

TEST_F(Dde, ForeignOrOpenFoldersAreMadePrivateOrRefused)
{
    const fs::path open = runtime / "open";
    fs::create_directory(open);
    ::chmod(open.c_str(), 0777);
    EXPECT_TRUE(PrepareSocketFolder(open));
    struct stat st{};
    ::stat(open.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const fs::path link = runtime / "link";
    fs::create_directory_symlink(open, link);
    std::string why;
    EXPECT_FALSE(PrepareSocketFolder(link, &why)); // a link could lead anywhere
    EXPECT_FALSE(why.empty());
}

TEST_F(Dde, ServiceNamesThatCannotBeSocketNames)
{
    const fs::path folder = runtime / "kalvero-dde";
    EXPECT_TRUE(SocketPath(folder, "").empty());
    EXPECT_TRUE(SocketPath(folder, "a/b").empty());
    EXPECT_TRUE(SocketPath(folder, "..").empty());
    EXPECT_TRUE(SocketPath(folder, std::string(200, 'k')).empty()); // no room in the address
    EXPECT_EQ(SocketPath(folder, "KalVero"), folder / "kalvero.dde"); // names ignore case
}

TEST_F(Dde, RequestPokeAndUnknownNames)
{
    DdeServer s;
    Publish(s);
    DdeConversation c;
    ASSERT_TRUE(c.Connect("KALVERO", "dane", 2000)); // case ignored, as DDE names are
    EXPECT_EQ(c.Request("Meter1_U", 2000), "230.5 V");
    EXPECT_EQ(c.Request("meter1_i", 2000), "1.25 A");
    EXPECT_EQ(c.Request("Meter9_X", 2000), std::nullopt);
    EXPECT_TRUE(c.IsConnected()); // an unknown item leaves the conversation open

    EXPECT_TRUE(c.Poke("Meter1_I", "5", 2000));
    EXPECT_EQ(s.ItemText(i), "5");
    EXPECT_EQ(c.Request("Meter1_I", 2000), "5");
    EXPECT_FALSE(c.Poke("Meter9_X", "5", 2000));

    DdeConversation wrongTopic;
    EXPECT_FALSE(wrongTopic.Connect("Kalvero", "Other", 2000));
    EXPECT_FALSE(wrongTopic.IsConnected());
    DdeConversation noServer;
    EXPECT_FALSE(noServer.Connect("Nobody", "Dane", 2000));
}

TEST_F(Dde, DuplicateItemsAreRefused)
{
    DdeServer s;
    EXPECT_GE(s.AddItem("Dane", "A_B"), 0);
    EXPECT_LT(s.AddItem("Dane", "a_b"), 0);
    EXPECT_GE(s.AddItem("Other", "A_B"), 0); // another topic
    EXPECT_LT(s.AddItem("Dane", ""), 0);
    EXPECT_EQ(s.ItemCount(), 2u);
    s.RemoveItems();
    EXPECT_EQ(s.ItemCount(), 0u);
    EXPECT_GE(s.AddItem("Dane", "A_B"), 0);
}

TEST_F(Dde, PlainSocketClientGetsItemText)
{
    DdeServer s;
    Publish(s);
    const std::string got = linktest::Shell("printf 'CONNECT Dane\\nREQUEST Meter1_U\\nREQUEST Nope\\n' | socat -t1 - UNIX-CONNECT:"
                                            + s.SocketPath().string());
    EXPECT_EQ(got, "ACK Dane\nDATA Meter1_U\t230.5 V\nNACK Nope\n");
    // Before CONNECT nothing is known; garbage gets an error line and the conversation goes on.
    const std::string early = linktest::Shell("printf 'REQUEST Meter1_U\\nHELLO\\nCONNECT Dane\\nREQUEST Meter1_I\\n' | socat -t1 - UNIX-CONNECT:"
                                              + s.SocketPath().string());
    EXPECT_EQ(early, "NACK Meter1_U\nERR no name\nACK Dane\nDATA Meter1_I\t1.25 A\n");
}

TEST_F(Dde, AdviseTellsChangesOnly)
{
    DdeServer s;
    Publish(s);
    DdeConversation c;
    ASSERT_TRUE(c.Connect("Kalvero", "Dane", 2000));
    ASSERT_TRUE(c.Advise("Meter1_U", 2000));
    s.SetItemText(i, "9 A"); // not advised
    s.SetItemText(u, "231 V");
    s.SetItemText(u, "231 V"); // the same text again: no notice
    Message m;
    ASSERT_TRUE(c.NextNotice(m, 2000));
    EXPECT_EQ(m.name, "Meter1_U");
    EXPECT_EQ(m.text, "231 V");
    EXPECT_FALSE(c.NextNotice(m, 200));

    // A poke by another conversation is a change too.
    DdeConversation other;
    ASSERT_TRUE(other.Connect("Kalvero", "Dane", 2000));
    ASSERT_TRUE(other.Poke("Meter1_U", "0 V", 2000));
    ASSERT_TRUE(c.NextNotice(m, 2000));
    EXPECT_EQ(m.text, "0 V");

    ASSERT_TRUE(c.Unadvise("Meter1_U", 2000));
    s.SetItemText(u, "232 V");
    EXPECT_FALSE(c.NextNotice(m, 200));
    // Replies still work between notices.
    EXPECT_EQ(c.Request("Meter1_U", 2000), "232 V");
}

TEST_F(Dde, StaleSocketIsReplacedLiveOneIsNot)
{
    // A socket file left behind by a crashed server.
    const fs::path folder = runtime / "kalvero-dde";
    ASSERT_TRUE(PrepareSocketFolder(folder));
    const fs::path path = folder / "kalvero.dde";
    {
        int fd = ListenAt(path);
        ASSERT_GE(fd, 0);
        ::close(fd); // the file stays, nobody listens
    }
    ASSERT_TRUE(fs::exists(path));
    DdeServer s;
    Publish(s);
    DdeConversation c;
    ASSERT_TRUE(c.Connect("Kalvero", "Dane", 2000));

    DdeServer second;
    std::string why;
    EXPECT_FALSE(second.Open("Kalvero", &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(c.Request("Meter1_U", 2000), "230.5 V"); // the first one still serves
}

TEST_F(Dde, DisconnectEndsConversations)
{
    DdeServer s;
    Publish(s);
    DdeConversation c;
    ASSERT_TRUE(c.Connect("Kalvero", "Dane", 2000));
    ASSERT_TRUE(c.Alive());
    s.DisconnectAll();
    ASSERT_TRUE(linktest::WaitFor([&] { return !c.Alive(); }, 3000));
    EXPECT_EQ(c.Request("Meter1_U", 500), std::nullopt);
    // The service itself stays: a new conversation works.
    ASSERT_TRUE(c.Connect("Kalvero", "Dane", 2000));
    EXPECT_EQ(c.Request("Meter1_U", 2000), "230.5 V");
    s.Close();
    ASSERT_TRUE(linktest::WaitFor([&] { return !c.Alive(); }, 3000));
}

TEST_F(Dde, LateRepliesAreNotTakenForLaterRequests)
{
    // A hand-made server that answers the first request only after the client gave up.
    const fs::path folder = runtime / "kalvero-dde";
    ASSERT_TRUE(PrepareSocketFolder(folder));
    int listener = ListenAt(folder / "slow.dde");
    ASSERT_GE(listener, 0);
    std::thread server([listener] {
        pollfd p{listener, POLLIN, 0};
        ::poll(&p, 1, 5000);
        int fd = ::accept(listener, nullptr, nullptr);
        LineReader r;
        std::string line;
        auto nextLine = [&] {
            char buf[256];
            while (!r.Next(line)) {
                pollfd q{fd, POLLIN, 0};
                if (::poll(&q, 1, 5000) <= 0)
                    return false;
                ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    return false;
                r.Feed(buf, size_t(n));
            }
            return true;
        };
        auto send = [&](const std::string& s) { ::send(fd, s.data(), s.size(), MSG_NOSIGNAL); };
        if (nextLine())
            send("ACK Dane\n");
        nextLine(); // REQUEST A: answered late
        nextLine(); // REQUEST B
        send("NOTIFY A\tn\nDATA A\told\nDATA B\tnew\n");
        nextLine(); // keep the connection until the client is done
        ::close(fd);
    });
    DdeConversation c;
    ASSERT_TRUE(c.Connect("slow", "Dane", 2000));
    EXPECT_EQ(c.Request("A", 150), std::nullopt); // gave up
    EXPECT_EQ(c.Request("B", 3000), "new");       // not A's late "old"
    Message m;
    ASSERT_TRUE(c.NextNotice(m, 0));
    EXPECT_EQ(m.text, "n");
    c.Disconnect();
    server.join();
    ::close(listener);
}

} // namespace

namespace {

// A raw connection to the service socket that says nothing (retried while the server's
// backlog is full).
int HoldSilent(const fs::path& socket)
{
    int fd = -EAGAIN;
    linktest::WaitFor([&] { return (fd = ConnectTo(socket)) != -EAGAIN; }, 3000);
    EXPECT_GE(fd, 0);
    return fd;
}

} // namespace

TEST_F(Dde, HeldConversationsLockNobodyOut)
{
    DdeServer s;
    Publish(s);
    // A full table of silent connections and then as many one-byte-a-second ones: a real
    // client still gets its answer at once, and the silent ones went first.
    std::vector<int> silent, trickle;
    for (size_t k = 0; k < DdeServer::kMaxConversations; ++k)
        silent.push_back(HoldSilent(s.SocketPath()));
    ASSERT_TRUE(linktest::WaitFor([&] { return s.ConversationCount() == DdeServer::kMaxConversations; }));
    for (size_t k = 0; k < DdeServer::kMaxConversations; ++k)
        trickle.push_back(HoldSilent(s.SocketPath()));
    const std::string slow = "CONNECT Dane\n";
    for (size_t round = 0; round < 2; ++round) {
        for (int fd : trickle)
            ::send(fd, &slow[round], 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }

    const auto start = std::chrono::steady_clock::now();
    DdeConversation c;
    ASSERT_TRUE(c.Connect("Kalvero", "Dane", 1000));
    EXPECT_EQ(c.Request("Meter1_U", 1000), "230.5 V");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_LE(s.ConversationCount(), DdeServer::kMaxConversations);
    EXPECT_TRUE(linktest::ClosedByPeer(silent.back(), 2000));
    EXPECT_FALSE(linktest::ClosedByPeer(trickle.back(), 50));
    for (int fd : silent)
        ::close(fd);
    for (int fd : trickle)
        ::close(fd);
}

TEST_F(Dde, SilentConversationsAreClosedAfterTheIdleLimit)
{
    DdeServer s;
    EXPECT_EQ(s.IdleLimitMs(), 600'000); // ten minutes unless set
    Publish(s);
    s.SetIdleLimitMs(400);
    const int silent = HoldSilent(s.SocketPath());
    DdeConversation talker;
    ASSERT_TRUE(talker.Connect("Kalvero", "Dane", 1000));
    // The talker asks every 100 ms and keeps its conversation; the silent one is closed.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
    while (std::chrono::steady_clock::now() < end) {
        EXPECT_EQ(talker.Request("Meter1_U", 1000), "230.5 V");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(linktest::ClosedByPeer(silent, 2000));
    EXPECT_TRUE(talker.Alive());
    ::close(silent);
}

TEST_F(Dde, UnusableSocketFolderIsReported)
{
    const fs::path folder = runtime / "kalvero-dde";
    const fs::path elsewhere = runtime / "elsewhere";
    fs::create_directory(elsewhere);
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a file", [&] { std::ofstream(folder) << "x"; }},
        {"a symbolic link", [&] { fs::create_directory_symlink(elsewhere, folder); }},
        {"another user's folder", [&] {
             fs::create_directory(folder);
             ASSERT_EQ(::chown(folder.c_str(), ::getuid() + 1, ::getgid()), 0) << "needs to own files for others";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "another user's folder" && ::getuid() != 0)
            continue; // only root can give a folder away
        fs::remove_all(folder);
        c.make();
        DdeServer s;
        std::string why;
        EXPECT_FALSE(s.Open("Kalvero", &why));
        EXPECT_FALSE(s.IsOpen());
        EXPECT_NE(why.find(folder.string()), std::string::npos) << why;
        EXPECT_FALSE(fs::exists(elsewhere / "kalvero.dde"));
    }
}
