#include "raport/ui/RaportIni.h"

#include "platform/ansi/Cp1250.h"
#include "platform/ini/IniFile.h"
#include "platform/tables/Tables.h"
#include "raport/ui/UiTexts.h"

namespace fs = std::filesystem;

namespace raport::ui {

namespace {

fs::path iniPath(const fs::path& programFolder)
{
    const std::string name(text::IniFile);
    if (auto found = platform::tables::findFileNoCase(programFolder, name))
        return *found;
    return programFolder / name;
}

} // namespace

QString withTrailingSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith('/'))
        return folder;
    return folder + '/';
}

QString folderFromIniText(const QString& text)
{
    QString s = text;
    s.replace('\\', '/');
    return withTrailingSlash(s);
}

RaportIniSettings readRaportIni(const fs::path& programFolder)
{
    RaportIniSettings s;
    platform::IniFile ini;
    ini.loadFile(iniPath(programFolder)); // missing or unreadable: empty, so the defaults hold
    const std::string section(text::IniSection);
    const std::string dir = ini.readString(section, "Dir", "");
    s.hintOff = ini.readInteger(section, "Dlgoff", 0);
    if (dir.empty())
        s.configDir = withTrailingSlash(QString::fromStdString(programFolder.string()));
    else
        s.configDir = folderFromIniText(QString::fromStdString(platform::cp1250ToUtf8(dir)));
    return s;
}

bool writeRaportIniDir(const fs::path& programFolder, const QString& configDir)
{
    const fs::path path = iniPath(programFolder);
    platform::IniFile ini;
    if (!ini.loadFile(path))
        return false;
    if (!ini.writeString(std::string(text::IniSection), "Dir", platform::utf8ToCp1250(configDir.toStdString())))
        return false;
    return !ini.modified() || ini.save(path);
}

bool writeRaportIniHintOff(const fs::path& programFolder, int hintOff)
{
    const fs::path path = iniPath(programFolder);
    platform::IniFile ini;
    if (!ini.loadFile(path))
        return false;
    if (!ini.writeInteger(std::string(text::IniSection), "Dlgoff", hintOff))
        return false;
    return !ini.modified() || ini.save(path);
}

} // namespace raport::ui
