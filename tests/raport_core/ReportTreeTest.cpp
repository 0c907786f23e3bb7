// The report tree file: what the reader makes of gaps and incomplete entries, what the writer
// puts down (checked by Python's own INI reader), and the template name rules.
#include "platform/ansi/Cp1250.h"
#include "raport/core/ReportTree.h"
#include "tests/raport_core/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace raport;

// Turns each "\n" into "\r\n" so the cases can be written with plain newlines while the reader
// gets Windows line ends. For example, "A\nB" becomes "A\r\nB". Bytes other than '\n' pass
// unchanged, so Windows-1250 text put in before the call is left as it is.
std::string crlf(std::string_view text)
{
    std::string s;
    for (char c : text)
        s += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return s;
}

// A parsed tree flattened into plain strings, so a whole tree can be compared in one expression
// and printed on failure.
struct Shape {
    std::string group;
    std::vector<std::string> reports; // "name|file|data|image"
};

// Copies each group in file order. Each report becomes one "name|file|data|image" string, with the
// image number in decimal. For example, a report Moc, moc.rap, C:\Dane\, 3 gives
// "Moc|moc.rap|C:\Dane\|3".
std::vector<Shape> shapeOf(const TreeRead& t)
{
    std::vector<Shape> out;
    for (const TreeGroup& g : t.groups) {
        Shape s{g.name, {}};
        for (const TreeReport& r : g.reports)
            s.reports.push_back(r.name + "|" + r.file + "|" + r.data + "|" + std::to_string(r.image));
        out.push_back(s);
    }
    return out;
}

// Needed so that the == of std::vector<Shape> used in the tests compiles. It compares the group
// name and the report strings in order.
bool operator==(const Shape& a, const Shape& b) { return a.group == b.group && a.reports == b.reports; }

// Each case is one whole file. It checks the flag the reader sets when it skipped an entry, and
// the groups and reports it kept.
TEST(ReportTreeTest, ReadingStopsAtGapsAndSkipsIncompleteEntries)
{
    struct Case {
        const char* what;
        const char* file;
        bool complete;
        std::vector<Shape> shape;
    };
    // The expected shapes show several reading rules. A report without an IMG key reads as image
    // 1. A Data value keeps a trailing backslash. A File value keeps only the part after the last
    // slash or backslash, and an entry whose File or Data is missing or names no file is dropped.
    // Numbering stops at the first missing number, and that stop is not treated as damage.
    const Case cases[] = {
        {"two groups, an empty one",
         "[WEZEL01]\nWName=Kotłownia\nR01Name=Moc\nR01File=moc.rap\nR01Data=C:\\Dane\\\nR01IMG=3\n"
         "[WEZEL02]\nWName=Pusta\n",
         true,
         {{"Kotłownia", {"Moc|moc.rap|C:\\Dane\\|3"}}, {"Pusta", {}}}},
        {"a gap in the group numbers ends the groups",
         "[WEZEL01]\nWName=A\n[WEZEL03]\nWName=C\n", true, {{"A", {}}}},
        {"a gap in the report numbers ends the group",
         "[WEZEL01]\nWName=A\nR01Name=r1\nR01File=a.rap\nR01Data=d\nR03Name=r3\nR03File=c.rap\nR03Data=d\n", true,
         {{"A", {"r1|a.rap|d|1"}}}},
        {"a missing File key skips the report and marks the tree incomplete",
         "[WEZEL01]\nWName=A\nR01Name=r1\nR01Data=d\nR02Name=r2\nR02File=b.rap\nR02Data=d\nR02IMG=2\n", false,
         {{"A", {"r2|b.rap|d|2"}}}},
        {"a missing Data key likewise",
         "[WEZEL01]\nWName=A\nR01Name=r1\nR01File=a.rap\n", false, {{"A", {}}}},
        {"a file that ends in a slash or backslash names no file: skipped, the tree incomplete",
         "[WEZEL01]\nWName=A\nR01Name=r1\nR01File=C:\\Raporty\\\nR01Data=d\nR02Name=r2\nR02File=stare/\nR02Data=d\n"
         "R03Name=r3\nR03File=c.rap\nR03Data=d\n",
         false,
         {{"A", {"r3|c.rap|d|1"}}}},
        {"a file with folders is read as its name",
         "[WEZEL01]\nWName=A\nR01Name=r1\nR01File=C:\\Raporty\\stare/moc.rap\nR01Data=d\n", true,
         {{"A", {"r1|moc.rap|d|1"}}}},
        {"section and key names in any case, WEZEL100 after WEZEL99",
         "[wezel01]\nwname=A\nr01name=r1\nr01file=a.rap\nr01data=d\nr01img=7\n", true, {{"A", {"r1|a.rap|d|7"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is converted to Windows-1250 only after the line ends are added. The expected
        // names are UTF-8 literals, so the reader must hand names back converted from the file's
        // code page.
        const TreeRead t = parseReportTree(platform::utf8ToCp1250(crlf(c.file)));
        EXPECT_TRUE(t.exists);
        // complete turns false only in the cases where an entry was skipped. A gap in the numbers
        // leaves it true.
        EXPECT_EQ(t.complete, c.complete);
        EXPECT_TRUE(shapeOf(t) == c.shape);
    }
}

// Bytes that cannot be a tree are told, and what could be read is kept; an empty file is the
// tree written for no groups, and a tree of Polish names in Windows-1250 is text: neither is told.
TEST(ReportTreeTest, GarbageIsToldAndAnEmptyTreeIsNot)
{
    // The group name is put in as Windows-1250 bytes. Those bytes contain no '\n', so crlf changes
    // only the line ends.
    const std::string oneGroup = crlf("[WEZEL01]\nWName=" + platform::utf8ToCp1250("Kotłownia") + "\n");
    std::string empty;
    // Whatever the writer puts down for zero groups is taken as the empty tree. This keeps the
    // test free of that exact text.
    ASSERT_TRUE(encodeReportTree({}, empty));
    const struct {
        const char* what;
        std::string bytes;
        std::string problem;
        size_t groups;
    } cases[] = {
        {"the file of an empty tree", empty, "", 0},
        {"blank lines", "\r\n \r\n", "", 0},
        {"a group in Windows-1250", oneGroup, "", 1},
        {"binary bytes around a group", std::string("\x89PNG\0\x01", 7) + "\r\n" + oneGroup,
         "plik nie jest tekstem (zawiera znaki sterujące)", 1},
        {"text without a group", "lista raportów\r\n[Inne]\r\nA=1\r\n",
         "brak grupy raportów (sekcja [WEZEL01] z kluczem WName)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TreeRead t = parseReportTree(c.bytes);
        EXPECT_EQ(t.problem, c.problem);
        // complete must be true exactly when no problem text is set.
        EXPECT_EQ(t.complete, c.problem.empty());
        EXPECT_EQ(t.groups.size(), c.groups);
    }
}

// Groups past 99 get three-digit section names, while lower numbers keep two-digit padding, for
// example WEZEL09. Only group 100 is given a report, so its section can be found as one whole
// block.
TEST(ReportTreeTest, NumbersGoPastNinetyNineAndLongValuesComeBackCut)
{
    std::vector<TreeGroup> groups(100);
    for (size_t i = 0; i < groups.size(); ++i)
        groups[i].name = "G" + std::to_string(i + 1);
    groups[99].reports.push_back({"r", "x.rap", "d", 4});
    std::string bytes;
    ASSERT_TRUE(encodeReportTree(groups, bytes));
    EXPECT_NE(bytes.find("[WEZEL100]\r\nWName=G100\r\nR01Name=r\r\nR01File=x.rap\r\nR01Data=d\r\nR01IMG=4\r\n"),
              std::string::npos);
    EXPECT_NE(bytes.find("[WEZEL09]\r\n"), std::string::npos);
    // Reading the written bytes back yields all 100 groups, so the reader does not stop after
    // WEZEL99.
    EXPECT_EQ(parseReportTree(bytes).groups.size(), 100u);

    // A value longer than the file keeps comes back cut; the writer refuses to store one.
    const std::string longName(300, 'x');
    // 300 bytes is longer than kTreeValueMax. The reader truncates the value to that length
    // instead of refusing the file.
    const TreeRead t = parseReportTree("[WEZEL01]\r\nWName=" + longName + "\r\n");
    ASSERT_EQ(t.groups.size(), 1u);
    EXPECT_EQ(t.groups[0].name.size(), kTreeValueMax);
    std::string error;
    // The writer refuses the same long value outright and explains why in the error text.
    EXPECT_FALSE(encodeReportTree({{longName, {}}}, bytes, &error));
    EXPECT_FALSE(error.empty());
    // 253 letters with diacritics are 253 bytes of the file, and fit.
    std::string polish;
    // "ł" takes two bytes in UTF-8 but one in Windows-1250. So the length treeValueFits checks is
    // measured after conversion: kTreeValueMax copies fit, and one extra ASCII letter goes over.
    for (size_t i = 0; i < kTreeValueMax; ++i)
        polish += "ł";
    EXPECT_TRUE(treeValueFits(polish));
    EXPECT_FALSE(treeValueFits(polish + "a"));
}

// Python's configparser serves as an independent check that the written file is a valid INI file.
// Our own reader must then give back the same groups.
TEST(ReportTreeTest, WrittenFileReadsBackThroughPythonsIniReaderAndOurs)
{
    testsupport::TempFolder dir;
    const std::vector<TreeGroup> groups = {
        {"Kotłownia", {{"Moc chwilowa", "moc.rap", "/dane/K1/", 1}, {"Zdarzenia", "zd.rap", "/dane/K1/", 4}}},
        {"Pusta", {}},
        {"Woda", {{" 50% wody ", "woda.rap", "/dane/W/", 6}}},
    };
    ASSERT_TRUE(writeReportTree(dir.path(), groups));
    const fs::path file = dir.path() / "raport.drz";
    const std::string script = (dir.path() / "read.py").string();
    // RawConfigParser does no "%" interpolation, which the " 50% wody " value would break. Setting
    // optionxform to str keeps the key case, which would otherwise be lowercased.
    std::ofstream(script) << "import configparser, sys\n"
                             "c = configparser.RawConfigParser()\n"
                             "c.optionxform = str\n"
                             "c.read(sys.argv[1], encoding='cp1250')\n"
                             "for s in c.sections():\n"
                             "    print('[' + s + ']')\n"
                             "    for k, v in c.items(s):\n"
                             "        print(k + '=' + v)\n";
    const testsupport::CommandResult r = testsupport::run(std::string(PYTHON3) + " " + script + " " + file.string());
    EXPECT_EQ(r.status, 0);
    // The name with leading and trailing blanks is written in double quotes. configparser keeps
    // the quotes as part of the value, so they show in its output.
    EXPECT_EQ(r.out, "[WEZEL01]\nWName=Kotłownia\nR01Name=Moc chwilowa\nR01File=moc.rap\nR01Data=/dane/K1/\nR01IMG=1\n"
                   "R02Name=Zdarzenia\nR02File=zd.rap\nR02Data=/dane/K1/\nR02IMG=4\n"
                   "[WEZEL02]\nWName=Pusta\n"
                   "[WEZEL03]\nWName=Woda\nR01Name=\" 50% wody \"\nR01File=woda.rap\nR01Data=/dane/W/\nR01IMG=6\n");
    const TreeRead back = readReportTree(dir.path());
    EXPECT_TRUE(back.complete);
    ASSERT_EQ(back.groups.size(), 3u);
    EXPECT_EQ(back.groups[2].reports[0].name, " 50% wody "); // blanks survive through the quotes
    EXPECT_TRUE(shapeOf(back) == std::vector<Shape>({{"Kotłownia", {"Moc chwilowa|moc.rap|/dane/K1/|1",
                                                                      "Zdarzenia|zd.rap|/dane/K1/|4"}},
                                                      {"Pusta", {}},
                                                      {"Woda", {" 50% wody |woda.rap|/dane/W/|6"}}}));
}

TEST(ReportTreeTest, AFailedWriteLeavesTheOldFileWhole)
{
    testsupport::TempFolder dir;
    // The first write gives a known file whose bytes are taken as the reference.
    ASSERT_TRUE(writeReportTree(dir.path(), {{"Stara", {{"r", "a.rap", "d", 1}}}}));
    const std::vector<uint8_t> before = testsupport::readBytes(dir.path() / "raport.drz");
    // A value that cannot be stored stops the write before the file is touched.
    std::string error;
    // A line break inside a value cannot be stored in a line-based file. The write is refused, and
    // the old bytes must stay exactly as they were.
    EXPECT_FALSE(writeReportTree(dir.path(), {{"Nowa", {{"a\nb", "a.rap", "d", 1}}}}, &error));
    EXPECT_EQ(testsupport::readBytes(dir.path() / "raport.drz"), before);
    // A folder that cannot be written to: the write fails and says why.
    EXPECT_FALSE(writeReportTree(dir.path() / "brak", {{"Nowa", {}}}, &error));
    EXPECT_FALSE(error.empty());
    // An existing file keeps its own spelling of the name.
    fs::rename(dir.path() / "raport.drz", dir.path() / "RAPORT.DRZ");
    ASSERT_TRUE(writeReportTree(dir.path(), {{"Nowa", {}}}));
    EXPECT_FALSE(fs::exists(dir.path() / "raport.drz"));
    EXPECT_EQ(readReportTree(dir.path()).groups.at(0).name, "Nowa");
    // A folder without a tree file reads as not existing, rather than as an empty tree.
    EXPECT_FALSE(readReportTree(dir.path() / "brak").exists);
}

// Each pair is the typed name and the name stored. Anything after a ".rap" extension is cut off,
// for example "moc.rap.old" becomes "moc.rap" and "raport.rapx" becomes "raport.rap". A name
// without the extension gets ".rap" appended, even when it is empty.
TEST(ReportTreeTest, TemplateNamesAreNormalisedAndComparedWithoutCase)
{
    const std::pair<const char*, const char*> names[] = {
        // The extension found keeps its letters: names differ by case here.
        {"Moc.RAP", "Moc.RAP"}, {"moc.rap.old", "moc.rap"}, {"moc", "moc.rap"}, {"Nowy", "Nowy.rap"},
        {"a.Rap", "a.Rap"},     {"MOC.RAP.old", "MOC.RAP"}, {"raport.rapx", "raport.rap"}, {"", ".rap"},
    };
    for (const auto& [typed, stored] : names)
        EXPECT_EQ(NormalizeTemplateName(typed), stored) << typed;
    // Both backslash and slash count as folder separators. A bare name comes back unchanged.
    EXPECT_EQ(fileNamePart("C:\\a\\b.rap"), "b.rap");
    EXPECT_EQ(fileNamePart("a/b/c.rap"), "c.rap");
    EXPECT_EQ(fileNamePart("c.rap"), "c.rap");
    EXPECT_TRUE(sameTemplateFile("MOC.rap", "moc.RAP"));
    // Case is ignored beyond ASCII as well: Polish capitals such as Ł, Ó and Ź match their small
    // letters.
    EXPECT_TRUE(sameTemplateFile("ŁÓDŹ.rap", "łódź.rap"));
    EXPECT_FALSE(sameTemplateFile("moc.rap", "moc2.rap"));
}

} // namespace
