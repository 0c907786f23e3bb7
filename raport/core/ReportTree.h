#pragma once
// "raport.drz", the report tree of a report configuration folder: a private-profile text file
// in Windows-1250. Section "WEZEL" + group number ("%02i": WEZEL01 ... WEZEL99, WEZEL100) holds
// the group name under WName and, per report r ("%02i"), RrrName, RrrFile (template file name
// without folder), RrrData (data folder) and RrrIMG (tree picture: report type + 1). Groups and
// reports are numbered from 1 in tree order; reading stops at the first missing number.
//
// Values come back at most kTreeValueMax bytes long (the original read them into a 254-byte
// buffer), so the writer refuses longer values instead of storing what would not read back.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace raport {

inline constexpr std::string_view kTreeFileName = "raport.drz";
inline constexpr size_t kTreeValueMax = 253;

// All texts are UTF-8.
struct TreeReport {
    std::string name, file, data;
    int image = 1;
};
struct TreeGroup {
    std::string name;
    std::vector<TreeReport> reports;
};

struct TreeRead {
    bool exists = false;   // the file was found
    bool complete = false; // found, and no report entry lacked its file or data key
    std::vector<TreeGroup> groups;
    // Why the file that stands there could not be read as a tree (Polish, for a message): it
    // cannot be opened (a folder, a link loop or to nothing, no access), it is no text, or its
    // text holds no group. Empty when it was read or is missing. A tree with a problem is not
    // complete; the groups are those that could be read.
    std::string problem;
    std::filesystem::path file; // the file found, for the message
};

// The tree file of a folder (its name looked up without regard to case).
TreeRead readReportTree(const std::filesystem::path& folder);
// The same from the file's bytes; exists is set.
TreeRead parseReportTree(std::string_view bytes);

// The file's bytes for a tree; false with *error when a value cannot be stored as it would
// read back (longer than kTreeValueMax bytes, or holding a line break).
bool encodeReportTree(const std::vector<TreeGroup>& groups, std::string& bytes, std::string* error = nullptr);
// Writes the whole file at once through a temporary file and a rename, so a failure leaves
// the old file whole. False with *error.
bool writeReportTree(const std::filesystem::path& folder, const std::vector<TreeGroup>& groups,
                     std::string* error = nullptr);

// A value of the tree file fits: at most kTreeValueMax bytes in Windows-1250.
bool treeValueFits(std::string_view utf8);

// The part of a path after its last "/" or "\".
std::string fileNamePart(std::string_view path);

// A typed template name as stored: cut after the first ".rap" (found without regard to
// case, kept in the letters typed), or with ".rap" appended. "Moc.RAP" stays "Moc.RAP",
// "moc.rap.old" gives "moc.rap", "moc" "moc.rap".
std::string NormalizeTemplateName(std::string_view name);

// Two template file names name the same file: compared without regard to case.
bool sameTemplateFile(std::string_view a, std::string_view b);

} // namespace raport
