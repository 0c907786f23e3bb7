// What the table view shows and exports: the columns by report type, the summary text, the CSV
// bytes against golden files and the workbook read back with openpyxl.
#include "raport/core/TableExport.h"
#include "raport/core/WorkTable.h"

#include "TestSupport.h"
#include "platform/ansi/Cp1250.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace raport;
using namespace testsupport;
using archive::msOf;
using platform::tables::Value;

namespace {

// Polish number settings: comma decimals and a blank between thousands. The expected summary
// texts, such as "66,67 %", depend on these.
platform::FormatSettings polish()
{
    platform::FormatSettings fs;
    fs.decimalSeparator = ',';
    fs.thousandSeparator = ' ';
    return fs;
}

// Builds one template grid row. The name is stored in Windows-1250 because template cells hold
// file bytes. Format, unit and description are put into the columns the view reads.
TemplateRow gridRow(const char* name, const char* format, const char* unit = "", const char* descript = "")
{
    TemplateRow r;
    r[gcNazwa] = platform::utf8ToCp1250(name);
    r[gcFormat] = format;
    r[gcJednostka] = unit;
    r[gcOpis] = descript;
    return r;
}

// Writes a work table of a layout into a folder and opens it read-only.
void writeWorkTable(const fs::path& dir, const platform::tables::TableLayout& layout,
                    const std::vector<std::vector<Value>>& rows, platform::tables::Database& db)
{
    // The table is written and closed first, and only then opened read-only for the exporters. The
    // ASSERTs abort only this helper, so the calling test goes on after a failure here.
    SqliteWorkTable w(dir);
    ASSERT_TRUE(w.create(layout)) << w.error();
    for (const auto& r : rows)
        ASSERT_TRUE(w.append(r)) << w.error();
    ASSERT_TRUE(w.close());
    ASSERT_TRUE(db.open(dir / kWorkTableFile, platform::tables::Database::Mode::ReadOnly)) << db.error();
}

// Golden files live in GOLDEN_DIR and are compared byte for byte.
std::vector<uint8_t> golden(const char* name) { return readBytes(fs::path(GOLDEN_DIR) / name); }

} // namespace

// Each report type gets its own column set from the same three-row grid, and the expected set is
// checked case by case.
TEST(TableViewTest, ColumnsByReportType)
{
    const std::vector<TemplateRow> grid = {gridRow("Moc", "0.00", "kW", "opis"), gridRow("Temp", "#0.0"),
                                           gridRow("Trzeci", "0")};
    // For tabela and wykres, nine columns are always built: Time and eight value slots. Only the
    // first rowRecords value slots are visible, here two of them, although the grid holds three
    // rows.
    struct Case {
        int type;
        size_t rowRecords;
        std::vector<std::string> titles; // "-" marks a hidden column
        std::vector<std::string> formats;
        bool legend, summary;
    } cases[] = {
        {rtZmienne, 3, {"Name", "Result", "Unit", "Descript"}, {"", "0.000", "", ""}, false, true},
        {rtZestawienie, 3, {"Name", "Unit", "Top1", "Top2", "Rest", "Total"}, {"", "", "0.000", "0.000", "0.000", "0.000"},
         false, false},
        {rtNTabela, 3, {"Time", "Moc", "Temp", "Trzeci"}, {"", "0.00", "#0.0", "0"}, false, false},
        {rtTabela, 2, {"Time", "Moc", "Temp", "-", "-", "-", "-", "-", "-"}, {"", "0.00", "#0.0", "", "", "", "", "", ""},
         true, true},
        {rtWykres, 2, {"Time", "Moc", "Temp", "-", "-", "-", "-", "-", "-"}, {"", "0.00", "#0.0", "", "", "", "", "", ""},
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The last argument is the default format. Only the Result column of zmienne and the four
        // number columns of zestawienie take it. The time-series types take each column's format
        // from its grid row.
        const ViewSpec v = tableViewSpec(c.type, grid, c.rowRecords, "0.000");
        ASSERT_EQ(v.columns.size(), c.titles.size());
        for (size_t i = 0; i < c.titles.size(); ++i) {
            EXPECT_EQ(v.columns[i].visible, c.titles[i] != "-") << i;
            if (c.titles[i] != "-") {
                EXPECT_EQ(v.columns[i].title, c.titles[i]) << i;
            }
            EXPECT_EQ(v.columns[i].format, c.formats[i]) << i;
        }
        EXPECT_EQ(v.legend, c.legend);
        EXPECT_EQ(v.summaryButton, c.summary);
        if (c.legend) {
            // Legend texts read "name [unit] - description", with the brackets and dash kept even
            // when unit and description are empty. The third entry stays empty because only two
            // records are shown.
            EXPECT_EQ(v.legendTexts[0], "Moc [kW] - opis");
            EXPECT_EQ(v.legendTexts[1], "Temp [] - ");
            EXPECT_EQ(v.legendTexts[2], "") << "the label keeps its letter";
        }
    }
}

TEST(TableViewTest, SummaryTextAndHeaderTexts)
{
    // Three series cover the edge cases. Series a keeps the defaults, so both ends print "---" and
    // the ratio is "0,0 %". Series b has 2 of 3 intervals in range, which gives 66,67 %. Series c
    // has a lower end beyond the 1e20 marker, which prints "---", while 9.5e19 lies below the
    // marker and prints in full.
    ReportRows rows;
    rec_db a; // the default range, no closed interval: ratio 0
    rec_db b;
    b.RangeMin = 0.5;
    b.RangeMax = 10;
    b.InRangeIntervals = 2;
    b.Intervals = 3;
    rec_db c; // one end set, the other beyond the marker; just below the marker is a number
    c.RangeMin = -1e21;
    c.RangeMax = 9.5e19;
    rows.assign({a, b, c});
    // Series are numbered from 1, and every line, including the last, ends with a lone "\r".
    EXPECT_EQ(BuildSummaryText(rows, polish()),
              "Podsumowanie:\r"
              "seria1 - zakres: < --- ; --- >  próbki w zakresie: 0 "
              "wszystkie próbki: 0  współczynnik: 0,0 %\r"
              "seria2 - zakres: < 0,5 ; 10,0 >  próbki w zakresie: 2 wszystkie próbki: 3  współczynnik: 66,67 %\r"
              "seria3 - zakres: < --- ; 95000000000000000000,0 >  próbki w zakresie: 0 "
              "wszystkie próbki: 0  współczynnik: 0,0 %\r");

    platform::FormatSettings fs = polish();
    // The "/" in the short date format is replaced by the date separator, so the dates print as
    // 10.02.2026. The date and the time are separated by two blanks.
    fs.shortDateFormat = "dd/mm/yyyy";
    fs.dateSeparator = '.';
    EXPECT_EQ(timeRangeText(msOf(2026, 2, 10, 6, 30), msOf(2026, 2, 11), fs),
              "Zakres danych: od 10.02.2026  06:30:00  do  11.02.2026  00:00:00");
    // Two blanks follow the colon.
    EXPECT_EQ(recordCountText(1234), "Liczba rekordów:  1234");
}

// A tabela of two variables: the header holds the visible titles, each data line all nine
// fields; the no-value marker prints "---", -1e20 a number; the row at midnight has its time.
TEST(TableExportTest, CsvBytesOfATabelaReport)
{
    TempFolder dir;
    platform::tables::Database db;
    const TimeMs t = msOf(2026, 2, 10);
    const TimeMs h = archive::kMsPerHour;
    // Each row holds the time and eight value slots, so nine fields in all. The values are 1e20
    // (the no-value marker), -1e20 (a plain number) and an empty Value in the third row.
    writeWorkTable(dir.path(), workTableB(),
                   {{t, 1.5, 1e20, {}, {}, {}, {}, {}, {}},
                    {t + h, -1e20, 2.25, {}, {}, {}, {}, {}, {}},
                    {t + 2 * h, Value(), 3.0, {}, {}, {}, {}, {}, {}}},
                   db);
    // The row names hold Polish letters, so the golden file shows how they are encoded in the CSV.
    const ViewSpec v = tableViewSpec(rtTabela, {gridRow("Moc ąę", "0.00"), gridRow("Temp", "#0.0")}, 2, "");
    std::string error;
    const fs::path out = dir.path() / "t.csv";
    ASSERT_TRUE(WriteCsvFile(out, db, v, error, polish())) << error;
    EXPECT_EQ(readBytes(out), golden("tabela.csv"));
}

// Fields holding ";" or a line break are quoted so that the columns stay in place; a quote in
// another field is left as it is.
TEST(TableExportTest, CsvQuotesOnlyFieldsThatWouldBreakTheColumns)
{
    TempFolder dir;
    platform::tables::Database db;
    const std::string name = platform::utf8ToCp1250("Ciśnienie");
    const std::string descript = platform::utf8ToCp1250("zwykły \"cudzysłów\"");
    using platform::tables::Ansi;
    // The rows hold a name, a value, a unit and a description. The first row puts ";" and "\n"
    // into fields that must be quoted.
    writeWorkTable(dir.path(), workTableC(),
                   {{Ansi{"a;b"}, 1e20, Ansi{"kWh"}, Ansi{"line\nbreak"}},
                    {Ansi{name}, 12.345, Ansi{"bar"}, Ansi{descript}}},
                   db);
    std::string error;
    const fs::path out = dir.path() / "z.csv";
    ASSERT_TRUE(WriteCsvFile(out, db, tableViewSpec(rtZmienne, {}, 2, "0.0"), error, polish())) << error;
    EXPECT_EQ(readBytes(out), golden("zmienne.csv"));

    // A lone CR also triggers quoting.
    EXPECT_EQ(csvField("a\rb"), "\"a\rb\"");
    // Once a field is quoted, its inner quotes are doubled: x"y;z becomes "x""y;z".
    EXPECT_EQ(csvField("x\"y;z"), "\"x\"\"y;z\"");
}

TEST(TableExportTest, CsvOfAnEmptyTableHoldsTheHeaderAlone)
{
    TempFolder dir;
    platform::tables::Database db;
    writeWorkTable(dir.path(), workTableD(), {}, db);
    std::string error;
    const fs::path out = dir.path() / "d.csv";
    ASSERT_TRUE(WriteCsvFile(out, db, tableViewSpec(rtZestawienie, {}, 0, ""), error, polish())) << error;
    // Every title is followed by ";", the last one too, and the line ends with "\n" alone.
    const std::string header = "Name;Unit;Top1;Top2;Rest;Total;\n";
    EXPECT_EQ(readBytes(out), std::vector<uint8_t>(header.begin(), header.end()));

    // The missing folder makes the write fail, and the error must name the file.
    EXPECT_FALSE(WriteCsvFile(dir.path() / "no" / "such" / "folder.csv", db, tableViewSpec(rtZestawienie, {}, 0, ""),
                              error, polish()));
    EXPECT_NE(error.find("folder.csv"), std::string::npos) << error;
}

namespace {

// The cells of the active sheet as openpyxl reads them: one line per row, cells joined by "|".
std::vector<std::string> readWorkbook(const fs::path& file)
{
    // The script contains only single quotes, so it survives being passed inside the shell double
    // quotes of -c. Empty cells print as nothing.
    const std::string script = "import openpyxl,sys\n"
                               "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                               "for row in ws.iter_rows(values_only=True):\n"
                               "  print('|'.join('' if v is None else str(v) for v in row))\n";
    const CommandResult r = run(std::string(OPENPYXL_PYTHON3) + " -c \"" + script + "\" " + quote(file));
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

} // namespace

// Thirty value columns go past column Z, so the exporter must produce two-letter column names (AA
// and on) that openpyxl can read.
TEST(TableExportTest, WorkbookReadBackWithMoreThanTwentySixColumns)
{
    TempFolder dir;
    platform::tables::Database db;
    const size_t n = 30; // columns beyond Z
    std::vector<TemplateRow> grid;
    for (size_t i = 0; i < n; ++i)
        grid.push_back(gridRow(("Zm" + std::to_string(i)).c_str(), "0.0"));
    grid[0][gcNazwa] = platform::utf8ToCp1250("Moc ąę");
    const TimeMs t = msOf(2026, 2, 10); // midnight reads like every other time
    std::vector<Value> row1{t}, row2{t + archive::kMsPerHour};
    for (size_t i = 0; i < n; ++i) {
        row1.push_back(static_cast<double>(i) + 0.25);
        // In the second row, every column holds -1e20 except the last, which holds the 1e20
        // marker.
        row2.push_back(i + 1 == n ? 1e20 : -1e20);
    }
    writeWorkTable(dir.path(), workTableE(n), {row1, row2}, db);
    const ViewSpec v = tableViewSpec(rtNTabela, grid, n, "");
    std::string error;
    const fs::path out = dir.path() / "t.xlsx";
    ASSERT_TRUE(WriteXlsxFile(out, db, v, error, polish())) << error;

    const std::vector<std::string> lines = readWorkbook(out);
    ASSERT_EQ(lines.size(), 3u);
    std::string header = "Time|Moc ąę";
    std::string first = "2026-02-10 00:00:00";
    std::string second = "2026-02-10 01:00:00";
    for (size_t i = 0; i < n; ++i) {
        if (i > 0)
            header += "|Zm" + std::to_string(i);
        first += "|" + std::to_string(i) + ",3"; // i + 0.25 in "0.0", rounded half away from zero
        // The marker cell reads back as "---". The -1e20 value reads back as a number, which
        // Python prints as "-1E20".
        second += i + 1 == n ? "|---" : "|-1E20";
    }
    EXPECT_EQ(lines[0], header);
    EXPECT_EQ(lines[1], first);
    EXPECT_EQ(lines[2], second);
}

// A single line reading "Time|Moc" shows two things. No cells are written for the seven hidden
// slots of a tabela, and an empty table still yields its title row.
TEST(TableExportTest, WorkbookOfATabelaKeepsHiddenTitlesEmptyAndAnEmptyTableItsTitleRow)
{
    TempFolder dir;
    platform::tables::Database db;
    writeWorkTable(dir.path(), workTableB(), {}, db);
    std::string error;
    const fs::path out = dir.path() / "e.xlsx";
    ASSERT_TRUE(WriteXlsxFile(out, db, tableViewSpec(rtTabela, {gridRow("Moc", "0")}, 1, ""), error, polish()))
        << error;
    const std::vector<std::string> lines = readWorkbook(out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Time|Moc");
}
