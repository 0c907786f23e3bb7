/*
 * Fills TKalveroSettings from three sections in a fixed order. [TcpServer] is read after
 * [Application], so its Active and Port win when both sections are present.
 */
#include "kalvero/frame/Settings.h"

#include <algorithm>

#include "platform/ini/IniFile.h"

namespace kalvero {

void ReadSettings(const platform::IniFile& ini, TKalveroSettings& s)
{
    if (ini.hasSection("Application")) {
        s.test = ini.readInteger("Application", "Test", s.test);
        s.edit = ini.readInteger("Application", "Edit", s.edit);
        s.tcp = ini.readInteger("Application", "Tcp", s.tcp);
        s.tcpPort = ini.readString("Application", "TcpPort", s.tcpPort);
        s.exitDlg = ini.readInteger("Application", "ExitDlg", s.exitDlg);
        s.showMode = ini.readInteger("Application", "ShowMode", s.showMode);
        s.appDir = ini.readString("Application", "AppDir", s.appDir);
    }
    if (ini.hasSection("TcpServer")) {
        s.tcp = ini.readInteger("TcpServer", "Active", s.tcp);
        s.tcpPort = ini.readString("TcpServer", "Port", s.tcpPort);
        // An IdleTimeout below 1 is raised to 1: 0 or -30 give 1 second, and 600 stays 600.
        s.tcpIdleSeconds = std::max(1, ini.readInteger("TcpServer", "IdleTimeout", s.tcpIdleSeconds));
    }
    if (ini.hasKey("Users", "Key")) {
        // A Key that does not parse keeps the default key and only sets usersKeyInvalid; a missing
        // key changes neither.
        if (auto key = ParseScrambleKey(ini.readString("Users", "Key", "")))
            s.usersKey = *key;
        else
            s.usersKeyInvalid = true;
    }
}

} // namespace kalvero
