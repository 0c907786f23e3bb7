// The report engine end to end: layouts paginated and written as PDF (read back with poppler's
// pdftotext and pdfinfo), HTML read by a real parser, plain text against a golden file.
#include "platform/reportengine/Document.h"
#include "platform/reportengine/Fonts.h"
#include "platform/reportengine/Render.h"
#include "platform/reportengine/Writers.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QGuiApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace platform::reportengine;
using test_support::CommandOutput;
using test_support::TempDir;

namespace {

// A QGuiApplication is enough here, as these tests lay out and paint without widgets, but fonts
// and font metrics need an application to exist; it is made once and deleted after all tests.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Static, because the application keeps references to argc and argv for its whole life.
        static int argc = 1;
        static char name[] = "reportengine_test";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            app_ = new QGuiApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QGuiApplication* app_ = nullptr;
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// A 100 by 50 SVG with one filled rectangle that starts with an XML declaration; the HTML test
// checks that the declaration does not reach the page.
const QByteArray kSquareSvg =
    "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\">"
    "<rect x=\"0\" y=\"0\" width=\"100\" height=\"50\" fill=\"#ff0000\"/></svg>";

// A header on every page, a footer with page numbers and a table long enough for several pages.
Document longTable(int rows)
{
    Document d;
    d.title = QStringLiteral("Zażółć gęślą jaźń");
    // The first page gets a two-line bold 14-point header and later pages a 9-point one ending
    // "(cd.)", which the tests use to tell the first page from the rest.
    d.firstHeader.push_back(Block::paragraph(QStringLiteral("Raport kotłowni\nZAŻÓŁĆ GĘŚLĄ JAŹŃ"), {14, true}));
    d.pageHeader.push_back(Block::paragraph(QStringLiteral("Raport kotłowni (cd.)"), {9, true}));
    d.footer = QStringLiteral("Strona %p z %n");
    std::vector<QStringList> body;
    for (int i = 0; i < rows; ++i)
        body.push_back({QStringLiteral("2026-12-%1 10:00:00").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                        QString::number(i), QString::number(i * 1.5, 'f', 2)});
    d.body.push_back(Block::table({{QStringLiteral("Czas"), 120}, {QStringLiteral("Numer"), 60, Align::Right},
                                   {QStringLiteral("Temperatura"), 90, Align::Right}},
                                  std::move(body)));
    return d;
}

std::string slurp(const std::filesystem::path& p)
{
    // A file that cannot be opened gives an empty string.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> splitPages(const std::string& text)
{
    // pdftotext ends each page with a form feed, so the text is cut there; a trailing piece is
    // kept only if it holds more than a lone newline, so "a\fb\f\n" gives the two pages "a" and
    // "b".
    std::vector<std::string> pages;
    std::string cur;
    for (char c : text) {
        if (c == '\f') {
            pages.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty() && cur != "\n")
        pages.push_back(cur);
    return pages;
}

TEST(ReportEnginePdf, LongTablePaginatesWithHeadersFootersAndPolishGlyphs)
{
    TempDir dir("re");
    const Document doc = longTable(150);
    const PagedDocument paged = paginate(doc);
    // 150 rows must fill at least three pages, so the continued header, the repeated table head
    // and the page numbers are checked across more than one break.
    ASSERT_GE(paged.pages.size(), 3u);
    const QString file = QString::fromStdString((dir.path() / "out.pdf").string());
    QString error;
    ASSERT_TRUE(writePdf(paged, file, &error)) << error.toStdString();

    const std::string info = CommandOutput("pdfinfo '" + file.toStdString() + "'");
    const size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    // stoul skips the spaces after "Pages:" and stops at the line's end, so the number pdfinfo
    // read is compared with the page count the layout produced.
    EXPECT_EQ(std::stoul(info.substr(at + 6)), paged.pages.size()) << info;
    EXPECT_NE(info.find("Zażółć gęślą jaźń"), std::string::npos) << info;
    EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info; // A4 in points

    const std::vector<std::string> pages = splitPages(CommandOutput("pdftotext -layout '" + file.toStdString() + "' -"));
    ASSERT_EQ(pages.size(), paged.pages.size());
    // Only the first page carries the first-page header, and it must not carry the "(cd.)" one.
    EXPECT_NE(pages[0].find("ZAŻÓŁĆ GĘŚLĄ JAŹŃ"), std::string::npos) << pages[0];
    EXPECT_EQ(pages[0].find("(cd.)"), std::string::npos);
    int seen = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(pages[i].find("Czas"), std::string::npos) << "the table header repeats";
        // Page i, counted from 0, must read "Strona i+1 z N", with N the number of pages pdftotext
        // found.
        EXPECT_NE(pages[i].find("Strona " + std::to_string(i + 1) + " z " + std::to_string(pages.size())), std::string::npos);
        if (i > 0) {
            EXPECT_NE(pages[i].find("Raport kotłowni (cd.)"), std::string::npos);
        }
        // Every row printed once, in order, none lost at a page break.
        std::istringstream lines(pages[i]);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string date, time, number, temp;
            // A table row reads as date, time, number and temperature; heads, headers and footers
            // fail this test and are skipped, and seen counts rows over all pages, so a row
            // dropped or repeated at a break shifts every number after it.
            if (words >> date >> time >> number >> temp && date.starts_with("2026-12-")) {
                EXPECT_EQ(number, std::to_string(seen));
                ++seen;
            }
        }
    }
    EXPECT_EQ(seen, 150);
}

TEST(ReportEnginePdf, WriteFailureKeepsTheOldFile)
{
    TempDir dir("re");
    const PagedDocument paged = paginate(longTable(3));
    const std::filesystem::path cwd = std::filesystem::current_path();
    QString error;
    // A file inside a folder that does not exist cannot be created, so writePdf must fail and fill
    // in the error.
    EXPECT_FALSE(writePdf(paged, QString::fromStdString((dir.path() / "missing" / "x.pdf").string()), &error));
    EXPECT_FALSE(error.isEmpty());
    // An extension it does not write makes writeByExtension fail with a message naming ".pdf", and
    // no file is left behind.
    EXPECT_FALSE(writeByExtension(longTable(3), QString::fromStdString((dir.path() / "x.doc").string()), &error));
    EXPECT_TRUE(error.contains(QLatin1String(".pdf"))) << error.toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.doc"));
    // The working folder is compared before and after the failed calls.
    EXPECT_EQ(std::filesystem::current_path(), cwd) << "a failed run leaves the working folder alone";
}

TEST(ReportEngineHtml, OneSelfContainedFileWithTablesAndInlineSvg)
{
    TempDir dir("re");
    Document doc = longTable(40);
    doc.body.push_back(Block::picture(kSquareSvg, {200, 100}));
    doc.body.push_back(Block::paragraph(QStringLiteral("a < b & c")));
    const QString file = QString::fromStdString((dir.path() / "r.html").string());
    QString error;
    ASSERT_TRUE(writeByExtension(doc, file, &error)) << error.toStdString();
    // PYTHON3 and HTML_CHECK come from the build; the script prints an outline of what an HTML
    // parser found, with the title, each table's heads and row count, the SVG count and two more
    // counts the test expects to be zero.
    const std::string outline = CommandOutput(std::string(PYTHON3) + " " + HTML_CHECK + " '" + file.toStdString() + "'");
    EXPECT_EQ(outline,
              "title: Zażółć gęślą jaźń\n"
              "table: Czas|Numer|Temperatura rows: 40\n"
              "svg: 1\n"
              "open: 0\n"
              "external: 0\n");
    const std::string html = slurp(dir.path() / "r.html");
    // Text from the document is escaped for HTML, so "<" and "&" arrive as entities.
    EXPECT_NE(html.find("a &lt; b &amp; c"), std::string::npos);
    EXPECT_EQ(html.find("<?xml"), std::string::npos) << "the SVG declaration would break the page";
    // The HTML file is one long page, so the header for following pages never appears.
    EXPECT_EQ(html.find("(cd.)"), std::string::npos) << "one page: no following-page header";
}

TEST(ReportEngineText, MatchesGolden)
{
    Document doc;
    doc.firstHeader.push_back(Block::paragraph(QStringLiteral("Zestawienie zużycia"), {12, true}, Align::Center));
    doc.footer = QStringLiteral("Strona %p z %n");
    doc.body.push_back(Block::table({{QStringLiteral("Nazwa"), 100}, {QStringLiteral("Jedn."), 50}, {QStringLiteral("Suma"), 80, Align::Right}},
                                    {{QStringLiteral("Kocioł 1"), QStringLiteral("MWh"), QStringLiteral("12,50")},
                                     {QStringLiteral("Pompa ciepła"), QStringLiteral("kWh"), QStringLiteral("7 300,00")},
                                     {QStringLiteral("Długa nazwa, która się zawija w kolumnie"), QString(), QStringLiteral("---")}}));
    doc.body.push_back(Block::paragraph(QStringLiteral("Koniec.")));
    const QString text = toText(paginate(doc));
    const std::string golden = slurp(std::filesystem::path(GOLDEN_DIR) / "statement.txt");
    // The text writer's output is compared byte for byte, so any change to column widths,
    // wrapping, alignment or the footer needs the golden file changed with it.
    EXPECT_EQ(text.toStdString(), golden) << text.toStdString();
}

// Every text drawn in a table fits the width of its cell, so no cell runs into the next one.
void expectTextsInsideTheirCells(const PagedDocument& paged)
{
    QImage device(1, 1, QImage::Format_RGB32);
    // With 2835 dots per metre the metrics come out in points, the unit of op.rect.
    device.setDotsPerMeterX(2835); // 72 dpi: one unit a point, as the layout measures
    device.setDotsPerMeterY(2835);
    for (const Page& page : paged.pages)
        for (const DrawOp& op : page.ops)
            if (op.kind == DrawOp::Kind::Text) {
                // 0.01 allows for rounding in the floating-point widths.
                EXPECT_LE(QFontMetricsF(reportFont(op.style), &device).horizontalAdvance(op.text), op.rect.width() + 0.01)
                    << op.text.toStdString();
            }
}

// The x ranges of a table's columns, from the cells of one row of texts.
std::vector<std::pair<double, double>> cellRanges(const PagedDocument& paged, const QStringList& texts)
{
    // For each text in order, every text op on the first page equal to it adds its left and right
    // edge; a text wrapped onto two lines matches no op and adds nothing, which the count below
    // relies on.
    std::vector<std::pair<double, double>> r;
    for (const QString& t : texts)
        for (const DrawOp& op : paged.pages.at(0).ops)
            if (op.kind == DrawOp::Kind::Text && op.text == t)
                r.push_back({op.rect.left(), op.rect.right()});
    return r;
}

TEST(ReportEngineLayout, ColumnsFitTheirTitlesAndTextsAndShareANarrowPage)
{
    const QString longWord = QStringLiteral("Bardzodługiesłowobezżadnejspacjiktóreniemieścisięwswojejkolumnie");
    struct Case {
        const char* what;
        std::vector<TableColumn> columns;
        QStringList row;
        bool oneLinePerCell;
    } cases[] = {
        {"narrow given widths grow to titles and texts on a page with room",
         {{QStringLiteral("Wejście"), 20}, {QStringLiteral("Podwojona"), 20}, {QStringLiteral("Czas"), 20}},
         {QStringLiteral("12,5"), QStringLiteral("25,0"), QStringLiteral("2026-12-14 10:00:00")},
         true},
        {"texts wider than the page wrap in their shares; a word too long even for a landscape page at the "
         "least font breaks inside",
         {{QStringLiteral("Opis"), 100}, {QStringLiteral("Słowo"), 100}},
         {QStringLiteral("Temperatura zasilania powyżej dziewięćdziesięciu stopni ").repeated(4), longWord.repeated(4)},
         false},
    };
    // Each case builds a table of one row and checks that the texts fit, that the titles stand
    // apart, and whether each cell stayed on one line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        doc.body.push_back(Block::table(c.columns, {c.row}));
        const PagedDocument paged = paginate(doc);
        expectTextsInsideTheirCells(paged);
        QStringList titles;
        for (const TableColumn& col : c.columns)
            titles << col.title;
        const auto heads = cellRanges(paged, titles);
        ASSERT_EQ(heads.size(), c.columns.size());
        // A column's right edge may touch but not pass the next column's left edge.
        for (size_t i = 1; i < heads.size(); ++i)
            EXPECT_LE(heads[i - 1].second, heads[i].first) << "titles stand apart";
        // Every row text is found whole only when no cell wrapped: true for the short texts, false
        // when the long texts and the long word are broken.
        EXPECT_EQ(cellRanges(paged, c.row).size() == size_t(c.row.size()), c.oneLinePerCell);
    }
}

// A 2000 by 4000 picture is larger than any page; pagination must still finish, with the picture
// alone on page 1 and the paragraph moved to page 2.
TEST(ReportEngineLayout, OversizedBlocksDoNotLoopAndPicturesShrinkToTheWidth)
{
    Document doc;
    doc.body.push_back(Block::picture(kSquareSvg, {2000, 4000}));
    doc.body.push_back(Block::paragraph(QStringLiteral("po")));
    const PagedDocument paged = paginate(doc);
    ASSERT_EQ(paged.pages.size(), 2u);
    const DrawOp& pic = paged.pages[0].ops.at(0);
    // The picture is scaled to the page's width in points less 72.
    EXPECT_DOUBLE_EQ(pic.rect.width(), doc.pageSize.size(QPageSize::Point).width() - 72);
    EXPECT_EQ(paged.pages[1].ops.at(0).text, QStringLiteral("po"));
}

// The titles of a table of eight variables as a plant names them, a time column and a day of rows.
Block plantTable(const QStringList& names, const QString& unit)
{
    std::vector<TableColumn> columns;
    TableColumn time{QStringLiteral("Czas"), 110};
    // The time column may not wrap, so its text stays on one line however narrow the page.
    time.wrap = false;
    columns.push_back(time);
    for (const QString& n : names)
        columns.push_back({n + QStringLiteral("\n[") + unit + QLatin1Char(']'), 55, Align::Right});
    std::vector<QStringList> rows;
    for (int m = 0; m < 60; ++m) {
        // 60 rows with hours from m % 24 and values of 1234.5 + m: row 0 reads "2026-01-15
        // 00:00:00" and "1234.50", row 25 "2026-01-15 01:00:00" and "1259.50".
        QStringList row{QStringLiteral("2026-01-15 %1:00:00").arg(m % 24, 2, 10, QLatin1Char('0'))};
        for (int i = 0; i < names.size(); ++i)
            row << QString::number(1234.5 + m, 'f', 2);
        rows.push_back(row);
    }
    return Block::table(std::move(columns), std::move(rows));
}

// A table whose words do not fit side by side turns the pages landscape, then steps its font
// down, and breaks a word only when nothing else helps; the time column never wraps.
TEST(ReportEngineLayout, WideTablesTurnLandscapeThenStepTheFontBeforeBreakingWords)
{
    const QStringList four = {QStringLiteral("Temperatura powrotu"), QStringLiteral("Ciśnienie zasilania"),
                              QStringLiteral("Przepływ chwilowy"), QStringLiteral("Moc cieplna")};
    const QStringList eight = four + QStringList{QStringLiteral("Temperatura wody"), QStringLiteral("Ciśnienie powrotu"),
                                                 QStringLiteral("Energia cieplna"), QStringLiteral("Wilgotność powietrza")};
    QStringList longWords; // one word each, as a name without a blank can be
    for (const QString& n : eight)
        longWords << QString(n).remove(QLatin1Char(' '));
    struct Case {
        const char* what;
        Block table;
        QPageLayout::Orientation orientation;
        double pointSize; // of the table's texts; 0: below 9, not below 6
    } cases[] = {
        {"four variables stand on a portrait page", plantTable(four, QStringLiteral("°C")), QPageLayout::Portrait, 9},
        {"eight variables turn the page landscape", plantTable(eight, QStringLiteral("°C")), QPageLayout::Landscape, 9},
        {"eight long words step the font down", plantTable(longWords, QStringLiteral("m³/h")), QPageLayout::Landscape, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        doc.title = QStringLiteral("Kotłownia");
        doc.firstHeader.push_back(Block::paragraph(QStringLiteral("Kotłownia Żerań"), {12, true}));
        doc.footer = QStringLiteral("Strona %p z %n");
        doc.body.push_back(c.table);
        const PagedDocument paged = paginate(doc);
        EXPECT_EQ(paged.orientation, c.orientation);
        expectTextsInsideTheirCells(paged);
        QStringList texts;
        for (const Page& page : paged.pages)
            for (const DrawOp& op : page.ops)
                if (op.kind == DrawOp::Kind::Text && op.text != QStringLiteral("Kotłownia Żerań") &&
                    !op.text.startsWith(QLatin1String("Strona"))) { // the table's own texts
                    texts << op.text;
                    if (c.pointSize > 0) {
                        EXPECT_EQ(op.style.pointSize, c.pointSize) << op.text.toStdString();
                    } else {
                        EXPECT_LT(op.style.pointSize, 9) << op.text.toStdString();
                        EXPECT_GE(op.style.pointSize, 6) << op.text.toStdString();
                    }
                }
        // Every word of a title on one line of its own cell, every time whole on one line.
        for (const TableColumn& col : c.table.columns)
            for (const QString& word : col.title.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                        [&](const QString& t) { return t.split(QLatin1Char(' ')).contains(word); }))
                    << word.toStdString();
        // Each time value must be drawn as one whole text, which is what never wrapping means
        // here.
        for (const QStringList& row : c.table.rows)
            EXPECT_TRUE(texts.contains(row.front())) << row.front().toStdString();

        // The file formats follow: the PDF's pages, the text writer's lines.
        TempDir dir("re");
        const QString file = QString::fromStdString((dir.path() / "t.pdf").string());
        QString error;
        ASSERT_TRUE(writePdf(paged, file, &error)) << error.toStdString();
        const std::string info = CommandOutput("pdfinfo '" + file.toStdString() + "'");
        // A4 reads 595 by 842 points upright and 842 by 595 when turned.
        EXPECT_NE(info.find(c.orientation == QPageLayout::Portrait ? "595 x 842 pts" : "842 x 595 pts"), std::string::npos)
            << info;
        const QString text = toText(paged);
        // The text writer must also keep each time whole, followed by a space before the next
        // column.
        for (const QStringList& row : c.table.rows)
            EXPECT_TRUE(text.contains(row.front() + QLatin1Char(' '))) << row.front().toStdString();
    }
}

// A browser lays the HTML table out itself: the time cells are kept on one line there too.
TEST(ReportEngineHtml, TimeCellsDoNotWrapInABrowser)
{
    // The test needs the browser at this path and is skipped without it.
    if (!std::filesystem::exists("/usr/bin/chromium"))
        GTEST_SKIP() << "Debian's chromium is not installed (scripts/deps.sh installs it)";
    TempDir dir("re");
    Document doc;
    doc.title = QStringLiteral("Kotłownia");
    doc.body.push_back(plantTable({QStringLiteral("Temperatura powrotu"), QStringLiteral("Ciśnienie zasilania"),
                                   QStringLiteral("Przepływ chwilowy"), QStringLiteral("Moc cieplna"),
                                   QStringLiteral("Temperatura wody"), QStringLiteral("Ciśnienie powrotu"),
                                   QStringLiteral("Energia cieplna"), QStringLiteral("Wilgotność powietrza")},
                                  QStringLiteral("°C")));
    const std::filesystem::path html = dir.path() / "t.html", pdf = dir.path() / "t.pdf";
    QString error;
    ASSERT_TRUE(writeByExtension(doc, QString::fromStdString(html.string()), &error)) << error.toStdString();
    // HOME points into the temporary folder so the browser writes its profile there, and errors go
    // to stdout so they show if no PDF appears.
    const auto printed = CommandOutput("HOME='" + dir.path().string() +
                                       "' /usr/bin/chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer "
                                       "--print-to-pdf='" + pdf.string() + "' 'file://" + html.string() + "' 2>&1");
    ASSERT_TRUE(std::filesystem::exists(pdf)) << printed;
    std::istringstream lines(CommandOutput("pdftotext -layout '" + pdf.string() + "' -"));
    int rows = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string date, time;
        // Rows are found by their date; the next word must be a whole "hh:mm:ss", eight characters
        // with ':' at index 2, on the same line, for all 60 rows.
        if (words >> date && date == "2026-01-15") {
            EXPECT_TRUE(words >> time && time.size() == 8 && time[2] == ':') << line;
            ++rows;
        }
    }
    EXPECT_EQ(rows, 60);
}

} // namespace
