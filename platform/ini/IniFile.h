#pragma once
// INI and private-profile files held in memory and edited in place.
//
// Text is 8-bit Windows-1250 bytes throughout: every name and value in and out is a
// std::string of those bytes, never converted. Section and key names match without regard to
// case (ASCII and the accented letters of Windows-1250, as ansiSameText() compares them).
//
// Reading follows the Windows private-profile functions:
//   - "[name]" starts a section (blanks around the line and around the name are dropped,
//     text after "]" is ignored; a line without "]" is no header);
//   - "key=value" inside a section: the key is trimmed; the value loses leading and trailing
//     blanks and then one pair of double quotes that encloses it wholly;
//   - lines whose first non-blank byte is ";" and lines without "=" are ignored, and so are
//     key lines before the first header;
//   - of a duplicated section only the first is seen, of a duplicated key in it the first.
// Lines may end in LF or CRLF.
//
// Writing keeps every line it does not have to change byte for byte, line end included.
// A line that is written or inserted ends in CRLF; a last line without a line end gets CRLF
// when a line is added after it. So an LF-only file stays LF-only except for the lines that
// changed. A changed key keeps its line's text up to the start of the old value; a new key
// goes after the last non-blank line of its section, a new section "[name]" at the end of the
// file. A value that would not read back as written (leading or trailing blanks, or wholly in
// double quotes) is written inside double quotes, so what is written is what is read.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IniFile {
public:
    // Reads the whole file. A missing file loads empty (fileExists() is then false) and
    // returns true; false only when the file exists but cannot be read (the content is then
    // empty as well).
    bool loadFile(const std::filesystem::path& path);
    void loadBytes(std::string_view bytes);
    // Whether the last loadFile() found the file; false after loadBytes().
    bool fileExists() const { return exists_; }

    // The whole file as it would be written.
    std::string bytes() const;
    // Writes bytes() to a temporary file in the target's folder, flushes it to disk and
    // renames it over the target, so the old file stays whole when anything fails. Returns
    // false on failure, with the reason in *error when given (in Polish). A successful save
    // clears modified().
    bool save(const std::filesystem::path& path, std::string* error = nullptr) const;

    bool hasSection(std::string_view section) const;
    bool hasKey(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key, std::string_view def) const;
    // Decimal, or hexadecimal after "0x" or "$" (up to 32 bits, taken as a signed 32-bit
    // value: "$FFFFFFFF" is -1), with an optional sign; anything else, an empty value or a
    // decimal number out of range gives def.
    int readInteger(std::string_view section, std::string_view key, int def) const;
    // readInteger() != 0; a value that is no integer gives def.
    bool readBool(std::string_view section, std::string_view key, bool def) const;
    // A decimal floating-point number with "." as separator whatever the user's locale;
    // anything else (also infinities and NaN) gives def.
    double readFloat(std::string_view section, std::string_view key, double def) const;

    // Each write returns false and changes nothing when the text cannot be stored so that it
    // reads back under the same names: a value with CR or LF; a key that is empty, has
    // leading or trailing blanks, CR, LF or "=", or starts with ";" or "["; a section name
    // with leading or trailing blanks, CR, LF or "]". Writing the value a key already reads
    // as leaves the file untouched.
    bool writeString(std::string_view section, std::string_view key, std::string_view value);
    bool writeInteger(std::string_view section, std::string_view key, int value);
    // Stored as 1 or 0.
    bool writeBool(std::string_view section, std::string_view key, bool value);
    // Removes every section of that name with all its lines (comments and blank lines too).
    void eraseSection(std::string_view section);
    // Removes every line of that key in the section that reads see.
    void deleteKey(std::string_view section, std::string_view key);

    // Section names in file order, each once, spelled as at its first occurrence.
    std::vector<std::string> sections() const;
    // Keys of the section in file order, each once, spelled as at its first occurrence.
    std::vector<std::string> keys(std::string_view section) const;
    // The content changed since it was loaded or last saved.
    bool modified() const { return modified_; }

private:
    enum class Eol : uint8_t { None, Lf, CrLf };
    struct Line {
        std::string text; // without the line end
        Eol eol = Eol::None;
        bool isKey = false;
        uint32_t keyBegin = 0, keyEnd = 0; // trimmed key inside text, for key lines
    };
    struct Section {
        Line header; // unused for the lines before the first header
        uint32_t nameBegin = 0, nameEnd = 0;
        std::vector<Line> body;
        std::string_view name() const
        {
            return std::string_view(header.text).substr(nameBegin, nameEnd - nameBegin);
        }
    };

    static Line makeLine(std::string text, Eol eol);
    static std::string_view keyOf(const Line& line)
    {
        return std::string_view(line.text).substr(line.keyBegin, line.keyEnd - line.keyBegin);
    }
    const Section* findSection(std::string_view name) const;
    Section* findSection(std::string_view name);
    static const Line* findKey(const Section& s, std::string_view key);
    void terminateLastLine();
    void clear();

    // parts_[0] holds the lines before the first section header.
    std::vector<Section> parts_ = std::vector<Section>(1);
    bool exists_ = false;
    mutable bool modified_ = false;
};

// Whether bytes can be the text of such a file: no NUL and no other control character than tab,
// CR, LF and the end-of-file mark 0x1A. Garbage or a binary file gives neither sections nor keys,
// and must be told rather than taken for a file without settings.
bool isIniText(std::string_view bytes);
// What to tell of such bytes, in Polish (UTF-8), as fileProblemText() tells of a path.
inline constexpr std::string_view kNotIniTextReason = "plik nie jest tekstem (zawiera znaki sterujące)";

// The integer rule of IniFile::readInteger(), for other readers of the same kind of text.
std::optional<int> parseIniInteger(std::string_view text);
// The floating-point rule of IniFile::readFloat().
std::optional<double> parseIniFloat(std::string_view text);

} // namespace platform
