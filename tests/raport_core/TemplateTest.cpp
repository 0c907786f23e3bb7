/*
 * Tests the reading and writing of report template files. A file holds a binary head, then a block
 * of peak periods for zestawienie only, then a text part: fixed lines, header lines ended by
 * "===", and rows of 13 cells, each row opened by a ";" line. Templates generated by a Python
 * script are checked field by field against a manifest and must re-encode byte for byte.
 * Hand-built files made with fileOf, crlf, fixedLines and cells drive the read rules, byte-order
 * marks, damaged and cut files, and refused or failing saves. The remaining tests cover check-list
 * texts and the reset to a new template.
 */
#include "raport/core/Template.h"

#include "TestSupport.h"
#include "platform/ansi/Cp1250.h"
#include "platform/binio/ByteStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <sys/stat.h>

using namespace raport;
using namespace testsupport;
using platform::utf8ToCp1250;

namespace {

using Manifest = std::map<std::string, std::string>;

// Each line is a key and a value separated by the first tab. Lines without a tab are ignored, and
// a repeated key keeps its last value.
Manifest readManifest(const fs::path& p)
{
    Manifest m;
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            m[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return m;
}

// from_chars always reads with a "." decimal point, whatever the locale. When it fails it leaves v
// untouched, so text that is not a number gives 0.
double number(const std::string& s)
{
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// Splits on whitespace, for example "1 2.5 3" gives {1, 2.5, 3}.
std::vector<double> numbers(const std::string& s)
{
    std::vector<double> v;
    std::istringstream in(s);
    std::string w;
    while (in >> w)
        v.push_back(number(w));
    return v;
}

// A head of the given type and flags, then the text part as given (bytes).
std::vector<uint8_t> fileOf(int32_t type, const std::string& text, size_t periodsBytes = kStatementPeriodsSize)
{
    platform::ByteWriter w;
    w.u32(tfRadioCzas);
    w.i32(type);
    w.i32(0);
    w.i32(10);
    w.i32(10);
    for (int i = 0; i < 7; ++i)
        w.f64(i == 6 ? 1.0 : 0.0);
    w.u8(0);
    w.zeros(3);
    if (type == rtZestawienie)
        w.zeros(periodsBytes);
    w.bytes(text.data(), text.size());
    return w.data();
}

// Every line, the last included, ends with CR LF.
std::string crlf(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l + "\r\n";
    return s;
}

// These are the eleven lines the reader needs before the header. Ten are too few (MissingLines).
// The ninth and eleventh, "0," and "1,", come back as tlAlarms and tlGroups, and the empty tenth
// shows that an empty fixed line is still counted.
std::vector<std::string> fixedLines()
{
    return {"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7", "0,", "", "1,"};
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Cell texts c<first> onwards, all different, so a misplaced cell shows which one it is.
std::vector<std::string> cells(int first, int count)
{
    std::vector<std::string> v;
    for (int i = 0; i < count; ++i)
        v.push_back("c" + std::to_string(first + i));
    return v;
}

} // namespace

// The script writes a .rap file and a tab-separated .txt manifest for each report type. 2>&1 puts
// its errors into the failure message.
TEST(TemplateTest, GoldenFilesOfEveryTypeLoadAndSaveByteForByte)
{
    TempFolder dir;
    const auto gen = run(std::string(PYTHON3) + " " + quote(GOLDEN_SCRIPT) + " " + quote(dir.path()) + " 2>&1");
    ASSERT_EQ(gen.status, 0) << gen.out;

    for (const char* name : {"tabela", "zmienne", "wykres", "zdarzenia", "zestawienie", "ntabela"}) {
        SCOPED_TRACE(name);
        const fs::path rap = dir.path() / (std::string(name) + ".rap");
        const Manifest m = readManifest(dir.path() / (std::string(name) + ".txt"));
        ASSERT_FALSE(m.empty());

        ReportTemplate t;
        const TemplateError e = loadTemplateFile(rap, t);
        ASSERT_TRUE(e.ok()) << e.message();

        const TemplateHeader& h = t.head;
        EXPECT_EQ(h.flags, std::stoul(m.at("flags")));
        EXPECT_EQ(h.reportType, std::stoi(m.at("type")));
        EXPECT_EQ(h.period, std::stoi(m.at("period")));
        EXPECT_EQ(h.aIncX, std::stoi(m.at("aIncX")));
        EXPECT_EQ(h.bIncX, std::stoi(m.at("bIncX")));
        EXPECT_EQ(h.periodDays, std::stoi(m.at("periodDays")));
        EXPECT_EQ(h.aMax, number(m.at("aMax")));
        EXPECT_EQ(h.aMin, number(m.at("aMin")));
        EXPECT_EQ(h.bMax, number(m.at("bMax")));
        EXPECT_EQ(h.bMin, number(m.at("bMin")));
        EXPECT_EQ(h.aInc, number(m.at("aInc")));
        EXPECT_EQ(h.bInc, number(m.at("bInc")));
        EXPECT_EQ(h.periodTime, number(m.at("periodTime")));
        const auto reserved = numbers(m.at("reserved"));
        ASSERT_EQ(reserved.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(h.reserved[i], reserved[i]);
        // Only zestawienie stores the twelve period values, so they are checked only for that
        // type.
        if (h.reportType == rtZestawienie) {
            const auto periods = numbers(m.at("periods"));
            ASSERT_EQ(periods.size(), 12u);
            for (int i = 0; i < 12; ++i)
                EXPECT_EQ(t.periods.values[i], periods[i]) << i;
        }
        for (int i = 0; i < kFixedLines; ++i)
            EXPECT_EQ(t.lines[i], utf8ToCp1250(m.at("line" + std::to_string(i)))) << i;
        ASSERT_EQ(t.header.size(), std::stoul(m.at("headerCount")));
        for (size_t i = 0; i < t.header.size(); ++i)
            EXPECT_EQ(t.header[i], utf8ToCp1250(m.at("header" + std::to_string(i))));
        ASSERT_EQ(t.rows.size(), std::stoul(m.at("rowCount")));
        for (size_t r = 0; r < t.rows.size(); ++r)
            for (int c = 0; c < kGridColumns; ++c)
                EXPECT_EQ(t.rows[r][c], utf8ToCp1250(m.at("cell" + std::to_string(r) + "." + std::to_string(c))))
                    << r << "." << c;

        // A loaded template must encode to the original bytes, both in memory and through
        // saveTemplateFile.
        const std::vector<uint8_t> original = readBytes(rap);
        std::vector<uint8_t> encoded;
        ASSERT_TRUE(encodeTemplate(t, encoded).ok());
        EXPECT_EQ(encoded, original);

        const fs::path copy = dir.path() / (std::string(name) + "-saved.rap");
        ASSERT_TRUE(saveTemplateFile(copy, t).ok());
        EXPECT_EQ(readBytes(copy), original);
    }
}

// The text part starts right after the 80-byte head. For zestawienie it starts at 176, after a
// periods block of 96 bytes (twelve f64 values).
TEST(TemplateTest, TextPartFollowsTheHeadOrThePeriods)
{
    const struct {
        int32_t type;
        size_t textAt;
    } cases[] = {{rtTabela, 80}, {rtZmienne, 80}, {rtWykres, 80}, {rtZdarzenia, 80}, {rtZestawienie, 176}, {rtNTabela, 80}};
    for (const auto& c : cases) {
        ReportTemplate t = newTemplate();
        t.head.reportType = c.type;
        t.lines[tlATitle] = "first line";
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(encodeTemplate(t, bytes).ok());
        ASSERT_GT(bytes.size(), c.textAt + 10);
        EXPECT_EQ(std::string(bytes.begin() + c.textAt, bytes.begin() + c.textAt + 10), "first line") << c.type;
        ReportTemplate back;
        ASSERT_TRUE(parseTemplate(bytes, back).ok());
        // Reading a type without periods leaves the default values. newTemplate sets other values,
        // so the original periods are copied over before the whole template is compared.
        if (c.type != rtZestawienie) {
            EXPECT_EQ(back.periods.values, StatementPeriods{}.values) << "no periods block is read";
            back.periods = t.periods;
        }
        EXPECT_EQ(back, t) << c.type;
    }
}

// Each case is a text part behind a tabela head. It checks the header lines and the 13-cell rows
// the reader keeps.
TEST(TemplateTest, LoadRules)
{
    // A complete row is a ";" line followed by 13 cell lines.
    const std::vector<std::string> row0 = concat({";"}, cells(0, 13));
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> header;
        std::vector<std::vector<std::string>> rows;
    };
    auto full = [](int first) { return cells(first, 13); };
    const Case cases[] = {
        {"no rows: ends with ===", crlf(concat(fixedLines(), {"h0", "==="})), {"h0"}, {}},
        {"no header and no rows", crlf(concat(fixedLines(), {"==="})), {}, {}},
        {"one row", crlf(concat(concat(fixedLines(), {"==="}), row0)), {}, {full(0)}},
        {"a header line === ends the header early, what follows up to a ; is dropped",
         crlf(concat(concat(fixedLines(), {"h0", "===", "h2", "==="}), row0)),
         {"h0"},
         {full(0)}},
        {"a cell ; starts a new row",
         crlf(concat(concat(fixedLines(), {"===", ";", "a", "b"}), row0)),
         {},
         {{"a", "b", "", "", "", "", "", "", "", "", "", "", ""}, full(0)}},
        {"lines before the first ; and beyond the 13th cell are dropped",
         crlf(concat(concat(concat(fixedLines(), {"===", "stray", "stray2"}), row0), {"extra1", "extra2"})),
         {},
         {full(0)}},
        {"an empty line in a row is a blank cell",
         crlf(concat(concat(fixedLines(), {"===", ";", "", "x", ""}), cells(3, 10))),
         {},
         {concat({" ", "x", " "}, cells(3, 10))}},
        {"LF and CR line ends, the last row ended by a lone CR",
         "l0\nl1\rl2\r\nl3\nl4\nl5\nl6\nl7\n0,\n\n1,\n===\n;\nc0\rc1\r\nc2\nc3\nc4\nc5\nc6\nc7\nc8\nc9\nc10\nc11\nc12\r",
         {},
         {full(0)}},
        {"no rows, === without a line end", "l0\nl1\rl2\r\nl3\nl4\nl5\nl6\nl7\n0,\n\n1,\n===", {}, {}},
        {"a stray line without an end after the last row", crlf(concat(concat(fixedLines(), {"==="}), row0)) + "extra",
         {},
         {full(0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportTemplate t;
        const TemplateError e = parseTemplate(fileOf(rtTabela, c.text), t);
        ASSERT_TRUE(e.ok()) << e.message();
        // The ninth and eleventh fixed lines come through whatever follows them.
        EXPECT_EQ(t.lines[tlAlarms], "0,");
        EXPECT_EQ(t.lines[tlGroups], "1,");
        EXPECT_EQ(t.header, c.header);
        ASSERT_EQ(t.rows.size(), c.rows.size());
        for (size_t r = 0; r < c.rows.size(); ++r)
            for (int col = 0; col < kGridColumns; ++col)
                EXPECT_EQ(t.rows[r][col], c.rows[r][col]) << r << "." << col;
    }
}

// A UTF-8, UTF-16LE or UTF-16BE byte-order mark selects that encoding, and without one the text is
// Windows-1250. The header line and the first cell carry Polish letters, which must come out as
// Windows-1250 in every case.
TEST(TemplateTest, ByteOrderMarkSelectsTheEncoding)
{
    // One whole row: its first cell tells the encoding, the other twelve are c1 to c12.
    const std::string utf8Lines = crlf(concat(concat(fixedLines(), {"Łódź żółć", "===", ";", "Ciśnienie"}), cells(1, 12)));
    std::string utf16le = "\xFF\xFE";
    std::string utf16be = "\xFE\xFF";
    // The letters used are all in the Basic Multilingual Plane; add one beyond it for the pairs.
    const std::u16string u = u"l0\r\nl1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7\r\n0,\r\n\r\n1,\r\nŁódź żółć\r\n===\r\n;\r\nCiśnienie \U0001F600\r\n"
                              u"c1\r\nc2\r\nc3\r\nc4\r\nc5\r\nc6\r\nc7\r\nc8\r\nc9\r\nc10\r\nc11\r\nc12\r\n";
    // Each char16_t is split into its two bytes in the chosen order. The emoji outside the Basic
    // Multilingual Plane is already a surrogate pair in the u"" literal.
    for (char16_t ch : u) {
        utf16le += static_cast<char>(ch & 0xFF);
        utf16le += static_cast<char>(ch >> 8);
        utf16be += static_cast<char>(ch >> 8);
        utf16be += static_cast<char>(ch & 0xFF);
    }
    const struct {
        const char* what;
        std::string text;
        std::string firstCell;
    } cases[] = {
        {"UTF-8", "\xEF\xBB\xBF" + utf8Lines, utf8ToCp1250("Ciśnienie")},
        {"UTF-16LE", utf16le, utf8ToCp1250("Ciśnienie ?")},
        {"UTF-16BE", utf16be, utf8ToCp1250("Ciśnienie ?")},
        {"no mark: Windows-1250", utf8ToCp1250(utf8Lines), utf8ToCp1250("Ciśnienie")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReportTemplate t;
        ASSERT_TRUE(parseTemplate(fileOf(rtNTabela, c.text), t).ok());
        EXPECT_EQ(t.lines[tlATitle], "l0");
        ASSERT_EQ(t.header.size(), 1u);
        EXPECT_EQ(t.header[0], utf8ToCp1250("Łódź żółć"));
        ASSERT_EQ(t.rows.size(), 1u);
        EXPECT_EQ(t.rows[0][0], c.firstCell);
        // gcB holds the thirteenth cell, so the whole row has been consumed.
        EXPECT_EQ(t.rows[0][gcB], "c12");
    }
}

// Every damaged file must yield its own error code and a message, and must leave the template it
// was read into unchanged.
TEST(TemplateTest, DamagedFilesAreRejectedAndLeaveTheTemplateAlone)
{
    const std::string good = crlf(concat(fixedLines(), {"==="}));
    std::vector<uint8_t> shortHead = fileOf(rtTabela, "");
    // 79 bytes is one byte short of the 80-byte head.
    shortHead.resize(79);
    // A good file with one f64 of the head or of the periods block replaced.
    auto withTime = [&good](int type, size_t offset, double v) {
        std::vector<uint8_t> b = fileOf(type, good);
        std::memcpy(b.data() + offset, &v, sizeof v);
        return b;
    };
    // Offset 68 is the seventh head f64, read as the period time. The periods block starts at 80:
    // offset 80+16 is its third value and 80+88 its twelfth.
    constexpr size_t kPeriodTime = 68, kPeriods = 80;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        TemplateError::Code code;
    } cases[] = {
        {"empty file", {}, TemplateError::TooShort},
        {"head cut short", shortHead, TemplateError::TooShort},
        {"zestawienie without its whole periods block", fileOf(rtZestawienie, "", 95), TemplateError::PeriodsTooShort},
        {"ten text lines", fileOf(rtTabela, crlf({"a", "b", "c", "d", "e", "f", "g", "h", "i", "==="})),
         TemplateError::MissingLines},
        {"no === line", fileOf(rtTabela, crlf(concat(fixedLines(), {"h0", ";", "x"}))), TemplateError::MissingSeparator},
        {"=== only among the fixed lines",
         fileOf(rtTabela, crlf({"===", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "h"})),
         TemplateError::MissingSeparator},
        {"a period time far before the year 1", withTime(rtTabela, kPeriodTime, -1e300), TemplateError::BadDateTime},
        {"a period time that is no number", withTime(rtTabela, kPeriodTime, std::nan("")), TemplateError::BadDateTime},
        {"the first peak time far before the year 1", withTime(rtZestawienie, kPeriods + 16, -1e300),
         TemplateError::BadDateTime},
        {"the last winter date after the year 9999", withTime(rtZestawienie, kPeriods + 88, 3e6),
         TemplateError::BadDateTime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReportTemplate t = newTemplate();
        t.header = {"kept"};
        const ReportTemplate before = t;
        const TemplateError e = parseTemplate(c.bytes, t);
        EXPECT_EQ(e.code, c.code);
        EXPECT_FALSE(e.message().empty());
        // Comparing with the copy made before parsing proves that a failed parse writes nothing
        // into t.
        EXPECT_EQ(t, before);
    }
    ReportTemplate t;
    EXPECT_EQ(loadTemplateFile("/nonexistent/dir/x.rap", t).code, TemplateError::CannotOpen);
    TempFolder dir;
    fs::create_directories(dir.path() / "folder.rap");
    // A folder with a .rap name is refused as not a file, which is a different code from a path
    // that cannot be opened.
    EXPECT_EQ(loadTemplateFile(dir.path() / "folder.rap", t).code, TemplateError::NotAFile);
    // The same text with a proper head loads.
    EXPECT_TRUE(parseTemplate(fileOf(rtZestawienie, good), t).ok());
}

namespace {

// A sound template of three rows whose cells all differ, the last cell of each several bytes long.
ReportTemplate threeRows(int32_t type)
{
    ReportTemplate t = newTemplate();
    t.head.reportType = type;
    if (!reportKind(type).peakPeriods)
        t.periods = {}; // stored for zestawienie only
    t.header = {"Nagłówek 1", "Nagłówek 2"};
    for (int r = 0; r < 3; ++r) {
        TemplateRow row;
        for (int c = 0; c < kGridColumns; ++c)
            row[c] = "r" + std::to_string(r) + "c" + std::to_string(c);
        row[gcB] = "12.5" + std::to_string(r);
        t.rows.push_back(row);
    }
    return t;
}

std::vector<uint8_t> encoded(const ReportTemplate& t)
{
    std::vector<uint8_t> b;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // On failure, whatever was encoded is still returned.
    EXPECT_TRUE(encodeTemplate(t, b).ok());
    return b;
}

// Where a text first stands in the file.
size_t offsetOf(const std::vector<uint8_t>& b, std::string_view s)
{
    // The first occurrence counts. A text that is missing is reported, and npos is returned.
    const size_t at = std::string(b.begin(), b.end()).find(s);
    EXPECT_NE(at, std::string::npos) << s;
    return at;
}

} // namespace

// A file cut short is refused with what is wrong and the file named; only a cut exactly after a
// whole row (or after "===") reads as the template with fewer rows, since nothing tells the two
// apart.
TEST(TemplateTest, ACutTemplateIsRefusedUnlessCutAfterAWholeRow)
{
    const ReportTemplate tabela = threeRows(rtTabela);
    const ReportTemplate zestawienie = threeRows(rtZestawienie);
    const std::vector<uint8_t> full = encoded(tabela);
    // "r2c0" starts right after the ";" line of the third row, so lastRow - 3 falls just after the
    // CR LF that ends the second row.
    const size_t lastRow = offsetOf(full, "r2c0");
    struct Case {
        const char* what;
        const ReportTemplate* tpl;
        size_t length;
        TemplateError::Code code;
        std::string why; // after "jest uszkodzony: "
        size_t rows = 0; // read when the cut is accepted
    };
    const Case cases[] = {
        {"inside the head", &tabela, 40, TemplateError::TooShort, "plik jest krótszy niż nagłówek"},
        {"inside the periods block of a zestawienie", &zestawienie, kTemplateHeaderSize + 50,
         TemplateError::PeriodsTooShort, "plik kończy się w bloku okresów szczytów"},
        {"inside the fixed lines", &tabela, offsetOf(full, "###0.###"), TemplateError::MissingLines,
         "brak stałych wierszy tekstu"},
        {"inside the header", &tabela, offsetOf(full, "Nagłówek 2") + 3, TemplateError::MissingSeparator,
         "brak wiersza \"===\""},
        {"before ===", &tabela, offsetOf(full, "===\r\n"), TemplateError::MissingSeparator, "brak wiersza \"===\""},
        {"inside ===", &tabela, offsetOf(full, "===\r\n") + 2, TemplateError::MissingSeparator,
         "brak wiersza \"===\""},
        {"after the ; of the last row", &tabela, lastRow, TemplateError::ShortRow,
         "ostatni wiersz zmiennych ma 0 z 13 komórek"},
        {"inside a line of the last row", &tabela, offsetOf(full, "r2c4") + 2, TemplateError::ShortRow,
         "ostatni wiersz zmiennych ma 5 z 13 komórek"},
        {"inside a row after a line end", &tabela, offsetOf(full, "r2c6"), TemplateError::ShortRow,
         "ostatni wiersz zmiennych ma 6 z 13 komórek"},
        {"inside the last cell", &tabela, offsetOf(full, "12.52") + 3, TemplateError::CutLine,
         "plik kończy się w środku ostatniej komórki ostatniego wiersza zmiennych"},
        {"inside the last cell of a zestawienie", &zestawienie, encoded(zestawienie).size() - 4,
         TemplateError::CutLine, "plik kończy się w środku ostatniej komórki ostatniego wiersza zmiennych"},
        {"after a whole row", &tabela, lastRow - 3, TemplateError::None, {}, 2},
        {"after === and its line end", &tabela, offsetOf(full, "===\r\n") + 5, TemplateError::None, {}, 0},
        {"the whole file", &tabela, full.size(), TemplateError::None, {}, 3},
    };
    TempFolder dir;
    const fs::path file = dir.path() / "tabela.rap";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = encoded(*c.tpl);
        ASSERT_LE(c.length, bytes.size());
        bytes.resize(c.length);
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                      static_cast<std::streamsize>(bytes.size()));
        ReportTemplate t = newTemplate();
        t.header = {"kept"};
        const ReportTemplate before = t;
        const TemplateError e = loadTemplateFile(file, t);
        EXPECT_EQ(e.code, c.code);
        if (c.code != TemplateError::None) {
            EXPECT_TRUE(e.damaged());
            // The message names the file's path and gives the reason in Polish.
            EXPECT_EQ(e.message(), "Szablon " + file.string() + " jest uszkodzony: " + c.why + ".");
            EXPECT_EQ(t, before) << "a refused file leaves the editor's template alone";
            continue;
        }
        ReportTemplate expected = *c.tpl;
        expected.rows.resize(c.rows);
        EXPECT_EQ(t, expected);
    }
}

// Every cut length of a sound file: accepted exactly where a shorter template would end (after
// its CR or its CR LF, or for no rows right after "==="), or between the last CR and LF, and then
// read as that template; refused everywhere else.
TEST(TemplateTest, EveryCutLengthIsRefusedOrReadsAsATemplateWithFewerRows)
{
    for (const int32_t type : {rtTabela, rtZestawienie}) {
        SCOPED_TRACE(type);
        const ReportTemplate whole = threeRows(type);
        const std::vector<uint8_t> bytes = encoded(whole);
        std::map<size_t, size_t> rowsAt; // accepted length -> rows read
        for (size_t k = 0; k < whole.rows.size(); ++k) {
            ReportTemplate shorter = whole;
            shorter.rows.resize(k);
            const size_t end = encoded(shorter).size();
            rowsAt[end] = rowsAt[end - 1] = k;
            if (k == 0)
                rowsAt[end - 2] = 0;
        }
        rowsAt[bytes.size() - 1] = whole.rows.size();
        for (size_t n = 0; n < bytes.size(); ++n) {
            ReportTemplate t;
            // The span covers the first n bytes without copying, so every length from 0 up is
            // tried against the same buffer.
            const TemplateError e = parseTemplate(std::span(bytes.data(), n), t);
            const auto accepted = rowsAt.find(n);
            if (accepted == rowsAt.end()) {
                EXPECT_TRUE(e.damaged()) << "cut at " << n << " read with " << t.rows.size() << " rows";
                continue;
            }
            ASSERT_TRUE(e.ok()) << "cut at " << n << ": " << e.message();
            ReportTemplate expected = whole;
            expected.rows.resize(accepted->second);
            EXPECT_EQ(t, expected) << "cut at " << n;
        }
    }
}

TEST(TemplateTest, SaveRefusesTextsTheFileCannotHoldAndLeavesTheFileAsItWas)
{
    TempFolder dir;
    const fs::path path = dir.path() / "r.rap";
    ReportTemplate ok = newTemplate();
    ok.header = {"Nagłówek"};
    ok.rows.push_back({});
    ok.rows[0][gcId] = "5";
    ASSERT_TRUE(saveTemplateFile(path, ok).ok());
    const auto savedBytes = readBytes(path);

    struct Case {
        const char* what;
        void (*change)(ReportTemplate&);
        TemplateError::Code code;
        int line, column;
    };
    const Case cases[] = {
        {"header line ===", [](ReportTemplate& t) { t.header.push_back("==="); }, TemplateError::HeaderSeparator, 1, -1},
        {"cell ;", [](ReportTemplate& t) { t.rows[0][gcMin] = ";"; }, TemplateError::CellSeparator, 0, gcMin},
        {"LF in a cell", [](ReportTemplate& t) { t.rows[0][gcOpis] = "a\nb"; }, TemplateError::LineBreak, 0, gcOpis},
        {"CR in a header line", [](ReportTemplate& t) { t.header[0] = "a\rb"; }, TemplateError::LineBreak,
         kFixedLines, -1},
        {"CR LF in a fixed line", [](ReportTemplate& t) { t.lines[tlBFormat] = "x\r\ny"; }, TemplateError::LineBreak,
         tlBFormat, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportTemplate t = ok;
        c.change(t);
        bool modified = true;
        const TemplateError e = saveTemplateCommand(path, t, modified);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(e.column, c.column);
        EXPECT_FALSE(e.message().empty());
        // A refused save must leave both the modified mark and the file's bytes untouched.
        EXPECT_TRUE(modified) << "a refused save keeps the modified mark";
        EXPECT_EQ(readBytes(path), savedBytes);
    }
    // Texts that look alike but read back unchanged are fine.
    ReportTemplate near = ok;
    // These look like separators but are not exactly "===" or ";", so they survive a round trip
    // unchanged.
    near.header = {"==== ", " ==="};
    near.rows[0][gcMin] = "1;2";
    near.rows[0][gcMax] = "; ";
    ReportTemplate back;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(encodeTemplate(near, bytes).ok());
    ASSERT_TRUE(parseTemplate(bytes, back).ok());
    back.periods = near.periods; // stored for zestawienie only
    // An empty cell reads back as a single blank, so the expected template is adjusted before
    // comparing.
    for (int c = 0; c < kGridColumns; ++c)
        if (near.rows[0][c].empty())
            near.rows[0][c] = " ";
    EXPECT_EQ(back, near);
}

TEST(TemplateTest, SaveGoesThroughATemporaryFileAndKeepsTheMarkOnFailure)
{
    TempFolder dir;
    const fs::path path = dir.path() / "szablon.rap";
    // The old content need not be a template. The file is only replaced, and its 0640 mode must be
    // kept.
    std::ofstream(path) << "old content";
    ::chmod(path.c_str(), 0640);

    ReportTemplate t = newTemplate();
    bool modified = true;
    ASSERT_TRUE(saveTemplateCommand(path, t, modified).ok());
    EXPECT_FALSE(modified);
    std::vector<uint8_t> expected;
    ASSERT_TRUE(encodeTemplate(t, expected).ok());
    EXPECT_EQ(readBytes(path), expected);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its mode";
    // Only the target file may remain in the folder, so the temporary file must be gone.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";

    // A folder that does not exist, a target that is a folder (the rename fails, the temporary
    // file is removed): nothing is written, the mark stays, and the user is told in Polish what
    // failed, the system's words in parentheses.
    fs::create_directory(dir.path() / "dir.rap");
    fs::create_directory(dir.path() / "dir.rap" / "inner");
    const struct {
        fs::path target;
        std::string message;
    } failures[] = {
        {dir.path() / "missing" / "x.rap", "Nie można utworzyć pliku.\nNie można utworzyć pliku tymczasowego w katalogu " +
                                               (dir.path() / "missing").string() +
                                               ": katalog nie istnieje (" + std::strerror(ENOENT) + ")."},
        {dir.path() / "dir.rap", "Nie można utworzyć pliku.\nNie można zastąpić pliku " + (dir.path() / "dir.rap").string() +
                                     ": w tym miejscu jest katalog (" + std::strerror(EISDIR) + ")."},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.target.string());
        modified = true;
        const TemplateError e = saveTemplateCommand(f.target, t, modified);
        EXPECT_EQ(e.code, TemplateError::CannotCreate);
        EXPECT_EQ(e.message(), f.message);
        EXPECT_TRUE(modified);
    }
    // Only szablon.rap and dir.rap remain. The failed saves created neither the missing folder nor
    // any temporary file.
    entries = 0;
    for ([[maybe_unused]] const auto& e2 : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 2u);
}

TEST(TemplateTest, CheckListTexts)
{
    const struct {
        std::vector<bool> checked;
        const char* text;
    } toText[] = {{{}, ""}, {{false, false}, ""}, {{true, false, true}, "0,2,"}, {std::vector<bool>(12, true), "0,1,2,3,4,5,6,7,8,9,10,11,"}};
    for (const auto& c : toText)
        EXPECT_EQ(checkListToText(c.checked), c.text);

    const struct {
        const char* text;
        std::vector<bool> before;
        std::vector<bool> after;
    } fromText[] = {
        {"0,2,", {false, false, false}, {true, false, true}},
        {"", {false, true}, {false, true}},                            // unchecked items stay as they were
        {"1,5,-1,", {false, false, false}, {false, true, false}},      // outside the list: ignored
        {"x,1,2a,,", {false, false, false}, {false, true, false}},     // not integers: skipped
        {"0,2", {false, false, false}, {true, false, false}},          // after the last comma: ignored
        {"+1,-0,", {false, false}, {true, true}},
        {"99999999999999999999,", {false}, {false}},
    };
    for (const auto& c : fromText) {
        std::vector<bool> v = c.before;
        checkListFromText(v, c.text);
        EXPECT_EQ(v, c.after) << c.text;
    }
}

TEST(TemplateTest, ResetSetsTheNewTemplateStateAndKeepsFilterSummaryAndTitle)
{
    ReportTemplate t;
    // Every one of the low 30 flag bits is set, so the check proves that reset replaces the whole
    // flags word.
    t.head.flags = 0x3FFFFFFF;
    t.head.reportType = rtZestawienie;
    t.head.period = 7;
    t.head.aMax = 5;
    t.head.periodDays = 12;
    t.head.periodTime = 1.5;
    for (auto& l : t.lines)
        l = "x";
    t.header = {"h"};
    t.rows.resize(2);

    resetTemplate(t);
    const uint32_t expectedFlags = tfRadioCzas | tfCheckN1 | tfCheckN2 | tfCheckN3 | tfCheckAWysX | tfCheckBWysX |
                                   tfCheckAWysY | tfCheckBWysY | tfCheckAAuto | tfCheckBAuto | tfCheckAAutoMax |
                                   tfCheckBAutoMax | tfCheckAAutoMin | tfCheckBAutoMin | tfCheckSummary |
                                   tfRadioWszyA | tfRadioWszyP | tfRadioWszyG | tfCheckZal | tfCheckWyl | tfCheckPot;
    EXPECT_EQ(t.head.flags, expectedFlags);
    EXPECT_EQ(t.head.reportType, rtTabela);
    EXPECT_EQ(t.head.period, 0);
    EXPECT_EQ(t.head.aIncX, 10);
    EXPECT_EQ(t.head.bIncX, 10);
    EXPECT_EQ(t.head.aMax, 0.0);
    EXPECT_EQ(t.head.periodDays, 0);
    EXPECT_EQ(periodTimeOfDayMs(t.head), 0);
    EXPECT_EQ(t.lines[tlATitle], "Wykres");
    EXPECT_EQ(t.lines[tlAFormatX], "yy-MM-dd hh:mm:ss");
    EXPECT_EQ(t.lines[tlBFormat], "###0.###");
    EXPECT_EQ(t.lines[tlFormat], "###0.###");
    // The fixed lines tlTitle, tlAlarms and tlGroups keep "x", while the other lines checked get
    // the new-template texts.
    EXPECT_EQ(t.lines[tlTitle], "x");
    EXPECT_EQ(t.lines[tlAlarms], "x");
    EXPECT_EQ(t.lines[tlGroups], "x");
    EXPECT_TRUE(t.header.empty());
    EXPECT_TRUE(t.rows.empty());

    // Peak periods: dates in 2009, times on 2001-01-01.
    const auto c0 = archive::civilOf(archive::daysToMs(t.periods.values[0]));
    EXPECT_EQ(c0.year, 2009);
    EXPECT_EQ(c0.month, 4);
    EXPECT_EQ(c0.day, 1);
    const auto c11 = archive::civilOf(archive::daysToMs(t.periods.values[11]));
    EXPECT_EQ(c11.year, 2001);
    EXPECT_EQ(c11.hour, 21);
    const auto c7 = archive::civilOf(archive::daysToMs(t.periods.values[7]));
    EXPECT_EQ(c7.month, 3);
    EXPECT_EQ(c7.day, 31);
}
