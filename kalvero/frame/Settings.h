#pragma once
// The settings of Kalvero.ini that the main window reads once at start:
//
//   [Application] Test, Edit, Tcp, TcpPort, ExitDlg, ShowMode (integers), AppDir (text)
//   [TcpServer]   Active (replaces Tcp), Port (replaces TcpPort), IdleTimeout (seconds of
//                 silence after which a LinkTCP or DDE connection is closed)
//   [Users]       Key: the 17-byte scrambling key of secure.zzz as 34 hexadecimal digits
//
// A section is read only when it exists, and each key's default is the value the setting
// holds at that moment, so a missing file or section leaves the defaults below in force.
#include <string>

#include "kalvero/users/Users.h"

namespace platform {
class IniFile;
}

namespace kalvero {

inline constexpr const char* kSettingsFileName = "Kalvero.ini";

struct TKalveroSettings {
    int test = 0;       // non-zero: devices give simulated values instead of polling
    int edit = 1;       // non-zero: the switch to edit mode may be used
    int tcp = 1;        // non-zero: the LinkTCP server starts with the program
    // Port of the LinkTCP server as the settings write it: the server tells a text that is no
    // port number.
    std::string tcpPort = "4001";
    int tcpIdleSeconds = 600; // silence that closes a server connection; at least 1
    int exitDlg = 0;    // non-zero: closing asks "Czy zakończyć program?"
    int showMode = 0;   // 1: the main window starts maximised
    std::string appDir; // configuration folder inside the program folder (Windows-1250); empty:
                        // the program folder itself
    ScrambleKey usersKey = DefaultScrambleKey();
    bool usersKeyInvalid = false; // [Users] Key was present but not 34 hexadecimal digits
};

void ReadSettings(const platform::IniFile& ini, TKalveroSettings& settings);

} // namespace kalvero
