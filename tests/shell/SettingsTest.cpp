// Kalvero.ini: [Application], [TcpServer] and the users file key.
#include <string>

#include <gtest/gtest.h>

#include "kalvero/frame/Settings.h"
#include "platform/ini/IniFile.h"

namespace kalvero {
namespace {

// The values of ReadSettings that the first test checks, in aggregate order: test, edit, tcp, port
// text, exitDlg, showMode, appDir.
struct Expected {
    int test, edit, tcp;
    std::string tcpPort; // as written: the server tells a text that is no port
    int exitDlg, showMode;
    std::string appDir;
};

struct Case {
    const char* what;
    const char* ini; // nullptr: no file at all
    Expected expected;
};

TEST(Settings, SectionsKeysAndDefaults)
{
    // Results when no key applies: Edit and Tcp on, port 4001, everything else zero or empty.
    const Expected defaults{0, 1, 1, "4001", 0, 0, ""};
    // Keys under [TcpServer] override their [Application] counterparts whatever either value is,
    // and section and key names match in any case. A value that is no number leaves an integer at
    // its default, while the port keeps its text as written, even empty. Test=2 comes back as 2
    // and Test=0x1 as 1, and the byte 0xB3 in AppDir passes through unchanged.
    const Case cases[] = {
        {"missing file", nullptr, defaults},
        {"other sections only", "[WebSvr]\r\nPort=8080\r\nTcp=0\r\n", defaults},
        {"empty section", "[Application]\r\n", defaults},
        {"every key", "[Application]\r\nTest=1\r\nEdit=0\r\nTcp=0\r\nTcpPort=5000\r\nExitDlg=1\r\nShowMode=1\r\nAppDir=Demo\r\n",
         {1, 0, 0, "5000", 1, 1, "Demo"}},
        {"names without regard to case", "[application]\ntest=2\nappdir=Zak\xB3\x61\x64\n", {2, 1, 1, "4001", 0, 0, "Zak\xB3" "ad"}},
        {"Active=0 beats Tcp=1", "[Application]\r\nTcp=1\r\n[TcpServer]\r\nActive=0\r\n", {0, 1, 0, "4001", 0, 0, ""}},
        {"Active=1 beats Tcp=0", "[Application]\r\nTcp=0\r\n[TcpServer]\r\nActive=1\r\n", {0, 1, 1, "4001", 0, 0, ""}},
        {"Port replaces TcpPort", "[Application]\r\nTcpPort=5000\r\n[TcpServer]\r\nPort=6001\r\n", {0, 1, 1, "6001", 0, 0, ""}},
        {"TcpServer without keys keeps Application's", "[Application]\r\nTcp=0\r\nTcpPort=5000\r\n[TcpServer]\r\n",
         {0, 1, 0, "5000", 0, 0, ""}},
        {"TcpServer alone", "[TcpServer]\r\nActive=0\r\nPort=7000\r\n", {0, 1, 0, "7000", 0, 0, ""}},
        {"values that are no numbers keep the defaults, but the port", "[Application]\r\nEdit=yes\r\nTcpPort=\r\nTest=0x1\r\n",
         {1, 1, 1, "", 0, 0, ""}},
        {"a port that is no number", "[TcpServer]\r\nPort=abc\r\n", {0, 1, 1, "abc", 0, 0, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::IniFile ini;
        if (c.ini)
            ini.loadBytes(c.ini);
        else {
            // A missing file still counts as loaded, leaving the ini empty, so only defaults may
            // come out.
            ASSERT_TRUE(ini.loadFile("/nonexistent/Kalvero.ini"));
        }
        TKalveroSettings s;
        ReadSettings(ini, s);
        // Gathered into one Expected so each field is compared on its own line, every failure
        // naming its field under the case's trace.
        const Expected got{s.test, s.edit, s.tcp, s.tcpPort, s.exitDlg, s.showMode, s.appDir};
        EXPECT_EQ(got.test, c.expected.test);
        EXPECT_EQ(got.edit, c.expected.edit);
        EXPECT_EQ(got.tcp, c.expected.tcp);
        EXPECT_EQ(got.tcpPort, c.expected.tcpPort);
        EXPECT_EQ(got.exitDlg, c.expected.exitDlg);
        EXPECT_EQ(got.showMode, c.expected.showMode);
        EXPECT_EQ(got.appDir, c.expected.appDir);
    }
}

TEST(Settings, IdleTimeoutOfServerConnections)
{
    // Zero and negative timeouts become one second rather than switching the limit off, and the
    // key is read only under [TcpServer].
    const struct {
        const char* ini;
        int seconds;
    } cases[] = {
        {"", 600},                                           // ten minutes
        {"[TcpServer]\r\nIdleTimeout=90\r\n", 90},
        {"[TcpServer]\r\nIdleTimeout=0\r\n", 1},             // never "no limit"
        {"[TcpServer]\r\nIdleTimeout=-5\r\n", 1},
        {"[Application]\r\nIdleTimeout=90\r\n", 600},        // only under [TcpServer]
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        platform::IniFile ini;
        ini.loadBytes(c.ini);
        TKalveroSettings s;
        ReadSettings(ini, s);
        EXPECT_EQ(s.tcpIdleSeconds, c.seconds);
    }
}

TEST(Settings, UsersKey)
{
    struct KeyCase {
        const char* ini;
        bool builtIn;
        bool invalid;
    };
    // A valid key is 34 hex digits, 17 bytes. A short key or one with a non-hex digit falls back
    // to the built-in key and sets usersKeyInvalid, while an absent key uses the built-in one
    // without the flag.
    const KeyCase cases[] = {
        {"", true, false},
        {"[Users]\r\nKey=00112233445566778899aabbccddeeff00\r\n", false, false},
        {"[Users]\r\nKey=0011\r\n", true, true},
        {"[Users]\r\nKey=zz112233445566778899aabbccddeeff00\r\n", true, true},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.ini);
        platform::IniFile ini;
        ini.loadBytes(c.ini);
        TKalveroSettings s;
        ReadSettings(ini, s);
        EXPECT_EQ(s.usersKey == DefaultScrambleKey(), c.builtIn);
        EXPECT_EQ(s.usersKeyInvalid, c.invalid);
        if (!c.builtIn) {
            // The last two digits, 00, land in byte 16, the seventeenth, showing the whole key was
            // decoded and not just its first 16 bytes.
            EXPECT_EQ(s.usersKey[16], 0x00);
        }
    }
}

} // namespace
} // namespace kalvero
