/*
 * Exercises IniFile, an in-memory INI document filled from bytes or from a file, through lookups,
 * typed reads, edits and saves. Read tests load fixed text with loadBytes and check section and
 * key lookup without regard to case, trimming and unquoting of values, and integer, bool and float
 * parsing against the caller's default. Write tests apply one operation to a fixed list of lines
 * and compare bytes() with that list after the expected replace, insert and erase steps, so every
 * untouched byte is checked too. File tests work in a temporary folder and check that loadFile and
 * save keep bytes and permissions, and that a failed save leaves the folder's files and entries
 * unchanged.
 */
#include "platform/ini/IniFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using platform::IniFile;
namespace fs = std::filesystem;

namespace {

// Windows-1250 letters used below: ą B9, ć E6, ę EA, ł B3 / Ł A3, ó F3 / Ó D3, ź 9F / Ź 8F,
// ż BF / Ż AF, Ć C6.
const std::string kLookupText = "; settings\r\n"
                                "orphan=outside any section\r\n"
                                "\r\n"
                                "  [ Application ]  \r\n"
                                "Test=0\r\n"
                                "  Edit =  1   \r\n"
                                "AppDir = Obiekt \xB9\r\n"
                                ";TcpPort=4002\r\n"
                                "no equals sign here\r\n"
                                "=nokey\r\n"
                                "[broken\r\n"
                                "inside=broken header\r\n"
                                "\r\n"
                                "[Za\xBF\xF3\xB3\xE6]\n"
                                "\xA3\xF3"
                                "d\x9F=miasto\n"
                                "Klucz=first\n"
                                "KLUCZ=second\n"
                                "[application]\r\n"
                                "Test=7\r\n"
                                "Extra=1\r\n"
                                "[]\r\n"
                                "empty=section";

// One lookup against kLookupText; the same expected value drives both the hasKey check and the
// readString check.
struct LookupCase {
    const char* section;
    const char* key;
    std::optional<std::string> value; // nullopt: not found
};

TEST(IniFileRead, LooksUpSectionsAndKeysWithoutRegardToCase)
{
    // The table covers both spellings of the duplicated section, a commented-out key, a line
    // without '=', an empty key, an unclosed header, duplicate keys, the empty section name "[]"
    // and keys placed before any header.
    const LookupCase cases[] = {
        {"Application", "Test", "0"}, // the first of two [Application] sections wins
        {"APPLICATION", "edit", "1"},
        {"application", "appdir", "Obiekt \xB9"},
        {"Application", "Extra", std::nullopt}, // only in the duplicate section
        {"Application", ";TcpPort", std::nullopt},
        {"Application", "TcpPort", std::nullopt},
        {"Application", "no equals sign here", std::nullopt},
        {"Application", "inside", "broken header"}, // "[broken" starts no section
        {"ZA\xAF\xD3\xA3\xC6", "klucz", "first"},   // upper-case Polish letters, first key wins
        {"za\xBF\xF3\xB3\xE6", "\xB3\xD3"
                               "D\x8F",
         "miasto"},
        {"Zazolc", "Klucz", std::nullopt}, // accented letters are not their base letters
        {"", "orphan", std::nullopt},      // keys before the first header belong to no section
        {"", "empty", "section"},
        {"Missing", "Test", std::nullopt},
    };
    IniFile ini;
    ini.loadBytes(kLookupText);
    // readString is given "<def>" so that a key with an empty value and an absent key give
    // different results; an absent key must return the default exactly.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.hasKey(c.section, c.key), c.value.has_value());
        EXPECT_EQ(ini.readString(c.section, c.key, "<def>"), c.value.value_or("<def>"));
    }
    // The upper-case spelling of the accented section name must still match, so the case folding
    // covers the Windows-1250 letters as well as ASCII.
    EXPECT_TRUE(ini.hasSection("ZA\xAF\xD3\xA3\xC6"));
    // "[broken" has no closing bracket, so no section of that name exists and its key stays in
    // [Application].
    EXPECT_FALSE(ini.hasSection("broken"));
    // Lookups alone never set the modified flag.
    EXPECT_FALSE(ini.modified());
}

TEST(IniFileRead, ListsSectionsAndKeysOnceInFileOrder)
{
    IniFile ini;
    ini.loadBytes(kLookupText);
    // Each section name is listed once, in the spelling of its first header: "[application]" adds
    // nothing, and "[]" adds the empty name.
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Application", "Za\xBF\xF3\xB3\xE6", ""}));
    // Keys come from both parts of [Application] before the duplicate header, including "inside"
    // after the unclosed header; "Extra" from the duplicate, the commented key, the line without
    // '=' and the empty key are all absent.
    EXPECT_EQ(ini.keys("APPLICATION"), (std::vector<std::string>{"Test", "Edit", "AppDir", "inside"}));
    // "KLUCZ" repeats "Klucz" without regard to case, so only the first spelling is listed.
    EXPECT_EQ(ini.keys("za\xBF\xF3\xB3\xE6"), (std::vector<std::string>{"\xA3\xF3"
                                                                         "d\x9F",
                                                                         "Klucz"}));
    // An unknown section gives an empty list rather than an error.
    EXPECT_TRUE(ini.keys("Missing").empty());
}

// Blanks and tabs are trimmed from both ends first; then one pair of double quotes is removed only
// when the trimmed value begins and ends with one and is at least two bytes long. Single quotes
// are kept, and everything after the first '=' belongs to the value. Example: "k=\"a\"b\"" loses
// only the outer pair and reads a"b.
TEST(IniFileRead, ValueTrimmedAndUnquotedLikePrivateProfile)
{
    const struct {
        const char* line;
        const char* value;
    } cases[] = {
        {"k=v", "v"},
        {"k = v ", "v"},
        {"\tk\t=\tv w\t", "v w"},
        {"k=\"  v \"", "  v "},
        {"k= \"x\" ", "x"},
        {"k=\"\"", ""},
        {"k=\"", "\""},
        {"k=\"a", "\"a"},
        {"k=a\"", "a\""},
        {"k=\"a\"b\"", "a\"b"},
        {"k='x'", "'x'"},
        {"k=a=b", "a=b"},
        {"k=", ""},
        {"k=v\r", "v"}, // CR CR LF: the stray CR is no part of the value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        IniFile ini;
        // Each line is placed under "[S]" and given a CRLF, so the last case ends in CR CR LF.
        ini.loadBytes(std::string("[S]\r\n") + c.line + "\r\n");
        EXPECT_EQ(ini.readString("S", "k", "<def>"), c.value);
    }
}

// Decimal text may have a sign and leading zeros (012 reads 12, not octal); "0x", "0X" and "$"
// mark hex, and the sign may come before "$". Hex may use all 32 bits and is read as a signed int,
// so $FFFFFFFF is -1 and 0x80000000 is INT_MIN, while decimal outside int range and hex above 32
// bits give the default. Quotes are removed by readString before parsing.
TEST(IniFileRead, IntegerForms)
{
    const struct {
        const char* text;
        std::optional<int> value; // nullopt: the default comes back
    } cases[] = {
        {"12", 12},
        {" 12 ", 12},
        {"012", 12},
        {"\"12\"", 12},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$1F", 31},
        {"$ff", 255},
        {"-3", -3},
        {"+7", 7},
        {"-$10", -16},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"$FFFFFFFF", -1},
        {"0x80000000", INT_MIN},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"1.5", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"-", std::nullopt},
        {"0x-1", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$100000000", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        IniFile ini;
        ini.loadBytes(std::string("[S]\nk=") + c.text + "\n");
        // Two different defaults, so a failed parse can never pass by happening to equal the
        // default.
        for (int def : {-77, 5})
            EXPECT_EQ(ini.readInteger("S", "k", def), c.value.value_or(def));
        // The free parser sees the value as the file gives it (quotes already gone).
        EXPECT_EQ(platform::parseIniInteger(ini.readString("S", "k", "")), c.value);
    }
}

// readBool parses the value as an integer and treats any non-zero result as true; words such as
// "true" do not parse and give the default.
TEST(IniFileRead, BoolIsNonZeroInteger)
{
    const struct {
        const char* text;
        std::optional<bool> value;
    } cases[] = {
        {"1", true}, {"0", false},          {"-1", true},         {"2", true},
        {"0x0", false}, {"abc", std::nullopt}, {"true", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        IniFile ini;
        ini.loadBytes(std::string("[S]\nk=") + c.text + "\n");
        // Both defaults are tried, so an unparsable value must give back whichever default was
        // passed.
        for (bool def : {false, true})
            EXPECT_EQ(ini.readBool("S", "k", def), c.value.value_or(def));
    }
}

// The decimal point is always '.', whatever the locale, so "1,5" fails; a leading "." or "+" is
// accepted, while inf, nan, hex and a value that overflows double ("1e999") give the default.
TEST(IniFileRead, FloatInCLocale)
{
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"1.5", 1.5},           {" -2.25e1 ", -22.5},     {"+3", 3.0},           {".5", 0.5},
        {"7", 7.0},             {"1,5", std::nullopt},    {"abc", std::nullopt}, {"", std::nullopt},
        {"inf", std::nullopt},  {"nan", std::nullopt},    {"1e999", std::nullopt}, {"+-1", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        IniFile ini;
        ini.loadBytes(std::string("[S]\nk=") + c.text + "\n");
        // EXPECT_DOUBLE_EQ allows the rounding that exact comparison would not.
        for (double def : {-1.25, 99.0})
            EXPECT_DOUBLE_EQ(ini.readFloat("S", "k", def), c.value.value_or(def));
    }
}

// A missing section and a missing key in an existing section must both give every reader's default
// unchanged.
TEST(IniFileRead, DefaultsForMissingSectionOrKey)
{
    IniFile ini;
    ini.loadBytes("[A]\r\nk=5\r\n");
    for (auto [sec, key] : {std::pair{"B", "k"}, std::pair{"A", "x"}}) {
        SCOPED_TRACE(std::string(sec) + "/" + key);
        EXPECT_EQ(ini.readString(sec, key, "d\xB9"), "d\xB9");
        EXPECT_EQ(ini.readInteger(sec, key, 4001), 4001);
        EXPECT_TRUE(ini.readBool(sec, key, true));
        EXPECT_FALSE(ini.readBool(sec, key, false));
        EXPECT_DOUBLE_EQ(ini.readFloat(sec, key, 2.5), 2.5);
    }
}

TEST(IniFileRead, UnchangedContentSerialisesByteForByte)
{
    // The string built with the explicit length 12 keeps its embedded NUL and the bytes after it,
    // which a plain C string would cut off.
    const std::string inputs[] = {
        "",
        "\n",
        "\r\n",
        "\r",
        "a",
        "[A]\r\nk=v",
        "mixed\r\nlf\nnone",
        std::string("[A]\nnul=\0\xFF\xB9\n", 12),
        "[A\n  [ A ] junk\n\n\n",
    };
    // Without edits, bytes() must return the loaded input exactly: any mix of line ends, no final
    // line end, NUL and high bytes, and malformed headers.
    for (const auto& in : inputs) {
        IniFile ini;
        ini.loadBytes(in);
        EXPECT_EQ(ini.bytes(), in);
    }
}

// Lines of a file, each with its own line end, so that the expected result of an edit is the
// fixture with a few lines replaced, inserted or removed.
using Lines = std::vector<std::string>;

// The lines already carry their own line ends, so they are joined with no separator.
std::string join(const Lines& lines)
{
    std::string s;
    for (auto& l : lines)
        s += l;
    return s;
}

// Edits are applied in list order, and each index counts the lines left by the edits before it; in
// "new section at end", Insert 13 appends after the 13 fixture lines, and Insert 14 comes after
// that inserted line.
struct Edit {
    enum Kind { Replace, Insert, Erase } kind;
    size_t at;
    std::string text; // Replace, Insert
    size_t end = 0;   // Erase: [at, end)
};

// The fixture mixes CRLF lines, a section with LF line ends only and a last line without any line
// end, so each write rule meets all three.
const Lines kSettingsLines = {
    "; Kalvero settings\r\n",   // 0
    "\r\n",                     // 1
    "[Application]\r\n",        // 2
    "Test=0\r\n",               // 3
    "  Edit =  1   \r\n",       // 4
    "AppDir=Obiekt \xB9\r\n",   // 5
    "\r\n",                     // 6
    "[Alarms]\n",               // 7: this section has LF line ends only
    "; d\x9Fwi\xEAki\n",        // 8
    "event0file = alarm.wav\n", // 9
    "\n",                       // 10
    "[WebSvr]\r\n",             // 11
    "Port=80",                  // 12: last line without a line end
};

TEST(IniFileWrite, ChangesOnlyTheLinesItMustChange)
{
    // Rule under test: untouched lines keep their bytes and their own line end; a written or
    // inserted line ends in CRLF; a last line without a line end gets CRLF when a line follows.
    const struct {
        const char* name;
        // Returns the write's result; the deleteKey and eraseSection lambdas do not check a result
        // and return true.
        std::function<bool(IniFile&)> op;
        // Placement rules these cases expect: a new key goes right after the section's last key,
        // before trailing blank lines; a replaced line keeps the text through the blanks after '='
        // and drops trailing blanks; a value with leading or trailing blanks is quoted; erasing a
        // section removes its header through the line before the next header.
        std::vector<Edit> edits; // empty: the file must stay as it was
    } cases[] = {
        {"replace keeps spacing before value", [](IniFile& f) { return f.writeString("Application", "Edit", "0"); },
         {{Edit::Replace, 4, "  Edit =  0\r\n"}}},
        {"names match without case", [](IniFile& f) { return f.writeInteger("application", "TEST", 1); },
         {{Edit::Replace, 3, "Test=1\r\n"}}},
        {"same value", [](IniFile& f) { return f.writeInteger("Application", "Test", 0); }, {}},
        {"same value odd spacing", [](IniFile& f) { return f.writeBool("APPLICATION", "edit", true); }, {}},
        {"new key before blank lines", [](IniFile& f) { return f.writeInteger("Application", "ShowMode", 1); },
         {{Edit::Insert, 6, "ShowMode=1\r\n"}}},
        {"new key in LF section", [](IniFile& f) { return f.writeInteger("Alarms", "EventCount", 1); },
         {{Edit::Insert, 10, "EventCount=1\r\n"}}},
        {"LF line replaced", [](IniFile& f) { return f.writeString("ALARMS", "event0file", "syrena \xB9.wav"); },
         {{Edit::Replace, 9, "event0file = syrena \xB9.wav\r\n"}}},
        {"unterminated last line replaced", [](IniFile& f) { return f.writeInteger("WebSvr", "Port", 8080); },
         {{Edit::Replace, 12, "Port=8080\r\n"}}},
        {"key after unterminated last line", [](IniFile& f) { return f.writeInteger("WebSvr", "Width", 900); },
         {{Edit::Replace, 12, "Port=80\r\n"}, {Edit::Insert, 13, "Width=900\r\n"}}},
        {"new section at end", [](IniFile& f) { return f.writeString("Raport", "Dir", "C:\\Raporty\\"); },
         {{Edit::Replace, 12, "Port=80\r\n"},
          {Edit::Insert, 13, "[Raport]\r\n"},
          {Edit::Insert, 14, "Dir=C:\\Raporty\\\r\n"}}},
        {"value with blanks quoted", [](IniFile& f) { return f.writeString("Application", "AppDir", " dir "); },
         {{Edit::Replace, 5, "AppDir=\" dir \"\r\n"}}},
        {"delete key", [](IniFile& f) { f.deleteKey("application", "EDIT"); return true; },
         {{Edit::Erase, 4, "", 5}}},
        {"delete missing key", [](IniFile& f) { f.deleteKey("Application", "Missing"); return true; }, {}},
        {"delete key of missing section", [](IniFile& f) { f.deleteKey("Missing", "Test"); return true; }, {}},
        {"delete comment is no key", [](IniFile& f) { f.deleteKey("Alarms", "; d\x9Fwi\xEAki"); return true; }, {}},
        {"erase middle section", [](IniFile& f) { f.eraseSection("alarms"); return true; },
         {{Edit::Erase, 7, "", 11}}},
        {"erase last section", [](IniFile& f) { f.eraseSection("WEBSVR"); return true; },
         {{Edit::Erase, 11, "", 13}}},
        {"erase missing section", [](IniFile& f) { f.eraseSection("Missing"); return true; }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds the expected file by applying the case's edits to a copy of the fixture lines.
        Lines expected = kSettingsLines;
        for (const auto& e : c.edits) {
            switch (e.kind) {
            case Edit::Replace: expected[e.at] = e.text; break;
            // The cast to long gives the signed offset that iterator arithmetic takes.
            case Edit::Insert: expected.insert(expected.begin() + static_cast<long>(e.at), e.text); break;
            case Edit::Erase:
                expected.erase(expected.begin() + static_cast<long>(e.at), expected.begin() + static_cast<long>(e.end));
                break;
            }
        }
        IniFile ini;
        ini.loadBytes(join(kSettingsLines));
        // Every operation here must succeed, including writes that change nothing.
        EXPECT_TRUE(c.op(ini));
        EXPECT_EQ(ini.bytes(), join(expected));
        // Writing a value equal to the stored one ("Test" = 0, "edit" = true read as 1) must not
        // set modified, even where the line's spacing differs from what a new write would produce.
        EXPECT_EQ(ini.modified(), !c.edits.empty());
    }
}

// A missing section is appended at the end, after any trailing blank lines, and a last line
// without a line end first gets CRLF. A new key goes right after the section header or its last
// line, before blank lines; a comment just before the next header ("; about B") still counts as
// part of the earlier section.
TEST(IniFileWrite, PlacesNewKeysAndSections)
{
    const struct {
        const char* before;
        const char* section;
        const char* after; // after writing key "k" = "v"
    } cases[] = {
        {"", "S", "[S]\r\nk=v\r\n"},
        {"; only a comment", "S", "; only a comment\r\n[S]\r\nk=v\r\n"},
        {"[A]", "A", "[A]\r\nk=v\r\n"},
        {"[A]\n\n\n[B]\n", "a", "[A]\nk=v\r\n\n\n[B]\n"},
        {"[A]\nx=1\n; about B\n[B]\n", "A", "[A]\nx=1\n; about B\nk=v\r\n[B]\n"},
        {"[A]\nx=1\n\n", "B", "[A]\nx=1\n\n[B]\r\nk=v\r\n"},
        {"[A]\n[A]\nk=old\n", "A", "[A]\nk=v\r\n[A]\nk=old\n"}, // the duplicate is not the one read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        IniFile ini;
        ini.loadBytes(c.before);
        EXPECT_TRUE(ini.writeString(c.section, "k", "v"));
        EXPECT_EQ(ini.bytes(), c.after);
        // The value just written must be the one the reader finds.
        EXPECT_EQ(ini.readString(c.section, "k", ""), "v");
    }
}

TEST(IniFileWrite, ValuesReadBackAsWritten)
{
    // Values that would otherwise be trimmed or unquoted on reading (outer blanks, a value that
    // itself begins and ends with '"') must be stored so that the read rules above give them back
    // unchanged; ';', '[', '=' and NUL bytes must also survive.
    const std::string values[] = {
        "", "a", "  lead", "trail  ", "\tboth\t", "\"q\"", "\"", "\"\"", "a\"b", "x=y", ";semi", "[br]",
        "\xB9\xE6\xEA\xB3\xF3\x9F\xBF", " \"both\" ", std::string("nul\0byte", 8),
    };
    for (const auto& v : values) {
        SCOPED_TRACE(v);
        IniFile ini;
        ini.loadBytes("[S]\r\nk=old\r\n");
        // ASSERT, because a refused write would make the reads below meaningless.
        ASSERT_TRUE(ini.writeString("S", "k", v));
        ASSERT_TRUE(ini.writeString("New", "k", v));
        IniFile reloaded;
        reloaded.loadBytes(ini.bytes());
        // The value must come back both from the edited document and from a fresh load of its
        // bytes, for the replaced key and for the key in the new section.
        for (const IniFile* f : {&ini, &reloaded}) {
            EXPECT_EQ(f->readString("S", "k", "<def>"), v);
            EXPECT_EQ(f->readString("New", "k", "<def>"), v);
        }
    }
}

// A write is refused when the text could not be read back as written: a value with CR or LF; a key
// that is empty, contains '=', starts with ';' or '[', has an outer blank or a line end; a section
// name containing ']' or a line end, or with a leading blank.
TEST(IniFileWrite, RefusesTextThatWouldNotReadBack)
{
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"S", "k", "a\rb"}, {"S", "k", "a\nb"}, {"S", "k", "a\r\nb"}, {"S", "k", "\n"},
        {"S", "", "v"},     {"S", "a=b", "v"},  {"S", ";k", "v"},     {"S", "[k", "v"},
        {"S", " k", "v"},   {"S", "k ", "v"},   {"S", "k\n", "v"},    {"a]b", "k", "v"},
        {" S", "k", "v"},   {"S\r", "k", "v"},  {"S\n", "k", "v"},    {"New", "k", "x\ny"},
    };
    const std::string before = "[S]\nk=old\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + c.value);
        IniFile ini;
        ini.loadBytes(before);
        EXPECT_FALSE(ini.writeString(c.section, c.key, c.value));
        // Integer and bool writes are tried only where the value is the plain "v", so that the key
        // or section name alone is the reason for refusal.
        if (std::string(c.value) == "v") {
            EXPECT_FALSE(ini.writeInteger(c.section, c.key, 1));
            EXPECT_FALSE(ini.writeBool(c.section, c.key, true));
        }
        // A refused write must leave the bytes as loaded and modified unset.
        EXPECT_EQ(ini.bytes(), before);
        EXPECT_FALSE(ini.modified());
    }
}

TEST(IniFileWrite, EraseRemovesEveryDuplicate)
{
    IniFile ini;
    ini.loadBytes(kLookupText);
    // Both [Application] and [application] are removed, so "Extra" from the duplicate is gone as
    // well.
    ini.eraseSection("APPLICATION");
    EXPECT_FALSE(ini.hasSection("Application"));
    EXPECT_EQ(ini.readString("Application", "Extra", "<def>"), "<def>");
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Za\xBF\xF3\xB3\xE6", ""}));
    // The orphan key line before the first header belongs to no section and must survive the
    // erase.
    EXPECT_NE(ini.bytes().find("orphan=outside any section\r\n"), std::string::npos);

    // deleteKey removes every spelling of the key, "Klucz" and "KLUCZ" alike, so hasKey finds
    // neither.
    ini.deleteKey("za\xBF\xF3\xB3\xE6", "klucz");
    EXPECT_FALSE(ini.hasKey("Za\xBF\xF3\xB3\xE6", "Klucz"));
    EXPECT_EQ(ini.keys("Za\xBF\xF3\xB3\xE6"), (std::vector<std::string>{"\xA3\xF3"
                                                                         "d\x9F"}));
    EXPECT_TRUE(ini.modified());
}

struct TempDir : test_support::TempDir {
    TempDir() : test_support::TempDir("inifile") {}
};

// Reads the whole file in binary; a file that cannot be opened gives an empty string.
std::string fileBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Binary mode, so the bytes are written with no line-end translation.
void writeFile(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// Sorted, so comparisons do not depend on directory order; a stray temporary file left by save
// would show up here.
std::vector<std::string> folderEntries(const fs::path& dir)
{
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(IniFileFile, MissingFileLoadsEmptyAndSaveCreatesIt)
{
    TempDir dir;
    const fs::path p = dir.path() / "Kalvero.ini";
    IniFile ini;
    // Content is loaded first, so the test shows that loadFile on a missing file discards it.
    ini.loadBytes("[Stale]\nk=1\n");
    // A missing file is not an error: the document becomes empty and fileExists reports false.
    ASSERT_TRUE(ini.loadFile(p));
    EXPECT_FALSE(ini.fileExists());
    EXPECT_EQ(ini.bytes(), "");
    EXPECT_TRUE(ini.sections().empty());
    EXPECT_EQ(ini.readInteger("Application", "TcpPort", 4001), 4001);
    EXPECT_FALSE(ini.modified());

    ASSERT_TRUE(ini.writeInteger("WebSvr", "Port", 8080));
    EXPECT_TRUE(ini.modified());
    // A successful save clears modified and leaves only the target in the folder, with no
    // temporary file beside it.
    ASSERT_TRUE(ini.save(p));
    EXPECT_FALSE(ini.modified());
    EXPECT_EQ(fileBytes(p), "[WebSvr]\r\nPort=8080\r\n");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"Kalvero.ini"});

    IniFile again;
    ASSERT_TRUE(again.loadFile(p));
    EXPECT_TRUE(again.fileExists());
    // The reloaded file is looked up in lower case, so the saved names match without regard to
    // case.
    EXPECT_EQ(again.readInteger("websvr", "port", 80), 8080);
}

TEST(IniFileFile, LoadKeepsBytesAndSaveKeepsPermissions)
{
    TempDir dir;
    const fs::path p = dir.path() / "raport.drz";
    const std::string content = join(kSettingsLines);
    writeFile(p, content);
    // A non-default mode, so the check after save shows it is kept rather than replaced by the
    // default for new files.
    ASSERT_EQ(::chmod(p.c_str(), 0640), 0);

    IniFile ini;
    ASSERT_TRUE(ini.loadFile(p));
    EXPECT_TRUE(ini.fileExists());
    EXPECT_EQ(ini.bytes(), content);
    ASSERT_TRUE(ini.writeString("WEZEL01", "WName", "Grupa \xB9"));
    ASSERT_TRUE(ini.save(p));
    EXPECT_EQ(fileBytes(p), ini.bytes());
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // The 07777 mask keeps the permission bits with setuid, setgid and sticky, and drops the file
    // type bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"raport.drz"});
}

TEST(IniFileFile, ReadErrorIsReported)
{
    TempDir dir;
    IniFile ini;
    // A folder given as the file path makes loadFile fail, and fileExists stays false.
    EXPECT_FALSE(ini.loadFile(dir.path()));
    EXPECT_FALSE(ini.fileExists());
}

TEST(IniFileFile, FailedSaveLeavesOldFilesWhole)
{
    TempDir dir;
    const fs::path plain = dir.path() / "plain.txt";
    writeFile(plain, "old bytes\r\n");
    // A folder with the target's name, so one save target is a folder where a file should be.
    fs::create_directory(dir.path() / "Kalvero.ini");

    // Each with the reason the user is told.
    const struct {
        fs::path target;
        const char* reason;
    } cases[] = {
        {plain / "Kalvero.ini", "nie można utworzyć pliku tymczasowego"}, // a folder that is a regular file
        {dir.path() / "Kalvero.ini", "w miejscu pliku jest folder"},      // the target is a folder
        {dir.path() / "no-such" / "x", "folder nie istnieje"},            // missing folder
    };
    // Each target must fail, the reason text must contain the expected phrase, and nothing on disk
    // may change.
    for (const auto& [t, reason] : cases) {
        SCOPED_TRACE(t.string());
        IniFile ini;
        ini.loadBytes("[A]\r\nk=1\r\n");
        ASSERT_TRUE(ini.writeInteger("A", "k", 2));
        std::string why;
        EXPECT_FALSE(ini.save(t, &why));
        EXPECT_NE(why.find(reason), std::string::npos) << why;
        // A failed save keeps the document marked modified, so its changes are not taken as saved.
        EXPECT_TRUE(ini.modified());
        EXPECT_EQ(fileBytes(plain), "old bytes\r\n");
        EXPECT_TRUE(fs::is_directory(dir.path() / "Kalvero.ini"));
        // No temporary file may be left behind after any of the failures.
        EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"Kalvero.ini", "plain.txt"}));
    }
}

TEST(IniFileFile, FailedSaveInReadOnlyFolderKeepsOldFile)
{
    TempDir dir;
    const fs::path p = dir.path() / "RAPORT.INI";
    writeFile(p, "[Raport]\nDir=old\n");
    // Making the folder read-only blocks creating a file in it, which save needs.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    // A user who can still write to the folder (root) could not make save fail, so the test is
    // skipped.
    if (::access(dir.path().c_str(), W_OK) == 0)
        GTEST_SKIP() << "the folder stays writable for this user (root)";

    IniFile ini;
    ASSERT_TRUE(ini.loadFile(p));
    ASSERT_TRUE(ini.writeString("Raport", "Dir", "new"));
    EXPECT_FALSE(ini.save(p));
    EXPECT_EQ(fileBytes(p), "[Raport]\nDir=old\n");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"RAPORT.INI"});
}

} // namespace
