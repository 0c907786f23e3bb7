/*
 * Reads and writes the report tree file as INI-style text. Groups are numbered sections, and each
 * report is a numbered set of keys inside its group's section. Every value is converted between
 * UTF-8 in memory and Windows-1250 on disk and is capped at kTreeValueMax bytes. parseReportTree
 * walks the numbers from 1 until a name is missing, skips reports that lack a file or data, and
 * marks the tree incomplete. readReportTree finds the file without regard to case and reports why
 * it could not be read, while encodeReportTree builds the bytes and writeReportTree stores them in
 * one atomic write.
 */
#include "raport/core/ReportTree.h"

#include "platform/ansi/Cp1250.h"
#include "platform/fileio/AtomicFile.h"
#include "platform/fileio/FileProblem.h"
#include "platform/ini/IniFile.h"
#include "platform/tables/Tables.h"

#include <cstdint>
#include <cstdio>

namespace fs = std::filesystem;

namespace raport {

namespace {

// Section name for group g: 1 gives WEZEL01 and 100 gives WEZEL100, because %02zu only pads to two
// digits.
std::string section(size_t g)
{
    char b[32];
    std::snprintf(b, sizeof b, "WEZEL%02zu", g);
    return b;
}

// Key of report r within a section; r = 3 with "File" gives R03File.
std::string reportKey(size_t r, const char* what)
{
    char b[32];
    std::snprintf(b, sizeof b, "R%02zu%s", r, what);
    return b;
}

// A value as the original's 254-byte buffer gave it back.
std::string readValue(const platform::IniFile& ini, const std::string& sec, const std::string& key)
{
    // The value is cut to kTreeValueMax bytes before conversion, so the limit counts Windows-1250
    // bytes, not UTF-8 ones.
    std::string v = ini.readString(sec, key, "");
    if (v.size() > kTreeValueMax)
        v.resize(kTreeValueMax);
    return platform::cp1250ToUtf8(v);
}

} // namespace

bool treeValueFits(std::string_view utf8) { return platform::utf8ToCp1250(utf8).size() <= kTreeValueMax; }

std::string fileNamePart(std::string_view path)
{
    // Both separators count, so "a\b/c.rap" gives "c.rap"; a path that ends in a separator gives
    // an empty string.
    const size_t cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string NormalizeTemplateName(std::string_view name)
{
    // ".rap" is ASCII, so an ASCII case-insensitive search finds it wherever lower-casing would.
    // The extension found keeps its letters: names differ by case here, and "Moc.RAP" chosen
    // from the folder's list must name that file, not a missing "Moc.rap".
    for (size_t i = 0; i + 4 <= name.size(); ++i) {
        // Only the first match counts, so "a.rap.rap" is cut to "a.rap".
        if (name[i] == '.' && (name[i + 1] | 0x20) == 'r' && (name[i + 2] | 0x20) == 'a' &&
            (name[i + 3] | 0x20) == 'p')
            return std::string(name.substr(0, i + 4));
    }
    // When no ".rap" is found, the extension is appended in lower case, so "moc" becomes
    // "moc.rap".
    return std::string(name) + ".rap";
}

bool sameTemplateFile(std::string_view a, std::string_view b)
{
    // Both names are converted to Windows-1250 first, so the comparison and its case folding work
    // on those bytes.
    return platform::ansiSameText(platform::utf8ToCp1250(a), platform::utf8ToCp1250(b));
}

TreeRead parseReportTree(std::string_view bytes)
{
    platform::IniFile ini;
    ini.loadBytes(bytes);
    TreeRead t;
    t.exists = true;
    t.complete = true;
    // Input that is not INI text still goes through the section walk, so any groups that could be
    // read are kept alongside the problem.
    if (!platform::isIniText(bytes)) {
        t.complete = false;
        t.problem = platform::kNotIniTextReason;
    }
    // Numbering stops at the first group without a WName; with WEZEL01 and WEZEL03 present,
    // WEZEL03 and every later group are never read.
    for (size_t g = 1;; ++g) {
        const std::string sec = section(g);
        TreeGroup group;
        group.name = readValue(ini, sec, "WName");
        if (group.name.empty())
            break;
        for (size_t r = 1;; ++r) {
            TreeReport rep;
            rep.name = readValue(ini, sec, reportKey(r, "Name"));
            if (rep.name.empty())
                break;
            // A file that ends in a slash names no file and would be written back empty: incomplete too.
            rep.file = fileNamePart(readValue(ini, sec, reportKey(r, "File")));
            // A skipped report still advances r, so the next number is tried; only a missing Name
            // ends the group.
            if (rep.file.empty()) {
                t.complete = false;
                continue;
            }
            rep.data = readValue(ini, sec, reportKey(r, "Data"));
            if (rep.data.empty()) {
                t.complete = false;
                continue;
            }
            // IMG is read raw, without the length cap or code page conversion, since only its
            // integer matters; a missing or unparsable value gives 1.
            const std::string img = ini.readString(sec, reportKey(r, "IMG"), "");
            if (img.empty()) {
                rep.image = 1;
            } else {
                const auto v = platform::parseIniInteger(img);
                rep.image = static_cast<int16_t>(v.value_or(1));
            }
            group.reports.push_back(std::move(rep));
        }
        t.groups.push_back(std::move(group));
    }
    // An empty file is an empty tree (what is written for one); text without a single group is not.
    if (t.groups.empty() && t.problem.empty() && bytes.find_first_not_of(" \t\r\n\x1a") != std::string_view::npos) {
        t.complete = false;
        t.problem = "brak grupy raportów (sekcja [WEZEL01] z kluczem WName)";
    }
    return t;
}

TreeRead readReportTree(const fs::path& folder)
{
    // With no entry of that name, exists stays false and the tree is returned as missing, without
    // a problem.
    const auto path = platform::tables::findEntryNoCase(folder, std::string(kTreeFileName));
    if (!path)
        return {};
    TreeRead t;
    const platform::FileProblem problem = platform::fileProblem(*path);
    if (problem == platform::FileProblem::Missing)
        return t;
    // file is set from here on, so each problem message can name it.
    t.file = *path;
    if (problem != platform::FileProblem::None) {
        t.problem = platform::fileProblemText(problem);
        return t;
    }
    const auto bytes = platform::readFile(path->string());
    if (!bytes) {
        t.problem = platform::fileProblemText(platform::FileProblem::Unreadable);
        return t;
    }
    // parseReportTree returns a fresh TreeRead, so file has to be set again after it.
    t = parseReportTree(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    t.file = *path;
    return t;
}

bool encodeReportTree(const std::vector<TreeGroup>& groups, std::string& bytes, std::string* error)
{
    platform::IniFile ini;
    // Fails on a value longer than kTreeValueMax bytes after conversion, or one the INI writer
    // refuses, and names the section and key in *error. Encoding stops at the first such value and
    // leaves bytes unchanged.
    auto put = [&](const std::string& sec, const std::string& key, std::string_view utf8) {
        const std::string v = platform::utf8ToCp1250(utf8);
        if (v.size() > kTreeValueMax || !ini.writeString(sec, key, v)) {
            if (error)
                *error = "[" + sec + "] " + key + ": " + std::string(utf8);
            return false;
        }
        return true;
    };
    for (size_t g = 0; g < groups.size(); ++g) {
        // Groups and reports are numbered from 1 in vector order, the same numbering
        // parseReportTree reads back.
        const std::string sec = section(g + 1);
        if (!put(sec, "WName", groups[g].name))
            return false;
        const auto& reports = groups[g].reports;
        for (size_t r = 0; r < reports.size(); ++r) {
            const TreeReport& rep = reports[r];
            if (!put(sec, reportKey(r + 1, "Name"), rep.name) || !put(sec, reportKey(r + 1, "File"), rep.file) ||
                !put(sec, reportKey(r + 1, "Data"), rep.data) ||
                !put(sec, reportKey(r + 1, "IMG"), std::to_string(rep.image)))
                return false;
        }
    }
    // bytes is replaced only after every value was stored.
    bytes = ini.bytes();
    return true;
}

bool writeReportTree(const fs::path& folder, const std::vector<TreeGroup>& groups, std::string* error)
{
    std::string bytes;
    if (!encodeReportTree(groups, bytes, error))
        return false;
    // An existing file keeps its own spelling of the name.
    const fs::path path =
        platform::tables::findFileNoCase(folder, std::string(kTreeFileName)).value_or(folder / kTreeFileName);
    return platform::writeFileAtomic(
        path.string(), std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), error);
}

} // namespace raport
