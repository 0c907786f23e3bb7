/*
 * Reads and writes the program's INI file in a given program folder: the configuration folder
 * "Dir" and the hint setting "Dlgoff" in one section. Reading never fails outright: any problem
 * with the file falls back to the defaults and leaves a message in `problem` for the caller. A
 * configured folder that does not exist also sets a message. Both writers go through
 * updateRaportIni, which loads the file, applies one key change and saves only when something
 * changed. Writers return an empty string on success, or a message naming the file and the reason.
 */
#include "raport/ui/RaportIni.h"
#include "raport/ui/QtText.h"

#include "platform/ansi/Cp1250.h"
#include "platform/fileio/FileProblem.h"
#include "platform/ini/IniFile.h"
#include "platform/tables/Tables.h"
#include "raport/ui/UiTexts.h"

namespace fs = std::filesystem;

namespace raport::ui {

namespace {

// The name is matched case-insensitively among the folder's entries. When no entry matches, the
// plain name joined to the folder is used.
fs::path iniPath(const fs::path& programFolder)
{
    const std::string name(text::IniFile);
    if (auto found = platform::tables::findEntryNoCase(programFolder, name))
        return *found;
    return programFolder / name;
}

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

} // namespace

// An empty folder stays empty, and an existing trailing slash is not doubled ("C:/cfg" gives
// "C:/cfg/").
QString withTrailingSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith('/'))
        return folder;
    return folder + '/';
}

// Backslashes become forward slashes before the slash is added ("D:\raport\cfg" gives
// "D:/raport/cfg/").
QString folderFromIniText(const QString& text)
{
    QString s = text;
    s.replace('\\', '/');
    return withTrailingSlash(s);
}

RaportIniSettings readRaportIni(const fs::path& programFolder)
{
    RaportIniSettings s;
    const fs::path path = iniPath(programFolder);
    platform::IniFile ini;
    // Missing: the defaults hold. Standing there but unusable: the defaults hold and it is said.
    const platform::FileProblem problem = platform::fileProblem(path);
    std::string why;
    // A missing file is not a problem, and the defaults hold silently.
    if (problem != platform::FileProblem::Missing && problem != platform::FileProblem::None)
        why = platform::fileProblemText(problem);
    else if (!ini.loadFile(path))
        why = platform::fileProblemText(platform::FileProblem::Unreadable);
    else if (!platform::isIniText(ini.bytes()))
        why = platform::kNotIniTextReason;
    if (!why.empty()) {
        // The IniFile is reset, so the reads below return the defaults and nothing partly loaded
        // is used.
        ini = platform::IniFile();
        s.problem = u(text::IniReadFailed) + '\n' + q(path) + '\n' + u(why) + ".\n" + u(text::IniDefaultsUsed);
    }
    const std::string section(text::IniSection);
    const std::string dir = ini.readString(section, "Dir", "");
    s.hintOff = ini.readInteger(section, "Dlgoff", 0);
    // An empty Dir uses the program folder itself, and its existence is not checked.
    if (dir.empty()) {
        s.configDir = withTrailingSlash(QString::fromStdString(programFolder.string()));
        return s;
    }
    s.configDir = folderFromIniText(QString::fromStdString(platform::cp1250ToUtf8(dir)));
    // A folder that is not there gives an empty tree; the user must know why.
    std::error_code ec;
    // The error_code overload keeps a failed check from throwing; it counts as no folder.
    if (!fs::is_directory(fs::path(s.configDir.toStdString()), ec))
        s.problem = u(text::ConfigDirMissing) + ' ' + q(path) + ":\n" + s.configDir;
    return s;
}

namespace {

// Loads the file, lets `change` write its key and saves it when anything changed; the message
// naming the file and why when any step fails.
template <class Change>
QString updateRaportIni(const fs::path& programFolder, Change change)
{
    const fs::path path = iniPath(programFolder);
    platform::IniFile ini;
    std::string why;
    if (!ini.loadFile(path)) {
        // The reason comes from the file's state, with Unreadable when that gives no text.
        why = platform::fileProblemText(platform::fileProblem(path, true));
        if (why.empty())
            why = platform::fileProblemText(platform::FileProblem::Unreadable);
    } else if (!change(ini)) {
        why = text::IniValueRefused;
    } else if (ini.modified() && !ini.save(path, &why) && why.empty()) {
        why = platform::fileProblemText(platform::FileProblem::Unreadable);
    }
    if (why.empty())
        return {};
    return u(text::IniWriteFailed) + '\n' + q(path) + '\n' + u(why) + ".\n" + u(text::IniKeptAsItWas);
}

} // namespace

QString writeRaportIniDir(const fs::path& programFolder, const QString& configDir)
{
    return updateRaportIni(programFolder, [&](platform::IniFile& ini) {
        // The folder is stored in Windows-1250, and readRaportIni converts it back to UTF-8.
        return ini.writeString(std::string(text::IniSection), "Dir", platform::utf8ToCp1250(configDir.toStdString()));
    });
}

QString writeRaportIniHintOff(const fs::path& programFolder, int hintOff)
{
    return updateRaportIni(programFolder, [&](platform::IniFile& ini) {
        return ini.writeInteger(std::string(text::IniSection), "Dlgoff", hintOff);
    });
}

} // namespace raport::ui
